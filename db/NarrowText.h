#pragma once
// Texts on their way to the client library, in the locale's character set.

#include "rtl/Exceptions.h"
#include "rtl/Text.h"

#include <QByteArray>
#include <QLatin1String>
#include <QString>

#include <optional>

namespace db {

// Raises EIBClientError naming `what` when a character has no form in the
// locale's set: nothing of such a text reaches the server.
inline QByteArray narrowOrRaise(const QString& text, const char* what)
{
    std::optional<QByteArray> bytes = rtl::toNarrow(text);
    if (!bytes)
        throw rtl::EIBClientError(
            QStringLiteral("The %1 holds a character that the system's character set cannot represent")
                .arg(QLatin1String(what)),
            0);
    return std::move(*bytes);
}

} // namespace db
