#include "core/geo/GeoNameDatabase.h"

#include <QDebug>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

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

bool IsLowerLetter(unsigned c)
{
    return (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
}

bool IsUpperLetter(unsigned c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}

constexpr unsigned kCaseDistance = 'a' - 'A'; // the same for the accented letters

const std::array<unsigned char, 256> kFold = [] {
    std::array<unsigned char, 256> fold {};
    for (unsigned c = 0; c < 256; ++c)
        fold[c] = static_cast<unsigned char>(IsLowerLetter(c) ? c - kCaseDistance : c);
    return fold;
}();

// Whether the name holds the text before its NUL. Only the first character
// is tested in both cases on every position; the rest only after a hit.
bool NameContains(const unsigned char* name, std::size_t length, std::string_view text)
{
    const std::size_t n = text.size();
    if (n > length)
        return false;
    const auto* wanted = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char first = wanted[0];
    const unsigned char firstLower = static_cast<unsigned char>(IsUpperLetter(first) ? first + kCaseDistance : first);
    const unsigned char* last = name + (length - n);
    for (const unsigned char* p = name; p <= last; ++p) {
        if (*p != first && *p != firstLower)
            continue;
        std::size_t i = 1;
        while (i < n && (p[i] == wanted[i] || kFold[p[i]] == wanted[i]))
            ++i;
        if (i == n)
            return std::memchr(name, 0, static_cast<std::size_t>(p - name) + n) == nullptr;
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
    while (m_end - entry >= kMinimumEntryLength) {
        const std::int32_t length = ReadI32(entry);
        if (length < kMinimumEntryLength || length > m_end - entry)
            break;
        if ((category < 0 || ReadI32(entry + kCategoryOffset) == category)
            && (upperText.empty() || NameContains(entry + kNameOffset, length - kNameOffset, upperText))) {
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
