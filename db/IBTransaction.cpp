/*
 * Starts a transaction on the attached database and ends it, by a retaining call that keeps it
 * open for more work or by a forced end that clears the handle. The handle is the only record of
 * state: nonzero means active. A failed start raises with the handle back at zero, and the
 * destructor forces the end before it detaches from the database.
 */
#include "db/IBTransaction.h"

#include "db/ClientMessages.h"
#include "db/IBDatabase.h"
#include "db/client/ClientLibrary.h"
#include "db/client/StatusText.h"
#include "rtl/Exceptions.h"

namespace db {

void forcedEndOfWork(isc::TrHandle& handle) noexcept
{
    if (!handle)
        return;
    const isc::Entries& api = isc::ClientLibrary::api();
    isc::StatusVector status{};
    // A failed commit leaves the transaction open, so the rollback still has work to end; its
    // status goes to a throwaway vector.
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
    // One database takes part and must be set beforehand; the empty parameter block leaves the
    // server its default transaction options.
    isc::TransactionBlock teb{};
    teb.database = database_->handle();
    teb.tpbLength = 0;
    teb.tpb = nullptr;
    isc::StatusVector status{};
    if (isc::ClientLibrary::api().start_multiple(status, &handle_, 1, &teb) != 0) {
        handle_ = 0;
        if (isc::isLostConnection(status))
            database_->noteLostLink();
        isc::raiseDatabaseError(status);
    }
}

void TIBTransaction::EndRetaining(TTransactionAction action)
{
    if (!Active())
        raiseClientError(Msg::TransactionNotActive);
    const isc::Entries& api = isc::ClientLibrary::api();
    isc::StatusVector status{};
    const isc::Status result = action == TACommitRetaining ? api.commit_retaining(status, &handle_)
                                                           : api.rollback_retaining(status, &handle_);
    if (isc::isLostConnection(status)) {
        // Built from this call's status and thrown only after the forced close, since throwing
        // first would skip that cleanup.
        rtl::EIBInterBaseError error = isc::interBaseError(status);
        // The forced close ends this transaction with the connection's others.
        if (database_)
            database_->forceClose();
        else
            forcedEnd();
        throw error;
    }
    if (result > 0)
        isc::raiseDatabaseError(status);
}

void TIBTransaction::forcedEnd() noexcept
{
    forcedEndOfWork(handle_);
}

} // namespace db
