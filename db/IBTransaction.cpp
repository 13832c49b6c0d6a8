/*
 * Starts and ends work through one transaction handle, whose non-zero value is the sole record
 * that a transaction is active. StartTransaction fills it, the retaining ends work on it in place,
 * and the forced end clears it whatever the client library answers. The first two pass their
 * status to the database's check, so they need a database set; the forced end drops it.
 */
#include "db/IBTransaction.h"

#include "db/ClientMessages.h"
#include "db/IBDatabase.h"
#include "db/client/ClientLibrary.h"

namespace db {

void forcedEndOfWork(isc::TrHandle& handle) noexcept
{
    if (!handle)
        return;
    const isc::Entries& api = isc::ClientLibrary::api();
    isc::StatusVector status{};
    // A failed commit leaves the handle in place, so the same work can still be rolled back.
    if (api.commit_transaction(status, &handle) != 0) {
        isc::StatusVector ignored{};
        api.rollback_transaction(ignored, &handle);
    }
    handle = 0;
}

TIBTransaction::TIBTransaction(QString name) : name_(std::move(name))
{
    isc::ClientLibrary::instance();
}

TIBTransaction::~TIBTransaction()
{
    forcedEnd();
    if (database_)
        database_->detachTransaction(this);
}

void TIBTransaction::setDefaultDatabase(TIBDatabase* d)
{
    if (database_ == d)
        return;
    if (database_)
        database_->detachTransaction(this);
    database_ = d;
    if (database_)
        database_->attachTransaction(this);
}

void TIBTransaction::StartTransaction()
{
    isc::TransactionBlock teb{};
    teb.database = database_->handle();
    // An empty parameter block asks for the server's default transaction settings.
    teb.tpbLength = 0;
    teb.tpb = nullptr;
    isc::StatusVector status{};
    const isc::Status result = isc::ClientLibrary::api().start_multiple(status, &handle_, 1, &teb);
    // Cleared before check can raise, so Active() is false after a failed start.
    if (result != 0)
        handle_ = 0;
    database_->check(result, status, OnLostLink::CloseAtNextUse);
}

void TIBTransaction::EndRetaining(Retaining action)
{
    // No handle survives a closed connection, so an active transaction has
    // its connection.
    if (!Active())
        raiseClientError(Msg::TransactionNotActive);
    const isc::Entries& api = isc::ClientLibrary::api();
    isc::StatusVector status{};
    const isc::Status result = action == Retaining::Commit ? api.commit_retaining(status, &handle_)
                                                           : api.rollback_retaining(status, &handle_);
    database_->check(result, status, OnLostLink::CloseNow);
}

void TIBTransaction::forcedEnd() noexcept
{
    forcedEndOfWork(handle_);
}

} // namespace db
