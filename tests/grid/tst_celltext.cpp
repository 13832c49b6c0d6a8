// The text of a cell for each kind of value, as the server sends it and the
// grid shows it. Runs once with a comma and once with a dot as the decimal
// separator (LC_ALL=pt_BR.UTF-8 / en_US.UTF-8 in the test's environment).

#include "support/Session.h"
#include "Pixels.h"

#include <QLocale>

using tests::Session;

namespace {

// Checks cell texts by sending SQL expressions through a connected window and comparing what the
// grid's model returns. initTestCase settles which locale is in force, creates the database and
// connects the session that the tests share; dialect1 alone opens a second one. Each _data
// function declares the columns and adds rows holding an expression and its text in both locales,
// and its partner runs checkValue once per row. The last two tests look past the text, at the
// drawn pixels and at null values with their alignment.
struct Expect {
    const char* pt;  // pt_BR: "," and dd/MM/yyyy HH:mm:ss
    const char* en;  // en_US: "." and M/d/yyyy h:mm:ss AP (the locale's M/d/yy widened)
};

// The order of the three values must match columns(). Decoding as UTF-8 matters for the rows whose
// expression or text is not plain ASCII.
void addRow(const char* tag, const char* expression, Expect e)
{
    QTest::newRow(tag) << QString::fromUtf8(expression) << QString::fromUtf8(e.pt) << QString::fromUtf8(e.en);
}

// For values whose text has no decimal separator, date or time, and so reads alike in both
// locales.
void addSame(const char* tag, const char* expression, const char* text)
{
    addRow(tag, expression, {text, text});
}

} // namespace

// One window and connection serve nearly all tests, so each test runs its own select first and
// relies on no rows left by another.
class CellTextTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Session> s;
    std::string file;
    // Set once in initTestCase; true selects the pt_BR texts.
    bool comma = false;

    // Has to run before the first addRow of a _data function, since a row can only be filled once
    // its columns exist. checkValue fetches by these names.
    void columns()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("pt");
        QTest::addColumn<QString>("en");
    }

    // One value through the whole path: typed select, prepare, fetch, cell.
    void checkValue()
    {
        QFETCH(QString, expression);
        QFETCH(QString, pt);
        QFETCH(QString, en);
        // rdb$database holds exactly one row, so any expression yields a one-cell result.
        s->run(QStringLiteral("select %1 from rdb$database").arg(expression));
        // Taken before the grid is examined, so a refused statement fails here with the box's text
        // and not later as a puzzling cell mismatch.
        QCOMPARE(s->boxes.take(), QString());
        QCOMPARE(s->columns(), 1);
        QCOMPARE(s->rows(), 1);
        QCOMPARE(s->cell(0, 0), comma ? pt : en);
    }

private slots:
    void initTestCase()
    {
        // The toolkit takes the locale from the environment even where the
        // C library has no such locale generated.
        const QString lang = qEnvironmentVariable("LC_ALL");
        const QString name = QLocale::system().name();
        // "pt_BR.UTF-8" starts with "pt_BR" and passes. An unset LC_ALL is empty and fails, as
        // does a locale for which the rows hold no texts.
        QVERIFY2(lang.startsWith(name) && (name == QLatin1String("pt_BR") || name == QLatin1String("en_US")),
                 qPrintable(QStringLiteral("LC_ALL=%1, system locale %2").arg(lang, name)));
        comma = name == QLatin1String("pt_BR");
        // The name alone does not show which separator is in use, so that is checked as well.
        QCOMPARE(QLocale::system().decimalPoint(), comma ? QStringLiteral(",") : QStringLiteral("."));

        file = fbtest::uniqueName("celltext");
        // The insert names only c, so every column of the single row is null. nullInEveryKind
        // relies on that and on the column order, which it addresses by index.
        fbtest::createDatabase(file, 3,
                               "create table every (c char(5), v varchar(5), s smallint, i integer, b bigint,"
                               " n92 numeric(9,2), n186 numeric(18,6), d double precision, f float, dt date,"
                               " tm time, ts timestamp, m blob sub_type text, bl blob sub_type binary,"
                               " bo boolean);\n"
                               "insert into every (c) values (null);\n");
        s = std::make_unique<Session>();
        s->connect(file);
        QCOMPARE(s->boxes.take(), QString());
        QVERIFY(s->w->IBDatabase1->Connected());
    }

    // Destroys the window and its connection while the test run is still going on, not later with
    // the test object.
    void cleanupTestCase() { s.reset(); }

    void text_data()
    {
        columns();
        addSame("CHAR(5) ab keeps its blanks", "cast('ab' as char(5) character set none)", "ab   ");
        addSame("VARCHAR(5) ab", "cast('ab' as varchar(5))", "ab");
        addSame("VARCHAR cut at a zero byte", "cast('a' || ascii_char(0) || 'b' as varchar(5))", "a");
        addSame("CHAR cut at a zero byte", "cast('a' || ascii_char(0) || 'b' as char(5))", "a");
        addSame("empty VARCHAR", "cast('' as varchar(5))", "");
        // The connection's set is the locale's (UTF-8), so a CHAR of its own
        // would count four bytes a character: these are NONE, a byte each.
        // Five bytes of UTF-8 fill five of the six; the sixth is a blank.
        addSame("CHAR(6) counts bytes", "cast('ção' as char(6) character set none)", "ção ");
        addSame("VARCHAR bytes shown as sent", "cast('ção' as varchar(10))", "ção");
        // The bytes FF 61 20 become U+FFFD, "a" and the padding blank. The literal is split
        // because "a" is a hexadecimal digit and would otherwise be read as part of the \xBD
        // escape.
        addSame("a byte that does not decode",
                "cast(ascii_char(255) || ascii_char(97) as char(3) character set none)",
                "\xEF\xBF\xBD" "a ");
    }
    void text() { checkValue(); }

    void integers_data()
    {
        columns();
        addSame("SMALLINT lowest", "cast(-32768 as smallint)", "-32768");
        addSame("INTEGER highest, no group separators", "cast(2147483647 as integer)", "2147483647");
        addSame("INTEGER zero", "cast(0 as integer)", "0");
        // Given as a string because the digits without their sign are one more than the highest
        // BIGINT.
        addSame("BIGINT lowest", "cast('-9223372036854775808' as bigint)", "-9223372036854775808");
        addSame("BIGINT", "cast(1234567890123 as bigint)", "1234567890123");
    }
    void integers() { checkValue(); }

    void decimals_data()
    {
        columns();
        addRow("NUMERIC(9,2) 12.50", "cast(12.50 as numeric(9,2))", {"12,5", "12.5"});
        // Trailing zeros go, and the separator goes with them when no decimals remain: 300 at
        // scale -2 shows as "3", not "3," or "3.00".
        addSame("NUMERIC(9,2) 3.00", "cast(3.00 as numeric(9,2))", "3");
        addRow("NUMERIC(18,6) 0.000100", "cast(0.000100 as numeric(18,6))", {"0,0001", "0.0001"});
        addRow("NUMERIC(18,6) -7.25", "cast(-7.25 as numeric(18,6))", {"-7,25", "-7.25"});
        // The whole part is 0 and cannot carry the sign: -5 at scale -2 must still show its minus
        // and the zero after the separator.
        addRow("NUMERIC(9,2) -0.05", "cast(-0.05 as numeric(9,2))", {"-0,05", "-0.05"});
        addRow("NUMERIC(4,1) on SMALLINT", "cast(-0.5 as numeric(4,1))", {"-0,5", "-0.5"});
        addSame("NUMERIC(9,2) zero", "cast(0 as numeric(9,2))", "0");
        addRow("NUMERIC(18,2) no group separators", "cast('1234567890123456.78' as numeric(18,2))",
               {"1234567890123456,78", "1234567890123456.78"});
        // Stored as -9223372036854775808, the lowest 64-bit integer. It has no positive
        // counterpart in 64 bits, and its nineteen digits are more than a double can hold exactly.
        addRow("NUMERIC(18,4) lowest, exact", "cast('-922337203685477.5808' as numeric(18,4))",
               {"-922337203685477,5808", "-922337203685477.5808"});
        addRow("NUMERIC(9,5) on INTEGER", "cast(1.23450 as numeric(9,5))", {"1,2345", "1.2345"});
        addRow("NUMERIC(18,18) every digit", "cast('0.000000000000000001' as numeric(18,18))",
               {"0,000000000000000001", "0.000000000000000001"});
        addRow("NUMERIC(18,10) big and exact", "cast('-12345678.0123456789' as numeric(18,10))",
               {"-12345678,0123456789", "-12345678.0123456789"});
    }
    void decimals() { checkValue(); }

    void floats_data()
    {
        columns();
        addRow("DOUBLE 1.5", "cast(1.5 as double precision)", {"1,5", "1.5"});
        addRow("DOUBLE 0.1", "cast(0.1 as double precision)", {"0,1", "0.1"});
        // Fifteen significant digits are shown, although a double holds a little more.
        addRow("DOUBLE fifteen digits", "cast(1 as double precision) / 3", {"0,333333333333333", "0.333333333333333"});
        addSame("DOUBLE no group separators", "cast(1234567 as double precision)", "1234567");
        // Eighteen digits round to fifteen, so ...345678 ends in 346; the exponent has neither a
        // plus sign nor leading zeros.
        addRow("DOUBLE large in exponent form", "cast('123456789012345678' as double precision)",
               {"1,23456789012346E17", "1.23456789012346E17"});
        addRow("DOUBLE small in exponent form", "cast('-2.5e-30' as double precision)", {"-2,5E-30", "-2.5E-30"});
        addRow("FLOAT 0.5", "cast(0.5 as float)", {"0,5", "0.5"});
    }
    void floats() { checkValue(); }

    void datesAndTimes_data()
    {
        columns();
        addRow("DATE", "cast('2024-03-05' as date)", {"05/03/2024", "3/5/2024"});
        addRow("TIMESTAMP at midnight: the date alone", "cast('2024-03-05 00:00:00' as timestamp)",
               {"05/03/2024", "3/5/2024"});
        addRow("TIMESTAMP one second later", "cast('2024-03-05 00:00:01' as timestamp)",
               {"05/03/2024 00:00:01", "3/5/2024 12:00:01 AM"});
        // Rounding up would carry 59.999 seconds into the next minute, and here into the next
        // year.
        addRow("TIMESTAMP fraction dropped", "cast('2024-12-31 23:59:59.9990' as timestamp)",
               {"31/12/2024 23:59:59", "12/31/2024 11:59:59 PM"});
        // Half a second is dropped before the midnight rule applies, so no "00:00:00" appears.
        addRow("TIMESTAMP fraction past midnight: the date alone", "cast('2024-03-05 00:00:00.5000' as timestamp)",
               {"05/03/2024", "3/5/2024"});
        // Two-digit years would show 1924 and 2024 alike.
        addRow("DATE year 1", "cast('0001-05-06' as date)", {"06/05/0001", "5/6/0001"});
        addRow("DATE year 1924", "cast('1924-05-06' as date)", {"06/05/1924", "5/6/1924"});
        addRow("DATE year 2024", "cast('2024-05-06' as date)", {"06/05/2024", "5/6/2024"});
        addRow("DATE year 9999", "cast('9999-05-06' as date)", {"06/05/9999", "5/6/9999"});
        addRow("TIMESTAMP year 1", "cast('0001-05-06 10:11:12' as timestamp)",
               {"06/05/0001 10:11:12", "5/6/0001 10:11:12 AM"});
        addRow("TIMESTAMP year 1924", "cast('1924-05-06 10:11:12' as timestamp)",
               {"06/05/1924 10:11:12", "5/6/1924 10:11:12 AM"});
        addRow("TIMESTAMP year 9999", "cast('9999-05-06 23:59:59' as timestamp)",
               {"06/05/9999 23:59:59", "5/6/9999 11:59:59 PM"});
        // The midnight rule belongs to timestamps; a TIME of zero is a value like any other.
        addRow("TIME 00:00:00 shows the time", "cast('00:00:00' as time)", {"00:00:00", "12:00:00 AM"});
        addRow("TIME afternoon", "cast('13:05:09.5' as time)", {"13:05:09", "1:05:09 PM"});
    }
    void datesAndTimes() { checkValue(); }

    void others_data()
    {
        columns();
        addSame("BOOLEAN true", "true", "True");
        addSame("BOOLEAN false", "false", "False");
        // A blob shows a marker for its kind, never its content. Capitals mean a value is present,
        // even an empty one; nullInEveryKind expects "(Memo)" and "(Blob)" for null.
        addSame("text blob", "cast('x' as blob sub_type text)", "(MEMO)");
        addSame("binary blob", "cast('x' as blob sub_type binary)", "(BLOB)");
        addSame("empty text blob", "cast('' as blob sub_type text)", "(MEMO)");
    }
    void others() { checkValue(); }

    // A dialect 1 database: DATE holds a time, and decimals with five or
    // more places on INTEGER storage are floating values.
    void dialect1()
    {
        const std::string old = fbtest::uniqueName("celltext-d1");
        // The 1 makes this a dialect 1 database; the shared one is created with 3.
        fbtest::createDatabase(old, 1,
                               "create table d1 (n95 numeric(9,5), n182 numeric(18,2), dt date);\n"
                               "insert into d1 values (1.25, 12.5, '2024-03-05 10:11:12');\n"
                               "insert into d1 values (-0.00001, 3, '2024-03-05');\n");
        Session d;
        d.connect(old);
        QCOMPARE(d.boxes.take(), QString());
        // Nothing here sets the dialect on the connection, so this shows that connecting picked it
        // up from the database.
        QCOMPARE(d.w->IBDatabase1->SQLDialect, 1);
        // Descending order puts 1.25 in row 0 and -0.00001 in row 1.
        d.run(QStringLiteral("select n95, n182, dt from d1 order by n95 desc"));
        QCOMPARE(d.boxes.take(), QString());
        QCOMPARE(d.rows(), 2);
        if (comma) {
            QCOMPARE(d.rowTexts(0), QStringList({"1,25", "12,5", "05/03/2024 10:11:12"}));
            // As a floating value -0.00001 takes the exponent form, the same in both locales
            // because it has no decimals. n182 stays a scaled decimal, and the midnight date loses
            // its time.
            QCOMPARE(d.rowTexts(1), QStringList({"-1E-5", "3", "05/03/2024"}));
        } else {
            QCOMPARE(d.rowTexts(0), QStringList({"1.25", "12.5", "3/5/2024 10:11:12 AM"}));
            QCOMPARE(d.rowTexts(1), QStringList({"-1E-5", "3", "3/5/2024"}));
        }
    }

    // The four-digit years as the grid draws them.
    void datesOnScreen()
    {
        s->run(QStringLiteral("select cast('1924-05-06' as date), cast('2024-05-06' as timestamp) from rdb$database"));
        QCOMPARE(s->boxes.take(), QString());
        // Moves the focus out of the grid, since a focused grid highlights its current cell and
        // expectedCell() is called here for a plain one.
        s->w->SQL->setFocus();
        const QImage shot = gridtest::shot(s->grid());
        const QStringList texts = comma ? QStringList({"06/05/1924", "06/05/2024"})
                                        : QStringList({"5/6/1924", "5/6/2024"});
        for (int c = 0; c < 2; ++c) {
            const QRect r = gridtest::cellRect(s->grid(), 0, c);
            // Drawn at the cell's own size, so a column too narrow for the four-digit year would
            // still have to match pixel for pixel.
            const QImage expected = gridtest::expectedCell(s->grid(), r.size(), texts[c], Qt::AlignLeft);
            QVERIFY2(shot.copy(r) == expected,
                     qPrintable(texts[c] + QLatin1String(": ") + gridtest::difference(shot.copy(r), expected)));
        }
    }

    void nullInEveryKind()
    {
        s->run(QStringLiteral("select * from every"));
        QCOMPARE(s->boxes.take(), QString());
        QCOMPARE(s->titles(), QStringList({"C", "V", "S", "I", "B", "N92", "N186", "D", "F", "DT", "TM", "TS", "M",
                                           "BL", "BO"}));
        QCOMPARE(s->rows(), 1);
        // Starts with an empty string for each column; only the two blob columns, M at 12 and BL
        // at 13, show something for null.
        QStringList expected(s->columns(), QString());
        expected[12] = QStringLiteral("(Memo)");
        expected[13] = QStringLiteral("(Blob)");
        QCOMPARE(s->rowTexts(0), expected);

        // Numbers stand right, everything else left.
        const QSet<int> right{2, 3, 4, 5, 6, 7, 8};
        // Indexes 2 to 8 are S to F, the integer, decimal and floating columns. The row is all
        // null, so the alignment has to come from the column's type and not from a value.
        for (int c = 0; c < s->columns(); ++c) {
            const auto align = Qt::Alignment(s->model()->index(0, c).data(Qt::TextAlignmentRole).toInt());
            // Both flags are tested, so a cell that is centred, or has neither flag, fails as
            // well.
            QVERIFY2(bool(align & Qt::AlignRight) == right.contains(c), qPrintable(s->title(c)));
            QVERIFY2(bool(align & Qt::AlignLeft) == !right.contains(c), qPrintable(s->title(c)));
        }
    }
};

TARVEL_TEST_MAIN(CellTextTest)
#include "tst_celltext.moc"
