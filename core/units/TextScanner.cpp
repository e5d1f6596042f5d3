/*
 * Moves a cursor through text for the position parsers. The number readers hand the rest of the
 * text to the free ReadNumber and advance by the length it reports, only after the value has
 * passed its checks; a failed read changes neither value nor position, so a caller can try
 * something else.
 */
#include "core/units/TextScanner.h"

#include <climits>
#include <cstdint>
#include <cstring>

void TextScanner::SkipBlanks()
{
    while (!AtEnd() && kWhiteSpace.find(m_text[m_position]) != std::string_view::npos)
        ++m_position;
}

bool TextScanner::ReadNumber(const NumberGrammar& grammar, int& value)
{
    // Read in 64 bits so that the limits of int can be tested before narrowing.
    std::int64_t number = 0;
    const NumberRead read = ::ReadNumber(m_text.substr(m_position), grammar, number);
    if (!read || !read.inRange || number < INT_MIN || number > INT_MAX)
        return false;
    value = static_cast<int>(number);
    m_position += read.length;
    return true;
}

bool TextScanner::ReadNumber(const NumberGrammar& grammar, double& value)
{
    double number = 0;
    const NumberRead read = ::ReadNumber(m_text.substr(m_position), grammar, number);
    if (!read || !read.inRange)
        return false;
    value = number;
    m_position += read.length;
    return true;
}

bool TextScanner::ReadChar(char& c)
{
    if (AtEnd())
        return false;
    c = m_text[m_position++];
    return true;
}

bool TextScanner::Expect(char c)
{
    // The blanks stay skipped even when the character does not match.
    SkipBlanks();
    if (AtEnd() || m_text[m_position] != c)
        return false;
    ++m_position;
    return true;
}

bool TextScanner::SkipOneOf(const char* set, char* taken)
{
    // strchr also finds the terminating zero of the set, so a zero character in the text is
    // refused beforehand.
    if (AtEnd() || m_text[m_position] == '\0' || !std::strchr(set, m_text[m_position]))
        return false;
    if (taken)
        *taken = m_text[m_position];
    ++m_position;
    return true;
}

bool TextScanner::OnlyBlanksLeft()
{
    SkipBlanks();
    return AtEnd();
}
