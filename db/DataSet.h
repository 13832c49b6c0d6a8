#pragma once
// What a data source hears from the query it is fed by.

namespace db {

class DataSetObserver {
public:
    // Destroyed: the query is going away; forget it.
    enum class Event { Opened, Closed, RowsAppended, Destroyed };
    virtual void dataSetEvent(Event e) = 0;

protected:
    ~DataSetObserver() = default;
};

} // namespace db
