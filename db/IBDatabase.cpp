/*
 * Holds one attachment to the server and keeps everything bound to it in step. Open attaches with
 * the parameter block and reads the database's dialect; Close, closeQuietly and forceClose take
 * the attachment down with decreasing regard for errors. Queries and transactions register
 * themselves so that a close can reach them before the handle goes. Client results pass through
 * check, which either closes at once on a lost link or sets linkLost_ for closeIfLinkLost or a
 * later close to act on. A prepared catalogue query with its own transaction fills the cache of
 * computed columns.
 */
#include "db/IBDatabase.h"

#include "db/ClientMessages.h"
#include "db/IBQuery.h"
#include "db/IBTransaction.h"
#include "db/NarrowText.h"
#include "db/ParamBlock.h"
#include "db/client/ClientLibrary.h"
#include "db/client/StatusText.h"
#include "rtl/Exceptions.h"
#include "rtl/Text.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace db {

namespace {

const char kComputedColumns[] =
    "SELECT TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF "
    "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
    "WHERE RF.RDB$RELATION_NAME = ? AND F.RDB$COMPUTED_BLR IS NOT NULL";

} // namespace

TIBDatabase::TIBDatabase(QString name) : name_(std::move(name))
{
    isc::ClientLibrary::instance();
}

// The connection is closed while the components are still bound, and only then are they unbound.
// Both lists are copied because an unbinding query calls detachQuery, which erases from the list
// being walked.
TIBDatabase::~TIBDatabase()
{
    closeQuietly();
    for (TIBTransaction* t : std::vector<TIBTransaction*>(transactions_))
        t->setDefaultDatabase(nullptr);
    for (TIBQuery* q : std::vector<TIBQuery*>(queries_))
        q->setDatabase(nullptr);
}

void TIBDatabase::setDatabaseName(const QString& path)
{
    // The computed columns belong to one database, so another path drops them; setting the same
    // path again keeps them.
    if (path != databaseName_)
        computed_.clear();
    databaseName_ = path;
}

void TIBDatabase::clearParams()
{
    params_.clear();
    // The lines take effect at the next Open that attaches; a connection already open keeps the
    // block it was made with.
    paramsChanged_ = true;
}

void TIBDatabase::addParam(const QString& line)
{
    params_ << line;
    paramsChanged_ = true;
}

void TIBDatabase::setDefaultTransaction(TIBTransaction* t)
{
    // Replacing the default leaves the former one in transactions_, so a close still ends its
    // work.
    defaultTransaction_ = t;
    if (t)
        attachTransaction(t);
}

void TIBDatabase::attachTransaction(TIBTransaction* t)
{
    if (std::find(transactions_.begin(), transactions_.end(), t) == transactions_.end())
        transactions_.push_back(t);
}

void TIBDatabase::detachTransaction(TIBTransaction* t)
{
    transactions_.erase(std::remove(transactions_.begin(), transactions_.end(), t), transactions_.end());
    if (defaultTransaction_ == t)
        defaultTransaction_ = nullptr;
}

void TIBDatabase::attachQuery(TIBQuery* q)
{
    if (std::find(queries_.begin(), queries_.end(), q) == queries_.end())
        queries_.push_back(q);
}

void TIBDatabase::detachQuery(TIBQuery* q)
{
    queries_.erase(std::remove(queries_.begin(), queries_.end(), q), queries_.end());
}

void TIBDatabase::Open()
{
    if (databaseName_.isEmpty())
        raiseClientError(Msg::DatabaseNameMissing);
    if (Connected())
        return;
    // The block is kept from one Open to the next and rebuilt only after the lines change. The
    // flag is cleared after the build, so a build that raises is tried again at the next Open.
    if (paramsChanged_) {
        dpb_ = buildDpb(params_);
        paramsChanged_ = false;
    }
    const QByteArray path = narrowOrRaise(databaseName_, "database path");
    if (path.size() > std::numeric_limits<isc::Short>::max())  // its length travels as 16 bits
        raiseClientError(Msg::PathTooLong);
    isc::StatusVector status{};
    linkLost_ = false;
    // A failed attach leaves nothing to close: its error is raised as it stands.
    if (isc::ClientLibrary::api().attach_database(status, isc::Short(path.size()), path.constData(), &handle_,
                                                  isc::Short(dpb_.size()), dpb_.constData())
        != 0) {
        handle_ = 0;
        isc::raiseDatabaseError(status);
    }
    readDialect();
}

void TIBDatabase::check(isc::Status result, const isc::Status* status, OnLostLink rule)
{
    if (result == 0)
        return;
    if (isc::isLostConnection(status)) {
        switch (rule) {
        case OnLostLink::CloseNow: {
            // The error is taken from the status before forceClose, because a status vector can
            // point at text held by the client library, which further calls may overwrite.
            rtl::EIBInterBaseError error = isc::interBaseError(status);
            forceClose();
            throw error;
        }
        case OnLostLink::CloseAtNextUse:
            // The flag alone is set here; the error is then raised below the switch like any
            // other.
            linkLost_ = true;
            break;
        case OnLostLink::NotRaisedCloseAtNextUse:
            linkLost_ = true;
            return;
        }
    }
    isc::raiseDatabaseError(status);
}

void TIBDatabase::closeIfLinkLost()
{
    if (linkLost_)
        forceClose();
}

void TIBDatabase::readDialect()
{
    const isc::Entries& api = isc::ClientLibrary::api();
    const char items[] = {isc::InfoDbSqlDialect};
    char answer[64] = {};
    isc::StatusVector status{};
    check(api.database_info(status, &handle_, 1, items, sizeof answer, answer), status, OnLostLink::CloseNow);
    // The answer is the item byte, a two-byte length, then the value: after the item, the bytes 1,
    // 0, 3 mean length 1 and dialect 3. An answer that does not start with the item leaves dialect
    // 1.
    int dialect = 1;
    if (answer[0] == isc::InfoDbSqlDialect) {
        const int length = api.vax_integer(answer + 1, 2);
        dialect = api.vax_integer(answer + 3, isc::Short(length));
    }
    DBSQLDialect = dialect;
    // The working dialect is lowered to the database's and not raised: 3 against a dialect 1
    // database becomes 1, while 1 against a dialect 3 database stays 1.
    if (DBSQLDialect < SQLDialect)
        SQLDialect = DBSQLDialect;
}

// The order matters: cursors and statements go before the transactions they run in, and the detach
// comes last. A query whose release raises stops the close at that point. After a lost link only
// the forced close is used.
void TIBDatabase::Close()
{
    if (!Connected())
        return;
    if (linkLost_) {
        forceClose();
        return;
    }
    for (TIBQuery* q : std::vector<TIBQuery*>(queries_))
        q->closeAndRelease();
    for (TIBTransaction* t : transactions_)
        t->forcedEnd();
    releaseOwnStatements(true);
    isc::StatusVector status{};
    if (!detach(status))
        isc::raiseDatabaseError(status);
}

// The caller supplies the status so that it can raise the detach's error or ignore it. Only a
// successful detach resets the state.
bool TIBDatabase::detach(isc::Status* status) noexcept
{
    if (isc::ClientLibrary::api().detach_database(status, &handle_) != 0)
        return false;
    handle_ = 0;
    DBSQLDialect = 1;
    linkLost_ = false;
    return true;
}

void TIBDatabase::forceClose() noexcept
{
    // Queries come first, while the handle still exists, since abandon may close a cursor through
    // the client. The transactions are walked without a copy, so forcedEnd must not attach or
    // detach one.
    for (TIBQuery* q : std::vector<TIBQuery*>(queries_))
        q->abandon();
    for (TIBTransaction* t : transactions_)
        t->forcedEnd();
    releaseOwnStatements(false);
    forcedEndOfWork(lookupTr_);
    if (handle_) {
        isc::StatusVector ignored{};
        isc::ClientLibrary::api().detach_database(ignored, &handle_);
    }
    // The handle is forgotten whatever the detach answered, so Connected is false from here on.
    handle_ = 0;
    DBSQLDialect = 1;
    linkLost_ = false;
}

void TIBDatabase::closeQuietly() noexcept
{
    if (!Connected())
        return;
    // Statements of our own first: a failure there gives them up. The
    // forced close also tries a failed detach again.
    isc::StatusVector status{};
    bool closed = false;
    // A lost link or a failed drop skips this block and leaves closed false, which leads to the
    // forced close. On the quiet path the queries are not told; when the destructor unbinds them
    // afterwards, their closeAndRelease finds no database and merely abandons the dead statement.
    if (!linkLost_
        && (!lookupStmt_ || isc::ClientLibrary::api().dsql_free_statement(status, &lookupStmt_, isc::DsqlDrop) == 0)) {
        lookupStmt_ = 0;
        lookupColumns_.reset();
        for (TIBTransaction* t : transactions_)
            t->forcedEnd();
        forcedEndOfWork(lookupTr_);
        closed = detach(status);
    }
    if (!closed)
        forceClose();
}

// With callClient false the handle is just forgotten, as the forced close needs. A failed drop is
// forgotten in the same way.
void TIBDatabase::releaseOwnStatements(bool callClient) noexcept
{
    if (lookupStmt_ && callClient && Connected()) {
        isc::StatusVector ignored{};
        isc::ClientLibrary::api().dsql_free_statement(ignored, &lookupStmt_, isc::DsqlDrop);
    }
    lookupStmt_ = 0;
    lookupColumns_.reset();
}

bool TIBDatabase::isComputed(const QString& relation, const QString& column) const
{
    // A table that was not looked up, or whose look-up failed, gives false, the same answer as for
    // an ordinary column.
    auto it = computed_.constFind(relation);
    return it != computed_.cend() && it->contains(column);
}

void TIBDatabase::lookUpTables(const QStringList& relations)
{
    QStringList pending;
    // Empty names, tables already asked about and repeats within the list are left out; with
    // nothing pending the server is not called.
    for (const QString& r : relations)
        if (!r.isEmpty() && !computed_.contains(r) && !pending.contains(r))
            pending << r;
    if (pending.isEmpty())
        return;
    // Whatever happens below, these tables count as looked up.
    for (const QString& r : pending)
        computed_.insert(r, {});

    const isc::Entries& api = isc::ClientLibrary::api();
    isc::StatusVector status{};
    // Only the call that started the look-up transaction ends it, by commit on success and by
    // force on an error.
    const bool started = lookupTr_ == 0;
    if (started) {
        isc::TransactionBlock teb{&handle_, 0, nullptr};
        check(api.start_multiple(status, &lookupTr_, 1, &teb), status, OnLostLink::CloseAtNextUse);
    }
    try {
        // The statement is prepared once per connection and then run again for each table with
        // another name as its parameter.
        if (!lookupStmt_) {
            check(api.dsql_alloc_statement2(status, &handle_, &lookupStmt_), status, OnLostLink::CloseAtNextUse);
            // The prepare describes the one column into the area.
            auto columns = std::make_unique<isc::Sqlda>(1);
            const isc::Status r = api.dsql_prepare(status, &lookupTr_, &lookupStmt_, 0, kComputedColumns,
                                                   isc::UShort(SQLDialect), columns->get());
            if (r != 0) {
                // The drop writes to a status of its own, so the check below still raises the
                // prepare's error.
                isc::StatusVector ignored{};
                api.dsql_free_statement(ignored, &lookupStmt_, isc::DsqlDrop);
                lookupStmt_ = 0;
            }
            check(r, status, OnLostLink::CloseAtNextUse);
            columns->allocateBuffers();
            lookupColumns_ = std::move(columns);
        }
        for (const QString& r : pending)
            lookUp(r, computed_[r]);
    } catch (...) {
        if (started)
            forcedEndOfWork(lookupTr_);
        throw;
    }
    if (started) {
        isc::StatusVector commitStatus{};
        if (api.commit_transaction(commitStatus, &lookupTr_) != 0) {
            forcedEndOfWork(lookupTr_);
            isc::raiseDatabaseError(commitStatus);
        }
        lookupTr_ = 0;
    }
}

// The computed columns of one table, through the prepared look-up.
void TIBDatabase::lookUp(const QString& relation, QSet<QString>& computed)
{
    const isc::Entries& api = isc::ClientLibrary::api();
    isc::StatusVector status{};
    const QByteArray name = narrowOrRaise(relation, "table name");
    isc::Sqlda in(1);
    in.setText(0, name.constData(), isc::Short(name.size()));
    check(api.dsql_execute2(status, &lookupTr_, &lookupStmt_, isc::UShort(SQLDialect), in.get(), nullptr), status,
          OnLostLink::CloseAtNextUse);
    const isc::XSQLVAR& column = lookupColumns_->var(0);
    for (;;) {
        // Each fetch overwrites the same one-column buffer, so a name must be copied into the set
        // before the next one.
        const isc::Status r = api.dsql_fetch(status, &lookupStmt_, isc::kSqldaVersion1, lookupColumns_->get());
        if (r == isc::FetchEnd)
            break;
        if (r != 0) {
            // The cursor is closed first, through a separate status, so that the fetch's own error
            // is the one raised.
            isc::StatusVector ignored{};
            api.dsql_free_statement(ignored, &lookupStmt_, isc::DsqlClose);
            check(r, status, OnLostLink::CloseAtNextUse);
        }
        if (*column.sqlind != -1) {
            isc::Short length;
            // A varying text is a two-byte length followed by the characters: length 4 and then
            // NAME. The length is copied out to avoid an unaligned read and held between 0 and the
            // column's declared size.
            std::memcpy(&length, column.sqldata, sizeof length);
            computed.insert(rtl::fromNarrow(column.sqldata + 2, std::clamp<isc::Short>(length, 0, column.sqllen)));
        }
    }
    // This closes the cursor and keeps the statement prepared, which the next table's run depends
    // on.
    check(api.dsql_free_statement(status, &lookupStmt_, isc::DsqlClose), status, OnLostLink::CloseAtNextUse);
}

} // namespace db
