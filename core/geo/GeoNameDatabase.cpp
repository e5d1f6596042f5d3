#include "core/geo/GeoNameDatabase.h"

#include "core/geo/GlobePosition.h"

#include <QDebug>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>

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

std::uint64_t ReadU64(const unsigned char* p)
{
    return qFromLittleEndian<quint64>(p);
}

double ReadF64(const unsigned char* p)
{
    return std::bit_cast<double>(ReadU64(p));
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

// Whether the `count` bytes at `p` hold no NUL; reads 16 bytes at a time
// while they lie before `end`.
[[gnu::always_inline]] inline bool HoldsNoNul(const unsigned char* p, std::size_t count, const unsigned char* end)
{
#if defined(__SSE2__)
    for (; count > 0 && end - p >= 16; p += 16) {
        const unsigned nuls = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128())));
        const std::size_t tested = std::min<std::size_t>(count, 16);
        if ((nuls & ((1u << tested) - 1)) != 0)
            return false;
        count -= tested;
    }
#endif
    return count == 0 || std::memchr(p, 0, count) == nullptr;
}

// Whether the name holds the text before its NUL. The first two characters
// are looked for 16 starts at a time (reading past the entry, never past
// `end`); the rest is compared only where they matched.
[[gnu::always_inline]] inline bool NameContains(
    const unsigned char* name, std::size_t length, const Needle& needle, const unsigned char* end)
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
                return HoldsNoNul(name, static_cast<std::size_t>(start - name) + needle.Size(), end);
        }
    }
    return false;
}

// The first place in [from, end) where the text may start, as its first
// two characters tell (64 places at a time, then 16); `end` when there is
// none.
const unsigned char* FirstCandidate(const unsigned char* from, const unsigned char* end, const Needle& needle)
{
    const unsigned char* p = from;
    for (; end - p > 64; p += 64) {
        const std::uint64_t candidates = std::uint64_t { needle.Candidates(p) }
            | std::uint64_t { needle.Candidates(p + 16) } << 16 | std::uint64_t { needle.Candidates(p + 32) } << 32
            | std::uint64_t { needle.Candidates(p + 48) } << 48;
        if (candidates != 0)
            return p + std::countr_zero(candidates);
    }
    // Bytes a test at one place reads.
    const std::ptrdiff_t reach = needle.Size() > 1 ? 2 : 1;
    for (; end - p >= reach; p += 16) {
        const auto left = static_cast<std::size_t>(end - p - reach + 1); // places that can be tested
        const unsigned candidates
            = end - p > 16 ? needle.Candidates(p) : needle.Candidates(p, std::min<std::size_t>(16, left));
        if (candidates != 0)
            return p + std::countr_zero(candidates);
    }
    return end;
}

// The length of the entry at `p` when it is sound and lies wholly before
// `end`, else 0.
std::int32_t WholeEntryLength(const unsigned char* p, const unsigned char* end)
{
    if (end - p < CGeoNameDatabase::kMinimumEntryLength)
        return 0;
    const std::int32_t length = ReadI32(p);
    return length >= CGeoNameDatabase::kMinimumEntryLength && length <= end - p ? length : 0;
}

// The window's bytes [base, end), which lie at file offset `start`, and
// the marks that walks through them note and use.
struct WindowWalk {
    const unsigned char* base;
    const unsigned char* end;
    std::uint64_t start;
    GeoNameMarks& marks;

    std::uint64_t OffsetOf(const unsigned char* p) const { return start + static_cast<std::uint64_t>(p - base); }

    // The last marked entry after `p` and at or before `to`; `p` when none is.
    const unsigned char* MarkedBefore(const unsigned char* p, const unsigned char* to) const
    {
        return base + (marks.LastBetween(OffsetOf(p), OffsetOf(to)) - start);
    }
};

// Whether the sound entry at `p` of `length` bytes holds the text and lies
// on the globe.
[[gnu::always_inline]] inline bool HoldsTextOnGlobe(
    const unsigned char* p, std::int32_t length, const Needle& needle, const unsigned char* end)
{
    return (needle.Size() == 0 || NameContains(p + kNameOffset, length - kNameOffset, needle, end))
        && IsOnGlobe(ReadF64(p + kLatitudeOffset), ReadF64(p + kLongitudeOffset));
}

// Steps on every sound entry from `p` that lies wholly before `end`: true
// with `p` on the first that matches, else false with `p` on the first
// entry that is unsound or does not lie wholly before `end`.
bool StepToMatch(const unsigned char*& from, const unsigned char* end, int category, const Needle& needle)
{
    const unsigned char* p = from; // a local, which no store can change
    bool found = false;
    for (std::int32_t length; (length = WholeEntryLength(p, end)) != 0; p += length) {
        // The category first: most entries end there.
        if (category >= 0 && ReadI32(p + kCategoryOffset) != category)
            continue;
        if (HoldsTextOnGlobe(p, length, needle, end)) {
            found = true;
            break;
        }
    }
    from = p;
    return found;
}

// As StepToMatch for one category, noting the entries stepped on in the
// list of the category's records; the window's bytes lie as WindowWalk tells.
bool StepAndList(const unsigned char*& from, const WindowWalk& window, int category, const Needle& needle,
    GeoNameCategoryRecords& listed)
{
    const unsigned char* p = from;
    const unsigned char* const end = window.end;
    bool found = false;
    for (std::int32_t length; (length = WholeEntryLength(p, end)) != 0; p += length) {
        const std::int32_t recordCategory = ReadI32(p + kCategoryOffset);
        listed.Note(window.OffsetOf(p), static_cast<std::uint32_t>(length), recordCategory);
        if (recordCategory == category && HoldsTextOnGlobe(p, length, needle, end)) {
            found = true;
            break;
        }
    }
    from = p;
    return found;
}

// As StepToMatch over all categories for a text of two characters or more,
// which is looked for only in the entries that hold a place where it may
// start: `candidate`, the first one after the entries looked at. Stretches
// without one are passed over from mark to mark; the entries stepped on
// are noted.
bool SkipToMatch(const unsigned char*& from, const WindowWalk& window, const Needle& needle)
{
    const unsigned char* p = from;
    const unsigned char* const end = window.end;
    const unsigned char* candidate = p;
    bool found = false;
    for (std::int32_t length; (length = WholeEntryLength(p, end)) != 0;) {
        window.marks.Note(window.OffsetOf(p), static_cast<std::uint32_t>(length));
        const unsigned char* next = p + length;
        if (candidate < next) {
            if (HoldsTextOnGlobe(p, length, needle, end)) {
                found = true;
                break;
            }
            candidate = end - next > static_cast<std::ptrdiff_t>(kNameOffset)
                ? FirstCandidate(next + kNameOffset, end, needle)
                : end;
        }
        p = next;
        if (candidate - p > static_cast<std::ptrdiff_t>(GeoNameMarks::kSpacing))
            p = window.MarkedBefore(p, candidate);
    }
    from = p;
    return found;
}

} // namespace

CGeoNameDatabase::CGeoNameDatabase(std::size_t windowBytes)
    : m_windowBytes(std::max<std::size_t>(windowBytes, kHeaderSize))
{ }

CGeoNameDatabase::~CGeoNameDatabase()
{
    Close();
}

bool CGeoNameDatabase::Open(const std::string& path)
{
    Close();
    if (!m_file.Open(path)) {
        qWarning().noquote() << "Cannot open the place-name file" << QString::fromStdString(path);
        return false;
    }
    if (m_file.Size() < kMinimumFileSize)
        return Reject(path, "it is shorter than 44 bytes");
    if (m_file.Size() > kMaximumFileSize)
        return Reject(path, "it is larger than 4 GiB");
    const unsigned char* header = Bytes(0, kHeaderSize);
    if (!header)
        return Reject(path, "it cannot be read");
    if (ReadU32(header) != kMagic)
        return Reject(path, "it is not a place-name file");
    if (ReadU32(header + 4) > kLatestVersion)
        return Reject(path, "it has a newer version");
    const int count = std::max(0, ReadI32(header + 8));
    std::uint64_t block = kHeaderSize;
    for (int i = 0; i < count; ++i) {
        GeoNameEntry category;
        if (!ReadEntry(block, category))
            return Reject(path, "a category block has a bad length or runs past its end");
        block += category.m_length;
    }
    m_records = block;
    m_categoryCount = count;
    m_marks.Reset(m_records);
    m_listed.Reset(m_records, -1);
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
    m_file.Close();
    m_records = 0;
    m_categoryCount = 0;
    m_window.Free();
    m_marks.Reset(0);
    m_listed.Reset(0, -1);
}

const unsigned char* CGeoNameDatabase::Bytes(std::uint64_t offset, std::size_t length) const
{
    if (offset > m_file.Size() || length > m_file.Size() - offset)
        return nullptr;
    const std::uint8_t* bytes = nullptr;
    return m_window.View(m_file, offset, length, m_windowBytes, bytes) == length ? bytes : nullptr;
}

const unsigned char* CGeoNameDatabase::ReadEntry(std::uint64_t offset, GeoNameEntry& entry) const
{
    const unsigned char* bytes = Bytes(offset, kMinimumEntryLength);
    if (!bytes)
        return nullptr;
    const std::int32_t length = ReadI32(bytes);
    if (length < kMinimumEntryLength)
        return nullptr;
    bytes = Bytes(offset, static_cast<std::size_t>(length));
    if (bytes)
        ReadFields(offset, bytes, entry);
    return bytes;
}

void CGeoNameDatabase::ReadFields(std::uint64_t offset, const unsigned char* bytes, GeoNameEntry& entry)
{
    entry.m_offset = static_cast<std::uint32_t>(offset);
    entry.m_length = static_cast<std::uint32_t>(ReadI32(bytes));
    entry.m_category = ReadI32(bytes + kCategoryOffset);
    entry.m_latitude = std::bit_cast<GeoNameEntry::DoubleBits>(ReadU64(bytes + kLatitudeOffset));
    entry.m_longitude = std::bit_cast<GeoNameEntry::DoubleBits>(ReadU64(bytes + kLongitudeOffset));
}

void CGeoNameDatabase::NextCategory(GeoNameEntry& cursor) const
{
    if (!cursor)
        m_window.Drop();
    const std::uint64_t next = cursor ? std::uint64_t { cursor.m_offset } + cursor.m_length : kHeaderSize;
    GeoNameEntry category;
    if (IsOpen() && next < m_records)
        ReadEntry(next, category);
    cursor = category;
}

void CGeoNameDatabase::FindNext(GeoNameEntry& cursor, int category, std::string_view upperText) const
{
    if (!cursor) {
        m_window.Drop();
        // Records may lie elsewhere now.
        if (m_file.WasCut()) {
            m_marks.Reset(m_records);
            m_listed.Reset(m_records, -1);
        }
    }
    std::uint64_t offset = cursor ? std::uint64_t { cursor.m_offset } + cursor.m_length : m_records;
    if (IsOpen() && category >= 0 && FindListed(cursor, category, upperText, offset))
        return;
    const Needle needle(upperText);
    while (IsOpen()) {
        // The entry at the offset and those after it that the window holds
        // whole are walked in place; the window is read again from the
        // first entry it does not hold whole.
        const unsigned char* start = m_window.At(offset);
        if (!start || WholeEntryLength(start, m_window.End()) == 0) {
            GeoNameEntry entry;
            start = ReadEntry(offset, entry);
            if (!start)
                break;
        }
        const unsigned char* p = start;
        const WindowWalk window { start, m_window.End(), offset, m_marks };
        const bool found = category >= 0 ? StepAndList(p, window, category, needle, m_listed)
            : needle.Size() > 1          ? SkipToMatch(p, window, needle)
                                         : StepToMatch(p, m_window.End(), category, needle);
        offset += static_cast<std::uint64_t>(p - start);
        if (found) {
            ReadFields(offset, p, cursor);
            return;
        }
    }
    cursor = {};
}

bool CGeoNameDatabase::FindListed(
    GeoNameEntry& cursor, int category, std::string_view upperText, std::uint64_t& offset) const
{
    if (m_listed.Category() != category)
        m_listed.Reset(m_records, category);
    const Needle needle(upperText);
    // The records listed from the offset on, read as the file holds them now.
    for (std::size_t i = m_listed.FirstFrom(offset); i < m_listed.Count(); ++i) {
        const std::uint64_t at = m_listed.At(i);
        const unsigned char* p = m_window.At(at);
        std::int32_t length = p ? WholeEntryLength(p, m_window.End()) : 0;
        if (length == 0) {
            GeoNameEntry entry;
            p = ReadEntry(at, entry);
            if (!p) {
                cursor = {};
                return true;
            }
            length = static_cast<std::int32_t>(entry.m_length);
        }
        if (ReadI32(p + kCategoryOffset) != category) {
            // Written again since it was listed: the records passed over
            // may be of the category now, so step on from the walk's place.
            m_listed.Reset(m_records, category);
            return false;
        }
        if (HoldsTextOnGlobe(p, length, needle, m_window.End())) {
            m_listed.Expect(i + 1);
            ReadFields(at, p, cursor);
            return true;
        }
    }
    offset = std::max(offset, m_listed.Frontier());
    return false;
}

void CGeoNameDatabase::ReadAfresh() const
{
    m_window.Drop();
}

std::optional<std::string> CGeoNameDatabase::Name(const GeoNameEntry& entry) const
{
    if (!entry || !IsOpen())
        return std::nullopt;
    const unsigned char* bytes = Bytes(entry.m_offset, entry.m_length);
    if (!bytes)
        return std::nullopt;
    GeoNameEntry now;
    ReadFields(entry.m_offset, bytes, now);
    if (now != entry)
        return std::nullopt;
    const std::string_view name(reinterpret_cast<const char*>(bytes + kNameOffset), entry.m_length - kNameOffset);
    return std::string(name.substr(0, name.find('\0'))); // up to its NUL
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

void GeoNameMarks::Reset(std::uint64_t first)
{
    m_offsets = {};
    m_first = first;
    m_frontier = first;
    m_nextMark = first;
}

void GeoNameMarks::Mark(std::uint64_t offset)
{
    m_offsets.push_back(static_cast<std::uint32_t>(offset));
    m_nextMark = m_first + m_offsets.size() * kSpacing;
}

std::uint64_t GeoNameMarks::LastBetween(std::uint64_t from, std::uint64_t to) const
{
    const auto after = std::upper_bound(m_offsets.begin(), m_offsets.end(), to);
    return after != m_offsets.begin() && *std::prev(after) > from ? *std::prev(after) : from;
}

void GeoNameCategoryRecords::Reset(std::uint64_t first, int category)
{
    m_offsets = {};
    m_category = category;
    m_frontier = first;
    m_expected = 0;
}

std::size_t GeoNameCategoryRecords::FirstFrom(std::uint64_t offset) const
{
    const std::size_t expected = m_expected;
    if (expected <= m_offsets.size() && (expected == m_offsets.size() || m_offsets[expected] >= offset)
        && (expected == 0 || m_offsets[expected - 1] < offset))
        return expected;
    return static_cast<std::size_t>(std::lower_bound(m_offsets.begin(), m_offsets.end(), offset) - m_offsets.begin());
}
