/*
 * Turns the user name and password lines into the byte block an attach sends: a version byte, then
 * for each such line an item code, a length byte and the value, with lines of other names skipped.
 */
#include "db/ParamBlock.h"

#include "db/ClientMessages.h"
#include "db/client/IscTypes.h"
#include "rtl/Text.h"

namespace db {

QByteArray buildDpb(const QStringList& params)
{
    QByteArray dpb;
    dpb.append(char(isc::DpbVersion1));
    for (const QString& line : params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        unsigned char item;
        if (name == QLatin1String("user_name"))
            item = isc::DpbUserName;
        else if (name == QLatin1String("password"))
            item = isc::DpbPassword;
        else
            continue;
        // The limit applies to the narrowed bytes, not the characters, because the length must fit
        // one byte.
        const QByteArray bytes = rtl::toNarrow(value, item == isc::DpbUserName ? "user name" : "password");
        if (bytes.size() > 255)
            raiseClientError(Msg::ParameterTooLong, item == isc::DpbUserName ? QStringLiteral("user name")
                                                                              : QStringLiteral("password"));
        dpb.append(char(item));
        dpb.append(char(bytes.size()));
        dpb.append(bytes);
    }
    return dpb;
}

} // namespace db
