#!/usr/bin/env bash
# package.sh: builds a Release tree in build/package, as a packager would,
# and makes the Debian package of it with CPack. The package's path is the
# last line printed.
#
#   bash scripts/package.sh
#   sudo apt install ./build/package/flashquill_*.deb
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/build/package"
mkdir -p "$root/build"
cd "$root"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

# The compiler and linker flags Debian builds its own packages with, all
# hardening features on (dpkg-buildflags); the Release options come after
# them and keep -O3. CMake does not read CPPFLAGS, so they go with the
# compiler flags.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
cppflags="$(dpkg-buildflags --get CPPFLAGS)"
cflags="$(dpkg-buildflags --get CFLAGS) $cppflags"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
ldflags="$(dpkg-buildflags --get LDFLAGS)"

args=(-G Ninja -S "$root" -B "$dir"
      -DCMAKE_BUILD_TYPE=Release -DFQ_WERROR=ON -DFQ_TESTS=OFF -DFQ_BENCH=OFF
      "-DCMAKE_C_FLAGS=$cflags" "-DCMAKE_CXX_FLAGS=$cxxflags"
      "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags")
cmake "${args[@]}" >"$root/build/package.configure.log" 2>&1 || {
  cat "$root/build/package.configure.log" >&2; exit 1; }
cmake --build "$dir" -j "$(nproc)" >&2

rm -f "$dir"/flashquill_*.deb
(cd "$dir" && cpack -G DEB) >"$root/build/package.cpack.log" 2>&1 || {
  cat "$root/build/package.cpack.log" >&2; exit 1; }
shopt -s nullglob
debs=("$dir"/flashquill_*.deb)
if ((${#debs[@]} != 1)); then
  echo "package: expected one flashquill_*.deb in $dir, found ${#debs[@]}" >&2
  exit 1
fi
echo "${debs[0]}"
