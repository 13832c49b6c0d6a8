#pragma once

// Checks shared by the resource tests: little-endian reads and the layout of
// the one 32x32, 16-colour icon image, as stored both in MAINICON.ico and in
// the compiled resources.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace resfmt {

using Bytes = std::vector<unsigned char>;

inline Bytes readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Out-of-range reads yield 0 so that a truncated file fails its checks
// instead of reading past the buffer.
inline std::uint32_t u8(const Bytes &b, std::size_t at) { return at < b.size() ? b[at] : 0u; }
inline std::uint32_t u16(const Bytes &b, std::size_t at) { return u8(b, at) | u8(b, at + 1) << 8; }
inline std::uint32_t u32(const Bytes &b, std::size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

constexpr std::size_t kIconImageSize = 744;

// The standard 16-colour Windows palette, red-green-blue, in index order.
constexpr std::uint32_t kStandardPalette[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// Appends one line to `problems` for every way the image departs from the
// layout; `where` names the copy being checked.
inline void checkIconImage(const Bytes &img, const std::string &where,
                           std::vector<std::string> &problems)
{
    auto expect = [&](bool ok, const std::string &what) {
        if (!ok)
            problems.push_back(where + ": " + what);
    };
    expect(img.size() == kIconImageSize,
           "image is " + std::to_string(img.size()) + " bytes, not 744");
    if (img.size() != kIconImageSize)
        return;

    expect(u32(img, 0) == 40, "header size " + std::to_string(u32(img, 0)));
    expect(u32(img, 4) == 32, "width " + std::to_string(u32(img, 4)));
    expect(u32(img, 8) == 64, "height (colour rows + mask rows) " + std::to_string(u32(img, 8)));
    expect(u16(img, 12) == 1, "planes " + std::to_string(u16(img, 12)));
    expect(u16(img, 14) == 4, "bits per pixel " + std::to_string(u16(img, 14)));
    expect(u32(img, 16) == 0, "compression " + std::to_string(u32(img, 16)));
    expect(u32(img, 32) == 0 || u32(img, 32) == 16, "colours used " + std::to_string(u32(img, 32)));

    for (int i = 0; i < 16; ++i) {
        const std::size_t at = 40 + 4 * std::size_t(i);
        const std::uint32_t rgb = u8(img, at + 2) << 16 | u8(img, at + 1) << 8 | u8(img, at);
        expect(rgb == kStandardPalette[i] && u8(img, at + 3) == 0,
               "palette entry " + std::to_string(i) + " is not the standard colour");
    }

    // Colour rows: 32 x 16 bytes from offset 104; mask rows: 32 x 4 bytes
    // after them. A transparent pixel must be black in the colour plane, or
    // Windows would XOR it onto whatever lies under the icon.
    constexpr std::size_t xorAt = 40 + 64, maskAt = xorAt + 512;
    int transparent = 0, dirty = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const std::uint32_t maskByte = u8(img, maskAt + std::size_t(y) * 4 + std::size_t(x) / 8);
            const bool clear = (maskByte >> (7 - x % 8)) & 1;
            const std::uint32_t pair = u8(img, xorAt + std::size_t(y) * 16 + std::size_t(x) / 2);
            const std::uint32_t index = x % 2 ? pair & 0xF : pair >> 4;
            if (clear) {
                ++transparent;
                dirty += index != 0;
            }
        }
    }
    expect(transparent > 0 && transparent < 32 * 32,
           "mask leaves " + std::to_string(transparent) + " of 1024 pixels transparent");
    expect(dirty == 0, std::to_string(dirty) + " transparent pixels are not black");
    // Bottom-up rows: the first mask byte covers the bottom-left corner.
    expect((u8(img, maskAt) & 0x80) != 0, "the corner pixel is not transparent");
}

} // namespace resfmt
