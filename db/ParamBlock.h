#pragma once
// The attach's parameter block, built from the connection's parameter lines.

#include <QByteArray>
#include <QStringList>

namespace db {

// Each line is a name, "=", and a value (everything after the first "=").
// Raises EIBClientError for a value over 255 bytes: a value cut short would
// be a different user name or password.
QByteArray buildDpb(const QStringList& params);

} // namespace db
