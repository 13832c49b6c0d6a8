#pragma once
// The attach's parameter block, built from the connection's parameter lines.

#include <QByteArray>
#include <QStringList>

namespace db {

// The server's name for a character set the C library names ("UTF-8" gives
// "UTF8", "ISO-8859-1" "ISO8859_1", "CP1252" "WIN1252"); empty where the
// server has no set with the same characters.
QByteArray serverCharset(const QByteArray& codeset);

// Each line is a name, "=", and a value (everything after the first "=").
// The block ends with the character set of the program's texts (the
// locale's, or `charset` when given; none when empty), so that the server
// converts to and from each column's own set.
// Raises EIBClientError for a value over 255 bytes: a value cut short would
// be a different user name or password.
QByteArray buildDpb(const QStringList& params);
QByteArray buildDpb(const QStringList& params, const QByteArray& charset);

} // namespace db
