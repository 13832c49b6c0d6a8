/*
 * Maps message numbers to their texts and throws them as EIBClientError, with the number as the
 * error's code. The three raiseClientError overloads differ only in what they put in place of %1.
 */
#include "db/client/ClientMessages.h"

#include "rtl/Exceptions.h"

namespace db {

QString clientMessage(Msg m)
{
    // Without a default case, compilers can warn about a Msg that has no text. A number outside
    // the enum falls through to the empty string.
    switch (m) {
    case Msg::LibraryNotFound:
        return QStringLiteral("InterBase library gds32.dll not found in the path. "
                              "Please install InterBase to use this functionality");
    case Msg::IB60Feature:
        return QStringLiteral("%1 is an InterBase 6 function. Please upgrade to InterBase 6 to use this functonality");
    case Msg::DatabaseNameMissing:
        return QStringLiteral("Database name is missing");
    case Msg::TransactionNotActive:
        return QStringLiteral("Transaction is not active");
    case Msg::EmptySQLStatement:
        return QStringLiteral("Empty SQL Statement");
    case Msg::SQLParseError:
        return QStringLiteral("SQL Parse Error:\r\n\r\n%1");
    case Msg::UnknownError:
        return QStringLiteral("Unknown error");
    case Msg::NotPermitted:
        return QStringLiteral("Not permitted");
    case Msg::UnknownSQLDataType:
        return QStringLiteral("Unknown SQL Data type (%1)");
    case Msg::InvalidDataConversion:
        return QStringLiteral("Invalid data conversion");
    case Msg::ParameterTooLong:
        return QStringLiteral("The %1 is longer than 255 bytes");
    case Msg::PathTooLong:
        return QStringLiteral("The database path is longer than 32767 bytes");
    case Msg::ZeroInStatement:
        return QStringLiteral("The SQL statement holds a zero character, which would end it early");
    case Msg::FetchOutOfMemory:
        return QStringLiteral("Out of memory: %1 rows were fetched");
    case Msg::FetchOutOfMemoryOneRow:
        return QStringLiteral("Out of memory: 1 row was fetched");
    }
    return QString();
}

// For texts without a placeholder; a %1 would reach the user as it stands.
void raiseClientError(Msg m)
{
    throw rtl::EIBClientError(clientMessage(m), int(m));
}

// UnknownSQLDataType with "999" gives "Unknown SQL Data type (999)".
void raiseClientError(Msg m, const QString& arg)
{
    throw rtl::EIBClientError(clientMessage(m).arg(arg), int(m));
}

// FetchOutOfMemory with 1500 reads "Out of memory: 1500 rows were fetched"; a single row has its
// own message.
void raiseClientError(Msg m, int arg)
{
    throw rtl::EIBClientError(clientMessage(m).arg(arg), int(m));
}

} // namespace db
