#!/usr/bin/env bash
# Builds the asan preset and runs the whole test suite, desktop included, under
# AddressSanitizer + UBSan, then builds the tsan preset and runs the threaded
# tests (logger, worker, manual lock, window log, desktop log pane and prompts)
# under ThreadSanitizer. Non-zero on any report or failing test.
# Usage: sanitize.sh [asan] [tsan]   (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."

JOBS="${JOBS:-$(nproc)}"
# -O1 keeps the instrumented suite fast enough for CI, and without debug
# information the two builds take half the time (reports still name the
# functions; SAN_DEBUG=1 adds file and line); GCC's maybe-uninitialized
# warning misfires on instrumented std::variant code.
SAN_OPT="-O1"
[[ -n ${SAN_DEBUG:-} ]] && SAN_OPT="-O1 -g"
SAN_FLAGS=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$SAN_OPT")
WARN="-Wno-maybe-uninitialized"
ASAN_CXX="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined $WARN"
TSAN_CXX="-fsanitize=thread -fno-omit-frame-pointer $WARN"
# The threaded tests: the logger, the worker and its lock, the window log
# buffer behind the desktop log pane, the headless run, the fault evidence
# and the two-thread log load. The single-threaded bulk loads (10,000 files,
# a 50 MB file) take minutes under ThreadSanitizer and run in the other builds.
TSAN_FILTER="${TSAN_FILTER:-LoggerTest|LogTapTest|AddLogTest|MainFormLogTest|ConfigTest\\.ChangesUnderHold|WorkerTest|PickupTest|LockTest|Bridge|RunTest|Evidence}"
TSAN_EXCLUDE="${TSAN_EXCLUDE:-^LoadEvidence\\.}"
# The desktop tests whose window works next to the worker thread. Qt's own
# libraries are not instrumented: without ignore_noninstrumented_modules its
# internal thread pool (image conversion, processes) reports races TSan cannot
# see the locks of. Our code stays instrumented, so the pane's lock is checked.
TSAN_UI_FILTER="${TSAN_UI_FILTER:-^(MainWindowTest|ManualOperationTest|OperatorPromptTest|TransferDialogTest)\\.}"
TSAN_TARGETS=(test_core test_manager test_cli test_evidence test_ui danvore-cli danvore-ecr-sim)

run_asan() {
  cmake --preset asan "${SAN_FLAGS[@]}" -DCMAKE_CXX_FLAGS="$ASAN_CXX" >/dev/null
  cmake --build --preset asan -j "$JOBS"
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}" \
    LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:${LSAN_OPTIONS:-}" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}" \
    ctest --test-dir build/asan --output-on-failure -j "$JOBS" --timeout 600
}

run_tsan() {
  cmake --preset tsan "${SAN_FLAGS[@]}" -DCMAKE_CXX_FLAGS="$TSAN_CXX" >/dev/null
  cmake --build --preset tsan -j "$JOBS" --target "${TSAN_TARGETS[@]}"
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:${TSAN_OPTIONS:-}" \
    ctest --test-dir build/tsan --output-on-failure -j "$JOBS" --timeout 600 -R "$TSAN_FILTER" \
    -E "$TSAN_EXCLUDE" -LE '^ui$'
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:${TSAN_OPTIONS:-}" \
    ctest --test-dir build/tsan --output-on-failure -j "$JOBS" --timeout 600 -L '^ui$' \
    -R "$TSAN_UI_FILTER"
}

steps=("$@")
[[ ${#steps[@]} -eq 0 ]] && steps=(asan tsan)
for step in "${steps[@]}"; do
  case "$step" in
    asan) run_asan ;;
    tsan) run_tsan ;;
    *) echo "unknown step: $step (asan, tsan)" >&2; exit 2 ;;
  esac
done
