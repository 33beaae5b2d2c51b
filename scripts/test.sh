#!/usr/bin/env bash
# Installs what is missing, checks the include graph against the layer map, builds everything with
# sanitizers and runs every test through CTest. The release configuration with the program and the
# benchmarks is built meanwhile, every warning an error; the command fails when either fails.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
python3 "$here/scripts/check_layers.py"
# The optimized build uses the cores the sanitizer build leaves idle (while it links) and those the tests
# leave idle (while they wait for processes, files and timers). It runs at a lower priority, so the build
# and the tests, some of which time what they watch, keep their cores. Its output goes to a log, shown
# only when it fails.
mkdir -p "$here/build"
release_log=$here/build/release-check.log
nice -n 10 "$here/scripts/build.sh" release-check >"$release_log" 2>&1 &
release=$!
"$here/scripts/build.sh" test
status=0
(cd "$here/build/test" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" "$@") || status=$?
if ! wait "$release"; then
  cat "$release_log" >&2
  echo "The release configuration (build/release-check) does not build without warnings: see above." >&2
  status=1
fi
exit "$status"
