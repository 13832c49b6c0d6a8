#!/usr/bin/env bash
# The real program under Xvfb with a client library that cannot be loaded:
# one start-up error box, no main window, exit code 1 after OK.
# usage: startup_error_box.sh <Tarvel> <folder with a broken libfbclient.so.2> [screenshot.png]
set -u
tarvel=$1
libdir=$2
shot=${3:-}
display=:$(( 70 + RANDOM % 500 ))
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; kill $app 2>/dev/null' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

LD_LIBRARY_PATH=$libdir "$tarvel" &
app=$!
box=""
for _ in $(seq 100); do
  box=$(xdotool search --all --onlyvisible --pid "$app" --name '^Application Error$' 2>/dev/null | head -1)
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || { echo "FAIL: no start-up error box"; exit 1; }
if xdotool search --all --onlyvisible --pid "$app" --name '^Form1$' >/dev/null 2>&1; then
  echo "FAIL: the main window is shown"; exit 1
fi
[ -n "$shot" ] && command -v import >/dev/null && import -window root "$shot"
xdotool windowfocus --sync "$box" 2>/dev/null
xdotool key --clearmodifiers Return
code=""
for _ in $(seq 100); do
  if ! kill -0 "$app" 2>/dev/null; then wait "$app"; code=$?; break; fi
  sleep 0.1
done
[ -n "$code" ] || { echo "FAIL: still running after OK"; exit 1; }
[ "$code" -eq 1 ] || { echo "FAIL: exit code $code"; exit 1; }
echo "1 passed, 0 failed"
