#!/usr/bin/env bash
# The real program on a private X server with a client library that cannot
# be loaded or lacks an entry: one start-up error box with the expected text,
# no main window, exit code 1 after OK.
#
#   startup_error_box.sh <Tarvel> <xprobe> <folder with the broken libfbclient.so.2> <kind> <line>...
#
# The text's first line names the failure's kind, the program file and the
# address; each further line is given as a grep -E pattern, matched whole.
set -u
tarvel=$1
XPROBE=$2
libdir=$3
kind=$4
shift 4
expected=("$@")
. "$(dirname "$0")/lib.sh"

start_x
LD_LIBRARY_PATH=$libdir start_app "$tarvel"
waitfor 20 has_window_named "Application Error" || fail "no start-up error box"
box=$(window_named "Application Error")
[ "$(count_windows)" -eq 1 ] || fail "other windows besides the box: $(count_windows)"
has_window_named Form1 && fail "the main window is shown"

# The real message box: a modal dialog, captioned for the window manager too.
[ "$(prop "$box" _NET_WM_NAME)" = '"Application Error"' ] || fail "_NET_WM_NAME $(prop "$box" _NET_WM_NAME)"
prop "$box" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG || fail "not a dialog"
prop "$box" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL || fail "not modal"

copied=$(box_copy "$box")
lines=()
while IFS= read -r line; do lines+=("$line"); done <<<"$copied"
rule=---------------------------
n=${#expected[@]}
[ "${#lines[@]}" -eq $((8 + n)) ] || fail "box copy has ${#lines[@]} lines: $copied"
[ "${lines[0]}" = "$rule" ] && [ "${lines[1]}" = "Application Error" ] && [ "${lines[2]}" = "$rule" ] ||
    fail "caption: $copied"
echo "${lines[3]}" | grep -Eqx "Exception $kind in module $(basename "$tarvel") at [0-9A-F]{8}\\." ||
    fail "first line: ${lines[3]}"
for i in $(seq 0 $((n - 1))); do
    echo "${lines[$((4 + i))]}" | grep -Eqx -- "${expected[$i]}" || fail "line $((i + 2)): ${lines[$((4 + i))]}"
done
# The text ends in a line break; then the button.
[ -z "${lines[$((4 + n))]}" ] && [ "${lines[$((5 + n))]}" = "$rule" ] && [ "${lines[$((6 + n))]}" = OK ] ||
    fail "button: $copied"

focus "$box"
xdotool key --clearmodifiers Return
wait_exit 10
[ "$rc" -eq 1 ] || fail "exit code $rc"
echo "1 passed, 0 failed"
