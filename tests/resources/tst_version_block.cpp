// Reads the resources that the resource compiler made from Tarvel.rc (a .res
// file) and checks, node by node, the version block, the icon group and the
// icon image; also checks MAINICON.ico itself.
//
//   tst_resources_version_block <Tarvel.res or ""> <MAINICON.ico>
//
// An empty .res path means no resource compiler was found: the .ico is still
// checked, and the run reports itself skipped (exit code 77).

#include "IconImage.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using resfmt::Bytes;
using resfmt::u16;
using resfmt::u32;

namespace {

constexpr int kSkipped = 77;
constexpr std::uint32_t kLangPtBr = 0x0416;
constexpr std::uint32_t kRtIcon = 3, kRtGroupIcon = 14, kRtVersion = 16;

// Every check appends here through expect, and so does resfmt::checkIconImage, which is handed
// this vector. Nothing is printed until main reaches its end, so one run can report several
// failures, and an empty vector is what main takes as success.
std::vector<std::string> problems;

// Records a failure but does not stop the caller. Code that would index or read on after a failed
// check therefore needs its own guard, such as the size tests in checkVersionBlock or the early
// returns in parseNode.
void expect(bool ok, const std::string &what)
{
    if (!ok)
        problems.push_back(what);
}

// Rounds up to the next multiple of 4 and leaves multiples alone: 5 gives 8, 8 gives 8. The offset
// has to be counted from the start of the buffer being parsed, because that is where the alignment
// is measured from.
std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

std::string hex(std::uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

// A resource's type or name: an ordinal, or a string (held in ASCII here,
// since every name in this program is ASCII).
struct Id {
    bool ordinal = true;
    std::uint32_t number = 0;
    std::string text;
};

// Reads a 0xFFFF ordinal or a NUL-terminated UTF-16 string at `at`.
Id readId(const Bytes &b, std::size_t &at, std::size_t end)
{
    Id id;
    // An ordinal takes 4 bytes, the 0xFFFF mark and then the number. Any other first word is
    // already the first character of a string, so it is not skipped.
    if (u16(b, at) == 0xFFFF) {
        id.number = u16(b, at + 2);
        at += 4;
        return id;
    }
    id.ordinal = false;
    // Both bytes of a character must lie before `end`. On success `at` is left just past the NUL,
    // where the next field or its padding begins.
    for (; at + 1 < end; at += 2) {
        const std::uint32_t c = u16(b, at);
        if (c == 0) {
            at += 2;
            return id;
        }
        // A character outside ASCII becomes "?", so such a name cannot match any of the expected
        // names and shows up as unexpected.
        id.text += c < 0x80 ? char(c) : '?';
    }
    expect(false, "unterminated resource name");
    return id;
}

struct Resource {
    Id type, name;
    std::uint32_t dataVersion = 0, memoryFlags = 0, language = 0, version = 0, characteristics = 0;
    Bytes data;
};

// Puts quotes round string names only, so that ordinal 1 and the string "1" read differently in a
// failure message.
std::string describe(const Resource &r)
{
    auto show = [](const Id &id) { return id.ordinal ? std::to_string(id.number) : '"' + id.text + '"'; };
    return "resource type " + show(r.type) + " name " + show(r.name) + " language " + hex(r.language);
}

// Walks the entries of a .res file in order. Each has two sizes, a type, a name, padding, 16 bytes
// of fixed fields, then the data. On a bad header it returns the entries read so far, and the
// problem is already recorded.
std::vector<Resource> parseRes(const Bytes &b)
{
    std::vector<Resource> out;
    std::size_t at = 0;
    while (at < b.size()) {
        const std::size_t start = at;
        const std::uint32_t dataSize = u32(b, at), headerSize = u32(b, at + 4);
        // 32 is the smallest header: 8 bytes of sizes, two 4-byte ordinals and 16 bytes of fixed
        // fields. The upper bound keeps the copy of the data inside the buffer. The loop must stop
        // here because the next entry is found only through these two sizes.
        if (headerSize < 32 || start + headerSize + dataSize > b.size()) {
            expect(false, "resource header at " + std::to_string(start) + " runs past the end");
            break;
        }
        const std::size_t headerEnd = start + headerSize;
        at += 8;
        Resource r;
        r.type = readId(b, at, headerEnd);
        r.name = readId(b, at, headerEnd);
        // A string name can end off a 4-byte boundary. For type 14 named MAINICON the fields so
        // far take 8 + 4 + 18 = 30 bytes, so 2 bytes of padding follow and the whole header is 48
        // bytes.
        at = align4(at);
        r.dataVersion = u32(b, at);
        r.memoryFlags = u16(b, at + 4);
        r.language = u16(b, at + 6);
        r.version = u32(b, at + 8);
        r.characteristics = u32(b, at + 12);
        at += 16;
        expect(at == headerEnd, describe(r) + ": header size " + std::to_string(headerSize)
                                    + " does not match its fields");
        // The data is copied from where the header size says it starts, even if the fields ended
        // elsewhere. The copy begins at offset 0, which lets parseNode align offsets within the
        // version block itself.
        r.data.assign(b.begin() + std::ptrdiff_t(headerEnd),
                      b.begin() + std::ptrdiff_t(headerEnd + dataSize));
        out.push_back(std::move(r));
        // The padding after the data is not counted in dataSize, so data ending at offset 74 puts
        // the next header at 76.
        at = align4(headerEnd + dataSize);
    }
    return out;
}

// One node of the version block: wLength, wValueLength, wType, key, padding,
// value, padding, children.
struct Node {
    std::uint32_t length = 0, valueLength = 0, type = 0;
    std::string key;
    Bytes value;
    std::vector<Node> children;
};

// Reads the node at `at` and, by recursion, its children; `limit` is the end of the parent, or of
// the data for the root. Returns nothing when a length or key makes the rest unreadable, and
// milder faults are only recorded. `path` is the chain of keys above, used in messages.
std::optional<Node> parseNode(const Bytes &b, std::size_t at, std::size_t limit, const std::string &path)
{
    Node n;
    n.length = u16(b, at);
    n.valueLength = u16(b, at + 2);
    n.type = u16(b, at + 4);
    const std::size_t end = at + n.length;
    // The 6 bytes are the three leading words. This minimum also guarantees that the child loop
    // moves forward, since the parent advances by the child's length.
    if (n.length < 6 || end > limit) {
        expect(false, path + ": node length " + std::to_string(n.length) + " runs past its parent");
        return std::nullopt;
    }
    std::size_t p = at + 6;
    for (;; p += 2) {
        if (p + 1 >= end) {
            expect(false, path + ": unterminated key");
            return std::nullopt;
        }
        const std::uint32_t c = u16(b, p);
        if (c == 0)
            break;
        n.key += c < 0x80 ? char(c) : '?';
    }
    const std::string here = path + "/" + n.key;
    p += 2;
    for (std::size_t q = p; q < align4(p); ++q)
        expect(resfmt::u8(b, q) == 0, here + ": padding after the key is not zero");
    p = align4(p);
    expect(n.type == 0 || n.type == 1, here + ": wType " + std::to_string(n.type));
    // Text values count WCHARs, binary values count bytes.
    const std::size_t valueBytes = n.type == 1 ? 2 * std::size_t(n.valueLength) : n.valueLength;
    if (p + valueBytes > end) {
        expect(false, here + ": value runs past the node");
        return std::nullopt;
    }
    n.value.assign(b.begin() + std::ptrdiff_t(p), b.begin() + std::ptrdiff_t(p + valueBytes));
    p += valueBytes;
    // Children are found only by the space left: whatever begins at an aligned offset before `end`
    // is read as another child. A tail too short to reach the next boundary ends the loop and is
    // reported below as left over.
    while (align4(p) < end) {
        for (std::size_t q = p; q < align4(p); ++q)
            expect(resfmt::u8(b, q) == 0, here + ": padding before a child is not zero");
        p = align4(p);
        auto child = parseNode(b, p, end, here);
        // One unreadable child discards the whole tree, because where its next sibling starts is
        // unknown.
        if (!child)
            return std::nullopt;
        p += child->length;
        n.children.push_back(std::move(*child));
    }
    expect(p == end, here + ": " + std::to_string(end - p) + " bytes left over in the node");
    return n;
}

// A text value must be the given text and one terminating NUL, nothing more.
void expectText(const Node &n, const std::string &path, const std::string &text)
{
    expect(n.type == 1, path + ": not a text node");
    // valueLength counts the NUL, so "Pellora" needs 8 and an empty string needs 1, not 0.
    expect(n.valueLength == text.size() + 1,
           path + ": value length " + std::to_string(n.valueLength) + ", expected "
               + std::to_string(text.size() + 1));
    std::string got;
    bool terminated = false;
    for (std::size_t i = 0; i + 1 < n.value.size(); i += 2) {
        const std::uint32_t c = u16(n.value, i);
        // Only a zero in the last position counts as the terminator. Earlier zeros are added to
        // `got` as a visible \0, so a value padded with a second NUL fails the comparison instead
        // of passing unnoticed.
        if (i + 2 == n.value.size() && c == 0)
            terminated = true;
        else
            got += c == 0 ? std::string("\\0") : std::string(1, c < 0x80 ? char(c) : '?');
    }
    expect(terminated, path + ": value is not NUL-terminated");
    expect(got == text, path + ": value \"" + got + "\", expected \"" + text + "\"");
}

std::vector<std::string> keys(const Node &n)
{
    std::vector<std::string> k;
    for (const Node &c : n.children)
        k.push_back(c.key);
    return k;
}

std::string join(const std::vector<std::string> &v)
{
    std::string s;
    for (const auto &x : v)
        s += (s.empty() ? "" : ", ") + x;
    return s;
}

void checkVersionBlock(const Bytes &data)
{
    const auto root = parseNode(data, 0, data.size(), "");
    if (!root)
        return;
    // parseNode accepts a root shorter than the data, so bytes after the root are caught only
    // here.
    expect(root->length == data.size(), "root node length " + std::to_string(root->length)
                                            + " differs from the resource's "
                                            + std::to_string(data.size()));
    expect(root->key == "VS_VERSION_INFO", "root key \"" + root->key + "\"");
    expect(root->type == 0 && root->valueLength == 52, "root value: type "
               + std::to_string(root->type) + ", length " + std::to_string(root->valueLength));
    if (root->value.size() == 52) {
        // Thirteen 32-bit fields fill the 52 bytes. Each version packs four 16-bit parts into two
        // fields: 0x00080000 and 0x00000012 give 8.0.0.18. These are checked apart from the
        // strings below, where ProductVersion is 8.0.0.0.
        static const struct { const char *field; std::uint32_t value; } fixed[13] = {
            {"signature", 0xFEEF04BD},        {"structure version", 0x00010000},
            {"file version MS", 0x00080000},  {"file version LS", 0x00000012},
            {"product version MS", 0x00080000}, {"product version LS", 0x00000012},
            {"flags mask", 0x3F},             {"flags", 0},
            {"operating system", 4},          {"file type", 1},
            {"file subtype", 0},              {"file date MS", 0},
            {"file date LS", 0},
        };
        for (int i = 0; i < 13; ++i) {
            const std::uint32_t got = u32(root->value, 4 * std::size_t(i));
            expect(got == fixed[i].value, std::string("fixed part: ") + fixed[i].field + " is "
                                              + hex(got) + ", expected " + hex(fixed[i].value));
        }
    }

    expect(keys(*root) == std::vector<std::string>{"StringFileInfo", "VarFileInfo"},
           "root children: " + join(keys(*root)));
    // The two children are taken by position from here on, so their number must be right before
    // they are indexed.
    if (root->children.size() != 2)
        return;

    const Node &sfi = root->children[0];
    expect(sfi.type == 1 && sfi.valueLength == 0, "StringFileInfo carries a value");
    // The table's key is the language and code page in hex, 0416 and 04E4, the same pair that
    // Translation must hold below.
    expect(keys(sfi) == std::vector<std::string>{"041604E4"}, "string tables: " + join(keys(sfi)));
    if (sfi.children.size() == 1) {
        const Node &table = sfi.children[0];
        expect(table.type == 1 && table.valueLength == 0, "string table carries a value");
        // The order matters, since the keys are compared as a list and the values are matched by
        // index.
        static const std::pair<const char *, const char *> strings[10] = {
            {"CompanyName", "Brovanta"},   {"FileDescription", "Pellora"},
            {"FileVersion", "8.0.0.18"},   {"InternalName", ""},
            {"LegalCopyright", ""},        {"LegalTrademarks", ""},
            {"OriginalFilename", "Pellora"}, {"ProductName", "Pellora"},
            {"ProductVersion", "8.0.0.0"}, {"Comments", ""},
        };
        std::vector<std::string> wanted;
        for (const auto &s : strings)
            wanted.push_back(s.first);
        expect(keys(table) == wanted, "string keys in order: " + join(keys(table)));
        for (std::size_t i = 0; i < table.children.size() && i < 10; ++i) {
            // A key out of place has been reported by the order check already. Skipping it avoids
            // comparing its value with the text of another string.
            if (table.children[i].key == strings[i].first)
                expectText(table.children[i], "041604E4/" + table.children[i].key, strings[i].second);
        }
    }

    const Node &vfi = root->children[1];
    expect(vfi.type == 1 && vfi.valueLength == 0, "VarFileInfo carries a value");
    expect(keys(vfi) == std::vector<std::string>{"Translation"}, "VarFileInfo children: " + join(keys(vfi)));
    if (vfi.children.size() == 1) {
        const Node &tr = vfi.children[0];
        expect(tr.type == 0 && tr.valueLength == 4,
               "Translation holds " + std::to_string(tr.valueLength) + " bytes, not one pair");
        expect(u16(tr.value, 0) == 0x0416 && u16(tr.value, 2) == 0x04E4,
               "Translation pair " + hex(u16(tr.value, 0)) + ", " + hex(u16(tr.value, 2)));
        expect(tr.children.empty(), "Translation has children");
    }
}

// The group's entry is 14 bytes, against 16 in an .ico file: it ends in a 2-byte icon number
// instead of a 4-byte file offset. That number must be 1, the name under which checkRes looks for
// the image.
void checkGroup(const Bytes &g)
{
    expect(g.size() == 6 + 14, "icon group is " + std::to_string(g.size()) + " bytes, not one entry");
    expect(u16(g, 0) == 0 && u16(g, 2) == 1 && u16(g, 4) == 1,
           "icon group header: reserved, type, count = " + std::to_string(u16(g, 0)) + ", "
               + std::to_string(u16(g, 2)) + ", " + std::to_string(u16(g, 4)));
    expect(resfmt::u8(g, 6) == 32 && resfmt::u8(g, 7) == 32, "icon group entry is not 32x32");
    expect(resfmt::u8(g, 8) == 16 && resfmt::u8(g, 9) == 0, "icon group entry: not 16 colours");
    expect(u16(g, 10) == 1 && u16(g, 12) == 4, "icon group entry: planes "
               + std::to_string(u16(g, 10)) + ", bits " + std::to_string(u16(g, 12)));
    expect(u32(g, 14) == resfmt::kIconImageSize, "icon group entry: " + std::to_string(u32(g, 14)) + " bytes");
    expect(u16(g, 18) == 1, "icon group entry names icon " + std::to_string(u16(g, 18)));
}

// Returns the image bytes of the .ico file after checking its header and
// its one directory entry.
Bytes checkIcoFile(const Bytes &ico)
{
    // 766 is the 6-byte header, the 16-byte entry and 744 bytes of image, so the image has to
    // start at offset 22.
    expect(ico.size() == 6 + 16 + resfmt::kIconImageSize,
           "MAINICON.ico is " + std::to_string(ico.size()) + " bytes, not 766");
    expect(u16(ico, 0) == 0 && u16(ico, 2) == 1 && u16(ico, 4) == 1, "MAINICON.ico: header is not one icon");
    expect(resfmt::u8(ico, 6) == 32 && resfmt::u8(ico, 7) == 32 && resfmt::u8(ico, 8) == 16
               && resfmt::u8(ico, 9) == 0 && u16(ico, 10) == 1 && u16(ico, 12) == 4,
           "MAINICON.ico: directory entry is not 32x32, 16 colours, 1 plane, 4 bits");
    expect(u32(ico, 14) == resfmt::kIconImageSize && u32(ico, 18) == 22,
           "MAINICON.ico: entry gives " + std::to_string(u32(ico, 14)) + " bytes at "
               + std::to_string(u32(ico, 18)));
    // The clamp turns a file shorter than 22 bytes into an empty image, where a plain offset would
    // step past the end of the buffer.
    Bytes image(ico.begin() + std::ptrdiff_t(std::min<std::size_t>(22, ico.size())), ico.end());
    resfmt::checkIconImage(image, "MAINICON.ico", problems);
    return image;
}

void checkRes(const Bytes &res, const Bytes &icoImage)
{
    const auto all = parseRes(res);
    // A .res file opens with an empty entry that marks the format.
    expect(!all.empty() && all[0].data.empty() && all[0].type.ordinal && all[0].type.number == 0,
           "no leading empty entry");

    const Resource *version = nullptr, *group = nullptr, *icon = nullptr;
    for (std::size_t i = 1; i < all.size(); ++i) {
        const Resource &r = all[i];
        // `slot` points at whichever of the three pointers this entry should fill. It stays null
        // for anything else, so a resource added to the script fails the test until it is given a
        // case here.
        const Resource **slot = nullptr;
        if (r.type.ordinal && r.type.number == kRtVersion && r.name.ordinal && r.name.number == 1)
            slot = &version;
        else if (r.type.ordinal && r.type.number == kRtGroupIcon && !r.name.ordinal && r.name.text == "MAINICON")
            slot = &group;
        else if (r.type.ordinal && r.type.number == kRtIcon && r.name.ordinal && r.name.number == 1)
            slot = &icon;
        expect(slot != nullptr, "unexpected " + describe(r));
        if (!slot)
            continue;
        // A duplicate is reported, and the later entry is then the one whose contents are checked.
        expect(*slot == nullptr, "second " + describe(r));
        expect(r.language == kLangPtBr, describe(r) + ": not stored under 0x416");
        *slot = &r;
    }
    expect(version != nullptr, "no version resource (type 16, number 1)");
    expect(group != nullptr, "no icon group MAINICON (type 14)");
    expect(icon != nullptr, "no icon image (type 3, number 1)");

    if (version)
        checkVersionBlock(version->data);
    if (group)
        checkGroup(group->data);
    if (icon) {
        resfmt::checkIconImage(icon->data, "icon resource", problems);
        expect(icon->data == icoImage, "icon resource differs from MAINICON.ico's image");
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <Tarvel.res or \"\"> <MAINICON.ico>\n", argv[0]);
        return 2;
    }
    const std::string resPath = argv[1], icoPath = argv[2];

    const Bytes ico = resfmt::readFile(icoPath);
    expect(!ico.empty(), "cannot read " + icoPath);
    // The .ico is handled first because its image is the reference that the compiled icon must
    // equal byte for byte.
    const Bytes icoImage = checkIcoFile(ico);

    if (!resPath.empty()) {
        const Bytes res = resfmt::readFile(resPath);
        // A path that was given but yields no bytes is a failure, unlike an empty path, which
        // leads to the skip.
        expect(!res.empty(), "cannot read " + resPath);
        if (!res.empty())
            checkRes(res, icoImage);
    }

    for (const auto &p : problems)
        std::fprintf(stderr, "FAIL: %s\n", p.c_str());
    // Failures are tested before the skip, so a bad .ico returns 1 even when there is no .res file
    // to check.
    if (!problems.empty())
        return 1;
    if (resPath.empty()) {
        std::printf("MAINICON.ico checked; no resource compiler, so the compiled resources were not\n");
        return kSkipped;
    }
    std::printf("version block, icon group, icon image and MAINICON.ico checked\n");
    return 0;
}
