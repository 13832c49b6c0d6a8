/*
 * Copies a statement character by character through a four-state machine, replacing each named
 * marker with "?" and collecting its name. Markers count only in plain text; quoted runs and both
 * comment kinds are copied unchanged, so a colon inside them stays a colon. For example, "A = :x
 * and B = ':y'" becomes "A = ? and B = ':y'" with the single name x.
 */
#include "db/MarkerScanner.h"

#include "db/ClientMessages.h"

namespace db {

namespace {

// ASCII only: an accented letter ends a name, or raises when it directly follows the marker sign.
bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '$';
}

[[noreturn]] void parseError(const char* what)
{
    raiseClientError(Msg::SQLParseError, QLatin1String(what));
}

} // namespace

ScannedStatement scanMarkers(const QString& text)
{
    enum class State { Plain, Quoted, Comment, LineComment } state = State::Plain;
    ScannedStatement out;
    // A marker shrinks to one character and all else is copied one for one, so the result never
    // outgrows the input.
    out.text.reserve(text.size());
    QChar quote;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        switch (state) {
        case State::Plain:
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                out.text += c;
                quote = c;
                state = State::Quoted;
                ++i;
            } else if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
                out.text += QLatin1String("/*");
                state = State::Comment;
                i += 2;
            } else if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
                // The server reads the rest of the line as a comment: a
                // colon or an apostrophe there is no marker and no string.
                out.text += QLatin1String("--");
                state = State::LineComment;
                i += 2;
            } else if (c == QLatin1Char(':') || c == QLatin1Char('?')) {
                // A "?" in the input is handled like a colon and needs a name too; a bare one
                // raises.
                out.text += QLatin1Char('?');
                ++i;
                if (i < n && text[i] == QLatin1Char('"')) {
                    const qsizetype close = text.indexOf(QLatin1Char('"'), i + 1);
                    if (close < 0)
                        parseError("EOF in string detected");  // a quoted run still open
                    // The name is what stands between the quotes, without them and with its case
                    // and spaces kept: :"My Id" gives My Id. The first following quote ends it.
                    out.params << text.mid(i + 1, close - i - 1);
                    i = close + 1;
                } else if (i < n && isNameChar(text[i])) {
                    const qsizetype start = i;
                    while (i < n && isNameChar(text[i]))
                        ++i;
                    // Repeated names are added again, so ":id or :id" yields two entries and
                    // position k in params still matches the k-th "?".
                    out.params << text.mid(start, i - start);
                } else {
                    parseError("Parameter name expected");
                }
                // The character right after a name is copied without being
                // read: a quote or comment opener there opens nothing.
                if (i < n)
                    out.text += text[i++];
            } else {
                out.text += c;
                ++i;
            }
            break;
        case State::Quoted:
            out.text += c;
            if (c == quote) {
                // A doubled quote is an escaped one: in 'it''s' both are copied and the run stays
                // open until the last. The other kind of quote has no effect inside the run.
                if (i + 1 < n && text[i + 1] == quote) {
                    out.text += c;
                    i += 2;
                    break;
                }
                state = State::Plain;
            }
            ++i;
            break;
        case State::Comment:
            out.text += c;
            // The slash is read again in the plain state.
            if (c == QLatin1Char('*') && i + 1 < n && text[i + 1] == QLatin1Char('/'))
                state = State::Plain;
            ++i;
            break;
        case State::LineComment:
            out.text += c;
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                state = State::Plain;
            ++i;
            break;
        }
    }
    // Ending in plain text or in a line comment is valid, since a last line needs no line break.
    if (state == State::Quoted)
        parseError("EOF in string detected");
    if (state == State::Comment)
        parseError("EOF in comment detected");
    return out;
}

} // namespace db
