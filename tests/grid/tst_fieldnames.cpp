// The names a result's columns get: the server's aliases, numbered on
// repeats and cut to the name length the client allows.

#include "db/Fields.h"

#include <QTest>

// Checks db::fieldNames from a table: a row gives the aliases, the dialect and the length limit,
// and the exact list that must come back. QTest pairs names() with names_data() by the _data
// suffix and runs it once per row, so the column names and types declared in one must match the
// QFETCH lines in the other. The expected lists are compared whole, so order, spelling and
// numbering all count. No application object is needed.
class FieldNamesTest : public QObject {
    Q_OBJECT

private slots:
    void names_data()
    {
        QTest::addColumn<QStringList>("aliases");
        QTest::addColumn<int>("dialect");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QStringList>("expected");

        const QString name31 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE");
        QVERIFY(name31.size() == 31);
        // Eleven equal aliases give ten repeats. Numbers 1 to 9 replace one character, the 10
        // replaces two, so 30 + 1 and 29 + 2 both stay at 31.
        QStringList eleven(11, name31);
        QStringList elevenNames{name31};
        for (int n = 1; n <= 9; ++n)
            elevenNames << name31.left(30) + QString::number(n);
        elevenNames << name31.left(29) + QStringLiteral("10");
        const QString name67 = QString(67, QLatin1Char('N'));

        QTest::newRow("plain names stay") << QStringList{"ID", "NAME"} << 3 << 31 << QStringList{"ID", "NAME"};
        QTest::newRow("three unnamed") << QStringList{"", "", ""} << 3 << 31 << QStringList{"F_1", "F_2", "F_3"};
        QTest::newRow("three ID") << QStringList{"ID", "ID", "ID"} << 3 << 31 << QStringList{"ID", "ID1", "ID2"};
        QTest::newRow("Name then NAME") << QStringList{"Name", "NAME"} << 3 << 31 << QStringList{"Name", "NAME1"};
        QTest::newRow("spelling kept") << QStringList{"id", "Id", "ID"} << 3 << 31 << QStringList{"id", "Id1", "ID2"};
        // The unnamed column takes F_1 first, so the real alias F_1 is the repeat and gets a 1 of
        // its own: F_11.
        QTest::newRow("unnamed then F_1") << QStringList{"", "F_1"} << 3 << 31 << QStringList{"F_1", "F_11"};
        QTest::newRow("F_1 then unnamed") << QStringList{"F_1", ""} << 3 << 31 << QStringList{"F_1", "F_2"};
        // The second ID would become ID1, but that name is in use, so the number goes on to 2.
        QTest::newRow("numbered name already taken")
            << QStringList{"ID", "ID1", "ID"} << 3 << 31 << QStringList{"ID", "ID1", "ID2"};
        // Blanks and case are ignored when comparing, yet both names keep them as they came.
        QTest::newRow("blanks around") << QStringList{" A ", "a"} << 3 << 31 << QStringList{" A ", "a1"};
        QTest::newRow("31 characters twice")
            << QStringList{name31, name31} << 3 << 31 << QStringList{name31, name31.left(30) + "1"};
        QTest::newRow("tenth repeat cuts two") << eleven << 3 << 31 << elevenNames;
        QTest::newRow("67 with a newer client")
            << QStringList{name67, name67} << 3 << 67 << QStringList{name67, name67.left(66) + "1"};
        // With room for 67, the number makes 32 characters and nothing is cut.
        QTest::newRow("31 is no limit for a newer client")
            << QStringList{name31, name31} << 3 << 67 << QStringList{name31, name31 + "1"};
        // A quoted name is compared by what stands inside its quotes, as
        // typed, except in dialect 1.
        QTest::newRow("quoted, dialect 3")
            << QStringList{"\"AB\"", "AB"} << 3 << 31 << QStringList{"\"AB\"", "AB1"};
        // In dialect 1 the quotes count as part of the name, so the two differ and neither is
        // numbered.
        QTest::newRow("quoted, dialect 1")
            << QStringList{"\"AB\"", "AB"} << 1 << 31 << QStringList{"\"AB\"", "AB"};
        QTest::newRow("quoted keeps its case")
            << QStringList{"\"ab\"", "AB"} << 3 << 31 << QStringList{"\"ab\"", "AB"};
        // Inside the quotes, "" stands for one quote, so the first alias compares as A"B and the
        // second repeats it.
        QTest::newRow("doubled quotes made one")
            << QStringList{"\"A\"\"B\"", "A\"B"} << 3 << 31 << QStringList{"\"A\"\"B\"", "A\"B1"};
        QTest::newRow("the kept-out key name still counts")
            << QStringList{"IBX_INTERNAL_DBKEY", "IBX_INTERNAL_DBKEY"} << 3 << 31
            << QStringList{"IBX_INTERNAL_DBKEY", "IBX_INTERNAL_DBKEY1"};
    }

    void names()
    {
        QFETCH(QStringList, aliases);
        QFETCH(int, dialect);
        QFETCH(int, maxLength);
        QFETCH(QStringList, expected);
        QCOMPARE(db::fieldNames(aliases, dialect, maxLength), expected);
    }
};

QTEST_APPLESS_MAIN(FieldNamesTest)
#include "tst_fieldnames.moc"
