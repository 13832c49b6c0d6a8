/*
 * Owns the memory behind an XSQLDA: the descriptor, its null flags and the data buffers. resize
 * starts an empty descriptor; after a describe has filled in the types, allocateBuffers points
 * each variable at its storage. setText instead points at the caller's bytes.
 */
#include "db/client/Sqlda.h"

#include <algorithm>
#include <cstring>

namespace isc {

namespace {

constexpr std::size_t kWord = sizeof(std::max_align_t);

std::size_t words(std::size_t bytes)
{
    // Rounds up: with 16-byte words, 17 bytes take 2.
    return (bytes + kWord - 1) / kWord;
}

// Zeroed words: a copied std::max_align_t{} need not carry zero padding.
void zeroed(std::vector<std::max_align_t>& v, std::size_t count)
{
    v.resize(count);
    std::memset(static_cast<void*>(v.data()), 0, count * kWord);
}

std::size_t bufferSize(const XSQLVAR& v)
{
    switch (v.sqltype & ~1) {
    case SqlVarying:
        // Two more bytes for the length in front of the text.
        return std::size_t(std::max<Short>(v.sqllen, 0)) + 2;
    case SqlBlob:
    case SqlArray:
    case SqlQuad:
    case SqlTimestamp:
        return 8;
    default:
        return std::max<std::size_t>(std::size_t(std::max<Short>(v.sqllen, 0)), 1);
    }
}

} // namespace

Sqlda::Sqlda(int room)
{
    resize(room);
}

void Sqlda::resize(int n)
{
    n = std::max(n, 1);
    // XSQLDA already contains one variable, hence n - 1.
    zeroed(area_, words(sizeof(XSQLDA) + std::size_t(n - 1) * sizeof(XSQLVAR)));
    da_ = reinterpret_cast<XSQLDA*>(area_.data());
    da_->version = kSqldaVersion1;
    da_->sqln = Short(n);
    nullFlags_.assign(std::size_t(n), 0);
    buffers_.clear();
}

void Sqlda::allocateBuffers()
{
    // A describe may report more columns than there is room for.
    const int n = std::min<int>(count(), da_->sqln);
    std::vector<std::size_t> offsets(std::size_t(std::max(n, 0)));
    std::size_t total = 0;
    for (int i = 0; i < n; ++i) {
        offsets[std::size_t(i)] = total;
        // Keeps each buffer 8-byte aligned: 22 bytes take 24.
        total += (bufferSize(var(i)) + 7) & ~std::size_t(7);
    }
    zeroed(buffers_, words(total) + 1);
    char* base = reinterpret_cast<char*>(buffers_.data());
    for (int i = 0; i < n; ++i) {
        var(i).sqldata = base + offsets[std::size_t(i)];
        var(i).sqlind = &nullFlags_[std::size_t(i)];
    }
}

void Sqlda::setText(int i, const char* bytes, Short length)
{
    XSQLVAR& v = var(i);
    v.sqltype = SqlText;
    v.sqlscale = 0;
    v.sqlsubtype = 0;
    v.sqllen = length;
    // Not copied: the bytes must outlive the descriptor's use.
    v.sqldata = const_cast<char*>(bytes);
    nullFlags_[std::size_t(i)] = 0;
    v.sqlind = &nullFlags_[std::size_t(i)];
    da_->sqld = std::max<Short>(da_->sqld, Short(i + 1));
}

void Sqlda::setAllNull()
{
    for (int i = 0; i < std::min<int>(count(), da_->sqln); ++i) {
        // The low bit must be set for the -1 flag to count as null.
        var(i).sqltype = Short(var(i).sqltype | 1);
        nullFlags_[std::size_t(i)] = -1;
        var(i).sqlind = &nullFlags_[std::size_t(i)];
    }
}

} // namespace isc
