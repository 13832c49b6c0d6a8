// "Executar SQL" against the private server: the implicit connect, the
// transaction it starts, the checks before the server is reached, what each
// statement class does, and the calls that reach the client library (read
// from the pass-through test client library's record).

#include "QueryKit.h"

#include "db/IBQuery.h"
#include "db/IBTransaction.h"

using namespace querykit;
using Mode = grid::GridModel::Mode;

namespace {

// Drives the main window's query controls against databases built from this script and checks
// three sides of a run: the boxes and grid the user sees, the state left in the transaction and
// query components, and the client library calls in the Shim record. A typical test connects a
// Session, resets the record, runs a statement and then reads all three, so the counts cover that
// run and not the connect. Work that must or must not be committed is read by isql through its own
// attachment. The expected row counts and values rest on the rows inserted here.
const char kSetup[] =
    "create table t (id integer not null primary key, name varchar(20), v integer, b boolean);\n"
    "insert into t values (1, 'one', 10, true);\n"
    "insert into t values (2, 'two', 20, false);\n"
    "create exception e_fail 'failed';\n"
    "create generator g_runs;\n"
    "create generator g_ids;\n"
    "create table log (msg varchar(20));\n"
    "create table \"low\" (a integer, b computed by (a + 1));\n"
    "insert into \"low\" (a) values (1);\n"
    "insert into \"low\" (a) values (2);\n"
    "create table LOW (b integer, a computed by (b + 1), \"b\" computed by (b * 2));\n"
    "insert into LOW (b) values (1);\n"
    "insert into LOW (b) values (2);\n"
    "set term ^;\n"
    "create procedure p_fail returns (r integer) as begin r = gen_id(g_runs, 1); exception e_fail 'run ' || r; end^\n"
    "create procedure p_log_fail as begin\n"
    "  in autonomous transaction do insert into log values ('procedure');\n"
    "  exception e_fail 'logged';\n"
    "end^\n"
    "create procedure p_values returns (a integer, s varchar(10)) as begin a = 7; s = 'seven'; end^\n"
    "set term ;^\n";

// A new file per call keeps tests and data rows apart: generators start at 0 and t holds rows 1
// and 2, which results such as "run 1" and a row count of 2 depend on.
std::string freshDatabase()
{
    const std::string file = fbtest::uniqueName("query");
    fbtest::createDatabase(file, 3, kSetup);
    return file;
}

// Reads through another attachment, so it shows committed work and not what the session still
// holds open. List mode prints the column name before the value, and the simplified blanks give
// texts such as "V 10".
QString valueOfV(const std::string& file, int id)
{
    return isqlOut(file, "set list on; select v from t where id = " + std::to_string(id) + ";");
}

} // namespace

class QueryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // When this fails, Qt Test skips the remaining functions; without the recording library
        // their call counts would mean nothing.
        QVERIFY2(Shim::available() || Shim::load(), "the test client library is not the one loaded");
    }

    // Runs before each test function and again before each data row. A connect made inside the
    // test adds its own calls afterwards, which is why tests that count calls reset once more.
    void init() { Shim::reset(); }

    // With no "Conectar" before it, the run has to stop at the missing name, ahead of both the
    // attach and the transaction start. The query has by then already taken over the memo's text,
    // so its SQL holds the line "SQL".
    void beforeAnyConnect()
    {
        Session s;
        tests::click(s.w->Button1);
        QCOMPARE(s.boxes.take(), QStringLiteral("Database name is missing."));
        QCOMPARE(s.w->IBQuery1->SQL(), QStringList{"SQL"});
        QVERIFY(!s.w->IBTransaction1->Active());
        QCOMPARE(Shim::count("isc_attach_database"), 0);
        QCOMPARE(Shim::count("isc_start_multiple"), 0);
        // The direct run exposes the exception's class, which the box does not show: a refusal on
        // the client's side, not a server error.
        QCOMPARE(s.runDirect("select 1 from rdb$database").kind, QStringLiteral("EIBClientError"));
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("NÃO CONECTADO"));
    }

    // The open after a failed "Conectar" uses that click's path and lines,
    // whatever the edits hold now, and never writes the label.
    void implicitConnectUsesTheLastConnectValues()
    {
        // This is a name and no database yet, so the connect below fails. The same name is created
        // further down, which lets the unchanged connect values succeed later.
        const std::string file = fbtest::uniqueName("later");
        const std::string other = freshDatabase();
        Session s;
        s.connect(file);
        const QString attachError = s.boxes.take();
        QVERIFY2(attachError.contains(QStringLiteral("No such file")), qPrintable(attachError));
        const QStringList firstAttach = Shim::calls("isc_attach_database");
        QCOMPARE(firstAttach.size(), 1);

        // The edits now name a database that exists and a user that was not used before. Had the
        // run read them, the error or the recorded attach would differ from the first one.
        tests::setText(s.w->CAMINHO, path(other));
        tests::setText(s.w->USUARIO, QStringLiteral("nobody"));
        s.run("select id from t");
        QCOMPARE(s.boxes.take(), attachError);
        // The record was not reset after the connect, so it holds the failed attach of "Conectar"
        // and that of the run; the two lines must be equal.
        QCOMPARE(Shim::calls("isc_attach_database"), QStringList() << firstAttach << firstAttach);
        QVERIFY(!s.w->IBTransaction1->Active());
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("NÃO CONECTADO"));

        // Once the database exists the same values attach, and the label
        // still says what the last "Conectar" left.
        fbtest::createDatabase(file, 3, kSetup);
        // Clears the two failed attaches, so that the order checked below begins with the attach
        // that succeeds.
        Shim::reset();
        s.run("select id from t");
        QCOMPARE(s.boxes.count(), 0);
        QVERIFY(s.w->IBDatabase1->Connected());
        QVERIFY(s.w->IBQuery1->Active());
        QCOMPARE(s.w->IBQuery1->rowCount(), 2);
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("NÃO CONECTADO"));
        const QStringList names = Shim::serverNames();
        QCOMPARE(names.mid(0, 2), (QStringList{"isc_attach_database", "isc_database_info"}));
        const qsizetype start = names.indexOf(QStringLiteral("isc_start_multiple"));
        // A start index above 1 puts the transaction after the attach and the database info call,
        // and also rules out -1, the result when the call is absent. The next check then fails by
        // itself if no statement was allocated.
        QVERIFY(start > 1);
        QVERIFY(start < names.indexOf(QStringLiteral("isc_dsql_alloc_statement2")));
    }

    void untouchedMemoReachesTheServer()
    {
        Session s;
        s.connect(freshDatabase());
        QCOMPARE(s.boxes.count(), 0);
        Shim::reset();
        tests::click(s.w->Button1);
        // The record spells CR and LF as backslash sequences, hence the doubled backslashes. The
        // one memo line goes out with a line end of its own.
        QCOMPARE(preparedText(), QStringLiteral("SQL\\r\\n"));
        QCOMPARE(s.boxes.take(), QStringLiteral("Dynamic SQL Error\r\nSQL error code = -104\r\n"
                                                "Token unknown - line 1, column 1\r\nSQL."));
        QCOMPARE(Shim::serverNames().mid(0, 3),
                 (QStringList{"isc_start_multiple", "isc_dsql_alloc_statement2", "isc_dsql_prepare"}));
        // A failed prepare costs the statement but not the transaction, which had been started
        // before it.
        QVERIFY(s.w->IBTransaction1->Active());
        QVERIFY(!s.w->IBQuery1->Active());
        // An error reported by the server has a class of its own, distinct from the EIBClientError
        // of the refusals made before or without it.
        QCOMPARE(s.runDirect("SQL").kind, QStringLiteral("EIBInterBaseError"));
    }

    void emptyMemo_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
        QTest::newRow("line breaks") << "\n\n\n";
        QTest::newRow("blanks, tabs and breaks") << " \t\n  \n\t";
    }
    // The emptiness check comes after the transaction start and before the allocation. The box
    // therefore leaves a transaction open although no statement ever reached the server, as the
    // counts of 1, 0 and 0 show.
    void emptyMemo()
    {
        QFETCH(QString, memo);
        Session s;
        s.connect(freshDatabase());
        Shim::reset();
        s.run(memo);
        QCOMPARE(s.boxes.take(), QStringLiteral("Empty SQL Statement."));
        QVERIFY(s.w->IBTransaction1->Active());
        QCOMPARE(Shim::count("isc_start_multiple"), 1);
        QCOMPARE(Shim::count("isc_dsql_alloc_statement2"), 0);
        QCOMPARE(Shim::count("isc_dsql_prepare"), 0);
        s.commit();  // the started transaction can be committed
        QCOMPARE(s.boxes.count(), 0);
        // "Commit" goes through the retaining call, which commits the work and keeps the
        // transaction context open.
        QCOMPARE(Shim::count("isc_commit_retaining"), 1);
    }

    // Markers go as NULL, whatever type the server describes for them.
    void markersRunWithNull_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<int>("rows");
        // A comparison with NULL is true for no row, so "id = ?" and "b = ?" give 0 rows, whereas
        // "? is null" holds for both rows of the table and gives 2.
        QTest::newRow("ID = :ID") << "select id from t where id = :ID" << "select id from t where id = ?\\r\\n" << 0;
        QTest::newRow("untyped marker") << "select id from t where :p is null"
                                        << "select id from t where ? is null\\r\\n" << 2;
        QTest::newRow("boolean marker") << "select id from t where b = :b" << "select id from t where b = ?\\r\\n"
                                        << 0;
        // Each occurrence becomes a marker of its own, and both must be passed as NULL for the
        // condition to hold.
        QTest::newRow("same name twice") << "select id from t where :a is null and :a is null"
                                         << "select id from t where ? is null and ? is null\\r\\n" << 2;
        QTest::newRow("boolean column") << "select id, b from t" << "select id, b from t\\r\\n" << 2;
    }
    void markersRunWithNull()
    {
        QFETCH(QString, memo);
        QFETCH(QString, sent);
        QFETCH(int, rows);
        Session s;
        s.connect(freshDatabase());
        Shim::reset();
        s.run(memo);
        // Comparing the text instead of the number of boxes makes a failure print what the box
        // said.
        QCOMPARE(s.boxes.lastText(), QString());
        QCOMPARE(preparedText(), sent);
        QVERIFY(s.w->IBQuery1->Active());
        QCOMPARE(s.w->IBQuery1->statementClass(), 1);
        // The full count is there right after the run because the results hold two rows at most;
        // the next check confirms that the end was reached.
        QCOMPARE(s.w->IBQuery1->rowCount(), rows);
        QVERIFY(s.w->IBQuery1->endOfResult());
        QCOMPARE(s.gridMode(), Mode::Rows);
    }

    // Refused before the server sees the statement: the transaction was
    // started, nothing was allocated or prepared.
    void refusedBeforeTheServer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString parse = QStringLiteral("SQL Parse Error:\r\n\r\n");
        QTest::newRow("question mark and blank") << "select * from t where id = ? " << parse + "Parameter name expected";
        QTest::newRow("question mark at line end") << "select * from t where id = ?\r\n"
                                                   << parse + "Parameter name expected";
        // The server's short cast notation cannot be typed: the second colon is no start of a
        // name, so the first one counts as a marker without a name.
        QTest::newRow("two colons") << "select 1::integer from t" << parse + "Parameter name expected";
        QTest::newRow("unclosed string") << "select 'abc from t" << parse + "EOF in string detected";
        QTest::newRow("unclosed comment") << "select 1 from t /* why" << parse + "EOF in comment detected";
        // An empty message column means that the wording is left open; the test then asks just for
        // the exception class and for some text.
        QTest::newRow("zero character") << QStringLiteral("select 'a") + QChar(0) + QStringLiteral("b' from t")
                                        << QString();
        // 0xD800 is half of a surrogate pair. On its own it is no character, so it has no encoded
        // form that could be sent.
        QTest::newRow("character without a narrow form")
            << QStringLiteral("select '") + QChar(0xD800) + QStringLiteral("' from t") << QString();
    }
    void refusedBeforeTheServer()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        Session s;
        s.connect(freshDatabase());
        Shim::reset();
        db::TIBQuery* q = s.w->IBQuery1;
        // The text is set on the query and opened directly, past the memo and the click handler,
        // so the exception arrives here as an object instead of as a box.
        q->clearSQL();
        q->setSQLText(text);
        // For the zero character this shows that the text was not cut short at "select 'a" on its
        // way in, so the refusal concerns the whole statement. Trimming leaves the end of the text
        // out of the comparison, since line ends are rewritten there.
        QVERIFY(q->sqlText().startsWith(text.trimmed()));  // nothing of the text is lost on the way
        QString kind, said;
        try {
            q->Open();
        } catch (const rtl::Exception& e) {
            kind = QString::fromLatin1(e.className());
            said = e.message();
        }
        // If Open throws nothing, kind is still empty and this comparison fails, so an accepted
        // text cannot pass unnoticed.
        QCOMPARE(kind, QStringLiteral("EIBClientError"));
        if (!message.isEmpty())
            QCOMPARE(said, message);
        QVERIFY(!said.isEmpty());
        QCOMPARE(Shim::count("isc_dsql_alloc_statement2"), 0);
        QCOMPARE(Shim::count("isc_dsql_prepare"), 0);
        QVERIFY(s.w->IBTransaction1->Active());
        QVERIFY(!q->Active());
    }

    void setTransactionIsRefused()
    {
        Session s;
        s.connect(freshDatabase());
        // An empty statement is the shortest way to an open transaction: it is refused with a box
        // after the start. The box is taken at once so that it does not mix with the one checked
        // later.
        s.run("");  // starts the transaction
        s.boxes.take();
        // Copies the handle's value, not the pointer, so that the comparison below can tell
        // whether SET TRANSACTION put another transaction in its place.
        const isc::TrHandle before = *s.w->IBTransaction1->handle();
        QVERIFY(before != 0);
        Shim::reset();
        s.run("SET TRANSACTION");
        QCOMPARE(s.boxes.take(), QStringLiteral("Not permitted."));
        QCOMPARE(s.runDirect("SET TRANSACTION").kind, QStringLiteral("EIBClientError"));
        QCOMPARE(*s.w->IBTransaction1->handle(), before);
        QVERIFY(!s.w->IBQuery1->Active());
        QCOMPARE(s.gridMode(), Mode::Closed);
        // The class request, then at once the release.
        const QStringList calls = Shim::serverCalls();
        // The class is known after the prepare, so the statement does get that far. The index must
        // be above 0 because the allocation and the prepare come first, and because -1 would mean
        // that no class was asked for.
        const qsizetype classAt = calls.indexOf(QStringLiteral("isc_dsql_sql_info items=15 -> 0"));
        QVERIFY2(classAt > 0, qPrintable(calls.join('\n')));
        // The search starts at the class request, and a result of classAt + 1 means that no other
        // server call lies between the two.
        QCOMPARE(calls.indexOf(QStringLiteral("isc_dsql_free_statement 2 -> 0"), classAt), classAt + 1);
        QCOMPARE(Shim::count("isc_dsql_execute"), 0);
        QCOMPARE(Shim::count("isc_dsql_execute2"), 0);
        QCOMPARE(Shim::count("isc_dsql_describe"), 0);
    }

    // An update runs without a word; its work, and the work before a failed
    // statement, stays open until "Commit".
    void workStaysInTheTransaction()
    {
        const std::string file = freshDatabase();
        Session s;
        s.connect(file);
        s.run("update t set v = 11 where id = 1");
        QCOMPARE(s.boxes.count(), 0);
        QVERIFY(s.w->IBQuery1->Active());
        QCOMPARE(s.w->IBQuery1->statementClass(), 3);
        QCOMPARE(s.gridMode(), Mode::NoFields);
        // The second attachment still reads 10 while the session has written 11, which proves that
        // the update was not committed by the run.
        QCOMPARE(valueOfV(file, 1), QStringLiteral("V 10"));

        // Row 2 is in the table from the start, so the key is violated. The failure undoes this
        // statement alone; the update before it must survive.
        s.run("insert into t (id) values (2)");
        QVERIFY2(s.boxes.take().contains(QStringLiteral("violation of PRIMARY or UNIQUE KEY")), "no key violation");
        QVERIFY(s.w->IBTransaction1->Active());
        QVERIFY(!s.w->IBQuery1->Active());
        QCOMPARE(s.gridMode(), Mode::Closed);

        s.commit();
        QCOMPARE(s.boxes.count(), 0);
        // The value of 11 shows both that "Commit" saved the update and that the failed insert did
        // not take it away.
        QCOMPARE(valueOfV(file, 1), QStringLiteral("V 11"));
    }

    // A failed statement of the procedure class runs once: what it did
    // outside the transaction, seen by a second attachment, happened once.
    void failedProcedureClassRunsOnce_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("shown");    // part of the error box's text
        QTest::addColumn<QString>("seen"); // what isql reads afterwards: N 1
        // A generator is not rolled back with the transaction, so it counts executions even when
        // they fail. From 0, one run raises "run 1" and leaves N 1; a second run would leave N 2.
        // Reading with a step of 0 does not advance it.
        QTest::newRow("procedure raising") << "execute procedure p_fail" << "run 1"
                                           << QStringLiteral("select gen_id(g_runs, 0) as n from rdb$database;");
        // The autonomous transaction commits its row before the exception is raised, so the row
        // outlives the failure and the number of rows equals the number of executions.
        QTest::newRow("procedure logging autonomously")
            << "execute procedure p_log_fail" << "logged"
            << QStringLiteral("select count(*) as n from log where msg = 'procedure';");
        QTest::newRow("block logging autonomously")
            << "execute block as begin\n"
               "  in autonomous transaction do insert into log values ('block');\n"
               "  exception e_fail 'logged';\n"
               "end"
            << "logged" << QStringLiteral("select count(*) as n from log where msg = 'block';");
        // The text has 29 characters and the column takes 20. The generator has already advanced
        // when the value is refused, so it records the attempt although no row is stored.
        QTest::newRow("insert returning")
            << "insert into t (id, name) values (next value for g_ids, 'longer than twenty characters') returning id"
            << "string right truncation" << QStringLiteral("select gen_id(g_ids, 0) as n from rdb$database;");
    }
    void failedProcedureClassRunsOnce()
    {
        QFETCH(QString, statement);
        QFETCH(QString, shown);
        QFETCH(QString, seen);
        const std::string file = freshDatabase();
        Session s;
        s.connect(file);
        Shim::reset();
        s.run(statement);
        // Read before the session commits or closes anything, so what isql finds was left by the
        // failed execution itself.
        QCOMPARE(isqlOut(file, "set list on; " + seen.toStdString()), QStringLiteral("N 1"));
        QCOMPARE(s.boxes.count(), 1);
        const QString text = s.boxes.take();
        QVERIFY2(text.contains(shown), qPrintable(text));
        // Blocks and an insert with a returning clause are reported under the same class as a
        // procedure call, so all four rows take the path through isc_dsql_execute2.
        QCOMPARE(s.w->IBQuery1->statementClass(), 8);
        QCOMPARE(Shim::count("isc_dsql_prepare"), 1);
        // A single call rules out a repeat of the execution, for instance to collect an error
        // text; the repeat would double the side effects counted above.
        QCOMPARE(Shim::count("isc_dsql_execute2"), 1);
        QVERIFY(s.w->IBTransaction1->Active());
        QVERIFY(!s.w->IBQuery1->Active());
    }

    // Computed columns are known by the names the server gives: "low" and
    // LOW are two tables, each with a computed column named like the
    // other's plain one, and LOW's computed "b" is not its plain B. Tab
    // skips exactly each table's own computed columns, whichever is first.
    void computedColumnsByExactName_data()
    {
        QTest::addColumn<bool>("quotedFirst");
        QTest::newRow("quoted table first") << true;
        QTest::newRow("unquoted table first") << false;
    }
    void computedColumnsByExactName()
    {
        QFETCH(bool, quotedFirst);
        struct Select {
            QString sql;
            QList<QPoint> tabs;  // (row, column) after each Tab from the first cell
        };
        // Column b is computed here. From (0, 0) Tab passes over it to (1, 0); from there the only
        // cell left is computed too, so the second Tab stays where it is.
        const Select quoted{QStringLiteral("select a, b from \"low\" order by a"), {{1, 0}, {1, 0}}};
        // Columns 0 and 2 are computed here and column 1 is plain. Tab goes from (0, 0) to (0, 1),
        // then past "b" and the next row's a to (1, 1), and stays there. Treating "b" as B would
        // stop at column 2 or skip column 1.
        const Select plain{QStringLiteral("select a, b, \"b\" from LOW order by b"), {{0, 1}, {1, 1}, {1, 1}}};
        Session s;
        s.connect(freshDatabase());
        // Both selects run in one session, so anything remembered about the first table is still
        // there for the second. Running both orders shows a mix-up of the two names in either
        // direction.
        for (const Select& select : quotedFirst ? QList<Select>{quoted, plain} : QList<Select>{plain, quoted}) {
            s.run(select.sql);
            QCOMPARE(s.boxes.take(), QString());
            QCOMPARE(s.w->IBQuery1->rowCount(), 2);
            s.w->DBGrid1->setFocus();
            // The expected cells are counted from the first one, so a run that left the current
            // cell elsewhere has to fail here and not in the list below.
            QCOMPARE(s.w->DBGrid1->currentIndex(), s.w->DBGrid1->model()->index(0, 0));
            QList<QPoint> seen;
            for (qsizetype k = 0; k < select.tabs.size(); ++k) {
                QTest::keyClick(s.w->DBGrid1, Qt::Key_Tab);
                seen << QPoint(s.w->DBGrid1->currentIndex().row(), s.w->DBGrid1->currentIndex().column());
            }
            QCOMPARE(seen, select.tabs);
        }
    }

    // The component holds only the handle: after a typed COMMIT or ROLLBACK
    // it is active exactly when the client library left the handle set.
    void typedEndOfTransaction_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("statementClass");
        QTest::addColumn<QString>("seenAfter");
        // The row starts at 10 and the test sets it to 12, so the value seen by isql tells a real
        // commit from a real rollback.
        QTest::newRow("commit") << "COMMIT" << 10 << "V 12";
        QTest::newRow("rollback") << "ROLLBACK" << 11 << "V 10";
    }
    void typedEndOfTransaction()
    {
        QFETCH(QString, statement);
        QFETCH(int, statementClass);
        QFETCH(QString, seenAfter);
        const std::string file = freshDatabase();
        Session s;
        s.connect(file);
        s.run("update t set v = 12 where id = 1");
        // Kept to tell the old transaction from a new one in case the handle is still set after
        // the typed statement.
        const isc::TrHandle started = *s.w->IBTransaction1->handle();
        s.run(statement);
        QCOMPARE(s.boxes.count(), 0);
        QVERIFY(s.w->IBQuery1->Active());
        QCOMPARE(s.w->IBQuery1->statementClass(), statementClass);
        QCOMPARE(s.gridMode(), Mode::NoFields);
        QCOMPARE(valueOfV(file, 1), seenAfter);

        // The checks up to the last one hold for either behaviour of the client library: with the
        // handle left set it must be the same transaction, and with it cleared the component must
        // report itself inactive.
        const bool left = *s.w->IBTransaction1->handle() != 0;
        QCOMPARE(s.w->IBTransaction1->Active(), left);
        if (left)
            QCOMPARE(*s.w->IBTransaction1->handle(), started);
        Shim::reset();
        s.commit();
        // With the handle cleared there is nothing for "Commit" to act on, and the user is told so
        // in a box.
        QCOMPARE(s.boxes.take(), left ? QString() : QStringLiteral("Transaction is not active."));
        s.run("update t set v = v");
        QCOMPARE(s.boxes.count(), 0);
        // The run must start a transaction exactly when the typed statement ended the earlier one.
        // The record was reset after that statement, so an expected 1 is this start alone.
        QCOMPARE(Shim::count("isc_start_multiple"), left ? 0 : 1);
        QVERIFY(s.w->IBTransaction1->Active());
        // Firebird 3's client ends the transaction and clears the handle.
        QVERIFY(!left);
    }

    void statementsWithoutRows_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("statementClass");
        QTest::addColumn<QString>("execution");
        // Despite being a select, this is reported under class 12 and not 1. It is executed
        // without a cursor, so the grid shows no rows although the table has two.
        QTest::newRow("select for update") << "select id from t for update" << 12 << "isc_dsql_execute dialect=3 -> 0";
        // out=1 tells that an output area was passed for the returned values. They still do not
        // become fields of the query, as the checks on fields and row count show.
        QTest::newRow("procedure with values") << "execute procedure p_values" << 8
                                               << "isc_dsql_execute2 dialect=3 out=1 -> 0";
        QTest::newRow("data definition") << "create table t2 (x integer)" << 5 << "isc_dsql_execute dialect=3 -> 0";
        QTest::newRow("delete") << "delete from t where id = 2" << 4 << "isc_dsql_execute dialect=3 -> 0";
    }
    void statementsWithoutRows()
    {
        QFETCH(QString, statement);
        QFETCH(int, statementClass);
        QFETCH(QString, execution);
        Session s;
        s.connect(freshDatabase());
        Shim::reset();
        s.run(statement);
        QCOMPARE(s.boxes.count(), 0);
        QVERIFY(s.w->IBQuery1->Active());
        QCOMPARE(s.w->IBQuery1->statementClass(), statementClass);
        QVERIFY(s.w->IBQuery1->fields().empty());
        QCOMPARE(s.w->IBQuery1->rowCount(), 0);
        QCOMPARE(s.gridMode(), Mode::NoFields);
        // The grid's model keeps one column when the query has no fields, so a count of 0 is not
        // the sign of this state.
        QCOMPARE(s.w->DBGrid1->model()->columnCount(), 1);
        const QStringList calls = Shim::calls();
        QVERIFY2(calls.contains(execution), qPrintable(calls.join('\n')));
        // No cursor name and no fetch separate this path from that of a plain select, where both
        // calls take place.
        QCOMPARE(Shim::count("isc_dsql_set_cursor_name"), 0);
        QCOMPARE(Shim::count("isc_dsql_fetch"), 0);
        QCOMPARE(Shim::count("isc_dsql_describe_bind"), 0);  // no text of this run had markers

        // Closing the query makes no call for the statement; the next change
        // of the text releases it.
        Shim::reset();
        s.run("select id from t");
        // The list starts with the info call and not with a cursor close, because the statement
        // before had no cursor to close.
        QCOMPARE(Shim::serverNames().mid(0, 2), (QStringList{"isc_dsql_sql_info", "isc_dsql_free_statement"}));
        QCOMPARE(Shim::calls("isc_dsql_free_statement").first(), QStringLiteral("isc_dsql_free_statement 2 -> 0"));
    }

    void secondClickClosesTheCursorFirst()
    {
        Session s;
        s.connect(freshDatabase());
        s.run("select id, name from t");
        QCOMPARE(s.gridMode(), Mode::Rows);
        QCOMPARE(s.w->IBQuery1->rowCount(), 2);
        // Together with the count of 0 starts below, the unchanged handle shows that the second
        // click works in the transaction of the first.
        const isc::TrHandle started = *s.w->IBTransaction1->handle();
        Shim::reset();
        tests::click(s.w->Button1);  // the same text again
        QCOMPARE(s.boxes.count(), 0);
        // Guards the next line: first() on an empty list is not allowed.
        QVERIFY(!Shim::serverCalls().isEmpty());
        // Option 1 closes the cursor and keeps the statement, unlike option 2, which releases it.
        // The close has to come before the new prepare.
        QCOMPARE(Shim::serverCalls().first(), QStringLiteral("isc_dsql_free_statement 1 -> 0"));
        QCOMPARE(Shim::count("isc_dsql_prepare"), 1);  // prepared anew
        QCOMPARE(Shim::count("isc_start_multiple"), 0);
        QCOMPARE(Shim::count("isc_commit_transaction"), 0);
        QCOMPARE(*s.w->IBTransaction1->handle(), started);
        QCOMPARE(s.gridMode(), Mode::Rows);
        QCOMPARE(s.w->IBQuery1->rowCount(), 2);
    }

    // What a click asks of the server, in order, up to the grid's first
    // fetch.
    void callOrder()
    {
        Session s;
        s.connect(freshDatabase());
        // Markers once in the run, and the table looked up: the clicks below
        // describe markers and look nothing up.
        s.run("select id from t where :p is null");
        QCOMPARE(s.boxes.count(), 0);

        // How many fetches follow depends on what the grid asks for, so the list is cut at the
        // first one. Without a fetch the full list is returned, and the comparison then shows
        // where the run ended.
        auto untilFetch = [] {
            QStringList names = Shim::serverNames();
            const qsizetype fetch = names.indexOf(QStringLiteral("isc_dsql_fetch"));
            return fetch < 0 ? names : names.mid(0, fetch);
        };
        // The part of the order that both clicks below share. What comes before it differs: the
        // first releases an older statement, the second starts a transaction.
        const QStringList statement = {"isc_dsql_alloc_statement2", "isc_dsql_prepare",  "isc_dsql_sql_info",
                                       "isc_dsql_describe_bind",    "isc_dsql_describe", "isc_dsql_describe",
                                       "isc_dsql_execute2",         "isc_dsql_set_cursor_name", "isc_dsql_sql_info"};

        Shim::reset();
        s.run("select id, name from t");
        QCOMPARE(s.boxes.count(), 0);
        // The select before left an open cursor, so the run closes it first (option 1), asks for
        // information on the old statement and releases it (option 2), and then allocates the new
        // one.
        QCOMPARE(untilFetch(), QStringList({"isc_dsql_free_statement", "isc_dsql_sql_info", "isc_dsql_free_statement"})
                                   + statement);
        const QStringList calls = Shim::serverCalls();
        QCOMPARE(calls.mid(0, 3), (QStringList{"isc_dsql_free_statement 1 -> 0", "isc_dsql_sql_info items=17 -> 0",
                                               "isc_dsql_free_statement 2 -> 0"}));
        QVERIFY(calls.contains(QStringLiteral("isc_dsql_sql_info items=15 -> 0")));
        QCOMPARE(Shim::calls("isc_dsql_describe"),
                 QStringList(2, QStringLiteral("isc_dsql_describe dialect=3 -> 0")));
        QCOMPARE(Shim::calls("isc_dsql_describe_bind"), QStringList{"isc_dsql_describe_bind dialect=3 -> 0"});
        QCOMPARE(Shim::calls("isc_dsql_execute2"), QStringList{"isc_dsql_execute2 dialect=3 out=0 -> 0"});
        // Length 0 tells the library to read up to the terminating zero. A zero character inside
        // the text would end the statement early, which matches its refusal in
        // refusedBeforeTheServer.
        QVERIFY(Shim::calls("isc_dsql_prepare").first().startsWith(QStringLiteral("isc_dsql_prepare dialect=3 len=0 ")));
        const QString cursor = Shim::calls("isc_dsql_set_cursor_name").first();
        // The name is a GUID in braces: groups of 8, 4, 4, 4 and 12 hexadecimal digits. The value
        // differs between sessions, so the form is checked here and the value is kept for the
        // comparison at the end.
        QVERIFY2(QRegularExpression(QStringLiteral("^isc_dsql_set_cursor_name name=\\{[0-9A-Fa-f]{8}(-[0-9A-Fa-f]{4}){3}"
                                                   "-[0-9A-Fa-f]{12}\\} -> 0$"))
                     .match(cursor)
                     .hasMatch(),
                 qPrintable(cursor));

        // The first click after a "Conectar" starts the transaction instead
        // of releasing anything; the cursor keeps its name for the run.
        tests::click(s.w->BTCONECTA);
        QCOMPARE(s.boxes.count(), 0);
        Shim::reset();
        tests::click(s.w->Button1);
        QCOMPARE(s.boxes.count(), 0);
        // The list has no call to free a statement, so the reconnect must leave nothing behind for
        // this click to release.
        QCOMPARE(untilFetch(), QStringList{"isc_start_multiple"} + statement);
        QCOMPARE(Shim::calls("isc_start_multiple"), QStringList{"isc_start_multiple count=1 -> 0"});
        QCOMPARE(Shim::calls("isc_dsql_set_cursor_name").first(), cursor);
    }

    // Statements go in the connection's dialect, lowered by the attach.
    void dialectOfTheConnection()
    {
        const std::string file = fbtest::uniqueName("dialect1");
        fbtest::createDatabase(file, 1, "create table t (id integer, name varchar(10)); insert into t values (1, 'a');");
        Session s;
        s.connect(file);
        // The database was created in dialect 1, and the connection has to have taken that value
        // over before the statements below are sent.
        QCOMPARE(s.w->IBDatabase1->SQLDialect, 1);
        Shim::reset();
        // The marker makes the run describe its input as well, so that call's dialect is covered
        // along with those for the output.
        s.run("select id, name from t where :p is null");
        QCOMPARE(s.w->IBQuery1->rowCount(), 1);
        s.run("update t set id = id");
        QCOMPARE(s.boxes.count(), 0);
        int seen = 0;
        for (const QString& line : Shim::calls()) {
            const QString entry = line.section(QLatin1Char(' '), 0, 0);
            // The prefixes also match isc_dsql_describe_bind and isc_dsql_execute2; other recorded
            // calls are passed over.
            if (entry == QLatin1String("isc_dsql_prepare") || entry.startsWith(QLatin1String("isc_dsql_describe"))
                || entry.startsWith(QLatin1String("isc_dsql_execute"))) {
                // The blank after the number keeps a longer number that begins with 1 from
                // matching.
                QVERIFY2(line.contains(QLatin1String(" dialect=1 ")), qPrintable(line));
                ++seen;
            }
        }
        QVERIFY(seen >= 8);  // 2 prepares, 3 describes, 2 executions at least
    }

    // Every line break the text holds reaches the server as CR LF; a break
    // at the very end adds no line.
    void lineBreaks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sent");
        // Two lines, each with a CR LF of its own. The backslashes are doubled because the record
        // holds the escapes as visible characters.
        const QString one = QStringLiteral("select 1\\r\\nfrom t\\r\\n");
        QTest::newRow("LF") << "select 1\nfrom t" << one;
        QTest::newRow("CR") << "select 1\rfrom t" << one;
        QTest::newRow("CR LF") << "select 1\r\nfrom t" << one;
        QTest::newRow("final break") << "select 1\r\nfrom t\n" << one;
        // LF ends the first line and CR ends an empty second one, so the pair is not folded into a
        // single break as CR LF is.
        QTest::newRow("LF CR is two breaks") << "select 1\n\rfrom t" << "select 1\\r\\n\\r\\nfrom t\\r\\n";
        // The empty line in the middle is kept, while the CR at the end closes the last line
        // without adding another: three lines are sent.
        QTest::newRow("empty line kept") << "select 1\r\n\r\nfrom t\r" << "select 1\\r\\n\\r\\nfrom t\\r\\n";
    }
    void lineBreaks()
    {
        QFETCH(QString, text);
        QFETCH(QString, sent);
        Session s;
        s.connect(freshDatabase());
        Shim::reset();
        // The first pass sets the text on the query itself; the second goes through the memo,
        // which has its own handling of line breaks. Both must lead to the same prepared text.
        s.w->IBQuery1->setSQLText(text);
        s.w->IBQuery1->Open();
        QCOMPARE(preparedText(), sent);
        // The memo hands the same text over.
        s.w->IBQuery1->Close();
        // preparedText reads the first prepare in the record. Without this reset the last check
        // would read the direct run again and say nothing about the memo.
        Shim::reset();
        s.run(text);
        QCOMPARE(s.boxes.count(), 0);
        QCOMPARE(preparedText(), sent);
    }
};

TARVEL_TEST_MAIN(QueryTest)
#include "tst_query.moc"
