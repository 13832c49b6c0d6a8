/*
 * Builds the parameter block for a database connection: a version byte, then items made of a code
 * byte, a length byte and the value's bytes. The user name and password come from "name=value"
 * lines, in the order given, and the character set that tells the server how to read our texts
 * follows last. That set is looked up from the locale's codeset.
 */
#include "db/ParamBlock.h"

#include "db/ClientMessages.h"
#include "db/NarrowText.h"
#include "db/client/IscTypes.h"
#include "rtl/Text.h"

namespace db {

QByteArray serverCharset(const QByteArray& codeset)
{
    // Only sets whose characters and bytes are the same on both sides: the
    // server's ISO8859_15, EUC-KR or Shift JIS are missing or differ.
    static const struct {
        const char* codeset;  // squeezed
        const char* server;
    } known[] = {
        {"UTF8", "UTF8"},
        {"ANSIX3.41968", "ASCII"},
        {"ASCII", "ASCII"},
        {"ISO88591", "ISO8859_1"},   {"ISO88592", "ISO8859_2"},   {"ISO88593", "ISO8859_3"},
        {"ISO88594", "ISO8859_4"},   {"ISO88595", "ISO8859_5"},   {"ISO88596", "ISO8859_6"},
        {"ISO88597", "ISO8859_7"},   {"ISO88598", "ISO8859_8"},   {"ISO88599", "ISO8859_9"},
        {"ISO885913", "ISO8859_13"},
        {"CP1250", "WIN1250"},       {"CP1251", "WIN1251"},       {"CP1252", "WIN1252"},
        {"CP1253", "WIN1253"},       {"CP1254", "WIN1254"},       {"CP1255", "WIN1255"},
        {"CP1256", "WIN1256"},       {"CP1257", "WIN1257"},       {"CP1258", "WIN1258"},
        {"KOI8R", "KOI8R"},          {"KOI8U", "KOI8U"},
        {"IBM437", "DOS437"},        {"IBM850", "DOS850"},        {"IBM852", "DOS852"},
        {"IBM857", "DOS857"},        {"IBM858", "DOS858"},        {"IBM860", "DOS860"},
        {"IBM861", "DOS861"},        {"IBM862", "DOS862"},        {"IBM863", "DOS863"},
        {"IBM864", "DOS864"},        {"IBM865", "DOS865"},        {"IBM866", "DOS866"},
        {"IBM869", "DOS869"},        {"CP737", "DOS737"},         {"CP775", "DOS775"},
        {"TIS620", "TIS620"},        {"GBK", "GBK"},              {"GB18030", "GB18030"},
    };
    const QByteArray key = rtl::squeezed(codeset);
    // The comparison is exact, so new table keys must have the form rtl::squeezed returns. An
    // unlisted codeset gives an empty result, which buildDpb takes as no character set to send.
    for (const auto& k : known)
        if (key == k.codeset)
            return QByteArray(k.server);
    return QByteArray();
}

QByteArray buildDpb(const QStringList& params)
{
    // Worked out on the first call and kept for the life of the process, so a later locale change
    // has no effect here.
    static const QByteArray charset = serverCharset(rtl::narrowCodeset());
    return buildDpb(params, charset);
}

QByteArray buildDpb(const QStringList& params, const QByteArray& charset)
{
    QByteArray dpb;
    dpb.append(char(isc::DpbVersion1));
    for (const QString& line : params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Only the name is trimmed and lowercased. The value is everything after the first "=", so
        // " Password = a=b" gives the name "password" and the value " a=b" with its leading space.
        // A line without "=" has an empty value and, if its name is known, still adds an item of
        // length 0.
        const QString name = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        unsigned char item;
        if (name == QLatin1String("user_name"))
            item = isc::DpbUserName;
        else if (name == QLatin1String("password"))
            item = isc::DpbPassword;
        else
            continue;
        const char* what = item == isc::DpbUserName ? "user name" : "password";
        const QByteArray bytes = narrowOrRaise(value, what);
        // The length must fit in one byte and counts bytes after conversion, not characters: 200
        // two-byte characters make 400 bytes and raise.
        if (bytes.size() > 255)
            raiseClientError(Msg::ParameterTooLong, QLatin1String(what));
        dpb.append(char(item));
        dpb.append(char(bytes.size()));
        dpb.append(bytes);
    }
    // With no known set the item is left out altogether rather than sent empty.
    if (!charset.isEmpty()) {
        dpb.append(char(isc::DpbLcCtype));  // the character set of our texts
        dpb.append(char(charset.size()));
        dpb.append(charset);
    }
    return dpb;
}

} // namespace db
