/*
 * Packs AIS armour characters into 32-bit words and reads numbers and text back from any bit
 * position. Writing starts at `count` and ORs into zeroed words, so a buffer must be cleared
 * before it is used again. Readers advance a cursor past the full field, even when it lies outside
 * the buffer.
 */
#include "instruments/sentences/AISBits.h"

#include <cstring>

namespace CNEMA_AIS {

void AISBitBuffer::Clear()
{
    std::memset(words, 0, sizeof words);
    count = 0;
}

bool AISBitBuffer::AppendArmour(const char* payload)
{
    const std::size_t length = std::strlen(payload);
    // The whole payload is checked before anything is stored, so a bad character leaves the buffer
    // unchanged.
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(payload[i]);
        if (c < '0' || (c > 'W' && c < '`') || c > 'w')
            return false;
    }
    // Characters past the limit are dropped without failure. Counting in sixes, the last append
    // starts at bit 990 and ends at 996, within the 1024 stored.
    for (std::size_t i = 0; i < length && count < kMaxBits; ++i) {
        unsigned value = static_cast<unsigned char>(payload[i]) - 48u;
        // Closes the gap in the alphabet: 'W' gives 39, '`' gives 48 - 8 = 40 and 'w' gives 63.
        if (value > 40)
            value -= 8;
        const int word = count >> 5;
        const int shift = count & 31;
        if (shift <= 26) {
            words[word] |= value << (26 - shift);
        } else {
            // At shift 28 the spill is 2: four bits end this word and two begin the next.
            const int spill = shift - 26;
            words[word] |= value >> spill;
            words[word + 1] |= value << (32 - spill);
        }
        count += 6;
    }
    return true;
}

unsigned GetAISBits(AISBitCursor& cursor, int n)
{
    const std::int32_t position = cursor.position;
    cursor.position += n;
    // Also keeps the final shift below 64, since n = 0 would shift by the full width, which is
    // undefined.
    if (n <= 0 || n > 31 || position < 0 || position >= AISBitBuffer::kWords * 32)
        return 0;
    const int word = position >> 5;
    const int shift = position & 31;
    const std::uint32_t* words = cursor.buffer->words;
    // Two joined words hold any field: shift and n are at most 31 each, 62 bits together.
    std::uint64_t window = static_cast<std::uint64_t>(words[word]) << 32;
    if (word + 1 < AISBitBuffer::kWords)
        window |= words[word + 1];
    return static_cast<unsigned>((window << shift) >> (64 - n));
}

std::int32_t GetAISSignedBits(AISBitCursor& cursor, int n)
{
    const unsigned value = GetAISBits(cursor, n);
    if (n <= 0 || n > 31)
        return 0;
    // With n = 8, raw 128 has the sign bit set and becomes 128 - 256 = -128.
    if (value & (1u << (n - 1)))
        return static_cast<std::int32_t>(static_cast<std::int64_t>(value) - (std::int64_t { 1 } << n));
    return static_cast<std::int32_t>(value);
}

void GetAISText(char* destination, std::size_t size, AISBitCursor& cursor, int bits)
{
    if (size == 0)
        return;
    const int characters = (bits + 5) / 6;
    std::size_t length = 0;
    for (int i = 0; i < characters; ++i) {
        const unsigned value = GetAISBits(cursor, 6);
        // Values 1 to 26 become 'A' to 'Z'; 32 to 63 are already ASCII. Characters that do not fit
        // are still read, which keeps the cursor right.
        if (length + 1 < size)
            destination[length++] = static_cast<char>(value < 32 ? '@' + value : value);
    }
    while (length > 0 && (destination[length - 1] == ' ' || destination[length - 1] == '@'))
        --length;
    destination[length] = '\0';
}

} // namespace CNEMA_AIS
