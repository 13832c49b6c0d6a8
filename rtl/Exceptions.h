#pragma once
// Failure kinds shared by every layer. Each carries its message and the code
// address at which it was raised, which the start-up error box reports.

#include <QString>
#include <cstdint>

namespace rtl {

class Exception {
public:
    explicit Exception(QString message);
    virtual ~Exception() = default;

    const QString& message() const { return message_; }
    // The kind's name, spelled as the start-up error box shows it.
    virtual const char* className() const { return "Exception"; }
    const void* raiseAddress() const { return address_; }

protected:
    // Every constructor is kept out of line and overwrites this with its own
    // return address, so the most-derived one leaves the raise site here.
    const void* address_ = nullptr;

private:
    QString message_;
};

class EAbort : public Exception {
public:
    EAbort();
    const char* className() const override { return "EAbort"; }
};

class EOSError : public Exception {
public:
    EOSError(QString message, std::uint32_t errorCode);
    const char* className() const override { return "EOSError"; }
    std::uint32_t errorCode() const { return errorCode_; }

private:
    std::uint32_t errorCode_;
};

class EDatabaseError : public Exception {
public:
    explicit EDatabaseError(QString message);
    // "%s: %s" with the component's name when it has one.
    EDatabaseError(QString message, const QString& componentName);
    const char* className() const override { return "EDatabaseError"; }
};

class EIBError : public EDatabaseError {
public:
    EIBError(QString message, std::int32_t sqlCode, std::int32_t ibErrorCode);
    const char* className() const override { return "EIBError"; }
    std::int32_t sqlCode() const { return sqlCode_; }
    std::int32_t ibErrorCode() const { return ibErrorCode_; }

private:
    std::int32_t sqlCode_;
    std::int32_t ibErrorCode_;
};

class EIBClientError : public EIBError {
public:
    EIBClientError(QString message, std::int32_t messageNumber);
    const char* className() const override { return "EIBClientError"; }
};

class EIBInterBaseError : public EIBError {
public:
    EIBInterBaseError(QString message, std::int32_t sqlCode, std::int32_t ibErrorCode);
    const char* className() const override { return "EIBInterBaseError"; }
};

// A sibling of EIBInterBaseError, not a kind of it: a handler for one must
// not catch the other.
class EIBInterBaseRoleError : public EIBError {
public:
    EIBInterBaseRoleError(QString message, std::int32_t sqlCode, std::int32_t ibErrorCode);
    const char* className() const override { return "EIBInterBaseRoleError"; }
};

// The last system error (dlopen/dlsym on this platform) as EOSError.
[[noreturn]] void raiseLastOSError(std::uint32_t code, const QString& description);
QString osErrorText(std::uint32_t code, const QString& description);

// The program file's full path, as the system gives it.
QString programFilePath();

// Where an address lies: the file name of the module holding it (without its
// folder) and the offset from that module's start. An address in no module
// gives the program file's name.
struct CodeLocation {
    QString module;
    std::uintptr_t offset = 0;
};
CodeLocation locate(const void* address);

} // namespace rtl
