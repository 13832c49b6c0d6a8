/*
 * Relays the events of one query at a time to the linked controls; the query's destruction reaches
 * them as a plain close.
 */
#include "grid/TDataSource.h"

#include "db/IBQuery.h"

#include <algorithm>

namespace grid {

TDataSource::TDataSource(QString name) : name_(std::move(name)) {}

TDataSource::~TDataSource()
{
    setDataSet(nullptr);
}

void TDataSource::setDataSet(db::TIBQuery* q)
{
    if (dataSet_ == q)
        return;
    if (dataSet_)
        dataSet_->removeObserver(this);
    dataSet_ = q;
    if (dataSet_)
        dataSet_->addObserver(this);
    dataSetEvent(Event::Closed);
}

void TDataSource::addLink(DataLink* l)
{
    links_.push_back(l);
}

void TDataSource::removeLink(DataLink* l)
{
    links_.erase(std::remove(links_.begin(), links_.end(), l), links_.end());
}

void TDataSource::dataSetEvent(Event e)
{
    if (e == Event::Destroyed) {
        // The query unlinks itself; what shows it goes back to the closed state.
        dataSet_ = nullptr;
        e = Event::Closed;
    }
    // Tested after the pointer is cleared, so a disabled source still forgets a destroyed query.
    if (!Enabled)
        return;
    // Walks a copy, so links_ may change while a link is being told.
    for (DataLink* l : std::vector<DataLink*>(links_))
        l->dataSetChanged(e);
}

} // namespace grid
