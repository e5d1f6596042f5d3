#include "core/geo/GeoNameDatabase.h"

#include <QDebug>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Entry layout: length, category, latitude, longitude, name.
constexpr std::size_t kCategoryOffset = 4;
constexpr std::size_t kLatitudeOffset = 8;
constexpr std::size_t kLongitudeOffset = 16;
constexpr std::size_t kNameOffset = 24;

std::uint32_t ReadU32(const unsigned char* p)
{
    return qFromLittleEndian<quint32>(p);
}

std::int32_t ReadI32(const unsigned char* p)
{
    return qFromLittleEndian<qint32>(p);
}

double ReadF64(const unsigned char* p)
{
    return std::bit_cast<double>(qFromLittleEndian<quint64>(p));
}

constexpr bool IsLowerLetter(unsigned c)
{
    return (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
}

constexpr bool IsUpperLetter(unsigned c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}

constexpr unsigned kCaseDistance = 'a' - 'A'; // the same for the accented letters

constexpr std::array<unsigned char, 256> kFold = [] {
    std::array<unsigned char, 256> fold {};
    for (unsigned c = 0; c < 256; ++c)
        fold[c] = static_cast<unsigned char>(IsLowerLetter(c) ? c - kCaseDistance : c);
    return fold;
}();

// The two cases of a letter differ only in bit 5: a byte matches an
// upper-case letter when it equals it with that bit set, and anything else
// only itself.
struct FoldedByte {
    FoldedByte() = default;
    explicit FoldedByte(unsigned char upper)
        : mask(IsUpperLetter(upper) ? static_cast<unsigned char>(kCaseDistance) : 0)
        , value(static_cast<unsigned char>(upper | mask))
    { }

    bool Matches(unsigned char c) const { return (c | mask) == value; }

    unsigned char mask = 0;
    unsigned char value = 0;
};

// The search text, its first two characters prepared for the scan.
class Needle {
public:
    explicit Needle(std::string_view text)
        : m_bytes(reinterpret_cast<const unsigned char*>(text.data()))
        , m_size(text.size())
    {
        // A one-character text leaves the second test matching anything.
        if (m_size > 0)
            m_first = FoldedByte(m_bytes[0]);
        if (m_size > 1)
            m_second = FoldedByte(m_bytes[1]);
#if defined(__SSE2__)
        m_masks[0] = _mm_set1_epi8(static_cast<char>(m_first.mask));
        m_values[0] = _mm_set1_epi8(static_cast<char>(m_first.value));
        m_masks[1] = _mm_set1_epi8(static_cast<char>(m_second.mask));
        m_values[1] = _mm_set1_epi8(static_cast<char>(m_second.value));
#endif
    }

    std::size_t Size() const
    {
        return m_size;
    }

    // Bit i set where p[i] may start a match, for 16 starts; reads p[0..16].
    unsigned Candidates(const unsigned char* p) const
    {
#if defined(__SSE2__)
        return Hits(p, 0) & (m_size > 1 ? Hits(p + 1, 1) : 0xFFFF);
#else
        return Candidates(p, 16);
#endif
    }

    // The same for the first `count` starts, reading no further than they need.
    unsigned Candidates(const unsigned char* p, std::size_t count) const
    {
        unsigned candidates = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (m_first.Matches(p[i]) && (m_size < 2 || m_second.Matches(p[i + 1])))
                candidates |= 1u << i;
        }
        return candidates;
    }

    bool MatchesAt(const unsigned char* p) const
    {
        std::size_t i = 2;
        while (i < m_size && (p[i] == m_bytes[i] || kFold[p[i]] == m_bytes[i]))
            ++i;
        return i >= m_size;
    }

private:
#if defined(__SSE2__)
    unsigned Hits(const unsigned char* p, int which) const
    {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(block, m_masks[which]), m_values[which])));
    }

    __m128i m_masks[2];
    __m128i m_values[2];
#endif
    const unsigned char* m_bytes;
    std::size_t m_size;
    FoldedByte m_first;
    FoldedByte m_second;
};

// Whether the name holds the text before its NUL. The first two characters
// are looked for 16 starts at a time (reading past the entry, never past
// `end`); the rest is compared only where they matched.
bool NameContains(const unsigned char* name, std::size_t length, const Needle& needle, const unsigned char* end)
{
    if (needle.Size() > length)
        return false;
    const std::size_t starts = length - needle.Size() + 1;
    for (std::size_t block = 0; block < starts; block += 16) {
        const unsigned char* p = name + block;
        const std::size_t count = std::min<std::size_t>(16, starts - block);
        unsigned candidates = end - p > 16 ? needle.Candidates(p) & ((1u << count) - 1) : needle.Candidates(p, count);
        for (; candidates != 0; candidates &= candidates - 1) {
            const unsigned char* start = p + std::countr_zero(candidates);
            if (needle.MatchesAt(start))
                return std::memchr(name, 0, static_cast<std::size_t>(start - name) + needle.Size()) == nullptr;
        }
    }
    return false;
}

} // namespace

std::int32_t GeoNameEntry::Category() const
{
    return ReadI32(m_data + kCategoryOffset);
}

double GeoNameEntry::Latitude() const
{
    return ReadF64(m_data + kLatitudeOffset);
}

double GeoNameEntry::Longitude() const
{
    return ReadF64(m_data + kLongitudeOffset);
}

std::string_view GeoNameEntry::Name() const
{
    const auto* name = reinterpret_cast<const char*>(m_data + kNameOffset);
    const std::size_t room = m_length - kNameOffset;
    const void* nul = std::memchr(name, 0, room);
    return { name, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - name) : room };
}

CGeoNameDatabase::~CGeoNameDatabase()
{
    Close();
}

bool CGeoNameDatabase::Open(const std::string& path)
{
    Close();
    m_file.setFileName(QString::fromStdString(path));
    if (!m_file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Cannot open the place-name file" << QString::fromStdString(path);
        return false;
    }
    const qint64 size = m_file.size();
    if (size < kMinimumFileSize)
        return Reject(path, "it is shorter than 44 bytes");
    m_base = m_file.map(0, size);
    if (!m_base)
        return Reject(path, "it cannot be mapped");
    m_end = m_base + size;
    if (ReadU32(m_base) != kMagic)
        return Reject(path, "it is not a place-name file");
    if (ReadU32(m_base + 4) > kLatestVersion)
        return Reject(path, "it has a newer version");
    const int count = std::max(0, ReadI32(m_base + 8));
    const unsigned char* block = m_base + kHeaderSize;
    for (int i = 0; i < count; ++i) {
        if (m_end - block < kMinimumEntryLength)
            return Reject(path, "its category blocks run past its end");
        const std::int32_t length = ReadI32(block);
        if (length < kMinimumEntryLength || length > m_end - block)
            return Reject(path, "a category block has a bad length");
        block += length;
    }
    m_records = block;
    m_categoryCount = count;
    return true;
}

bool CGeoNameDatabase::Reject(const std::string& path, const char* reason)
{
    qWarning().noquote() << "The place-name file" << QString::fromStdString(path) << "is not used:" << reason;
    Close();
    return false;
}

void CGeoNameDatabase::Close()
{
    if (m_base)
        m_file.unmap(const_cast<unsigned char*>(m_base));
    m_file.close();
    m_base = nullptr;
    m_records = nullptr;
    m_end = nullptr;
    m_categoryCount = 0;
}

void CGeoNameDatabase::NextCategory(GeoNameEntry& cursor) const
{
    const unsigned char* next = !m_base ? nullptr : cursor ? cursor.m_data + cursor.m_length : m_base + kHeaderSize;
    // Open checked every block's length.
    cursor = next && next < m_records ? GeoNameEntry(next, static_cast<std::uint32_t>(ReadI32(next))) : GeoNameEntry();
}

void CGeoNameDatabase::FindNext(GeoNameEntry& cursor, int category, std::string_view upperText) const
{
    const unsigned char* entry = !m_base ? m_end : cursor ? cursor.m_data + cursor.m_length : m_records;
    const Needle needle(upperText);
    while (m_end - entry >= kMinimumEntryLength) {
        const std::int32_t length = ReadI32(entry);
        if (length < kMinimumEntryLength || length > m_end - entry)
            break;
        if ((category < 0 || ReadI32(entry + kCategoryOffset) == category)
            && (upperText.empty() || NameContains(entry + kNameOffset, length - kNameOffset, needle, m_end))) {
            cursor = GeoNameEntry(entry, static_cast<std::uint32_t>(length));
            return;
        }
        entry += length;
    }
    cursor = {};
}

unsigned char CGeoNameDatabase::FoldLatin1(unsigned char c)
{
    return kFold[c];
}

std::string CGeoNameDatabase::FoldLatin1(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded)
        c = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
    return folded;
}
