#!/usr/bin/env bash
# Runs a command on a private X server of its own, with the toolkit's X11
# platform: the real windows and boxes, as a user's desktop shows them.
#   xvfb.sh <command> [arguments...]
# The exit code is the command's; 125 when the server cannot be started.
set -u
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvel-xvfb.XXXXXX")
xvfb=""
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and tells it on fd 3 once it listens.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
xvfb=$!
for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
done
if [ ! -s "$work/display" ]; then
    echo "xvfb.sh: Xvfb did not start: $(cat "$work/xvfb.err")" >&2
    exit 125
fi
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb
"$@"
