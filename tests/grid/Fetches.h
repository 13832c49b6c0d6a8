#pragma once
// Fetches made for the current select, read from the test client library's
// record: those after the last execution (the catalogue look-ups run before
// it).

#include "Shim.h"

namespace gridtest {

inline int selectFetches()
{
    const QStringList names = Shim::serverNames();
    int n = 0;
    for (qsizetype i = names.lastIndexOf(QStringLiteral("isc_dsql_execute2")) + 1; i < names.size(); ++i)
        n += names[i] == QLatin1String("isc_dsql_fetch");
    return n;
}

} // namespace gridtest
