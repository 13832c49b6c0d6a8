#pragma once
// The connection: path, parameter lines, attachment handle, SQL dialects,
// the transactions and queries bound to it, and the catalogue knowledge
// gathered through statements of its own.

#include "db/client/IscTypes.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace db {

class TIBTransaction;
class TIBQuery;

class TIBDatabase {
public:
    // Loads the client library: a missing library or entry raises here.
    explicit TIBDatabase(QString name = QStringLiteral("IBDatabase1"));
    ~TIBDatabase();
    TIBDatabase(const TIBDatabase&) = delete;
    TIBDatabase& operator=(const TIBDatabase&) = delete;

    const QString& Name() const { return name_; }

    const QString& DatabaseName() const { return databaseName_; }
    void setDatabaseName(const QString& path);
    const QStringList& Params() const { return params_; }
    void clearParams();
    void addParam(const QString& line);

    bool LoginPrompt = false;
    int SQLDialect = 3;
    int DBSQLDialect = 3;

    TIBTransaction* DefaultTransaction() const { return defaultTransaction_; }
    void setDefaultTransaction(TIBTransaction* t);

    bool Connected() const { return handle_ != 0; }
    void Open();
    // Releases the queries' statements, ends open work by force, detaches.
    // A failed detach is raised and keeps the handle.
    void Close();
    // The lost-connection close: every step runs, every failure is ignored.
    void forceClose() noexcept;
    // The shut-down close: a failure is never shown; it ends in forceClose.
    void closeQuietly() noexcept;

    isc::DbHandle* handle() { return &handle_; }

    // The link has broken at a call that raises its error without closing
    // the connection; the next use of the connection closes it first.
    void noteLostLink() { linkLost_ = true; }
    bool linkLost() const { return linkLost_; }

    // Whether a table column is declared computed. Each table is asked
    // about once per database path; a failed look-up counts as asked.
    void lookUpTables(const QStringList& relations);
    bool isComputed(const QString& relation, const QString& column) const;

    // Registration, kept by the components that bind to each other.
    void attachTransaction(TIBTransaction* t);
    void detachTransaction(TIBTransaction* t);
    void attachQuery(TIBQuery* q);
    void detachQuery(TIBQuery* q);

private:
    void detachOrRaise();
    void releaseOwnStatements(bool callClient) noexcept;
    void readDialect();

    QString name_;
    QString databaseName_;
    QStringList params_;
    bool paramsChanged_ = true;
    QByteArray dpb_;
    isc::DbHandle handle_ = 0;
    bool linkLost_ = false;
    TIBTransaction* defaultTransaction_ = nullptr;
    std::vector<TIBTransaction*> transactions_;
    std::vector<TIBQuery*> queries_;

    // Catalogue: computed columns by table, upper-cased names.
    QHash<QString, QSet<QString>> computed_;
    isc::StmtHandle lookupStmt_ = 0;
    isc::TrHandle lookupTr_ = 0;
};

} // namespace db
