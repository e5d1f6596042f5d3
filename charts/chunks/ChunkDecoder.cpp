/*
 * Expands a coded chunk into pixels by walking a binary tree with the bits of a stream. ChunkTree
 * first flattens the top ten tree levels into a table, so that one lookup resolves a short code;
 * longer codes continue node by node from the branch the table names. Each decoded leaf yields a
 * pixel value and a run class, and the class decides how many further bits give the run length.
 * The loop ends when pixelCount pixels are written or the input proves bad.
 */
#include "charts/chunks/ChunkDecoder.h"

#include "charts/codec/BitReverse.h"
#include "charts/codec/LsbBitReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kMaxLength = 10000000;
constexpr std::size_t kMaxPixels = 10000000;
constexpr int kTableBits = 10;

// A table entry is a leaf (code length from bit 16, run class in bits 8 and 9, pixel in bits 0 to
// 6) or a branch with its node index. An entry left at 0 is neither and means that the code leads
// out of the tree.
constexpr std::uint32_t kEntryLeaf = 0x80000000u;
constexpr std::uint32_t kEntryBranch = 0x40000000u;
constexpr std::uint32_t kEntryNodeMask = 0x3FFFFFFFu;

constexpr std::array<std::uint8_t, 256> kReversedBytes = [] {
    std::array<std::uint8_t, 256> table {};
    for (std::uint32_t i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>(ReverseBits(i, 8));
    return table;
}();

// Extra bits and base length of a run of class 1..3.
constexpr int kRunBits[4] = { 0, 2, 4, 8 };
// The ranges join without a gap: class 1 gives 2 to 5 pixels, class 2 gives 6 to 21 and class 3
// gives 22 to 277.
constexpr int kRunBase[4] = { 1, 2, 6, 22 };

class ChunkTree {
public:
    ChunkTree(const std::uint8_t* nodes, std::size_t count)
        : m_nodes(nodes)
        , m_count(count)
        , m_table(std::size_t { 1 } << kTableBits, 0)
    {
        Fill(0, 0, 0);
    }

    std::size_t Count() const { return m_count; }
    std::int16_t Node(std::size_t index) const
    {
        std::int16_t value;
        std::memcpy(&value, m_nodes + index * 2, 2);
        return value;
    }
    std::uint32_t Lookup(std::uint32_t code) const { return m_table[code]; }

    // Node 0x0205 at depth 3 becomes 0x80030205: three code bits, run class 2, pixel 5.
    static std::uint32_t LeafEntry(std::int16_t node, int length)
    {
        return kEntryLeaf | (static_cast<std::uint32_t>(length) << 16)
            | (static_cast<std::uint32_t>((node >> 8) & 3) << 8) | static_cast<std::uint32_t>(node & 127);
    }

private:
    // Every path of at most kTableBits bits; children lie after their
    // parent, so the walk always ends.
    void Fill(std::size_t index, int depth, std::uint32_t code)
    {
        if (index >= m_count)
            return;
        const std::int16_t node = Node(index);
        if (node >= 0) {
            const std::uint32_t entry = LeafEntry(node, depth);
            // The bits above the code belong to whatever follows it, so each of their values must
            // find this leaf: at depth 3 that fills 128 slots.
            for (std::uint32_t high = 0; high < (1u << (kTableBits - depth)); ++high)
                m_table[code | (high << depth)] = entry;
            return;
        }
        if (depth == kTableBits) {
            m_table[code] = kEntryBranch | static_cast<std::uint32_t>(index);
            return;
        }
        Fill(index + 1, depth + 1, code);
        // The first bit read is the lowest bit of the code, so depth gives the bit to set. For a
        // node of -2 at index 4, bit 0 leads to node 5 and bit 1 to node 7.
        Fill(index + 1 + static_cast<std::size_t>(-node), depth + 1, code | (1u << depth));
    }

    const std::uint8_t* m_nodes;
    std::size_t m_count;
    std::vector<std::uint32_t> m_table;
};

} // namespace

const std::uint32_t* DecodeChunkTiles(
    const std::uint32_t* data, std::size_t length, std::uint8_t* out, std::size_t pixelCount)
{
    if (!data || !out || length < 1 || length > kMaxLength || pixelCount == 0 || pixelCount > kMaxPixels)
        return nullptr;
    const std::uint32_t treeWords = data[0];
    // At least one word must remain for the bit stream after the tree.
    if (treeWords < 1 || treeWords >= length)
        return nullptr;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    // Word 0 is not part of the nodes: with T = 3 there are (12 - 4) / 2 = 4 of them.
    const ChunkTree tree(bytes + 4, (std::size_t { treeWords } * 4 - 4) / 2);
    const std::uint32_t* stream = data + treeWords;
    LsbBitReader reader(
        reinterpret_cast<const std::uint8_t*>(stream), reinterpret_cast<const std::uint8_t*>(data + length));

    std::size_t written = 0;
    while (written < pixelCount) {
        if (reader.Available() < kTableBits) {
            if (reader.Overran())
                return nullptr;
            reader.Refill();
        }
        std::uint32_t entry = tree.Lookup(reader.Peek(kTableBits));
        if (entry & kEntryLeaf) {
            // Ten bits were peeked but only the code's own length is used up; the rest start the
            // next code or the run length.
            reader.Consume(static_cast<int>((entry >> 16) & 0xFF));
        } else if (entry & kEntryBranch) {
            reader.Consume(kTableBits);
            std::size_t index = entry & kEntryNodeMask;
            std::int16_t node = tree.Node(index);
            // The index grows with each step, so even a damaged tree ends the walk, at a leaf or
            // at the bounds check.
            while (node < 0) {
                if (reader.Available() == 0)
                    reader.Refill();
                const std::uint32_t bit = reader.PeekBit();
                reader.Consume(1);
                index = bit ? index + 1 + static_cast<std::size_t>(-node) : index + 1;
                if (index >= tree.Count())
                    return nullptr;
                node = tree.Node(index);
            }
            if (reader.Overran())
                return nullptr;
            // Length 0, because the bits of this code are already consumed.
            entry = ChunkTree::LeafEntry(node, 0);
        } else {
            return nullptr; // the walk left the tree
        }
        const std::uint8_t value = static_cast<std::uint8_t>(entry & 127);
        const int runClass = static_cast<int>((entry >> 8) & 3);
        if (runClass == 0) {
            out[written++] = value;
            continue;
        }
        const int extraBits = kRunBits[runClass];
        if (reader.Available() < extraBits)
            reader.Refill();
        // The length's high bit comes first in the stream, while Peek puts the first bit lowest.
        // For class 1 a peeked 1 is reversed to 0x80, shifted right by 6 to 2, and gives a run of
        // 4 pixels.
        const std::uint32_t extra = kReversedBytes[reader.Peek(extraBits)] >> (8 - extraBits);
        reader.Consume(extraBits);
        // A run may reach past the last pixel; it is cut so that it stays inside `out`.
        const std::size_t run = std::min<std::size_t>(extra + kRunBase[runClass], pixelCount - written);
        std::memset(out + written, value, run);
        written += run;
    }
    // The last codes may have used bits beyond the end without another pass through the check in
    // the loop.
    if (reader.Overran())
        return nullptr;
    // A partly used word counts as read: 33 consumed bits advance the position by 2 words.
    return stream + (reader.ConsumedBits() + 31) / 32;
}
