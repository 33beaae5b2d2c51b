#!/usr/bin/env bash
# scripts/with-window-manager.sh <command...>: runs the command under openbox on the current X display
# (for example inside xvfb-run), so that windows get the frames a user sees. Openbox ends with the command.
set -euo pipefail
: "${DISPLAY:?no X display: run this inside xvfb-run or an X session}"
# On a busy machine the display may not take openbox's connection yet when this starts (openbox then
# gives up at once): openbox is started again until it announces itself on the root window. Up to a
# minute; then this fails loudly rather than run the command without a window manager.
deadline=$((SECONDS + 60))
wm=
trap '[ -n "$wm" ] && { kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true; }' EXIT
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  if [ "$SECONDS" -ge "$deadline" ]; then
    echo "with-window-manager: openbox did not start on $DISPLAY" >&2
    exit 1
  fi
  if [ -z "$wm" ] || ! kill -0 "$wm" 2>/dev/null; then
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
  fi
  sleep 0.1
done
"$@"
