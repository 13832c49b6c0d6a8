#pragma once
// What the query tests share besides the session: readings of the test
// client library's record and of the server through a second attachment.

#include "support/Session.h"

#include "FbTestEnv.h"
#include "Shim.h"

#include <QRegularExpression>
#include <string>

namespace querykit {

using tests::Raised;
using tests::Session;

inline QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

inline QString path(const std::string& file, int port = -1)
{
    return q(fbtest::serverPath(file, port));
}

// The text of the first prepare in the record, the typed statement's when
// the record was reset before the click; CR and LF written as \r, \n.
inline QString preparedText()
{
    const QStringList prepares = Shim::calls("isc_dsql_prepare");
    if (prepares.isEmpty())
        return QString();
    static const QRegularExpression re(QStringLiteral("^isc_dsql_prepare dialect=\\d+ len=\\d+ sql=(.*) -> -?\\d+$"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(prepares.first());
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<unreadable record: %1>").arg(prepares.first());
}

// The server's view, through a separate attachment.
inline QString isqlOut(const std::string& file, const std::string& sql)
{
    return q(fbtest::isql(file, sql)).simplified();
}

} // namespace querykit
