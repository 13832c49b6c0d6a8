#!/usr/bin/env bash
# The real program on a private X server: typed into and clicked like a
# user would, an update left open, then ended. Whatever ends the run, the
# update must be committed: a second attachment reads it back.
#
#   e2e.sh <Tarvel> <xprobe> <mode>
#
#   close            the window manager's close request (the message a title
#                    bar's close button sends): exit 0
#   TERM, INT, HUP   a stop signal: exit 0
#   close-in-box     the close request while the error box of a click that
#                    failed at once is open: the window stays until OK, then
#                    exit 0
#   close-in-click   the close request while a click waits on a lock held by
#                    another attachment; the click then fails: its box, the
#                    window until OK, then exit 0
#   shutdown-box     the shut-down fails when it closes the cursor: the open
#                    work is committed while the start-up error box is still
#                    open; exit 1 after OK
#   TERM-in-fetch    SIGTERM a second after Ctrl+End began to fetch a result
#                    of a billion rows: the fetch stops, exit 0 within 5 s
#   close-in-fetch   the close request while Ctrl+End fetches a result of a
#                    few million rows: the window stays until the last row
#                    has come, then exit 0
#
# Needs the server settings of the test environment (FB_TEST_*), Xvfb,
# xdotool and xprop.
set -u
tarvel=$1
XPROBE=$2
mode=$3
. "$(dirname "$0")/../e2e/lib.sh"

: "${FB_TEST_HOST:?} ${FB_TEST_PORT:?} ${FB_TEST_DATA:?} ${FB_TEST_USER:?} ${FB_TEST_PASSWORD:?}"
file="$FB_TEST_DATA/e2e-$$-$mode.fdb"
db="$FB_TEST_HOST/$FB_TEST_PORT:$file"
rm -f "$file"
# The test client library is for the program only.
isql() { timeout 60 env -u LD_LIBRARY_PATH isql-fb -q -b -user "$FB_TEST_USER" -password "$FB_TEST_PASSWORD" "$@"; }
isql <<EOF || fail "creating $db"
CREATE DATABASE '$db';
CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(20));
INSERT INTO T VALUES (1, 'old');
INSERT INTO T VALUES (2, 'old');
COMMIT;
EOF
value() { echo "set list on; select v from t where id = $1;" | isql "$db" | awk '$1 == "V" { print $2 }'; }

start_x
export FBSHIM_LOG="$work/shim.log"
: >"$FBSHIM_LOG"
# The shut-down's cursor close is the second statement release of the run:
# the update's, when the select replaces it, comes first.
[ "$mode" = shutdown-box ] && export FBSHIM_FAIL="isc_dsql_free_statement:2:335544569"

start_app "$tarvel"
waitfor 20 has_window_named Form1 || fail "no visible window"
wid=$(window_named Form1)
focus "$wid"

# Coordinates inside the window, from the form's layout.
logHas() { grep -q -- "$1" "$FBSHIM_LOG"; }
fetches() { grep -c '^isc_dsql_fetch' "$FBSHIM_LOG"; }
runSql() {
    typeInto 300 180 "$1" # SQL
    click 61 268          # Executar SQL
}

typeInto 400 42 "$db"               # CAMINHO
typeInto 230 66 "$FB_TEST_USER"     # USUARIO
typeInto 230 90 "$FB_TEST_PASSWORD" # SENHA
click 365 68                        # Conectar
waitfor 20 logHas '^isc_database_info' || fail "no connection"
runSql "update t set v = 'e2e' where id = 1"
waitfor 20 logHas '^isc_dsql_execute' || fail "the update did not run"
[ "$(value 1)" = "old" ] || fail "the update was committed before the end"

# close_in_box now|sent <text>: the close request (sent now, or already
# sent) while the error box saying <text> is open is kept: the window stays,
# and nothing is committed until OK.
close_in_box() {
    waitfor 20 box_up || fail "no error box"
    box_copy "$box" | grep -qF -- "$2" || fail "the box does not say \"$2\": $(box_copy "$box")"
    [ "$1" = sent ] || "$XPROBE" close "$wid" || fail "close request not sent"
    sleep 0.5
    has_window_named Form1 || fail "the window went while its box was open"
    [ "$(other_window)" = "$box" ] || fail "the box went with the close request"
    [ "$(value 1)" = "old" ] || fail "committed while the box was open"
    focus "$box"
    xdotool key --clearmodifiers Return
}

# Ctrl+End on a select of n^3 rows, numbers made on the server; returns
# once the fetch is under way.
fetchAll() {
    runSql "with recursive n(i) as (select 1 from rdb\$database union all select i + 1 from n where i < $1) select a.i, b.i, c.i from n a, n b, n c"
    waitfor 20 logHas '^isc_dsql_fetch' || fail "the select did not run"
    click 300 330 # a cell of the grid
    xdotool key --clearmodifiers ctrl+End
    under_way() { [ "$(fetches)" -gt 20000 ]; }
    waitfor 20 under_way || fail "Ctrl+End fetches nothing"
}

expect=0
limit=30
case "$mode" in
close) "$XPROBE" close "$wid" || fail "close request not sent" ;;
TERM | INT | HUP) kill -s "$mode" "$app" ;;
close-in-box)
    runSql "selec"
    close_in_box now "Token unknown"
    ;;
close-in-click)
    # Another attachment holds row 2; the program's update waits for it.
    mkfifo "$work/holder"
    isql "$db" <"$work/holder" >"$work/holder.out" 2>&1 &
    exec 5>"$work/holder"
    echo "update t set v = 'held' where id = 2;" >&5
    held() { ! echo "set transaction no wait; update t set v = v where id = 2; rollback;" | isql "$db" >/dev/null 2>&1; }
    waitfor 20 held || fail "the other attachment holds no lock"
    runSql "update t set v = 'mine' where id = 2"
    waitfor 20 logHas "sql=update t set v = 'mine'" || fail "the waiting update was not prepared"
    sleep 0.3
    [ "$(grep -c '^isc_dsql_execute' "$FBSHIM_LOG")" -eq 1 ] || fail "the update did not wait"
    "$XPROBE" close "$wid" || fail "close request not sent"
    sleep 0.3
    # The lock's holder commits: the waiting update fails, and its box shows.
    echo "commit;" >&5
    exec 5>&-
    close_in_box sent "update conflicts with concurrent update"
    ;;
shutdown-box)
    runSql "select 1 as x from rdb\$database"
    waitfor 20 logHas '^isc_dsql_fetch' || fail "the select did not run"
    "$XPROBE" close "$wid" || fail "close request not sent"
    waitfor 20 has_window_named "Application Error" || fail "no start-up error box"
    box=$(window_named "Application Error")
    has_window_named Form1 && fail "the main window is still shown"
    # Ended before the box: a second attachment sees the work.
    [ "$(value 1)" = "e2e" ] || fail "not committed while the box is open: $(value 1)"
    logHas '^isc_dsql_free_statement 1 -> 335544569$' || fail "the cursor's close did not fail"
    copied=$(box_copy "$box")
    echo "$copied" | sed -n 4p | grep -Eqx "Exception EIBInterBaseError in module $(basename "$tarvel") at [0-9A-F]{8}\\." ||
        fail "box copy: $copied"
    focus "$box"
    xdotool key --clearmodifiers Return
    expect=1
    ;;
TERM-in-fetch)
    fetchAll 1000
    sleep 1
    kill -s TERM "$app"
    limit=5
    ;;
close-in-fetch)
    fetchAll 100
    "$XPROBE" close "$wid" || fail "close request not sent"
    sleep 0.5
    has_window_named Form1 || fail "the window went before the fetch ended"
    limit=60
    ;;
*) fail "unknown mode $mode" ;;
esac

wait_exit "$limit"
[ "$mode" = close-in-fetch ] && ! logHas '^isc_dsql_fetch .*-> 100$' && fail "the fetch did not reach the end"
[ "$rc" -eq "$expect" ] || fail "exit code $rc"
logHas '^isc_commit_transaction -> 0$' || fail "no commit at exit"
logHas '^isc_detach_database -> 0$' || fail "no detach at exit"
[ "$(value 1)" = "e2e" ] || fail "the update is not committed: $(value 1)"
echo "passed: $mode, exit code $rc, update committed"
