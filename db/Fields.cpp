/*
 * Turns the server's description of result columns into unique field names and Field records for
 * TIBQuery. While a statement is prepared, isKnownSqlType screens each described marker or column
 * and fieldNames settles the names of a whole result at once, since each depends on those before
 * it. When a select is opened, fieldKindFor chooses kind, precision and width for one column at a
 * time. No state is kept between calls: the SQL dialect comes in as an argument and changes both
 * name comparison and one numeric case.
 */
#include "db/Fields.h"

#include "db/client/IscTypes.h"

namespace db {

namespace {

// The result is only a key for comparing names and is not shown. Outside dialect 1 a quoted name
// loses its quotes and keeps its case, so "a""b" gives a"b, while an unquoted id gives ID.
QString comparable(const QString& name, int sqlDialect)
{
    if (sqlDialect != 1 && name.startsWith(QLatin1Char('"'))) {
        QString inner = name.mid(1, name.size() - 2);
        inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return inner;
    }
    return name.trimmed().toUpper();
}

// The widest character of a server character set, in bytes. A text column
// arrives in the connection's set (NONE and OCTETS columns in their own),
// and its length counts that set's widest characters.
int bytesPerCharacter(int charSet)
{
    // A set that is not listed counts one byte per character, so its columns get a width equal to
    // their byte length.
    switch (charSet) {
    case 3:   // UNICODE_FSS
        return 3;
    case 4:   // UTF8
    case 69:  // GB18030
        return 4;
    case 5: case 6: case 44: case 56: case 57: case 67: case 68:  // SJIS, EUCJ, KSC, BIG5, GB2312, GBK, CP943C
        return 2;
    default:
        return 1;
    }
}

} // namespace

QStringList fieldNames(const QStringList& aliases, int sqlDialect, int maxLength)
{
    QStringList names;
    QStringList keys;
    names.reserve(aliases.size());
    for (const QString& alias : aliases) {
        QString base = alias;
        int number = 0;
        QString candidate = base;
        if (base.isEmpty()) {
            base = QStringLiteral("F_");
            number = 1;
            candidate = QStringLiteral("F_1");
        }
        // ID, ID, ID become ID, ID1, ID2, and two empty aliases become F_1 and F_2. The base is
        // cut to make room for the digits: a repeated name of 31 characters loses its last one and
        // gains a 1. The loop tests again after each change, because the numbered name may itself
        // be taken.
        while (keys.contains(comparable(candidate, sqlDialect))) {
            ++number;
            const QString digits = QString::number(number);
            candidate = base.left(maxLength - digits.size()) + digits;
        }
        names << candidate;
        keys << comparable(candidate, sqlDialect);
    }
    return names;
}

bool isKnownSqlType(int t, bool asMarker)
{
    switch (t) {
    case isc::SqlVarying: case isc::SqlText: case isc::SqlDouble: case isc::SqlFloat: case isc::SqlLong:
    case isc::SqlShort: case isc::SqlTimestamp: case isc::SqlBlob: case isc::SqlDFloat: case isc::SqlArray:
    case isc::SqlQuad: case isc::SqlTypeTime: case isc::SqlTypeDate: case isc::SqlInt64: case isc::SqlBoolean:
    case isc::SqlBooleanFb:
        return true;
    case isc::SqlNull:
        // The null type is accepted for a marker only; a result column described that way is
        // refused.
        return asMarker;
    default:
        return false;
    }
}

// On false the caller must drop f, which is already partly filled. Name, column index, relation
// and the read-only mark are left to the caller.
bool fieldKindFor(const ColumnDescription& d, int sqlDialect, Field& f)
{
    // The server gives two decimal places as scale -2; from here on the count is positive.
    const int places = -d.sqlScale;
    f.sqlType = d.sqlType;
    f.scale = places;
    f.size = 0;
    f.fixed = false;
    auto decimal = [&](int storagePrecision, bool sixtyFour) {
        // The description this client gets carries no precision: take the storage's.
        int precision = storagePrecision;
        // When every digit is a decimal place, one more is counted for the zero before the point.
        // A 32-bit column with 9 places gets precision 10 and width 11; with 2 places it gets 9
        // and 10.
        if (precision == places && !(sixtyFour && places <= 4))
            ++precision;
        f.precision = precision;
        f.displayWidth = precision + 1;
    };
    switch (d.sqlType) {
    case isc::SqlText:
        f.kind = FieldKind::FixedText;
        f.fixed = true;
        f.size = d.length;
        // Length is in bytes, width in characters: ten UTF8 characters are described as 40 bytes,
        // and 40 / 4 gives 10.
        f.displayWidth = d.length / bytesPerCharacter(d.subType & 0xFF);
        break;
    case isc::SqlVarying:
        f.kind = FieldKind::Text;
        f.size = d.length;
        f.displayWidth = d.length / bytesPerCharacter(d.subType & 0xFF);
        break;
    case isc::SqlShort:
        if (places == 0) {
            f.kind = FieldKind::SmallInt;
            f.displayWidth = 10;
        } else {
            f.kind = FieldKind::ScaledDecimal;
            decimal(4, false);
        }
        break;
    case isc::SqlLong:
        if (places == 0) {
            f.kind = FieldKind::Integer;
            f.displayWidth = 10;
        } else if (places <= 4) {
            f.kind = FieldKind::ScaledDecimal;
            decimal(9, false);
        } else if (sqlDialect == 1) {
            // TIBQuery::keepRow relies on this case: a Float whose storage is an integer is
            // divided by its power of ten there.
            f.kind = FieldKind::Float;
            f.displayWidth = 10;
        } else {
            f.kind = FieldKind::WideDecimal;
            decimal(9, false);
        }
        break;
    case isc::SqlInt64:
        if (places == 0) {
            f.kind = FieldKind::LargeInt;
            f.displayWidth = 15;
        } else if (places <= 4) {
            f.kind = FieldKind::ScaledDecimal;
            decimal(18, true);
        } else {
            f.kind = FieldKind::WideDecimal;
            decimal(18, true);
        }
        break;
    case isc::SqlFloat:
    case isc::SqlDouble:
        f.kind = FieldKind::Float;
        f.displayWidth = 10;
        break;
    case isc::SqlTypeDate:
        f.kind = FieldKind::Date;
        f.displayWidth = 10;
        break;
    case isc::SqlTypeTime:
        f.kind = FieldKind::Time;
        f.displayWidth = 10;
        break;
    case isc::SqlTimestamp:
        f.kind = FieldKind::DateTime;
        f.displayWidth = 18;
        break;
    case isc::SqlBlob:
        f.kind = d.subType == 1 ? FieldKind::Memo : FieldKind::Blob;
        f.displayWidth = 10;
        break;
    case isc::SqlBoolean:
    case isc::SqlBooleanFb:
        f.kind = FieldKind::Boolean;
        f.displayWidth = 5;
        break;
    default:
        return false;
    }
    // Numbers alone align right; f.kind must be settled before this test.
    f.rightAligned = f.kind == FieldKind::SmallInt || f.kind == FieldKind::Integer || f.kind == FieldKind::LargeInt
                     || f.kind == FieldKind::ScaledDecimal || f.kind == FieldKind::WideDecimal
                     || f.kind == FieldKind::Float;
    return true;
}

} // namespace db
