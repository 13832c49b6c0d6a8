#!/usr/bin/env bash
# The demo database as the README offers it: opened embedded by the real
# program under a user name that is not the owner's, read and changed; the
# change is committed at exit, and another user reads it back.
#
#   demo.sh <Tarvel> <xprobe> <scripts/demo>
set -u
tarvel=$1
XPROBE=$2
demo=$3
. "$(dirname "$0")/lib.sh"

export TARVEL_DEMO_DIR="$work/demo"
export FIREBIRD_LOCK="$work/demo/lock"
bash "$demo" --database-only >"$work/demo.out" 2>&1 || fail "making the demo database: $(cat "$work/demo.out")"
db="$work/demo/demo.fdb"
[ -f "$db" ] || fail "no demo database"
# Twice, as a second run of the demo does with the database it finds.
bash "$demo" --database-only >"$work/demo.out" 2>&1 || fail "the second run: $(cat "$work/demo.out")"
nome() { echo "set list on; select nome from cliente where id = 1;" | isql-fb -q -user "$1" -password x "$db" | sed -n 's/^NOME *//p'; }
[ "$(nome OUTRA)" = "Ana Souza" ] || fail "another user cannot read the table: $(nome OUTRA)"

start_x
start_app "$tarvel"
waitfor 20 has_window_named Form1 || fail "no window"
wid=$(window_named Form1)
focus "$wid"
no_box() { sleep 1; [ "$(visible_windows | wc -l)" -eq 1 ] || fail "a box after $1"; }

typeInto 400 42 "$db"     # CAMINHO
typeInto 230 66 "alguem"  # USUARIO
typeInto 230 90 "qualquer" # SENHA
click 365 68              # Conectar
no_box "Conectar"
for sql in "SELECT * FROM CLIENTE" "UPDATE CLIENTE SET NOME = 'Ana e2e' WHERE ID = 1"; do
    typeInto 300 180 "$sql"
    click 61 268 # Executar SQL
    no_box "$sql"
done
"$XPROBE" close "$wid" || fail "close request not sent"
wait_exit 30
[ "$rc" -eq 0 ] || fail "exit code $rc"
[ "$(nome OUTRA)" = "Ana e2e" ] || fail "the change is not committed: $(nome OUTRA)"
echo "passed: the demo database under any user name"
