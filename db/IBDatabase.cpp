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

namespace db {

namespace {

const char kComputedColumns[] =
    "SELECT TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF "
    "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
    "WHERE RF.RDB$RELATION_NAME = ? AND F.RDB$COMPUTED_BLR IS NOT NULL";

// A one-column area of our own for the catalogue statement.
struct OneVar {
    isc::XSQLDA da{};
    OneVar()
    {
        da.version = isc::kSqldaVersion1;
        da.sqln = 1;
    }
};

} // namespace

TIBDatabase::TIBDatabase(QString name) : name_(std::move(name))
{
    isc::ClientLibrary::instance();
}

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
    if (path != databaseName_)
        computed_.clear();
    databaseName_ = path;
}

void TIBDatabase::clearParams()
{
    params_.clear();
    paramsChanged_ = true;
}

void TIBDatabase::addParam(const QString& line)
{
    params_ << line;
    paramsChanged_ = true;
}

void TIBDatabase::setDefaultTransaction(TIBTransaction* t)
{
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
    if (paramsChanged_) {
        dpb_ = buildDpb(params_);
        paramsChanged_ = false;
    }
    const QByteArray path = narrowOrRaise(databaseName_, "database path");
    if (path.size() > 32767)
        raiseClientError(Msg::PathTooLong);
    isc::StatusVector status{};
    linkLost_ = false;
    if (isc::ClientLibrary::api().attach_database(status, isc::Short(path.size()), path.constData(), &handle_,
                                                  isc::Short(dpb_.size()), dpb_.constData())
        != 0) {
        handle_ = 0;
        isc::raiseDatabaseError(status);
    }
    readDialect();
}

void TIBDatabase::readDialect()
{
    const isc::Entries& api = isc::ClientLibrary::api();
    const char items[] = {isc::InfoDbSqlDialect};
    char answer[64] = {};
    isc::StatusVector status{};
    if (api.database_info(status, &handle_, 1, items, sizeof answer, answer) != 0) {
        if (isc::isLostConnection(status)) {
            rtl::EIBInterBaseError error = isc::interBaseError(status);
            forceClose();
            throw error;
        }
        isc::raiseDatabaseError(status);
    }
    int dialect = 1;
    if (answer[0] == isc::InfoDbSqlDialect) {
        const int length = api.vax_integer(answer + 1, 2);
        dialect = api.vax_integer(answer + 3, isc::Short(length));
    }
    DBSQLDialect = dialect;
    if (DBSQLDialect < SQLDialect)
        SQLDialect = DBSQLDialect;
}

void TIBDatabase::Close()
{
    if (!Connected())
        return;
    if (linkLost_) {
        forceClose();
        return;
    }
    for (TIBQuery* q : std::vector<TIBQuery*>(queries_))
        q->closeForConnection();
    for (TIBTransaction* t : transactions_)
        t->forcedEnd();
    releaseOwnStatements(true);
    detachOrRaise();
}

void TIBDatabase::detachOrRaise()
{
    isc::StatusVector status{};
    if (isc::ClientLibrary::api().detach_database(status, &handle_) != 0)
        isc::raiseDatabaseError(status);
    handle_ = 0;
    DBSQLDialect = 1;
    linkLost_ = false;
}

void TIBDatabase::forceClose() noexcept
{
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
    handle_ = 0;
    DBSQLDialect = 1;
    linkLost_ = false;
}

void TIBDatabase::closeQuietly() noexcept
{
    if (!Connected())
        return;
    try {
        if (linkLost_)
            throw 0;
        // Statements of our own first: a failure here gives them up.
        isc::StatusVector status{};
        if (lookupStmt_ && isc::ClientLibrary::api().dsql_free_statement(status, &lookupStmt_, isc::DsqlDrop) != 0)
            throw 0;
        lookupStmt_ = 0;
        for (TIBTransaction* t : transactions_)
            t->forcedEnd();
        forcedEndOfWork(lookupTr_);
        detachOrRaise();
    } catch (...) {
        // The detach is tried again by the forced close.
        forceClose();
    }
}

void TIBDatabase::releaseOwnStatements(bool callClient) noexcept
{
    if (lookupStmt_ && callClient && Connected()) {
        isc::StatusVector ignored{};
        isc::ClientLibrary::api().dsql_free_statement(ignored, &lookupStmt_, isc::DsqlDrop);
    }
    lookupStmt_ = 0;
}

bool TIBDatabase::isComputed(const QString& relation, const QString& column) const
{
    auto it = computed_.constFind(relation.trimmed().toUpper());
    return it != computed_.cend() && it->contains(column.trimmed().toUpper());
}

void TIBDatabase::lookUpTables(const QStringList& relations)
{
    // Known by the upper-cased name, asked for as the server spelled it: a
    // quoted lower-case table name is a different table from its upper case.
    QStringList pending;
    QStringList spelled;
    for (const QString& r : relations) {
        const QString key = r.trimmed().toUpper();
        if (!key.isEmpty() && !computed_.contains(key) && !pending.contains(key)) {
            pending << key;
            spelled << r.trimmed();
        }
    }
    if (pending.isEmpty())
        return;
    // Whatever happens below, these tables count as looked up.
    for (const QString& key : pending)
        computed_.insert(key, {});

    const isc::Entries& api = isc::ClientLibrary::api();
    isc::StatusVector status{};
    auto check = [&](isc::Status result) {
        if (result != 0) {
            if (isc::isLostConnection(status))
                noteLostLink();
            isc::raiseDatabaseError(status);
        }
    };
    const bool started = lookupTr_ == 0;
    if (started) {
        isc::TransactionBlock teb{&handle_, 0, nullptr};
        check(api.start_multiple(status, &lookupTr_, 1, &teb));
    }
    try {
        if (!lookupStmt_) {
            check(api.dsql_alloc_statement2(status, &handle_, &lookupStmt_));
            if (api.dsql_prepare(status, &lookupTr_, &lookupStmt_, 0, kComputedColumns, isc::UShort(SQLDialect),
                                 nullptr)
                != 0) {
                isc::StatusVector ignored{};
                api.dsql_free_statement(ignored, &lookupStmt_, isc::DsqlDrop);
                lookupStmt_ = 0;
                check(1);
            }
        }
        for (qsizetype k = 0; k < pending.size(); ++k) {
            const QString& key = pending[k];
            const QByteArray name = narrowOrRaise(spelled[k], "table name");
            OneVar in;
            in.da.sqld = 1;
            isc::XSQLVAR& p = in.da.sqlvar[0];
            p.sqltype = isc::SqlText;
            p.sqllen = isc::Short(name.size());
            p.sqldata = const_cast<char*>(name.constData());
            isc::Short notNull = 0;
            p.sqlind = &notNull;

            OneVar out;
            char column[2 + 256] = {};
            isc::Short ind = 0;
            isc::XSQLVAR& c = out.da.sqlvar[0];
            out.da.sqld = 1;
            c.sqltype = isc::SqlVarying + 1;
            c.sqllen = 252;
            c.sqldata = column;
            c.sqlind = &ind;

            check(api.dsql_execute2(status, &lookupTr_, &lookupStmt_, isc::UShort(SQLDialect), &in.da, nullptr));
            QSet<QString>& set = computed_[key];
            for (int guard = 0; guard < 100000; ++guard) {
                const isc::Status r = api.dsql_fetch(status, &lookupStmt_, isc::kSqldaVersion1, &out.da);
                if (r == 100)
                    break;
                if (r != 0) {
                    isc::StatusVector ignored{};
                    api.dsql_free_statement(ignored, &lookupStmt_, isc::DsqlClose);
                    check(r);
                }
                if (ind != -1) {
                    std::uint16_t len;
                    std::memcpy(&len, column, 2);
                    set.insert(rtl::fromNarrow(column + 2, len).trimmed().toUpper());
                }
            }
            check(api.dsql_free_statement(status, &lookupStmt_, isc::DsqlClose));
        }
    } catch (...) {
        if (started)
            forcedEndOfWork(lookupTr_);
        throw;
    }
    if (started) {
        isc::StatusVector commitStatus{};
        if (api.commit_transaction(commitStatus, &lookupTr_) != 0) {
            forcedEndOfWork(lookupTr_);
            lookupTr_ = 0;
            isc::raiseDatabaseError(commitStatus);
        }
        lookupTr_ = 0;
    }
}

} // namespace db
