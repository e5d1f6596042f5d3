#include "core/xml/XmlStreamReader.h"

#include "core/xml/XmlText.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ostrel::test::TestHome;
using ostrel::test::WriteFile;

// The tokens as one line: "<name a=v>", "'text'", "</name>".
std::string Tokens(XmlStreamReader& reader)
{
    std::string line;
    for (XmlStreamReader::Token token; (token = reader.Next()) != XmlStreamReader::Token::End;) {
        switch (token) {
        case XmlStreamReader::Token::StartElement:
            line += "<" + std::string(reader.Name());
            for (const XmlAttribute& attribute : reader.Attributes())
                line += " " + std::string(attribute.Name()) + "=" + std::string(attribute.Value());
            line += ">";
            break;
        case XmlStreamReader::Token::EndElement:
            line += "</" + std::string(reader.Name()) + ">";
            break;
        case XmlStreamReader::Token::Text:
            line += "'" + reader.Text() + "'";
            break;
        case XmlStreamReader::Token::End:
            break;
        }
    }
    return line;
}

std::string TokensOf(std::string_view text)
{
    XmlStreamReader reader(text);
    return Tokens(reader);
}

TEST(XmlStreamReader, ReadsTokensForgivingly)
{
    const std::pair<const char*, const char*> cases[] = {
        // Prefixes go, attributes keep theirs; entities and references are
        // decoded, CDATA is verbatim; white space alone is no text.
        { "<?xml version=\"1.0\"?>\n<gpx:gpx xmlns:gpx=\"u\">\n  <wpt lat=\"1.5\" lon='-2'><name>A &amp; B "
          "&#x263A;</name>"
          "</wpt>\n</gpx:gpx>",
            "<gpx xmlns:gpx=u><wpt lat=1.5 lon=-2><name>'A & B \xE2\x98\xBA'</name></wpt></gpx>" },
        { "<a><![CDATA[x &amp; <y>]]>z</a>", "<a>'x &amp; <y>''z'</a>" },
        { "<a b=\"x > y\" c='\"q\"' d = \"1\"/>", "<a b=x > y c=\"q\" d=1></a>" },
        { "<!DOCTYPE gpx [ <!ENTITY e \"<b>\"> ]><!-- <c/> --><a>  lead</a>", "<a>'lead'</a>" },
        { "<xstyle:fill><xstyle:color>ff0000</xstyle:color></xstyle:fill>", "<fill><color>'ff0000'</color></fill>" },
        // A closing tag closes its element and those inside it; one that
        // closes nothing is passed over; the end closes what is open.
        { "<a><b><c></a><d/>", "<a><b><c></c></b></a><d></d>" },
        { "<a></x>t</a>", "<a>'t'</a>" },
        { "<a><b>text", "<a><b>'text'</b></a>" },
        { "<A></a>", "<A></A>" },
        // Broken input ends the document.
        { "<a><b attr=\"never closed", "<a></a>" },
        { "<a><!-- never closed", "<a></a>" },
        { "<a><![CDATA[cut", "<a>'cut'</a>" },
        { "text before<a/>", "'text before'<a></a>" },
        { "< >x<>", "'x'" },
        // A self-closing tag without a name is no element, and closes none.
        { "?< >  < />\x02", "'?''\x02'" },
        { "<a>< /><b/></a>", "<a><b></b></a>" },
        { "", "" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TokensOf(text), expected) << text;
}

TEST(XmlStreamReader, ReadsALatin1DocumentAsUtf8)
{
    EXPECT_EQ(TokensOf("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><name a=\"\xE9\">Z\xFCrich &#233;</name>"),
        "<name a=\xC3\xA9>'Z\xC3\xBCrich \xC3\xA9'</name>");
    // Without the declaration the bytes stay as they are.
    EXPECT_EQ(TokensOf("<name>Z\xFCrich</name>"), "<name>'Z\xFCrich'</name>");
}

TEST(XmlStreamReader, WalksChildElements)
{
    XmlStreamReader reader(
        std::string_view("<gpx><metadata><name>m</name></metadata>"
                         "<wpt lat=\"1\"><name>P<b>1</b></name><extensions><x><name>no</name></x>"
                         "</extensions></wpt><wpt/><trk><trkseg><trkpt/><trkpt/></trkseg></trk></gpx>"));
    ASSERT_EQ(reader.Next(), XmlStreamReader::Token::StartElement);
    const int depth = reader.Depth();
    EXPECT_EQ(depth, 1);
    std::string visited;
    while (reader.NextChildElement(depth)) {
        visited += std::string(reader.Name()) + "(";
        if (reader.Name() == "wpt") {
            EXPECT_EQ(reader.GetAttributeDouble("LAT", 7), reader.GetAttribute("lat") ? 1.0 : 7.0);
            const int wpt = reader.Depth();
            while (reader.NextChildElement(wpt)) {
                if (reader.Name() == "name") {
                    std::string name;
                    reader.ReadElementText(name);
                    visited += "name=" + name + " ";
                }
                // Other children are passed over by the next call.
            }
        } else if (reader.Name() == "trk") {
            reader.SkipElement();
        }
        visited += ")";
    }
    EXPECT_EQ(visited, "metadata()wpt(name=P1 )wpt()trk()");
    EXPECT_EQ(reader.Next(), XmlStreamReader::Token::End);
}

TEST(XmlStreamReader, ReadsAFileInBlocksAsInMemory)
{
    // Tokens of every kind, repeated well past the reader's block size, so
    // that some straddle the blocks.
    std::string document = "<?xml version=\"1.0\"?>\n<gpx>\n";
    for (int i = 0; i < 20'000; ++i) {
        document += "<trkpt lat=\"" + std::to_string(50 + i * 1e-5) + "\" lon='x>y'><ele>" + std::to_string(i)
            + "</ele><!-- c" + std::to_string(i) + " --><desc><![CDATA[<" + std::to_string(i) + ">]]> &lt;</desc>"
            + "</trkpt>\n";
    }
    document += "</gpx>\n";
    const std::string path = TestHome() + "/blocks.gpx";
    WriteFile(path, document);

    const auto fromFile = XmlStreamReader::OpenFile(path);
    ASSERT_NE(fromFile, nullptr);
    const std::string fileTokens = Tokens(*fromFile);
    EXPECT_FALSE(fromFile->Failed());
    EXPECT_EQ(fileTokens, TokensOf(document));
    EXPECT_NE(fileTokens.find("<trkpt lat=50.199990 lon=x>y><ele>'19999'</ele><desc>'<19999>''<'</desc></trkpt>"),
        std::string::npos);
}

TEST(XmlStreamReader, StopsOnWhatWouldCostTooMuch)
{
    // An overlong text comes empty, as from the tree reader.
    const std::string longText = "<a>" + std::string(XmlNode::kMaxTextLength + 1, 'x') + "</a><b>y</b>";
    EXPECT_EQ(TokensOf(longText), "<a></a><b>'y'</b>");

    // Nesting deeper than the limit stops the reading.
    std::string deep;
    for (int i = 0; i <= XmlNode::kMaxDepth; ++i)
        deep += "<n>";
    XmlStreamReader nested { std::string_view(deep) };
    int starts = 0;
    while (nested.Next() != XmlStreamReader::Token::End)
        starts += nested.Current() == XmlStreamReader::Token::StartElement;
    EXPECT_EQ(starts, XmlNode::kMaxDepth);
    EXPECT_TRUE(nested.Failed());

    // A token longer than the buffer may grow stops a file's reading.
    const std::string path = TestHome() + "/long-token.xml";
    WriteFile(path, "<a><b c=\"" + std::string(XmlStreamReader::kMaxTokenBytes, 'v') + "\"/></a>");
    const auto file = XmlStreamReader::OpenFile(path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Tokens(*file), "<a></a>");
    EXPECT_TRUE(file->Failed());

    EXPECT_EQ(XmlStreamReader::OpenFile(TestHome() + "/missing.xml"), nullptr);
}

TEST(XmlText, MakesTextsValidForXml)
{
    using namespace std::string_literals;
    const std::pair<std::string, std::string> cases[] = {
        { "plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80" },
        { "a\0b\x01\x1F\tc\nd\re"s, "ab\tc\nd\re" }, { "Z\xFCrich", "Z\xEF\xBF\xBDrich" }, { "\xC3", "\xEF\xBF\xBD" },
        { "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD" }, // overlong
        { "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" }, // surrogate
        { "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" }, // above U+10FFFF
        { "x\xEF\xBF\xBEy\xEF\xBF\xBF", "xy" }, // U+FFFE, U+FFFF
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(XmlValidText(text), valid) << text;
        EXPECT_EQ(IsXmlValidText(text), text == valid) << text;
    }
    EXPECT_EQ(XmlEscapeAttribute("a&b<c>d\"e'\x02"), "a&amp;b&lt;c&gt;d&quot;e'");
}

} // namespace
