// "Commit" and "Rollback": the retaining end of work against the private
// server, seen through the window as the user drives it, the test client
// library's record, and a second attachment.
//
// Run with "--old-client" under the library variant that lacks
// isc_rollback_retaining.

#include "support/Session.h"

#include "CutProxy.h"
#include "FbTestEnv.h"
#include "Shim.h"

#include <QScrollBar>

using tests::Session;

namespace {

// As the message box shows it, with a full stop; the exception's own message, checked below, has
// none.
const QString kNotActive = QStringLiteral("Transaction is not active.");

// Ten rows, then enough that the grid cannot hold them all at once.
const char kSetup[] =
    "create table t (id integer not null primary key, v varchar(20));\n"
    "set term ^;\n"
    "execute block as declare i integer = 1; begin\n"
    "  while (i <= 400) do begin insert into t values (:i, 'old' || :i); i = i + 1; end\n"
    "end^\n"
    "set term ;^\n";

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The V of row `id` as a second attachment sees it.
QString committedValue(const std::string& file, int id)
{
    // With "set list on" isql prints each column on its own line, the name first and then the
    // value.
    const std::string out =
        fbtest::isql(file, "set list on; select v from t where id = " + std::to_string(id) + ";");
    const QString text = q(out);
    const qsizetype at = text.indexOf(QStringLiteral("V "));
    // From a line such as "V      old7" this drops the V, keeps the rest of that line and trims it
    // to "old7". With no row there is no "V " and the result is an empty string.
    return at < 0 ? QString() : text.mid(at + 1).section(QLatin1Char('\n'), 0, 0).trimmed();
}

} // namespace

// Drives commit and rollback through a window of its own in each test, on a fresh database whose
// rows 1 to 400 hold 'old1' to 'old400', so no test depends on what another left behind. The usual
// pattern is to prepare the work, call Shim::reset(), click, and then compare the record, which
// holds just the calls since the reset. Checks of the stored data go through committedValue(),
// which cannot see uncommitted work.
class CommitTest : public QObject {
    Q_OBJECT

    std::string file;

private slots:
    // A failure here keeps Qt Test from running the other tests, which would have no call record
    // and no way to make a call fail.
    void initTestCase() { QVERIFY2(Shim::load(), "the test client library is not the one loaded"); }

    // Qt Test runs this before each test function and again before each data row, so rows of one
    // table do not share a database either.
    void init()
    {
        file = fbtest::uniqueName("commit");
        fbtest::createDatabase(file, 3, kSetup);
        Shim::reset();
    }

    // Both buttons refuse before the first "Executar SQL" of a connection,
    // and after "Conectar" has ended the work of the previous one.
    void notActiveWithoutTransaction()
    {
        Session s;
        s.commit();
        s.rollback();
        QCOMPARE(s.boxes.count(), 2);
        QCOMPARE(s.boxes.shown[0].text, kNotActive);
        QCOMPARE(s.boxes.shown[1].text, kNotActive);
        // The refusal comes before the server is asked anything; the record is printed if that
        // fails.
        QVERIFY2(Shim::serverCalls().isEmpty(), qPrintable(Shim::record()));

        // The handler itself raises the client error.
        try {
            // Called directly, not through a click, so the exception reaches the test instead of
            // ending in a message box.
            s.w->Button2Click(nullptr);
            QFAIL("no exception");
        } catch (const rtl::EIBClientError& e) {
            QCOMPARE(e.message(), QStringLiteral("Transaction is not active"));
        }

        s.connect(file);
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));
        // Emptied so that the counts from here on start at 0, whatever was shown before.
        s.boxes.shown.clear();
        Shim::reset();
        s.commit();
        s.rollback();
        QCOMPARE(s.boxes.count(), 2);
        QCOMPARE(s.boxes.shown[0].text, kNotActive);
        QCOMPARE(s.boxes.shown[1].text, kNotActive);
        QVERIFY2(Shim::serverCalls().isEmpty(), qPrintable(Shim::record()));

        // Work left open is committed by the next "Conectar"; the buttons
        // then refuse again.
        s.run(QStringLiteral("update t set v = 'kept' where id = 1"));
        // The update has started a transaction and nothing has ended it, so there is open work for
        // the second connect to deal with.
        QVERIFY(s.w->IBTransaction1->Active());
        s.connect(file);
        QVERIFY(!s.w->IBTransaction1->Active());
        QCOMPARE(committedValue(file, 1), QStringLiteral("kept"));
        Shim::reset();
        s.commit();
        QCOMPARE(s.boxes.lastText(), kNotActive);
        QCOMPARE(Shim::count("isc_commit_retaining"), 0);
        // The two boxes counted above and the one from this click: neither the update nor the
        // second connect showed any.
        QCOMPARE(s.boxes.count(), 3);
    }

    void rollbackKeepsRowsShownAndUndoesTheWork()
    {
        Session s;
        s.connect(file);
        // The select below runs in the same transaction, so it shows this update although it is
        // not committed.
        s.run(QStringLiteral("update t set v = 'new' where id <= 3"));
        const QString select = QStringLiteral("select id, v from t where id <= 3 order by id");
        s.run(select);
        QCOMPARE(s.cell(0, 1), QStringLiteral("new"));
        QCOMPARE(s.cell(2, 1), QStringLiteral("new"));
        // A copy of the value, to tell after the click whether the same transaction goes on or a
        // new one has taken its place.
        const isc::TrHandle handle = *s.w->IBTransaction1->handle();

        Shim::reset();
        s.rollback();
        QCOMPARE(s.boxes.count(), 0);
        // Exactly one call: the cursor is not closed and no row is fetched again.
        QCOMPARE(Shim::serverNames(), QStringList{QStringLiteral("isc_rollback_retaining")});
        QCOMPARE(Shim::serverCalls().first(), QStringLiteral("isc_rollback_retaining -> 0"));
        // Nothing else is told: the rows stay as they were fetched.
        QVERIFY(s.w->IBQuery1->Active());
        QCOMPARE(s.cell(0, 1), QStringLiteral("new"));
        QCOMPARE(s.cell(2, 1), QStringLiteral("new"));
        QCOMPARE(*s.w->IBTransaction1->handle(), handle);

        // Only running the select again shows the undone work; the rows kept in the grid still
        // said 'new'.
        s.run(select);
        QCOMPARE(s.cell(0, 1), QStringLiteral("old1"));
        QCOMPARE(s.cell(2, 1), QStringLiteral("old3"));
        QCOMPARE(s.boxes.count(), 0);
        QCOMPARE(committedValue(file, 1), QStringLiteral("old1"));
    }

    void commitIsSeenByAnotherAttachment()
    {
        Session s;
        s.connect(file);
        s.run(QStringLiteral("update t set v = 'done' where id = 7"));
        // Proves that the update is still private to its transaction, so the change seen after the
        // commit is the commit's doing.
        QCOMPARE(committedValue(file, 7), QStringLiteral("old7"));
        s.commit();
        QCOMPARE(s.boxes.count(), 0);
        QCOMPARE(committedValue(file, 7), QStringLiteral("done"));
        // The retaining form ends the work but not the transaction, so the next update needs no
        // new one.
        QVERIFY(s.w->IBTransaction1->Active());

        // A later rollback undoes only what came after the commit.
        s.run(QStringLiteral("update t set v = 'undone' where id = 7"));
        s.rollback();
        s.run(QStringLiteral("select v from t where id = 7"));
        QCOMPARE(s.cell(0, 0), QStringLiteral("done"));
        QCOMPARE(s.boxes.count(), 0);
    }

    void commitTwiceInARow()
    {
        Session s;
        s.connect(file);
        s.run(QStringLiteral("update t set v = 'twice' where id = 2"));
        Shim::reset();
        s.commit();
        // Nothing has changed since the first commit, but the transaction is still active, so the
        // second click is neither refused nor skipped: it makes its own call.
        s.commit();
        QCOMPARE(s.boxes.count(), 0);
        QCOMPARE(Shim::serverCalls(), QStringList({QStringLiteral("isc_commit_retaining -> 0"),
                                                   QStringLiteral("isc_commit_retaining -> 0")}));
        QCOMPARE(committedValue(file, 2), QStringLiteral("twice"));
    }

    // The open cursor survives both buttons: scrolling on fetches from it.
    void scrollingFetchesFromTheSameCursor_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::newRow("Commit") << true;
        QTest::newRow("Rollback") << false;
    }
    void scrollingFetchesFromTheSameCursor()
    {
        QFETCH(bool, commit);
        Session s;
        s.connect(file);
        s.run(QStringLiteral("select id, v from t order by id"));
        const int before = s.w->IBQuery1->rowCount();
        // The test means something only if some rows are fetched and some are not; with all 400
        // already here, scrolling would not need the cursor.
        QVERIFY(before > 0 && before < 400);
        QVERIFY(!s.w->IBQuery1->endOfResult());

        Shim::reset();
        commit ? s.commit() : s.rollback();
        QCOMPARE(s.boxes.count(), 0);
        s.w->DBGrid1->setFocus();
        // While the end of the result is unknown, the bar's last stop means the last row, and
        // reaching it fetches everything that remains.
        s.w->DBGrid1->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);

        QCOMPARE(s.w->IBQuery1->rowCount(), 400);
        QCOMPARE(s.w->DBGrid1->model()->rowCount(), 400);
        // Rows count from 0, so row 399 is the one with id 400.
        QCOMPARE(s.cell(399, 0), QStringLiteral("400"));
        QCOMPARE(s.boxes.count(), 0);
        const QStringList names = Shim::serverNames();
        QCOMPARE(names.first(), QString::fromLatin1(commit ? "isc_commit_retaining" : "isc_rollback_retaining"));
        // At least one fetch for each missing row: if 20 were there before, at least 380. It is
        // not an exact count, since a further call may be the one that finds the end.
        QVERIFY(names.count(QStringLiteral("isc_dsql_fetch")) >= 400 - before);
        // No new statement and no new transaction: the same cursor went on.
        for (const char* none : {"isc_dsql_prepare", "isc_dsql_execute", "isc_dsql_execute2", "isc_start_multiple",
                                 "isc_dsql_free_statement"})
            QVERIFY2(!names.contains(QString::fromLatin1(none)), none);
    }

    // "Empty SQL Statement" comes after the transaction has started.
    void commitAfterAnEmptyStatement()
    {
        Session s;
        s.connect(file);
        // Only blanks and line ends: there is no statement to run, yet a transaction is left
        // active, and the commit below has something to act on.
        s.run(QStringLiteral("  \r\n \r\n"));
        // take() also removes the box, which the count of 0 further down relies on.
        QCOMPARE(s.boxes.take(), QStringLiteral("Empty SQL Statement."));
        QVERIFY(s.w->IBTransaction1->Active());
        Shim::reset();
        s.commit();
        QCOMPARE(s.boxes.count(), 0);
        QCOMPARE(Shim::serverCalls(), QStringList{QStringLiteral("isc_commit_retaining -> 0")});
    }

    // A refused call leaves the transaction and the rows as they were; the
    // same handle goes again on the next click.
    void refusedCommitKeepsEverything()
    {
        Session s;
        s.connect(file);
        s.run(QStringLiteral("select id, v from t order by id"));
        const isc::TrHandle handle = *s.w->IBTransaction1->handle();
        Shim::reset();
        // Only the first call after the reset fails; the second click reaches the server normally,
        // as the two recorded results show.
        Shim::failNth("isc_commit_retaining", 1, 335544345); // lock conflict
        s.commit();
        QCOMPARE(s.boxes.count(), 1);
        QVERIFY2(s.boxes.lastText().contains(QStringLiteral("lock conflict")), qPrintable(s.boxes.lastText()));
        QVERIFY(s.w->IBTransaction1->Active());
        QCOMPARE(*s.w->IBTransaction1->handle(), handle);
        QVERIFY(s.w->IBQuery1->Active());
        QVERIFY(!s.gridClosed());
        QVERIFY(s.w->IBDatabase1->Connected());
        s.commit();
        // Still the one box of the refused click: the second commit succeeded without showing
        // another.
        QCOMPARE(s.boxes.count(), 1);
        QCOMPARE(Shim::calls("isc_commit_retaining"), QStringList({QStringLiteral("isc_commit_retaining -> 335544345"),
                                                                   QStringLiteral("isc_commit_retaining -> 0")}));
    }

    // Every code that stands for a broken link closes the connection by
    // force before the error is raised; the real cut comes last.
    void lostConnectionCodes_data()
    {
        QTest::addColumn<qlonglong>("code");
        QTest::addColumn<qlonglong>("then");  // a second code in the status, or 0
        for (qlonglong c : {335544721LL, 335544726LL, 335544727LL, 335544741LL})
            QTest::newRow(qPrintable(QString::number(c))) << c << 0LL;
        // SQLCODE -551 first: still never the role error on this path.
        QTest::newRow("no permission, then lost") << 335544352LL << 335544741LL;
    }
    void lostConnectionCodes()
    {
        QFETCH(qlonglong, code);
        QFETCH(qlonglong, then);
        Session s;
        s.connect(file);
        // Open work, whose fate is checked at the end of the test.
        s.run(QStringLiteral("update t set v = 'lost' where id = 5"));
        s.run(QStringLiteral("select id, v from t order by id"));
        Shim::reset();
        // With `then` set, the failing call reports both codes in one status, `code` first;
        // otherwise `code` stands alone.
        if (then)
            Shim::failNth("isc_commit_retaining", 1, {1, intptr_t(code), 1, intptr_t(then), 0});
        else
            Shim::failNth("isc_commit_retaining", 1, intptr_t(code));
        try {
            s.w->Button2Click(nullptr);
            QFAIL("no exception");
        } catch (const rtl::EIBInterBaseError& e) {
            QCOMPARE(QString::fromLatin1(e.className()), QStringLiteral("EIBInterBaseError"));
            // The error reports the first code even when the second one is what closed the
            // connection.
            QCOMPARE(qlonglong(e.ibErrorCode()), code);
        }
        QVERIFY(!s.w->IBDatabase1->Connected());
        QVERIFY(!s.w->IBTransaction1->Active());
        QVERIFY(!s.w->IBQuery1->Active());
        QVERIFY(s.gridClosed());
        // The label is not touched by the forced close and goes on showing the last successful
        // connect.
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));
        // The forced end of open work still reached the live server.
        const QStringList names = Shim::serverNames();
        // Only the result of one call was faked and the server is still reachable, so the forced
        // close can commit the transaction and detach for real.
        QVERIFY2(names.contains(QStringLiteral("isc_commit_transaction"))
                     && names.contains(QStringLiteral("isc_detach_database")),
                 qPrintable(Shim::record()));
        // Because of that commit the update is stored, although the click itself ended in an
        // error.
        QCOMPARE(committedValue(file, 5), QStringLiteral("lost"));
    }

    void cutConnectionAtCommit()
    {
        CutProxy proxy(fbtest::port());
        // The path as it looks through the proxy's port, kept for the check of the second attach.
        const std::string path = fbtest::serverPath(file, proxy.port());
        Session s;
        s.connect(file, proxy.port());
        s.run(QStringLiteral("select id, v from t order by id"));
        QVERIFY(s.w->IBQuery1->Active());
        QVERIFY(!s.gridClosed());

        // Cut while a cursor is open and before the click, so the commit is the call that meets
        // the broken link.
        QVERIFY(proxy.cut());
        s.commit();
        QCOMPARE(s.boxes.count(), 1);
        const QString text = s.boxes.take();
        // The wording is the client library's and may vary, so the test only asks for some text
        // other than the refusal for a missing transaction.
        QVERIFY2(!text.isEmpty() && text != kNotActive, qPrintable(text));
        QVERIFY(s.gridClosed());
        QVERIFY(!s.w->IBQuery1->Active());
        QVERIFY(!s.w->IBDatabase1->Connected());
        QVERIFY(!s.w->IBTransaction1->Active());
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));

        // From here the record covers the refused clicks and the new attach, so the count of
        // attaches below leaves out the first one.
        Shim::reset();
        s.commit();
        QCOMPARE(s.boxes.take(), kNotActive);
        s.rollback();
        QCOMPARE(s.boxes.take(), kNotActive);
        // With the transaction gone, both buttons refuse on their own and do not try the dead
        // link.
        QVERIFY(Shim::serverCalls().isEmpty());

        // "Executar SQL" attaches again with the last path and parameters.
        QVERIFY(proxy.restore());
        s.run(QStringLiteral("select id, v from t where id = 9"));
        QCOMPARE(s.boxes.count(), 0);
        QVERIFY(s.w->IBDatabase1->Connected());
        QCOMPARE(s.cell(0, 1), QStringLiteral("old9"));
        const QStringList attaches = Shim::calls("isc_attach_database");
        QCOMPARE(attaches.size(), 1);
        // The space after the path ends it, so a longer path that merely begins the same way does
        // not match.
        QVERIFY2(attaches.first().contains(q("path=" + path + " ")), qPrintable(attaches.first()));
        s.commit();
        QCOMPARE(s.boxes.count(), 0);
        // One connection for the first connect and one for the new attach; the commit did not open
        // a third.
        QCOMPARE(proxy.accepted(), 2);
    }
};

// The library without isc_rollback_retaining counts as version 5.0.
class OldClientTest : public QObject {
    Q_OBJECT

    std::string file;

private slots:
    // One database for the whole class is enough, as it has a single test.
    void initTestCase()
    {
        QVERIFY2(Shim::load(), "the test client library is not the one loaded");
        file = fbtest::uniqueName("commit-old");
        fbtest::createDatabase(file, 3, kSetup);
    }

    void commitWorksRollbackRefuses()
    {
        Session s;
        // With no transaction this refusal comes first; the missing library function is only
        // reported once a transaction is active.
        s.rollback();
        QCOMPARE(s.boxes.take(), kNotActive);

        s.connect(file);
        s.run(QStringLiteral("update t set v = 'v5' where id = 4"));
        // Commit does not depend on the missing function and works as with the newer library.
        s.commit();
        QCOMPARE(s.boxes.count(), 0);
        QCOMPARE(committedValue(file, 4), QStringLiteral("v5"));

        s.run(QStringLiteral("update t set v = 'still' where id = 4"));
        s.run(QStringLiteral("select id, v from t order by id"));
        const isc::TrHandle handle = *s.w->IBTransaction1->handle();
        Shim::reset();
        s.rollback();
        QCOMPARE(s.boxes.take(), QStringLiteral("isc_rollback_retaining is an InterBase 6 function. Please upgrade "
                                                "to InterBase 6 to use this functonality."));
        // The refusal is decided in the program, so the server sees nothing and the transaction,
        // its handle and the open query stay as they were.
        QVERIFY(Shim::serverCalls().isEmpty());
        QVERIFY(s.w->IBTransaction1->Active());
        QCOMPARE(*s.w->IBTransaction1->handle(), handle);
        QVERIFY(s.w->IBQuery1->Active());
        // Row 3 counted from 0 is id 4, still showing the uncommitted value.
        QCOMPARE(s.cell(3, 1), QStringLiteral("still"));
        try {
            // The handler called directly: this refusal is a client error, raised without an
            // answer from the server.
            s.w->Button3Click(nullptr);
            QFAIL("no exception");
        } catch (const rtl::EIBClientError&) {
        }

        // The work is still there to commit.
        s.commit();
        QCOMPARE(s.boxes.count(), 0);
        // The refused rollback neither undid nor lost the update made before it.
        QCOMPARE(committedValue(file, 4), QStringLiteral("still"));
    }
};

int main(int argc, char** argv)
{
    app::TApplication::blockStopSignals();
    app::TApplication application(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    std::vector<char*> args(argv, argv + argc);
    const auto old = std::find_if(args.begin(), args.end(), [](char* a) { return qstrcmp(a, "--old-client") == 0; });
    if (old != args.end()) {
        // Taken out before Qt Test reads the arguments, because it would reject an option it does
        // not know.
        args.erase(old);
        // One of the two classes runs per process, since the client library it was started with
        // decides which one can pass.
        OldClientTest tc;
        return QTest::qExec(&tc, int(args.size()), args.data());
    }
    CommitTest tc;
    return QTest::qExec(&tc, int(args.size()), args.data());
}

#include "tst_commit.moc"
