// The writer, and reader and writer together: layout, escapes, and a fixture document read and
// written again against its golden file.

#include "xml/XmlTree.h"

#include "DocumentLines.h"
#include "TestFiles.h"
#include "XmlTestSupport.h"
#include "files/SafeFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

std::unique_ptr<XML::TElement> NewElement(std::string_view name) {
    std::unique_ptr<XML::TElement> element = XML::TElement::Create();
    element->name = name;
    return element;
}

XML::TElement* AddElement(XML::TElement& parent, std::string_view name) {
    return parent.AppendChild(NewElement(name));
}

TEST(XmlWriter, AnEmptyElementIsAStartAndAnEndLine) {
    EXPECT_EQ(XML::Serialize(*NewElement("A")), (TLineList{"<A>", "</A>"}));
}

TEST(XmlWriter, OneTagPerLineOneSpaceOfIndentationPerLevel) {
    auto a = NewElement("A");
    a->SetAttribute("name", "wert");
    XML::TElement* b = AddElement(*a, "B");
    b->AppendChild(XML::TText::Create({"erste Zeile", "zweite Zeile"}));
    AddElement(*a, "C");
    const TLineList expected{"<A name=\"wert\">",
                             " <B>",
                             "  erste Zeile",
                             "  zweite Zeile",
                             " </B>",
                             " <C>",
                             " </C>",
                             "</A>"};
    EXPECT_EQ(XML::Serialize(*a), expected);
    // Writing changes nothing: a second time gives the same lines.
    EXPECT_EQ(XML::Serialize(*a), expected);
}

TEST(XmlWriter, AttributesInListOrderAndEmptyValuesWithTwoQuotes) {
    auto a = NewElement("MESSUNG");
    a->SetAttribute("title", "T");
    a->SetAttribute("start", "45429,5");
    a->SetAttribute("reverse", "false");
    a->SetAttribute("leer", "");
    a->SetAttribute("title", "neu");
    EXPECT_EQ(XML::Serialize(*a).front(),
              "<MESSUNG title=\"neu\" start=\"45429,5\" reverse=\"false\" leer=\"\">");
}

TEST(XmlWriter, TextLinesAreIndentedOneLevelBelowTheirElement) {
    auto top = NewElement("T");
    top->AppendChild(XML::TText::Create({"eins", ""}));
    XML::TElement* inner = AddElement(*AddElement(*top, "U"), "V");
    inner->AppendChild(XML::TText::Create({"drei"}));
    EXPECT_EQ(XML::Serialize(*top), (TLineList{"<T>", " eins", " ", " <U>", "  <V>", "   drei",
                                               "  </V>", " </U>", "</T>"}));
}

TEST(XmlWriter, IndentationStopsGrowingAtTheLimit) {
    auto top = NewElement("e");
    XML::TElement* element = top.get();
    for (std::size_t depth = 1; depth <= XML::MaxIndentation + 5; ++depth)
        element = AddElement(*element, "e");
    element->AppendChild(XML::TText::Create({"tief"}));
    const TLineList lines = XML::Serialize(*top);
    const std::string limit(XML::MaxIndentation, ' ');
    EXPECT_EQ(lines[XML::MaxIndentation - 1], std::string(XML::MaxIndentation - 1, ' ') + "<e>");
    EXPECT_EQ(lines[XML::MaxIndentation], limit + "<e>");
    EXPECT_EQ(lines[XML::MaxIndentation + 5], limit + "<e>");
    EXPECT_EQ(lines[XML::MaxIndentation + 6], limit + "tief");

    // Read back, the tree is the same: the reader skips blanks between tags.
    const ParsedDocument document(lines);
    ASSERT_EQ(document.nodes.size(), 1U);
    EXPECT_TRUE(document.messages.empty());
    std::size_t depth = 0;
    for (const XML::TElement* e = &document.Element(0); (e = e->FindChild("e", 0)) != nullptr;)
        ++depth;
    EXPECT_EQ(depth, XML::MaxIndentation + 5);
    EXPECT_EQ(document.Element(0).TextContent(true), (TLineList{"tief"}));
}

// A text reads back as it was written, whatever its depth: written and read again and again,
// the lines stay the same and so do the bytes.
TEST(XmlWriter, TextReadsBackAsWrittenCycleAfterCycle) {
    auto route = NewElement("ROUTEDATA");
    XML::TElement* text = AddElement(*AddElement(*route, "MESSUNGEN"), "MESSUNG");
    const TLineList written{"0\t0\tStart", "12,5\t13,88889", "", "  eingerückt", "\t", " "};
    text->AppendChild(XML::TText::Create(written));

    const TLineList first = XML::Serialize(*route);
    TLineList lines = first;
    for (int cycle = 1; cycle <= 3; ++cycle) {
        const ParsedDocument document(lines);
        ASSERT_TRUE(document.messages.empty());
        const XML::TElement* read =
            document.Element(0).FindChild("MESSUNGEN", 0)->FindChild("MESSUNG", 0);
        const auto& node = dynamic_cast<const XML::TText&>(*read->children.front().get());
        EXPECT_EQ(node.lines, written) << cycle;
        lines = XML::Serialize(document.Element(0));
        EXPECT_EQ(lines, first) << cycle;
    }
}

// Every printable ASCII character and multi-byte UTF-8 in names' values and text lines survives
// writing and reading; the characters the layout needs are written as entities.
TEST(XmlWriter, ValuesAndTextRoundTripWithEveryPrintableCharacter) {
    std::string printable;
    for (char c = ' '; c <= '~'; ++c)
        printable += c;
    const std::string utf8 = "Größe über 5 € — ✓ 𝄞";
    const std::string tricky = "&amp; &lt;&gt;&quot; &#38; & < > \" &";

    auto element = NewElement("ROUTEDATA");
    element->SetAttribute("title", printable);
    element->SetAttribute("utf8", utf8);
    element->SetAttribute("tricky", tricky);
    XML::TElement* route = AddElement(*element, "ROUTE");
    const TLineList text{printable.substr(1), utf8, tricky, "\t" + printable + "\t"};
    route->AppendChild(XML::TText::Create(text));

    const TLineList lines = XML::Serialize(*element);
    EXPECT_TRUE(lines[0].ends_with(" tricky=\"&amp;amp; &amp;lt;&amp;gt;&amp;quot; &amp;#38; "
                                   "&amp; &lt; > &quot; &amp;\">"))
        << lines[0];

    const ParsedDocument document(SplitLines(JoinLines(lines)));
    EXPECT_TRUE(document.messages.empty());
    ASSERT_EQ(document.nodes.size(), 1U);
    const XML::TElement& read = document.Element(0);
    EXPECT_EQ(read.GetAttribute("title"), printable);
    EXPECT_EQ(read.GetAttribute("utf8"), utf8);
    EXPECT_EQ(read.GetAttribute("tricky"), tricky);
    EXPECT_EQ(read.FindChild("ROUTE", 0)->TextContent(true), text);
}

// The writer looks for the first character to escape: each is found at every position.
TEST(XmlWriter, EscapesAtEveryPosition) {
    const std::pair<char, std::string> escapes[] = {{'&', "&amp;"}, {'"', "&quot;"}, {'<', "&lt;"}};
    for (std::size_t at = 0; at < 40; ++at) {
        for (const auto& [character, entity] : escapes) {
            const std::string before(at, 'x');
            const std::string after(at % 19, 'y');
            auto element = NewElement("E");
            element->SetAttribute("v", before + character + after);
            element->AppendChild(XML::TText::Create({before + character + after}));
            EXPECT_EQ(XML::Serialize(*element),
                      (TLineList{"<E v=\"" + before + entity + after + "\">",
                                 " " + before + entity + after, "</E>"}))
                << at << character;
        }
    }
}

struct OpeningBlankCase {
    const char* Label;
    TLineList Text;    // the lines of one text node under a top-level element E
    TLineList Written; // the lines between <E> and </E>
};

class XmlWriterOpeningBlank : public testing::TestWithParam<OpeningBlankCase> {};

// A tab or space that opens a text node is written as a character reference, because the
// reader skips blanks before a text node; read back, the node has its lines again. Blanks that
// open later lines are written as they are, behind the indentation that the reader takes off.
TEST_P(XmlWriterOpeningBlank, IsWrittenAsAReferenceAndReadBack) {
    const OpeningBlankCase& c = GetParam();
    auto element = NewElement("E");
    element->AppendChild(XML::TText::Create(c.Text));
    TLineList expected{"<E>"};
    expected.insert(expected.end(), c.Written.begin(), c.Written.end());
    expected.push_back("</E>");
    const TLineList lines = XML::Serialize(*element);
    EXPECT_EQ(lines, expected);

    const ParsedDocument document(SplitLines(JoinLines(lines)));
    EXPECT_TRUE(document.messages.empty());
    ASSERT_EQ(document.nodes.size(), 1U);
    const XML::TElement& read = document.Element(0);
    EXPECT_EQ(read.TextContent(true), element->TextContent(true));
    // The read node's lines: the text's lines that are not leading empty ones.
    TLineList raw;
    for (const std::string& line : c.Text)
        if (!raw.empty() || !line.empty())
            raw.push_back(line);
    ASSERT_EQ(read.children.size(), 1U);
    EXPECT_EQ(dynamic_cast<const XML::TText&>(*read.children[0].get()).lines, raw);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlWriterOpeningBlank,
    testing::Values(
        // A route that begins with an unnamed altitude point.
        OpeningBlankCase{"Tab", {"\t0\t250", "Start\t10\t255"}, {" &#9;0\t250", " Start\t10\t255"}},
        OpeningBlankCase{"Space", {" x", "y"}, {" &#32;x", " y"}},
        OpeningBlankCase{"OnlyTheFirstBlank", {"\t \tx"}, {" &#9; \tx"}},
        OpeningBlankCase{"BlanksOnly", {"\t", "  "}, {" &#9;", "   "}},
        OpeningBlankCase{"LaterLinesAsTheyAre", {"a", "\tb", " c"}, {" a", " \tb", "  c"}},
        OpeningBlankCase{"WithEscapes", {"\t&<\"", "\t<"}, {" &#9;&amp;&lt;&quot;", " \t&lt;"}},
        OpeningBlankCase{"AReferenceAsText", {"&#9;x"}, {" &amp;#9;x"}},
        // Empty lines before the first one cannot be carried; the node opens after them.
        OpeningBlankCase{"AfterEmptyLines", {"", "", "\tz"}, {" ", " ", " &#9;z"}}),
    [](const testing::TestParamInfo<OpeningBlankCase>& caseInfo) {
        return std::string(caseInfo.param.Label);
    });

// Every text node opens anew after a tag, so each one's first blank is marked.
TEST(XmlWriter, EachTextNodeMarksItsOpeningBlank) {
    auto route = NewElement("ROUTEDATA");
    route->AppendChild(XML::TText::Create({"\tvor"}));
    AddElement(*route, "ROUTE")->AppendChild(XML::TText::Create({"\t0\t5", "\t7\t6"}));
    route->AppendChild(XML::TText::Create({" nach"}));
    EXPECT_EQ(XML::Serialize(*route),
              (TLineList{"<ROUTEDATA>", " &#9;vor", " <ROUTE>", "  &#9;0\t5", "  \t7\t6",
                         " </ROUTE>", " &#32;nach", "</ROUTEDATA>"}));
    const ParsedDocument document(XML::Serialize(*route));
    EXPECT_EQ(document.Element(0).FindChild("ROUTE", 0)->TextContent(true),
              (TLineList{"\t0\t5", "\t7\t6"}));
    EXPECT_EQ(document.Element(0).TextContent(true),
              (TLineList{"\tvor", "\t0\t5", "\t7\t6", "nach"}));
}

// The fixture is read and every top-level element written again, as saving a document does;
// text between the top-level elements is not written. The result must match the golden file
// byte for byte. When a change of the layout is intended, regenerate the golden file with
//   VM_REGENERATE_GOLDEN=1 ./xml_tests --gtest_filter=XmlWriter.FixtureDocumentMatchesGoldenFile
// and review the difference before committing it.
TEST(XmlWriter, FixtureDocumentMatchesGoldenFile) {
    const std::string directory = VM_TEST_DATA_DIR "/xml/";
    const ParsedDocument document(ReadDocumentLines(directory + "Dokument.xml"));
    EXPECT_TRUE(document.messages.empty());
    TLineList lines;
    for (const std::unique_ptr<XML::TNode>& node : document.nodes) {
        if (const auto* element = dynamic_cast<const XML::TElement*>(node.get())) {
            const TLineList elementLines = XML::Serialize(*element);
            lines.insert(lines.end(), elementLines.begin(), elementLines.end());
        }
    }
    const std::string golden = directory + "Dokument.gespeichert.xml";
    ExpectMatchesGolden(JoinLines(lines), golden);
}

} // namespace
