#pragma once

#include "platform/ReadOnlyFile.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One category block or place record of a place-name file: where it lies
// and its fixed fields as they were read. A null entry is the walks' start
// and end.
class GeoNameEntry {
public:
    GeoNameEntry() = default;

    explicit operator bool() const { return m_length != 0; }
    bool operator==(const GeoNameEntry&) const = default;

    // A record's category: the index of its category block.
    std::int32_t Category() const { return m_category; }
    double Latitude() const { return std::bit_cast<double>(m_latitude); } // degrees
    double Longitude() const { return std::bit_cast<double>(m_longitude); } // degrees

private:
    friend class CGeoNameDatabase;
    // The bits of a stored double, in halves: the matches of a search are
    // kept by the thousand, so an entry takes 28 bytes, not 32.
    using DoubleBits = std::array<std::uint32_t, 2>;

    std::uint32_t m_offset = 0; // in the file
    std::uint32_t m_length = 0; // 0 for the null entry
    std::int32_t m_category = 0;
    // As stored, so that entries compare bit for bit.
    DoubleBits m_latitude {};
    DoubleBits m_longitude {};
};

// Offsets of place records that walks stepped on, one for each stretch of
// kSpacing bytes, in file order: a walk that knows where its text may next
// occur goes on from the last mark before that place instead of stepping
// on every record up to there. Only records reached by stepping from the
// first record on are marked.
class GeoNameMarks {
public:
    static constexpr std::uint64_t kSpacing = 4096;

    // Forgets every mark; the records start at `first`.
    void Reset(std::uint64_t first);
    // A walk stepped on the record of `length` bytes at the offset.
    void Note(std::uint64_t offset, std::uint32_t length)
    {
        if (offset != m_frontier)
            return;
        if (offset >= m_nextMark)
            Mark(offset);
        m_frontier = offset + length;
    }
    // The last mark after `from` and at or before `to`; `from` when there
    // is none.
    std::uint64_t LastBetween(std::uint64_t from, std::uint64_t to) const;

private:
    void Mark(std::uint64_t offset);

    std::vector<std::uint32_t> m_offsets;
    std::uint64_t m_first = 0;
    std::uint64_t m_frontier = 0; // the first record not yet stepped on from the first
    std::uint64_t m_nextMark = 0; // where the next stretch begins
};

// Offsets of the place records of one category, in file order, as walks of
// that category stepped on them from the first record on: a walk of the
// category goes from one to the next instead of stepping on every record.
// Kept for one category at a time, 4 bytes a record of it (the file's
// offsets fit), for its first kMaxRecords records.
class GeoNameCategoryRecords {
public:
    static constexpr std::size_t kMaxRecords = 1 << 20;

    // Forgets every offset; the records start at `first`, and those of
    // `category` are noted from now on.
    void Reset(std::uint64_t first, int category);
    int Category() const { return m_category; }
    // The first record not yet stepped on from the first: the list holds
    // every record of the category before it.
    std::uint64_t Frontier() const { return m_frontier; }
    // A walk stepped on the record of `length` bytes and `category` at the offset.
    void Note(std::uint64_t offset, std::uint32_t length, std::int32_t category)
    {
        if (offset != m_frontier || m_offsets.size() == kMaxRecords)
            return;
        if (category == m_category)
            m_offsets.push_back(static_cast<std::uint32_t>(offset));
        m_frontier = offset + length;
    }
    std::size_t Count() const { return m_offsets.size(); }
    std::uint64_t At(std::size_t index) const { return m_offsets[index]; }
    // The index of the first record at or after the offset; Count() when none is.
    std::size_t FirstFrom(std::uint64_t offset) const;
    // The next walk's FirstFrom is likely this one.
    void Expect(std::size_t index) { m_expected = index; }

private:
    std::vector<std::uint32_t> m_offsets;
    int m_category = -1;
    std::uint64_t m_frontier = 0;
    std::size_t m_expected = 0;
};

// Read-only access to a place-name file: a header, category blocks and place
// records, each entry "length (i32), category (i32), latitude (f64),
// longitude (f64), name (Latin-1, NUL)", little-endian. The file is walked
// through a window of its bytes read as it is at the time of the read, so a
// file cut or rewritten while it is open never faults: what it no longer
// holds ends the walk, and WasCut() tells. Walks note where records lie
// (GeoNameMarks, GeoNameCategoryRecords), nothing else of the file is kept.
// User-interface thread.
class CGeoNameDatabase {
public:
    static constexpr std::uint32_t kMagic = 0x6187FEB2;
    static constexpr std::uint32_t kLatestVersion = 1;
    static constexpr std::int64_t kMinimumFileSize = 44;
    static constexpr std::int32_t kMinimumEntryLength = 25; // the fixed fields and one name byte
    static constexpr std::int64_t kHeaderSize = 16;
    // Larger files are not read: entries lie at 32-bit offsets.
    static constexpr std::uint64_t kMaximumFileSize = 0xFFFFFFFF;
    // Bytes of the file read at once.
    static constexpr std::size_t kWindowBytes = 256 * 1024;

    explicit CGeoNameDatabase(std::size_t windowBytes = kWindowBytes);
    virtual ~CGeoNameDatabase();
    CGeoNameDatabase(const CGeoNameDatabase&) = delete;
    CGeoNameDatabase& operator=(const CGeoNameDatabase&) = delete;

    // Closes what was open and opens the file. A file that fails the checks
    // (too short or too long, wrong magic, a newer version, a category block
    // that is too short or runs past the end) is logged and left as it is.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_file.IsOpen(); }
    // Whether a read found the file shorter than when it was opened: walks
    // since then ended early.
    bool WasCut() const { return m_file.WasCut(); }
    // Whether the file changed since it was opened (cut, grown or written
    // again): open it again to read it as it is now.
    bool HasChanged() const { return m_file.HasChanged(); }

    // Category blocks in the file; a negative count in the header counts as 0.
    int CategoryCount() const { return m_categoryCount; }

    // The first category block for a null cursor, else the next one; null
    // after the last.
    void NextCategory(GeoNameEntry& cursor) const;

    // Moves the cursor to the next record (the first for a null cursor) whose
    // category is `category` (any when negative) and whose name contains
    // `upperText`; null at the end. A name character matches a text
    // character equal to it or to its upper case (FoldLatin1); so the text
    // is given in upper case. A record whose position is not on the globe
    // is passed over; one that is too short or runs past the end of the
    // file ends the walk.
    void FindNext(GeoNameEntry& cursor, int category, std::string_view upperText) const;

    // Forgets the bytes read, so that the names read next come from the
    // file as it is then: once before each batch of names.
    void ReadAfresh() const;
    // The entry's name (Latin-1; up to its NUL or the end of the entry),
    // read through the window the walks read (entries in a row are read
    // together); none when the file no longer holds the entry as it was
    // found.
    std::optional<std::string> Name(const GeoNameEntry& entry) const;

    // The upper case of Latin-1 text as the walk compares it: a-z and the
    // accented letters a-grave to thorn (except the division sign) are folded.
    static unsigned char FoldLatin1(unsigned char c);
    static std::string FoldLatin1(std::string_view text);

private:
    bool Reject(const std::string& path, const char* reason);
    // Bytes [offset, offset + length) of the file in the window, read when
    // they are not there yet; null when the file does not hold them.
    const unsigned char* Bytes(std::uint64_t offset, std::size_t length) const;
    // The whole entry at the offset, its fixed fields in `entry`; null (the
    // entry left as it was) when its length is too short or the file does
    // not hold it.
    const unsigned char* ReadEntry(std::uint64_t offset, GeoNameEntry& entry) const;
    // Fills the entry with the fixed fields of the sound entry at `bytes`,
    // which lies at the offset.
    static void ReadFields(std::uint64_t offset, const unsigned char* bytes, GeoNameEntry& entry);
    // FindNext through the records of `category` listed from the offset on:
    // true with the cursor on the next that holds the text, or null when the
    // file no longer holds one; false when the walk steps on from `offset`
    // (moved past the records listed).
    bool FindListed(GeoNameEntry& cursor, int category, std::string_view upperText, std::uint64_t& offset) const;

    const std::size_t m_windowBytes;
    CReadOnlyFile m_file;
    std::uint64_t m_records = 0; // offset of the first record
    int m_categoryCount = 0;
    // What the walk read last; a walk from the start drops it, so that it
    // reads the file as it is then.
    mutable CFileWindow m_window;
    mutable GeoNameMarks m_marks;
    mutable GeoNameCategoryRecords m_listed;
};
