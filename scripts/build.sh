#!/usr/bin/env bash
# build.sh KIND: configures and builds one build tree under build/KIND.
#   normal  gcc, the Release optimisation packagers build with, plus debug info
#   asan    gcc with AddressSanitizer and UndefinedBehaviorSanitizer
#   clang   clang, the toolkit-free libraries only (they must stay portable)
#   fuzz    clang, the toolkit-free libraries with the fuzzers
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind="${1:-normal}"
dir="$root/build/$kind"
mkdir -p "$root/build"
# Paths below the checkout are hashed relative to it, so a fresh clone of the
# same sources (as CI makes) reuses the compiler cache.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
args=(-G Ninja -S "$root" -B "$dir" -DFQ_WERROR=ON)
case "$kind" in
  normal) args+=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O3 -g -DNDEBUG"
                 "-DCMAKE_C_FLAGS_RELEASE=-O3 -g -DNDEBUG") ;;
  asan) args+=(-DCMAKE_BUILD_TYPE=Debug -DFQ_SANITIZE=ON -DFQ_BENCH=OFF
               "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1") ;;
  clang) args+=(-DCMAKE_BUILD_TYPE=Debug -DFQ_GUI=OFF -DFQ_BENCH=OFF -DFQ_TESTS=OFF
                -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  fuzz) args+=(-DCMAKE_BUILD_TYPE=Debug -DFQ_GUI=OFF -DFQ_BENCH=OFF -DFQ_TESTS=OFF -DFQ_FUZZ=ON
               "-DCMAKE_CXX_FLAGS_DEBUG=-g -O2" "-DCMAKE_C_FLAGS_DEBUG=-g -O2"
               -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
cmake "${args[@]}" >"$root/build/$kind.configure.log" 2>&1 || {
  cat "$root/build/$kind.configure.log"; exit 1; }
cmake --build "$dir" -j "$(nproc)"
