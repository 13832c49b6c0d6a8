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

// Quoted runs, quoted marker names and /* */ comments must be closed before
// the end of the text; a "--" comment ends at its line's end. Raises
// EIBClientError "SQL Parse Error:..." for an open quote, quoted name or
// comment at the end of the text, and for a marker without a name.
ScannedStatement scanMarkers(const QString& text);

} // namespace db
