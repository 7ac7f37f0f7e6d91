#!/usr/bin/env bash
# Cross-builds tarn's libraries for 64-bit Windows from Debian's source
# packages and prints the prefix they are installed in.
#
#   scripts/windows-deps.sh           builds them unless already built
#   scripts/windows-deps.sh --check   only says whether they are (status 0 or 1)
#
# The prefix, ${XDG_CACHE_HOME:-~/.cache}/tarn/windows-deps/<key>, lies
# outside any build tree and is reused while the versions and build switches
# below stay the same (the key is a digest of them). TARN_WINDOWS_DEPS_ROOT
# moves the folder above it. Sources come through `apt-get source` with a
# private sources list and state, so the machine's apt configuration is left
# as it is; TARN_DEBIAN_MIRROR picks the archive (default deb.debian.org).
# Needs: the bootstrap group "windows" (mingw-w64 -posix compilers, dpkg-dev).
set -euo pipefail

# Versions the archive serves as source (bookworm and bookworm-security).
packages=(
  zlib=1:1.2.13.dfsg-1
  curl=7.88.1-10+deb12u15
  libarchive=3.6.2-1+deb12u5
  simdjson=3.0.1-1
  fmtlib=9.1.0+ds1-2
  googletest=1.12.1-0.2
)
# Bump when a build switch below changes, so that a new prefix is built.
recipe=1

here=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$here/cmake/mingw-w64-x86_64.cmake
root=${TARN_WINDOWS_DEPS_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/tarn/windows-deps}
key=$( (printf '%s\n' "${packages[@]}" "recipe=$recipe"; cat "$toolchain") | sha256sum | cut -c1-16)
prefix=$root/$key

if [ "${1:-}" = --check ]; then
  [ -f "$prefix/.complete" ] && echo "$prefix"
  [ -f "$prefix/.complete" ]
  exit
fi

mkdir -p "$root"
# One builder at a time; a second caller waits and then finds the prefix.
exec 9>"$root/.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

jobs=${TARN_JOBS:-$(nproc)}
work=$(mktemp -d "$root/.build.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage=$work/prefix
log=$work/log
mkdir -p "$stage"
say() { echo "windows-deps: $*" >&2; }
run() { "$@" >>"$log" 2>&1 || { tail -n 40 "$log" >&2; say "failed: $*"; exit 1; }; }

# --- sources -----------------------------------------------------------------
mirror=${TARN_DEBIAN_MIRROR:-http://deb.debian.org}
apt=$work/apt
mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$work/src"
cat >"$apt/sources.list" <<LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror/debian-security bookworm-security main
LIST
aptopts=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o Dir::State="$apt" -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt"
  -o Dir::State::status=/var/lib/dpkg/status -o Debug::NoLocking=1 -o APT::Sandbox::User="$(id -un)")
say "fetching ${packages[*]}"
run apt-get "${aptopts[@]}" update
(cd "$work/src" && run apt-get "${aptopts[@]}" source "${packages[@]}")
srcdir() { find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -n 1; }

cmake_build() {  # NAME SOURCE-DIR [CMAKE OPTIONS...]
  local name=$1 src=$2
  shift 2
  say "building $name"
  run cmake -S "$src" -B "$work/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTARN_WINDOWS_DEPS="$stage" \
    -DCMAKE_INSTALL_PREFIX="$stage" -DBUILD_SHARED_LIBS=OFF "$@"
}

# --- zlib: the static library alone (the shared one needs a resource file
# the Debian tarball lacks).
cmake_build zlib "$(srcdir zlib)"
run cmake --build "$work/build-zlib" -j "$jobs" --target zlibstatic
mkdir -p "$stage/include" "$stage/lib"
cp "$(srcdir zlib)/zlib.h" "$work/build-zlib/zconf.h" "$stage/include/"
cp "$work/build-zlib/libzlibstatic.a" "$stage/lib/libz.a"
zlib=(-DZLIB_LIBRARY="$stage/lib/libz.a" -DZLIB_INCLUDE_DIR="$stage/include")

# --- curl with Schannel, Windows' own TLS and IDN.
cmake_build curl "$(srcdir curl)" "${zlib[@]}" -DCURL_ZLIB=ON \
  -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_NGHTTP2=OFF \
  -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_WIN32_IDN=ON -DCURL_DISABLE_LDAP=ON \
  -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF
run cmake --build "$work/build-curl" -j "$jobs"
run cmake --install "$work/build-curl"

# --- libarchive: zip and tar.gz through zlib, digests through CNG.
cmake_build libarchive "$(srcdir libarchive)" "${zlib[@]}" -DENABLE_CNG=ON \
  -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_LZMA=OFF \
  -DENABLE_ZSTD=OFF -DENABLE_LZ4=OFF -DENABLE_BZip2=OFF -DENABLE_LIBB2=OFF -DENABLE_LIBXML2=OFF \
  -DENABLE_EXPAT=OFF -DENABLE_PCREPOSIX=OFF -DENABLE_ICONV=OFF -DENABLE_ACL=OFF -DENABLE_XATTR=OFF \
  -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF -DENABLE_TEST=OFF -DENABLE_INSTALL=OFF
run cmake --build "$work/build-libarchive" -j "$jobs" --target archive_static
cp "$(srcdir libarchive)/libarchive/archive.h" "$(srcdir libarchive)/libarchive/archive_entry.h" "$stage/include/"
cp "$work/build-libarchive/libarchive/libarchive_static.a" "$stage/lib/libarchive.a"

# --- simdjson, fmt, GoogleTest.
cmake_build simdjson "$(srcdir simdjson)" -DSIMDJSON_DEVELOPER_MODE=OFF
run cmake --build "$work/build-simdjson" -j "$jobs"
run cmake --install "$work/build-simdjson"
cmake_build fmt "$(srcdir fmtlib)" -DFMT_DOC=OFF -DFMT_TEST=OFF
run cmake --build "$work/build-fmt" -j "$jobs"
run cmake --install "$work/build-fmt"
cmake_build googletest "$(srcdir googletest)" -DINSTALL_GTEST=ON
run cmake --build "$work/build-googletest" -j "$jobs"
run cmake --install "$work/build-googletest"

printf '%s\n' "${packages[@]}" "recipe=$recipe" >"$stage/.complete"
rm -rf "$prefix"
mv "$stage" "$prefix"
say "done: $prefix"
echo "$prefix"
