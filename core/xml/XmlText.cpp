/*
 * Turns text between its form inside XML and plain UTF-8. Going in, XmlDecodeEntities replaces
 * references in one pass over the string, with NamedEntity and NumericReference telling what a
 * reference stands for. Going out, XmlEscapeAttribute first has XmlValidText drop or replace what
 * XML cannot hold. DecodeUtf8 and IsXmlCharacter together decide what is valid, for the test and
 * for the repair alike, so the two cannot disagree.
 */
#include "core/xml/XmlText.h"

#include "core/text/StringUtils.h"

namespace {

constexpr unsigned kReplacementCharacter = 0xFFFD;

// The code point of a numeric reference body ("#65", "#x41"); 0 when it is
// not a valid character.
unsigned NumericReference(std::string_view body)
{
    if (body.size() < 2 || body[0] != '#')
        return 0;
    const bool hex = body[1] == 'x' || body[1] == 'X';
    // 0 doubles as the failure value, so "#0" is refused just like "#x", which has no digits left
    // here.
    body.remove_prefix(hex ? 2 : 1);
    if (body.empty())
        return 0;
    unsigned value = 0;
    for (const char c : body) {
        if (hex ? !IsHexDigit(c) : (c < '0' || c > '9'))
            return 0;
        value = value * (hex ? 16 : 10) + static_cast<unsigned>(HexDigitValue(c));
        // Testing after each digit also keeps the value from overflowing, however long the body
        // is.
        if (value > 0x10FFFF)
            return 0;
    }
    if (value >= 0xD800 && value <= 0xDFFF)
        return 0;
    return value;
}

char NamedEntity(std::string_view name)
{
    if (name == "lt")
        return '<';
    if (name == "gt")
        return '>';
    if (name == "amp")
        return '&';
    if (name == "quot")
        return '"';
    if (name == "apos")
        return '\'';
    return 0;
}

// The length of the UTF-8 sequence at text[i] and its code point; 0 when
// the bytes there are not one.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, unsigned& codePoint)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned lead = byte(i);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    // 80 to BF are continuation bytes, and C0 and C1 could start only overlong forms, so none of
    // them is accepted as a lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80; // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        // low and high narrow the second byte alone; later ones may take the full 80 to BF.
        const unsigned next = byte(i + k);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
            return 0;
        // Each step adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return length;
}

bool IsXmlCharacter(unsigned codePoint)
{
    if (codePoint < 0x20)
        return codePoint == '\t' || codePoint == '\n' || codePoint == '\r';
    // Surrogates need no test here, since DecodeUtf8 has refused them.
    return codePoint != 0xFFFE && codePoint != 0xFFFF;
}

} // namespace

// Checks nothing: a surrogate or a value above 0x10FFFF would come out as malformed bytes, so
// callers must pass a valid code point. U+FFFD is written as EF BF BD.
void AppendUtf8(std::string& text, unsigned codePoint)
{
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | (codePoint >> 6));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += static_cast<char>(0xE0 | (codePoint >> 12));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (codePoint >> 18));
        text += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

void XmlDecodeEntities(std::string& text)
{
    constexpr std::size_t kLongestReference = 10; // "&#x10FFFF;"
    std::size_t i = text.find('&');
    if (i == std::string::npos)
        return;
    // A reference is never shorter than what it decodes to, so the decoded
    // text is written over the text itself.
    std::string decoded;
    // Everything before the first '&' is in place already. Decoded characters are not looked at
    // again, so "&amp;lt;" becomes "&lt;" and no more.
    std::size_t out = i;
    while (i < text.size()) {
        if (text[i] == '&') {
            const auto semicolon = text.find(';', i + 1);
            if (semicolon != std::string::npos && semicolon - i <= kLongestReference) {
                const std::string_view body(text.data() + i + 1, semicolon - i - 1);
                char named = NamedEntity(body);
                unsigned codePoint = named ? 0 : NumericReference(body);
                if (named || codePoint) {
                    decoded.clear();
                    if (named)
                        decoded += named;
                    else
                        AppendUtf8(decoded, codePoint);
                    for (const char c : decoded)
                        text[out++] = c;
                    i = semicolon + 1;
                    continue;
                }
            }
        }
        // What is no reference is copied one byte at a time, so a lone '&' does not hide the
        // reference behind it: "&&lt;" gives "&<".
        text[out++] = text[i++];
    }
    text.resize(out);
}

bool IsXmlValidText(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        unsigned codePoint = 0;
        const std::size_t length = DecodeUtf8(text, i, codePoint);
        if (length == 0 || !IsXmlCharacter(codePoint))
            return false;
        i += length;
    }
    return true;
}

std::string XmlValidText(std::string_view text)
{
    if (IsXmlValidText(text))
        return std::string(text);
    std::string valid;
    valid.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        unsigned codePoint = 0;
        const std::size_t length = DecodeUtf8(text, i, codePoint);
        if (length == 0) {
            // One byte is skipped rather than a whole sequence, so that reading picks up again at
            // the next valid character. E2 82 followed by "A" gives two U+FFFD and the "A".
            AppendUtf8(valid, kReplacementCharacter);
            ++i;
            continue;
        }
        if (IsXmlCharacter(codePoint))
            valid.append(text.substr(i, length));
        i += length;
    }
    return valid;
}

std::string XmlEscapeAttribute(std::string_view text)
{
    const std::string valid = XmlValidText(text);
    std::string escaped;
    escaped.reserve(valid.size());
    // Going byte by byte works because the four characters are ASCII and do not occur inside a
    // multi-byte sequence. The apostrophe is left alone, so the result fits double quotes only.
    for (const char c : valid) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}
