// "Conectar" against the private server, through the test client library so
// that its record shows what the server received and a call can fail on cue.

#include "support/Session.h"

#include "FbTestEnv.h"
#include "Shim.h"
#include "db/ParamBlock.h"

using tests::Session;

namespace {

// Joins a database file name to the private server's location. The result is the exact text put in
// the path box, so tests can also measure its bytes against what the attach call received.
QString path(const std::string& file)
{
    return QString::fromStdString(fbtest::serverPath(file));
}

QString sysdba()
{
    return QString::fromStdString(fbtest::user());
}

QString secret()
{
    return QString::fromStdString(fbtest::password());
}

} // namespace

// The two databases are made once in initTestCase and shared by the tests that connect.
// connectsAndShowsIt commits NAME = 'again' into the dialect 3 one, so a test added after it can't
// count on finding 'um'. Each connecting test builds its own Session, so labels, Params and
// SQLDialect start fresh.
class ConnectTest : public QObject {
    Q_OBJECT

    std::string db3_;
    // Holds the dialect 1 database; db3_ holds the dialect 3 one.
    std::string db1_;

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the test functions, which would otherwise read a
        // record that was never kept.
        QVERIFY(Shim::load());
        db3_ = fbtest::uniqueName("connect3");
        db1_ = fbtest::uniqueName("connect1");
        fbtest::createDatabase(db3_, 3, "CREATE TABLE T (ID INTEGER, NAME VARCHAR(20)); INSERT INTO T VALUES (1, 'um');");
        fbtest::createDatabase(db1_, 1, "CREATE TABLE T (ID INTEGER);");
    }

    // Qt Test calls this before each test function and each data row, so calls recorded by one
    // test can't be counted by the next.
    void init() { Shim::reset(); }

    void connectsAndShowsIt()
    {
        Session s;
        // Emptied again once the session exists, so the exact call list compared below starts at
        // the click.
        Shim::reset();
        s.fill(path(db3_), sysdba(), secret());
        tests::click(s.w->BTCONECTA);
        QCOMPARE(s.boxes.count(), 0);
        QVERIFY(s.w->IBDatabase1->Connected());
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));
        QCOMPARE(s.w->IBDatabase1->Params(),
                 QStringList({QStringLiteral("user_name=") + sysdba(), QStringLiteral("password=") + secret()}));
        // A closed connection is only opened: no detach, no commit.
        QCOMPARE(Shim::serverNames(), QStringList({"isc_attach_database", "isc_database_info"}));
        // value(0) gives an empty string when no attach was recorded, so the check fails with a
        // message instead of reading past the list.
        const QString attach = Shim::calls("isc_attach_database").value(0);
        // The length is counted in UTF-8 bytes, not characters. The blank after the number in the
        // pattern stops a length of 4 from matching 45.
        const QByteArray pathBytes = path(db3_).toUtf8();
        QVERIFY2(attach.contains(QStringLiteral("pathlen=%1 ").arg(pathBytes.size())), qPrintable(attach));
        // Built from the component's own Params, so this only proves that the block reaches the
        // client library unchanged; its layout is checked by parameterBlock.
        const QByteArray dpb = db::buildDpb(s.w->IBDatabase1->Params());
        QVERIFY2(attach.contains(QStringLiteral("dpb=") + QString::fromLatin1(dpb.toHex())), qPrintable(attach));
        QCOMPARE(Shim::calls("isc_database_info").value(0).section(' ', 1, 1), QStringLiteral("items=3e"));
        QCOMPARE(s.w->IBDatabase1->DBSQLDialect, 3);
        QCOMPARE(s.w->IBDatabase1->SQLDialect, 3);

        // Connecting again closes first, committing the work left open.
        s.w->SQL->setPlainText(QStringLiteral("UPDATE T SET NAME = 'again' WHERE ID = 1"));
        // The update runs but isn't committed, which leaves both a statement and a transaction for
        // the next click to close.
        tests::click(s.w->Button1);
        QCOMPARE(s.boxes.count(), 0);
        Shim::reset();
        tests::click(s.w->BTCONECTA);
        QCOMPARE(s.boxes.count(), 0);
        // Only the first five calls are compared, up to the new attach. The order matters: the
        // statement is freed, then the work committed, and only then is the connection detached.
        QCOMPARE(Shim::serverNames().mid(0, 5), QStringList({"isc_dsql_sql_info", "isc_dsql_free_statement",
                                                             "isc_commit_transaction", "isc_detach_database",
                                                             "isc_attach_database"}));
        // Read outside the form's own transaction, so the new value shows only if the close really
        // committed it.
        QVERIFY(QString::fromStdString(fbtest::isql(db3_, "SELECT NAME FROM T;")).contains("again"));
        QVERIFY(!s.w->IBTransaction1->Active());
    }

    // The label is written only by a successful click. A failed one leaves it alone, so it tells
    // the last success and can read "CONECTADO" while Connected() is false.
    void wrongPasswordKeepsTheLabel()
    {
        Session s;
        // A prefix on the real password gives a value that can't equal it, whatever the
        // environment supplies.
        s.fill(path(db3_), sysdba(), QStringLiteral("wrong") + secret());
        tests::click(s.w->BTCONECTA);
        QCOMPARE(s.boxes.count(), 1);
        // The server's one line for a refused login; its final "." is taken
        // off with the error and put back by the box.
        QCOMPARE(s.boxes.take(), QStringLiteral("Your user name and password are not defined. Ask your database "
                                                "administrator to set up a Firebird login."));
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("NÃO CONECTADO"));
        QVERIFY(!s.w->IBDatabase1->Connected());

        // After a working connection, a failed one leaves "CONECTADO".
        s.fill(path(db3_), sysdba(), secret());
        tests::click(s.w->BTCONECTA);
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));
        s.fill(path(db3_), sysdba(), QStringLiteral("nope"));
        tests::click(s.w->BTCONECTA);
        // The first box was removed by take(), so this one belongs to the second failure.
        QCOMPARE(s.boxes.count(), 1);
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));
        // The working connection was closed before the new attach was tried, so its failure leaves
        // none open.
        QVERIFY(!s.w->IBDatabase1->Connected());
        // The click's values stay for the next implicit connect.
        QCOMPARE(s.w->IBDatabase1->Params().value(1), QStringLiteral("password=nope"));
    }

    void emptyAndBlankPaths()
    {
        Session s;
        s.fill(path(db3_), sysdba(), secret());
        tests::click(s.w->BTCONECTA);
        QVERIFY(s.w->IBDatabase1->Connected());
        s.fill(QString(), sysdba(), secret());
        Shim::reset();
        tests::click(s.w->BTCONECTA);
        QCOMPARE(s.boxes.take(), QStringLiteral("Database name is missing."));
        QVERIFY(!s.w->IBDatabase1->Connected());
        // The old connection is detached before the name is looked at, and an empty name stops the
        // click before an attach. No commit appears because no transaction was started.
        QCOMPARE(Shim::serverNames(), QStringList({"isc_detach_database"}));
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));

        // Blanks are a path like any other: the client library answers.
        s.fill(QStringLiteral("   "), sysdba(), secret());
        tests::click(s.w->BTCONECTA);
        QCOMPARE(s.boxes.count(), 1);
        // The wording comes from the client library, so the test only asks for some text other
        // than the form's own message.
        QVERIFY(!s.boxes.lastText().isEmpty());
        QVERIFY(s.boxes.lastText() != QStringLiteral("Database name is missing."));
        QVERIFY(Shim::calls("isc_attach_database").last().contains(QStringLiteral("pathlen=3 ")));
    }

    // SQLDialect drops to the database's dialect when that is lower and isn't raised again: 3
    // becomes 1 at the first database and stays 1 at the second, though DBSQLDialect goes back to
    // 3.
    void dialectOneLowersForTheRun()
    {
        Session s;
        s.fill(path(db1_), sysdba(), secret());
        tests::click(s.w->BTCONECTA);
        QCOMPARE(s.boxes.count(), 0);
        QCOMPARE(s.w->IBDatabase1->DBSQLDialect, 1);
        QCOMPARE(s.w->IBDatabase1->SQLDialect, 1);
        s.fill(path(db3_), sysdba(), secret());
        tests::click(s.w->BTCONECTA);
        QCOMPARE(s.boxes.count(), 0);
        QCOMPARE(s.w->IBDatabase1->DBSQLDialect, 3);
        QCOMPARE(s.w->IBDatabase1->SQLDialect, 1);
        Shim::reset();
        s.w->SQL->setPlainText(QStringLiteral("SELECT ID FROM T"));
        tests::click(s.w->Button1);
        // The lowered value is what statements are prepared with, even against the dialect 3
        // database.
        QVERIFY(Shim::calls("isc_dsql_prepare").value(0).contains(QStringLiteral("dialect=1 ")));
    }

    void failedDetachKeepsTheConnection()
    {
        Session s;
        s.fill(path(db3_), sysdba(), secret());
        tests::click(s.w->BTCONECTA);
        s.w->LBCONECTADO->setCaption(QStringLiteral("NÃO CONECTADO"));  // shows the label is not written
        // The count runs from this call on: the next detach fails, and later ones go through.
        Shim::failNth("isc_detach_database", 1, 335544324);
        tests::click(s.w->BTCONECTA);
        QCOMPARE(s.boxes.count(), 1);
        QVERIFY(s.w->IBDatabase1->Connected());
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("NÃO CONECTADO"));
        // The single attach is from the first click. The failed close ended the second click
        // before it could attach again.
        QCOMPARE(Shim::count("isc_attach_database"), 1);
        // The next click tries the close again.
        s.boxes.take();
        tests::click(s.w->BTCONECTA);
        QCOMPARE(s.boxes.count(), 0);
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("CONECTADO"));
    }

    void dialectRequestFailures()
    {
        Session s;
        s.fill(path(db1_), sysdba(), secret());
        // Any other failure leaves the connection open, the dialect as it was.
        Shim::failNth("isc_database_info", 1, 335544324);
        try {
            // Called directly, not through tests::click, so the exception reaches the test with
            // its type instead of ending as a box text.
            s.w->BTCONECTAClick(nullptr);
            QFAIL("no error");
        } catch (const rtl::EIBInterBaseError&) {
        }
        // The attach had already succeeded when the dialect request failed, and SQLDialect keeps
        // its starting 3 because no answer came to lower it.
        QVERIFY(s.w->IBDatabase1->Connected());
        QCOMPARE(s.w->IBDatabase1->SQLDialect, 3);
        // A lost link closes it first.
        Shim::failNth("isc_database_info", 1, 335544726);
        try {
            // This call first closes the connection left open above and attaches anew; the failure
            // then hits the new connection's dialect request.
            s.w->BTCONECTAClick(nullptr);
            QFAIL("no error");
        } catch (const rtl::EIBInterBaseError&) {
        }
        QVERIFY(!s.w->IBDatabase1->Connected());
        // Both errors left the handler before the label was written, although both attaches had
        // succeeded.
        QCOMPARE(s.w->LBCONECTADO->text(), QStringLiteral("NÃO CONECTADO"));
        tests::click(s.w->BTCONECTA);
        QCOMPARE(s.boxes.count(), 0);
        QCOMPARE(s.w->IBDatabase1->SQLDialect, 1);
    }

    void roleErrorForSqlCode551()
    {
        Session s;
        s.fill(path(db3_), sysdba(), secret());
        // 335544352: no permission, SQLCODE -551.
        Shim::failNth("isc_attach_database", 1, 335544352);
        try {
            // Only the role error is caught. It doesn't derive from EIBInterBaseError, so that
            // type would escape and fail the test.
            s.w->BTCONECTAClick(nullptr);
            QFAIL("no error");
        } catch (const rtl::EIBInterBaseRoleError& e) {
            QCOMPARE(e.sqlCode(), -551);
            QCOMPARE(e.ibErrorCode(), 335544352);
        }
        QVERIFY(!s.w->IBDatabase1->Connected());
    }

    // Each value is stored with a one-byte length in front of its bytes, and an empty value is
    // still written, with length 00. The user "a=b" gets 03, "é" gets 02 for its two UTF-8 bytes,
    // and 255 characters get ff, the largest length one byte can hold.
    void parameterBlock_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("block");
        QTest::newRow("empty") << "" << "" << QByteArray::fromHex("011c001d00300455544638");
        QTest::newRow("equals in name") << "a=b" << "p" << QByteArray::fromHex("011c03613d621d0170300455544638");
        QTest::newRow("blanks kept") << " u " << "" << QByteArray::fromHex("011c032075201d00300455544638");
        QTest::newRow("bytes not characters") << "é" << "" << QByteArray::fromHex("011c02c3a91d00300455544638");
        QTest::newRow("255 bytes") << QString(255, 'x') << "" << QByteArray::fromHex("011cff") + QByteArray(255, 'x')
                                                                      + QByteArray::fromHex("1d00300455544638");
    }
    void parameterBlock()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QByteArray, block);
        // Each entry is split at its first "=", so "user_name=a=b" keeps "a=b" as the value.
        QCOMPARE(db::buildDpb({QStringLiteral("user_name=") + user, QStringLiteral("password=") + password}), block);
    }

    void overlongValuesAreRefusedBeforeTheServer()
    {
        Session s;
        // Each case is one byte over a limit: 255 for a user or password, 32767 for a path. The
        // accented cases reach it with half the characters, 128 x 2 = 256 and 16384 x 2 = 32768,
        // so a check that counted characters would let them pass.
        const struct {
            QString caminho, user, password;
        } cases[] = {
            {path(db3_), QString(256, 'u'), secret()},
            {path(db3_), sysdba(), QString(128, QChar(0xE9))},  // 256 bytes in UTF-8
            {QString(32768, 'p'), sysdba(), secret()},
            {QString(16384, QChar(0xE9)), sysdba(), secret()},  // 32768 bytes
        };
        for (const auto& c : cases) {
            s.fill(c.caminho, c.user, c.password);
            Shim::reset();
            try {
                s.w->BTCONECTAClick(nullptr);
                QFAIL("no error");
            } catch (const rtl::EIBClientError& e) {
                // The cases mix both limits, so either number is accepted in the message.
                QVERIFY(e.message().contains(QStringLiteral("255")) || e.message().contains(QStringLiteral("32767")));
            }
            QCOMPARE(Shim::count("isc_attach_database"), 0);
        }
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in a source file,
// not in a header.
TARVEL_TEST_MAIN(ConnectTest)
#include "tst_connect.moc"
