#pragma once
// The text a cell shows for a kept value, made when the cell is drawn.

#include "db/Fields.h"
#include "db/RowStore.h"

#include <QLocale>
#include <QString>

namespace grid {

// The user's formats, read once when the program starts.
struct CellFormats {
    QChar decimalSeparator = QLatin1Char('.');
    QString shortDate = QStringLiteral("dd/MM/yyyy");
    QString longTime = QStringLiteral("HH:mm:ss");

    static CellFormats fromLocale(const QLocale& locale);
    static const CellFormats& system();
};

QString cellText(const db::Field& field, const db::CellValue& value, const CellFormats& formats);

// The exact decimal text of `raw` with `places` decimal places: no group
// separators, trailing fraction zeros dropped.
QString decimalText(std::int64_t raw, int places, QChar separator);
QString floatText(double v, QChar separator);

// Whether the cell editor takes a typed character for this kind.
bool acceptsChar(db::FieldKind kind, QChar c, QChar decimalSeparator);

} // namespace grid
