#pragma once
// Our own declarations of the parts of the isc_ programming interface that
// the data-access layer uses (64-bit Linux and Windows layouts).

#include <cstdint>

namespace isc {

using Status = std::intptr_t;           // one word of a status vector
using Long = std::int32_t;
using Short = std::int16_t;
using UShort = std::uint16_t;
#if INTPTR_MAX == INT64_MAX
using Handle = std::uint32_t;
#else
using Handle = void*;
#endif
using DbHandle = Handle;
using TrHandle = Handle;
using StmtHandle = Handle;

constexpr int kStatusLength = 20;
using StatusVector = Status[kStatusLength];

// Status vector argument kinds.
enum : Status { ArgEnd = 0, ArgGds = 1, ArgString = 2, ArgCString = 3, ArgNumber = 4, ArgWarning = 18 };

// The longest name a descriptor variable holds (without its zero byte).
constexpr int kSqlvarNameLength = 31;
// Column names may be longer from this client version on (tenths).
constexpr int kLongFieldNameVersion = 70;
constexpr int kLongFieldNameLength = 67;

struct XSQLVAR {
    Short sqltype;
    Short sqlscale;
    Short sqlsubtype;
    Short sqllen;
    char* sqldata;
    Short* sqlind;
    Short sqlname_length;
    char sqlname[kSqlvarNameLength + 1];
    Short relname_length;
    char relname[kSqlvarNameLength + 1];
    Short ownname_length;
    char ownname[kSqlvarNameLength + 1];
    Short aliasname_length;
    char aliasname[kSqlvarNameLength + 1];
};

struct XSQLDA {
    Short version;
    char sqldaid[8];
    Long sqldabc;
    Short sqln;
    Short sqld;
    XSQLVAR sqlvar[1];
};

constexpr Short kSqldaVersion1 = 1;

struct TransactionBlock {  // one entry of isc_start_multiple's vector
    DbHandle* database;
    Long tpbLength;
    const char* tpb;
};

struct Quad {
    Long high;
    std::uint32_t low;
};
using Date = std::int32_t;
using Time = std::uint32_t;

// SQL type codes (the low bit flags a nullable column).
enum SqlType : int {
    SqlVarying = 448,
    SqlText = 452,
    SqlDouble = 480,
    SqlFloat = 482,
    SqlLong = 496,
    SqlShort = 500,
    SqlTimestamp = 510,
    SqlBlob = 520,
    SqlDFloat = 530,
    SqlArray = 540,
    SqlQuad = 550,
    SqlTypeTime = 560,
    SqlTypeDate = 570,
    SqlInt64 = 580,
    SqlBoolean = 590,
    SqlBooleanFb = 32764,  // how this server describes BOOLEAN
    SqlNull = 32766,       // an untyped marker, as in "? IS NULL"
};

// Statement and database information items.
enum : char {
    InfoEnd = 1,
    InfoTruncated = 2,
    InfoSqlStmtType = 21,
    InfoSqlRecords = 23,
    InfoDbSqlDialect = 62,
};

// Parameter block items.
enum : unsigned char { DpbVersion1 = 1, DpbUserName = 28, DpbPassword = 29, DpbLcCtype = 48 };

enum : UShort { DsqlClose = 1, DsqlDrop = 2 };

// What isc_dsql_fetch returns when no row is left.
constexpr Status FetchEnd = 100;

// Statement classes, as the class request reports them.
enum StatementClass : int {
    StmtSelect = 1,
    StmtInsert = 2,
    StmtUpdate = 3,
    StmtDelete = 4,
    StmtDdl = 5,
    StmtGetSegment = 6,
    StmtPutSegment = 7,
    StmtExecProcedure = 8,
    StmtStartTransaction = 9,
    StmtCommit = 10,
    StmtRollback = 11,
    StmtSelectForUpdate = 12,
    StmtSetGenerator = 13,
};

// The SQLCODE of a missing permission: its error is the role error.
constexpr Long SqlCodeNoPermission = -551;

// Codes the layers act on.
enum : Long {
    CodeBadStmtHandle = 335544485,
    CodeEndOfResult = 335544572, // ends a result without a message
    CodeCursorClosed = 335544577,
    CodeNetworkError = 335544721,
    CodeNetReadError = 335544726,
    CodeNetWriteError = 335544727,
    CodeConnectionLost = 335544741,
};

} // namespace isc
