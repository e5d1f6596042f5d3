#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace chartwriter {

// A Huffman tree over symbols 0..N-1 built from their counts. Bit 0 of a
// code goes to child 0; codes are written least significant bit first in
// the order of the walk from the root.
struct HuffmanNode {
    int symbol = -1; // leaf when >= 0
    std::unique_ptr<HuffmanNode> child[2];
};

struct HuffmanCode {
    std::unique_ptr<HuffmanNode> root;
    std::vector<std::uint32_t> bits; // code of each symbol, first bit in bit 0
    std::vector<int> lengths; // 0 for unused symbols (and a lone symbol)
};

// Symbols with a count of 0 get no code. At least one count must be positive.
HuffmanCode BuildHuffmanCode(const std::vector<std::uint64_t>& counts);

// Appends bits to a little-endian stream, least significant bit first.
class LsbBitWriter {
public:
    void Put(std::uint32_t value, int count);
    // Bits written so far.
    std::uint64_t Size() const { return m_size; }
    // The bytes, the last one padded with zero bits.
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::uint64_t m_size = 0;
};

} // namespace chartwriter
