#!/usr/bin/env bash
# Makes the Debian package with scripts/release.sh --deb from a configured
# build, unpacks it and runs the unpacked program; checks the control fields.
#   package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
check_() { local name=$1; shift; if "$@"; then echo "ok: $name"; else echo "FAILED: $name"; failures=$((failures + 1)); fi; }

version=$(sed -n 's/^TARN_VERSION:STRING=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb=$(bash "$src/scripts/release.sh" --deb --build-dir "$build" --out "$work/out")
check_ "the package is named tarn_${version}_${arch}.deb" test "$deb" = "$work/out/tarn_${version}_${arch}.deb"

field() { dpkg-deb -f "$deb" "$1"; }
check_ "Package" test "$(field Package)" = tarn
check_ "Version" test "$(field Version)" = "$version"
check_ "Architecture" test "$(field Architecture)" = "$arch"
check_ "Section" test "$(field Section)" = utils
check_ "Maintainer" test -n "$(field Maintainer)"
check_ "Description" test "$(field Description | head -1)" = "terminal client for the Komari server-monitoring panel"
check_ "Description has a long part" test "$(field Description | wc -l)" -gt 1
# dpkg-shlibdeps worked out the libraries the program links; those it opens
# while it runs (libcurl, libcrypto, libarchive) are named by the build. The
# package of every shared library it needs, linked or opened by name, is in
# Depends.
depends=$(field Depends)
dpkg-deb -x "$deb" "$work/root"
bin=$work/root/usr/bin/tarn
linked=$(readelf -d "$bin" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')
opened=$(strings -a "$bin" | grep -oE 'lib[A-Za-z0-9_+-]+[.]so[.][0-9]+' || true)
for lib in libcurl.so.4 libcrypto.so.3 libarchive.so.13; do
  check_ "the program opens $lib by name" grep -qx -- "$lib" <<<"$opened"
done
for lib in $(printf '%s\n' $linked $opened | sort -u); do
  pkg=$(dpkg -S "*/$lib" 2>/dev/null | grep -v -- '-dev' | grep -- ":$arch: " | head -1 | cut -d: -f1)
  check_ "Depends names ${pkg:-a package} (for $lib)" bash -c '[ -n "$1" ] && grep -q -- "$1" <<<"$2"' _ "$pkg" "$depends"
done
check_ "dpkg-deb -I shows the control file" bash -c "dpkg-deb -I '$deb' | grep -q ' Package: tarn'"

for f in usr/bin/tarn usr/share/man/man1/tarn.1 usr/share/bash-completion/completions/tarn \
    usr/share/zsh/site-functions/_tarn usr/share/fish/vendor_completions.d/tarn.fish \
    usr/share/doc/tarn/README.md; do
  check_ "contains /$f" test -f "$work/root/$f"
done
check_ "the program is stripped" bash -c "! readelf -S '$work/root/usr/bin/tarn' | grep -q '\\.symtab'"
check_ "the unpacked tarn version runs" \
  test "$(HOME="$work" "$work/root/usr/bin/tarn" version | head -1)" = "tarn $version"

[ "$failures" -eq 0 ]
