// "Executar SQL" when the client library fails: calls failed on cue by the
// test client library, and links really cut by the proxy. Which failures
// close the connection by force, which are only reported, and how the next
// click finds its way back to the server.

#include "QueryKit.h"

#include "CutProxy.h"
#include "db/IBDatabase.h"
#include "db/IBQuery.h"
#include "db/IBTransaction.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace querykit;
using Mode = grid::GridModel::Mode;

namespace {

const char kSetup[] =
    "create table t (id integer not null primary key, name varchar(20), v integer);\n"
    "insert into t values (1, 'one', 10);\n"
    "insert into t values (2, 'two', 20);\n"
    "create generator g_touch;\n"
    "set term ^;\n"
    "create procedure p_values returns (a integer) as begin a = 7; end^\n"
    "create procedure p_touch as declare n integer; begin\n"
    "  n = gen_id(g_touch, 1);\n"
    "  update t set v = v + 1 where id = 1;\n"
    "end^\n"
    "set term ;^\n";

constexpr intptr_t kLost = 335544741;
constexpr intptr_t kNetwork = 335544721;
constexpr intptr_t kRead = 335544726;
constexpr intptr_t kWrite = 335544727;
constexpr intptr_t kArith = 335544321;  // an ordinary error, no arguments

std::string freshDatabase()
{
    const std::string file = fbtest::uniqueName("faults");
    fbtest::createDatabase(file, 3, kSetup);
    return file;
}

// "entry:nth:code[,code...]" — the nth call of entry from now on fails with
// a status holding these codes in this order.
void cue(const QString& failing)
{
    const QStringList parts = failing.split(QLatin1Char(':'));
    std::vector<intptr_t> status;
    for (const QString& code : parts[2].split(QLatin1Char(','))) {
        status.push_back(1);
        status.push_back(code.toLongLong());
    }
    status.push_back(0);
    Shim::fail(parts[0].toLatin1().constData(), parts[1].toInt(), status, false);
}

// The server calls from the first that starts with `prefix` on.
QStringList callsFrom(const QString& prefix)
{
    const QStringList calls = Shim::serverCalls();
    for (qsizetype i = 0; i < calls.size(); ++i)
        if (calls[i].startsWith(prefix))
            return calls.mid(i);
    return {};
}

QStringList namesOf(const QStringList& calls)
{
    QStringList out;
    for (const QString& c : calls)
        out << c.section(QLatin1Char(' '), 0, 0);
    return out;
}

} // namespace

class QueryFaultsTest : public QObject {
    Q_OBJECT

    std::string file;

private slots:
    void initTestCase()
    {
        QVERIFY2(Shim::available() || Shim::load(), "the test client library is not the one loaded");
        file = freshDatabase();
    }

    void init() { Shim::reset(); }

    // The calls whose lost link closes the connection at once: the query
    // closed, the work ended, the detach made, the label untouched, and
    // EIBInterBaseError raised; the next click attaches again.
    void lostLinkClosesByForce_data()
    {
        QTest::addColumn<QString>("before");  // a statement run first, or empty
        QTest::addColumn<QStringList>("cues");
        QTest::addColumn<QString>("statement");
        const auto n = [](intptr_t c) { return QString::number(qlonglong(c)); };
        QTest::newRow("allocation") << "" << QStringList{"isc_dsql_alloc_statement2:1:" + n(kLost)}
                                    << "select id from t";
        QTest::newRow("prepare") << "" << QStringList{"isc_dsql_prepare:1:" + n(kRead)} << "select id from t";
        QTest::newRow("class request") << "" << QStringList{"isc_dsql_sql_info:1:" + n(kWrite)} << "select id from t";
        QTest::newRow("column description") << "" << QStringList{"isc_dsql_describe:1:" + n(kNetwork)}
                                            << "select id from t";
        // The table looked up first: the look-up has an execution of its own.
        QTest::newRow("select execution") << "select id from t" << QStringList{"isc_dsql_execute2:1:" + n(kLost)}
                                          << "select id, name from t";
        QTest::newRow("cursor name") << "" << QStringList{"isc_dsql_set_cursor_name:1:" + n(kRead)}
                                     << "select id from t";
        QTest::newRow("update execution") << "" << QStringList{"isc_dsql_execute:1:" + n(kWrite)}
                                          << "update t set v = v";
        QTest::newRow("procedure execution") << "" << QStringList{"isc_dsql_execute2:1:" + n(kNetwork)}
                                             << "execute procedure p_values";
        QTest::newRow("closing an open cursor") << "select id from t"
                                                << QStringList{"isc_dsql_free_statement:1:" + n(kLost)}
                                                << "update t set v = v";
        QTest::newRow("lost code behind another") << "" << QStringList{"isc_dsql_prepare:1:" + n(kArith) + "," + n(kLost)}
                                                  << "select id from t";
    }
    void lostLinkClosesByForce()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, cues);
        QFETCH(QString, statement);
        Session s;
        s.connect(file);
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));
        if (!before.isEmpty()) {
            s.run(before);
            QCOMPARE(s.gridMode(), Mode::Rows);
        }
        QCOMPARE(s.boxes.count(), 0);
        Shim::reset();
        for (const QString& c : cues)
            cue(c);

        const Raised r = s.runDirect(statement);
        QCOMPARE(r.kind, QStringLiteral("EIBInterBaseError"));
        QVERIFY(!r.message.isEmpty());
        QVERIFY(!s.w->IBDatabase1->Connected());
        QVERIFY(!s.w->IBTransaction1->Active());
        QVERIFY(!s.w->IBQuery1->Active());
        QCOMPARE(s.gridMode(), Mode::Closed);
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));
        const QStringList names = Shim::serverNames();
        QVERIFY(names.contains(QStringLiteral("isc_commit_transaction")));
        QCOMPARE(names.last(), QStringLiteral("isc_detach_database"));
        QCOMPARE(Shim::count("isc_attach_database"), 0);

        Shim::reset();
        tests::click(s.w->Button1);
        QCOMPARE(s.boxes.count(), 0);
        QCOMPARE(Shim::count("isc_attach_database"), 1);
        QVERIFY(s.w->IBDatabase1->Connected());
        QVERIFY(s.w->IBQuery1->Active());
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));
    }

    // Calls that report a lost link without closing anything; the next
    // change of the text closes the connection by force, so that click
    // attaches again and runs its statement.
    void lostLinkReportedThenMended_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("reported");  // false: the same click recovers
        const auto n = [](intptr_t c) { return QString::number(qlonglong(c)); };
        QTest::newRow("start of the transaction") << "" << "isc_start_multiple:1:" + n(kRead) << "select id from t" << true;
        QTest::newRow("markers' description") << "" << "isc_dsql_describe_bind:1:" + n(kLost)
                                              << "select id from t where id = :id" << true;
        QTest::newRow("affected rows after the execution") << "" << "isc_dsql_sql_info:2:" + n(kWrite)
                                                           << "update t set v = v" << true;
        QTest::newRow("affected rows at the change of text")
            << "update t set v = v" << "isc_dsql_sql_info:1:" + n(kNetwork) << "select id from t" << true;
        QTest::newRow("first fetch") << "" << "isc_dsql_fetch:1:" + n(kRead) << "select id from t" << true;
        QTest::newRow("release at the change of text")
            << "update t set v = v" << "isc_dsql_free_statement:1:" + n(kLost) << "select id from t" << false;
    }
    void lostLinkReportedThenMended()
    {
        QFETCH(QString, before);
        QFETCH(QString, failing);
        QFETCH(QString, statement);
        QFETCH(bool, reported);
        Session s;
        s.connect(file);
        if (!before.isEmpty())
            s.run(before);
        QCOMPARE(s.boxes.count(), 0);
        Shim::reset();
        cue(failing);
        s.run(statement);
        if (!reported) {
            // Nothing shown: the link was given up and attached again.
            QCOMPARE(s.boxes.count(), 0);
            QCOMPARE(namesOf(callsFrom(QStringLiteral("isc_dsql_free_statement 2 -> ")))
                         .mid(0, 4),
                     (QStringList{"isc_dsql_free_statement", "isc_commit_transaction", "isc_detach_database",
                                  "isc_attach_database"}));
            QVERIFY(s.w->IBQuery1->Active());
            return;
        }
        QVERIFY(s.boxes.count() == 1);
        QVERIFY(!s.boxes.take().isEmpty());
        QVERIFY(s.w->IBDatabase1->Connected());
        QCOMPARE(Shim::count("isc_detach_database"), 0);
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));

        Shim::reset();
        s.run(statement);
        QCOMPARE(s.boxes.count(), 0);
        const QStringList names = Shim::serverNames();
        const qsizetype detach = names.indexOf(QStringLiteral("isc_detach_database"));
        QVERIFY2(detach >= 0 && detach < names.indexOf(QStringLiteral("isc_attach_database")),
                 qPrintable(names.join(' ')));
        QVERIFY(s.w->IBDatabase1->Connected());
        QVERIFY(s.w->IBQuery1->Active());
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));
    }

    // Closing a select's cursor: two codes are no failure; any other ends
    // the click with the query closed and the previous text kept.
    void cursorCloseCodes_data()
    {
        QTest::addColumn<qlonglong>("code");
        QTest::addColumn<bool>("ignored");
        QTest::newRow("invalid statement handle") << 335544485LL << true;
        QTest::newRow("cursor already closed") << 335544577LL << true;
        QTest::newRow("other error") << qlonglong(kArith) << false;
    }
    void cursorCloseCodes()
    {
        QFETCH(qlonglong, code);
        QFETCH(bool, ignored);
        Session s;
        s.connect(file);
        s.run("select id from t");
        QCOMPARE(s.gridMode(), Mode::Rows);
        Shim::reset();
        Shim::failNth("isc_dsql_free_statement", 1, intptr_t(code));
        s.run("update t set v = v");
        QVERIFY(s.w->IBDatabase1->Connected());
        QVERIFY(s.w->IBTransaction1->Active());
        if (ignored) {
            QCOMPARE(s.boxes.count(), 0);
            QVERIFY(s.w->IBQuery1->Active());
            QCOMPARE(s.w->IBQuery1->statementClass(), 3);
            return;
        }
        QCOMPARE(s.boxes.count(), 1);
        QVERIFY(!s.w->IBQuery1->Active());
        QCOMPARE(s.gridMode(), Mode::Closed);
        QCOMPARE(s.w->IBQuery1->SQL(), QStringList{"select id from t"});
        QCOMPARE(Shim::serverNames(), QStringList{"isc_dsql_free_statement"});
    }

    // The release of the previous statement: an invalid handle is no
    // failure, a lost link is mended in the same click (above), any other
    // error ends the click.
    void releaseCodes_data()
    {
        QTest::addColumn<qlonglong>("code");
        QTest::addColumn<bool>("ignored");
        QTest::newRow("invalid statement handle") << 335544485LL << true;
        QTest::newRow("other error") << qlonglong(kArith) << false;
    }
    void releaseCodes()
    {
        QFETCH(qlonglong, code);
        QFETCH(bool, ignored);
        Session s;
        s.connect(file);
        s.run("update t set v = v");
        Shim::reset();
        Shim::failNth("isc_dsql_free_statement", 1, intptr_t(code));
        s.run("select id from t");
        QCOMPARE(s.boxes.count(), ignored ? 0 : 1);
        QCOMPARE(s.w->IBQuery1->Active(), ignored);
        QCOMPARE(Shim::count("isc_dsql_prepare") > 0, ignored);
        QVERIFY(s.w->IBDatabase1->Connected());
        QCOMPARE(Shim::count("isc_detach_database"), 0);
        if (!ignored) {
            // The release is tried again by the next change of the text.
            Shim::reset();
            s.run("select id from t");
            QCOMPARE(s.boxes.count(), 1);
            QCOMPARE(Shim::calls("isc_dsql_free_statement").value(0), QStringLiteral("isc_dsql_free_statement 2 -> 0"));
            QVERIFY(s.w->IBQuery1->Active());
        }
    }

    // A failed procedure run is shown as it is, a lock conflict like any
    // other error: nothing is prepared or executed again.
    void procedureRunsOnce_data()
    {
        QTest::addColumn<qlonglong>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("lock conflict") << 335544345LL << "lock conflict on no wait transaction";
        QTest::newRow("other error") << qlonglong(kArith) << "arithmetic exception, numeric overflow, or string truncation";
    }
    void procedureRunsOnce()
    {
        QFETCH(qlonglong, code);
        QFETCH(QString, text);
        Session s;
        s.connect(file);
        Shim::reset();
        Shim::failNth("isc_dsql_execute2", 1, intptr_t(code));
        s.run("execute procedure p_values");
        QCOMPARE(s.boxes.take(), text + QLatin1Char('.'));
        QCOMPARE(Shim::count("isc_dsql_execute2"), 1);
        QCOMPARE(Shim::count("isc_dsql_prepare"), 1);
        QVERIFY(!s.w->IBQuery1->Active());
        QVERIFY(s.w->IBDatabase1->Connected());
        QVERIFY(s.w->IBTransaction1->Active());
    }

    // The same against the server: the procedure's update waits on a row
    // that another attachment holds, which then commits; the conflict is
    // shown, and the procedure's step of the sequence happened once.
    void procedureMeetingAConflictRunsOnce()
    {
        const std::string own = freshDatabase();
        Session s;
        s.connect(own);
        // Another attachment, straight to the server, holds the row.
        Session holder(Session::Parts::Components);
        holder.connect(own);
        holder.run(QStringLiteral("update t set v = 100 where id = 1"));
        s.run("select id from t");  // the window's snapshot starts before the holder commits
        QCOMPARE(s.boxes.count(), 0);

        Shim::reset();
        std::atomic<bool> done{false};
        std::thread committer([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!done && Shim::count("isc_dsql_execute2") < 1 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            holder.commit();
        });
        const Raised r = s.runDirect("execute procedure p_touch");
        done = true;
        committer.join();

        QCOMPARE(r.kind, QStringLiteral("EIBInterBaseError"));
        QVERIFY2(r.message.contains(QStringLiteral("update conflicts with concurrent update")), qPrintable(r.message));
        QCOMPARE(isqlOut(own, "set list on; select gen_id(g_touch, 0) as n from rdb$database;"), QStringLiteral("N 1"));
        QCOMPARE(Shim::count("isc_dsql_execute2"), 1);
        QVERIFY(s.w->IBDatabase1->Connected());
        QVERIFY(s.w->IBTransaction1->Active());
    }

    // A select that failed after its fields were made leaves nothing of
    // them, nor an open cursor, to the statement of the next click.
    void failedSelectLeavesNothingBehind_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("execution") << "isc_dsql_execute2:1:" + QString::number(qlonglong(kArith));
        QTest::newRow("affected rows") << "isc_dsql_sql_info:3:" + QString::number(qlonglong(kArith));
    }
    void failedSelectLeavesNothingBehind()
    {
        QFETCH(QString, failing);
        Session s;
        s.connect(file);
        s.run("select id from t");  // the table is looked up
        QCOMPARE(s.boxes.count(), 0);
        Shim::reset();
        cue(failing);
        s.run("select id, name from t");
        QCOMPARE(s.boxes.take().isEmpty(), false);
        QVERIFY(!s.w->IBQuery1->Active());
        QCOMPARE(s.gridMode(), Mode::Closed);

        s.run("update t set v = v");
        QCOMPARE(s.boxes.count(), 0);
        QVERIFY(s.w->IBQuery1->fields().empty());
        QCOMPARE(s.gridMode(), Mode::NoFields);
        QCOMPARE(s.w->DBGrid1->model()->columnCount(), 1);
        Shim::reset();
        s.run("update t set v = v");
        QCOMPARE(s.boxes.count(), 0);
        QCOMPARE(Shim::serverCalls().value(0), QStringLiteral("isc_dsql_sql_info items=17 -> 0"));
    }

    // A link cut before the statement reaches the server: the prepare finds
    // it gone.
    void cutBeforeThePrepare()
    {
        CutProxy proxy(fbtest::port());
        Session s;
        s.connect(file, proxy.port());
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));
        s.run(" \n");  // the transaction is started, nothing prepared
        QCOMPARE(s.boxes.take(), QStringLiteral("Empty SQL Statement."));

        QVERIFY(proxy.cut());
        Shim::reset();
        const Raised r = s.runDirect("select id from t");
        QCOMPARE(r.kind, QStringLiteral("EIBInterBaseError"));
        QVERIFY(!r.message.isEmpty());
        const QStringList prepare = Shim::calls("isc_dsql_prepare");
        QCOMPARE(prepare.size(), 1);
        QVERIFY2(!prepare.first().endsWith(QStringLiteral(" -> 0")), qPrintable(prepare.first()));
        QVERIFY(!s.w->IBDatabase1->Connected());
        QVERIFY(!s.w->IBTransaction1->Active());
        QVERIFY(!s.w->IBQuery1->Active());
        QCOMPARE(s.gridMode(), Mode::Closed);
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));
        QCOMPARE(Shim::serverNames().last(), QStringLiteral("isc_detach_database"));

        QVERIFY(proxy.restore());
        Shim::reset();
        tests::click(s.w->Button1);
        QCOMPARE(s.boxes.count(), 0);
        QCOMPARE(Shim::count("isc_attach_database"), 1);
        QVERIFY(s.w->IBQuery1->Active());
        QCOMPARE(s.w->IBQuery1->rowCount(), 2);
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));
    }

    // A link cut while the statement runs: the update waits on a row that
    // another attachment holds, and the link is cut during that wait.
    void cutDuringTheExecution()
    {
        const std::string own = freshDatabase();
        CutProxy proxy(fbtest::port());
        Session s;
        s.connect(own, proxy.port());
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));

        Session holder(Session::Parts::Components);
        holder.connect(own);
        holder.run(QStringLiteral("update t set v = 1 where id = 1"));

        Shim::reset();
        std::atomic<bool> done{false};
        std::atomic<bool> cut{false};
        std::thread cutter([&] {
            // Cut once the window's execution has begun (or after 20 s, which
            // also frees a click that never got there).
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!done && Shim::count("isc_dsql_execute") < 1 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            cut = proxy.cut();
        });
        const Raised r = s.runDirect("update t set v = 2 where id = 1");
        done = true;
        cutter.join();
        QVERIFY(cut);
        holder.commit();

        QCOMPARE(r.kind, QStringLiteral("EIBInterBaseError"));
        const QStringList execute = Shim::calls("isc_dsql_execute");
        QCOMPARE(execute.size(), 1);
        QVERIFY2(!execute.first().endsWith(QStringLiteral(" -> 0")), qPrintable(execute.first()));
        QVERIFY(!s.w->IBDatabase1->Connected());
        QVERIFY(!s.w->IBTransaction1->Active());
        QCOMPARE(s.gridMode(), Mode::Closed);
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));

        QVERIFY(proxy.restore());
        Shim::reset();
        s.run("select id from t");
        QCOMPARE(s.boxes.count(), 0);
        QCOMPARE(Shim::count("isc_attach_database"), 1);
        QVERIFY(s.w->IBQuery1->Active());
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));
    }
};

TARVEL_TEST_MAIN(QueryFaultsTest)
#include "tst_query_faults.moc"
