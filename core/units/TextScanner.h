#pragma once

#include <cstddef>
#include <string_view>

// A cursor over text for the position parsers, reading numbers the way
// scanf's "%d", "%lf" and "%c" do, but without the locale and without
// undefined results on overflow.
class TextScanner {
public:
    explicit TextScanner(std::string_view text)
        : m_text(text)
    { }

    void SkipBlanks();
    // Blanks, an optional sign, then a decimal integer that fits 32 bits.
    bool ReadInt(int& value);
    // Blanks, an optional sign, then a floating-point number.
    bool ReadDouble(double& value);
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
    // Reads an optional '+' and a number without the locale.
    template <typename Number> bool ReadNumber(Number& value);

    std::string_view m_text;
    std::size_t m_position = 0;
};
