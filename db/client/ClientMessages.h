#pragma once
// The data-access layer's own messages, by number. They live with the
// client binding, which raises two of them (1 and 3) itself.

#include <QString>

namespace db {

enum class Msg : int {
    LibraryNotFound = 1,
    IB60Feature = 3,
    DatabaseNameMissing = 6,
    TransactionNotActive = 7,
    EmptySQLStatement = 8,
    SQLParseError = 9,
    UnknownError = 10,
    NotPermitted = 11,
    UnknownSQLDataType = 12,
    InvalidDataConversion = 13,
    ParameterTooLong = 14,
    PathTooLong = 15,
    ZeroInStatement = 16,
    FetchOutOfMemory = 17,
    FetchOutOfMemoryOneRow = 18,
};

QString clientMessage(Msg m);

// EIBClientError with the message's placeholders filled in order.
[[noreturn]] void raiseClientError(Msg m);
[[noreturn]] void raiseClientError(Msg m, const QString& arg);
[[noreturn]] void raiseClientError(Msg m, int arg);

} // namespace db
