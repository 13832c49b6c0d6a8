// libFuzzer target for the attach's parameter block. The input's lines are
// the connection's parameter lines; the block must either come out well
// formed, ending with the locale's character set, or be refused with
// EIBClientError.

#include "db/ParamBlock.h"
#include "rtl/Exceptions.h"
#include "rtl/Text.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

[[noreturn]] void broken(const char* what, const QStringList& lines)
{
    std::fprintf(stderr, "fuzz_dpb: %s\n", what);
    for (const QString& l : lines)
        std::fprintf(stderr, "  line: %s\n", l.toUtf8().constData());
    std::abort();
}

struct Expected {
    unsigned char item;
    QByteArray value;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(QLatin1Char('\n'));

    // What each line should give: only user_name and password make items,
    // the value is everything after the first "=".
    std::vector<Expected> expected;
    bool tooLong = false;
    bool unencodable = false;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
        unsigned char item = 0;
        if (name == QLatin1String("user_name"))
            item = 28;
        else if (name == QLatin1String("password"))
            item = 29;
        else
            continue;
        const std::optional<QByteArray> narrow = rtl::toNarrow(eq < 0 ? QString() : line.mid(eq + 1));
        unencodable = unencodable || !narrow;
        const QByteArray value = narrow.value_or(QByteArray());
        tooLong = tooLong || value.size() > 255;
        expected.push_back({item, value});
    }

    QByteArray dpb;
    try {
        dpb = db::buildDpb(lines);
    } catch (const rtl::EIBClientError&) {
        if (!tooLong && !unencodable)
            broken("a block that fits was refused", lines);
        return 0;
    }
    // Any other exception escapes and counts as a crash.
    if (tooLong)
        broken("a value over 255 bytes was accepted", lines);

    // Last, the character set of the locale, when the server has one.
    const QByteArray charset = db::serverCharset(rtl::narrowCodeset());
    if (!charset.isEmpty())
        expected.push_back({48, charset});

    if (dpb.isEmpty() || dpb[0] != char(1))
        broken("no version byte", lines);
    qsizetype at = 1;
    std::size_t k = 0;
    while (at < dpb.size()) {
        if (at + 2 > dpb.size())
            broken("an item without its length", lines);
        const unsigned char item = static_cast<unsigned char>(dpb[at]);
        const int length = static_cast<unsigned char>(dpb[at + 1]);
        if (item != 28 && item != 29 && item != 48)
            broken("an unknown item", lines);
        if (at + 2 + length > dpb.size())
            broken("a value past the end of the block", lines);
        if (k >= expected.size() || expected[k].item != item || expected[k].value != dpb.mid(at + 2, length))
            broken("an item that no line gives", lines);
        at += 2 + length;
        ++k;
    }
    if (k != expected.size())
        broken("a line's item is missing", lines);
    return 0;
}
