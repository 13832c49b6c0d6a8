#pragma once
// A descriptor area with everything it points to: the XSQLDA with room for
// its variables, and a value buffer and a null flag for each of them.

#include "db/client/IscTypes.h"

#include <cstddef>
#include <vector>

namespace isc {

class Sqlda {
public:
    explicit Sqlda(int room = 1);
    Sqlda(const Sqlda&) = delete;
    Sqlda& operator=(const Sqlda&) = delete;

    XSQLDA* get() { return da_; }
    const XSQLDA* get() const { return da_; }

    // The variables the last describe reported, or those set by hand.
    int count() const { return da_->sqld; }
    XSQLVAR& var(int i) { return da_->sqlvar[i]; }
    const XSQLVAR& var(int i) const { return da_->sqlvar[i]; }

    // The last describe reported more variables than the area has room
    // for: resize to count() and describe again.
    bool tooSmall() const { return da_->sqld > da_->sqln; }
    // Room for n variables; whatever was described is forgotten.
    void resize(int n);

    // A value buffer for each described variable, sized by its type and
    // length, and its null flag.
    void allocateBuffers();

    // An input value set by hand: text whose bytes the caller keeps alive
    // until the statement has run.
    void setText(int i, const char* bytes, Short length);
    // Every variable sent as NULL.
    void setAllNull();

private:
    std::vector<std::max_align_t> area_;
    std::vector<std::max_align_t> buffers_;
    std::vector<Short> nullFlags_;
    XSQLDA* da_ = nullptr;
};

} // namespace isc
