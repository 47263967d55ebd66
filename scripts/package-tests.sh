#!/usr/bin/env bash
# Builds the Debian packages from the release build and tries them as an IT
# person would: install with apt, check the systemd unit, run the unit's
# command as the package's user against the simulator over loopback, then
# remove and purge. Needs root; changes the machine (the packages come and
# go, the system user danvore stays, as Debian keeps system users).
# Environment: DANVORE_BUILD (default build/release, already built).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${DANVORE_BUILD:-build/release}
STATE=/var/lib/danvore
UNIT=/usr/lib/systemd/system/danvore.service

fail() {
  echo "package-tests: FAILED: $*" >&2
  exit 1
}

# Whatever is not built yet (nothing after scripts/build.sh).
cmake --build "$BUILD"
rm -f "$BUILD"/danvore*.deb
(cd "$BUILD" && cpack -G DEB >/dev/null)
mapfile -t packages < <(realpath "$BUILD"/danvore*.deb)
echo "package-tests: built ${packages[*]}"

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "${packages[@]}" >"$BUILD/package-tests-apt.log" 2>&1 ||
  fail "apt-get install: $(cat "$BUILD/package-tests-apt.log")"
names=()
for package in "${packages[@]}"; do
  name=$(dpkg-deb -f "$package" Package)
  names+=("$name")
  dpkg-query -W -f='${Status}' "$name" | grep -q 'install ok installed' || fail "$name is not installed"
done
[[ -x /usr/bin/danvore-cli && -x /usr/bin/danvore-ecr-sim ]] || fail "programs missing"
[[ -f /usr/share/man/man1/danvore-cli.1.gz ]] || fail "man page missing"
id danvore | grep -q '(dialout)' || fail "the user danvore is not in the group dialout"
[[ -d $STATE && -f $STATE/Config.Ini ]] || fail "$STATE/Config.Ini missing"
[[ $(stat -c %U "$STATE") == danvore ]] || fail "$STATE does not belong to danvore"
systemd-analyze verify "$UNIT" || fail "systemd-analyze rejects the unit"
echo "package-tests: installed; the unit verifies"

# The unit's command line, as the unit's user, against the simulator.
work=$(mktemp -d)
sim_pid=""
bridge_pid=""
cleanup() {
  [[ -n $bridge_pid ]] && kill "$bridge_pid" 2>/dev/null || true
  [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
danvore-ecr-sim --tcp 127.0.0.1:0 </dev/null >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do grep -q 'listening on' "$work/sim.out" && break; sleep 0.1; done
port=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$work/sim.out")
[[ -n $port ]] || fail "the simulator did not start: $(cat "$work/sim.out")"
install -d -o danvore -g danvore "$STATE/in"
printf '[System]\r\nConnKind=1\r\nHost=127.0.0.1\r\nPort=%s\r\nSourceDataPath=%s/in\r\n' \
  "$port" "$STATE" >"$STATE/Config.Ini"
chown danvore:danvore "$STATE/Config.Ini"
exec_start=$(sed -n 's/^ExecStart=//p' "$UNIT")
user=$(sed -n 's/^User=//p' "$UNIT")
# shellcheck disable=SC2086
setpriv --reuid="$user" --regid="$user" --init-groups $exec_start >"$work/bridge.out" 2>&1 &
bridge_pid=$!
printf 'SL/Coffee/1/1/2,50\r\nCR/1/2,50\r\n' >"$work/r1.tmp"
install -o danvore -g danvore -m 0644 "$work/r1.tmp" "$STATE/in/r1.tmp"
mv "$STATE/in/r1.tmp" "$STATE/in/r1.txt"
answer=""
for _ in $(seq 300); do
  # The answer folder may not exist yet: find fails then, which must not end
  # the script.
  answer=$(find "$STATE/Answer" -name 'r1_*.Ans' 2>/dev/null | head -n 1 || true)
  [[ -n $answer ]] && break
  sleep 0.1
done
[[ -n $answer ]] || fail "no answer file: $(cat "$work/bridge.out")"
[[ $(stat -c %U "$answer") == danvore ]] || fail "the answer does not belong to danvore"
# The status file is written once a second; the answer may come first.
running=0
for _ in $(seq 50); do
  /usr/bin/danvore-cli --home "$STATE" status 2>/dev/null | grep -q 'running' && running=1 && break
  sleep 0.2
done
((running)) || fail "status does not say running: $(/usr/bin/danvore-cli --home "$STATE" status 2>&1)"
kill -TERM "$bridge_pid"
wait "$bridge_pid" || fail "the bridge did not stop cleanly: $(cat "$work/bridge.out")"
bridge_pid=""
echo "package-tests: the unit's command answered a command file as $user"

apt-get remove -y -qq "${names[@]}" >/dev/null
[[ ! -e /usr/bin/danvore-cli && ! -e $UNIT ]] || fail "files left after remove"
[[ -d $STATE ]] || fail "remove must keep $STATE"
# A package without configuration files is gone for good after the remove.
left=()
for name in "${names[@]}"; do
  dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'config-files' && left+=("$name")
done
((${#left[@]} == 0)) || apt-get purge -y -qq "${left[@]}" >/dev/null
[[ ! -e $STATE ]] || fail "$STATE left after purge"
for name in "${names[@]}"; do
  if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'ok'; then
    fail "$name is still known to dpkg after purge"
  fi
done
echo "package-tests: removed and purged; the user danvore stays"
echo "package-tests: 1 passed, 0 failed"
