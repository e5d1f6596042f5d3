#pragma once

#include "core/text/NumberText.h"

#include <cstddef>
#include <string_view>

// A cursor over text for the position parsers: numbers in the grammar each
// parser states, characters and blanks.
class TextScanner {
public:
    explicit TextScanner(std::string_view text)
        : m_text(text)
    { }

    void SkipBlanks();
    // A number of the grammar; false, leaving the position, when none is
    // there or it lies beyond the type.
    bool ReadNumber(const NumberGrammar& grammar, int& value);
    bool ReadNumber(const NumberGrammar& grammar, double& value);
    // Any one character, blanks included.
    bool ReadChar(char& c);
    // Blanks, then exactly the character c.
    bool Expect(char c);
    // One character of `set` if the text goes on with one; it goes into
    // `taken` when that is given.
    bool SkipOneOf(const char* set, char* taken = nullptr);
    // True when nothing but blanks is left.
    bool OnlyBlanksLeft();

    std::size_t Position() const { return m_position; }
    bool AtEnd() const { return m_position >= m_text.size(); }

private:
    std::string_view m_text;
    std::size_t m_position = 0;
};
