#pragma once
// The bridge between the toolkit's text and the bytes that the system and
// the server see: the character set of the locale that the environment names
// (LC_ALL, LC_CTYPE, LANG), as the C library knows it, converted with iconv.
// The toolkit's own 8-bit conversion is UTF-8 whatever the locale, so it is
// not used for these texts.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace rtl {

// The locale's character set as the C library names it ("UTF-8",
// "ISO-8859-1", "ANSI_X3.4-1968" in the C locale). Read once per run. A
// locale the C library does not have counts with the set its name gives
// ("pt_BR.UTF-8"), else with the set of the locale in force.
const QByteArray& narrowCodeset();
bool narrowIsUtf8();

// A set's name in upper case without "-" and "_", so that the C library's
// spellings ("ISO-8859-1", "iso88591", "utf8") meet.
QByteArray squeezed(const QByteArray& set);

// The text in the locale's set. Nothing when a character has no form there:
// a replaced character would send another text than the one typed.
std::optional<QByteArray> toNarrow(QStringView text);

// Bytes in the locale's set as text; a byte sequence the set does not
// define becomes U+FFFD.
QString fromNarrow(const char* bytes, qsizetype length);
inline QString fromNarrow(const QByteArray& bytes) { return fromNarrow(bytes.constData(), bytes.size()); }

} // namespace rtl
