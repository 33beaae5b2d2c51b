#!/usr/bin/env bash
# Installs what is missing, checks the include graph against the layer map, builds everything with
# sanitizers and runs every test through CTest. The release configuration with the program and the
# benchmarks is built meanwhile, every warning an error, and so are the fuzz targets (with clang), each run
# for a fixed number of inputs; the command fails when any of them fails.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
python3 "$here/scripts/check_layers.py"
"$here/scripts/build.sh" test
# The tests spend much of their time waiting for processes, files and timers; the optimized build and the
# fuzz check use those cores. Their output goes to logs, shown only when one fails.
mkdir -p "$here/build"
release_log=$here/build/release-check.log
fuzz_log=$here/build/fuzz-check.log
# They run at a lower priority: the tests, some of which time what they watch, keep their cores.
nice -n 10 "$here/scripts/build.sh" release-check >"$release_log" 2>&1 &
release=$!
nice -n 10 "$here/scripts/fuzz.sh" >"$fuzz_log" 2>&1 &
fuzz=$!
status=0
(cd "$here/build/test" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" "$@") || status=$?
if ! wait "$release"; then
  cat "$release_log" >&2
  echo "The release configuration (build/release-check) does not build without warnings: see above." >&2
  status=1
fi
if ! wait "$fuzz"; then
  cat "$fuzz_log" >&2
  echo "The fuzz targets (build/fuzz) do not build without warnings, or a short run of one fails: see above." >&2
  status=1
fi
exit "$status"
