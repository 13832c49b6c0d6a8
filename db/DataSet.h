#pragma once
// What a data source hears from the query it is fed by.

namespace db {

class DataSetObserver {
public:
    enum class Event { Opened, Closed, RowsAppended };
    virtual void dataSetEvent(Event e) = 0;

protected:
    ~DataSetObserver() = default;
};

} // namespace db
