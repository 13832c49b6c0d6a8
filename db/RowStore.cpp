/*
 * Lays typed rows out in byte blocks and reads single cells back from them. reset turns the field
 * list into column offsets, and the rest relies on that layout. An append runs makeRoomForRow,
 * beginRow, the setters, then commitRow or abandonRow; the setters write through pending_, which
 * points into the current block, while text goes to that block's byte store. A row counts only
 * once commitRow raises rows_. value finds a cell with the same block, row and column arithmetic.
 */
#include "db/RowStore.h"

#include <algorithm>
#include <climits>
#include <new>
#include <sys/mman.h>

namespace db {

std::uint64_t DateTimeValue::pack() const
{
    // Nothing is masked, so each part must fit its bits: 1 minute 5 seconds packs to 64 + 5 = 69,
    // but a minute of 64 would spill into the hour.
    return (std::uint64_t(year) << 26) | (std::uint64_t(month) << 22) | (std::uint64_t(day) << 17)
           | (std::uint64_t(hour) << 12) | (std::uint64_t(minute) << 6) | std::uint64_t(second);
}

DateTimeValue DateTimeValue::unpack(std::uint64_t v)
{
    DateTimeValue d;
    d.second = int(v & 63);
    d.minute = int((v >> 6) & 63);
    d.hour = int((v >> 12) & 31);
    d.day = int((v >> 17) & 31);
    d.month = int((v >> 22) & 15);
    d.year = int(v >> 26);
    return d;
}

void RowStore::reset(const std::vector<Field>& fields)
{
    // Goes first, since the old blocks are laid out by the old row width.
    clear();
    columns_.clear();
    // One null flag per field, rounded up to whole bytes: 9 fields take 2.
    flagBytes_ = std::uint32_t((fields.size() + 7) / 8);
    rowTextBytes_ = 0;
    std::uint32_t offset = flagBytes_;
    for (const Field& f : fields) {
        Slot s;
        std::uint32_t width;
        switch (f.kind) {
        case FieldKind::SmallInt:
        case FieldKind::Integer:
        case FieldKind::Boolean:
            s = Slot::I32, width = 4;
            break;
        case FieldKind::LargeInt:
        case FieldKind::ScaledDecimal:
        case FieldKind::WideDecimal:
            s = Slot::I64, width = 8;
            break;
        case FieldKind::Float:
            s = Slot::F64, width = 8;
            break;
        case FieldKind::Date:
        case FieldKind::Time:
        case FieldKind::DateTime:
            s = Slot::DateTime, width = 8;
            break;
        case FieldKind::FixedText:
        case FieldKind::Text:
            s = Slot::Text, width = 6;  // 32-bit offset, 16-bit length
            rowTextBytes_ += std::size_t(std::max(f.size, 0));
            break;
        case FieldKind::Memo:
        case FieldKind::Blob:
        default:
            s = Slot::Flag, width = 0;
            break;
        }
        // Offsets are packed without alignment, which is why cells are read and written with
        // memcpy. SmallInt, Text, Date give offsets 1, 5, 11 and a row width of 19.
        columns_.push_back({s, offset});
        offset += width;
    }
    rowWidth_ = offset;
}

RowStore::~RowStore()
{
    releaseViewRoom();
}

void RowStore::clear()
{
    blocks_.clear();
    blocks_.shrink_to_fit();
    rows_ = 0;
    pending_ = nullptr;
    releaseViewRoom();
}

void RowStore::releaseViewRoom() noexcept
{
    if (viewRoom_)
        munmap(viewRoom_, viewRoomBytes_);
    viewRoom_ = nullptr;
    viewRoomBytes_ = 0;
    // With no rows covered, the next makeRoomForRow maps the room again.
    viewRoomRows_ = 0;
}

void RowStore::growViewRoom()
{
    // A quarter more rows at a time, so that the few system calls are
    // spread thin over the rows.
    const long long wanted = std::max<long long>(rows_ + kBlockRows, rows_ + rows_ / 4);
    // From 0 rows this covers 1000, from 10000 it covers 12500.
    const int rows = int(std::min<long long>(wanted, INT_MAX));
    const std::size_t bytes = kViewBytesFixed + kViewBytesPerRow * std::size_t(rows);
    // Grown in place where it can be, so that only the growth needs room.
    void* room = viewRoom_ ? mremap(viewRoom_, viewRoomBytes_, bytes, MREMAP_MAYMOVE)
                           : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED)
        throw std::bad_alloc();
    // Set only after success: a failed mremap leaves the old mapping in place, and these members
    // still describe it.
    viewRoom_ = room;
    viewRoomBytes_ = bytes;
    viewRoomRows_ = rows;
}

void RowStore::makeRoomForRow()
{
    if (rows_ >= viewRoomRows_)
        growViewRoom();
    const int block = rows_ / kBlockRows;
    // After an abandoned first row the block already exists and is used again.
    if (block == int(blocks_.size())) {
        Block b;
        b.cells.reset(new std::uint8_t[std::size_t(rowWidth_) * kBlockRows]);
        // Rows of one result tend to be alike: size the new block's text
        // store like the last one, so it is not doubled past its need.
        if (!blocks_.empty())
            b.bytes.reserve(blocks_.back().bytes.size() + blocks_.back().bytes.size() / 16);
        blocks_.push_back(std::move(b));
    }
    std::vector<char>& bytes = blocks_[block].bytes;
    // Reserves for the fullest possible row, so setText need not allocate. With 900 of 1000 bytes
    // used and 300 needed, the store doubles to 2000.
    if (bytes.capacity() - bytes.size() < rowTextBytes_)
        bytes.reserve(std::max(bytes.size() + rowTextBytes_, bytes.capacity() * 2));
}

void RowStore::beginRow()
{
    Block& b = blocks_[rows_ / kBlockRows];
    pending_ = b.cells.get() + std::size_t(rowWidth_) * (rows_ % kBlockRows);
    // Zeroed flags make every field null until a setter marks it; new cells arrive uninitialised.
    std::memset(pending_, 0, rowWidth_);
    pendingBytesMark_ = b.bytes.size();
}

void RowStore::setInteger(int field, std::int64_t v)
{
    markPresent(field);
    if (columns_[field].slot == Slot::I32) {
        const std::int32_t narrow = std::int32_t(v);
        std::memcpy(pendingSlot(field), &narrow, 4);
    } else {
        std::memcpy(pendingSlot(field), &v, 8);
    }
}

void RowStore::setReal(int field, double v)
{
    markPresent(field);
    std::memcpy(pendingSlot(field), &v, 8);
}

void RowStore::setDateTime(int field, const DateTimeValue& v)
{
    markPresent(field);
    const std::uint64_t packed = v.pack();
    std::memcpy(pendingSlot(field), &packed, 8);
}

void RowStore::setText(int field, const char* bytes, int length)
{
    markPresent(field);
    std::vector<char>& store = blocks_[rows_ / kBlockRows].bytes;
    // An offset, not a pointer, so it stays right when the store is reallocated. The length is
    // kept in 16 bits, so 65535 is the longest text.
    const std::uint32_t offset = std::uint32_t(store.size());
    store.insert(store.end(), bytes, bytes + length);
    const std::uint16_t len = std::uint16_t(length);
    std::memcpy(pendingSlot(field), &offset, 4);
    std::memcpy(pendingSlot(field) + 4, &len, 2);
}

void RowStore::setPresent(int field)
{
    markPresent(field);
}

void RowStore::abandonRow()
{
    // Drops the text added since beginRow. After a commit pending_ is null and nothing is cut.
    if (pending_)
        blocks_[rows_ / kBlockRows].bytes.resize(pendingBytesMark_);
    pending_ = nullptr;
}

void RowStore::commitRow()
{
    pending_ = nullptr;
    ++rows_;
}

// The row must be below rowCount(); no check is made. The text is not copied or zero-terminated:
// it points into the block, and a later append that regrows the store, or clear, ends its life.
CellValue RowStore::value(int row, int field) const
{
    CellValue v;
    const Block& b = blocks_[row / kBlockRows];
    const std::uint8_t* slot = b.cells.get() + std::size_t(rowWidth_) * (row % kBlockRows);
    // Field 10 is bit 2 of byte 1.
    if (!(slot[field >> 3] & (1u << (field & 7))))
        return v;
    v.null = false;
    const std::uint8_t* p = slot + columns_[field].offset;
    switch (columns_[field].slot) {
    case Slot::I32: {
        std::int32_t x;
        std::memcpy(&x, p, 4);
        v.integer = x;
        break;
    }
    case Slot::I64:
        std::memcpy(&v.integer, p, 8);
        break;
    case Slot::F64:
        std::memcpy(&v.real, p, 8);
        break;
    case Slot::DateTime: {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        v.when = DateTimeValue::unpack(x);
        break;
    }
    case Slot::Text: {
        std::uint32_t offset;
        std::uint16_t len;
        std::memcpy(&offset, p, 4);
        std::memcpy(&len, p + 4, 2);
        v.text = b.bytes.data() + offset;
        v.length = len;
        break;
    }
    case Slot::Flag:
        break;
    }
    return v;
}

// Counts whole blocks and reserved text capacity, so one row already weighs as much as 1000 rows
// of cells. The view's room is left out.
std::size_t RowStore::bytesHeld() const
{
    std::size_t n = 0;
    for (const Block& b : blocks_)
        n += std::size_t(rowWidth_) * kBlockRows + b.bytes.capacity();
    return n;
}

} // namespace db

