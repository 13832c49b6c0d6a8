# Shell helpers for the end-to-end runs of the real program on a private X
# server. Source it; it sets `work` (a folder removed at exit) and stops
# whatever it started. Every wait is bounded.
#
#   XPROBE=<path of xprobe>   the X helper built with the tests

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvel-e2e.XXXXXX")
xvfb=""
app=""
cleanup() {
    [ -n "$app" ] && kill -9 "$app" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*" >&2
    if [ -s "$work/app.err" ]; then
        echo "--- the program's error output" >&2
        cat "$work/app.err" >&2
    fi
    if [ -s "$work/shim.log" ]; then
        echo "--- client calls" >&2
        cat "$work/shim.log" >&2
    fi
    exit 1
}

# waitfor <seconds> <command...>: polls every 0.1 s.
waitfor() {
    local limit=$(($1 * 10)) i=0
    shift
    until "$@"; do
        i=$((i + 1))
        [ "$i" -ge "$limit" ] && return 1
        sleep 0.1
    done
}

# A private display: Xvfb picks a free number and tells it on fd 3.
start_x() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
    xvfb=$!
    waitfor 20 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.err")"
    export DISPLAY=":$(head -n1 "$work/display")"
    xdpyinfo >/dev/null 2>&1 || fail "no X server on $DISPLAY"
    export QT_QPA_PLATFORM=xcb
    unset QT_STYLE_OVERRIDE
}

# start_app <program> [arguments...]: the program in the background, its pid
# in `app`.
start_app() {
    "$@" >"$work/app.out" 2>"$work/app.err" &
    app=$!
}

# An ended child stays a zombie until it is waited for.
app_ended() { [ ! -e "/proc/$app" ] || grep -q '^State:[[:space:]]*Z' "/proc/$app/status" 2>/dev/null; }

# wait_exit <seconds>: sets `rc` to the program's exit code.
wait_exit() {
    waitfor "$1" app_ended || fail "the program did not end within $1 s"
    wait "$app"
    rc=$?
    app=""
}

# prop <window> <property>: the property's value as xprop prints it after
# " = ", quotes kept; empty when unset.
prop() { xprop -id "$1" "$2" 2>/dev/null | sed -n 's/^[^ ]* = //p' | head -n1; }

# The program's visible windows, one id a line.
visible_windows() { xdotool search --onlyvisible --pid "$app" 2>/dev/null; }

# window_named <name>: the first visible window whose WM_NAME is exactly
# "<name>" (empty for an empty name).
window_named() {
    local w
    for w in $(visible_windows); do
        [ "$(prop "$w" WM_NAME)" = "\"$1\"" ] && { echo "$w"; return 0; }
    done
    return 1
}
has_window_named() { window_named "$1" >/dev/null; }
count_windows() { visible_windows | wc -l; }

# The main window is `wid`; points are inside it, from the form's layout.
# click <x> <y>: a click at a point of the window.
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; }
# typeInto <x> <y> <text>: a click into a field, its text replaced.
typeInto() {
    click "$1" "$2"
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 2 -- "$3"
}
# The one window of the program that is not the main window; box_up sets
# `box` to it.
other_window() { for w in $(visible_windows); do [ "$w" != "$wid" ] && echo "$w"; done | head -n1; }
box_up() { box=$(other_window); [ -n "$box" ]; }

# focus <window>: gives it the keyboard, as a click on it would.
focus() { xdotool windowfocus --sync "$1" 2>/dev/null || fail "cannot focus window $1"; }

# box_copy <box>: what Ctrl+C in the box puts on the clipboard, CRs dropped.
box_copy() {
    focus "$1"
    xdotool key --clearmodifiers ctrl+c
    sleep 0.2
    "$XPROBE" clipboard | tr -d '\r'
}

# copy_of <caption> <text>: the clipboard text of a box, as box_copy gives it.
copy_of() {
    local rule=---------------------------
    printf '%s\n%s\n%s\n%s\n%s\nOK\n%s' "$rule" "$1" "$rule" "$2" "$rule" "$rule"
}
