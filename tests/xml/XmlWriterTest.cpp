// The writer, and reader and writer together: layout, escapes, and a fixture document read and
// written again against its golden file.

#include "xml/XmlTree.h"

#include "DocumentLines.h"
#include "TestFiles.h"
#include "XmlTestSupport.h"
#include "files/SafeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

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

// The file bytes of a tree written the way the writer always wrote them: a line list, one tag
// or text line per entry (indentation one space a level up to the limit, the escapes and the
// opening blank's reference), then every line followed by CR LF. Kept here as the reference the
// one-pass byte writer is held to; recursive, for the test's trees of moderate depth.
void ReferenceLines(const XML::TElement& element, std::size_t depth, TLineList& lines) {
    const auto escaped = [](std::string_view text) {
        std::string out;
        for (const char c : text) {
            if (c == '&')
                out += "&amp;";
            else if (c == '"')
                out += "&quot;";
            else if (c == '<')
                out += "&lt;";
            else
                out += c;
        }
        return out;
    };
    const std::string indent(std::min(depth, XML::MaxIndentation), ' ');
    std::string start = indent + "<" + element.name.str();
    for (const XML::TAttribute& attribute : element.attributes)
        start += " " + attribute.name.str() + "=\"" + escaped(attribute.value) + "\"";
    lines.push_back(start + ">");
    const std::string childIndent(std::min(depth + 1, XML::MaxIndentation), ' ');
    for (const std::unique_ptr<XML::TNode>& child : element.children) {
        if (const auto* childElement = dynamic_cast<const XML::TElement*>(child.get())) {
            ReferenceLines(*childElement, depth + 1, lines);
            continue;
        }
        bool opening = true;
        for (std::string_view line : dynamic_cast<const XML::TText&>(*child).lines) {
            std::string reference;
            if (opening && (line.starts_with('\t') || line.starts_with(' '))) {
                reference = line.front() == '\t' ? "&#9;" : "&#32;";
                line.remove_prefix(1);
            }
            lines.push_back(childIndent + reference + escaped(line));
            opening = opening && line.empty() && reference.empty();
        }
    }
    lines.push_back(indent + "</" + element.name.str() + ">");
}

std::string ReferenceBytes(const XML::TElement& element) {
    TLineList lines;
    ReferenceLines(element, 0, lines);
    return JoinLines(lines);
}

std::string SerializedBytes(const XML::TElement& element) {
    std::string bytes;
    XML::SerializeBytes(element, bytes);
    return bytes;
}

// A tree of random shape: names and values from a small alphabet rich in what needs an escape,
// text nodes of zero to many lines (empty ones, opening blanks, long ones), empty elements, and
// now and then a chain deeper than the indentation limit.
std::unique_ptr<XML::TElement> RandomTree(std::mt19937& random) {
    const std::string alphabet = "ab &\"<>\t;#9x\xc3\xa4";
    const auto text = [&](std::size_t maxLength) {
        std::string out(std::uniform_int_distribution<std::size_t>(0, maxLength)(random), ' ');
        for (char& c : out)
            c = alphabet[std::uniform_int_distribution<std::size_t>(0,
                                                                    alphabet.size() - 1)(random)];
        return out;
    };
    const auto chance = [&](int percent) {
        return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };
    auto root = NewElement("R");
    std::vector<XML::TElement*> open{root.get()};
    for (int step = 0; step < 60; ++step) {
        XML::TElement& parent =
            *open[std::uniform_int_distribution<std::size_t>(0, open.size() - 1)(random)];
        if (chance(35)) {
            TLineList lines(
                std::uniform_int_distribution<std::size_t>(0, chance(10) ? 300 : 4)(random));
            for (std::string& line : lines)
                line = text(chance(5) ? 5000 : 12);
            parent.AppendChild(XML::TText::Create(std::move(lines)));
        } else if (chance(5)) {
            XML::TElement* deep = &parent;
            for (std::size_t depth = 0; depth < XML::MaxIndentation + 3; ++depth)
                deep = AddElement(*deep, "t");
            deep->AppendChild(XML::TText::Create({text(8), text(8)}));
        } else {
            XML::TElement* child = AddElement(parent, chance(50) ? "E" : "LANGERNAME");
            for (int a = std::uniform_int_distribution<int>(0, 3)(random); a > 0; --a)
                child->SetAttribute("a" + std::to_string(a), text(chance(5) ? 3000 : 10));
            open.push_back(child);
        }
    }
    return root;
}

TEST(XmlWriterBytes, AreTheLinesOfTheLineWriterEachEndedByCrLf) {
    std::mt19937 random(20240517);
    for (int tree = 0; tree < 200; ++tree) {
        const std::unique_ptr<XML::TElement> root = RandomTree(random);
        const std::string bytes = SerializedBytes(*root);
        ASSERT_EQ(bytes, ReferenceBytes(*root)) << "tree " << tree;
        ASSERT_EQ(bytes, JoinLines(XML::Serialize(*root))) << "tree " << tree;
    }
}

TEST(XmlWriterBytes, SmallCasesMatchTheLineWriter) {
    const auto single = [](std::unique_ptr<XML::TElement> element) { return element; };
    std::vector<std::unique_ptr<XML::TElement>> cases;
    cases.push_back(single(NewElement("A")));
    {
        auto a = NewElement("A");
        a->SetAttribute("v", "&\"<&\"<");
        a->AppendChild(XML::TText::Create({"", "", " ", "\tx", "<&>\"", ""}));
        AddElement(*a, "B")->AppendChild(XML::TText::Create({"\t", " "}));
        a->AppendChild(XML::TText::Create({}));
        cases.push_back(std::move(a));
    }
    {
        // An escape at the very end of a long text, past the room the estimate made.
        auto a = NewElement("A");
        a->AppendChild(XML::TText::Create({std::string(100000, 'x') + std::string(1000, '&')}));
        a->SetAttribute("w", std::string(70000, '"'));
        cases.push_back(std::move(a));
    }
    for (const std::unique_ptr<XML::TElement>& element : cases)
        EXPECT_EQ(SerializedBytes(*element), ReferenceBytes(*element)) << Dump(*element);
}

TEST(XmlWriterBytes, AppendToWhatTheStringHolds) {
    auto a = NewElement("A");
    a->AppendChild(XML::TText::Create({"x"}));
    std::string bytes = "vorher";
    XML::SerializeBytes(*a, bytes);
    XML::SerializeBytes(*a, bytes);
    EXPECT_EQ(bytes, "vorher<A>\r\n x\r\n</A>\r\n<A>\r\n x\r\n</A>\r\n");
}

// The files under tests/data, read from their bytes as a document is opened (lines that view the
// file) and from their lines: the byte writer gives the reference bytes, and for the fixture the
// golden file.
TEST(XmlWriterBytes, MatchTheLineWriterOnTheTestFiles) {
    std::vector<std::filesystem::path> files{VM_TEST_DATA_DIR "/xml/Dokument.xml"};
    for (const auto& entry : std::filesystem::directory_iterator(VM_TEST_DATA_DIR "/document"))
        files.push_back(entry.path());
    for (const std::filesystem::path& file : files) {
        const ParsedDocument fromBytes = ParsedDocument::FromBytes(FileBytes(file));
        const ParsedDocument fromLines(ReadDocumentLines(file.string()));
        for (const ParsedDocument* document : {&fromBytes, &fromLines}) {
            std::string bytes;
            std::string reference;
            for (const std::unique_ptr<XML::TNode>& node : document->nodes) {
                if (const auto* element = dynamic_cast<const XML::TElement*>(node.get())) {
                    XML::SerializeBytes(*element, bytes);
                    reference += ReferenceBytes(*element);
                }
            }
            EXPECT_EQ(bytes, reference) << file;
            if (file.filename() == "Dokument.xml")
                ExpectMatchesGolden(bytes, VM_TEST_DATA_DIR "/xml/Dokument.gespeichert.xml");
        }
    }
}

} // namespace
