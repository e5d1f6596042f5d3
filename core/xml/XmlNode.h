#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

class XmlDocument;

// One attribute of an element; both texts are NUL-terminated.
struct XmlAttribute {
    const char* name;
    const char* value;
    std::uint32_t nameLength;
    std::uint32_t valueLength;

    std::string_view Name() const { return { name, nameLength }; }
    std::string_view Value() const { return { value, valueLength }; }
};

// The value of the first attribute with the name (compared ignoring case),
// or null.
const char* FindXmlAttribute(std::span<const XmlAttribute> attributes, std::string_view name);
// That attribute's leading number, as scanf's "%lf" reads it; 0 when it has
// none, the fallback when it is absent.
double XmlAttributeDouble(std::span<const XmlAttribute> attributes, std::string_view name, double fallback);

// A node of a forgivingly read XML tree: an element (its name, namespace
// prefix removed, with attributes and children) or a text node (text or
// CDATA). Names compare ignoring case. The nodes of a document live in the
// document's memory and are freed with it.
class XmlNode {
public:
    XmlNode() = default;
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    // Reads a file: skips what comes before the first '<' (at most 100,000
    // characters) and parses one node from there, passing over comments
    // before it. Null when the file cannot be opened or nests elements
    // deeper than kMaxDepth. A declaration "<?xml ...?>" is read as an
    // element whose children are the rest of the document; FindDescendant
    // finds everything below it.
    static std::unique_ptr<XmlDocument> LoadFile(const std::string& path);

    // The same for a document held in memory.
    static std::unique_ptr<XmlDocument> LoadText(std::string_view text);

    static constexpr int kMaxDepth = 1000;
    static constexpr std::size_t kMaxTextLength = 100'000;

    // An element's name or a text node's text.
    std::string_view Text() const { return { m_text, m_textLength }; }
    bool IsElement() const { return m_element; }

    XmlNode* FirstChild() const { return m_firstChild; }
    XmlNode* NextSibling() const { return m_nextSibling; }
    std::span<const XmlAttribute> Attributes() const;

    // The value of the first attribute with the name, or null.
    const char* GetAttribute(std::string_view name) const;
    // The attribute's leading number, 0 when it has none; the fallback
    // when the attribute is absent.
    double GetAttributeDouble(std::string_view name, double fallback) const;

    // The first child element with the name, or null.
    XmlNode* FindChild(std::string_view name) const;
    // The next child element with the name after `position` (from the
    // first child when it is null); `position` moves to the result.
    XmlNode* FindNextChild(std::string_view name, XmlNode*& position) const;

    // Append the text of the first child element with the name (GetText);
    // false when there is none.
    bool GetChildText(std::string_view name, std::string& text) const;
    bool GetChildInt(std::string_view name, int& value) const;
    bool GetChildDouble(std::string_view name, float& value) const;

    // Appends the texts of all text nodes of the subtree, in document order.
    void GetText(std::string& text) const;

    // The next element with the name in a depth-first walk that starts with
    // this node: successive calls give every match in document order, then
    // null. ResetIterators starts the walk again.
    XmlNode* FindDescendant(std::string_view name);
    void ResetIterators();

    // Drops the children and attributes and empties the text.
    void Clear();

private:
    friend class XmlDocument;
    friend class XmlParser;

    static XmlNode* FreshCursor();

    const char* m_text = "";
    XmlNode* m_firstChild = nullptr;
    XmlNode* m_nextSibling = nullptr;
    // Where FindDescendant resumes: FreshCursor() before the walk, a child
    // during it, null when the children are done.
    XmlNode* m_cursor = FreshCursor();
    std::uint32_t m_textLength = 0;
    // The attributes follow the node in the document's memory, except for
    // the document node itself, which keeps a pointer to them.
    std::uint16_t m_attributeCount = 0;
    bool m_element = false;
    bool m_isDocument = false;
};

// A parsed document: the root node (the first node of the file) and the
// memory that holds every node and text below it.
class XmlDocument : public XmlNode {
public:
    XmlDocument();
    ~XmlDocument();

    // Bytes of memory the tree holds.
    std::size_t MemoryUsed() const;

private:
    friend class XmlNode;
    friend class XmlParser;
    class Arena;
    std::unique_ptr<Arena> m_arena;
    const XmlAttribute* m_rootAttributes = nullptr;
};

// True when two names are equal ignoring the case of ASCII letters.
bool XmlNamesEqual(std::string_view a, std::string_view b);

// Text helpers for writers and for callers of other readers.

// Replaces every "&amp;" by "&", repeatedly, so "x &amp;amp; y" becomes
// "x & y"; one pass over the text.
std::string XmlUnescapeAmpersands(std::string_view text);

// Replaces every "&" by "&amp;".
std::string XmlEscapeAmpersands(std::string_view text);

// Writes "<name>text</name>\n", or the text as a CDATA section when it holds
// '<', '>', '&' or a line feed. The text is first made valid for XML
// (XmlValidText: control characters dropped, bytes that are not UTF-8
// replaced), and a "]]>" inside it is split over two sections, so the file
// stays well-formed. False when the write failed.
bool XmlWriteElement(std::FILE* file, const char* name, std::string_view text);
