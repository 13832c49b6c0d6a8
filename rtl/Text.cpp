/*
 * Converts between the toolkit's text and the locale's bytes, with UTF-8 as the step between. The
 * character set is found once; when it is UTF-8 the toolkit's own codec does the work, otherwise
 * iconv descriptors kept per thread do, both directions sharing the loop in run(). Encoding is
 * strict and gives nothing at the first failure, while decoding goes on past bad bytes and marks
 * them.
 */
#include "rtl/Text.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace rtl {

namespace {

bool converts(const QByteArray& set)
{
    const iconv_t cd = iconv_open("UTF-8", set.constData());
    if (cd == iconv_t(-1))
        return false;
    iconv_close(cd);
    return true;
}

QByteArray environmentCodeset()
{
    // The locale the environment names, not the one in force: what the
    // process or the toolkit has set since does not change the user's set.
    if (const locale_t named = newlocale(LC_CTYPE_MASK, "", locale_t(nullptr))) {
        // Copied before freelocale, because the string belongs to the locale.
        const QByteArray set(nl_langinfo_l(CODESET, named));
        freelocale(named);
        if (!set.isEmpty())
            return set;
    }
    const char* name = nullptr;
    // The first variable that is set and not empty decides, as in the C library.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            name = value;
            break;
        }
    }
    // For example "pt_BR.ISO8859-1@euro" loses "@euro", then gives "ISO8859-1" if iconv knows that
    // name.
    QByteArray spelled(name ? name : "");
    if (const qsizetype at = spelled.indexOf('@'); at >= 0)
        spelled.truncate(at);
    if (const qsizetype dot = spelled.indexOf('.'); dot >= 0) {
        const QByteArray set = spelled.mid(dot + 1);
        if (!set.isEmpty() && converts(set))
            return set;
    }
    return QByteArray(nl_langinfo(CODESET));
}

// One descriptor per direction and thread, opened at first use.
struct Converter {
    iconv_t cd;
    Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (ok())
            iconv_close(cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd != iconv_t(-1); }
    // Puts the descriptor back in its initial shift state. It is reused from call to call, and a
    // conversion that stopped halfway may have left another state.
    void reset() { iconv(cd, nullptr, nullptr, nullptr, nullptr); }
};

Converter& encoder()
{
    // A descriptor carries conversion state, so threads must not share one.
    thread_local Converter c(narrowCodeset().constData(), "UTF-8");
    return c;
}

Converter& decoder()
{
    thread_local Converter c("UTF-8", narrowCodeset().constData());
    return c;
}

// Converts what is left of the input, then ends the output's shift state.
// Returns 0, or the errno of the sequence that stopped it (`in` points there).
int run(iconv_t cd, char*& in, std::size_t& left, QByteArray& out)
{
    bool flushing = left == 0;
    for (;;) {
        const qsizetype used = out.size();
        // Room for four bytes per input byte and 16 more for a shift sequence: 10 bytes left make
        // room for 56.
        out.resize(used + qsizetype(left) * 4 + 16);
        char* to = out.data() + used;
        std::size_t room = std::size_t(out.size() - used);
        const std::size_t r = flushing ? iconv(cd, nullptr, nullptr, &to, &room) : iconv(cd, &in, &left, &to, &room);
        // errno is read at once, before the resize below can change it.
        const int error = r == std::size_t(-1) ? errno : 0;
        out.resize(qsizetype(to - out.data()));
        // Output was full: `in` and `left` have moved on, so the next round continues there with
        // new room.
        if (error == E2BIG)
            continue;
        if (error != 0)
            return error;
        if (flushing)
            return 0;
        // The input is used up; one more round writes what returns the output to its initial
        // state.
        flushing = true;
    }
}

} // namespace

QByteArray squeezed(const QByteArray& set)
{
    QByteArray out;
    for (const char c : set)
        if (c != '-' && c != '_')
            out += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return out;
}

const QByteArray& narrowCodeset()
{
    static const QByteArray set = environmentCodeset();
    return set;
}

bool narrowIsUtf8()
{
    static const bool utf8 = squeezed(narrowCodeset()) == "UTF8";
    return utf8;
}

std::optional<QByteArray> toNarrow(QStringView text)
{
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    QByteArray bytes = utf8.encode(text);
    // An unpaired surrogate has no UTF-8 form; being stateless, the encoder also reports one at
    // the very end.
    if (utf8.hasError())
        return std::nullopt;
    if (narrowIsUtf8() || bytes.isEmpty())
        return bytes;
    Converter& c = encoder();
    if (!c.ok())
        return std::nullopt;
    c.reset();
    QByteArray out;
    char* in = bytes.data();
    std::size_t left = std::size_t(bytes.size());
    if (run(c.cd, in, left, out) != 0)
        return std::nullopt;
    return out;
}

QString fromNarrow(const char* bytes, qsizetype length)
{
    if (length <= 0)
        return QString();
    if (narrowIsUtf8()) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        return utf8.decode(QByteArrayView(bytes, length));
    }
    static const char replacement[] = "\xEF\xBF\xBD";
    QByteArray out;
    Converter& c = decoder();
    if (!c.ok())
        return QString(QChar::ReplacementCharacter);
    c.reset();
    // iconv reads, never writes, its input.
    char* in = const_cast<char*>(bytes);
    std::size_t left = std::size_t(length);
    for (;;) {
        // Each round appends to `out`, so text converted before a bad byte is kept.
        const int error = run(c.cd, in, left, out);
        if (error == 0)
            break;
        out += replacement;
        // An incomplete sequence can only be the last.
        if (error == EINVAL || left <= 1)
            break;
        // Skips one byte and tries again. With three bytes of which the second is undefined, the
        // first run stops with two left, the mark is added, and the second run converts the third
        // byte.
        ++in;
        --left;
        c.reset();
    }
    return QString::fromUtf8(out);
}

} // namespace rtl
