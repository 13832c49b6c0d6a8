#!/usr/bin/env bash
# The real program's window and error box on a private X server, as a
# window manager and a user meet them.
#
#   window.sh <Tarvel> <xprobe> place|keys|arguments|empty-title
#
#   place        the window opens at 314, 114 and says so in its size hints;
#                its title bar reads "Form1" and its icon name is the title
#   keys         Enter, keypad Enter and Space on a focused "Commit" click it:
#                its error box is the real one, modal, and a click on the
#                window while it is open does nothing
#   arguments    the toolkit's own options (-reverse, -style, -platform)
#                change nothing: the same window, pixel for pixel
#   empty-title  a program file whose name begins with "." has an empty
#                title: the box's caption is empty, the title bar "Form1"
set -u
tarvel=$1
XPROBE=$2
mode=$3
. "$(dirname "$0")/lib.sh"

start_x

# open [arguments...]: starts the program and waits for its window, `wid`.
open() {
    start_app "$@"
    waitfor 20 has_window_named Form1 || fail "no window: $*"
    wid=$(window_named Form1)
}

# close_app: the window manager's close; the run ends with exit code 0.
close_app() {
    "$XPROBE" close "$wid" || fail "close request not sent"
    wait_exit 20
    [ "$rc" -eq 0 ] || fail "exit code $rc"
}

# commit_box <key>: the focus on "Commit" (Shift+Tab twice from the path
# field), then <key>; the box that shows up is `box`.
commit_box() {
    focus "$wid"
    click 400 42 # CAMINHO
    xdotool key --clearmodifiers shift+Tab shift+Tab "$1"
    waitfor 10 box_up || fail "no box after $1"
}

case "$mode" in
place)
    open "$tarvel"
    geometry=$(xwininfo -id "$wid")
    echo "$geometry" | grep -q 'Absolute upper-left X:  314$' || fail "x: $geometry"
    echo "$geometry" | grep -q 'Absolute upper-left Y:  114$' || fail "y: $geometry"
    # The place travels as a size hint, which a window manager follows.
    xprop -id "$wid" WM_NORMAL_HINTS | grep -Eq 'specified location: 314, 114$' ||
        fail "no position hint: $(xprop -id "$wid" WM_NORMAL_HINTS)"
    [ "$(prop "$wid" WM_NAME)" = '"Form1"' ] || fail "WM_NAME $(prop "$wid" WM_NAME)"
    [ "$(prop "$wid" _NET_WM_NAME)" = '"Form1"' ] || fail "_NET_WM_NAME $(prop "$wid" _NET_WM_NAME)"
    for p in _NET_WM_ICON_NAME WM_ICON_NAME; do
        [ "$(prop "$wid" $p)" = '"Tarvel"' ] || fail "$p $(prop "$wid" $p)"
    done
    close_app
    ;;
keys)
    open "$tarvel"
    for key in Return KP_Enter space; do
        commit_box "$key"
        [ "$(prop "$box" WM_NAME)" = '"Tarvel"' ] || fail "$key: caption $(prop "$box" WM_NAME)"
        prop "$box" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL || fail "$key: the box is not modal"
        [ "$(box_copy "$box")" = "$(copy_of Tarvel "Transaction is not active.")" ] ||
            fail "$key: box copy $(box_copy "$box")"
        # "Rollback" would show a second box: the window takes no click.
        click 221 268
        sleep 0.3
        [ "$(count_windows)" -eq 2 ] || fail "$key: the window took a click while the box was open"
        focus "$box"
        xdotool key --clearmodifiers Return
        waitfor 10 test "$(count_windows)" -eq 1 || fail "$key: the box stays"
    done
    close_app
    ;;
arguments)
    # The path field is left out: its caret blinks.
    pixels() { "$XPROBE" pixels "$wid" 152 32 513 21; }
    steady() { local a b; a=$(pixels); sleep 0.3; b=$(pixels); [ "$a" = "$b" ] && echo "$a"; }
    open "$tarvel"
    plain=$(waitfor 10 steady) || fail "the window never stops changing"
    close_app
    for options in "-reverse" "-style windows" "-platform offscreen"; do
        # shellcheck disable=SC2086
        open "$tarvel" $options
        shown=$(waitfor 10 steady) || fail "$options: the window never stops changing"
        [ "$shown" = "$plain" ] || fail "$options changes the window: $shown, not $plain"
        close_app
    done
    ;;
empty-title)
    cp "$tarvel" "$work/.tarvel"
    open "$work/.tarvel"
    [ "$(prop "$wid" _NET_WM_NAME)" = '"Form1"' ] || fail "_NET_WM_NAME $(prop "$wid" _NET_WM_NAME)"
    commit_box Return
    for p in WM_NAME _NET_WM_NAME; do
        [ "$(prop "$box" "$p")" = '""' ] || [ -z "$(prop "$box" "$p")" ] || fail "box $p: $(prop "$box" "$p")"
    done
    [ "$(box_copy "$box")" = "$(copy_of "" "Transaction is not active.")" ] || fail "box copy $(box_copy "$box")"
    focus "$box"
    xdotool key --clearmodifiers Return
    waitfor 10 test "$(count_windows)" -eq 1 || fail "the box stays"
    close_app
    ;;
*) fail "unknown mode $mode" ;;
esac
echo "passed: $mode"
