// libFuzzer target for the marker scanner: any text either scans or raises
// one of its three parse errors; nothing else may happen.
//
// Beyond crashes it checks two things a broken scanner gets wrong first:
// a text without markers goes to the server unchanged, and the text sent
// holds exactly one "?" outside quotes and comments per parameter.

#include "db/MarkerScanner.h"
#include "rtl/Exceptions.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void broken(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "fuzz_markers: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

bool isParseError(const QString& message)
{
    const QString head = QStringLiteral("SQL Parse Error:\r\n\r\n");
    if (!message.startsWith(head))
        return false;
    const QString why = message.mid(head.size());
    return why == QLatin1String("EOF in string detected") || why == QLatin1String("EOF in comment detected")
           || why == QLatin1String("Parameter name expected");
}

// Counts the markers of a text the scanner wrote. A marker is a "?" read in
// the plain state, outside quotes and both kinds of comment; the character
// after it was copied without being read, so it opens nothing here either.
qsizetype markersIn(const QString& sent)
{
    enum class State { Plain, Quoted, Comment, LineComment } state = State::Plain;
    QChar quote;
    qsizetype markers = 0;
    const qsizetype n = sent.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sent[i];
        switch (state) {
        case State::Plain:
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
                state = State::Quoted;
            } else if (c == QLatin1Char('/') && i + 1 < n && sent[i + 1] == QLatin1Char('*')) {
                state = State::Comment;
                ++i;
            } else if (c == QLatin1Char('-') && i + 1 < n && sent[i + 1] == QLatin1Char('-')) {
                state = State::LineComment;
                ++i;
            } else if (c == QLatin1Char('?')) {
                ++markers;
                ++i;
            }
            break;
        case State::Quoted:
            if (c == quote) {
                if (i + 1 < n && sent[i + 1] == quote)
                    ++i;
                else
                    state = State::Plain;
            }
            break;
        case State::Comment:
            if (c == QLatin1Char('*') && i + 1 < n && sent[i + 1] == QLatin1Char('/'))
                state = State::Plain;
            break;
        case State::LineComment:
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                state = State::Plain;
            break;
        }
    }
    return markers;
}

// One scan; returns false when it raised a parse error.
bool scan(const QString& text, db::ScannedStatement& out)
{
    try {
        out = db::scanMarkers(text);
        return true;
    } catch (const rtl::EIBClientError& e) {
        if (!isParseError(e.message()))
            broken("unexpected client error:", e.message());
        // scripts/fuzz asks for the errors met, to see that the seeds
        // still reach each of them.
        static const bool report = std::getenv("FUZZ_MARKERS_REPORT") != nullptr;
        if (report)
            std::fprintf(stderr, "parse error: %s\n", e.message().section(QLatin1Char('\n'), -1).toUtf8().constData());
        return false;
    }
    // Any other exception escapes and counts as a crash.
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString raw = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    db::ScannedStatement out;
    if (scan(raw, out)) {
        if (out.text.size() > raw.size())
            broken("the sent text grew:", raw);
        if (!raw.contains(QLatin1Char(':')) && !raw.contains(QLatin1Char('?'))
            && (out.text != raw || !out.params.isEmpty()))
            broken("a text without markers changed:", raw);
    }

    // As the query hands it over: every line followed by CR LF.
    const QString text = raw + QStringLiteral("\r\n");
    if (scan(text, out)) {
        if (markersIn(out.text) != out.params.size())
            broken("markers and parameters differ:", text);
    }
    return 0;
}
