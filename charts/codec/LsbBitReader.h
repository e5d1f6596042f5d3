#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "chart files are read in place as little-endian words");

// Reads a bit stream least significant bit first from consecutive bytes
// (the same order as 32-bit little-endian words, bit 0 first). Never reads
// past `end`: bits beyond it read as 0, and the caller checks afterwards
// with Overran() whether any of them was consumed.
class LsbBitReader {
public:
    LsbBitReader(const std::uint8_t* begin, const std::uint8_t* end)
        : m_begin(begin)
        , m_next(begin)
        , m_end(end)
    {
        Refill();
    }

    // At least 56 (and at most 63) bits are available after a refill.
    void Refill()
    {
        if (m_end - m_next >= 8) {
            std::uint64_t word;
            std::memcpy(&word, m_next, 8);
            m_bits |= word << m_count;
            m_next += (63 - m_count) >> 3;
            m_count |= 56;
            return;
        }
        while (m_count < 56) { // at most 63 bits: a shift by 64 is undefined
            if (m_next < m_end)
                m_bits |= static_cast<std::uint64_t>(*m_next++) << m_count;
            else
                ++m_padding;
            m_count += 8;
        }
    }

    std::uint32_t Peek(int count) const
    {
        return static_cast<std::uint32_t>(m_bits & ((std::uint64_t { 1 } << count) - 1));
    }
    std::uint32_t PeekBit() const { return static_cast<std::uint32_t>(m_bits & 1); }
    int Available() const { return m_count; }
    // The buffered bits, next bit lowest; only the lowest Available() count.
    std::uint64_t Bits() const { return m_bits; }

    void Consume(int count)
    {
        m_bits >>= count;
        m_count -= count;
    }

    // Bits taken from the stream so far.
    std::uint64_t ConsumedBits() const
    {
        return (static_cast<std::uint64_t>(m_next - m_begin) + m_padding) * 8 - static_cast<std::uint64_t>(m_count);
    }

    // True when bits beyond `end` were consumed.
    bool Overran() const { return m_padding > 0 && ConsumedBits() > static_cast<std::uint64_t>(m_end - m_begin) * 8; }

private:
    const std::uint8_t* m_begin;
    const std::uint8_t* m_next;
    const std::uint8_t* m_end;
    std::uint64_t m_bits = 0;
    int m_count = 0;
    std::uint64_t m_padding = 0; // zero bytes read beyond m_end
};
