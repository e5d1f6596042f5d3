// Arbitrary bytes as an XML document: reading must neither crash nor read
// outside its buffers, and every walk over the tree must end.

#include "core/xml/XmlNode.h"

#include <cstdlib>
#include <string>

namespace {

std::size_t CountNodes(const XmlNode& node, std::string& text)
{
    std::size_t count = 1;
    for (const XmlAttribute& attribute : node.Attributes())
        text += attribute.Value();
    for (const XmlNode* child = node.FirstChild(); child; child = child->NextSibling())
        count += CountNodes(*child, text);
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto document = XmlNode::LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!document)
        return 0;
    std::string text;
    const std::size_t nodes = CountNodes(*document, text);
    document->GetText(text);

    // Every element is found once by name, then the walk ends.
    std::size_t found = 0;
    for (const char* name : { "a", "gpx", "trkpt", "?xml" }) {
        document->ResetIterators();
        while (document->FindDescendant(name)) {
            if (++found > nodes)
                std::abort();
        }
    }
    XmlNode* position = nullptr;
    while (document->FindNextChild("a", position)) { }
    XmlUnescapeAmpersands(text);
    return 0;
}
