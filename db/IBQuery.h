#pragma once
// The query that runs the typed statement: its text, the prepared statement
// and its class, the markers sent as NULL, and for a select the open cursor,
// the fields and the rows fetched so far.

#include "db/DataSet.h"
#include "db/Fields.h"
#include "db/RowStore.h"
#include "db/client/IscTypes.h"
#include "db/client/Sqlda.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace db {

class TIBDatabase;
class TIBTransaction;

class TIBQuery {
public:
    explicit TIBQuery(QString name = QStringLiteral("IBQuery1"));
    ~TIBQuery();
    TIBQuery(const TIBQuery&) = delete;
    TIBQuery& operator=(const TIBQuery&) = delete;

    const QString& Name() const { return name_; }
    TIBDatabase* Database() const { return database_; }
    void setDatabase(TIBDatabase* d);
    TIBTransaction* Transaction() const { return transaction_; }
    void setTransaction(TIBTransaction* t);

    // The statement text as lines; each change of it releases the previous
    // statement.
    const QStringList& SQL() const { return lines_; }
    void clearSQL();
    void setSQLText(const QString& text);
    // The lines joined, each followed by CR LF.
    QString sqlText() const;

    void Open();
    void Close();
    bool Active() const { return active_; }

    int statementClass() const { return statementClass_; }
    bool prepared() const { return prepared_; }
    bool cursorOpen() const { return cursorOpen_; }
    const QStringList& paramNames() const { return paramNames_; }

    // The result, for the data source.
    const std::vector<Field>& fields() const { return fields_; }
    const RowStore& rows() const { return rows_; }
    int rowCount() const { return rows_.rowCount(); }
    bool endOfResult() const { return eof_; }
    // One fetch; false once no row is left. A failed fetch closes the cursor,
    // keeps the rows and raises.
    bool fetchNext();
    // Fetches until `count` rows are held, the result ends or a stop is
    // requested (the rows so far are kept, nothing is raised). Memory that
    // runs out stops it too: the rows so far are kept, the cursor stays as it
    // was, and EIBClientError says how many rows were fetched.
    void fetchTo(int count);
    void fetchAll();

    // Asked between fetches, every few hundred rows, whether the user wants
    // the program to end: the application installs it. It must be cheap.
    using StopCheck = bool (*)();
    static void setStopCheck(StopCheck check);
    static constexpr int kRowsBetweenStopChecks = 256;

    void addObserver(DataSetObserver* o);
    void removeObserver(DataSetObserver* o);

    // The connection closes, or the query is destroyed: close, the row
    // counts asked for, the statement released. Raises what the client
    // library reports.
    void closeAndRelease();
    // The connection is closed by force: nothing is reported, the statement
    // is given up.
    void abandon() noexcept;

private:
    void changeText(QStringList lines);
    void releaseStatement();
    void prepare();
    void describeInto(std::unique_ptr<isc::Sqlda>& area, bool markers);
    void buildFields();
    void execute();
    void requestRowCounts();
    void closeCursor();
    void keepRow();
    void notify(DataSetObserver::Event e);

    QString name_;
    TIBDatabase* database_ = nullptr;
    TIBTransaction* transaction_ = nullptr;
    QStringList lines_;
    QStringList paramNames_;
    QByteArray cursorName_;

    isc::StmtHandle stmt_ = 0;
    bool prepared_ = false;
    bool hadMarkers_ = false;
    int statementClass_ = 0;
    bool active_ = false;
    bool cursorOpen_ = false;
    bool eof_ = true;
    std::unique_ptr<isc::Sqlda> in_;
    std::unique_ptr<isc::Sqlda> out_;
    QStringList columnNames_;
    std::vector<Field> fields_;
    RowStore rows_;
    std::vector<DataSetObserver*> observers_;
};

} // namespace db
