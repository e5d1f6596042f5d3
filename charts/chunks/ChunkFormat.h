#pragma once

#include "charts/tiles/TileKey.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

// Layout of a chunk file: a 40-byte header, an index of one u64 per chunk,
// then chunk records of a 76-byte chunk header and the chunk's data words.
// A chunk is 16 x 16 tiles (1024 x 1024 pixels) with levels 0 (full
// detail) to 9; its rows are stored in 10-bit bit-reversed order.

inline constexpr std::uint32_t kChunkFileMagic = 0x484DF282;
inline constexpr std::size_t kChunkFileHeaderSize = 40;
inline constexpr std::uint64_t kChunkIndexOffset = 40;

inline constexpr int kChunkTiles = 16; // tiles per chunk side
inline constexpr int kChunkSize = 1024; // pixels per chunk side
inline constexpr std::uint32_t kChunkPixels = 0x100000;
inline constexpr int kChunkLevels = 10;
inline constexpr std::uint32_t kNoChunkLevel = 10; // "no level present"

// Key of chunk (row, column): a tile of the chunk grid.
inline TileKey ChunkKey(int row, int column)
{
    return { column, row, 0 };
}

// Index entries besides record positions.
inline constexpr std::uint64_t kAbsentChunk = 0;
inline constexpr std::uint64_t kEmptyChunk = ~std::uint64_t { 0 }; // drawn in index 1 at every level

inline constexpr std::size_t kChunkRecordHeaderSize = 76;
inline constexpr std::uint32_t kMaxChunkWords = 0x100000; // word 0 must stay below this
inline constexpr std::uint32_t kMaxChunkGridSide = 0x10000;

// Chunk columns and rows of a chart; zero when not known.
struct ChunkGrid {
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;

    // The grid of a chart of `widthTiles` x `heightTiles` tiles.
    static ChunkGrid OfChart(std::uint32_t widthTiles, std::uint32_t heightTiles)
    {
        const auto chunks = [](std::uint32_t tiles) { return tiles / kChunkTiles + (tiles % kChunkTiles != 0); };
        return { chunks(widthTiles), chunks(heightTiles) };
    }
    bool IsKnown() const { return columns != 0 || rows != 0; }
    bool operator==(const ChunkGrid&) const = default;
};

// The first 40 bytes of a chunk file.
struct ChunkFileHeader {
    std::array<std::uint8_t, kChunkFileHeaderSize> bytes {};

    std::uint32_t Word(int index) const
    {
        std::uint32_t value;
        std::memcpy(&value, bytes.data() + index * 4, 4);
        return value;
    }
    std::uint32_t Magic() const { return Word(0); }
    // Levels 0 up to this one are enciphered; negative when none.
    std::int32_t CoarsestEncipheredLevel() const { return static_cast<std::int32_t>(Word(2)); }
    std::uint32_t Columns() const { return Word(3); }
    std::uint32_t Rows() const { return Word(4); }
    ChunkGrid Grid() const { return { Columns(), Rows() }; }

    // The magic, and a grid that chunk keys (16 bits each for row and
    // column) can address.
    bool IsUsable() const
    {
        return Magic() == kChunkFileMagic && Columns() <= kMaxChunkGridSide && Rows() <= kMaxChunkGridSide;
    }
};

// The low byte of s + (s >> 8) + (s >> 16) + (s >> 24), s being the 32-bit
// sum of the words.
inline std::uint8_t ChunkCheckByteOfSum(std::uint32_t sum)
{
    return static_cast<std::uint8_t>(sum + (sum >> 8) + (sum >> 16) + (sum >> 24));
}

inline std::uint32_t ChunkWordSum(const std::uint32_t* words, std::uint32_t count)
{
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        sum += words[i];
    return sum;
}

inline std::uint8_t ChunkCheckByte(const std::uint32_t* words, std::uint32_t count)
{
    return ChunkCheckByteOfSum(ChunkWordSum(words, count));
}

// The sum of the first words of a record whose bytes arrive in pieces of
// any length: words beyond the limit are not counted.
class ChunkWordSummer {
public:
    void Reset(std::uint32_t limit)
    {
        m_limit = limit;
        m_words = 0;
        m_sum = 0;
        m_partialBytes = 0;
    }
    // Words that are already in memory, before any bytes.
    void AddWords(const std::uint32_t* words, std::uint32_t count)
    {
        count = std::min(count, m_limit - m_words);
        m_sum += ChunkWordSum(words, count);
        m_words += count;
    }
    void AddBytes(const std::uint8_t* bytes, std::size_t count)
    {
        // A word begun by the last piece first.
        while (m_partialBytes > 0 && count > 0) {
            m_partial[m_partialBytes++] = *bytes++;
            --count;
            if (m_partialBytes == 4) {
                std::uint32_t word = 0;
                std::memcpy(&word, m_partial.data(), 4);
                AddWords(&word, 1);
                m_partialBytes = 0;
            }
        }
        const std::size_t whole = std::min<std::size_t>(count / 4, m_limit - m_words);
        for (std::size_t i = 0; i < whole; ++i) {
            std::uint32_t word = 0;
            std::memcpy(&word, bytes + i * 4, 4);
            m_sum += word;
        }
        m_words += static_cast<std::uint32_t>(whole);
        count -= whole * 4;
        if (count > 0 && m_words < m_limit) { // the start of a word
            std::memcpy(m_partial.data(), bytes + whole * 4, count);
            m_partialBytes = count;
        }
    }
    // Words counted so far.
    std::uint32_t Words() const { return m_words; }
    std::uint8_t CheckByte() const { return ChunkCheckByteOfSum(m_sum); }

private:
    std::uint32_t m_limit = 0;
    std::uint32_t m_words = 0;
    std::uint32_t m_sum = 0;
    std::array<std::uint8_t, 4> m_partial {};
    std::size_t m_partialBytes = 0;
};

// The 76-byte header of a chunk record: words 0..9 are the data words
// needed for levels 0..9, word 10 the words present, bytes 44..53 one check
// byte per level.
struct ChunkRecordHeader {
    std::array<std::uint32_t, kChunkRecordHeaderSize / 4> words {};

    std::uint32_t WordsForLevel(int level) const { return words[static_cast<std::size_t>(level)]; }
    std::uint32_t WordsPresent() const { return words[10]; }
    void SetWordsPresent(std::uint32_t count) { words[10] = count; }

    std::uint8_t CheckByte(int level) const { return reinterpret_cast<const std::uint8_t*>(words.data())[44 + level]; }
    void SetCheckByte(int level, std::uint8_t value)
    {
        reinterpret_cast<std::uint8_t*>(words.data())[44 + level] = value;
    }

    // Word 0 below 0x100000 and no level needing more words than a finer one.
    bool IsValid() const
    {
        if (words[0] >= kMaxChunkWords)
            return false;
        for (int level = 1; level < kChunkLevels; ++level) {
            if (WordsForLevel(level) > WordsForLevel(level - 1))
                return false;
        }
        return true;
    }

    // The finest level whose words are all present; -1 when none.
    int FinestCompleteLevel() const
    {
        for (int level = 0; level < kChunkLevels; ++level) {
            if (WordsForLevel(level) <= WordsPresent())
                return level;
        }
        return -1;
    }
};
static_assert(sizeof(ChunkRecordHeader) == kChunkRecordHeaderSize);
