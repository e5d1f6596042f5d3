// The forgiving XML reader: builds an XmlNode tree from whatever it finds
// and never fails on malformed input, except for nesting deeper than
// XmlNode::kMaxDepth. It decodes the five predefined entities and numeric
// character references in texts and attribute values, skips comments, and
// keeps CDATA sections verbatim.

#include "core/xml/XmlNode.h"
#include "core/xml/XmlText.h"

#include "core/text/StringUtils.h"
#include "core/text/Tokenizer.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

// Memory for nodes, attributes and texts, freed all at once.
class XmlDocument::Arena {
public:
    void* Allocate(std::size_t size, std::size_t alignment)
    {
        m_used = (m_used + alignment - 1) & ~(alignment - 1);
        if (m_blocks.empty() || m_used + size > m_blockSize) {
            // Blocks grow from small (most documents are small) to 1 MB.
            const std::size_t blockSize = std::max(std::min(kFirstBlockBytes << m_blocks.size(), kBlockBytes), size);
            m_blocks.push_back(std::unique_ptr<char[]>(new char[blockSize]));
            m_blockSize = blockSize;
            m_used = 0;
            m_total += blockSize;
        }
        void* memory = m_blocks.back().get() + m_used;
        m_used += size;
        return memory;
    }

    // A NUL-terminated copy of the text.
    const char* Copy(std::string_view text)
    {
        auto* copy = static_cast<char*>(Allocate(text.size() + 1, 1));
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
        return copy;
    }

    // A copy of a short name, shared with earlier copies of the same name
    // (element and attribute names repeat throughout a document).
    const char* CopyName(std::string_view name)
    {
        if (name.size() > kMaxSharedName)
            return Copy(name);
        std::size_t hash = name.size();
        for (const char c : name)
            hash = hash * 31 + static_cast<unsigned char>(c);
        std::string_view& shared = m_sharedNames[hash % kSharedNames];
        if (shared != name)
            shared = std::string_view(Copy(name), name.size());
        return shared.data();
    }

    std::size_t Total() const { return m_total; }

private:
    static constexpr std::size_t kFirstBlockBytes = 4096;
    static constexpr std::size_t kBlockBytes = 1 << 20;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_blockSize = 0;
    std::size_t m_used = 0;
    std::size_t m_total = 0;
    static constexpr std::size_t kMaxSharedName = 32;
    static constexpr std::size_t kSharedNames = 64;
    std::string_view m_sharedNames[kSharedNames];
};

XmlDocument::XmlDocument()
    : m_arena(std::make_unique<Arena>())
{
    m_isDocument = true;
}

XmlDocument::~XmlDocument() = default;

std::size_t XmlDocument::MemoryUsed() const
{
    return m_arena->Total();
}

namespace {

constexpr int kEnd = -1;
// Attributes kept per element; a real element has a handful.
constexpr std::size_t kMaxAttributes = 0xFFFF;
constexpr std::size_t kMaxLeadingSkip = 100'000;

bool IsWhite(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool EndsName(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '[' || c == '<' || c == '>';
}

bool EndsCdataWord(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '[' || c == ']';
}

// Characters from a file (read in blocks) or from memory, with a position
// that can be set back.
class CharacterSource {
public:
    explicit CharacterSource(std::FILE* file)
        : m_file(file)
        , m_block(kBlockBytes)
    {
        m_data = m_block.data();
    }

    explicit CharacterSource(std::string_view text)
        : m_data(text.data())
        , m_length(text.size())
    { }

    int Get()
    {
        if (m_index == m_length && !Refill())
            return kEnd;
        return static_cast<unsigned char>(m_data[m_index++]);
    }

    // Puts back the character just read.
    void Unget()
    {
        if (m_index > 0)
            --m_index;
        else
            SetPosition(Position() - 1);
    }

    bool AtEnd() { return m_index == m_length && !Refill(); }

    std::int64_t Position() const { return m_start + static_cast<std::int64_t>(m_index); }

    void SetPosition(std::int64_t position)
    {
        if (position >= m_start && position <= m_start + static_cast<std::int64_t>(m_length)) {
            m_index = static_cast<std::size_t>(position - m_start);
            return;
        }
        if (!m_file || fseeko(m_file, position, SEEK_SET) != 0)
            return;
        m_start = position;
        m_index = 0;
        m_length = 0;
    }

private:
    bool Refill()
    {
        if (!m_file)
            return false;
        m_start += static_cast<std::int64_t>(m_length);
        m_index = 0;
        m_length = std::fread(m_block.data(), 1, m_block.size(), m_file);
        return m_length > 0;
    }

    static constexpr std::size_t kBlockBytes = 1 << 16;
    std::FILE* m_file = nullptr;
    std::vector<char> m_block;
    const char* m_data = nullptr;
    std::size_t m_length = 0;
    std::size_t m_index = 0;
    std::int64_t m_start = 0;
};

} // namespace

class XmlParser {
public:
    XmlParser(XmlDocument& document, CharacterSource& source)
        : m_arena(*document.m_arena)
        , m_source(source)
    { }

    // Fills the document node from the source; false when the nesting is
    // too deep. Empty nodes before the first node (comments) are passed
    // over, as a parent passes over empty children.
    bool ParseRoot(XmlDocument& document)
    {
        bool closingTag = false;
        XmlNode* root = nullptr;
        while (!root && !closingTag && !m_tooDeep && !m_source.AtEnd())
            root = ParseNode(0, closingTag);
        if (m_tooDeep)
            return false;
        if (root) {
            document.m_text = root->m_text;
            document.m_textLength = root->m_textLength;
            document.m_element = root->m_element;
            document.m_firstChild = root->m_firstChild;
            document.m_attributeCount = root->m_attributeCount;
            document.m_rootAttributes = root->Attributes().data();
        }
        return true;
    }

private:
    void SkipWhite()
    {
        int c;
        while (IsWhite(c = m_source.Get())) { }
        if (c != kEnd)
            m_source.Unget();
    }

    // Tries to read "!--" after a '<'; on a match skips the comment.
    bool SkipComment()
    {
        const std::int64_t start = m_source.Position();
        if (m_source.Get() == '!' && m_source.Get() == '-' && m_source.Get() == '-') {
            int dashes = 0;
            for (int c; (c = m_source.Get()) != kEnd;) {
                if (c == '>' && dashes >= 2)
                    return true;
                dashes = c == '-' ? dashes + 1 : 0;
            }
            return true;
        }
        m_source.SetPosition(start);
        return false;
    }

    // Collects characters up to (not including) a stop character. An
    // overlong text is emptied and the rest of it is passed over.
    template <typename Stop> void Collect(std::string& text, Stop stop)
    {
        text.clear();
        bool overlong = false;
        int c;
        while ((c = m_source.Get()) != kEnd && !stop(c)) {
            if (text.size() < XmlNode::kMaxTextLength)
                text += static_cast<char>(c);
            else
                overlong = true;
        }
        if (c != kEnd)
            m_source.Unget();
        if (overlong)
            text.clear();
    }

    // A node followed by room for its attributes.
    XmlNode* NewNode(std::size_t attributeCount)
    {
        void* memory = m_arena.Allocate(sizeof(XmlNode) + attributeCount * sizeof(XmlAttribute), alignof(XmlNode));
        auto* node = new (memory) XmlNode;
        node->m_attributeCount = static_cast<std::uint16_t>(attributeCount);
        return node;
    }

    XmlNode* NewTextNode(std::string_view text)
    {
        XmlNode* node = NewNode(0);
        node->m_text = m_arena.Copy(text);
        node->m_textLength = static_cast<std::uint32_t>(text.size());
        return node;
    }

    // Reads the text of a CDATA section after "<!" into m_text; false
    // (position unchanged) when no "[CDATA[" follows.
    bool ReadCdata()
    {
        const std::int64_t start = m_source.Position();
        SkipWhite();
        if (m_source.Get() == '[') {
            Collect(m_word, EndsCdataWord);
            if (XmlNamesEqual(m_word, "CDATA") && m_source.Get() == '[') {
                m_text.clear();
                bool overlong = false;
                int brackets = 0;
                for (int c; (c = m_source.Get()) != kEnd;) {
                    if (c == '>' && brackets >= 2) {
                        m_text.resize(m_text.size() - 2);
                        break;
                    }
                    brackets = c == ']' ? brackets + 1 : 0;
                    // Keep two characters beyond the limit: they may be the
                    // "]]" of the end.
                    if (m_text.size() < XmlNode::kMaxTextLength + 2)
                        m_text += static_cast<char>(c);
                    else
                        overlong = true;
                }
                if (overlong)
                    m_text.clear();
                return true;
            }
        }
        m_source.SetPosition(start);
        return false;
    }

    // The attribute text up to the first '>' outside quotes.
    void ReadAttributeText(std::string& text)
    {
        int quote = 0;
        int c;
        while ((c = m_source.Get()) != kEnd) {
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                m_source.Unget();
                return;
            }
            if (text.size() >= XmlNode::kMaxTextLength) {
                text.clear();
                return;
            }
            text += static_cast<char>(c);
        }
    }

    // Splits the attribute text into tokens at blanks and '=', quoted runs
    // being single tokens, and pairs "name = value" into m_pairs.
    void PairAttributes(const std::string& text)
    {
        m_tokens.clear();
        TokenizeTextViews(text, " \t\r\n", "=", m_tokens, "\"'");

        m_pairs.clear();
        for (std::size_t t = 0; t + 2 < m_tokens.size() && m_pairs.size() < kMaxAttributes; ++t) {
            if (m_tokens[t + 1] == "=") {
                m_pairs.emplace_back(m_tokens[t], m_tokens[t + 2]);
                t += 2;
            }
        }
    }

    // An element node with the name and the attributes in m_pairs.
    XmlNode* NewElement(std::string_view name)
    {
        XmlNode* node = NewNode(m_pairs.size());
        node->m_text = m_arena.CopyName(name);
        node->m_textLength = static_cast<std::uint32_t>(name.size());
        node->m_element = true;
        auto* attributes = reinterpret_cast<XmlAttribute*>(node + 1);
        for (std::size_t k = 0; k < m_pairs.size(); ++k) {
            m_value.assign(m_pairs[k].second);
            XmlDecodeEntities(m_value);
            attributes[k] = XmlAttribute { m_arena.CopyName(m_pairs[k].first), m_arena.Copy(m_value),
                static_cast<std::uint32_t>(m_pairs[k].first.size()), static_cast<std::uint32_t>(m_value.size()) };
        }
        return node;
    }

    // Parses one node. `depth` is the number of elements around it. Null
    // for an empty node and for a closing tag (then `closingTag` is set and
    // m_name holds its name).
    XmlNode* ParseNode(int depth, bool& closingTag)
    {
        closingTag = false;
        SkipWhite();
        const int first = m_source.Get();
        if (first == kEnd)
            return nullptr;
        if (first != '<') {
            m_source.Unget();
            Collect(m_text, [](int c) { return c == '<'; });
            XmlDecodeEntities(m_text);
            return m_text.empty() ? nullptr : NewTextNode(m_text);
        }
        if (SkipComment())
            return nullptr;

        SkipWhite();
        std::string& name = m_name;
        Collect(name, EndsName);
        if (name == "!" && ReadCdata())
            return m_text.empty() ? nullptr : NewTextNode(m_text);
        if (name.empty()) {
            m_source.Get();
            return nullptr;
        }

        m_attributeText.clear();
        if (name.back() == '/') {
            name.pop_back();
            m_attributeText = "/";
        }
        const auto colon = name.find_last_of(':');
        if (colon != std::string::npos && colon + 1 < name.size())
            name.erase(name[0] == '/' ? 1 : 0, colon + 1 - (name[0] == '/' ? 1 : 0));

        ReadAttributeText(m_attributeText);
        bool selfClosing = false;
        if (!m_attributeText.empty() && m_attributeText.back() == '/') {
            m_attributeText.pop_back();
            selfClosing = true;
        }

        if (name[0] == '/') {
            // A closing tag: only its name matters to the caller.
            closingTag = true;
            m_source.Get();
            return nullptr;
        }
        if (depth + 1 > XmlNode::kMaxDepth) {
            m_tooDeep = true;
            return nullptr;
        }
        PairAttributes(m_attributeText);
        XmlNode* node = NewElement(name);
        if (m_source.Get() != '>' || selfClosing)
            return node;

        const std::string_view elementName = node->Text();
        XmlNode* last = nullptr;
        while (!m_tooDeep && !m_source.AtEnd()) {
            const std::int64_t mark = m_source.Position();
            bool childClosing = false;
            XmlNode* child = ParseNode(depth + 1, childClosing);
            if (childClosing) {
                if (!XmlNamesEqual(std::string_view(m_name).substr(1), elementName))
                    m_source.SetPosition(mark);
                break;
            }
            if (child) {
                (last ? last->m_nextSibling : node->m_firstChild) = child;
                last = child;
            }
        }
        return node;
    }

    XmlDocument::Arena& m_arena;
    CharacterSource& m_source;
    bool m_tooDeep = false;
    std::string m_name;
    std::string m_text;
    std::string m_word;
    std::string m_value;
    std::string m_attributeText;
    std::vector<std::string_view> m_tokens;
    std::vector<std::pair<std::string_view, std::string_view>> m_pairs;
};

namespace {

std::unique_ptr<XmlDocument> Parse(CharacterSource& source)
{
    for (std::size_t skipped = 0; skipped < kMaxLeadingSkip; ++skipped) {
        const int c = source.Get();
        if (c == kEnd)
            break;
        if (c == '<') {
            source.Unget();
            break;
        }
    }
    auto document = std::make_unique<XmlDocument>();
    XmlParser parser(*document, source);
    if (!parser.ParseRoot(*document))
        return nullptr;
    return document;
}

} // namespace

std::unique_ptr<XmlDocument> XmlNode::LoadFile(const std::string& path)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rbe"), std::fclose);
    if (!file)
        return nullptr;
    CharacterSource source(file.get());
    return Parse(source);
}

std::unique_ptr<XmlDocument> XmlNode::LoadText(std::string_view text)
{
    CharacterSource source(text);
    return Parse(source);
}
