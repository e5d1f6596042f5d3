#include "core/units/TextScanner.h"

#include <cctype>
#include <charconv>
#include <cstring>

void TextScanner::SkipBlanks()
{
    while (!AtEnd() && std::isspace(static_cast<unsigned char>(m_text[m_position])))
        ++m_position;
}

template <typename Number> bool TextScanner::ReadNumber(Number& value)
{
    SkipBlanks();
    std::size_t start = m_position;
    if (start < m_text.size() && m_text[start] == '+')
        ++start;
    const char* end = m_text.data() + m_text.size();
    const auto [ptr, error] = std::from_chars(m_text.data() + start, end, value);
    if (error != std::errc())
        return false;
    m_position = static_cast<std::size_t>(ptr - m_text.data());
    return true;
}

bool TextScanner::ReadInt(int& value)
{
    return ReadNumber(value);
}

bool TextScanner::ReadDouble(double& value)
{
    return ReadNumber(value);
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
    SkipBlanks();
    if (AtEnd() || m_text[m_position] != c)
        return false;
    ++m_position;
    return true;
}

bool TextScanner::SkipOneOf(const char* set, char* taken)
{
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
