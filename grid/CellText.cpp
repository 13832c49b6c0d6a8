/*
 * Makes the text for a database value from its field kind and the user's formats, and tells which
 * characters fit a kind. cellText() picks the branch by kind and hands scaled numbers to
 * decimalText() and floating ones to floatText(). The formats come from a locale through
 * CellFormats::fromLocale(), and system() keeps one set for the whole run. None of these functions
 * changes the value or the field it is given.
 */
#include "grid/CellText.h"

#include "rtl/Text.h"

#include <QDate>
#include <QTime>
#include <cmath>

namespace grid {

namespace {

// Time zone tokens have no meaning for a value read from the database.
QString withoutZone(QString format)
{
    format.remove(QLatin1Char('t'));
    // Taking out the token can leave a space at the end: "HH:mm:ss t" becomes "HH:mm:ss".
    return format.trimmed();
}

// A two-digit year reads the same for 1924 and 2024: widen it, leaving the
// rest of the format and any quoted text as they are.
QString withFourDigitYears(const QString& format)
{
    QString out;
    out.reserve(format.size() + 2);
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            // A doubled quote, which stands for a literal one, flips the flag twice and so leaves
            // the state as it was.
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        if (quoted || c != QLatin1Char('y')) {
            out += c;
            ++i;
            continue;
        }
        qsizetype run = 0;
        while (i + run < format.size() && format.at(i + run) == QLatin1Char('y'))
            ++run;
        // Just a run of exactly two is widened: "dd/MM/yy" becomes "dd/MM/yyyy", while "yyyy" is
        // copied unchanged.
        out += run == 2 ? QStringLiteral("yyyy") : format.mid(i, run);
        i += run;
    }
    return out;
}

} // namespace

CellFormats CellFormats::fromLocale(const QLocale& locale)
{
    CellFormats f;
    const QString sep = locale.decimalPoint();
    // The separator is kept as one character, so the first is taken if the locale gives several,
    // and a point if it gives none.
    f.decimalSeparator = sep.isEmpty() ? QLatin1Char('.') : sep.at(0);
    f.shortDate = withFourDigitYears(locale.dateFormat(QLocale::ShortFormat));
    f.longTime = withoutZone(locale.timeFormat(QLocale::LongFormat));
    return f;
}

const CellFormats& CellFormats::system()
{
    // Built at the first call and then kept, so a locale change while the program runs does not
    // reach the cells.
    static const CellFormats formats = fromLocale(QLocale::system());
    return formats;
}

// Works on the digits as text, so no rounding through a double can occur. With 2 places, 12345
// gives "123.45" and 12300 gives "123"; with places of 0 or less the integer is shown as it is.
QString decimalText(std::int64_t raw, int places, QChar separator)
{
    const bool negative = raw < 0;
    // Magnitude as unsigned, so the most negative value is exact too.
    std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(raw) : std::uint64_t(raw);
    QString digits = QString::number(magnitude);
    if (places > 0) {
        // Pads until one digit is left for the whole part: -5 with 3 places becomes "0005", is
        // split into "0" and "005", and ends as "-0.005".
        if (digits.size() <= places)
            digits = QString(places - digits.size() + 1, QLatin1Char('0')) + digits;
        QString whole = digits.left(digits.size() - places);
        QString fraction = digits.mid(digits.size() - places);
        while (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
        digits = fraction.isEmpty() ? whole : whole + separator + fraction;
    }
    if (negative && digits != QLatin1String("0"))
        digits.prepend(QLatin1Char('-'));
    return digits;
}

QString floatText(double v, QChar separator)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Fifteen significant digits are what a double can hold for any decimal input, so 0.1 shows as
    // 0.1 without a tail of binary noise.
    QString s = QString::number(v, 'g', 15);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString mantissa = s.left(e);
        QString exponent = s.mid(e + 1);
        const bool minus = exponent.startsWith(QLatin1Char('-'));
        if (exponent.startsWith(QLatin1Char('+')) || minus)
            exponent.remove(0, 1);
        // Drops the plus sign and the leading zeros but keeps at least one digit: "1e+20" becomes
        // "1E20" and "1.5e-07" becomes "1.5E-7".
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
            exponent.remove(0, 1);
        s = mantissa + QLatin1Char('E') + (minus ? QStringLiteral("-") : QString()) + exponent;
    }
    s.replace(QLatin1Char('.'), separator);
    return s;
}

QString cellText(const db::Field& field, const db::CellValue& value, const CellFormats& formats)
{
    using K = db::FieldKind;
    // Memo and blob cells show a marker instead of their content, and its case tells whether there
    // is any. This must come before the general null test, which would leave the cell empty.
    if (field.kind == K::Memo)
        return value.null ? QStringLiteral("(Memo)") : QStringLiteral("(MEMO)");
    if (field.kind == K::Blob)
        return value.null ? QStringLiteral("(Blob)") : QStringLiteral("(BLOB)");
    if (value.null)
        return QString();
    switch (field.kind) {
    case K::FixedText:
    case K::Text:
        return rtl::fromNarrow(value.text, value.length);
    case K::SmallInt:
    case K::Integer:
    case K::LargeInt:
        return QString::number(value.integer);
    case K::ScaledDecimal:
    case K::WideDecimal:
        return decimalText(value.integer, field.scale, formats.decimalSeparator);
    case K::Float:
        return floatText(value.real, formats.decimalSeparator);
    case K::Date:
        return QDate(value.when.year, value.when.month, value.when.day).toString(formats.shortDate);
    case K::Time:
        return QTime(value.when.hour, value.when.minute, value.when.second).toString(formats.longTime);
    case K::DateTime: {
        const QString date = QDate(value.when.year, value.when.month, value.when.day).toString(formats.shortDate);
        // Midnight is shown as the date alone, so a stored time of exactly 00:00:00 cannot be told
        // from a missing one.
        if (value.when.hour == 0 && value.when.minute == 0 && value.when.second == 0)
            return date;
        return date + QLatin1Char(' ')
               + QTime(value.when.hour, value.when.minute, value.when.second).toString(formats.longTime);
    }
    case K::Boolean:
        return value.integer ? QStringLiteral("True") : QStringLiteral("False");
    case K::Memo:
    case K::Blob:
        break;
    }
    return QString();
}

// Judges one character on its own, not its place in the text: "1-2" passes for an integer. Kinds
// without a rule here take any character.
bool acceptsChar(db::FieldKind kind, QChar c, QChar decimalSeparator)
{
    using K = db::FieldKind;
    const bool digitOrSign = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+')
                             || c == QLatin1Char('-');
    switch (kind) {
    case K::SmallInt:
    case K::Integer:
    case K::LargeInt:
        return digitOrSign;
    case K::ScaledDecimal:
    case K::WideDecimal:
    case K::Float:
        return digitOrSign || c == decimalSeparator || c == QLatin1Char('E') || c == QLatin1Char('e');
    default:
        return true;
    }
}

} // namespace grid
