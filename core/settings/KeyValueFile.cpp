/*
 * Holds settings as text pairs in a sorted map and converts them to and from numbers, bytes and
 * indexed items. Load feeds a file's lines to ParseLine, which splits first and unescapes
 * afterwards; Save escapes the values and writes through an AtomicFileWriter. The typed getters
 * parse the stored text on each call, and the typed setters format into it, so the map holds only
 * unescaped text.
 */
#include "core/settings/KeyValueFile.h"

#include "core/files/AtomicFileWriter.h"
#include "core/text/NumberText.h"
#include "core/text/StringUtils.h"
#include "platform/TextLines.h"

#include <QDebug>

#include <algorithm>
#include <memory>

namespace {

// '&', '=', '%' and '+' are not in this set, so an escaped value cannot contain a bare separator
// or be mistaken for an escape.
bool IsUnreservedByte(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("$-_.!*'()").find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

bool KeyValueFile::Load(const std::string& path)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rbe"), std::fclose);
    if (!file)
        return false;
    std::string line;
    while (ReadTextLine(file.get(), line))
        ParseLine(line);
    return true;
}

void KeyValueFile::ParseLine(std::string_view line)
{
    std::size_t position = 0;
    for (;;) {
        const auto ampersand = line.find('&', position);
        const auto pieceEnd = ampersand == std::string_view::npos ? line.size() : ampersand;
        const std::string_view piece = line.substr(position, pieceEnd - position);
        const auto equals = piece.find('=');
        // A piece without '=' is skipped: "a=1&b=2&c" yields two entries. Only the first '='
        // splits, so later ones belong to the value.
        if (equals != std::string_view::npos) {
            std::string key { piece.substr(0, equals) };
            std::string value { piece.substr(equals + 1) };
            // Trimming comes before unescaping, so blanks at the ends of a value survive when they
            // were written as '+'.
            TrimWhitespace(key);
            TrimWhitespace(value);
            // An empty value neither adds an entry nor clears one already held.
            if (!key.empty() && !value.empty())
                m_entries[key] = UnescapeValue(value);
        }
        if (ampersand == std::string_view::npos)
            return;
        position = ampersand + 1;
    }
}

bool KeyValueFile::Save(const std::string& path) const
{
    AtomicFileWriter writer(path);
    if (!writer.Open())
        return false;
    bool ok = true;
    for (const auto& [key, value] : m_entries) {
        if (key.empty() || value.empty())
            continue;
        // The write stands before "&& ok", so it is attempted even after an earlier failure, while
        // ok remembers that failure and prevents the commit. Keys are written as they are, so they
        // must not contain '=', '&' or line breaks.
        ok = writer.Write(key + '=' + EscapeValue(value) + '\n') && ok;
    }
    return ok && writer.Commit();
}

std::string KeyValueFile::GetString(const std::string& key) const
{
    return GetStringOr(key, {});
}

std::string KeyValueFile::GetStringOr(const std::string& key, const std::string& fallback) const
{
    const auto found = m_entries.find(key);
    // The fallback serves only an absent key; an entry set to empty text is returned as empty,
    // although Has reports it as missing.
    return found == m_entries.end() ? fallback : found->second;
}

// Values are read as scanf's "%i" and "%lf" read them: blanks, a sign,
// hexadecimal and octal integers (wrapped to 32 bits, so "0xffffffff" is
// -1), exponents, infinity and nan; text after the number is ignored.
int KeyValueFile::GetInt(const std::string& key, int fallback) const
{
    const auto found = m_entries.find(key);
    std::int64_t value = 0;
    if (found == m_entries.end() || !ReadNumber(found->second, kScanfNumber, value))
        return fallback;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

double KeyValueFile::GetDouble(const std::string& key, double fallback) const
{
    const auto found = m_entries.find(key);
    double value = 0.0;
    return found != m_entries.end() && ReadNumber(found->second, kScanfNumber, value) ? value : fallback;
}

int KeyValueFile::GetBytes(const std::string& key, std::uint8_t* buffer, int maxCount) const
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end() || maxCount <= 0)
        return 0;
    const std::string& hex = found->second;
    // Half the text length gives the number of whole pairs, so "0a1" decodes one byte and its last
    // digit is ignored. The inner limit keeps the cast to int in range. Buffer bytes beyond the
    // returned count are left untouched.
    const int count = std::min(static_cast<int>(std::min<std::size_t>(hex.size() / 2, INT32_MAX)), maxCount);
    for (int i = 0; i < count; ++i)
        buffer[i] = static_cast<std::uint8_t>(HexDigitValue(hex[2 * i]) * 16 + HexDigitValue(hex[2 * i + 1]));
    return count;
}

std::string KeyValueFile::GetIndexedString(const std::string& name, int index) const
{
    return GetString(FormatString("%s[%d]", name.c_str(), index));
}

bool KeyValueFile::Has(const std::string& key) const
{
    const auto found = m_entries.find(key);
    return found != m_entries.end() && !found->second.empty();
}

void KeyValueFile::SetString(const std::string& key, const std::string& value)
{
    m_entries[key] = value;
}

void KeyValueFile::SetInt(const std::string& key, int value)
{
    SetString(key, FormatString("%d", value));
}

void KeyValueFile::SetHexInt(const std::string& key, int value)
{
    // The cast writes a negative number as its 32-bit pattern: -1 becomes "0xffffffff", which
    // GetInt wraps back to -1.
    SetString(key, FormatString("0x%x", static_cast<unsigned>(value)));
}

void KeyValueFile::SetBytes(const std::string& key, const std::uint8_t* bytes, int count)
{
    std::string hex;
    // The fixed width of two digits is what GetBytes relies on: 10 must become "0a", not "a".
    for (int i = 0; i < count; ++i)
        AppendFormat(hex, "%02x", bytes[i]);
    SetString(key, hex);
}

void KeyValueFile::SetIndexedString(const std::string& name, int index, const std::string& value)
{
    SetString(FormatString("%s[%d]", name.c_str(), index), value);
}

std::string KeyValueFile::EscapeValue(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char ch : text) {
        // As an unsigned byte, c >> 4 stays between 0 and 15 and can index the digit table; 0xE9
        // becomes "%e9".
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreservedByte(c)) {
            escaped += ch;
        } else if (c == ' ') {
            escaped += '+';
        } else {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 0xF];
        }
    }
    return escaped;
}

std::string KeyValueFile::UnescapeValue(std::string_view text)
{
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            plain += ' ';
        } else if (c != '%') {
            plain += c;
        } else if (i + 2 >= text.size()) {
            break; // a '%' without two characters after it ends the value
        } else if (IsHexDigit(text[i + 1]) && IsHexDigit(text[i + 2])) {
            plain += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            // An escape with a wrong digit is copied whole, so "%zz" stays as it is. Its two
            // characters are not examined again, and a '+' among them does not turn into a space.
            plain.append(text.substr(i, 3));
            i += 2;
        }
    }
    return plain;
}
