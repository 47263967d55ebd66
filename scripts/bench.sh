#!/usr/bin/env bash
# Builds the benchmarks and prints one table: pack + frame throughput, link
# exchanges on TCP loopback and on a pty, files from pick-up or rename to
# answer, the search for the next file, then whole processes: danvore-cli run
# against danvore-ecr-sim from the rename of a command file to its answer
# file, the processor use of an idle bridge and of one waiting on a silent
# serial register, and the peak memory of danvore-cli run and of the desktop
# application. Not a test: the figures depend on the machine.
# Usage: bench.sh [--idle-seconds N]   (default 60)
# BENCH_BUILD_DIR picks the build folder (default build/release).
set -euo pipefail
cd "$(dirname "$0")/.."

idle=60
while [[ $# -gt 0 ]]; do
  case "$1" in
    --idle-seconds) idle="${2:?--idle-seconds needs a value}"; shift 2 ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

build="${BENCH_BUILD_DIR:-build/release}"
if [[ "$build" == build/release ]]; then
  cmake --preset release >/dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
targets=(danvore-cli danvore-ecr-sim)
for src in bench/*.cpp; do targets+=("bench_$(basename "$src" .cpp)"); done
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "${targets[@]}"
app_target=$(cmake --build "$build" --target help 2>/dev/null | grep -c '^danvore:' || true)
[[ "$app_target" != 0 ]] && cmake --build "$build" -j "${JOBS:-$(nproc)}" --target danvore

scratch=$(mktemp -d)
sim_pid=""
cleanup() {
  [[ -n "$sim_pid" ]] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

rows=()
row() { rows+=("| $1 | $2 | $3 |"); }

# Google Benchmark results as rows: name, time per iteration, counters.
# Each benchmark runs on its own: the CSV format needs the same counters in
# every row of one run.
for src in bench/*.cpp; do
  prog="$build/bench/bench_$(basename "$src" .cpp)"
  for base in $("$prog" --benchmark_list_tests 2>/dev/null | sed 's#/.*##' | awk '!seen[$0]++'); do
  name="$(basename "$prog")-$base"
  "$prog" --benchmark_format=csv --benchmark_filter="^${base}(/|\$)" 2>/dev/null >"$scratch/$name.csv" || true
  while IFS= read -r line; do rows+=("$line"); done < <(awk -F, '
    NR == 1 { for (i = 1; i <= NF; i++) head[i] = $i; next }
    $1 !~ /^"/ { next }
    {
      name = $1; gsub(/"/, "", name)
      if ($9 == "true") { printf "| %s | error | %s |\n", name, $10; next }
      extra = ""
      if ($7 != "") extra = sprintf("%.0f lines/s", $7)
      for (i = 11; i <= NF; i++) if ($i != "") {
        h = head[i]; gsub(/"/, "", h)
        extra = extra (extra == "" ? "" : ", ") sprintf("%s=%.3g", h, $i)
      }
      printf "| %s | %.3g %s real, %.3g %s CPU | %s |\n", name, $3, $5, $4, $5, extra
    }' "$scratch/$name.csv")
  done
done

# From the rename of a command file into the watched folder of a running
# danvore-cli to its answer file, against danvore-ecr-sim: the median, the
# least and the most of `count` files (one more first, which opens the link),
# each renamed in when the bridge is idle again.
rename_to_answer() {
  local home=$1 lines=$2 count=$3
  python3 - "$home/in" "$home/answer" "$lines" "$count" <<'PY'
import os, statistics, sys, time
folder, answers, lines, count = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
content = "".join("SL/Item %d/1/1/1,00\r\n" % i for i in range(lines - 1))
content += "CR/1/%d,00\r\n" % (lines - 1)
def answered():
    return sum(name.endswith(".Ans") for _, _, names in os.walk(answers) for name in names)
times = []
for k in range(count + 1):
    temporary = os.path.join(folder, "next.tmp")
    with open(temporary, "w", newline="") as f:
        f.write(content)
    before = answered()
    start = time.monotonic()
    os.rename(temporary, os.path.join(folder, "R%04d.txt" % k))
    while answered() == before:
        if time.monotonic() - start > 60:
            sys.exit("no answer within 60 s")
        time.sleep(0.001)
    if k > 0:
        times.append((time.monotonic() - start) * 1000)
    time.sleep(0.8)  # the pause after a file and the search behind it
print("median %.1f ms (min %.1f, max %.1f; %d files)"
      % (statistics.median(times), min(times), max(times), len(times)))
PY
}

# Processor share of a process over `idle` seconds, in percent of one core:
# the nanoseconds its threads ran (schedstat), or else its clock ticks.
cpu_ns() {
  local pid=$1
  if [[ -r /proc/$pid/schedstat ]]; then
    cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d", n }'
  else
    awk -v hz="$(getconf CLK_TCK)" '{ printf "%d", ($14 + $15) * 1e9 / hz }' "/proc/$pid/stat"
  fi
}
cpu_share() {
  local pid=$1 before after
  before=$(cpu_ns "$pid")
  sleep "$idle"
  after=$(cpu_ns "$pid")
  awk -v n="$((after - before))" -v s="$idle" 'BEGIN { printf "%.3f %%", 100 * n / 1e9 / s }'
}
peak_rss() { awk '/VmHWM/ { printf "%.1f MB", $2 / 1024 }' "/proc/$1/status"; }

# A bridge with an empty command folder, then one whose register is silent:
# a pseudo-terminal nobody answers, with a command file waiting.
home() {
  local dir="$scratch/$1" kind=$2 host=$3 port=$4
  mkdir -p "$dir/in"
  printf '[System]\r\nConnKind=%s\r\nHost=%s\r\nPort=%s\r\nSourceDataPath=%s\r\nAnswerPath=%s\r\n' \
    "$kind" "$host" "$port" "$dir/in" "$dir/answer" >"$dir/Config.Ini"
  echo "$dir"
}
sim="$build/tools/ecr-sim/danvore-ecr-sim"
if ! command -v python3 >/dev/null; then
  row "rename to answer, danvore-cli run + danvore-ecr-sim" "not measured" "needs python3"
else
  "$sim" --tcp 127.0.0.1:0 </dev/null >"$scratch/sim-tcp.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 100); do grep -qs '^listening on' "$scratch/sim-tcp.out" && break; sleep 0.1; done
  sim_port=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$scratch/sim-tcp.out")
  tcp_home=$(home tcp 1 127.0.0.1 "$sim_port")
  "$build/src/cli/danvore-cli" --home "$tcp_home" run >/dev/null 2>&1 &
  cli=$!
  sleep 2
  row "rename to answer, 2-line file, danvore-cli run + danvore-ecr-sim, TCP loopback" \
    "$(rename_to_answer "$tcp_home" 2 20)" "target: median <= 50 ms"
  kill -TERM $cli; wait $cli || true
  kill -TERM "$sim_pid"; wait "$sim_pid" || true

  "$sim" --pty "$scratch/ecr-pty" </dev/null >"$scratch/sim-pty.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 100); do grep -qs '^pty ' "$scratch/sim-pty.out" && break; sleep 0.1; done
  pty_home=$(home pty 0 "$scratch/ecr-pty" 115200)
  "$build/src/cli/danvore-cli" --home "$pty_home" run >/dev/null 2>&1 &
  cli=$!
  sleep 2
  row "rename to answer, 30-line file, danvore-cli run + danvore-ecr-sim, pty 115200" \
    "$(rename_to_answer "$pty_home" 30 7)" "target: <= 0.5 s"
  row "rename to answer, 100-line file, danvore-cli run + danvore-ecr-sim, pty 115200" \
    "$(rename_to_answer "$pty_home" 100 7)" "target: <= 1.5 s"
  kill -TERM $cli; wait $cli || true
  kill -TERM "$sim_pid"; wait "$sim_pid" || true
  sim_pid=""
fi

idle_home=$(home idle 1 127.0.0.1 9)
"$build/src/cli/danvore-cli" --home "$idle_home" run >/dev/null 2>&1 &
cli=$!
sleep 2
row "idle bridge (danvore-cli run, empty folder), ${idle} s" "$(cpu_share $cli)" "target < 0.5 %"
row "danvore-cli run peak memory (VmHWM)" "$(peak_rss $cli)" "target < 10 MB"
kill -TERM $cli; wait $cli || true

pty_link="$scratch/silent-tty"
if ! command -v python3 >/dev/null; then
  row "bridge waiting on a silent serial register" "not measured" "needs python3 for the pty"
else
exec 3< <(python3 -c 'import os,pty,sys,time
m,s=pty.openpty(); os.symlink(os.ttyname(s), sys.argv[1]); sys.stdout.write("ok\n"); sys.stdout.flush(); time.sleep(100000)' "$pty_link")
read -r _ <&3
sim_pid=$!
silent_home=$(home silent 0 "$pty_link" 9600)
printf 'SL/Item/1/1/1,00\r\nCR/1/1,00\r\n' >"$silent_home/in/R001.txt"
"$build/src/cli/danvore-cli" --home "$silent_home" run >/dev/null 2>&1 &
cli=$!
sleep 2
row "bridge waiting on a silent serial register, ${idle} s" "$(cpu_share $cli)" "target < 0.5 %"
kill -TERM $cli; wait $cli || true
fi

if [[ -x "$build/src/ui/danvore" ]]; then
  QT_QPA_PLATFORM=offscreen "$build/src/ui/danvore" >/dev/null 2>&1 &
  app=$!
  sleep 5
  row "danvore (Qt, offscreen) peak memory (VmHWM)" "$(peak_rss $app)" "after 5 s"
  kill -TERM $app; wait $app || true
else
  row "danvore (Qt) peak memory" "not built" "build with the UI to measure"
fi

echo "| Measurement | Result | Notes |"
echo "|---|---|---|"
printf '%s\n' "${rows[@]}"
