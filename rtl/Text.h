#pragma once
// The bridge between the toolkit's text and the bytes the server sees: the
// platform's narrow encoding (the locale's on Linux, the ANSI code page on
// Windows), with no replacement of characters it cannot hold.

#include <QByteArray>
#include <QString>

namespace rtl {

// Raises EIBClientError naming `what` when a character cannot be encoded:
// a replaced character would send a different text than the one typed.
QByteArray toNarrow(const QString& text, const char* what);
QString fromNarrow(const char* bytes, qsizetype length);
inline QString fromNarrow(const QByteArray& bytes) { return fromNarrow(bytes.constData(), bytes.size()); }

} // namespace rtl
