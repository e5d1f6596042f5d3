/*
 * Turns name templates into names for new objects: date fields are expanded, and the last '#'
 * gives way to a number. UniqueNameNumbering takes its template at construction, is then fed the
 * existing names one by one, and keeps only the largest number seen. Result passes the number
 * after it to ReplaceLastHash.
 */
#include "overlays/names/NameTemplates.h"

#include "core/serialization/SerializableChunk.h"
#include "core/sync/Syncable.h"
#include "core/text/DateText.h"
#include "core/text/NumberText.h"

#include <limits>

namespace {

constexpr NumberGrammar kDecimal {};

} // namespace

// m_hash is searched in the text already expanded and fitted, so m_expanded must stay declared
// before it.
UniqueNameNumbering::UniqueNameNumbering(std::string_view pattern)
    : m_expanded(CSerializable::Chunk::FitString(ExpandDateTimeTemplate(pattern, 0)))
    , m_hash(m_expanded.rfind('#'))
{ }

void UniqueNameNumbering::Consider(std::string_view existingName)
{
    if (m_hash == std::string::npos)
        return;
    const std::string_view prefix = std::string_view(m_expanded).substr(0, m_hash);
    if (!existingName.starts_with(prefix))
        return;
    // Text after the '#' is not compared: for "P#", the names "P3" and "P12 old" leave 12, and
    // Result gives "P13".
    std::int64_t number = 0;
    ReadNumber(existingName.substr(prefix.size()), kDecimal, number);
    if (number > m_largest)
        m_largest = number;
}

std::string UniqueNameNumbering::Result() const
{
    if (m_hash == std::string::npos)
        return m_expanded;
    // At the largest 64-bit value the number stays put, since adding one would overflow.
    const std::int64_t next = m_largest == std::numeric_limits<std::int64_t>::max() ? m_largest : m_largest + 1;
    return ReplaceLastHash(m_expanded, next);
}

std::string ReplaceLastHash(std::string_view name, std::int64_t number)
{
    const std::string digits = std::to_string(number);
    const std::size_t hash = name.rfind('#');
    if (hash == std::string_view::npos)
        return CSerializable::Chunk::FitString(std::string(name) + digits);
    std::string result(name.substr(0, hash));
    result += digits;
    result += name.substr(hash + 1);
    return CSerializable::Chunk::FitString(std::move(result));
}

std::string ReplaceRouteName(std::string_view pattern, std::string_view routeName)
{
    std::string result(pattern);
    const std::size_t at = result.find("%R");
    if (at != std::string::npos)
        result.replace(at, 2, routeName);
    return result;
}

std::string ExpandCategoryTemplate(std::string_view pattern)
{
    return FitCategoryPath(ExpandDateTimeTemplate(pattern, 0));
}
