/*
 * Compresses a chunk of palette indices so that a beginning of the data is enough for a coarser
 * picture. StoredChunkPixels puts the rows in stored order, Tokenise turns them into single pixels
 * and runs, and EncodeChunk writes a Huffman tree followed by the bit stream. As it writes, it
 * notes where each of ten levels ends, and the header gives a word count and check byte for each.
 */
#include "charts/writer/ChunkEncoder.h"

#include "charts/codec/BitReverse.h"
#include "charts/writer/HuffmanCode.h"

#include <algorithm>
#include <cstring>

namespace chartwriter {

namespace {

struct Symbol {
    std::uint8_t value = 0;
    int runClass = 0; // 0 one pixel; 1..3 runs
    std::uint32_t extra = 0;
    std::uint32_t pixels = 1;
};

// The classes join without gaps: class 1 covers runs of 2 to 5, class 2 of 6 to 21 and class 3 of
// 22 to 277. `extra` is the length minus the base, so a run of 9 is class 2 with extra 3.
constexpr int kRunBits[4] = { 0, 2, 4, 8 };
constexpr std::uint32_t kRunBase[4] = { 1, 2, 6, 22 };

int SymbolId(const Symbol& symbol)
{
    // The largest id is 3 x 128 + 127 = 511, which matches the 512 counts in EncodeChunk.
    return symbol.runClass * 128 + symbol.value;
}

// Splits the pixels into single pixels and runs of 2..277.
std::vector<Symbol> Tokenise(const std::vector<std::uint8_t>& stored)
{
    std::vector<Symbol> symbols;
    for (std::size_t i = 0; i < stored.size();) {
        std::size_t run = 1;
        while (i + run < stored.size() && stored[i + run] == stored[i])
            ++run;
        i += run;
        while (run > 0) {
            Symbol symbol;
            symbol.value = static_cast<std::uint8_t>(stored[i - run] & 127);
            // Takes the longest class that fits, then repeats on the rest: a run of 280 becomes
            // 277 (class 3, extra 255) and 3 (class 1, extra 1). A remainder of 1 stays class 0.
            for (int runClass = 3; runClass >= 1; --runClass) {
                if (run >= kRunBase[runClass]) {
                    const std::uint32_t longest = kRunBase[runClass] + (1u << kRunBits[runClass]) - 1;
                    symbol.runClass = runClass;
                    symbol.pixels = static_cast<std::uint32_t>(std::min<std::size_t>(run, longest));
                    symbol.extra = symbol.pixels - kRunBase[runClass];
                    break;
                }
            }
            run -= symbol.pixels;
            symbols.push_back(symbol);
        }
    }
    return symbols;
}

// Pre-order i16 nodes: a leaf is value | class << 8; a branch is -(nodes in
// its child-0 subtree), followed by both children.
void SerialiseTree(const HuffmanNode& node, std::vector<std::int16_t>& nodes)
{
    if (node.symbol >= 0) {
        nodes.push_back(static_cast<std::int16_t>((node.symbol & 127) | (node.symbol / 128) << 8));
        return;
    }
    const std::size_t at = nodes.size();
    nodes.push_back(0);
    SerialiseTree(*node.child[0], nodes);
    // Filled in once the child-0 subtree is written and its size known. A branch over two leaves
    // gives -1 and then the leaves; the negative sign tells branches from leaves, which are at
    // least 0.
    nodes[at] = static_cast<std::int16_t>(-static_cast<int>(nodes.size() - at - 1));
    SerialiseTree(*node.child[1], nodes);
}

} // namespace

std::vector<std::uint8_t> StoredChunkPixels(const QuantisedImage& image, int row, int column, std::uint8_t outside)
{
    std::vector<std::uint8_t> stored(kChunkPixels);
    for (int b = 0; b < kChunkSize; ++b) {
        const int y = row * kChunkSize + ChunkImageRow(b);
        for (int x = 0; x < kChunkSize; ++x)
            stored[static_cast<std::size_t>(b) * kChunkSize + x]
                = image.AtOrOutside(column * kChunkSize + x, y, outside);
    }
    return stored;
}

ChunkRecord EncodeChunk(const std::vector<std::uint8_t>& stored)
{
    const std::vector<Symbol> symbols = Tokenise(stored);
    std::vector<std::uint64_t> counts(512, 0);
    for (const Symbol& symbol : symbols)
        ++counts[static_cast<std::size_t>(SymbolId(symbol))];
    const HuffmanCode code = BuildHuffmanCode(counts);
    std::vector<std::int16_t> nodes;
    SerialiseTree(*code.root, nodes);

    ChunkRecord record;
    // The count includes this first word and rounds the 16-bit nodes up to whole words: 3 nodes
    // take 6 bytes, so 1 + 2 = 3.
    const std::uint32_t treeWords = 1 + static_cast<std::uint32_t>((nodes.size() * 2 + 3) / 4);
    record.data.assign(treeWords, 0);
    record.data[0] = treeWords;
    std::memcpy(reinterpret_cast<std::uint8_t*>(record.data.data()) + 4, nodes.data(), nodes.size() * 2);

    // Bit position at which each level's last symbol ends.
    std::uint64_t levelEnd[10] {};
    LsbBitWriter writer;
    std::uint64_t pixels = 0;
    for (const Symbol& symbol : symbols) {
        const auto id = static_cast<std::size_t>(SymbolId(symbol));
        writer.Put(code.bits[id], code.lengths[id]);
        const int extraBits = kRunBits[symbol.runClass];
        writer.Put(ReverseBits(symbol.extra, extraBits), extraBits); // most significant bit first
        const std::uint64_t before = pixels;
        pixels += symbol.pixels;
        for (int level = 0; level < 10; ++level) {
            const std::uint64_t levelPixels = kChunkPixels >> level;
            // Picks the symbol that reaches the level's pixel count. A run crossing that limit is
            // included whole. `stored` must hold kChunkPixels values, or the finest levels keep an
            // end of 0.
            if (before < levelPixels && pixels >= levelPixels)
                levelEnd[level] = writer.Size();
        }
    }
    const std::vector<std::uint8_t>& bytes = writer.Bytes();
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t j = 0; j < 4 && i + j < bytes.size(); ++j)
            word |= static_cast<std::uint32_t>(bytes[i + j]) << (8 * j);
        record.data.push_back(word);
    }

    auto* checkBytes = reinterpret_cast<std::uint8_t*>(record.header.data()) + 44;
    for (int level = 0; level < 10; ++level) {
        // Counts from the start of the data, tree included: 3 tree words and 33 bits give 3 + 2 =
        // 5. The check byte covers that same prefix, so the stream must be complete before this
        // loop.
        const auto words = static_cast<std::uint32_t>(treeWords + (levelEnd[level] + 31) / 32);
        record.header[static_cast<std::size_t>(level)] = words;
        checkBytes[level] = ChunkCheckByte(record.data.data(), words);
    }
    record.header[10] = static_cast<std::uint32_t>(record.data.size());
    return record;
}

} // namespace chartwriter
