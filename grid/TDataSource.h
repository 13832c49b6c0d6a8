#pragma once
// Connects a query to the controls that show it.

#include "db/DataSet.h"

#include <QString>
#include <vector>

namespace db {
class TIBQuery;
}

namespace grid {

class DataLink {
public:
    virtual void dataSetChanged(db::DataSetObserver::Event e) = 0;

protected:
    // Protected and not virtual, so a control cannot be deleted through its DataLink pointer.
    ~DataLink() = default;
};

class TDataSource final : public db::DataSetObserver {
public:
    explicit TDataSource(QString name = QStringLiteral("DataSource1"));
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    const QString& Name() const { return name_; }
    db::TIBQuery* DataSet() const { return dataSet_; }
    void setDataSet(db::TIBQuery* q);

    // Kept from the form description; the grid is read-only, so nothing
    // reads AutoEdit.
    bool AutoEdit = true;
    bool Enabled = true;

    void addLink(DataLink* l);
    void removeLink(DataLink* l);

    void dataSetEvent(Event e) override;

private:
    QString name_;
    db::TIBQuery* dataSet_ = nullptr;
    // Not owned: a link has to be removed before it is destroyed.
    std::vector<DataLink*> links_;
};

} // namespace grid
