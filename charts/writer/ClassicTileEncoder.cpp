/*
 * Turns the pixels of a tile into a byte record in one of four forms, told apart by the first
 * byte: a positive colour count for run-length, a negative one for bit-packed, zero for Huffman
 * and -128 for enciphered. The pixels are gathered in stored row order before an encoder sees
 * them. Run-length and bit-packed share a sub-palette and answer with an empty record when it
 * exceeds 127 colours.
 */
#include "charts/writer/ClassicTileEncoder.h"

#include "charts/codec/BitReverse.h"
#include "charts/quickchart/ChartLayout.h"
#include "charts/writer/HuffmanCode.h"

#include <algorithm>
#include <functional>

namespace chartwriter {

namespace {

struct SubPalette {
    std::vector<std::uint8_t> colours;
    std::uint8_t slot[128] {};
    int bits = 0;
};

// Slots are numbered in ascending order of pixel value. An absent value also has slot 0, so look
// up only values that occur.
SubPalette MakeSubPalette(const std::vector<std::uint8_t>& stored)
{
    SubPalette palette;
    bool used[128] {};
    for (std::uint8_t value : stored)
        used[value & 127] = true;
    for (int i = 0; i < 128; ++i) {
        if (used[i]) {
            palette.slot[i] = static_cast<std::uint8_t>(palette.colours.size());
            palette.colours.push_back(static_cast<std::uint8_t>(i));
        }
    }
    // Finds the fewest bits that can number every slot: 5 colours need 3, 4 need 2, a single
    // colour needs 0.
    while ((1u << palette.bits) < palette.colours.size())
        ++palette.bits;
    return palette;
}

std::vector<std::uint8_t> EncodeRunLength(const std::vector<std::uint8_t>& stored)
{
    const SubPalette palette = MakeSubPalette(stored);
    // The count must stay positive as a signed byte; 128 would read as -128, the enciphered kind.
    if (palette.colours.size() > 127)
        return {};
    std::vector<std::uint8_t> record { static_cast<std::uint8_t>(palette.colours.size()) };
    record.insert(record.end(), palette.colours.begin(), palette.colours.end());
    // The run sits above the slot bits in one byte: 3 slot bits leave runs up to 31, 7 leave runs
    // of 1. Longer runs are split.
    const int longest = 255 >> palette.bits;
    for (std::size_t i = 0; i < stored.size();) {
        std::size_t run = 1;
        while (i + run < stored.size() && stored[i + run] == stored[i] && run < static_cast<std::size_t>(longest))
            ++run;
        record.push_back(static_cast<std::uint8_t>(run << palette.bits | palette.slot[stored[i]]));
        i += run;
    }
    return record;
}

std::vector<std::uint8_t> EncodeBitPacked(const std::vector<std::uint8_t>& stored)
{
    const SubPalette palette = MakeSubPalette(stored);
    if (palette.colours.size() > 127)
        return {};
    std::vector<std::uint8_t> record { static_cast<std::uint8_t>(-static_cast<int>(palette.colours.size())) };
    record.insert(record.end(), palette.colours.begin(), palette.colours.end());
    // One colour needs no pixel data, so the record ends after two bytes.
    if (palette.bits == 0)
        return record;
    // Pixels never straddle words: at 3 bits a word holds 10 and its top 2 bits stay zero.
    const std::size_t perWord = static_cast<std::size_t>(32 / palette.bits);
    for (std::size_t first = 0; first < stored.size(); first += perWord) {
        std::uint32_t word = 0;
        for (std::size_t j = 0; j < perWord && first + j < stored.size(); ++j)
            word |= static_cast<std::uint32_t>(palette.slot[stored[first + j]])
                << (j * static_cast<std::size_t>(palette.bits));
        for (int byte = 0; byte < 4; ++byte)
            record.push_back(static_cast<std::uint8_t>(word >> (8 * byte)));
    }
    return record;
}

// Pre-order tree bytes: a leaf is its value; a branch is one byte -size
// (size of its child-0 subtree) or -128 and a 16-bit -size, then both children.
std::vector<std::uint8_t> SerialiseTree(const HuffmanNode& node)
{
    if (node.symbol >= 0)
        return { static_cast<std::uint8_t>(node.symbol) };
    // Both children are serialised first because the branch header needs the size of the child-0
    // bytes.
    const std::vector<std::uint8_t> zero = SerialiseTree(*node.child[0]);
    const std::vector<std::uint8_t> one = SerialiseTree(*node.child[1]);
    std::vector<std::uint8_t> bytes;
    const auto skip = static_cast<int>(zero.size());
    if (skip <= 127) {
        bytes.push_back(static_cast<std::uint8_t>(-skip));
    } else {
        // A size of 200 becomes 0xFF38, written as 0x80, 0x38, 0xFF.
        const auto w = static_cast<std::uint16_t>(-skip);
        bytes = { 0x80, static_cast<std::uint8_t>(w & 0xFF), static_cast<std::uint8_t>(w >> 8) };
    }
    bytes.insert(bytes.end(), zero.begin(), zero.end());
    bytes.insert(bytes.end(), one.begin(), one.end());
    return bytes;
}

// A one-colour tile has a lone leaf as its tree and a code of length 0, so its record is just the
// zero byte and the colour. The input must not be empty, or there is no root to serialise.
std::vector<std::uint8_t> EncodeHuffman(const std::vector<std::uint8_t>& stored)
{
    std::vector<std::uint64_t> counts(128, 0);
    for (std::uint8_t value : stored)
        ++counts[value & 127];
    const HuffmanCode code = BuildHuffmanCode(counts);
    std::vector<std::uint8_t> record { 0 };
    const std::vector<std::uint8_t> tree = SerialiseTree(*code.root);
    record.insert(record.end(), tree.begin(), tree.end());
    LsbBitWriter writer;
    for (std::uint8_t value : stored)
        writer.Put(code.bits[value & 127], code.lengths[value & 127]);
    record.insert(record.end(), writer.Bytes().begin(), writer.Bytes().end());
    // The decoder reads whole 32-bit words of the stream.
    const std::size_t streamBytes = writer.Bytes().size();
    // 5 stream bytes gain 3 more; the outer % 4 keeps a full word from gaining another.
    record.resize(record.size() + (4 - streamBytes % 4) % 4, 0);
    return record;
}

std::vector<std::uint8_t> EncodeEnciphered(const std::vector<std::uint8_t>& stored, std::uint8_t fill)
{
    // Kind byte, two key bytes, the fill value, then bytes that look random.
    std::vector<std::uint8_t> record { 0x80, 0x5A, 0xC3, static_cast<std::uint8_t>(fill & 127) };
    // The constant start gives the same bytes on every run. Half the pixels go in, so a 4096-pixel
    // tile makes 2052 bytes.
    std::uint32_t state = 0x9E3779B9u;
    for (std::size_t i = 0; i < stored.size() / 2; ++i) {
        state = state * 1664525u + 1013904223u;
        record.push_back(static_cast<std::uint8_t>((state >> 24) ^ stored[i]));
    }
    return record;
}

} // namespace

std::vector<std::uint8_t> StoredTilePixels(const QuantisedImage& image, int tileX, int tileY)
{
    std::vector<std::uint8_t> stored(kTileBytes);
    for (int k = 0; k < 64; ++k) {
        const int row = tileY * 64 + TileImageRow(k);
        for (int column = 0; column < 64; ++column)
            stored[static_cast<std::size_t>(k * 64 + column)] = image.At(tileX * 64 + column, row);
    }
    return stored;
}

std::vector<std::uint8_t> EncodeClassicTile(
    const std::vector<std::uint8_t>& stored, TileKind kind, std::uint8_t encipheredFill)
{
    switch (kind) {
    case TileKind::RunLength:
        return EncodeRunLength(stored);
    case TileKind::BitPacked:
        return EncodeBitPacked(stored);
    case TileKind::Huffman:
        return EncodeHuffman(stored);
    case TileKind::Enciphered:
        return EncodeEnciphered(stored, encipheredFill);
    case TileKind::Smallest:
        break;
    }
    // Huffman comes first because it has no colour limit and so gives a record to beat. The strict
    // comparison keeps the earlier record on a tie: a one-colour tile takes 2 bytes as Huffman or
    // bit-packed, and stays Huffman.
    std::vector<std::uint8_t> best = EncodeHuffman(stored);
    for (auto* encode : { &EncodeRunLength, &EncodeBitPacked }) {
        std::vector<std::uint8_t> candidate = encode(stored);
        if (!candidate.empty() && candidate.size() < best.size())
            best = std::move(candidate);
    }
    return best;
}

TileKind KindOfRecord(const std::vector<std::uint8_t>& record)
{
    // An empty record makes at() throw. The signed view turns 0xFB into -5; -128 must be tested
    // before the sign, or it would pass for bit-packed.
    const int kind = static_cast<std::int8_t>(record.at(0));
    if (kind == 0)
        return TileKind::Huffman;
    if (kind == -128)
        return TileKind::Enciphered;
    return kind > 0 ? TileKind::RunLength : TileKind::BitPacked;
}

} // namespace chartwriter
