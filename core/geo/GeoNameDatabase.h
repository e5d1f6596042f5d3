#pragma once

#include <QFile>

#include <cstdint>
#include <string>
#include <string_view>

// One category block or place record of a place-name file, read in place.
// A null entry is the walks' start and end.
class GeoNameEntry {
public:
    GeoNameEntry() = default;

    explicit operator bool() const { return m_data != nullptr; }
    bool operator==(const GeoNameEntry&) const = default;

    // A record's category: the index of its category block.
    std::int32_t Category() const;
    double Latitude() const; // degrees
    double Longitude() const; // degrees
    // Latin-1; ends at its NUL or at the end of the entry.
    std::string_view Name() const;

private:
    friend class CGeoNameDatabase;
    GeoNameEntry(const unsigned char* data, std::uint32_t length)
        : m_data(data)
        , m_length(length)
    { }

    const unsigned char* m_data = nullptr;
    std::uint32_t m_length = 0;
};

// Read-only access to a place-name file: a header, category blocks and place
// records, each entry "length (i32), category (i32), latitude (f64),
// longitude (f64), name (Latin-1, NUL)", little-endian. The file is mapped
// and walked in place; nothing is copied or indexed. User-interface thread.
class CGeoNameDatabase {
public:
    static constexpr std::uint32_t kMagic = 0x6187FEB2;
    static constexpr std::uint32_t kLatestVersion = 1;
    static constexpr std::int64_t kMinimumFileSize = 44;
    static constexpr std::int32_t kMinimumEntryLength = 25; // the fixed fields and one name byte
    static constexpr std::int64_t kHeaderSize = 16;

    CGeoNameDatabase() = default;
    virtual ~CGeoNameDatabase();
    CGeoNameDatabase(const CGeoNameDatabase&) = delete;
    CGeoNameDatabase& operator=(const CGeoNameDatabase&) = delete;

    // Closes what was open and maps the file. A file that fails the checks
    // (too short, wrong magic, a newer version, a category block that is
    // too short or runs past the end) is logged and left as it is.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_base != nullptr; }

    // Category blocks in the file; a negative count in the header counts as 0.
    int CategoryCount() const { return m_categoryCount; }

    // The first category block for a null cursor, else the next one; null
    // after the last.
    void NextCategory(GeoNameEntry& cursor) const;

    // Moves the cursor to the next record (the first for a null cursor) whose
    // category is `category` (any when negative) and whose name contains
    // `upperText`; null at the end. A name character matches a text
    // character equal to it or to its upper case (FoldLatin1); so the text
    // is given in upper case. A record that is too short or runs past the
    // end of the file ends the walk.
    void FindNext(GeoNameEntry& cursor, int category, std::string_view upperText) const;

    // The upper case of Latin-1 text as the walk compares it: a-z and the
    // accented letters a-grave to thorn (except the division sign) are folded.
    static unsigned char FoldLatin1(unsigned char c);
    static std::string FoldLatin1(std::string_view text);

private:
    bool Reject(const std::string& path, const char* reason);

    QFile m_file;
    const unsigned char* m_base = nullptr;
    const unsigned char* m_records = nullptr;
    const unsigned char* m_end = nullptr;
    int m_categoryCount = 0;
};
