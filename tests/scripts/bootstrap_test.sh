#!/usr/bin/env bash
# Runs the real scripts/bootstrap.sh with stand-ins for dpkg-query, apt-get and
# id first on PATH, as on a machine that lacks some packages.
set -euo pipefail
script=$(realpath "${1:-$(dirname "$0")/../../scripts/bootstrap.sh}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

# dpkg-query -W -f=FORMAT PKG...: prints "installed:PKG " for the packages in
# $work/installed and exits 1 when any other is named, as dpkg-query does.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
shift 2
rc=0
for p in "$@"; do
  if grep -qx "$p" "$FAKE_DIR/installed"; then printf 'installed:%s ' "$p"
  else echo "dpkg-query: no packages found matching $p" >&2; rc=1; fi
done
exit $rc
STUB
# apt-get: logs its arguments; "install" fails while $work/apt-fails exists.
cat >"$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "$*" >>"$FAKE_DIR/apt.log"
[ "$1" = install ] && [ -e "$FAKE_DIR/apt-fails" ] && exit 100
exit 0
STUB
printf '#!/bin/sh\necho 0\n' >"$work/bin/id"
chmod +x "$work/bin/"*

failures=0 passes=0
check() {  # NAME CONDITION...
  local name=$1; shift
  if "$@"; then echo "ok: $name"; passes=$((passes + 1)); else echo "FAILED: $name"; failures=$((failures + 1)); fi
}
run() {  # runs bootstrap.sh with ARGS; sets $status, $err
  rm -f "$work/apt.log"; touch "$work/apt.log"
  set +e
  err=$(FAKE_DIR="$work" PATH="$work/bin:$PATH" bash "$script" "$@" 2>&1 >/dev/null </dev/null)
  status=$?
  set -e
}
# The package list as the script names it, taken from a run where nothing is installed.
: >"$work/installed"
run build
all_build=$(sed -n 's/^install -o DPkg::Lock::Timeout=300 -y -qq --no-install-recommends //p' "$work/apt.log" | head -n 1)

# Some packages missing: apt-get is asked for exactly those.
tr ' ' '\n' <<<"$all_build" | grep -v -e '^cmake$' -e '^libfmt-dev$' >"$work/installed"
run build
check "some missing: exit 0" test "$status" -eq 0
check "some missing: asks for exactly cmake and libfmt-dev" \
  test "$(head -n 1 "$work/apt.log")" = "install -o DPkg::Lock::Timeout=300 -y -qq --no-install-recommends cmake libfmt-dev"
check "some missing: says what it installs" grep -q 'bootstrap: installing cmake libfmt-dev' <<<"$err"

# All present: apt-get is never called and nothing is printed.
tr ' ' '\n' <<<"$all_build" >"$work/installed"
run build
check "all present: exit 0" test "$status" -eq 0
check "all present: apt-get never called" test ! -s "$work/apt.log"
check "all present: silent" test -z "$err"

# apt-get failing: the lists are updated once, then a clear message and status 1.
grep -v '^git$' <<<"$(tr ' ' '\n' <<<"$all_build")" >"$work/installed"
touch "$work/apt-fails"
run build
rm -f "$work/apt-fails"
check "apt-get failing: status 1" test "$status" -eq 1
check "apt-get failing: clear message" grep -q 'bootstrap: apt-get could not install: git' <<<"$err"
check "apt-get failing: updates the lists before the second try" \
  test "$(sed -n 2p "$work/apt.log")" = "update -o DPkg::Lock::Timeout=300 -qq"

# The default group covers every other group, and each package is asked for once.
: >"$work/installed"
run
default=$(sed -n 's/^install -o DPkg::Lock::Timeout=300 -y -qq --no-install-recommends //p' "$work/apt.log" | head -n 1)
check "default group includes the build group" \
  test -z "$(comm -23 <(tr ' ' '\n' <<<"$all_build" | sort) <(tr ' ' '\n' <<<"$default" | sort))"
check "no package named twice" test -z "$(tr ' ' '\n' <<<"$default" | sort | uniq -d)"

run nonsense
check "unknown group: status 2" test "$status" -eq 2

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
