/*
 * Answers queries on a parsed XML tree and writes single elements back out as text. Attribute
 * lookups go through Attributes() to the free functions, and the typed child getters build on
 * FindChild and GetText before converting the collected text. These lookups leave the tree
 * unchanged, whereas FindDescendant keeps its progress in a cursor inside each node it visits, so
 * a new walk needs ResetIterators first.
 */
#include "core/xml/XmlNode.h"

#include "core/text/NumberText.h"
#include "core/xml/XmlText.h"

#include <cstring>
#include <vector>

namespace {

// Numbers in attributes and element texts: as scanf's "%lf" reads them;
// whole numbers as strtol reads decimal ones (blanks, a sign, digits).
constexpr NumberGrammar kXmlNumber = kScanfNumber;
constexpr NumberGrammar kXmlInteger { kWhiteSpace, true };

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// Bytes outside A-Z are compared exactly, so accented letters in UTF-8 must match byte for byte.
bool XmlNamesEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

// Gives "not started" a value distinct from null, which means the children are done, and from the
// address of any real node.
XmlNode* XmlNode::FreshCursor()
{
    // A marker address, never dereferenced.
    alignas(XmlNode) static char marker;
    return reinterpret_cast<XmlNode*>(&marker);
}

std::span<const XmlAttribute> XmlNode::Attributes() const
{
    // The document object has its own members after the XmlNode part, so `this + 1` would not
    // point at attributes there.
    const XmlAttribute* first = m_isDocument ? static_cast<const XmlDocument*>(this)->m_rootAttributes
                                             : reinterpret_cast<const XmlAttribute*>(this + 1);
    return { first, m_attributeCount };
}

const char* FindXmlAttribute(std::span<const XmlAttribute> attributes, std::string_view name)
{
    for (const XmlAttribute& attribute : attributes) {
        if (XmlNamesEqual(attribute.Name(), name))
            return attribute.value;
    }
    return nullptr;
}

double XmlAttributeDouble(std::span<const XmlAttribute> attributes, std::string_view name, double fallback)
{
    const char* value = FindXmlAttribute(attributes, name);
    if (!value)
        return fallback;
    double number = 0;
    return ReadNumber(value, kXmlNumber, number) ? number : 0.0;
}

const char* XmlNode::GetAttribute(std::string_view name) const
{
    return FindXmlAttribute(Attributes(), name);
}

double XmlNode::GetAttributeDouble(std::string_view name, double fallback) const
{
    return XmlAttributeDouble(Attributes(), name, fallback);
}

XmlNode* XmlNode::FindChild(std::string_view name) const
{
    XmlNode* position = nullptr;
    return FindNextChild(name, position);
}

// Without a match `position` stays where it was, so a loop can stop on null and still know the
// last match.
XmlNode* XmlNode::FindNextChild(std::string_view name, XmlNode*& position) const
{
    for (XmlNode* child = position ? position->m_nextSibling : m_firstChild; child; child = child->m_nextSibling) {
        if (child->m_element && XmlNamesEqual(child->Text(), name)) {
            position = child;
            return child;
        }
    }
    return nullptr;
}

bool XmlNode::GetChildText(std::string_view name, std::string& text) const
{
    const XmlNode* child = FindChild(name);
    if (!child)
        return false;
    child->GetText(text);
    return true;
}

bool XmlNode::GetChildInt(std::string_view name, int& value) const
{
    std::string text;
    if (!GetChildText(name, text))
        return false;
    // Starts at zero because the result of ReadNumber is not checked; the return value tells only
    // whether the child exists.
    std::int64_t number = 0;
    ReadNumber(text, kXmlInteger, number);
    value = static_cast<int>(number);
    return true;
}

bool XmlNode::GetChildDouble(std::string_view name, float& value) const
{
    std::string text;
    if (!GetChildText(name, text))
        return false;
    double number = 0;
    value = ReadNumber(text, kXmlNumber, number) ? static_cast<float>(number) : 0.0f;
    return true;
}

void XmlNode::GetText(std::string& text) const
{
    if (!m_element) {
        text += Text();
        return;
    }
    for (const XmlNode* child = m_firstChild; child; child = child->m_nextSibling)
        child->GetText(text);
}

// Each node remembers the child to resume in. For <a><b><b/></b></a> and "b", the first call
// returns the outer b and leaves a's cursor on it; the second resumes inside it, returns the inner
// b and moves past both; the third gives null. The name is not remembered, so changing it midway
// continues from the same place.
XmlNode* XmlNode::FindDescendant(std::string_view name)
{
    if (m_cursor == FreshCursor()) {
        m_cursor = m_firstChild;
        if (m_element && XmlNamesEqual(Text(), name))
            return this;
    }
    while (m_cursor) {
        XmlNode* child = m_cursor;
        if (XmlNode* match = child->FindDescendant(name)) {
            // The cursor stays on a child that still has children to search. Its own cursor has
            // then left the fresh state, so it is not matched twice.
            if (!child->m_firstChild || child->m_cursor == nullptr)
                m_cursor = child->m_nextSibling;
            return match;
        }
        m_cursor = child->m_nextSibling;
    }
    return nullptr;
}

// Recurses through the whole subtree, since a descendant with a spent cursor would otherwise yield
// nothing in the next walk.
void XmlNode::ResetIterators()
{
    m_cursor = FreshCursor();
    for (XmlNode* child = m_firstChild; child; child = child->m_nextSibling)
        child->ResetIterators();
}

// The sibling link and the element flag stay, so the node keeps its place in the parent. The
// detached nodes' memory is freed only with the document.
void XmlNode::Clear()
{
    m_text = "";
    m_textLength = 0;
    m_firstChild = nullptr;
    m_attributeCount = 0;
    m_cursor = FreshCursor();
}

std::string XmlUnescapeAmpersands(std::string_view text)
{
    constexpr std::string_view kEntity = "&amp;";
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        // For "&amp;amp;" the first ';' shrinks the result to "&"; adding "amp;" completes the
        // entity again, and it shrinks to "&" once more.
        result += c;
        // A replacement leaves '&', which may start a new entity with the
        // characters that follow, just as a search from the start would.
        if (c == ';' && result.ends_with(kEntity))
            result.resize(result.size() - kEntity.size() + 1);
    }
    return result;
}

std::string XmlEscapeAmpersands(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (c == '&')
            result += "&amp;";
        else
            result += c;
    }
    return result;
}

bool XmlWriteElement(std::FILE* file, const char* name, std::string_view rawText)
{
    // Must stay alive as long as `text`, which is a view into it.
    const std::string valid = XmlValidText(rawText);
    const std::string_view text = valid;
    const bool needsCdata = text.find_first_of("<>&\n") != std::string_view::npos;
    std::string element = "<";
    element += name;
    element += '>';
    if (needsCdata) {
        // "]]>" would end the section early: close the section after "]]"
        // and open another for the ">".
        element += "<![CDATA[";
        for (std::size_t start = 0;;) {
            const auto end = text.find("]]>", start);
            if (end == std::string_view::npos) {
                element += text.substr(start);
                break;
            }
            // "a]]>b" becomes "<![CDATA[a]]]]><![CDATA[>b]]>", which reads back as the original
            // text.
            element += text.substr(start, end + 2 - start);
            element += "]]><![CDATA[";
            start = end + 2;
        }
        element += "]]>";
    } else {
        element += text;
    }
    element += "</";
    element += name;
    element += ">\n";
    // Success means the stream took all bytes; an error on a later flush or close does not show
    // here.
    return std::fwrite(element.data(), 1, element.size(), file) == element.size();
}
