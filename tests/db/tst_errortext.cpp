// The text of a database error as the box shows it: the client library's
// lines joined by CR LF, each cut at 20,480 characters, read through the
// entry that is told the buffer's size when the library has it and through
// the older one otherwise. ERRORTEXT_ENTRY names the entry the loaded
// library variant should be read through.

#include "QueryKit.h"

using namespace querykit;

namespace {

QString expectedEntry()
{
    return qEnvironmentVariable("ERRORTEXT_ENTRY", QStringLiteral("fb_interpret"));
}

} // namespace

class ErrorTextTest : public QObject {
    Q_OBJECT

    std::string file;

    // Texts come through the expected entry alone.
    void verifyEntry()
    {
        const QString other = expectedEntry() == QLatin1String("fb_interpret") ? QStringLiteral("isc_interprete")
                                                                                 : QStringLiteral("fb_interpret");
        QVERIFY(Shim::count(expectedEntry().toLatin1().constData()) > 0);
        QCOMPARE(Shim::count(other.toLatin1().constData()), 0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(Shim::available() || Shim::load(), "the test client library is not the one loaded");
        file = fbtest::uniqueName("errortext");
        fbtest::createDatabase(file, 3, "create table t (id integer);");
    }

    void serverErrorLines()
    {
        Session s;
        s.connect(file);
        Shim::reset();
        s.run("select nothing from t");
        QCOMPARE(s.boxes.take(), QStringLiteral("Dynamic SQL Error\r\nSQL error code = -206\r\nColumn unknown\r\n"
                                                "NOTHING\r\nAt line 1, column 8."));
        verifyEntry();
    }

    // A line longer than the limit: told the size, the library writes the
    // limit's worth and marks the cut with "..."; the older entry writes a
    // shorter line of its own. The final "." goes by the error text's rule.
    void longLineIsCut()
    {
        Session s;
        s.connect(file);
        const QByteArray line(30000, 'x');
        Shim::reset();
        Shim::failNth("isc_dsql_prepare", 1, {1, 335544382, 2, intptr_t(line.constData()), 0});  // "%s"
        s.run("select id from t");
        const QString text = s.boxes.take();
        const qsizetype written = text.size() + 1;  // before the final "." was removed
        QCOMPARE(text, QString(written - 3, QLatin1Char('x')) + QStringLiteral(".."));
        if (expectedEntry() == QLatin1String("fb_interpret"))
            QCOMPARE(written, 20480);
        else
            QVERIFY(written > 3 && written <= 20480);
        verifyEntry();
    }
};

TARVEL_TEST_MAIN(ErrorTextTest)
#include "tst_errortext.moc"
