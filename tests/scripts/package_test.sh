#!/usr/bin/env bash
# Makes the Debian package with scripts/release.sh --deb from a configured
# build, unpacks it and runs the unpacked program; checks the control fields,
# the files in Debian's places and forms, and lintian's verdict when lintian
# is installed.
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

# Debian's zsh looks for the completions of packages in vendor-completions.
for f in usr/bin/tarn usr/share/man/man1/tarn.1.gz usr/share/bash-completion/completions/tarn \
    usr/share/zsh/vendor-completions/_tarn usr/share/fish/vendor_completions.d/tarn.fish \
    usr/share/doc/tarn/README.md usr/share/doc/tarn/copyright usr/share/doc/tarn/changelog.gz; do
  check_ "contains /$f" test -f "$work/root/$f"
done
check_ "nothing else is in /usr/share/zsh" \
  test "$(cd "$work/root/usr/share/zsh" && find . -type f)" = ./vendor-completions/_tarn
check_ "the page is the program's own, compressed" \
  bash -c "zcat '$work/root/usr/share/man/man1/tarn.1.gz' | cmp -s - '$build/share/tarn.1'"
# gzip -n: no file name and no time in the header (bytes 4 to 7 are the time).
for f in usr/share/man/man1/tarn.1.gz usr/share/doc/tarn/changelog.gz; do
  check_ "/$f has no name or time in its header" \
    bash -c "[ \"\$(od -An -tx1 -j3 -N5 '$work/root/$f' | tr -d ' ')\" = 0000000000 ]"
done
check_ "the changelog's entry is this version" \
  bash -c "zcat '$work/root/usr/share/doc/tarn/changelog.gz' | head -1 | grep -qx 'tarn ($version) unstable; urgency=medium'"
sections=$(readelf -SW "$work/root/usr/bin/tarn")
for section in .symtab .comment .note; do
  check_ "the program has no $section section" bash -c '! grep -q "[]] $1 " <<<"$2"' _ "$section" "$sections"
done

# lintian finds no error and no warning, nor any of the notes below. The
# hardening notes depend on the flags the build was configured with; the
# release build (scripts/release.sh) is checked for them by release_test.sh.
if command -v lintian >/dev/null; then
  tags=$(lintian --display-info --display-experimental "$deb" 2>/dev/null || true)
  check_ "lintian reports no error or warning${tags:+:$'\n'$tags}" bash -c '! grep -q "^[EW]: " <<<"$1"' _ "$tags"
  for tag in no-copyright-file no-changelog uncompressed-manual-page binary-has-unneeded-section; do
    check_ "lintian does not report $tag" bash -c '! grep -q " $1" <<<"$2"' _ "$tag" "$tags"
  done
else
  echo "skipped: lintian is not installed"
fi
check_ "the unpacked tarn version runs" \
  test "$(HOME="$work" "$work/root/usr/bin/tarn" version | head -1)" = "tarn $version"

[ "$failures" -eq 0 ]
