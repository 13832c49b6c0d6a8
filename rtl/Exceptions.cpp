/*
 * Builds exceptions that know where they were raised, and turns code addresses into a module name
 * and an offset. A constructor runs its base first and then stores its own return address, so the
 * value that stays is the outermost constructor's. locate() resolves such an address through
 * dladdr and falls back to the program's own file name, read from /proc/self/exe.
 */
#include "rtl/Exceptions.h"

#include "rtl/Text.h"

#include <QFileInfo>
#include <dlfcn.h>
#include <unistd.h>

namespace rtl {

// A macro, because level 0 means the function it is expanded in: a helper function would record an
// address inside the constructor instead of the raise site.
#define CAPTURE_RAISE_SITE() address_ = __builtin_extract_return_addr(__builtin_return_address(0))

__attribute__((noinline)) Exception::Exception(QString message) : message_(std::move(message))
{
    CAPTURE_RAISE_SITE();
}

__attribute__((noinline)) EAbort::EAbort() : Exception(QStringLiteral("Operation aborted"))
{
    CAPTURE_RAISE_SITE();
}

__attribute__((noinline)) EOSError::EOSError(QString message, std::uint32_t errorCode)
    : Exception(std::move(message)), errorCode_(errorCode)
{
    CAPTURE_RAISE_SITE();
}

__attribute__((noinline)) EDatabaseError::EDatabaseError(QString message) : Exception(std::move(message))
{
    CAPTURE_RAISE_SITE();
}

__attribute__((noinline)) EDatabaseError::EDatabaseError(QString message, const QString& componentName)
    : Exception(componentName.isEmpty() ? std::move(message) : componentName + QStringLiteral(": ") + message)
{
    CAPTURE_RAISE_SITE();
}

__attribute__((noinline)) EIBError::EIBError(QString message, std::int32_t sqlCode, std::int32_t ibErrorCode)
    : EDatabaseError(std::move(message)), sqlCode_(sqlCode), ibErrorCode_(ibErrorCode)
{
    CAPTURE_RAISE_SITE();
}

// The message number is kept as the SQL code, and ibErrorCode() is 0 for this kind.
__attribute__((noinline)) EIBClientError::EIBClientError(QString message, std::int32_t messageNumber)
    : EIBError(std::move(message), messageNumber, 0)
{
    CAPTURE_RAISE_SITE();
}

__attribute__((noinline)) EIBInterBaseError::EIBInterBaseError(QString message, std::int32_t sqlCode,
                                                               std::int32_t ibErrorCode)
    : EIBError(std::move(message), sqlCode, ibErrorCode)
{
    CAPTURE_RAISE_SITE();
}

__attribute__((noinline)) EIBInterBaseRoleError::EIBInterBaseRoleError(QString message, std::int32_t sqlCode,
                                                                       std::int32_t ibErrorCode)
    : EIBError(std::move(message), sqlCode, ibErrorCode)
{
    CAPTURE_RAISE_SITE();
}

QString osErrorText(std::uint32_t code, const QString& description)
{
    if (code == 0)
        return QStringLiteral("A call to an OS function failed");
    // Cut before trimming, so that a space or full stop left at the cut goes too: "Not found. "
    // gives "Not found".
    QString d = description.left(255);
    while (!d.isEmpty() && (d.back().unicode() <= 32 || d.back() == QLatin1Char('.')))
        d.chop(1);
    // The description goes in last, so a %1 inside it is not taken for a place marker.
    return QStringLiteral("System Error.  Code: %1.\r\n%2").arg(code).arg(d);
}

void raiseLastOSError(std::uint32_t code, const QString& description)
{
    throw EOSError(osErrorText(code, description), code);
}

QString programFilePath()
{
    char buf[4096];
    // readlink writes no ending zero byte, so n bounds the text; a failure gives an empty path.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? fromNarrow(buf, qsizetype(n)) : QString();
}

static QString programFileName()
{
    return QFileInfo(programFilePath()).fileName();
}

CodeLocation locate(const void* address)
{
    Dl_info info{};
    if (address && dladdr(address, &info) && info.dli_fname && info.dli_fbase) {
        QString name = QFileInfo(fromNarrow(QByteArray(info.dli_fname))).fileName();
        if (name.isEmpty())
            name = programFileName();
        // With a module loaded at 0x5000, address 0x5010 gives offset 0x10.
        return {name, reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(info.dli_fbase)};
    }
    // In no module, the offset is the address itself, 0 for null.
    return {programFileName(), reinterpret_cast<std::uintptr_t>(address)};
}

} // namespace rtl
