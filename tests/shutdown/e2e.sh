#!/usr/bin/env bash
# The real program on a private X server: typed into and clicked like a
# user would, an update left open, then ended by the window manager's close
# request (the message a title bar's close button sends) or by a stop
# signal. It must exit with 0 and the update must be committed.
#
#   e2e.sh <Tarvel> <wm_close> close|TERM|INT|HUP
#
# Needs the server settings of the test environment (FB_TEST_*), Xvfb and
# xdotool. Every wait is bounded.
set -u
tarvel=$1
wmclose=$2
mode=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvel-e2e.XXXXXX")
xvfb=""
pid=""
cleanup() {
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*" >&2
    if [ -f "$work/shim.log" ]; then
        echo "--- client calls" >&2
        cat "$work/shim.log" >&2
    fi
    exit 1
}

# waitfor <seconds> <command...>: polls every 0.1 s.
waitfor() {
    local limit=$(( $1 * 10 )) i=0
    shift
    until "$@"; do
        i=$((i + 1))
        [ "$i" -ge "$limit" ] && return 1
        sleep 0.1
    done
}

: "${FB_TEST_HOST:?} ${FB_TEST_PORT:?} ${FB_TEST_DATA:?} ${FB_TEST_USER:?} ${FB_TEST_PASSWORD:?}"
db="$FB_TEST_HOST/$FB_TEST_PORT:$FB_TEST_DATA/e2e-$$-$mode.fdb"
rm -f "$FB_TEST_DATA/e2e-$$-$mode.fdb"
# The test client library is for the program only.
isql() { timeout 60 env -u LD_LIBRARY_PATH isql-fb -q -b -user "$FB_TEST_USER" -password "$FB_TEST_PASSWORD" "$@"; }
isql <<EOF || fail "creating $db"
CREATE DATABASE '$db';
CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(20));
INSERT INTO T VALUES (1, 'old');
COMMIT;
EOF
value() { echo "set list on; select v from t where id = 1;" | isql "$db" | awk '$1 == "V" { print $2 }'; }

# A private display: Xvfb picks a free number and tells it on fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
xvfb=$!
waitfor 20 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.err")"
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb
export FBSHIM_LOG="$work/shim.log"
: >"$FBSHIM_LOG"

"$tarvel" &
pid=$!
window() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1; }
hasWindow() { [ -n "$(window)" ]; }
waitfor 20 hasWindow || fail "no visible window"
wid=$(window)
xdotool windowfocus --sync "$wid" || fail "cannot focus the window"

# Coordinates inside the window, from the form's layout.
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; }
typeInto() {
    click "$1" "$2"
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 2 -- "$3"
}
logHas() { grep -q "$1" "$FBSHIM_LOG"; }

typeInto 400 42 "$db"                  # CAMINHO
typeInto 230 66 "$FB_TEST_USER"        # USUARIO
typeInto 230 90 "$FB_TEST_PASSWORD"    # SENHA
click 365 68                           # Conectar
waitfor 20 logHas '^isc_database_info' || fail "no connection"
typeInto 300 180 "update t set v = 'e2e' where id = 1"   # SQL
click 61 268                           # Executar SQL
waitfor 20 logHas '^isc_dsql_execute' || fail "the update did not run"
[ "$(value)" = "old" ] || fail "the update was committed before the end"

case "$mode" in
close) "$wmclose" "$wid" || fail "close request not sent" ;;
TERM | INT | HUP) kill -s "$mode" "$pid" ;;
*) fail "unknown mode $mode" ;;
esac

# An ended child stays a zombie until it is waited for.
ended() { [ ! -e "/proc/$pid" ] || grep -q '^State:[[:space:]]*Z' "/proc/$pid/status" 2>/dev/null; }
waitfor 30 ended || fail "the program did not end within 30 s"
wait "$pid"
rc=$?
pid=""
[ "$rc" -eq 0 ] || fail "exit code $rc"
logHas '^isc_commit_transaction -> 0$' || fail "no commit at exit"
logHas '^isc_detach_database -> 0$' || fail "no detach at exit"
[ "$(value)" = "e2e" ] || fail "the update is not committed: $(value)"
echo "passed: $mode, exit code 0, update committed"
