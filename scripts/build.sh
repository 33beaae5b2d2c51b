#!/usr/bin/env bash
# scripts/build.sh <kind>: configure and build one build folder.
#   release: the program (build/release)
#   test:    the program and the tests, with AddressSanitizer and UndefinedBehaviorSanitizer (build/test);
#            every compiler warning is an error there
#   release-check: the release configuration with the program and the benchmarks, every warning an error
#            (build/release-check): the optimizer's warnings, which the test build does not see; the
#            release build's optimizer flags without its debug information, which changes no warning
#   fuzz:    the libFuzzer targets with clang, the libraries under the sanitizers, every warning an error
#            (build/fuzz); only the fuzz targets and what they link are built. -O1, as libFuzzer advises:
#            five times the inputs a second of -O0 under the sanitizers; assertions stay
# ORV_JOBS sets the number of parallel compile jobs (default: every core).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
targets=()
case "$kind" in
  release) args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_SANITIZE=OFF -DORV_BUILD_TESTS=OFF) ;;
  test)    args=(-DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON -DORV_BUILD_TESTS=ON -DORV_BUILD_BENCH=OFF -DORV_WERROR=ON) ;;
  release-check) args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"
                       "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" -DORV_SANITIZE=OFF -DORV_BUILD_TESTS=OFF -DORV_TSAN=OFF
                       -DORV_BUILD_BENCH=ON -DORV_WERROR=ON) ;;
  fuzz)    args=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug
                 "-DCMAKE_C_FLAGS_DEBUG=-g -O1" "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" -DORV_SANITIZE=ON
                 -DORV_BUILD_TESTS=OFF -DORV_BUILD_UI=OFF -DORV_BUILD_BENCH=OFF -DORV_BUILD_FUZZ=ON -DORV_WERROR=ON)
           targets=(--target fuzzers) ;;
  *) echo "usage: $0 release|test|release-check|fuzz" >&2; exit 2 ;;
esac
# ccache, where installed, makes rebuilds in other work trees cheap.
if command -v ccache >/dev/null 2>&1; then
  args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
dir=$here/build/$kind
cmake -S "$here" -B "$dir" -G Ninja "${args[@]}" >/dev/null
cmake --build "$dir" --parallel "${ORV_JOBS:-$(nproc)}" "${targets[@]}"
