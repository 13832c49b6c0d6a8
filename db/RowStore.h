#pragma once
// Fetched rows, kept compact: blocks of 1000 rows, each row a fixed slot of
// typed values plus null flags, text bytes in the block's own byte store.
// Values are converted once, when their row arrives; nothing here formats.
//
// Beside the rows the store holds room for whatever shows them: a view told
// of new rows takes a little memory for each (a header section). That room
// is mapped ahead as the rows grow and given back before the view is told,
// so a fetch that runs out of memory fails in the store, where it can be
// stopped cleanly, never in the view.

#include "db/Fields.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace db {

// A decoded date and time, packed so that it sorts and compares as a number.
struct DateTimeValue {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::uint64_t pack() const;
    static DateTimeValue unpack(std::uint64_t v);
};

struct CellValue {
    bool null = true;
    std::int64_t integer = 0;  // integers, decimals (with the field's scale), booleans
    double real = 0;
    DateTimeValue when;
    const char* text = nullptr;
    int length = 0;
};

class RowStore {
public:
    static constexpr int kBlockRows = 1000;
    // Room kept for a view: per row (a header section, with its list's
    // growth) and a fixed part (an error box, the repaint).
    static constexpr std::size_t kViewBytesPerRow = 24;
    static constexpr std::size_t kViewBytesFixed = std::size_t(32) << 20;

    RowStore() = default;
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    void reset(const std::vector<Field>& fields);
    void clear();

    int rowCount() const { return rows_; }

    // Appending: make room for a row, begin it, set its non-null values,
    // commit it. Only makeRoomForRow allocates, so a row taken from the
    // cursor always fits; it raises std::bad_alloc, also when the room for a
    // view cannot grow with the rows, and the rows before stay whole. A row
    // that is not committed leaves nothing behind.
    void makeRoomForRow();
    void beginRow();
    void setInteger(int field, std::int64_t v);
    void setReal(int field, double v);
    void setDateTime(int field, const DateTimeValue& v);
    void setText(int field, const char* bytes, int length);
    void setPresent(int field);  // non-null, no value kept (blobs)
    void commitRow();
    void abandonRow();

    // Hands the view's room back, before the view is told of new rows. The
    // next row maps it again.
    void releaseViewRoom() noexcept;

    CellValue value(int row, int field) const;

    // Bytes held for the kept rows (cells and text), for the benchmark.
    std::size_t bytesHeld() const;

private:
    enum class Slot : std::uint8_t { I32, I64, F64, DateTime, Text, Flag };
    struct Column {
        Slot slot;
        std::uint32_t offset;
    };
    struct Block {
        std::unique_ptr<std::uint8_t[]> cells;
        std::vector<char> bytes;
    };

    void growViewRoom();

    std::uint8_t* pendingSlot(int field) { return pending_ + columns_[field].offset; }
    void markPresent(int field) { pending_[field >> 3] |= std::uint8_t(1u << (field & 7)); }

    std::vector<Column> columns_;
    std::vector<Block> blocks_;
    std::uint32_t rowWidth_ = 0;
    std::size_t rowTextBytes_ = 0;  // the most text one row can bring
    std::uint32_t flagBytes_ = 0;
    int rows_ = 0;
    std::uint8_t* pending_ = nullptr;
    std::size_t pendingBytesMark_ = 0;
    // The view's room: mapped, never touched, so it holds address space and
    // commit charge but no memory; rows up to viewRoomRows_ are covered.
    void* viewRoom_ = nullptr;
    std::size_t viewRoomBytes_ = 0;
    int viewRoomRows_ = 0;
};

} // namespace db
