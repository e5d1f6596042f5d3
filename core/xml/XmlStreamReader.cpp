/*
 * Splits XML into tokens inside a sliding window of bytes. Next is the driver: it finds the end of
 * the markup at m_pos with one of the Find functions, reads it through Span views, moves on with
 * Consume and loops until there is something to report. ReadMore refills the window and may move
 * it, so offsets count from m_pos, and a view taken before a refill must not be used after it.
 * Start tags push their name on a stack; end tags, self-closing tags and the end of the input set
 * m_pendingEnds, which Next pays out one EndElement per call.
 */
#include "core/xml/XmlStreamReader.h"

#include "core/text/StringUtils.h"
#include "core/xml/XmlText.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kBufferBytes = 1 << 18;
constexpr std::size_t kNotFound = std::string_view::npos;

bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The first index from `i` on that is not white space (the size at most).
std::size_t SkipWhite(std::string_view text, std::size_t i)
{
    while (i < text.size() && IsWhite(text[i]))
        ++i;
    return i;
}

std::string_view TrimLeft(std::string_view text)
{
    return text.substr(SkipWhite(text, 0));
}

// The name without a namespace prefix.
std::string_view LocalName(std::string_view name)
{
    const auto colon = name.find_last_of(':');
    return colon != kNotFound && colon + 1 < name.size() ? name.substr(colon + 1) : name;
}

void AppendLatin1AsUtf8(std::string& text, std::string_view latin1)
{
    // Without the cast a byte from 0x80 up could be sign-extended into a huge code point; with it
    // 0xE9 becomes the two bytes C3 A9.
    for (const char c : latin1)
        AppendUtf8(text, static_cast<unsigned char>(c));
}

bool IsLatin1Name(std::string_view encoding)
{
    for (const char* name : { "ISO-8859-1", "ISO8859-1", "ISO_8859-1", "latin1", "latin-1", "l1" }) {
        if (XmlNamesEqual(encoding, name))
            return true;
    }
    return false;
}

// The name of a tag body without its prefix; `rest` gets what follows the
// name.
std::string_view TagName(std::string_view body, std::string_view& rest)
{
    body = TrimLeft(body);
    std::size_t end = 0;
    while (end < body.size() && !IsWhite(body[end]))
        ++end;
    rest = body.substr(end);
    return LocalName(body.substr(0, end));
}

// The value of `name="value"` in a declaration body; empty when absent.
std::string_view PseudoAttribute(std::string_view body, std::string_view name)
{
    for (std::size_t at = body.find(name); at != kNotFound; at = body.find(name, at + 1)) {
        std::size_t i = SkipWhite(body, at + name.size());
        if (i >= body.size() || body[i] != '=')
            continue;
        i = SkipWhite(body, i + 1);
        if (i >= body.size() || (body[i] != '"' && body[i] != '\''))
            continue;
        const auto end = body.find(body[i], i + 1);
        if (end != kNotFound)
            return body.substr(i + 1, end - i - 1);
    }
    return {};
}

} // namespace

// With m_eof set from the start ReadMore returns at once, so the empty buffer and the null file
// are never touched.
XmlStreamReader::XmlStreamReader(std::string_view text)
    : m_data(text.data())
    , m_size(text.size())
    , m_eof(true)
{ }

XmlStreamReader::XmlStreamReader(std::FILE* file)
    : m_buffer(kBufferBytes)
    , m_data(m_buffer.data())
{
    m_file.reset(file);
}

XmlStreamReader::~XmlStreamReader() = default;

std::unique_ptr<XmlStreamReader> XmlStreamReader::OpenFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file)
        return nullptr;
    return std::unique_ptr<XmlStreamReader>(new XmlStreamReader(file));
}

// Adds bytes behind the unread ones and returns true if at least one came. Afterwards m_pos and
// m_data may have changed, while offsets from m_pos still hold.
bool XmlStreamReader::ReadMore()
{
    if (m_eof)
        return false;
    // Sliding the unread bytes to the front comes before the size test, so the buffer grows just
    // when those bytes fill all of it.
    if (m_pos > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_size - m_pos);
        m_size -= m_pos;
        m_pos = 0;
    }
    if (m_size == m_buffer.size()) {
        if (m_buffer.size() >= kMaxTokenBytes) {
            m_failed = true;
            m_eof = true;
            return false;
        }
        m_buffer.resize(m_buffer.size() * 2);
        m_data = m_buffer.data();
    }
    const std::size_t read = std::fread(m_buffer.data() + m_size, 1, m_buffer.size() - m_size, m_file.get());
    m_size += read;
    if (read == 0)
        m_eof = true;
    return read > 0;
}

// Offsets are relative to m_pos, which ReadMore may move the data under.
std::size_t XmlStreamReader::Find(char c, std::size_t from)
{
    for (;;) {
        if (m_pos + from < m_size) {
            const void* found = std::memchr(m_data + m_pos + from, c, m_size - m_pos - from);
            if (found)
                return static_cast<std::size_t>(static_cast<const char*>(found) - (m_data + m_pos));
            from = m_size - m_pos;
        }
        if (!ReadMore())
            return kNotFound;
    }
}

std::size_t XmlStreamReader::Find(std::string_view pattern, std::size_t from)
{
    for (;;) {
        const std::string_view rest(m_data + m_pos, m_size - m_pos);
        const auto found = rest.find(pattern, from);
        if (found != kNotFound)
            return found;
        // The pattern may straddle two blocks, so the last pattern.size() - 1 bytes are searched
        // again: for three bytes in 100 the search resumes at 98. max keeps it from falling back
        // before the caller's start.
        if (rest.size() >= pattern.size())
            from = std::max(from, rest.size() - pattern.size() + 1);
        if (!ReadMore())
            return kNotFound;
    }
}

// The '>' that ends the tag starting at m_pos, outside quotes.
std::size_t XmlStreamReader::FindTagEnd()
{
    // The first '>' is the answer if no quote comes before it; otherwise the tag is walked byte by
    // byte. In <a b="x>y"> the first '>' is at 7, inside the value, and the walk returns 10.
    std::size_t end = Find('>', 1);
    if (end == kNotFound)
        return kNotFound;
    const std::string_view tag = Span(0, end);
    if (tag.find_first_of("\"'") == kNotFound)
        return end;
    char quote = 0;
    for (std::size_t i = 1;; ++i) {
        // i is at most one past the valid bytes, and true from ReadMore means at least one more,
        // so a single call is enough.
        if (m_pos + i >= m_size && !ReadMore())
            return kNotFound;
        const char c = m_data[m_pos + i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
}

// The '>' that ends "<!...>", past an internal subset in brackets.
std::size_t XmlStreamReader::FindDeclarationEnd()
{
    int brackets = 0;
    for (std::size_t i = 2;; ++i) {
        if (m_pos + i >= m_size && !ReadMore())
            return kNotFound;
        const char c = m_data[m_pos + i];
        if (c == '[')
            ++brackets;
        else if (c == ']' && brackets > 0)
            --brackets;
        else if (c == '>' && brackets == 0)
            return i;
    }
}

void XmlStreamReader::Stop()
{
    // Both are needed: the first drops the unread bytes, the second keeps ReadMore from fetching
    // more. Next then closes the open elements before it returns End.
    m_pos = m_size;
    m_eof = true;
}

void XmlStreamReader::TakeText(std::string_view raw, bool decode)
{
    m_text.clear();
    if (raw.size() > XmlNode::kMaxTextLength)
        return;
    // Latin-1 is converted before references are decoded; the other way round the UTF-8 bytes from
    // a reference such as &#233; would be converted a second time.
    if (m_latin1)
        AppendLatin1AsUtf8(m_text, raw);
    else
        m_text.assign(raw);
    if (decode)
        XmlDecodeEntities(m_text);
}

void XmlStreamReader::ReadProcessingInstruction(std::string_view body)
{
    // The declaration counts only ahead of the first text or tag, and the white space after "xml"
    // keeps out targets such as xml-stylesheet.
    if (m_started || !body.starts_with("xml") || body.size() < 4 || !IsWhite(body[3]))
        return;
    m_latin1 = IsLatin1Name(PseudoAttribute(body, "encoding"));
}

// Copies names and decoded values into m_attributeText and records offsets, because the string may
// reallocate while it grows. TakeText does the decoding, so m_text is overwritten.
void XmlStreamReader::ReadAttributes(std::string_view text)
{
    m_attributeText.clear();
    std::vector<std::uint32_t>& offsets = m_attributeOffsets;
    offsets.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        i = SkipWhite(text, i);
        const std::size_t nameStart = i;
        while (i < text.size() && !IsWhite(text[i]) && text[i] != '=')
            ++i;
        const std::string_view name = text.substr(nameStart, i - nameStart);
        i = SkipWhite(text, i);
        if (i >= text.size() || text[i] != '=' || name.empty()) {
            // A stray '=' has no name and has not moved i; without this step the loop would not
            // end. A name without '=' is dropped.
            if (i == nameStart)
                ++i;
            continue;
        }
        i = SkipWhite(text, i + 1);
        std::string_view value;
        if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
            const auto end = text.find(text[i], i + 1);
            const std::size_t valueEnd = end == kNotFound ? text.size() : end;
            value = text.substr(i + 1, valueEnd - i - 1);
            i = valueEnd + 1;
        } else {
            const std::size_t valueStart = i;
            while (i < text.size() && !IsWhite(text[i]))
                ++i;
            value = text.substr(valueStart, i - valueStart);
        }
        offsets.push_back(static_cast<std::uint32_t>(m_attributeText.size()));
        m_attributeText.append(name);
        m_attributeText += '\0';
        offsets.push_back(static_cast<std::uint32_t>(m_attributeText.size()));
        TakeText(value, true);
        m_attributeText += m_text;
        m_attributeText += '\0';
    }
    m_attributes.clear();
    // Pointers are taken once m_attributeText has its final size and hold until the next
    // ReadAttributes. For lat="1" the offsets are 0 and 4, so the name length is 4 - 0 - 1 = 3.
    for (std::size_t k = 0; k + 1 < offsets.size(); k += 2) {
        const char* name = m_attributeText.data() + offsets[k];
        const char* value = m_attributeText.data() + offsets[k + 1];
        m_attributes.push_back({ name, value, static_cast<std::uint32_t>(offsets[k + 1] - offsets[k] - 1),
            static_cast<std::uint32_t>(std::strlen(value)) });
    }
}

bool XmlStreamReader::ReadStartTag(std::string_view body)
{
    // The slash goes before the attributes are read, or an unquoted last value, as in a b=c/,
    // would swallow it.
    const bool selfClosing = !body.empty() && body.back() == '/';
    if (selfClosing)
        body.remove_suffix(1);
    std::string_view attributes;
    const std::string_view name = TagName(body, attributes);
    if (name.empty())
        return false;
    if (Depth() >= XmlNode::kMaxDepth) {
        m_failed = true;
        Stop();
        return false;
    }
    m_name.assign(name);
    ReadAttributes(attributes);
    m_openNames.push_back(static_cast<std::uint32_t>(m_openNameText.size()));
    m_openNameText.append(name);
    m_openNameText += '\0';
    m_selfClosing = selfClosing;
    m_token = Token::StartElement;
    return true;
}

void XmlStreamReader::ReadEndTag(std::string_view body)
{
    std::string_view rest;
    const std::string_view name = TagName(body, rest);
    // The search runs from the innermost element outwards. With a, b and c open, a closing b is
    // found at k = 1 and leaves 3 - 1 = 2 ends to report, c and then b.
    for (std::size_t k = m_openNames.size(); k-- > 0;) {
        if (XmlNamesEqual(m_openNameText.c_str() + m_openNames[k], name)) {
            m_pendingEnds = static_cast<int>(m_openNames.size() - k);
            return;
        }
    }
}

XmlStreamReader::Token XmlStreamReader::Next()
{
    m_attributes.clear();
    // A self-closing element stays open, and counts in Depth, until this next call turns it into
    // an end.
    if (m_selfClosing) {
        m_selfClosing = false;
        m_pendingEnds = 1;
    }
    for (;;) {
        if (m_pendingEnds > 0) {
            --m_pendingEnds;
            m_name.assign(m_openNameText.c_str() + m_openNames.back());
            m_openNameText.resize(m_openNames.back());
            m_openNames.pop_back();
            return m_token = Token::EndElement;
        }
        // The >= matters: after a Stop in ReadStartTag the tag is still consumed, which leaves
        // m_pos beyond m_size.
        if (m_pos >= m_size && !ReadMore()) {
            if (!m_openNames.empty()) {
                m_pendingEnds = static_cast<int>(m_openNames.size());
                continue;
            }
            return m_token = Token::End;
        }
        if (m_data[m_pos] != '<') {
            std::size_t end = Find('<', 0);
            if (end == kNotFound)
                end = m_size - m_pos;
            // Trimming works on the raw bytes, before decoding, so a leading blank written as
            // &#32; survives.
            const std::string_view raw = TrimLeft(Span(0, end));
            Consume(end);
            if (raw.empty())
                continue;
            TakeText(raw, true);
            if (m_text.empty())
                continue;
            m_started = true;
            return m_token = Token::Text;
        }

        // Enough of the tag to tell its kind.
        while (m_size - m_pos < 9 && ReadMore()) { }
        // Nine bytes is the length of the CDATA opener, the longest one tested. A branch that
        // calls a Find leaves this turn of the loop, so head is not read after its bytes may have
        // moved.
        const std::string_view head = Span(0, std::min<std::size_t>(9, m_size - m_pos));
        if (head.starts_with("<!--")) {
            const std::size_t end = Find("-->", 4);
            if (end == kNotFound) {
                Stop();
                continue;
            }
            Consume(end + 3);
            continue;
        }
        if (head.starts_with("<![CDATA[")) {
            // Unlike a comment, an unclosed section keeps what is left of the input as its text.
            const std::size_t end = Find("]]>", 9);
            const std::size_t textEnd = end == kNotFound ? m_size - m_pos : end;
            TakeText(Span(9, textEnd), false);
            Consume(end == kNotFound ? textEnd : end + 3);
            if (m_text.empty())
                continue;
            m_started = true;
            return m_token = Token::Text;
        }
        if (head.starts_with("<!")) {
            const std::size_t end = FindDeclarationEnd();
            if (end == kNotFound) {
                Stop();
                continue;
            }
            Consume(end + 1);
            continue;
        }
        if (head.starts_with("<?")) {
            const std::size_t end = Find("?>", 2);
            if (end == kNotFound) {
                Stop();
                continue;
            }
            ReadProcessingInstruction(Span(2, end));
            Consume(end + 2);
            continue;
        }
        const std::size_t end = FindTagEnd();
        if (end == kNotFound) {
            Stop();
            continue;
        }
        const std::string_view body = Span(1, end);
        m_started = true;
        if (!body.empty() && body.front() == '/') {
            ReadEndTag(body.substr(1));
            Consume(end + 1);
            continue;
        }
        const bool started = ReadStartTag(body);
        Consume(end + 1);
        if (started)
            return m_token;
    }
}

const char* XmlStreamReader::GetAttribute(std::string_view name) const
{
    return FindXmlAttribute(m_attributes, name);
}

double XmlStreamReader::GetAttributeDouble(std::string_view name, double fallback) const
{
    return XmlAttributeDouble(m_attributes, name, fallback);
}

// Expects the parent's own Depth. With depth 1 a child's start gives 2 and is returned, a
// grandchild's gives 3 and is passed over, the child's end gives 1 and goes on, and the parent's
// end gives 0 and stops. A caller may read into a child before calling again.
bool XmlStreamReader::NextChildElement(int depth)
{
    for (;;) {
        switch (Next()) {
        case Token::StartElement:
            if (Depth() == depth + 1)
                return true;
            break;
        case Token::EndElement:
            if (Depth() < depth)
                return false;
            break;
        case Token::Text:
            break;
        case Token::End:
            return false;
        }
    }
}

void XmlStreamReader::ReadElementText(std::string& text, std::size_t maxBytes)
{
    const int depth = Depth();
    bool cut = false;
    for (;;) {
        switch (Next()) {
        case Token::Text:
            if (!cut) {
                text += m_text;
                // The flag is taken before CutUtf8 shortens the text, and stays set, or a later
                // text could be appended behind the gap. Bytes the caller already had in the
                // string count towards maxBytes.
                cut = text.size() > maxBytes;
                CutUtf8(text, maxBytes);
            }
            break;
        case Token::EndElement:
            if (Depth() < depth)
                return;
            break;
        case Token::StartElement:
            break;
        case Token::End:
            return;
        }
    }
}

void XmlStreamReader::SkipElement()
{
    const int depth = Depth();
    // Stops on the element's own EndElement. With nothing open the depth is 0 and the first
    // condition stays true, so the End test is what ends the loop.
    while (Depth() >= depth && Next() != Token::End) { }
}
