#pragma once
// The one transaction: started on demand, ended by the retaining calls or
// by the forced end of open work when its connection closes.

#include "db/client/IscTypes.h"

#include <QString>

namespace db {

class TIBDatabase;

class TIBTransaction {
public:
    explicit TIBTransaction(QString name = QStringLiteral("IBTransaction1"));
    ~TIBTransaction();
    TIBTransaction(const TIBTransaction&) = delete;
    TIBTransaction& operator=(const TIBTransaction&) = delete;

    const QString& Name() const { return name_; }
    TIBDatabase* DefaultDatabase() const { return database_; }
    void setDefaultDatabase(TIBDatabase* d);

    bool Active() const { return handle_ != 0; }
    void StartTransaction();
    void CommitRetaining() { EndRetaining(Retaining::Commit); }
    void RollbackRetaining() { EndRetaining(Retaining::Rollback); }

    // Commit, or roll back when the commit fails; nothing is reported and the
    // transaction counts as ended either way.
    void forcedEnd() noexcept;

    isc::TrHandle* handle() { return &handle_; }

private:
    enum class Retaining { Commit, Rollback };
    void EndRetaining(Retaining action);

    QString name_;
    TIBDatabase* database_ = nullptr;
    isc::TrHandle handle_ = 0;
};

// Commit, else roll back; the handle is cleared in every case.
void forcedEndOfWork(isc::TrHandle& handle) noexcept;

} // namespace db
