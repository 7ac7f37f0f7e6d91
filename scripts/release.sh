#!/usr/bin/env bash
# Makes the release archives that `tarn update` installs:
#   <out>/tarn_<version>_<os>_<arch>.tar.gz   (tarn and README.md at the archive root;
#                                               .zip with tarn.exe for windows)
#   <out>/checksums.txt                       (sha256sum format, every archive in <out>)
#
# With --deb it makes a Debian package instead:
#   <out>/tarn_<version>_<arch>.deb           (the stripped program, the manual page, the
#                                               shell completions and README.md under /usr)
#
# The program is built as Debian builds its packages: with the flags
# `DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags` gives (fortified
# functions, stack protector, read-only relocations bound at start).
#
# Usage: scripts/release.sh [--out DIR] [--binary FILE] [--version VERSION]
#                           [--os OS] [--arch ARCH] [--build-dir DIR] [--deb]
#   --out DIR        where the archives go (default: dist/ in the source tree)
#   --binary FILE    package FILE as the executable instead of building one (as it
#                    is; a program built here is stripped)
#   --version V      release number without a leading "v" (default: the build's
#                    TARN_VERSION, or the project version in CMakeLists.txt)
#   --os, --arch     platform names (default: this machine's, as Go names them);
#                    --os windows without --binary cross-builds tarn.exe (amd64)
#   --build-dir DIR  where the Release build happens (default: build/dist-release);
#                    with --deb, a folder that holds a configured build already is
#                    packaged as it is
#   --deb            make the Debian package (needs dpkg-dev); --binary, --os and
#                    --arch do not apply
#
# Archives are reproducible: the build time is SOURCE_DATE_EPOCH (default: the
# last commit's time), the source folder is mapped out of the program, entries
# are sorted, owned by 0:0 and dated SOURCE_DATE_EPOCH, and gzip stores no name
# or time. Clones of one commit in different folders make the same bytes.
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd -P)"
strip_tool=
out="$src/dist"
binary=""
version=""
os=""
arch=""
build_dir="$src/build/dist-release"
deb=0

die() { echo "release: $*" >&2; exit 1; }

while [ $# -gt 0 ]; do
  case "$1" in
    --out) out="${2:?--out needs a folder}"; shift 2 ;;
    --binary) binary="${2:?--binary needs a file}"; shift 2 ;;
    --version) version="${2:?--version needs a value}"; shift 2 ;;
    --os) os="${2:?--os needs a name}"; shift 2 ;;
    --arch) arch="${2:?--arch needs a name}"; shift 2 ;;
    --build-dir) build_dir="${2:?--build-dir needs a folder}"; shift 2 ;;
    --deb) deb=1; shift ;;
    -h|--help) sed -n '2,33s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) die "unknown argument: $1" ;;
  esac
done

# The build time, set before anything is built.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH

# Configures the Release build in $build_dir with Debian's hardening flags.
# Paths under the source folder (and the build folder) are written relative
# to it, in debugging data and in texts such as __FILE__ alike.
configure() {
  local cppflags cxxflags ldflags
  if command -v dpkg-buildflags >/dev/null; then
    cppflags=$(cd "$src" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)
    cxxflags=$(cd "$src" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)
    ldflags=$(cd "$src" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)
  else
    # What dpkg-buildflags gives on Debian 12.
    cppflags="-D_FORTIFY_SOURCE=2"
    cxxflags="-g -O2 -fstack-protector-strong -Wformat -Werror=format-security"
    ldflags=""
    [ "$(uname -s)" = Linux ] && ldflags="-Wl,-z,relro -Wl,-z,now"
  fi
  cxxflags="$cxxflags -ffile-prefix-map=$src=."
  case "$build_dir/" in
    "$src"/*) ;;
    *) cxxflags="$cxxflags -ffile-prefix-map=$build_dir=build" ;;
  esac
  cmake -S "$src" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTARN_BUILD_TESTS=OFF -DTARN_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$cppflags $cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" "$@" >/dev/null
}

build_dir=$(realpath -m "$build_dir")

if [ "$deb" = 1 ]; then
  command -v dpkg-shlibdeps >/dev/null || die "dpkg-shlibdeps is needed for --deb (apt-get install dpkg-dev)"
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    configure ${version:+-DTARN_VERSION="${version#v}"}
  fi
  cmake --build "$build_dir" >/dev/null
  mkdir -p "$out"
  out="$(cd "$out" && pwd)"
  stage="$(mktemp -d "${TMPDIR:-/tmp}/tarn-deb-XXXXXX")"
  trap 'rm -rf "$stage"' EXIT
  cpack_args=(-G DEB --config "$build_dir/CPackConfig.cmake" -B "$stage")
  [ -n "$version" ] && cpack_args+=(-R "${version#v}")
  cpack "${cpack_args[@]}" >"$stage/cpack.log" 2>&1 || { cat "$stage/cpack.log" >&2; die "cpack failed"; }
  shopt -s nullglob
  debs=("$stage"/tarn_*.deb)
  [ ${#debs[@]} -eq 1 ] || die "cpack made no package (see above)"
  mv -f "${debs[0]}" "$out/"
  echo "$out/$(basename "${debs[0]}")"
  exit 0
fi

# The platform names the updater looks for (see src/update/platform.hpp).
if [ -z "$os" ]; then
  case "$(uname -s)" in
    Linux) os=linux ;;
    Darwin) os=darwin ;;
    MINGW*|MSYS*|CYGWIN*) os=windows ;;
    *) die "unknown operating system $(uname -s); give --os" ;;
  esac
fi
if [ -z "$arch" ]; then
  case "$(uname -m)" in
    x86_64|amd64) arch=amd64 ;;
    aarch64|arm64) arch=arm64 ;;
    i386|i486|i586|i686) arch=386 ;;
    armv*|arm) arch=arm ;;
    *) die "unknown processor $(uname -m); give --arch" ;;
  esac
fi

if [ -z "$binary" ] && [ "$os" = windows ]; then
  # tarn.exe comes from the cross build (scripts/windows.sh); only amd64 is
  # built here, as Debian has no arm64 mingw-w64 compiler.
  [ "$arch" = amd64 ] || die "only amd64 is cross-built for windows; give --binary for $arch"
  "$src/scripts/windows.sh" build >/dev/null
  binary="$src/build/windows/tarn.exe"
  strip_tool=x86_64-w64-mingw32-strip
  if [ -z "$version" ]; then
    version="$(sed -n 's/^TARN_VERSION:STRING=//p' "$src/build/windows/CMakeCache.txt")"
  fi
fi
if [ -z "$binary" ]; then
  configure
  cmake --build "$build_dir" --target tarn >/dev/null
  binary="$build_dir/tarn"
  strip_tool=strip
  if [ -z "$version" ]; then
    version="$(sed -n 's/^TARN_VERSION:STRING=//p' "$build_dir/CMakeCache.txt")"
  fi
fi
[ -f "$binary" ] || die "no executable at $binary"
if [ -z "$version" ]; then
  version="$(sed -n 's/^project(tarn VERSION \([^ )]*\).*/\1/p' "$src/CMakeLists.txt")"
fi
[ -n "$version" ] || die "cannot tell the version; give --version"
version="${version#v}"

exe_name=tarn
suffix=tar.gz
if [ "$os" = windows ]; then
  exe_name=tarn.exe
  suffix=zip
fi
archive="tarn_${version}_${os}_${arch}.${suffix}"

mkdir -p "$out"
out="$(cd "$out" && pwd)"
stage="$(mktemp -d "${TMPDIR:-/tmp}/tarn-release-XXXXXX")"
trap 'rm -rf "$stage"' EXIT
install -m 0755 "$binary" "$stage/$exe_name"
# A program built here ships stripped as Debian strips its packages: no symbol
# table or debugging data (most of its size), no compiler notes; one given
# with --binary is packaged byte for byte as it came.
if [ -n "$strip_tool" ]; then
  "$strip_tool" --remove-section=.comment --remove-section=.note "$stage/$exe_name"
fi
install -m 0644 "$src/README.md" "$stage/README.md"
touch -d "@$SOURCE_DATE_EPOCH" "$stage/$exe_name" "$stage/README.md"

# Written under a temporary name first, so a failed run leaves no half archive.
if [ "$suffix" = zip ]; then
  command -v zip >/dev/null || die "zip is needed for windows archives"
  (cd "$stage" && TZ=UTC zip -q -X -D "$out/.$archive.tmp" "$exe_name" README.md)
else
  tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --format=gnu \
    --mtime="@$SOURCE_DATE_EPOCH" -cf - "$exe_name" README.md | gzip -n -9 >"$out/.$archive.tmp"
fi
mv -f "$out/.$archive.tmp" "$out/$archive"

# One list for every archive in the folder, so that archives of several
# platforms made one after another share one checksums.txt.
(
  cd "$out"
  shopt -s nullglob
  archives=(tarn_*.tar.gz tarn_*.zip)
  sha256sum "${archives[@]}" >.checksums.txt.tmp
  mv -f .checksums.txt.tmp checksums.txt
)

echo "$out/$archive"
echo "$out/checksums.txt"
