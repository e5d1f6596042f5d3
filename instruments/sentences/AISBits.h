#pragma once

#include <cstddef>
#include <cstdint>

namespace CNEMA_AIS {

// The bits of one AIS message, most significant bit first, word after
// word. Bits at or beyond `count` are always zero.
struct AISBitBuffer {
    static constexpr int kWords = 32;
    // Armour characters are taken while fewer bits than this are stored.
    static constexpr int kMaxBits = 992;

    std::uint32_t words[kWords] = {};
    std::int32_t count = 0;

    void Clear();
    // Appends the 6-bit armour of a payload. False, with nothing appended,
    // when a character lies outside the armour alphabet.
    bool AppendArmour(const char* payload);
};

// A read position in a bit buffer.
struct AISBitCursor {
    const AISBitBuffer* buffer = nullptr;
    std::int32_t position = 0;
};

// The `n` bits (at most 31) at the cursor, most significant first; bits
// beyond the message read as 0. Advances the cursor by `n`.
unsigned GetAISBits(AISBitCursor& cursor, int n);
// The same as a two's complement number.
std::int32_t GetAISSignedBits(AISBitCursor& cursor, int n);

// Reads ceil(bits / 6) characters of AIS 6-bit text into `destination`
// (at most size - 1 of them, then a NUL), removing trailing spaces and '@'.
void GetAISText(char* destination, std::size_t size, AISBitCursor& cursor, int bits);

} // namespace CNEMA_AIS
