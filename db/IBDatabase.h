#pragma once
// The connection: path, parameter lines, attachment handle, SQL dialects,
// the transactions and queries bound to it, and the catalogue knowledge
// gathered through statements of its own.

#include "db/client/IscTypes.h"
#include "db/client/Sqlda.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace db {

class TIBTransaction;
class TIBQuery;

// What a failed call does when its status says the link to the server is
// gone; each call site names its rule.
enum class OnLostLink {
    CloseNow,        // the connection closed by force, then EIBInterBaseError
    CloseAtNextUse,  // the error raised as any other; the next use closes first
    // Not this call's failure; the next use closes first. Other errors raise.
    NotRaisedCloseAtNextUse,
};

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

    // Kept from the form description; it has no effect: no login dialog
    // exists, the parameters are always the lines of Params.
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
    // The shut-down close: a failure is never shown; the connection is then
    // closed by force.
    void closeQuietly() noexcept;

    isc::DbHandle* handle() { return &handle_; }

    // The end of every client call on this connection: nothing when it
    // succeeded (result 0), otherwise its error raised by the rule.
    void check(isc::Status result, const isc::Status* status, OnLostLink rule);
    // Before a use that must not meet a link found lost earlier: closes the
    // connection by force if one was.
    void closeIfLinkLost();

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
    // Every step runs, every failure is ignored.
    void forceClose() noexcept;
    // True when detached; the handle is kept otherwise.
    bool detach(isc::Status* status) noexcept;
    void releaseOwnStatements(bool callClient) noexcept;
    void readDialect();
    void lookUp(const QString& relation, QSet<QString>& computed);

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

    // Catalogue: computed columns by table, both named as the server names
    // them ("low" and LOW are two tables).
    QHash<QString, QSet<QString>> computed_;
    isc::StmtHandle lookupStmt_ = 0;
    std::unique_ptr<isc::Sqlda> lookupColumns_;
    isc::TrHandle lookupTr_ = 0;
};

} // namespace db
