#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz) and runs each for a fixed number of inputs grown
# from its seed corpus (tests/script/fuzz), so that they neither stop building nor crash unseen. A found
# crash is left in build/fuzz/tests/script/fuzz as <fuzzer>-crash-<hash>; run the fuzzer on that file to
# see it again. Longer runs: build/fuzz/bin/<fuzzer> -seed_inputs=<file,...> (see its -help=1).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/build.sh" fuzz
# Three fuzzers, one core each.
ctest --test-dir "$here/build/fuzz" --output-on-failure --parallel 3 "$@"
