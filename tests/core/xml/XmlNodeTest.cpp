/*
 * Checks the XML tree: how XmlNode turns text or files into nodes, how the nodes are searched and
 * read, and how elements are written. Most tests parse a short text and compare Outline, which
 * flattens the tree into one line, or TextOf, which gathers a node's text. The reader is meant to
 * be lenient, so many cases fix what broken input becomes; a load fails with null for a missing
 * file or for nesting that is too deep. Names are matched without regard to case.
 */
#include "core/xml/XmlNode.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ostrel::test::ReadFile;
using ostrel::test::TestHome;
using ostrel::test::WriteFile;

// A null result is recorded as a failure but still returned, so a test that may get null has to
// stop with its own ASSERT before using it.
std::unique_ptr<XmlDocument> Parse(std::string_view text)
{
    auto document = XmlNode::LoadText(text);
    EXPECT_NE(document, nullptr);
    return document;
}

std::string TextOf(const XmlNode& node)
{
    // GetText is given an empty string to fill, so the result holds nothing but the node's text.
    std::string text;
    node.GetText(text);
    return text;
}

// The names of a node's children, text nodes shown as "'text'".
std::string Outline(const XmlNode& node)
{
    std::string outline;
    for (const XmlNode* child = node.FirstChild(); child; child = child->NextSibling()) {
        if (!outline.empty())
            outline += ' ';
        if (child->IsElement()) {
            outline += child->Text();
            // Children are put in brackets by recursion: an element a holding b with the text x
            // becomes a(b('x')). An element without children gets no brackets.
            if (child->FirstChild())
                outline += "(" + Outline(*child) + ")";
        } else {
            outline += "'" + std::string(child->Text()) + "'";
        }
    }
    return outline;
}

TEST(XmlNode, ReadsAGpxDocument)
{
    const auto document = Parse(R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx:gpx version="1.1" xmlns:gpx="http://www.topografix.com/GPX/1/1">
  <gpx:wpt lat="50.1" lon='-1.5'><name>Harbour</name><ele>12.5</ele><sat>07</sat></gpx:wpt>
  <wpt lat="51" lon="0"/>
  <trk><trkseg><trkpt lat="1" lon="2"/><trkpt lat="3" lon="4"></trkpt></trkseg></trk>
</gpx:gpx>)");
    ASSERT_NE(document, nullptr);
    // With an XML declaration the returned node is the declaration itself, and the root element is
    // its child. Without one, the root element is returned directly.
    EXPECT_EQ(document->Text(), "?xml");
    EXPECT_EQ(document->GetAttribute("encoding"), std::string("UTF-8"));

    // The prefix is dropped while reading and case is ignored, so GPX finds the element gpx:gpx.
    XmlNode* gpx = document->FindChild("GPX");
    ASSERT_NE(gpx, nullptr);
    EXPECT_EQ(Outline(*gpx), "wpt(name('Harbour') ele('12.5') sat('07')) wpt trk(trkseg(trkpt trkpt))");

    // The position starts as null and is moved on by each call, so the caller holds the state of
    // this walk. After the second wpt the next call passes over trk and returns null.
    XmlNode* position = nullptr;
    XmlNode* first = gpx->FindNextChild("wpt", position);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetAttributeDouble("LAT", 0), 50.1);
    EXPECT_EQ(first->GetAttributeDouble("lon", 0), -1.5);
    EXPECT_EQ(first->GetAttributeDouble("missing", 99), 99);
    // GetChildText adds to the string it is given and does not replace what was there.
    std::string name = "Name: ";
    EXPECT_TRUE(first->GetChildText("name", name));
    EXPECT_EQ(name, "Name: Harbour");
    float elevation = 0;
    EXPECT_TRUE(first->GetChildDouble("ele", elevation));
    EXPECT_EQ(elevation, 12.5f);
    int satellites = 0;
    EXPECT_TRUE(first->GetChildInt("sat", satellites));
    EXPECT_EQ(satellites, 7);
    // False marks a missing child, which a number alone could not.
    EXPECT_FALSE(first->GetChildInt("missing", satellites));

    XmlNode* second = gpx->FindNextChild("wpt", position);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->FirstChild(), nullptr);
    EXPECT_EQ(gpx->FindNextChild("wpt", position), nullptr);
}

TEST(XmlNode, FindDescendantWalksEveryMatchThenStops)
{
    const auto document = Parse("<gpx><trk><trkseg><trkpt n='1'/><trkpt n='2'><trkpt n='3'/></trkpt></trkseg></trk>"
                                "<trk><trkseg><trkpt n='4'/></trkseg></trk></gpx>");
    // The walk goes in document order, a parent before its children, so point 3 inside point 2
    // comes before 4. Its state is kept in the document: once it has ended it keeps returning null
    // until ResetIterators, without which the second pass would find nothing.
    for (int pass = 0; pass < 2; ++pass) {
        std::string order;
        while (XmlNode* point = document->FindDescendant("TRKPT"))
            order += point->GetAttribute("n");
        EXPECT_EQ(order, "1234");
        EXPECT_EQ(document->FindDescendant("trkpt"), nullptr);
        document->ResetIterators();
    }
    // The search includes the node it starts from.
    EXPECT_EQ(document->FindDescendant("gpx"), document.get());
    document->ResetIterators();
    EXPECT_EQ(document->FindDescendant("missing"), nullptr);
}

TEST(XmlNode, ForgivingStructure)
{
    // The outline shows the children of the root element, not the root itself.
    struct Case {
        const char* xml;
        const char* outline;
    };
    // A name is cut after its last colon unless nothing follows it, so x:y:z becomes z while
    // "trailing:" stays whole. Blanks before a text are dropped and those after it kept. A comment
    // splits the text around it into two nodes.
    const Case cases[] = {
        // A stray closing tag ends every element around it.
        { "<r><a><b>x</c></a><d/></r>", "a(b('x'))" },
        // b ends at a's closing tag, which a then reads again.
        { "<r><a><b>x</a><d/></r>", "a(b('x')) d" },
        { "<r><a>unclosed<b>y</b></r>", "a('unclosed' b('y'))" },
        { "<r><br/><p>t</p></r>", "br p('t')" },
        { "<r><A>upper</a></r>", "A('upper')" },
        { "<r><x:y:z>ns</x:y:z><trailing:>c</trailing:></r>", "z('ns') trailing:('c')" },
        { "<r>  text with  spaces  <e/> tail </r>", "'text with  spaces  ' e 'tail '" },
        { "<r><>x</r>", "'x'" },
        { "<r>a<!-- a comment <b>not an element</b> -->b</r>", "'a' 'b'" },
        { "<r><!----><e/></r>", "e" },
        { "<r><e a=\"1 > 2\" b='x'/></r>", "e" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const auto document = Parse(c.xml);
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(Outline(*document), c.outline);
    }
    // A > or the other kind of quote inside a quoted value does not end it, and blanks around the
    // equals sign are allowed. EXPECT_STREQ is needed because GetAttribute returns a C string,
    // which EXPECT_EQ would compare by address.
    const auto quoted = Parse("<e a=\"1 > 2\" b='x' c=\"it's\" d = \"spaced\" e=''/>");
    EXPECT_STREQ(quoted->GetAttribute("a"), "1 > 2");
    EXPECT_STREQ(quoted->GetAttribute("c"), "it's");
    EXPECT_STREQ(quoted->GetAttribute("d"), "spaced");
    EXPECT_STREQ(quoted->GetAttribute("e"), "");
    EXPECT_EQ(quoted->FirstChild(), nullptr);
}

TEST(XmlNode, EntitiesAndCharacterReferencesAreDecoded)
{
    const auto document = Parse("<r n=\"Fish &amp; Chips &quot;1&quot;\">"
                                "<t>a &lt;b&gt; &amp;amp; &apos;c&apos;</t>"
                                "<u>&#65;&#x42;&#xe9;&#x1F600; &#0; &#xD800; &#x110000; &unknown; &amp &#x;</u>"
                                "</r>");
    EXPECT_STREQ(document->GetAttribute("n"), "Fish & Chips \"1\"");
    std::string t;
    document->GetChildText("t", t);
    // Decoding is done once: &amp;amp; becomes &amp; and is not decoded again. Removing the second
    // layer is left to XmlUnescapeAmpersands.
    EXPECT_EQ(t, "a <b> &amp; 'c'");
    EXPECT_EQ(XmlUnescapeAmpersands(t), "a <b> & 'c'");
    std::string u;
    document->GetChildText("u", u);
    // References that name no valid character stay as written: zero, a surrogate, a value above
    // 10FFFF, an unknown name, a missing semicolon and a reference without digits.
    EXPECT_EQ(u, "AB\xC3\xA9\xF0\x9F\x98\x80 &#0; &#xD800; &#x110000; &unknown; &amp &#x;");
}

TEST(XmlNode, CdataIsKeptVerbatim)
{
    const auto document = Parse("<r><desc><![CDATA[Fish & Chips <b>bold</b> ]] ] >]]></desc>"
                                "<n>A<![cdata[&amp;]]>B</n><empty><![CDATA[]]></empty></r>");
    std::string desc;
    document->GetChildText("desc", desc);
    // Only the exact ]]> ends the section, so "]] ] >" is part of the text.
    EXPECT_EQ(desc, "Fish & Chips <b>bold</b> ]] ] >");
    std::string n;
    document->GetChildText("n", n);
    // The marker is accepted in lower case too, and the section is joined to the plain text on
    // both sides without decoding its &amp;.
    EXPECT_EQ(n, "A&amp;B");
    // An empty section makes no text node; one would show here as a pair of quotes.
    EXPECT_EQ(Outline(*document->FindChild("empty")), "");
}

// Builds depth nested elements around one word: a depth of 2 gives <d><d>deep</d></d>.
std::string Nested(int depth)
{
    std::string xml;
    for (int i = 0; i < depth; ++i)
        xml += "<d>";
    xml += "deep";
    for (int i = 0; i < depth; ++i)
        xml += "</d>";
    return xml;
}

TEST(XmlNode, NestingDepthIsCapped)
{
    const auto deepest = XmlNode::LoadText(Nested(XmlNode::kMaxDepth));
    ASSERT_NE(deepest, nullptr);
    // The word lies in the innermost element, so this also shows that GetText collects text from
    // all levels below the node.
    EXPECT_EQ(TextOf(*deepest), "deep");
    // One level too many makes the whole load fail instead of returning a shortened tree.
    EXPECT_EQ(XmlNode::LoadText(Nested(XmlNode::kMaxDepth + 1)), nullptr);
    std::string unclosed;
    for (int i = 0; i < 5000; ++i)
        unclosed += "<a>";
    EXPECT_EQ(XmlNode::LoadText(unclosed), nullptr);
}

TEST(XmlNode, OverlongTextsBecomeEmpty)
{
    // One character over the limit empties the text, or the attribute name in b, but reading goes
    // on and c is intact.
    const std::string longText(XmlNode::kMaxTextLength + 1, 'x');
    const auto document = Parse("<r><a>" + longText + "</a><b " + longText + "/><c>ok</c></r>");
    EXPECT_EQ(TextOf(*document->FindChild("a")), "");
    EXPECT_EQ(TextOf(*document->FindChild("c")), "ok");

    const std::string justFits(XmlNode::kMaxTextLength, 'y');
    const auto fits = Parse("<r>" + justFits + "<![CDATA[" + justFits + "]]></r>");
    // The limit counts for each text node by itself, so a plain text and a CDATA section of the
    // greatest length can be joined to twice that.
    EXPECT_EQ(TextOf(*fits).size(), 2 * XmlNode::kMaxTextLength);
}

TEST(XmlNode, CommentsBeforeTheDocumentElementArePassedOver)
{
    for (const char* xml : { "<!-- exported --><gpx><wpt/></gpx>", "  <!-- a -->\n<!-- b --> <gpx><wpt/></gpx>" }) {
        SCOPED_TRACE(xml);
        const auto document = Parse(xml);
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->Text(), "gpx");
        EXPECT_EQ(Outline(*document), "wpt");
    }
    const auto onlyComment = Parse("<!-- nothing else -->");
    ASSERT_NE(onlyComment, nullptr);
    // A text without any element still gives a document, with an empty name and no children, so
    // callers must not take a non-null result for a root element.
    EXPECT_EQ(onlyComment->Text(), "");
    EXPECT_EQ(onlyComment->FirstChild(), nullptr);
}

TEST(XmlNode, LoadsFilesAndSkipsLeadingJunk)
{
    const std::string path = TestHome() + "/doc.xml";
    WriteFile(path, std::string(200'000, ' ') + "<Watchmate><Target><MMSI>235000001</MMSI></Target></Watchmate>");
    const auto document = XmlNode::LoadFile(path);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->Text(), "Watchmate");
    int mmsi = 0;
    ASSERT_TRUE(document->FindChild("target")->GetChildInt("mmsi", mmsi));
    EXPECT_EQ(mmsi, 235000001);

    WriteFile(path, "garbage before <r>x</r>");
    EXPECT_EQ(XmlNode::LoadFile(path)->Text(), "r");
    WriteFile(path, "");
    // An empty file gives an empty document, whereas a missing one gives null.
    ASSERT_NE(XmlNode::LoadFile(path), nullptr);
    EXPECT_EQ(XmlNode::LoadFile(TestHome() + "/missing.xml"), nullptr);
}

TEST(XmlNode, ClosingTagsAcrossFileBlocks)
{
    // b ends at a's closing tag, far beyond the reader's first block; the
    // reader goes back to before the blanks, and a reads the tag again.
    const std::string xml = "<r><a><b>" + std::string(131'061, ' ') + "</a><after/></r>";
    const std::string path = TestHome() + "/blocks.xml";
    WriteFile(path, xml);
    const auto document = XmlNode::LoadFile(path);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(Outline(*document), "a(b) after");
}

TEST(XmlNode, ClearDropsEverything)
{
    const auto document = Parse("<r a='1'><b/></r>");
    document->Clear();
    EXPECT_EQ(document->Text(), "");
    EXPECT_EQ(document->FirstChild(), nullptr);
    // An absent attribute is null, while one that is present but empty is an empty string.
    EXPECT_EQ(document->GetAttribute("a"), nullptr);
}

TEST(XmlWriting, AmpersandsAndElements)
{
    // Each ampersand is escaped, even one that already begins an entity, so escaping twice adds a
    // second layer.
    EXPECT_EQ(XmlEscapeAmpersands("Fish & Chips &amp;"), "Fish &amp; Chips &amp;amp;");
    // Unescaping repeats until no &amp; is left, so any number of layers collapses to one
    // ampersand. It is therefore no exact inverse of the escaping: a text that held &amp; itself
    // comes back as a plain &.
    const std::pair<const char*, const char*> unescape[] = {
        { "a &amp; b", "a & b" },
        { "x &amp;amp; y", "x & y" },
        { "&amp;amp;amp;amp;", "&" },
        { "&amp", "&amp" },
        { "&&amp;amp;", "&&" },
        { "", "" },
    };
    for (const auto& [text, plain] : unescape)
        EXPECT_EQ(XmlUnescapeAmpersands(text), plain) << text;

    const std::string path = TestHome() + "/written.xml";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(XmlWriteElement(file, "name", "Harbour"));
    EXPECT_TRUE(XmlWriteElement(file, "name", "Fish & Chips"));
    // A CDATA section cannot contain ]]>, so the writer ends the section after ]] and begins a new
    // one with the >.
    EXPECT_TRUE(XmlWriteElement(file, "desc", "a ]]> b\nc]]>"));
    // Closed before reading, because the stream may still hold the written bytes in its buffer.
    std::fclose(file);
    EXPECT_EQ(ReadFile(path),
        "<name>Harbour</name>\n"
        "<name><![CDATA[Fish & Chips]]></name>\n"
        "<desc><![CDATA[a ]]]]><![CDATA[> b\nc]]]]><![CDATA[>]]></desc>\n");

    // The file holds three elements side by side, so they are wrapped in one root. The line breaks
    // between them are blank text and make no nodes, and the split section reads back as one text.
    const auto document = Parse("<r>" + ReadFile(path) + "</r>");
    std::vector<std::string> texts;
    for (XmlNode* node = document->FirstChild(); node; node = node->NextSibling())
        texts.push_back(TextOf(*node));
    EXPECT_EQ(texts, (std::vector<std::string> { "Harbour", "Fish & Chips", "a ]]> b\nc]]>" }));
}

} // namespace
