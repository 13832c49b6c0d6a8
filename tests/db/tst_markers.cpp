// The marker rule: what the server receives for a typed text, which names
// the markers carry, and which texts are refused before anything is sent.

#include "db/MarkerScanner.h"
#include "rtl/Exceptions.h"

#include <QTest>

// Feeds typed texts to db::scanMarkers and compares the text it gives back for the server, the
// marker names and, for a refused text, the exception's message. scan_data holds the cases as rows
// and scan runs once per row, so a new case needs a row and no code. The error column decides the
// outcome: empty means the text must be accepted, otherwise the scan must throw. In rows that
// expect an error the sent and names columns stay empty and are not compared.
class MarkersTest : public QObject {
    Q_OBJECT

private slots:
    void scan_data()
    {
        // The types declared here have to match the QFETCH lines in scan, and the values of a row
        // follow this order; a mismatch shows up when the test runs, not when it compiles.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        // One entry per marker in order of appearance, so entry i belongs to the i-th "?" of the
        // sent text.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("error");  // empty: no parse error

        const QString none;
        const QString nameExpected = QStringLiteral("Parameter name expected");

        // A name keeps its case and may hold digits, "_" and "$": ":B_2$" gives B_2$, and the CR
        // after it ends the name.
        QTest::newRow("colon names in plain text")
            << "select * from t where a = :a and b = :B_2$\r\n"
            << "select * from t where a = ? and b = ?\r\n" << QStringList{"a", "B_2$"} << none;
        QTest::newRow("question mark with a name") << "a = ?x1\r\n" << "a = ?\r\n" << QStringList{"x1"} << none;
        // The server's markers are positional, so a repeated name is listed again rather than
        // merged: two "?" need two entries.
        QTest::newRow("shared name gives two markers") << ":a + :a\r\n" << "? + ?\r\n" << QStringList{"a", "a"} << none;
        QTest::newRow("no markers, text unchanged") << "select 1 from t\r\n" << "select 1 from t\r\n" << QStringList{}
                                                    << none;
        QTest::newRow("colon inside a literal") << "select 'a:b' from t\r\n" << "select 'a:b' from t\r\n"
                                                << QStringList{} << none;
        QTest::newRow("doubled apostrophes stay in the run")
            << "select 'it''s :x' || :y\r\n" << "select 'it''s :x' || ?\r\n" << QStringList{"y"} << none;
        QTest::newRow("double-quoted name holds a colon")
            << "select \"col:x\", \"a\"\":b\" from t\r\n" << "select \"col:x\", \"a\"\":b\" from t\r\n"
            << QStringList{} << none;
        // Were the lone apostrophe or quote in the comment to open a string, the scan would run to
        // the end of the text and refuse it.
        QTest::newRow("comment hides markers and quotes")
            << "/* :x 'q \" */ :y\r\n" << "/* :x 'q \" */ ?\r\n" << QStringList{"y"} << none;
        // The slash of "*/" is read again in the plain state, where "/*"
        // opens a second comment.
        QTest::newRow("comment end slash is read again")
            << "/* a */* :b */ :c\r\n" << "/* a */* :b */ ?\r\n" << QStringList{"c"} << none;
        QTest::newRow("quoted marker name") << "where x = :\"my name\" and y = 1\r\n" << "where x = ? and y = 1\r\n"
                                            << QStringList{"my name"} << none;
        // The CR LF stays inside the name, which is four characters long here; scanning resumes at
        // "+1" after the closing quote.
        QTest::newRow("quoted name spans a line break")
            << "x = :\"a\r\nb\"+1\r\n" << "x = ?+1\r\n" << QStringList{"a\r\nb"} << none;
        // The character that ends a name is copied without being interpreted. Here that is the
        // apostrophe; read normally, it would open a string that has no end.
        QTest::newRow("character after a name opens no string")
            << "x = :a'b\r\n" << "x = ?'b\r\n" << QStringList{"a"} << none;
        // The slash is the copied character, so the "*" that follows stands alone and opens
        // nothing.
        QTest::newRow("character after a name opens no comment")
            << "x = :a/* b\r\n" << "x = ?/* b\r\n" << QStringList{"a"} << none;
        QTest::newRow("character after a quoted name is not read")
            << "x = :\"n\"'\r\n" << "x = ?'\r\n" << QStringList{"n"} << none;
        // The second colon is the character that ended the name "a", so "b" is plain text and the
        // list holds one name.
        QTest::newRow("colon right after a name is copied") << ":a:b\r\n" << "?:b\r\n" << QStringList{"a"} << none;
        QTest::newRow("marker right after a literal") << "'x':a\r\n" << "'x'?\r\n" << QStringList{"a"} << none;
        // The server reads "--" to the end of the line as a comment.
        QTest::newRow("line comment hides a colon and an apostrophe")
            << "update w set v = 'done' -- don't touch the 10:30 slot\r\nwhere v <> '10:30'\r\n"
            << "update w set v = 'done' -- don't touch the 10:30 slot\r\nwhere v <> '10:30'\r\n" << QStringList{}
            << none;
        // Outside a comment both characters would be refused here, as neither is followed by a
        // name.
        QTest::newRow("line comment hides a question mark")
            << "select 1 -- ? and :\r\nfrom t\r\n" << "select 1 -- ? and :\r\nfrom t\r\n" << QStringList{} << none;
        QTest::newRow("marker on the line after a line comment")
            << "select 1 -- it's\r\nfrom t where a = :a\r\n" << "select 1 -- it's\r\nfrom t where a = ?\r\n"
            << QStringList{"a"} << none;
        QTest::newRow("line comment ends at a lone line feed") << "-- 'x\n:a" << "-- 'x\n?" << QStringList{"a"}
                                                               << none;
        // Reaching the end of the text is an error inside a string or a block comment, but an
        // ordinary end for a line comment.
        QTest::newRow("line comment at the very end needs no line break")
            << "select 1 -- no end: '" << "select 1 -- no end: '" << QStringList{} << none;
        QTest::newRow("line comment hides a comment opener")
            << "-- /* x\r\n:a\r\n" << "-- /* x\r\n?\r\n" << QStringList{"a"} << none;
        QTest::newRow("one hyphen starts nothing") << "select 1 - :a\r\n" << "select 1 - ?\r\n" << QStringList{"a"}
                                                   << none;
        QTest::newRow("hyphens inside a literal") << "select '--' || :a\r\n" << "select '--' || ?\r\n"
                                                  << QStringList{"a"} << none;
        QTest::newRow("hyphens inside a comment") << "/* -- */ :a\r\n" << "/* -- */ ?\r\n" << QStringList{"a"}
                                                  << none;
        // The first hyphen is the copied character, which leaves a single one before the blank. No
        // line comment begins, and :b is a marker.
        QTest::newRow("hyphen right after a name is not read")
            << ":a-- :b\r\n" << "?-- ?\r\n" << QStringList{"a", "b"} << none;

        QTest::newRow("two colons") << "select a::b from t\r\n" << "" << QStringList{} << nameExpected;
        QTest::newRow("question mark and blank") << "where a = ? \r\n" << "" << QStringList{} << nameExpected;
        QTest::newRow("question mark and comma") << "values (?,1)\r\n" << "" << QStringList{} << nameExpected;
        QTest::newRow("question mark at line end") << "where a = ?\r\n" << "" << QStringList{} << nameExpected;
        QTest::newRow("colon and parenthesis") << "values (:)\r\n" << "" << QStringList{} << nameExpected;
        QTest::newRow("colon at the very end") << "where a = :" << "" << QStringList{} << nameExpected;
        // A name has to start with an ASCII letter or a quote in the accepted rows; an accented
        // letter counts as no name at all.
        QTest::newRow("colon and a non-ASCII letter") << QString::fromUtf8("a = :é\r\n") << "" << QStringList{}
                                                      << nameExpected;
        // A line break does not close a string, so the scan goes on to the end of the text before
        // it gives up.
        QTest::newRow("unclosed string") << "select 'abc\r\n" << "" << QStringList{}
                                         << QStringLiteral("EOF in string detected");
        QTest::newRow("unclosed double-quoted name") << "select \"abc\r\n" << "" << QStringList{}
                                                     << QStringLiteral("EOF in string detected");
        QTest::newRow("unclosed quoted marker name") << "select id from t where id = :\"abc\r\n" << ""
                                                     << QStringList{} << QStringLiteral("EOF in string detected");
        QTest::newRow("apostrophe on the line after a line comment")
            << "select 1 -- note\r\n'abc\r\n" << "" << QStringList{} << QStringLiteral("EOF in string detected");
        QTest::newRow("unclosed comment") << "select 1 /* note\r\n" << "" << QStringList{}
                                          << QStringLiteral("EOF in comment detected");
        // The slash that closes the first comment opens a second one together with the next "*",
        // and that one has no end.
        QTest::newRow("comment reopened by its own slash") << "/* a */* b\r\n" << "" << QStringList{}
                                                           << QStringLiteral("EOF in comment detected");
    }

    void scan()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(QStringList, names);
        QFETCH(QString, error);
        try {
            const db::ScannedStatement s = db::scanMarkers(typed);
            QVERIFY2(error.isEmpty(), "the text was accepted");
            QCOMPARE(s.text, sent);
            QCOMPARE(s.params, names);
        } catch (const rtl::EIBClientError& e) {
            // When a row expects acceptance, this comparison fails first and prints the message
            // that was really raised; the check after it matters just for a message made of the
            // bare prefix.
            QCOMPARE(e.message(), QStringLiteral("SQL Parse Error:\r\n\r\n") + error);
            QVERIFY2(!error.isEmpty(), "unexpected parse error");
        }
    }
};

QTEST_APPLESS_MAIN(MarkersTest)
#include "tst_markers.moc"
