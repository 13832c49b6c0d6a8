/*
 * Converts between QString and the system's narrow encoding, and refuses to encode text that does
 * not fit.
 */
#include "rtl/Text.h"

#include "rtl/Exceptions.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace rtl {

QByteArray toNarrow(const QString& text, const char* what)
{
    QStringEncoder encoder(QStringEncoder::System, QStringEncoder::Flag::Stateless);
    // encode() gives a lazy result; storing it in a QByteArray runs the conversion, so hasError()
    // is meaningful from here on.
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        throw EIBClientError(QStringLiteral("The %1 holds a character that the system's character set cannot represent")
                                 .arg(QLatin1String(what)),
                             0);
    return bytes;
}

QString fromNarrow(const char* bytes, qsizetype length)
{
    QStringDecoder decoder(QStringDecoder::System, QStringDecoder::Flag::Stateless);
    return decoder.decode(QByteArrayView(bytes, length));
}

} // namespace rtl
