# Shared set-up of bench/run and bench/soak (sourced): a Release build of
# the benchmark programs in their own folder and a private server on their
# own port and root, stopped again when the calling script ends.
#   BENCH_BUILD_DIR  build folder (build-bench)
#   BENCH_PORT       loopback port of the private server (33064)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BENCH_BUILD_DIR:-$root/build-bench}"
export FB_TEST_PORT="${BENCH_PORT:-33064}"
export FB_TEST_ROOT="$build/fbroot"
export FB_TEST_DATA="$FB_TEST_ROOT/data"
export FB_TEST_USER="${FB_TEST_USER:-SYSDBA}"
export FB_TEST_PASSWORD="${FB_TEST_PASSWORD:-masterkey}"
server="127.0.0.1/$FB_TEST_PORT"

bench_build() {
    mkdir -p "$build/xdg" && chmod 700 "$build/xdg"
    bash "$root/scripts/setup"
    cmake -S "$root/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" -j "$(nproc)" >/dev/null
}

bench_server_start() {
    bash "$root/tests/fixtures/fbserver.sh" start
    trap 'bash "$root/tests/fixtures/fbserver.sh" stop >&2' EXIT
}

bench_isql() {
    # $1 database (or empty to create one), the SQL on standard input
    env -u LD_LIBRARY_PATH isql-fb -q -b -user "$FB_TEST_USER" -password "$FB_TEST_PASSWORD" ${1:+"$1"}
}

# $1 file name under the data folder, $2 rows of the large table (0: none)
bench_create_database() {
    local file="$FB_TEST_DATA/$1" big=$2
    rm -f "$file"
    bench_isql <<SQL
SET SQL DIALECT 3;
CREATE DATABASE '$server:$file' PAGE_SIZE 8192;
CREATE TABLE SMALL (ID INTEGER, NAME VARCHAR(40), TS TIMESTAMP, AMOUNT NUMERIC(9,2));
CREATE TABLE BIG (ID INTEGER, NAME VARCHAR(40), TS TIMESTAMP, AMOUNT NUMERIC(9,2));
COMMIT;
SET TERM ^;
EXECUTE BLOCK AS
  DECLARE I INTEGER = 0;
BEGIN
  WHILE (I < 10) DO BEGIN
    I = I + 1;
    INSERT INTO SMALL VALUES (:I, 'Row ' || :I || ' ' || SUBSTRING('abcdefghijklmnopqrstuvwxyz0123456789ABCD' FROM 1 FOR MOD(:I * 7, 29)),
      DATEADD(:I SECOND TO TIMESTAMP '2020-01-01 00:00:00'), MOD(:I, 9999999) / 100.00);
  END
  I = 0;
  WHILE (I < $big) DO BEGIN
    I = I + 1;
    INSERT INTO BIG VALUES (:I, 'Row ' || :I || ' ' || SUBSTRING('abcdefghijklmnopqrstuvwxyz0123456789ABCD' FROM 1 FOR MOD(:I * 7, 29)),
      DATEADD(:I SECOND TO TIMESTAMP '2020-01-01 00:00:00'), MOD(:I, 9999999) / 100.00);
  END
END^
SET TERM ;^
COMMIT;
SQL
}
