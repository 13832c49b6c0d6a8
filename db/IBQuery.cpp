/*
 * Runs one SQL text and keeps the rows it returns. Open connects and starts the transaction if
 * needed, prepares the text unless that is already done, executes it and, for a select, leaves a
 * cursor from which fetchTo pulls rows into the store through fetchNext and keepRow. Close ends
 * the cursor but keeps the prepared statement for the next Open; changing the text or
 * closeAndRelease gives the statement up too. Observers hear of each change of state. The flags
 * active_, prepared_, cursorOpen_ and eof_ are mostly changed before a client call that may raise,
 * because a lost link can lead back into abandon.
 */
#include "db/IBQuery.h"

#include "db/ClientMessages.h"
#include "db/IBDatabase.h"
#include "db/IBTransaction.h"
#include "db/MarkerScanner.h"
#include "db/NarrowText.h"
#include "db/client/ClientLibrary.h"
#include "db/client/StatusText.h"
#include "rtl/Exceptions.h"
#include "rtl/Text.h"

#include <QUuid>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace db {

namespace {

// One check serves all queries of the process; null means that a fetch is not interrupted.
TIBQuery::StopCheck stopCheck = nullptr;

// A cursor the server no longer knows, or has already closed, counts as closed.
bool ignoredAtCursorClose(const isc::Status* s)
{
    return isc::holdsCode(s, isc::CodeBadStmtHandle) || isc::holdsCode(s, isc::CodeCursorClosed);
}

// CR LF, a lone CR and a lone LF each end a line. A break at the very end adds no empty line, but
// one in the middle does: "a\n" gives one line, "a\n\nb" gives three.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QString aliasOf(const isc::XSQLVAR& v)
{
    // The name comes with its length and is not read up to a terminating zero; the clamp keeps a
    // wrong length inside the array.
    return rtl::fromNarrow(v.aliasname, std::clamp<int>(v.aliasname_length, 0, isc::kSqlvarNameLength));
}

} // namespace

// A fresh UUID as the cursor's name keeps several queries on one connection from naming their
// cursors alike.
TIBQuery::TIBQuery(QString name)
    : name_(std::move(name)),
      cursorName_(QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toLatin1())
{
    isc::ClientLibrary::instance();
}

TIBQuery::~TIBQuery()
{
    // No exception may leave a destructor, so a failed release turns into abandon. Observers hear
    // of the closing first and then of the destruction, while the object is still whole.
    try {
        closeAndRelease();
    } catch (...) {
        abandon();
    }
    notify(DataSetObserver::Event::Destroyed);
    observers_.clear();
    setDatabase(nullptr);
    setTransaction(nullptr);
}

// The pointer and the database's list change together: the query is registered with exactly the
// database it points to, and a closing connection finds it there.
void TIBQuery::setDatabase(TIBDatabase* d)
{
    if (database_ == d)
        return;
    if (database_)
        database_->detachQuery(this);
    database_ = d;
    if (database_)
        database_->attachQuery(this);
}

void TIBQuery::setTransaction(TIBTransaction* t)
{
    transaction_ = t;
}

void TIBQuery::addObserver(DataSetObserver* o)
{
    observers_.push_back(o);
}

void TIBQuery::removeObserver(DataSetObserver* o)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
}

void TIBQuery::notify(DataSetObserver::Event e)
{
    // The copy lets an observer add or remove itself while being told; such a change counts from
    // the next event.
    for (DataSetObserver* o : std::vector<DataSetObserver*>(observers_))
        o->dataSetEvent(e);
}

QString TIBQuery::sqlText() const
{
    // Every line ends in CR LF, the last one too. The texts of the prepare and of the check for an
    // empty statement are both built here.
    QString text;
    for (const QString& line : lines_) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return text;
}

void TIBQuery::clearSQL()
{
    if (!lines_.isEmpty())
        changeText({});
}

void TIBQuery::setSQLText(const QString& text)
{
    changeText(splitLines(text));
}

// The old statement is given up before the new text counts. If the link was found lost,
// closeIfLinkLost forces the connection closed, which calls abandon on this query; stmt_ and
// prepared_ are then clear and the steps below make no client call. An error on the way leaves the
// old lines in place.
void TIBQuery::changeText(QStringList lines)
{
    Close();
    if (database_)
        database_->closeIfLinkLost();
    if (prepared_) {
        // The answer serves nothing; the statement counts as unprepared.
        prepared_ = false;
        requestRowCounts();
    }
    paramNames_.clear();
    lines_ = std::move(lines);
    releaseStatement();
}

void TIBQuery::requestRowCounts()
{
    // A statement outlives its connection only as a dead handle.
    if (!database_)
        return;
    const char items[] = {isc::InfoSqlRecords};
    char answer[128] = {};
    isc::StatusVector status{};
    // The counts in the answer are not read; what the call can contribute is its error.
    database_->check(isc::ClientLibrary::api().dsql_sql_info(status, &stmt_, 1, items, sizeof answer, answer),
                     status, OnLostLink::CloseAtNextUse);
}

// A handle the server does not know counts as released. A link lost here is only noted, as the
// statement has gone with it; other errors are raised.
void TIBQuery::releaseStatement()
{
    if (stmt_ && database_ && database_->Connected()) {
        isc::StatusVector status{};
        const isc::Status result = isc::ClientLibrary::api().dsql_free_statement(status, &stmt_, isc::DsqlDrop);
        if (!isc::holdsCode(status, isc::CodeBadStmtHandle))
            database_->check(result, status, OnLostLink::NotRaisedCloseAtNextUse);
    }
    stmt_ = 0;
    prepared_ = false;
}

void TIBQuery::Close()
{
    if (!active_)
        return;
    // The query is fully closed and its observers told before the client is called, so an error
    // from closeCursor still leaves it closed.
    active_ = false;
    fields_.clear();
    rows_.clear();
    eof_ = true;
    notify(DataSetObserver::Event::Closed);
    if (cursorOpen_)
        closeCursor();
}

void TIBQuery::closeCursor()
{
    // Cleared before the call: on a lost link check forces the connection closed, and abandon
    // would otherwise try to close this cursor again.
    cursorOpen_ = false;
    if (!database_)
        return;  // the cursor went with its connection
    isc::StatusVector status{};
    const isc::Status result = isc::ClientLibrary::api().dsql_free_statement(status, &stmt_, isc::DsqlClose);
    if (!ignoredAtCursorClose(status))
        database_->check(result, status, OnLostLink::CloseNow);
}

// A database and a transaction must be set beforehand, as both are used without a test. The
// connection and the transaction are opened before the text is examined, so an empty statement
// raises with both already open.
void TIBQuery::Open()
{
    if (active_)
        return;
    if (!database_->Connected())
        database_->Open();
    if (!transaction_->Active())
        transaction_->StartTransaction();

    const QString text = sqlText();
    // Control characters and blanks at both ends are ignored in deciding whether the text is
    // empty. The statement itself is sent untrimmed.
    qsizetype first = 0, last = text.size();
    while (first < last && text[first].unicode() <= 32)
        ++first;
    while (last > first && text[last - 1].unicode() <= 32)
        --last;
    if (first == last)
        raiseClientError(Msg::EmptySQLStatement);

    // After a plain Close the statement is still prepared, so opening the same text again goes
    // straight to the execute.
    if (!prepared_)
        prepare();

    // Every marker goes as NULL: nothing ever gives a parameter a value.
    if (in_)
        in_->setAllNull();

    try {
        execute();
        requestRowCounts();
    } catch (...) {
        // The query stays closed: a failed select's fields and cursor must
        // not outlive it into the next statement's open.
        fields_.clear();
        rows_.clear();
        if (cursorOpen_ && stmt_) {
            // The error in flight is the one to report, so the outcome of this close is dropped.
            isc::StatusVector ignored{};
            isc::ClientLibrary::api().dsql_free_statement(ignored, &stmt_, isc::DsqlClose);
        }
        cursorOpen_ = false;
        throw;
    }

    // A statement without a cursor also becomes active, but starts at its end, so fetchNext
    // returns false at once.
    active_ = true;
    eof_ = statementClass_ != isc::StmtSelect;
    notify(DataSetObserver::Event::Opened);
}

// Leaves stmt_ allocated, the statement class known and the descriptor areas ready, or else no
// statement at all. The caller must have opened the connection and the transaction and released
// any former statement.
void TIBQuery::prepare()
{
    const ScannedStatement scanned = scanMarkers(sqlText());
    const QByteArray bytes = narrowOrRaise(scanned.text, "SQL statement");
    // The prepare below passes length 0, which tells the client to read up to the first zero byte;
    // a zero inside the text would silently cut the statement short.
    if (bytes.contains('\0'))
        raiseClientError(Msg::ZeroInStatement);

    const isc::Entries& api = isc::ClientLibrary::api();
    const auto dialect = isc::UShort(database_->SQLDialect);
    isc::StatusVector status{};
    // The change of the text released the previous statement.
    const isc::Status allocated = api.dsql_alloc_statement2(status, database_->handle(), &stmt_);
    // Nothing was allocated, so there is nothing to drop; that is why this check stands outside
    // the try block.
    if (allocated != 0)
        stmt_ = 0;
    database_->check(allocated, status, OnLostLink::CloseNow);
    try {
        database_->check(api.dsql_prepare(status, transaction_->handle(), &stmt_, 0, bytes.constData(), dialect,
                                          nullptr),
                         status, OnLostLink::CloseNow);

        const char items[] = {isc::InfoSqlStmtType};
        char answer[32] = {};
        database_->check(api.dsql_sql_info(status, &stmt_, 1, items, sizeof answer, answer), status,
                         OnLostLink::CloseNow);
        if (answer[0] != isc::InfoSqlStmtType)
            raiseClientError(Msg::UnknownError);
        // The value follows the item byte and a two-byte length, so it starts at byte 3.
        const int length = api.vax_integer(answer + 1, 2);
        statementClass_ = api.vax_integer(answer + 3, isc::Short(length)) & 0xFF;

        // These classes can be refused only now, since the class is known from the server's answer
        // to the prepare. The catch below drops the statement.
        if (statementClass_ == isc::StmtGetSegment || statementClass_ == isc::StmtPutSegment
            || statementClass_ == isc::StmtStartTransaction)
            raiseClientError(Msg::NotPermitted);

        paramNames_ = scanned.params;
        in_.reset();
        out_.reset();
        columnNames_.clear();
        // Classes 6, 7 and 9 were refused above.
        const bool described = statementClass_ >= isc::StmtSelect && statementClass_ <= isc::StmtSetGenerator;
        const bool hasColumns = statementClass_ == isc::StmtSelect || statementClass_ == isc::StmtExecProcedure
                                || statementClass_ == isc::StmtSelectForUpdate;
        if (described) {
            // Once one text has had markers, later texts have their input described as well, even
            // when they have none.
            if (!scanned.params.isEmpty())
                hadMarkers_ = true;
            if (hadMarkers_)
                describeInto(in_, true);
            if (hasColumns) {
                describeInto(out_, false);
                QStringList aliases;
                for (int i = 0; i < out_->count(); ++i)
                    aliases << aliasOf(out_->var(i));
                const int maxName = isc::ClientLibrary::instance().versionTenths() >= isc::kLongFieldNameVersion
                                        ? isc::kLongFieldNameLength
                                        : isc::kSqlvarNameLength;
                columnNames_ = fieldNames(aliases, database_->SQLDialect, maxName);
            }
        }
    } catch (...) {
        // A statement that failed its preparation is not kept.
        if (stmt_ && database_->Connected()) {
            // This is reached only with a live connection. After a lost link the forced close has
            // already run abandon on this query, and its handle is gone.
            isc::StatusVector ignored{};
            api.dsql_free_statement(ignored, &stmt_, isc::DsqlDrop);
        }
        stmt_ = 0;
        in_.reset();
        out_.reset();
        throw;
    }
    // Set last, so that an error in any step above leaves the query unprepared.
    prepared_ = true;
}

void TIBQuery::describeInto(std::unique_ptr<isc::Sqlda>& area, bool markers)
{
    const isc::Entries& api = isc::ClientLibrary::api();
    const auto dialect = isc::UShort(database_->SQLDialect);
    auto describe = [&] {
        isc::StatusVector status{};
        if (markers)
            database_->check(api.dsql_describe_bind(status, &stmt_, dialect, area->get()), status,
                             OnLostLink::CloseAtNextUse);
        else
            database_->check(api.dsql_describe(status, &stmt_, dialect, area->get()), status, OnLostLink::CloseNow);
    };
    // The first description goes into an area sized by guess: the number of parameter names, or
    // one column. For a select of four columns the area turns out too small, is resized to the
    // four reported and is described again.
    area = std::make_unique<isc::Sqlda>(markers ? std::max<int>(int(paramNames_.size()), 1) : 1);
    describe();
    if (area->tooSmall()) {
        area->resize(area->count());
        describe();
    }
    for (int i = 0; i < area->count(); ++i) {
        // The lowest bit of the type says whether the column may be null; it is removed before the
        // type is compared.
        const int type = area->var(i).sqltype & ~1;
        if (!isKnownSqlType(type, markers))
            raiseClientError(Msg::UnknownSQLDataType, type);
    }
    // The buffers depend on the described types and lengths, so they are made after the last
    // describe and after unknown types have been refused.
    area->allocateBuffers();
}

// Fields and result columns are numbered separately, because some columns get no field. If the
// second of three columns is an array, the fields 0 and 1 point to the columns 0 and 2, and
// keepRow reads its data through that index.
void TIBQuery::buildFields()
{
    fields_.clear();
    QStringList relations;
    for (int i = 0; i < out_->count(); ++i) {
        const isc::XSQLVAR& v = out_->var(i);
        if (columnNames_[i] == QLatin1String("IBX_INTERNAL_DBKEY"))
            continue;
        Field f;
        ColumnDescription d{v.sqltype & ~1, v.sqlscale, v.sqlsubtype, v.sqllen};
        if (!fieldKindFor(d, database_->SQLDialect, f))
            continue;
        f.name = columnNames_[i];
        f.column = i;
        f.relation = rtl::fromNarrow(v.relname, std::clamp<int>(v.relname_length, 0, isc::kSqlvarNameLength));
        f.origin = rtl::fromNarrow(v.sqlname, std::clamp<int>(v.sqlname_length, 0, isc::kSqlvarNameLength));
        // A column without both a table and a source column, such as an expression, needs no
        // look-up.
        if (!f.relation.isEmpty() && !f.origin.isEmpty())
            relations << f.relation;
        fields_.push_back(std::move(f));
    }
    // All tables are asked about in one call, so that they can share one look-up transaction; the
    // read-only marks below need its result.
    database_->lookUpTables(relations);
    for (Field& f : fields_)
        f.readOnly = !f.relation.isEmpty() && database_->isComputed(f.relation, f.origin);
    rows_.reset(fields_);
}

void TIBQuery::execute()
{
    const isc::Entries& api = isc::ClientLibrary::api();
    const auto dialect = isc::UShort(database_->SQLDialect);
    const isc::XSQLDA* in = in_ ? in_->get() : nullptr;
    isc::StatusVector status{};
    switch (statementClass_) {
    case isc::StmtSelect: {
        // The fields come before the execute, so a failed look-up raises while no cursor is open.
        buildFields();
        database_->check(api.dsql_execute2(status, transaction_->handle(), &stmt_, dialect, in, nullptr), status,
                         OnLostLink::CloseNow);
        cursorOpen_ = true;
        const isc::Status named = api.dsql_set_cursor_name(status, &stmt_, cursorName_.constData(), 0);
        if (named != 0) {
            // The cursor is closed here and the flag cleared, so that neither the catch in Open
            // nor abandon closes it again. The separate status preserves the naming error for the
            // check below.
            cursorOpen_ = false;
            isc::StatusVector ignored{};
            api.dsql_free_statement(ignored, &stmt_, isc::DsqlClose);
        }
        database_->check(named, status, OnLostLink::CloseNow);
        break;
    }
    case isc::StmtExecProcedure:
        // Run once, whatever it reports: what the statement did outside the
        // transaction (an autonomous write, a sequence step) is not undone,
        // so a second run would do it twice.
        database_->check(api.dsql_execute2(status, transaction_->handle(), &stmt_, dialect, in, out_->get()), status,
                         OnLostLink::CloseNow);
        break;
    default:
        // A typed COMMIT or ROLLBACK ends the transaction through this very
        // handle; the component sees whatever the library leaves in it.
        database_->check(api.dsql_execute(status, transaction_->handle(), &stmt_, dialect, in), status,
                         OnLostLink::CloseNow);
        break;
    }
}

// Returns true when one more row is in the store and false at the end or when nothing can be
// fetched. An error is raised after the cursor is closed; rows fetched before it stay.
bool TIBQuery::fetchNext()
{
    if (!active_ || eof_ || !cursorOpen_)
        return false;
    // Before the row leaves the cursor: memory that runs out loses no row.
    rows_.makeRoomForRow();
    const isc::Entries& api = isc::ClientLibrary::api();
    isc::StatusVector status{};
    const isc::Status r = api.dsql_fetch(status, &stmt_, isc::kSqldaVersion1, out_->get());
    if (r == isc::FetchEnd) {
        // The cursor itself stays open until Close; eof_ alone keeps further fetches from the
        // client.
        eof_ = true;
        return false;
    }
    if (r != 0) {
        eof_ = true;
        // Fetching past the end may be reported as an error code; that too is an ordinary end.
        if (isc::holdsCode(status, isc::CodeEndOfResult))
            return false;
        cursorOpen_ = false;
        isc::StatusVector ignored{};
        api.dsql_free_statement(ignored, &stmt_, isc::DsqlClose);
        database_->check(r, status, OnLostLink::CloseAtNextUse);
    }
    keepRow();
    return true;
}

void TIBQuery::keepRow()
{
    const isc::Entries& api = isc::ClientLibrary::api();
    rows_.beginRow();
    try {
        for (int fi = 0; fi < int(fields_.size()); ++fi) {
            const Field& f = fields_[fi];
            const isc::XSQLVAR& v = out_->var(f.column);
            // The indicator is read only for a column described as nullable. A null leaves its
            // place in the row without a value.
            if ((v.sqltype & 1) && *v.sqlind == -1)
                continue;
            const char* p = v.sqldata;
            // Gives the stored integer without applying the scale: 12.34 with two places comes
            // back as 1234. The bytes are copied out because the buffer need not be aligned for
            // the type.
            auto storage = [&]() -> std::int64_t {
                switch (v.sqltype & ~1) {
                case isc::SqlShort: {
                    std::int16_t x;
                    std::memcpy(&x, p, 2);
                    return x;
                }
                case isc::SqlLong: {
                    std::int32_t x;
                    std::memcpy(&x, p, 4);
                    return x;
                }
                default: {
                    std::int64_t x;
                    std::memcpy(&x, p, 8);
                    return x;
                }
                }
            };
            auto calendar = [&](const std::tm& t, bool withDate) {
                DateTimeValue d;
                if (withDate) {
                    // The tm structure counts years from 1900 and months from 0, so 124 and 0 mean
                    // January 2024. A year outside 1 to 9999 raises, and the row is abandoned.
                    d.year = t.tm_year + 1900;
                    d.month = t.tm_mon + 1;
                    d.day = t.tm_mday;
                    if (d.year < 1 || d.year > 9999)
                        raiseClientError(Msg::InvalidDataConversion);
                }
                d.hour = t.tm_hour;
                d.minute = t.tm_min;
                d.second = t.tm_sec;
                rows_.setDateTime(fi, d);
            };
            switch (f.kind) {
            case FieldKind::FixedText: {
                const int len = std::max<int>(v.sqllen, 0);
                // Text ends at its first zero byte, if it has one; without one the full described
                // length is kept, trailing blanks included.
                const void* zero = std::memchr(p, 0, std::size_t(len));
                rows_.setText(fi, p, zero ? int(static_cast<const char*>(zero) - p) : len);
                break;
            }
            case FieldKind::Text: {
                // A varying text starts with its two-byte length, so the characters begin at p +
                // 2. The stored length is held to the column's size before it is used.
                isc::Short stored;
                std::memcpy(&stored, p, sizeof stored);
                const int len = std::clamp<int>(stored, 0, v.sqllen);
                const void* zero = std::memchr(p + 2, 0, std::size_t(len));
                rows_.setText(fi, p + 2, zero ? int(static_cast<const char*>(zero) - (p + 2)) : len);
                break;
            }
            case FieldKind::SmallInt:
            case FieldKind::Integer:
            case FieldKind::LargeInt:
            case FieldKind::ScaledDecimal:
            case FieldKind::WideDecimal:
                rows_.setInteger(fi, storage());
                break;
            case FieldKind::Float:
                if ((v.sqltype & ~1) == isc::SqlFloat) {
                    float x;
                    std::memcpy(&x, p, 4);
                    rows_.setReal(fi, x);
                } else if ((v.sqltype & ~1) == isc::SqlDouble) {
                    double x;
                    std::memcpy(&x, p, 8);
                    rows_.setReal(fi, x);
                } else {
                    // Reached for a dialect 1 integer column with five or more places: 1234567
                    // with scale 5 becomes 12.34567, as a floating value.
                    rows_.setReal(fi, double(storage()) / std::pow(10.0, f.scale));
                }
                break;
            case FieldKind::Date: {
                std::tm t{};
                api.decode_sql_date(reinterpret_cast<const isc::Date*>(p), &t);
                calendar(t, true);
                break;
            }
            case FieldKind::Time: {
                std::tm t{};
                api.decode_sql_time(reinterpret_cast<const isc::Time*>(p), &t);
                calendar(t, false);
                break;
            }
            case FieldKind::DateTime: {
                std::tm t{};
                api.decode_date(reinterpret_cast<const isc::Quad*>(p), &t);
                calendar(t, true);
                break;
            }
            case FieldKind::Memo:
            case FieldKind::Blob:
                // The content is not read; the row records only that there is one.
                rows_.setPresent(fi);
                break;
            case FieldKind::Boolean:
                rows_.setInteger(fi, p[0] != 0 ? 1 : 0);
                break;
            }
        }
    } catch (...) {
        // The row has left the cursor, but its values are not kept.
        rows_.abandonRow();
        throw;
    }
    // Only now does the row count; until here abandonRow can take it back whole.
    rows_.commitRow();
}

void TIBQuery::setStopCheck(StopCheck check)
{
    stopCheck = check;
}

// The count is a total, not a number of further rows: with 100 rows held, fetchTo(150) fetches at
// most 50, and fetchTo(80) fetches none.
void TIBQuery::fetchTo(int count)
{
    const int before = rows_.rowCount();
    // The view is told of the new rows whatever ends the fetch; the room
    // kept for it goes back first, so that telling it cannot fail.
    auto tell = [&] {
        rows_.releaseViewRoom();
        if (rows_.rowCount() != before)
            notify(DataSetObserver::Event::RowsAppended);
    };
    try {
        int sinceCheck = 0;
        while (rows_.rowCount() < count && fetchNext()) {
            // The check runs once per batch of rows rather than after each one. A stop is not the
            // end of the result: eof_ stays false and a later call goes on from the same cursor.
            if (++sinceCheck == kRowsBetweenStopChecks) {
                sinceCheck = 0;
                if (stopCheck && stopCheck())
                    break;
            }
        }
    } catch (const std::bad_alloc&) {
        // Rows already stored remain, and observers learn of them before the error is raised. The
        // message gets its own form for exactly one row.
        tell();
        const int rows = rows_.rowCount();
        if (rows == 1)
            raiseClientError(Msg::FetchOutOfMemoryOneRow);
        raiseClientError(Msg::FetchOutOfMemory, rows);
    } catch (...) {
        tell();
        throw;
    }
    tell();
}

void TIBQuery::fetchAll()
{
    fetchTo(INT32_MAX);
}

// Unlike Close, this also gives up the prepared statement, so the next Open must prepare again.
// The lines stay.
void TIBQuery::closeAndRelease()
{
    if (!database_) {
        abandon();  // the statement went with its connection
        return;
    }
    Close();
    if (prepared_) {
        prepared_ = false;
        requestRowCounts();
    }
    releaseStatement();
}

// Puts the query in its closed state without raising. It is also called while the database is
// being closed by force, so an observer must not throw from the Closed event: that would end the
// program.
void TIBQuery::abandon() noexcept
{
    if (active_) {
        active_ = false;
        fields_.clear();
        rows_.clear();
        eof_ = true;
        notify(DataSetObserver::Event::Closed);
    }
    if (cursorOpen_ && stmt_) {
        isc::StatusVector ignored{};
        isc::ClientLibrary::api().dsql_free_statement(ignored, &stmt_, isc::DsqlClose);
    }
    cursorOpen_ = false;
    // The handle is forgotten, not dropped, which fits a connection that is going or gone.
    stmt_ = 0;
    prepared_ = false;
}

} // namespace db
