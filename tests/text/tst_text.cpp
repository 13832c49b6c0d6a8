// What reaches the server is what the user typed: "--" comments and quoted
// marker names as the server reads them, the memo's characters as the
// control holds them, and the locale's character set both ways. Written
// through the window, read back by isql as a second attachment (as OCTETS
// where bytes matter).
//
//   tst_text utf8     in a UTF-8 locale
//   tst_text latin1   in an ISO-8859-1 locale (LOCPATH, made by the suite)
//   tst_text title    prints the application's title, as UTF-8 in hex

#include "support/Session.h"

#include "Shim.h"
#include "rtl/Text.h"

#include <QTemporaryDir>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <unistd.h>

using tests::Session;

namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

const char kSetup[] =
    "create table w (id integer, v varchar(10));\n"
    "insert into w values (1, '10:30');\n"
    "insert into w values (2, 'a');\n"
    "insert into w values (3, 'b');\n"
    "create table t (id integer, v integer);\n"
    "insert into t values (1, 10);\n"
    "insert into t values (2, 20);\n"
    "create table ty (id integer, vw varchar(20) character set win1252, vu varchar(20) character set utf8,"
    " vn varchar(20));\n"
    "insert into ty (id, vw) values (5, 'old');\n";

std::string freshDatabase()
{
    const std::string file = fbtest::uniqueName("text");
    fbtest::createDatabase(file, 3, kSetup);
    return file;
}

// isql on a connection of the given character set.
QString isqlIn(const char* charset, const std::string& file, const std::string& sql)
{
    const std::string input = std::string("set names ") + charset + ";\nconnect '" + fbtest::serverPath(file)
                              + "' user '" + fbtest::user() + "' password '" + fbtest::password() + "';\n"
                              + "set list on;\n" + sql;
    return q(fbtest::isql(file, input)).simplified();
}

// The bytes the server holds for one column of ty, in hex.
QString octets(const std::string& file, const char* column, int id)
{
    return isqlIn("NONE", file,
                  std::string("select cast(") + column + " as varchar(80) character set octets) x from ty where id = "
                      + std::to_string(id) + ";")
        .section(QLatin1Char(' '), 1);
}

// The test client library's record as bytes: Shim::record() reads it as
// UTF-8.
QByteArray rawRecord()
{
    void* h = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!h)
        return QByteArray();
    const auto record = reinterpret_cast<fbshim_record_fn>(dlsym(h, "fbshim_record"));
    const QByteArray out = record ? QByteArray(record()) : QByteArray();
    dlclose(h);
    return out;
}

void commit(Session& s)
{
    s.commit();
    QCOMPARE(s.boxes.take(), QString());
}

} // namespace

class TextUtf8Test : public QObject {
    Q_OBJECT
    std::string file;

private slots:
    void initTestCase()
    {
        QVERIFY2(Shim::available() || Shim::load(), "the test client library is not the one loaded");
        QVERIFY2(rtl::narrowIsUtf8(), rtl::narrowCodeset().constData());
    }

    void init()
    {
        file = freshDatabase();
        Shim::reset();
    }

    // The apostrophe and the colon of the comment open nothing, so the real
    // literal's ":30" stays text.
    void lineCommentLeavesTheLiteralAlone()
    {
        Session s;
        s.connect(file);
        s.run("update w set v = 'done' -- don't touch the 10:30 slot\nwhere v <> '10:30'");
        QCOMPARE(s.boxes.take(), QString());
        commit(s);
        QCOMPARE(isqlIn("NONE", file, "select id, v from w order by id;"),
                 QStringLiteral("ID 1 V 10:30 ID 2 V done ID 3 V done"));
    }

    void lineCommentsAreSentAsComments_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::newRow("apostrophe") << "select 1 from rdb$database -- it's a comment";
        QTest::newRow("colon and blank") << "-- note: a colon\nselect 1 from rdb$database";
    }
    void lineCommentsAreSentAsComments()
    {
        QFETCH(QString, memo);
        Session s;
        s.connect(file);
        s.run(memo);
        QCOMPARE(s.boxes.take(), QString());
        QCOMPARE(s.rows(), 1);
        QCOMPARE(s.cell(0, 0), QStringLiteral("1"));
    }

    // Once a statement has had markers, an unclosed quoted name must not
    // run as a statement with a marker sent as NULL.
    void unclosedQuotedMarkerNameSendsNothing()
    {
        Session s;
        s.connect(file);
        s.run("update t set v = 1 where id = :id");
        QCOMPARE(s.boxes.take(), QString());
        Shim::reset();
        s.run("update t set v = :\"abc");
        QCOMPARE(s.boxes.take(), QStringLiteral("SQL Parse Error:\r\n\r\nEOF in string detected."));
        QCOMPARE(Shim::count("isc_dsql_prepare"), 0);
        QCOMPARE(Shim::count("isc_dsql_execute"), 0);
        commit(s);
        QCOMPARE(isqlIn("NONE", file, "select v from t order by id;"), QStringLiteral("V 10 V 20"));
    }

    // Only the memo's own line breaks change: a no-break space and a line
    // separator go as they are.
    void memoCharactersGoAsHeld()
    {
        Session s;
        s.connect(file);
        s.run(QStringLiteral("insert into ty (id, vn) values (1, 'a") + QChar(0x00A0) + QLatin1Char('b')
              + QChar(QChar::LineSeparator) + QLatin1Char('c') + QChar(QChar::ParagraphSeparator)
              + QStringLiteral("d')"));
        QCOMPARE(s.boxes.take(), QString());
        commit(s);
        QCOMPARE(octets(file, "vn", 1), QStringLiteral("61C2A062E280A8630D0A64"));
    }

    // The server converts to each column's set; a NONE column keeps the
    // bytes as sent.
    void columnsGetTheirOwnSets()
    {
        Session s;
        s.connect(file);
        s.run(QStringLiteral("insert into ty (id, vw, vu, vn) values (1, 'Ação é ótima', 'Ação € ✓', 'Ação')"));
        QCOMPARE(s.boxes.take(), QString());
        commit(s);
        QCOMPARE(isqlIn("UTF8", file, "select vw, vu, vn from ty where id = 1;"),
                 QStringLiteral("VW Ação é ótima VU Ação € ✓ VN Ação"));
        QCOMPARE(octets(file, "vw", 1), QStringLiteral("41E7E36F20E920F374696D61"));
        QCOMPARE(octets(file, "vu", 1), QStringLiteral("41C3A7C3A36F20E282AC20E29C93"));
        QCOMPARE(octets(file, "vn", 1), QStringLiteral("41C3A7C3A36F"));
    }

    void characterTheColumnCannotHoldIsTheServersError()
    {
        Session s;
        s.connect(file);
        s.run(QStringLiteral("update ty set vw = 'Āb' where id = 5"));
        QCOMPARE(s.boxes.take(), QStringLiteral("arithmetic exception, numeric overflow, or string truncation\r\n"
                                                "Cannot transliterate character between character sets."));
        commit(s);
        QCOMPARE(octets(file, "vw", 5), QStringLiteral("6F6C64"));
    }

    void rowsWrittenByOthersShowRight()
    {
        isqlIn("UTF8", file, "update ty set vw = 'Ação é ótima', vn = x'41C3A7C3A36F' where id = 5;");
        Session s;
        s.connect(file);
        s.run("select vw, vn from ty where id = 5");
        QCOMPARE(s.boxes.take(), QString());
        QCOMPARE(s.rowTexts(0), (QStringList{QStringLiteral("Ação é ótima"), QStringLiteral("Ação")}));
    }
};

class TextLatin1Test : public QObject {
    Q_OBJECT
    std::string file;

private slots:
    void initTestCase()
    {
        QVERIFY2(Shim::available() || Shim::load(), "the test client library is not the one loaded");
        QCOMPARE(rtl::narrowCodeset(), QByteArray("ISO-8859-1"));
    }

    void init()
    {
        file = freshDatabase();
        Shim::reset();
    }

    // The path reaches the client library as the bytes the system's own
    // tools in this locale give that name (the record keeps them raw).
    void typedPathInTheLocalesBytes()
    {
        Session s;
        s.fill(q(fbtest::serverPath("n")) + QStringLiteral("ão.fdb"), q(fbtest::user()), q(fbtest::password()));
        Shim::reset();
        tests::click(s.w->BTCONECTA);
        s.boxes.take();  // no such file; only what was sent matters here
        const QByteArray sent = QByteArray("path=") + QByteArray::fromStdString(fbtest::serverPath("n\xE3o.fdb"));
        const QByteArray record = rawRecord();
        QVERIFY2(record.contains(sent + " pathlen="), record.left(record.indexOf('\n')).toHex(' ').constData());
    }

    // The statement goes in Latin-1 and the connection says so: the UTF8
    // column gets UTF-8, the NONE column the locale's own bytes.
    void statementInTheLocalesBytes()
    {
        Session s;
        s.connect(file);
        s.run(QStringLiteral("insert into ty (id, vw, vu, vn) values (1, 'Ação', 'Ação', 'Ação')"));
        QCOMPARE(s.boxes.take(), QString());
        commit(s);
        QCOMPARE(octets(file, "vw", 1), QStringLiteral("41E7E36F"));
        QCOMPARE(octets(file, "vu", 1), QStringLiteral("41C3A7C3A36F"));
        QCOMPARE(octets(file, "vn", 1), QStringLiteral("41E7E36F"));
    }

    void characterTheLocaleCannotHoldIsRefused()
    {
        Session s;
        s.connect(file);
        Shim::reset();
        s.run(QStringLiteral("insert into ty (id, vn) values (2, '€')"));
        QCOMPARE(s.boxes.take(),
                 QStringLiteral("The SQL statement holds a character that the system's character set cannot represent."));
        QCOMPARE(Shim::count("isc_dsql_prepare"), 0);
        commit(s);
        QCOMPARE(isqlIn("NONE", file, "select count(*) from ty where id = 2;"), QStringLiteral("COUNT 0"));
    }

    void cellsInTheLocalesSet()
    {
        isqlIn("UTF8", file, "update ty set vw = 'Ação', vn = x'41E7E36F' where id = 5;");
        Session s;
        s.connect(file);
        s.run("select vw, vn from ty where id = 5");
        QCOMPARE(s.boxes.take(), QString());
        QCOMPARE(s.rowTexts(0), (QStringList{QStringLiteral("Ação"), QStringLiteral("Ação")}));
    }

    // The title comes from the program file's name, in the locale's bytes.
    void titleFromTheProgramFilesName()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::string copy = dir.path().toStdString() + "/T\xC1RVEL.bin";
        // The toolkit's own file names are UTF-8: it could not remove this one.
        struct Removed {
            std::string path;
            ~Removed() { std::filesystem::remove(path); }
        } removed{copy};
        std::filesystem::copy_file("/proc/self/exe", copy);
        std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
        FILE* child = popen(("'" + copy + "' title").c_str(), "r");
        QVERIFY(child);
        char line[256] = {};
        const bool read = std::fgets(line, sizeof line, child) != nullptr;
        QCOMPARE(pclose(child), 0);
        QVERIFY(read);
        QCOMPARE(QString::fromUtf8(QByteArray::fromHex(QByteArray(line).trimmed())), QStringLiteral("Tárvel"));
    }
};

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "utf8" && mode != "latin1" && mode != "title") {
        std::fprintf(stderr, "usage: %s utf8|latin1|title [test options]\n", argv[0]);
        return 2;
    }
    // The mode is ours, not the test library's.
    for (int i = 1; i + 1 < argc; ++i)
        argv[i] = argv[i + 1];
    --argc;
    app::TApplication::blockStopSignals();
    app::TApplication application(argc, argv);
    if (mode == "title") {
        std::printf("%s\n", application.Title().toUtf8().toHex().constData());
        return 0;
    }
    QTEST_SET_MAIN_SOURCE_PATH
    if (mode == "utf8") {
        TextUtf8Test t;
        return QTest::qExec(&t, argc, argv);
    }
    TextLatin1Test t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_text.moc"
