#pragma once

#include "core/xml/XmlNode.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Reads an XML document token by token, from a file in blocks or from
// memory, holding only the current token: for documents that would cost
// too much as an XmlNode tree. As forgiving as the tree reader: element
// names lose their namespace prefix and compare ignoring case, the five
// predefined entities and numeric references are decoded, CDATA sections
// come verbatim, comments, declarations and processing instructions are
// passed over, texts lose their leading white space (white space alone is
// no text), and a text longer than XmlNode::kMaxTextLength comes empty.
// A closing tag closes the innermost open element of its name, and those
// inside it; one that closes nothing is passed over. Elements still open at
// the end of the input are closed then. A document that declares the
// encoding ISO-8859-1 is read as UTF-8.
//
// Reading stops early (End, with Failed() true) when elements nest deeper
// than XmlNode::kMaxDepth or one token is longer than kMaxTokenBytes.
class XmlStreamReader {
public:
    enum class Token { StartElement, EndElement, Text, End };

    static constexpr std::size_t kMaxTokenBytes = 16u << 20;

    // A reader of a document held in memory, which must outlive it.
    explicit XmlStreamReader(std::string_view text);
    ~XmlStreamReader();

    // A reader of a file; null when it cannot be opened.
    static std::unique_ptr<XmlStreamReader> OpenFile(const std::string& path);

    XmlStreamReader(const XmlStreamReader&) = delete;
    XmlStreamReader& operator=(const XmlStreamReader&) = delete;

    // Reads the next token.
    Token Next();
    Token Current() const { return m_token; }

    // The element's name without prefix (StartElement, EndElement).
    std::string_view Name() const { return m_name; }
    // The text (Text).
    const std::string& Text() const { return m_text; }
    // Attributes of the start element, values decoded.
    std::span<const XmlAttribute> Attributes() const { return m_attributes; }
    // The value of the first attribute with the name (compared ignoring
    // case), or null.
    const char* GetAttribute(std::string_view name) const;
    // The attribute's leading number, 0 when it has none; the fallback when
    // the attribute is absent (as XmlNode::GetAttributeDouble).
    double GetAttributeDouble(std::string_view name, double fallback) const;

    // Elements open after the current token: 1 after the root's start.
    int Depth() const { return static_cast<int>(m_openNames.size()); }

    // Moves to the next start element at depth + 1 inside the element open
    // at `depth`, passing over anything deeper; false once that element
    // has ended (or the input).
    bool NextChildElement(int depth);
    // Appends every text up to the end of the element whose start was read
    // last, its descendants' texts included, while the text holds at most
    // `maxBytes` bytes: what goes beyond is cut at a UTF-8 character
    // boundary and the rest of the element read and dropped.
    void ReadElementText(std::string& text, std::size_t maxBytes = std::string::npos);
    // Reads up to the end of the element whose start was read last.
    void SkipElement();

    // Reading stopped early.
    bool Failed() const { return m_failed; }

private:
    explicit XmlStreamReader(std::FILE* file);

    bool ReadMore();
    std::size_t Find(char c, std::size_t from);
    std::size_t Find(std::string_view pattern, std::size_t from);
    std::size_t FindTagEnd();
    std::size_t FindDeclarationEnd();
    void Consume(std::size_t bytes) { m_pos += bytes; }
    std::string_view Span(std::size_t from, std::size_t to) const { return { m_data + m_pos + from, to - from }; }
    void TakeText(std::string_view raw, bool decode);
    void ReadProcessingInstruction(std::string_view body);
    bool ReadStartTag(std::string_view body);
    void ReadEndTag(std::string_view body);
    void ReadAttributes(std::string_view text);
    void Stop();

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_file { nullptr, std::fclose };
    std::vector<char> m_buffer;
    const char* m_data = nullptr;
    std::size_t m_size = 0; // valid bytes at m_data
    std::size_t m_pos = 0; // start of the next token
    bool m_eof = false;
    bool m_failed = false;
    bool m_latin1 = false;
    bool m_started = false;

    Token m_token = Token::End;
    std::string m_name;
    std::string m_text;
    std::string m_scratch;
    std::string m_attributeText;
    std::vector<XmlAttribute> m_attributes;
    std::vector<std::uint32_t> m_attributeOffsets; // of names and values, in pairs
    // Names of the open elements, NUL-separated, and where each starts.
    std::string m_openNameText;
    std::vector<std::uint32_t> m_openNames;
    int m_pendingEnds = 0; // end elements still to report
    bool m_selfClosing = false; // the start just reported ends at once
};
