#!/usr/bin/env bash
# Runs scripts/release.sh in two clones of the source's current commit, in
# folders of different names and depths: both make the same checksums.txt.
# The program in the archive is hardened and stripped as Debian's packages
# are and dates itself from the commit, and the Debian package made from the
# same build passes lintian.
#
# Each clone builds tarn from nothing (a few minutes on two cores), so the
# test runs only when TARN_RELEASE_TEST=1; otherwise it reports itself skipped.
#   release_test.sh SOURCE_DIR
set -euo pipefail
src=$1
if [ "${TARN_RELEASE_TEST:-}" != 1 ]; then
  echo "skipped: two release builds; set TARN_RELEASE_TEST=1 to run them"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
check_() { local name=$1; shift; if "$@"; then echo "ok: $name"; else echo "FAILED: $name"; failures=$((failures + 1)); fi; }

unset SOURCE_DATE_EPOCH
one=$work/one/tarn
two=$work/second/clone/of-tarn
git clone -q "$src" "$one"
git clone -q "$src" "$two"
for clone in "$one" "$two"; do
  bash "$clone/scripts/release.sh" --out "$clone/dist" >/dev/null
done

check_ "both clones make the same checksums.txt" cmp "$one/dist/checksums.txt" "$two/dist/checksums.txt"
if ! cmp -s "$one/dist/checksums.txt" "$two/dist/checksums.txt"; then
  cat "$one/dist/checksums.txt" "$two/dist/checksums.txt"
  # Which member differs, to start looking from.
  for clone in "$one" "$two"; do
    mkdir -p "$clone/unpacked" && tar -C "$clone/unpacked" -xzf "$clone"/dist/tarn_*.tar.gz
  done
  diff -r "$one/unpacked" "$two/unpacked" || true
fi

archive=$(ls "$one"/dist/tarn_*.tar.gz)
check_ "the archive holds tarn and README.md" test "$(tar -tzf "$archive" | sort | tr '\n' ' ')" = "README.md tarn "
mkdir "$work/unpacked"
tar -C "$work/unpacked" -xzf "$archive"
bin=$work/unpacked/tarn

# The build time is the last commit's, set before the build.
commit_time=$(git -C "$one" log -1 --format=%ct)
want_date=$(date -u -d "@$commit_time" +%Y-%m-%dT%H:%M:%SZ)
check_ "tarn version shows the commit's time" \
  bash -c '"$1" version | grep -qx "built: *$2"' _ "$bin" "$want_date"
check_ "the clone's folder is not in the program" bash -c '! grep -qa -e "$2" "$1"' _ "$bin" "$work"

# Hardened: fortified functions, stack protector, read-only relocations bound
# at start.
symbols=$(readelf -W --dyn-syms "$bin")
check_ "the program calls fortified functions" grep -qE ' __[a-z_]+_chk(@|$)' <<<"$symbols"
check_ "the program has the stack protector" grep -q ' __stack_chk_fail' <<<"$symbols"
check_ "the program binds its symbols at start" bash -c 'readelf -d "$1" | grep -qE "BIND_NOW|FLAGS.* NOW"' _ "$bin"
check_ "the program has read-only relocations" bash -c 'readelf -lW "$1" | grep -q GNU_RELRO' _ "$bin"
sections=$(readelf -SW "$bin")
for section in .symtab .comment .note; do
  check_ "the program has no $section section" bash -c '! grep -q "[]] $1 " <<<"$2"' _ "$section" "$sections"
done

# The Debian package of the same build.
if command -v dpkg-shlibdeps >/dev/null && command -v lintian >/dev/null; then
  deb=$(bash "$one/scripts/release.sh" --deb --out "$one/dist")
  tags=$(lintian --display-info --display-experimental "$deb" 2>/dev/null || true)
  check_ "lintian reports no error or warning${tags:+:$'\n'$tags}" bash -c '! grep -q "^[EW]: " <<<"$1"' _ "$tags"
  for tag in no-copyright-file no-changelog uncompressed-manual-page binary-has-unneeded-section \
      hardening-no-fortify-functions hardening-no-bindnow hardening-no-relro hardening-no-pie; do
    check_ "lintian does not report $tag" bash -c '! grep -q " $1" <<<"$2"' _ "$tag" "$tags"
  done
else
  echo "skipped: the Debian package (needs dpkg-dev and lintian)"
fi

[ "$failures" -eq 0 ]
