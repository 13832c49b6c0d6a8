#pragma once
// Finds the parameter markers of a statement text and writes the text the
// server receives, each marker as "?".

#include <QString>
#include <QStringList>

namespace db {

struct ScannedStatement {
    QString text;        // as sent to the server
    QStringList params;  // one name per marker, in text order
};

// Raises EIBClientError "SQL Parse Error:..." for an open quote or comment
// at the end of the text, and for a marker without a name.
ScannedStatement scanMarkers(const QString& text);

} // namespace db
