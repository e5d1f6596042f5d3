/*
 * Builds a Huffman tree from symbol counts, reads each symbol's code off it and packs such codes
 * into bytes. The tree grows from the leaves up in a queue of raw pointers, whose ownership passes
 * to the parent as nodes are joined and at last to the result. Codes and bit writer agree that the
 * step nearest the root is bit 0 and goes out first.
 */
#include "charts/writer/HuffmanCode.h"

#include <queue>
#include <tuple>

namespace chartwriter {

namespace {

void AssignCodes(const HuffmanNode& node, std::uint32_t code, int depth, HuffmanCode& result)
{
    if (node.symbol >= 0) {
        result.bits[static_cast<std::size_t>(node.symbol)] = code;
        result.lengths[static_cast<std::size_t>(node.symbol)] = depth;
        return;
    }
    AssignCodes(*node.child[0], code, depth + 1, result);
    // Bit number depth records this step: children 1, 1, 0 from the root give code 3 with length
    // 3.
    AssignCodes(*node.child[1], code | (1u << depth), depth + 1, result);
}

} // namespace

HuffmanCode BuildHuffmanCode(const std::vector<std::uint64_t>& counts)
{
    // (count, order, node): the order makes the tree independent of pointer values.
    using Entry = std::tuple<std::uint64_t, int, HuffmanNode*>;
    // The smallest count comes out on top; on equal counts the older node wins.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    int order = 0;
    for (std::size_t symbol = 0; symbol < counts.size(); ++symbol) {
        if (counts[symbol] == 0)
            continue;
        auto* leaf = new HuffmanNode;
        leaf->symbol = static_cast<int>(symbol);
        queue.emplace(counts[symbol], order++, leaf);
    }
    while (queue.size() > 1) {
        auto [countA, orderA, a] = queue.top();
        queue.pop();
        auto [countB, orderB, b] = queue.top();
        queue.pop();
        auto* branch = new HuffmanNode;
        branch->child[0].reset(a);
        branch->child[1].reset(b);
        queue.emplace(countA + countB, order++, branch);
    }
    HuffmanCode result;
    result.bits.assign(counts.size(), 0);
    result.lengths.assign(counts.size(), 0);
    // Every count was zero, so root stays null.
    if (queue.empty())
        return result;
    result.root.reset(std::get<2>(queue.top()));
    AssignCodes(*result.root, 0, 0, result);
    return result;
}

void LsbBitWriter::Put(std::uint32_t value, int count)
{
    for (int i = 0; i < count; ++i) {
        // A byte is added only when a bit needs it, so a count of 0 appends nothing.
        if (m_size % 8 == 0)
            m_bytes.push_back(0);
        if ((value >> i) & 1)
            m_bytes.back() = static_cast<std::uint8_t>(m_bytes.back() | (1u << (m_size % 8)));
        ++m_size;
    }
}

} // namespace chartwriter
