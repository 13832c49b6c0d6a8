#pragma once
// The fields of a select's result: names, kinds and display widths, made
// from the server's description of the result columns.

#include <QString>
#include <QStringList>
#include <vector>

namespace db {

enum class FieldKind {
    FixedText,
    Text,
    SmallInt,
    Integer,
    LargeInt,
    ScaledDecimal,  // at most four places, kept exact
    WideDecimal,    // five or more places, every digit kept
    Float,
    Date,
    Time,
    DateTime,
    Memo,
    Blob,
    Boolean,
};

struct Field {
    QString name;
    FieldKind kind = FieldKind::Text;
    int column = 0;       // index into the result's columns
    int sqlType = 0;      // without the nullable bit
    int scale = 0;        // decimal places, as a positive count
    int size = 0;         // bytes, for the text kinds
    int precision = 0;
    bool fixed = false;
    bool readOnly = false;
    bool rightAligned = false;
    int displayWidth = 0;
    QString relation;     // the table it comes straight from, if any
    QString origin;       // the table column it comes straight from
};

// Final names for a result's columns from the server's aliases: "F_n" for an
// empty one, a number appended to repeats, each compared trimmed and
// case-blind (quoted names taken as the dialect says), at most maxLength.
QStringList fieldNames(const QStringList& aliases, int sqlDialect, int maxLength = 31);

// What a described column becomes: false for a column that gets no field
// (ARRAY, the quad type, VAX floating).
struct ColumnDescription {
    int sqlType = 0;  // without the nullable bit
    int sqlScale = 0; // as described: zero or negative
    int subType = 0;  // for text: the character set, in the low byte
    int length = 0;
};
bool fieldKindFor(const ColumnDescription& d, int sqlDialect, Field& f);

// True for a type code the layers know (nullable bit cleared), as a marker
// or as a result column.
bool isKnownSqlType(int sqlType, bool asMarker);

} // namespace db
