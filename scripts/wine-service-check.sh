# shellcheck shell=bash
# The Windows installer and the service under Wine, one round: silent install
# over a Config.Ini that must stay, the service DanvoreBridge started by
# Wine's service manager answering a command file from the native simulator
# over TCP, an upgrade in place, the error of a second `service install`,
# `net stop` ending the bridge cleanly ("APP Terminated"), and a silent
# uninstall that leaves nothing of the programs but keeps the shop's program
# folder.
#
# Sourced by scripts/wine-tests.sh, whose helpers it uses (wine_run, wait_for,
# windows_path, native_simulator, write_command_file, find_answer, E2E_PIDS,
# E2E_DIR).

SERVICE=DanvoreBridge

# What an earlier, broken round may have left in the prefix: the
# auto-start service would start at every Wine start-up.
service_leftovers_removed() {
  wine_run net.exe stop "$SERVICE" >/dev/null 2>&1 || true
  wine_run sc.exe delete "$SERVICE" >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX/drive_c/Program Files/DANVORE" "$WINEPREFIX/drive_c/ProgramData/DANVORE"
}

# After a failed round: every process still running in the prefix ends (the
# bridge, an ordinary process for Wine, would keep Wine's services running).
end_wine_processes() {
  local server
  server="$(dirname "$WINE64")/wineserver"
  [[ -x $server ]] || server=$(command -v wineserver || true)
  if [[ -n $server ]]; then "$server" -k 2>/dev/null || true; fi
}

# True when the files $3... hold exactly $1 lines matching the pattern $2.
lines_matching() {
  local want=$1 pattern=$2
  shift 2
  [[ $(cat "$@" 2>/dev/null | grep -c -- "$pattern") -eq $want ]]
}

run_service_e2e() {
  local installer sim programs data
  installer=$(find "$ROOT/$BUILD" -maxdepth 1 -name 'danvore-*-win64.exe' -print -quit)
  [[ -n $installer ]] || { echo "service: no installer in $BUILD (scripts/cross-windows.sh)"; return 1; }
  sim=$(native_simulator)
  programs="$WINEPREFIX/drive_c/Program Files/DANVORE"
  data="$WINEPREFIX/drive_c/ProgramData/DANVORE"
  E2E_DIR=$(mktemp -d /tmp/danvore-wine-service.XXXXXX)
  local source=$E2E_DIR/Παραγγελίες answers=$E2E_DIR/Απαντήσεις
  mkdir -p "$source"
  service_leftovers_removed

  "$sim" --tcp 127.0.0.1:0 </dev/null >"$E2E_DIR/sim.out" 2>&1 &
  E2E_PIDS+=("$!")
  wait_for 20 grep -qs '^listening on 127.0.0.1:' "$E2E_DIR/sim.out" || {
    echo "service: the simulator did not start"; return 1
  }
  local port
  port=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$E2E_DIR/sim.out")

  # The shop's settings exist before the install: the installer keeps them
  # (the bridge itself rewrites them at a clerk's login).
  mkdir -p "$data"
  printf '[System]\r\nConnKind=1\r\nHost=127.0.0.1\r\nPort=%s\r\nInEncodingName=1253\r\nOutEncodingName=1253\r\nSourceDataPath=%s\r\nAnswerPath=%s\r\n' \
    "$port" "$(windows_path "$source")" "$(windows_path "$answers")" >"$data/Config.Ini"
  cp "$data/Config.Ini" "$E2E_DIR/Config.Ini.before"

  local status=0
  wine_run "$installer" /S || status=$?
  ((status == 0)) || { echo "service: the silent install ended with exit $status"; return 1; }
  echo "service: installed in $programs"
  local cli='C:\Program Files\DANVORE\bin\danvore-cli.exe' failures=0
  cmp -s "$data/Config.Ini" "$E2E_DIR/Config.Ini.before" || {
    echo "service: the installer changed Config.Ini"; failures=1
  }
  [[ -d $data/Commands ]] || { echo "service: no Commands folder in the program folder"; failures=1; }
  wine_run "$cli" service status >"$E2E_DIR/status.out" 2>&1 || {
    echo "service: not running after the install:"; cat "$E2E_DIR/status.out" "$data/service.log"
    return 1
  }

  write_command_file "$source/R001.tmp"
  mv "$source/R001.tmp" "$source/R001.txt"
  local answer=""
  wait_for 60 find_answer "$answers" || {
    echo "service: no R001_*.Ans within 60 s"; cat "$data/service.log" "$data"/log/*.log
    return 1
  }
  write_command_file "$E2E_DIR/expected.Ans"
  cmp -s "$answer" "$E2E_DIR/expected.Ans" || { echo "service: the answer differs"; failures=1; }
  echo "service: the service answered $(basename "$answer")"

  # An upgrade: the installer again over the running service. It stops
  # the service cleanly, keeps Config.Ini and starts the service again.
  cp "$data/Config.Ini" "$E2E_DIR/Config.Ini.before"
  status=0
  wine_run "$installer" /S || status=$?
  ((status == 0)) || { echo "service: the upgrade ended with exit $status"; failures=1; }
  cmp -s "$data/Config.Ini" "$E2E_DIR/Config.Ini.before" || {
    echo "service: the upgrade changed Config.Ini"; failures=1
  }
  grep -qs 'Debug\] APP Terminated' "$data"/log/*.log || {
    echo "service: the upgrade did not stop the bridge cleanly"; failures=1
  }
  wine_run "$cli" service status >/dev/null 2>&1 || {
    echo "service: not running after the upgrade:"; cat "$data/service.log"; failures=1
  }
  echo "service: upgraded in place"

  status=0
  wine_run "$cli" service install >"$E2E_DIR/again.out" 2>&1 || status=$?
  if ((status != 1)) || ! grep -q 'DanvoreBridge is already installed' "$E2E_DIR/again.out"; then
    echo "service: a second install was not refused (exit $status):"; cat "$E2E_DIR/again.out"
    failures=1
  fi

  wine_run net.exe stop "$SERVICE" >"$E2E_DIR/stop.out" 2>&1 || {
    echo "service: net stop failed:"; cat "$E2E_DIR/stop.out"; failures=1
  }
  # Wine's net stop may return before the service has reported its end.
  wait_for 20 lines_matching 2 'Debug\] APP Terminated' "$data"/log/*.log || {
    echo "service: no clean stop in the log:"; tail -5 "$data"/log/*.log; failures=1
  }
  wait_for 20 lines_matching 2 "service $SERVICE: stopped, exit code 0" "$data/service.log" || {
    echo "service: service.log does not show a clean stop:"; cat "$data/service.log"; failures=1
  }
  status=0
  wine_run "$cli" service status >/dev/null 2>&1 || status=$?
  ((status == 3)) || { echo "service: status after net stop gave exit $status, not 3"; failures=1; }
  echo "service: stopped by net stop"

  # The uninstaller runs from a copy of itself: wait for the folder to go.
  wine_run 'C:\Program Files\DANVORE\Uninstall.exe' /S || {
    echo "service: the silent uninstall failed"; failures=1
  }
  wait_for 30 test ! -e "$programs" || {
    echo "service: left after the uninstall:"; find "$programs"; failures=1
  }
  if wine_run reg.exe query "HKLM\\System\\CurrentControlSet\\Services\\$SERVICE" >/dev/null 2>&1; then
    echo "service: the service is still registered"; failures=1
  fi
  if wine_run reg.exe query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\DANVORE" \
    >/dev/null 2>&1; then
    echo "service: the entry in Apps & features is still there"; failures=1
  fi
  local left
  left=$(find "$WINEPREFIX/drive_c/Program Files" "$WINEPREFIX/drive_c/ProgramData" \
    -ipath '*danvore*' -not -path "$data" -not -path "$data/*" 2>/dev/null | head -5)
  [[ -z $left ]] || { echo "service: left after the uninstall: $left"; failures=1; }
  [[ -f $data/Config.Ini && -d $data/log ]] || {
    echo "service: the silent uninstall did not keep the program folder"; failures=1
  }
  echo "service: uninstalled, the program folder kept"
  ((failures == 0))
}

# The round, then whatever it left in the prefix: the service, the folders.
run_service_check() {
  local status=0
  run_service_e2e || status=$?
  service_leftovers_removed
  if ((status != 0)); then end_wine_processes; fi
  return "$status"
}
