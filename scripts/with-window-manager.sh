#!/usr/bin/env bash
# scripts/with-window-manager.sh <command...>: runs the command under openbox on the current X display
# (for example inside xvfb-run), so that windows get the frames a user sees. Openbox ends with the command.
set -euo pipefail
: "${DISPLAY:?no X display: run this inside xvfb-run or an X session}"
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true' EXIT
# Openbox is ready once it has announced itself on the root window.
for _ in $(seq 1 100); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    break
  fi
  sleep 0.1
done
"$@"
