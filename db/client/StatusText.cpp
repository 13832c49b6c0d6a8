/*
 * Reads a client library status vector in three ways: as text, as single codes, and as an
 * exception. statusText() asks the library for one message line after another, while
 * firstErrorCode() and holdsCode() read the vector's entries directly. raiseDatabaseError() and
 * interBaseError() combine the text, the SQLCODE and the first error code. All library calls go
 * through the entries ClientLibrary::api() returns.
 */
#include "db/client/StatusText.h"

#include "db/client/ClientLibrary.h"
#include "rtl/Exceptions.h"
#include "rtl/Text.h"

#include <vector>

namespace isc {

namespace {

constexpr int kMaxLine = 20480;

// The next message line into `line`; false once there is none.
bool nextLine(const Entries& api, std::vector<char>& line, const Status** cursor)
{
    if (api.fb_interpret)
        return api.fb_interpret(line.data(), unsigned(line.size()), cursor) > 0;
    return api.interprete(line.data(), cursor) > 0;
}

} // namespace

QString statusText(const Status* status)
{
    const Entries& api = ClientLibrary::api();
    // Told the size, the library cuts the line itself; the older entry is
    // not, so its buffer has room to spare.
    std::vector<char> line(std::size_t(api.fb_interpret ? kMaxLine + 1 : kMaxLine + 4096), '\0');
    QString text;
    const Status* cursor = status;
    while (nextLine(api, line, &cursor)) {
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
            text += QStringLiteral("\r\n");
        // The length is counted here and stops at kMaxLine, so a longer line from the older entry
        // is cut to 20480 characters.
        qsizetype n = 0;
        while (n < kMaxLine && line[n] != '\0')
            ++n;
        text += rtl::fromNarrow(line.data(), n);
    }
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

Long firstErrorCode(const Status* status)
{
    return status[0] == ArgGds ? Long(status[1]) : 0;
}

bool holdsCode(const Status* status, Long code)
{
    // Entries are a kind and one value, but a counted string has a length and a pointer, hence the
    // step of 3. Stopping one short of kStatusLength keeps status[i + 1] inside the vector.
    for (int i = 0; i < kStatusLength - 1 && status[i] != ArgEnd;) {
        const Status kind = status[i];
        if ((kind == ArgGds || kind == ArgWarning) && status[i + 1] == code)
            return true;
        i += kind == ArgCString ? 3 : 2;
    }
    return false;
}

bool isLostConnection(const Status* status)
{
    for (Long code : {CodeNetworkError, CodeNetReadError, CodeNetWriteError, CodeConnectionLost})
        if (holdsCode(status, code))
            return true;
    return false;
}

void raiseDatabaseError(const Status* status)
{
    const Long sqlCode = ClientLibrary::api().sqlcode(status);
    QString text = statusText(status);
    if (sqlCode == SqlCodeNoPermission)
        throw rtl::EIBInterBaseRoleError(std::move(text), sqlCode, firstErrorCode(status));
    throw rtl::EIBInterBaseError(std::move(text), sqlCode, firstErrorCode(status));
}

rtl::EIBInterBaseError interBaseError(const Status* status)
{
    const Long sqlCode = ClientLibrary::api().sqlcode(status);
    return rtl::EIBInterBaseError(statusText(status), sqlCode, firstErrorCode(status));
}

} // namespace isc
