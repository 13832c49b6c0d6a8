// Fetch benchmark, all figures measured side by side in one run:
//   fetch_ratio          every row through the query and the grid (Ctrl+End)
//                        against a bare isc_dsql_fetch loop over the same select
//   bytes_per_row_ratio  memory the query keeps per row against the row's raw
//                        value bytes (VARCHAR at its actual length plus its two
//                        length bytes, plus one null flag byte per column)
//   first_screen_ratio   "Executar SQL" to the first painted screen of rows, on
//                        the large table against the 10-row one
//
// usage: fetch_bench <server path> <user> <password>
//   tables BIG (1,000,000 rows) and SMALL (10 rows), both
//   (ID INTEGER, NAME VARCHAR(40), TS TIMESTAMP, AMOUNT NUMERIC(9,2));
//   BENCH_REPS (3) fetch repetitions, BENCH_SCREEN_REPS (25) first-screen ones.

#include "BenchSupport.h"

#include "db/ParamBlock.h"
#include "db/client/ClientLibrary.h"
#include "db/client/Sqlda.h"
#include "db/client/StatusText.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const char kBigSelect[] = "SELECT ID, NAME, TS, AMOUNT FROM BIG";
const char kSmallSelect[] = "SELECT ID, NAME, TS, AMOUNT FROM SMALL";

struct BareResult {
    double seconds = 0;
    long long rows = 0;
    double rawBytesPerRow = 0;  // from the described columns and the data
    double averageText = 0;
};

void check(isc::Status r, const isc::Status* status, const char* what)
{
    if (r != 0)
        bench::die(std::string(what) + ": " + isc::statusText(status).toStdString());
}

// An attachment and a transaction of the benchmark's own, with the
// program's own parameter block.
void attachAndStart(const std::string& path, const std::string& user, const std::string& password,
                    isc::DbHandle& db, isc::TrHandle& tr)
{
    const isc::Entries& api = isc::ClientLibrary::api();
    isc::StatusVector status{};
    const QByteArray dpb = db::buildDpb({QStringLiteral("user_name=") + QString::fromStdString(user),
                                         QStringLiteral("password=") + QString::fromStdString(password)});
    check(api.attach_database(status, isc::Short(path.size()), path.data(), &db, isc::Short(dpb.size()),
                              dpb.constData()),
          status, "attach");
    isc::TransactionBlock teb{&db, 0, nullptr};
    check(api.start_multiple(status, &tr, 1, &teb), status, "start transaction");
}

// The select through the client library alone: one fetch per row into one
// area, nothing kept. Only the fetch loop is timed, as only the fetching is
// timed on the window's side.
BareResult bareFetch(const std::string& path, const std::string& user, const std::string& password)
{
    const isc::Entries& api = isc::ClientLibrary::api();
    isc::StatusVector status{};
    isc::DbHandle db = 0;
    isc::TrHandle tr = 0;
    attachAndStart(path, user, password, db, tr);

    isc::StmtHandle stmt = 0;
    check(api.dsql_alloc_statement2(status, &db, &stmt), status, "allocate");
    check(api.dsql_prepare(status, &tr, &stmt, 0, kBigSelect, 3, nullptr), status, "prepare");

    constexpr int kColumns = 4;
    isc::Sqlda da(kColumns);
    check(api.dsql_describe(status, &stmt, 3, da.get()), status, "describe");
    if (da.count() != kColumns)
        bench::die("the select does not have four columns");
    da.allocateBuffers();

    int textColumn = -1;
    double fixedBytes = 0;
    for (int i = 0; i < kColumns; ++i) {
        const isc::XSQLVAR& v = da.var(i);
        if ((v.sqltype & ~1) == isc::SqlVarying)
            textColumn = i;
        else
            fixedBytes += v.sqllen;
    }
    if (textColumn < 0)
        bench::die("the select has no VARCHAR column");

    check(api.dsql_execute(status, &tr, &stmt, 3, nullptr), status, "execute");
    BareResult r;
    long long textBytes = 0;
    const char* text = da.var(textColumn).sqldata;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const isc::Status f = api.dsql_fetch(status, &stmt, isc::kSqldaVersion1, da.get());
        if (f == isc::FetchEnd)
            break;
        check(f, status, "fetch");
        std::uint16_t len;
        std::memcpy(&len, text, 2);
        textBytes += len;
        ++r.rows;
    }
    r.seconds = bench::seconds(clock);

    check(api.dsql_free_statement(status, &stmt, isc::DsqlDrop), status, "free");
    check(api.commit_transaction(status, &tr), status, "commit");
    check(api.detach_database(status, &db), status, "detach");

    r.averageText = r.rows ? double(textBytes) / double(r.rows) : 0;
    r.rawBytesPerRow = fixedBytes + r.averageText + 2 + kColumns;
    return r;
}

// The client library alone up to the first `rows` rows of a select: prepare,
// execute, fetch. Shows what of a first screen is the library's and the
// server's, whatever the window adds.
std::vector<double> bareFirstRows(const std::string& path, const std::string& user, const std::string& password,
                                  const char* sql, int rows, int reps)
{
    const isc::Entries& api = isc::ClientLibrary::api();
    isc::StatusVector status{};
    isc::DbHandle db = 0;
    isc::TrHandle tr = 0;
    attachAndStart(path, user, password, db, tr);

    std::vector<double> times;
    for (int r = 0; r < reps; ++r) {
        isc::Sqlda da(4);
        QElapsedTimer clock;
        clock.start();
        isc::StmtHandle stmt = 0;
        check(api.dsql_alloc_statement2(status, &db, &stmt), status, "allocate");
        check(api.dsql_prepare(status, &tr, &stmt, 0, sql, 3, da.get()), status, "prepare");
        da.allocateBuffers();
        check(api.dsql_execute(status, &tr, &stmt, 3, nullptr), status, "execute");
        for (int i = 0; i < rows; ++i) {
            const isc::Status f = api.dsql_fetch(status, &stmt, isc::kSqldaVersion1, da.get());
            if (f == isc::FetchEnd)
                break;
            check(f, status, "fetch");
        }
        times.push_back(bench::seconds(clock));
        check(api.dsql_free_statement(status, &stmt, isc::DsqlDrop), status, "free");
    }
    check(api.commit_transaction(status, &tr), status, "commit");
    check(api.detach_database(status, &db), status, "detach");
    return times;
}

struct WindowResult {
    double seconds = 0;
    long long rows = 0;
    double heldPerRow = 0;
    double rssPerRow = 0;
};

// Ctrl+End in the grid over the large result, up to the repainted screen.
WindowResult windowFetch(bench::Window& w)
{
    w.run(QString::fromLatin1(kBigSelect));
    bench::settle();
    const long long before = bench::trimmedRss();
    QElapsedTimer clock;
    clock.start();
    w.ctrlEnd();
    bench::settle();
    WindowResult r;
    r.seconds = bench::seconds(clock);
    r.rows = w.form->IBQuery1->rowCount();
    if (!w.form->IBQuery1->endOfResult())
        bench::die("Ctrl+End did not reach the end of the result");
    const long long after = bench::trimmedRss();
    r.heldPerRow = double(w.form->IBQuery1->rows().bytesHeld()) / double(std::max(1LL, r.rows));
    r.rssPerRow = double(after - before) / double(std::max(1LL, r.rows));
    // Drop the rows before the next bare run, so both start alike.
    w.form->IBQuery1->Close();
    bench::settle();
    return r;
}

// "Executar SQL" up to the first screen painted, from the same starting
// point each time: a small statement's cursor open, the grid showing it.
double firstScreen(bench::Window& w, const char* sql)
{
    w.run(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    bench::settle();
    w.form->SQL->setPlainText(QString::fromLatin1(sql));
    QElapsedTimer clock;
    clock.start();
    bench::must("Executar SQL", [&] { w.form->Button1Click(nullptr); });
    bench::settle();
    const double s = bench::seconds(clock);
    if (w.form->IBQuery1->rowCount() < std::min(10, w.form->DBGrid1->visibleRowCapacity()))
        bench::die("the first screen is not filled");
    return s;
}

double best(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString list(const std::vector<double>& v, double scale, int decimals)
{
    QStringList parts;
    for (double x : v)
        parts << QString::number(x * scale, 'f', decimals);
    return parts.join(QStringLiteral(" "));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <server path> <user> <password>\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1], user = argv[2], password = argv[3];
    const int reps = std::max(1, std::atoi(bench::env("BENCH_REPS", "3").c_str()));
    const int screenReps = std::max(1, std::atoi(bench::env("BENCH_SCREEN_REPS", "25").c_str()));

    app::TApplication::blockStopSignals();
    app::TApplication application(argc, argv);
    bench::Window w;
    w.connect(QString::fromStdString(path), QString::fromStdString(user), QString::fromStdString(password));
    std::printf("grid: %d visible rows\n", w.form->DBGrid1->visibleRowCapacity());

    // Warm-up: the catalogue look-ups of both tables, the server's cache.
    w.run(QString::fromLatin1(kSmallSelect));
    bareFetch(path, user, password);

    std::vector<double> bare, grid;
    BareResult lastBare;
    WindowResult firstWindow, lastWindow;
    for (int i = 0; i < reps; ++i) {
        lastBare = bareFetch(path, user, password);
        bare.push_back(lastBare.seconds);
        lastWindow = windowFetch(w);
        if (i == 0)
            firstWindow = lastWindow;
        grid.push_back(lastWindow.seconds);
        if (lastWindow.rows != lastBare.rows)
            bench::die("the two paths fetched different row counts");
    }
    const long long rows = lastBare.rows;
    const double fetchRatio = best(grid) / best(bare);
    std::printf("rows: %lld\n", rows);
    std::printf("bare isc_dsql_fetch loop: best %.3f s (%.2f us/row); runs %s s\n", best(bare),
                best(bare) * 1e6 / double(rows), qPrintable(list(bare, 1, 3)));
    std::printf("query + grid, Ctrl+End:   best %.3f s (%.2f us/row); runs %s s\n", best(grid),
                best(grid) * 1e6 / double(rows), qPrintable(list(grid, 1, 3)));

    const double raw = lastBare.rawBytesPerRow;
    const double bytesRatio = lastWindow.heldPerRow / raw;
    std::printf("raw value bytes per row: %.2f (average VARCHAR length %.2f)\n", raw, lastBare.averageText);
    std::printf("kept per row: %.2f bytes (RowStore::bytesHeld); resident growth %.2f bytes/row on the first "
                "run, %.2f on the last\n",
                lastWindow.heldPerRow, firstWindow.rssPerRow, lastWindow.rssPerRow);

    std::vector<double> big, small;
    for (int i = 0; i < screenReps; ++i) {
        // Alternate which goes first, so neither always follows the other.
        if (i % 2 == 0) {
            big.push_back(firstScreen(w, kBigSelect));
            small.push_back(firstScreen(w, kSmallSelect));
        } else {
            small.push_back(firstScreen(w, kSmallSelect));
            big.push_back(firstScreen(w, kBigSelect));
        }
    }
    const double screenRatio = best(big) / best(small);
    std::printf("first screen, 1,000,000 rows: best %.2f ms, median %.2f; runs %s ms\n", best(big) * 1e3,
                median(big) * 1e3, qPrintable(list(big, 1e3, 2)));
    std::printf("first screen, 10 rows:        best %.2f ms, median %.2f; runs %s ms\n", best(small) * 1e3,
                median(small) * 1e3, qPrintable(list(small, 1e3, 2)));
    // The same first rows through the client library alone, for comparison.
    const int firstRows = w.form->DBGrid1->visibleRowCapacity();
    const auto bareBig = bareFirstRows(path, user, password, kBigSelect, firstRows, screenReps);
    const auto bareSmall = bareFirstRows(path, user, password, kSmallSelect, firstRows, screenReps);
    std::printf("bare prepare+execute+%d fetches: 1,000,000 rows best %.2f ms, median %.2f; "
                "10 rows best %.2f ms, median %.2f\n",
                firstRows, best(bareBig) * 1e3, median(bareBig) * 1e3, best(bareSmall) * 1e3,
                median(bareSmall) * 1e3);

    auto verdict = [](double x, double goal) { return x <= goal ? "met" : "MISSED"; };
    std::printf("goals: fetch <= 1.25 %s; bytes per row <= 2 %s; first screen <= 1.2 %s\n",
                verdict(fetchRatio, 1.25), verdict(bytesRatio, 2.0), verdict(screenRatio, 1.2));
    std::printf("fetch_ratio=%.2f\n", fetchRatio);
    std::printf("bytes_per_row_ratio=%.2f\n", bytesRatio);
    std::printf("first_screen_ratio=%.2f\n", screenRatio);
    std::fflush(stdout);

    app::setPresenter(nullptr);
    w.form->DestroyComponents();
    return 0;
}
