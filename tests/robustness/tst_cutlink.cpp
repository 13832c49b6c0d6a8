// Broken links at every step, end to end in the window: the link between the
// client library and the server is cut (a loopback proxy) at one step of the
// user's work; afterwards the window must be in the state that step leaves,
// the next action must work once the link is back, and every row committed
// before the cut must still be there for a second attachment.
//
// serverKill, registered on its own and never beside other tests, kills the
// private server itself while rows are shown, then starts it again.

#include "support/Session.h"

#include "CutProxy.h"
#include "FbTestEnv.h"
#include "Shim.h"

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using grid::GridModel;
using tests::Session;

constexpr int kRows = 20000;  // far more than the client library prefetches
constexpr qint64 kLostCodes[] = {335544721, 335544726, 335544727, 335544741};

const char kSetup[] =
    "CREATE TABLE KEPT (ID INTEGER);\n"
    "CREATE TABLE T (ID INTEGER, PAD VARCHAR(100));\n"
    "CREATE TABLE ONE (N INTEGER);\n"
    "COMMIT;\n"
    "INSERT INTO ONE VALUES (0);\n"
    "SET TERM ^;\n"
    "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN\n"
    "  WHILE (I < 20000) DO BEGIN I = I + 1; INSERT INTO T VALUES (:I, LPAD('', 100, 'x')); END\n"
    "END^\n"
    "SET TERM ;^\n";

const QString kSelect = QStringLiteral("SELECT ID, PAD FROM T");
// Waits on the row another attachment holds: it cannot end before the cut.
const QString kLockedUpdate = QStringLiteral("UPDATE ONE SET N = 2");

enum class Cut { Dialect, Prepare, Execution, Fetch, Commit, Rollback, Exit };

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The first call that reached for the server and failed, and its code, from
// the test client library's record.
QPair<QString, qint64> firstFailure()
{
    for (const QString& line : Shim::serverCalls()) {
        const QString name = line.section(QLatin1Char(' '), 0, 0);
        const qsizetype arrow = line.lastIndexOf(QLatin1String(" -> "));
        if (arrow < 0)
            continue;
        const qint64 result = line.mid(arrow + 4).toLongLong();
        if (result != 0 && !(name == QLatin1String("isc_dsql_fetch") && result == 100))
            return {name, result};
    }
    return {QString(), 0};
}

bool isLostCode(qint64 code)
{
    return std::find(std::begin(kLostCodes), std::end(kLostCodes), code) != std::end(kLostCodes);
}

int keptRows(const std::string& file, int id)
{
    const std::string out =
        fbtest::isql(file, "SELECT 'N=' || COUNT(*) FROM KEPT WHERE ID = " + std::to_string(id) + ";");
    const auto at = out.find("N=");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 2);
}

// The grid shows rows of T: the first screen at least.
bool showsRows(TForm1* w)
{
    return w->IBQuery1->Active() && w->DBGrid1->gridModel()->mode() == GridModel::Mode::Rows
           && w->IBQuery1->rowCount() >= std::min(kRows, w->DBGrid1->visibleRowCapacity());
}

// Cuts the proxy once the execution of the statement has reached the client
// library and had a moment to reach the server (the statement waits on a
// lock, so it is still running whenever the cut comes).
class CutDuringExecution {
public:
    explicit CutDuringExecution(CutProxy& proxy)
        : thread_([this, &proxy] {
              QElapsedTimer t;
              t.start();
              while (!stop_ && Shim::count("isc_dsql_execute") < 1 && t.elapsed() < 20000)
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              std::this_thread::sleep_for(std::chrono::milliseconds(300));
              cut_ = proxy.cut();
          })
    {
    }
    ~CutDuringExecution()
    {
        if (thread_.joinable())
            finish();
    }
    // Whether the cut closed the proxy's listener.
    bool finish()
    {
        stop_ = true;
        thread_.join();
        return cut_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> cut_{false};
    std::thread thread_;
};

// Brings the server back if a check fails while it is down.
struct ServerBack {
    bool down = false;
    ~ServerBack()
    {
        if (down)
            fbtest::restartServer();
    }
};

} // namespace

class CutLinkTest : public QObject {
    Q_OBJECT

    std::string file;
    std::unique_ptr<CutProxy> proxy;
    int nextId = 1;

private slots:
    void initTestCase()
    {
        QVERIFY2(Shim::load(), "the test client library is not first on LD_LIBRARY_PATH");
    }

    void cutLink_data()
    {
        QTest::addColumn<int>("cut");
        QTest::addColumn<QString>("failing");   // the call the cut breaks
        QTest::addColumn<bool>("queryOpen");    // afterwards
        QTest::addColumn<bool>("transaction");
        QTest::addColumn<bool>("connected");

        // A lost link at the dialect request, the prepare, the execution,
        // "Commit" or "Rollback" closes the connection by force; a fetch
        // keeps the query open with the rows it had, the cursor closed and
        // the end reached, and the next use of the connection closes it.
        QTest::newRow("dialect request") << int(Cut::Dialect) << "isc_database_info" << false << false << false;
        QTest::newRow("prepare") << int(Cut::Prepare) << "isc_dsql_prepare" << false << false << false;
        QTest::newRow("execution") << int(Cut::Execution) << "isc_dsql_execute" << false << false << false;
        QTest::newRow("fetch while scrolling") << int(Cut::Fetch) << "isc_dsql_fetch" << true << true << true;
        QTest::newRow("Commit") << int(Cut::Commit) << "isc_commit_retaining" << false << false << false;
        QTest::newRow("Rollback") << int(Cut::Rollback) << "isc_rollback_retaining" << false << false << false;
        // At the exit the client library defers closing the cursor, so the
        // row-count request after it is what meets the cut; the run then
        // ends its open work quietly.
        QTest::newRow("exit") << int(Cut::Exit) << "isc_dsql_sql_info" << false << false << false;
    }

    void cutLink()
    {
        QFETCH(int, cut);
        QFETCH(QString, failing);
        QFETCH(bool, queryOpen);
        QFETCH(bool, transaction);
        QFETCH(bool, connected);
        const Cut step = Cut(cut);

        if (file.empty()) {
            file = fbtest::uniqueName("cutlink");
            fbtest::createDatabase(file, 3, kSetup);
            proxy = std::make_unique<CutProxy>(fbtest::port());
        }
        QVERIFY(proxy->restore());

        // The handlers called: what a step lets out is checked.
        Session s(Session::Steps::Handlers);
        s.connect(file, proxy->port());
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));

        // Work made permanent before the cut.
        const int id = nextId++;
        s.run(QStringLiteral("INSERT INTO KEPT VALUES (%1)").arg(id));
        s.commit();

        // What stands when the link breaks.
        switch (step) {
        case Cut::Prepare:
            // The transaction active, no statement prepared.
            QCOMPARE(tests::raised([&] { s.run(QString()); }).kind, QStringLiteral("EIBClientError"));
            break;
        case Cut::Fetch:
        case Cut::Commit:
        case Cut::Rollback:
        case Cut::Exit:
            s.run(kSelect);
            QVERIFY(showsRows(s.w));
            QVERIFY(!s.w->IBQuery1->endOfResult());
            break;
        default:
            break;
        }

        Shim::reset();
        tests::Raised r;
        switch (step) {
        case Cut::Dialect:
            Shim::failNth("isc_database_info", 1, 335544726);
            r = tests::raised([&] { s.connect(file, proxy->port()); });
            break;
        case Cut::Prepare:
            QVERIFY(proxy->cut());
            r = tests::raised([&] { s.run(kSelect); });
            break;
        case Cut::Execution: {
            // A second attachment, straight to the server, holds ONE's row.
            Session holder(Session::Parts::Components);
            holder.connect(file);
            holder.run(QStringLiteral("UPDATE ONE SET N = 1"));
            Shim::reset();  // the holder's calls are not the window's
            CutDuringExecution cutter(*proxy);
            r = tests::raised([&] { s.run(kLockedUpdate); });
            QVERIFY(cutter.finish());
            break;
        }
        case Cut::Fetch: {
            QVERIFY(proxy->cut());
            const int before = s.w->IBQuery1->rowCount();
            QTest::keyClick(s.w->DBGrid1, Qt::Key_End, Qt::ControlModifier);
            QCOMPARE(s.boxes.count(), 1);
            r = {QStringLiteral("EIBInterBaseError"), s.boxes.take()};  // shown in the box
            QVERIFY(s.w->IBQuery1->rowCount() >= before);
            QVERIFY(s.w->IBQuery1->rowCount() < kRows);
            QVERIFY(s.w->IBQuery1->endOfResult());
            QVERIFY(!s.w->IBQuery1->cursorOpen());
            // The rows fetched stay; Down past them asks for nothing more.
            const int fetches = Shim::count("isc_dsql_fetch");
            QCOMPARE(s.w->DBGrid1->currentIndex().row(), s.w->IBQuery1->rowCount() - 1);
            QTest::keyClick(s.w->DBGrid1, Qt::Key_Down);
            QCOMPARE(Shim::count("isc_dsql_fetch"), fetches);
            QCOMPARE(s.boxes.count(), 0);
            QCOMPARE(s.w->DBGrid1->gridModel()->rowCount(), s.w->IBQuery1->rowCount());
            break;
        }
        case Cut::Commit:
            QVERIFY(proxy->cut());
            r = tests::raised([&] { s.commit(); });
            break;
        case Cut::Rollback:
            QVERIFY(proxy->cut());
            r = tests::raised([&] { s.rollback(); });
            break;
        case Cut::Exit:
            QVERIFY(proxy->cut());
            r = tests::raised([&] { s.w->DestroyComponents(); });
            break;
        }

        QCOMPARE(r.kind, QStringLiteral("EIBInterBaseError"));
        QVERIFY(!r.message.isEmpty());
        const auto [entry, code] = firstFailure();
        QCOMPARE(entry, failing);
        QVERIFY2(isLostCode(code), qPrintable(QString::number(code)));

        if (step == Cut::Exit) {
            // The end of the run goes on as the start-up block has it: the
            // open work is ended quietly and the window deleted.
            QVERIFY(s.w->isHidden());
            s.w->EndOpenWorkQuietly();
            QCOMPARE(s.w->IBTransaction1->Active(), transaction);
            QCOMPARE(s.w->IBDatabase1->Connected(), connected);
            // The next run.
            s.freshWindow();
            QCOMPARE(s.boxes.count(), 0);
            QVERIFY(proxy->restore());
            s.connect(file, proxy->port());
            QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));
        } else {
            QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));
            QCOMPARE(s.w->IBQuery1->Active(), queryOpen);
            QCOMPARE(s.w->DBGrid1->gridModel()->mode(), queryOpen ? GridModel::Mode::Rows : GridModel::Mode::Closed);
            QCOMPARE(s.w->IBTransaction1->Active(), transaction);
            QCOMPARE(s.w->IBDatabase1->Connected(), connected);
            QCOMPARE(s.boxes.count(), 0);
            QVERIFY(proxy->restore());
            if (step == Cut::Dialect) {
                s.connect(file, proxy->port());
                QVERIFY(s.w->IBDatabase1->Connected());
            }
        }

        // The next "Executar SQL" works again and shows rows.
        s.run(kSelect);
        QVERIFY(showsRows(s.w));
        QVERIFY(s.w->IBDatabase1->Connected());
        QVERIFY(s.w->IBTransaction1->Active());
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));
        QCOMPARE(keptRows(file, id), 1);
    }

    void serverKill()
    {
        // Outside the data folder, which a server start clears.
        const QString folder = q(fbtest::root()) + QStringLiteral("/kept");
        QVERIFY(QDir().mkpath(folder));
        const std::string own = folder.toStdString() + "/" + fbtest::uniqueName("serverkill");
        fbtest::createDatabase(own, 3, kSetup);

        Session s(Session::Steps::Handlers);
        s.connect(own);
        s.run(QStringLiteral("INSERT INTO KEPT VALUES (1)"));
        s.commit();
        s.run(kSelect);
        QVERIFY(showsRows(s.w));

        ServerBack back;
        fbtest::killServer();
        back.down = true;

        // Moving on in the grid meets the dead link: the error box, the rows
        // fetched so far stay.
        QTest::keyClick(s.w->DBGrid1, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(s.boxes.count(), 1);
        QVERIFY(!s.boxes.take().isEmpty());
        QVERIFY(s.w->IBQuery1->rowCount() > 0);
        QVERIFY(s.w->IBQuery1->endOfResult());

        // The window stays usable: "Executar SQL" closes the dead
        // connection and cannot attach, "Commit" has nothing to commit.
        tests::click(s.w->Button1);
        QCOMPARE(s.boxes.count(), 1);
        QVERIFY(!s.boxes.take().isEmpty());
        QVERIFY(!s.w->IBDatabase1->Connected());
        QCOMPARE(s.w->DBGrid1->gridModel()->mode(), GridModel::Mode::Closed);
        tests::click(s.w->Button2);
        QCOMPARE(s.boxes.take(), QStringLiteral("Transaction is not active."));
        QVERIFY(s.w->isVisible() && s.w->isEnabled());
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));

        fbtest::restartServer();
        back.down = false;

        // "Conectar" works again, and so does the rest.
        tests::click(s.w->BTCONECTA);
        QVERIFY2(s.boxes.count() == 0, qPrintable(s.boxes.lastText()));
        QVERIFY(s.w->IBDatabase1->Connected());
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));
        tests::click(s.w->Button1);
        QCOMPARE(s.boxes.count(), 0);
        QVERIFY(showsRows(s.w));
        QCOMPARE(keptRows(own, 1), 1);
    }
};

TARVEL_TEST_MAIN(CutLinkTest)
#include "tst_cutlink.moc"
