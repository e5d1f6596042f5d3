#include "charts/quickchart/ClassicTileDecoder.h"

#include "charts/codec/LsbBitReader.h"
#include "charts/quickchart/ChartLayout.h"
#include "charts/quickchart/QuickChart1.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr std::uint8_t kIndexMask = kPaletteSize - 1;
constexpr int kEncipheredKind = -128;
constexpr std::size_t kEncipheredFillByte = 3;

// Bits per sub-palette index: the smallest b with 2^b >= colours.
int IndexBits(int colours)
{
    int bits = 0;
    while ((1 << bits) < colours)
        ++bits;
    return bits;
}

// The sub-palette after the kind byte, one entry per possible index value.
// Index values beyond the colours read the bytes that follow, as stored;
// bytes past the record read as 0.
void LoadSubPalette(const std::uint8_t* record, const std::uint8_t* end, int bits, std::uint8_t palette[128])
{
    for (int i = 0; i < (1 << bits); ++i) {
        const std::uint8_t* entry = record + 1 + i;
        palette[i] = entry < end ? (*entry & kIndexMask) : 0;
    }
}

// ---- Huffman tree: pre-order signed bytes --------------------------------
// v >= 0 leaf of pixel v; v = -128 long branch with a 16-bit offset w after
// it; other v < 0 short branch with w = v. Child 0 follows the node, child 1
// lies -w bytes after the end of the node.

enum class NodeKind { Invalid, Leaf, Branch };

struct Node {
    NodeKind kind = NodeKind::Invalid;
    std::uint8_t value = 0;
    std::size_t child0 = 0;
    std::size_t child1 = 0;
};

Node ReadNode(const std::uint8_t* tree, std::size_t size, std::size_t position)
{
    Node node;
    if (position >= size)
        return node;
    const auto v = static_cast<std::int8_t>(tree[position]);
    if (v >= 0) {
        node.kind = NodeKind::Leaf;
        node.value = static_cast<std::uint8_t>(v);
        return node;
    }
    std::int32_t w = v;
    std::size_t nodeEnd = position + 1;
    if (v == -128) {
        if (size - position < 3)
            return node;
        w = static_cast<std::int16_t>(tree[position + 1] | (tree[position + 2] << 8));
        nodeEnd = position + 3;
        if (w > 0)
            return node; // backward: could loop
    }
    node.kind = NodeKind::Branch;
    node.child0 = nodeEnd;
    node.child1 = nodeEnd + static_cast<std::size_t>(-w);
    return node;
}

// Lookup of the next `bits` stream bits: a leaf with its code length, or
// the branch node reached after `bits` bits. 0 is a path through a broken node.
constexpr std::uint32_t kLookupLeaf = 0x80000000u;
constexpr std::uint32_t kLookupBranch = 0x40000000u;
constexpr std::uint32_t kLookupPositionMask = 0x00FFFFFFu;
constexpr int kMaxTableBits = 10;

class HuffmanTable {
public:
    HuffmanTable(const std::uint8_t* tree, std::size_t size, int bits)
        : m_tree(tree)
        , m_size(size)
        , m_bits(bits)
    {
        std::memset(m_entries, 0, sizeof(std::uint32_t) << bits);
        Fill(0, 0, 0);
    }

    std::uint32_t Lookup(std::uint32_t code) const { return m_entries[code]; }

private:
    void Fill(std::size_t position, int depth, std::uint32_t code)
    {
        const Node node = ReadNode(m_tree, m_size, position);
        if (node.kind == NodeKind::Invalid)
            return;
        if (node.kind == NodeKind::Leaf) {
            const std::uint32_t entry = kLookupLeaf | (static_cast<std::uint32_t>(depth) << 8) | node.value;
            for (std::uint32_t high = 0; high < (1u << (m_bits - depth)); ++high)
                m_entries[code | (high << depth)] = entry;
            return;
        }
        if (depth == m_bits) {
            if (position <= kLookupPositionMask)
                m_entries[code] = kLookupBranch | static_cast<std::uint32_t>(position);
            return;
        }
        Fill(node.child0, depth + 1, code);
        Fill(node.child1, depth + 1, code | (1u << depth));
    }

    const std::uint8_t* m_tree;
    std::size_t m_size;
    int m_bits;
    std::uint32_t m_entries[1 << kMaxTableBits];
};

// kRepeatedCode[l] times an l-bit code is that code repeated over 64 bits.
constexpr std::array<std::uint64_t, kMaxTableBits + 1> kRepeatedCode = [] {
    std::array<std::uint64_t, kMaxTableBits + 1> repeated {};
    for (int length = 1; length <= kMaxTableBits; ++length)
        for (int shift = 0; shift < 64; shift += length)
            repeated[static_cast<std::size_t>(length)] |= std::uint64_t { 1 } << shift;
    return repeated;
}();

// Whole repeats of an l-bit code in `bits` matching bits (bits < 64):
// bits / l by a multiplication.
inline int RepeatsIn(int bits, int length)
{
    static constexpr std::array<std::uint32_t, kMaxTableBits + 1> kInverse = [] {
        std::array<std::uint32_t, kMaxTableBits + 1> inverse {};
        for (std::uint32_t divisor = 1; divisor <= kMaxTableBits; ++divisor)
            inverse[divisor] = (65536 + divisor - 1) / divisor;
        return inverse;
    }();
    return static_cast<int>((static_cast<std::uint32_t>(bits) * kInverse[static_cast<std::size_t>(length)]) >> 16);
}

// Depth of the tree's deepest leaf, up to `limit` (children lie after
// their parent, so this ends; a broken tree counts as deep).
int TreeDepth(const std::uint8_t* tree, std::size_t size, std::size_t position, int depth, int limit)
{
    const Node node = ReadNode(tree, size, position);
    if (node.kind == NodeKind::Leaf || depth >= limit)
        return depth;
    if (node.kind == NodeKind::Invalid)
        return limit;
    const int zero = TreeDepth(tree, size, node.child0, depth + 1, limit);
    return zero >= limit ? limit : std::max(zero, TreeDepth(tree, size, node.child1, depth + 1, limit));
}

// Table bits: every code when the tree is shallow, else a size worth
// building for the pixels to decode.
int TableBits(const std::uint8_t* tree, std::size_t size, int pixelCount)
{
    const int cap = pixelCount >= 2048 ? kMaxTableBits : (pixelCount >= 1024 ? 9 : 8);
    return std::max(1, TreeDepth(tree, size, 0, 0, cap));
}

// ---- Bit-packed words: 32 / b indices per little-endian word ---------------

template <int Bits>
void UnpackWords(const std::uint8_t* words, const std::uint8_t palette[128], std::uint8_t* out, int pixelCount)
{
    constexpr int kPerWord = 32 / Bits;
    constexpr std::uint32_t kMask = (1u << Bits) - 1;
    const int fullWords = pixelCount / kPerWord;
    for (int w = 0; w < fullWords; ++w) {
        std::uint32_t word;
        std::memcpy(&word, words + static_cast<std::size_t>(w) * 4, 4);
        for (int j = 0; j < kPerWord; ++j) {
            out[j] = palette[word & kMask];
            word >>= Bits;
        }
        out += kPerWord;
    }
    const int rest = pixelCount - fullWords * kPerWord;
    if (rest > 0) {
        std::uint32_t word;
        std::memcpy(&word, words + static_cast<std::size_t>(fullWords) * 4, 4);
        for (int j = 0; j < rest; ++j) {
            out[j] = palette[word & kMask];
            word >>= Bits;
        }
    }
}

} // namespace

const std::uint8_t* DecodeClassicTile(
    const std::uint8_t* data, const std::uint8_t* end, std::uint8_t* out, int pixelCount)
{
    if (!data || end <= data || pixelCount < 0)
        return nullptr;
    const auto size = static_cast<std::size_t>(end - data);

    // The stream starts after the last node of the tree, the leaf at the end
    // of the root's all-ones path. Every step moves forward, so this ends.
    std::size_t position = 0;
    Node node = ReadNode(data, size, position);
    while (node.kind == NodeKind::Branch) {
        position = node.child1;
        node = ReadNode(data, size, position);
    }
    if (node.kind == NodeKind::Invalid)
        return nullptr;
    const std::uint8_t* stream = data + position + 1;
    const Node root = ReadNode(data, size, 0);
    if (root.kind == NodeKind::Leaf) {
        std::memset(out, root.value & kIndexMask, static_cast<std::size_t>(pixelCount));
        return stream;
    }

    const int tableBits = TableBits(data, size, pixelCount);
    const HuffmanTable table(data, size, tableBits);
    LsbBitReader reader(stream, end);

    const std::uint64_t tableMask = (std::uint64_t { 1 } << tableBits) - 1;
    int i = 0;
    while (i < pixelCount) {
        if (reader.Available() < 32) {
            if (reader.Overran())
                return nullptr;
            reader.Refill();
        }
        // Charts are mostly areas of flat colour: a code and its repeats
        // in the buffer are counted in one step, by comparing the bits that
        // follow with the code repeated.
        const std::uint64_t bits = reader.Bits();
        const std::uint32_t entry = table.Lookup(static_cast<std::uint32_t>(bits & tableMask));
        if (entry & kLookupLeaf) {
            const int length = static_cast<int>((entry >> 8) & 0xFF);
            const std::uint8_t value = static_cast<std::uint8_t>(entry & kIndexMask);
            const std::uint64_t code = bits & ((std::uint64_t { 1 } << length) - 1);
            const int matching = std::min(
                std::countr_zero((bits >> length) ^ (code * kRepeatedCode[length])), reader.Available() - length);
            const int count = std::min(1 + RepeatsIn(matching, length), pixelCount - i);
            if (pixelCount - i >= 64) {
                // A count is at most 63: fill 8 or 64 pixels, later ones overwrite the rest.
                const std::uint64_t pattern = value * 0x0101010101010101ull;
                std::memcpy(out + i, &pattern, 8);
                if (count > 8) {
                    for (int k = 8; k < 64; k += 8)
                        std::memcpy(out + i + k, &pattern, 8);
                }
            } else {
                std::memset(out + i, value, static_cast<std::size_t>(count));
            }
            i += count;
            reader.Consume(length * count);
            continue;
        }
        if (!(entry & kLookupBranch))
            return nullptr;
        reader.Consume(tableBits);
        // A deep code: walk on bit by bit. Each step moves forward in the
        // record and takes one bit, so a broken tree cannot loop.
        node = ReadNode(data, size, entry & kLookupPositionMask);
        while (node.kind == NodeKind::Branch) {
            if (reader.Available() == 0) {
                if (reader.Overran())
                    return nullptr;
                reader.Refill();
            }
            const std::uint32_t bit = reader.PeekBit();
            reader.Consume(1);
            node = ReadNode(data, size, bit ? node.child1 : node.child0);
        }
        if (node.kind == NodeKind::Invalid)
            return nullptr;
        out[i++] = node.value & kIndexMask;
    }
    if (reader.Overran())
        return nullptr;
    const std::uint64_t wordsRead = (reader.ConsumedBits() + 31) / 32;
    const auto streamSize = static_cast<std::uint64_t>(end - stream);
    return stream + std::min<std::uint64_t>(wordsRead * 4, streamSize);
}

bool DecodeRunLengthTile(const std::uint8_t* record, const std::uint8_t* end, std::uint8_t* out, int pixelCount)
{
    const int colours = static_cast<std::int8_t>(record[0]);
    if (colours < 1 || end - record < 1 + colours)
        return false;
    const int bits = IndexBits(colours);
    std::uint8_t palette[128];
    LoadSubPalette(record, end, bits, palette);
    const std::uint32_t mask = (1u << bits) - 1;
    const std::uint8_t* run = record + 1 + colours;
    int written = 0;
    while (written < pixelCount) {
        if (run >= end)
            return false;
        const std::uint32_t code = *run++;
        const int length = std::min(static_cast<int>(code >> bits), pixelCount - written);
        std::memset(out + written, palette[code & mask], static_cast<std::size_t>(length));
        written += length;
    }
    return true;
}

bool DecodeBitPackedTile(const std::uint8_t* record, const std::uint8_t* end, std::uint8_t* out, int pixelCount)
{
    const int colours = -static_cast<std::int8_t>(record[0]);
    if (colours < 1 || colours > 127 || end - record < 1 + colours)
        return false;
    const int bits = IndexBits(colours);
    std::uint8_t palette[128];
    LoadSubPalette(record, end, bits, palette);
    if (bits == 0) {
        std::memset(out, palette[0], static_cast<std::size_t>(pixelCount));
        return true;
    }
    const int perWord = 32 / bits;
    const std::int64_t words = (pixelCount + perWord - 1) / perWord;
    const std::uint8_t* packed = record + 1 + colours;
    if (end - packed < words * 4)
        return false;
    switch (bits) {
    case 1:
        UnpackWords<1>(packed, palette, out, pixelCount);
        break;
    case 2:
        UnpackWords<2>(packed, palette, out, pixelCount);
        break;
    case 3:
        UnpackWords<3>(packed, palette, out, pixelCount);
        break;
    case 4:
        UnpackWords<4>(packed, palette, out, pixelCount);
        break;
    case 5:
        UnpackWords<5>(packed, palette, out, pixelCount);
        break;
    case 6:
        UnpackWords<6>(packed, palette, out, pixelCount);
        break;
    default:
        UnpackWords<7>(packed, palette, out, pixelCount);
        break;
    }
    return true;
}

void CQuickChart1::ReadClassicTile(
    const std::uint8_t* record, std::size_t recordSize, std::uint8_t* out, int storedRows, std::uint8_t& notDecoded)
{
    const int pixelCount = std::clamp(storedRows, 0, kTileSize) * kTileSize;
    if (pixelCount == 0)
        return;
    bool decoded = false;
    if (record && recordSize > 0) {
        const std::uint8_t* end = record + recordSize;
        const int kind = static_cast<std::int8_t>(record[0]);
        if (kind == 0) {
            decoded = DecodeClassicTile(record + 1, end, out, pixelCount) != nullptr;
        } else if (kind > 0) {
            decoded = DecodeRunLengthTile(record, end, out, pixelCount);
        } else if (kind != kEncipheredKind) {
            decoded = DecodeBitPackedTile(record, end, out, pixelCount);
        } else if (recordSize > kEncipheredFillByte) {
            // Enciphered tiles need a key: show their fill value and say so.
            std::memset(out, record[kEncipheredFillByte] & kIndexMask, static_cast<std::size_t>(pixelCount));
            notDecoded = 1;
            decoded = true;
        }
    }
    if (!decoded)
        std::memset(out, 0, static_cast<std::size_t>(pixelCount));
}
