// Descriptor areas as the client library reads them: a value set by hand
// carries nothing stale, and each described variable gets its own buffer,
// large enough for its type.

#include "db/client/Sqlda.h"

#include <QTest>
#include <cstring>

class SqldaTest : public QObject {
    Q_OBJECT

private slots:
    // An input value set by hand goes as plain text, whatever the variable
    // held before: a stale sub-type is a character set the server refuses
    // ("Implementation of text subtype ... not located").
    void textSetByHandIsPlainText()
    {
        isc::Sqlda area(2);
        QCOMPARE(area.count(), 0);
        QCOMPARE(area.get()->version, isc::kSqldaVersion1);
        area.var(1).sqltype = isc::Short(isc::SqlVarying + 1);
        area.var(1).sqlscale = -2;
        area.var(1).sqlsubtype = 0xF8;
        const char name[] = "RDB$RELATIONS";
        area.setText(1, name, isc::Short(sizeof name - 1));
        QCOMPARE(area.count(), 2);
        const isc::XSQLVAR& v = area.var(1);
        QCOMPARE(v.sqltype, isc::Short(isc::SqlText));
        QCOMPARE(v.sqlscale, isc::Short(0));
        QCOMPARE(v.sqlsubtype, isc::Short(0));
        QCOMPARE(v.sqllen, isc::Short(sizeof name - 1));
        QCOMPARE(v.sqldata, name);
        QCOMPARE(*v.sqlind, isc::Short(0));
    }

    // Buffers as a describe leaves the variables: disjoint, aligned for
    // their values, and as long as each value (a VARCHAR's with its length).
    void buffersFitTheirValues()
    {
        struct Described {
            int type;
            int length;
            std::size_t needed;
        };
        const Described described[] = {
            {isc::SqlVarying + 1, 40, 42}, {isc::SqlText, 3, 3},     {isc::SqlShort + 1, 2, 2},
            {isc::SqlInt64, 8, 8},         {isc::SqlTimestamp, 8, 8}, {isc::SqlBlob + 1, 8, 8},
            {isc::SqlVarying, 0, 2},       {isc::SqlDouble, 8, 8},    {isc::SqlBoolean, 1, 1},
        };
        const int n = int(std::size(described));
        isc::Sqlda area(n);
        area.get()->sqld = isc::Short(n);
        for (int i = 0; i < n; ++i) {
            area.var(i).sqltype = isc::Short(described[i].type);
            area.var(i).sqllen = isc::Short(described[i].length);
        }
        area.allocateBuffers();
        for (int i = 0; i < n; ++i) {
            const isc::XSQLVAR& v = area.var(i);
            QVERIFY(v.sqldata && v.sqlind);
            QCOMPARE(reinterpret_cast<std::uintptr_t>(v.sqldata) % 8, std::uintptr_t(0));
            // Writing the whole value touches no other variable's buffer.
            std::memset(v.sqldata, i + 1, described[i].needed);
            *v.sqlind = isc::Short(-1 - i);
        }
        for (int i = 0; i < n; ++i) {
            const isc::XSQLVAR& v = area.var(i);
            for (std::size_t b = 0; b < described[i].needed; ++b)
                QCOMPARE(int(static_cast<unsigned char>(v.sqldata[b])), i + 1);
            QCOMPARE(*v.sqlind, isc::Short(-1 - i));
        }
        area.setAllNull();
        for (int i = 0; i < n; ++i) {
            QCOMPARE(*area.var(i).sqlind, isc::Short(-1));
            QVERIFY(area.var(i).sqltype & 1);
        }
    }
};

QTEST_APPLESS_MAIN(SqldaTest)
#include "tst_sqlda.moc"
