// The reader: the tree it builds, its messages with their exact texts, lines and columns.

#include "xml/XmlTree.h"

#include "XmlTestSupport.h"
#include "files/SafeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Feeds small documents to the reader and compares the result with a compact dump and an exact
// list of messages. A ReadCase holds one input with both expectations; the instantiations below
// hand their cases to XmlReaderCases, whose two tests read each case once as lines and once as
// file bytes. The plain tests after them build their inputs in code, for what a fixed table cannot
// state well: every position in a line, a null handler, parent pointers and whole files split into
// lines.
struct ReadCase {
    const char* label;
    // The lines carry no line end of their own. A "\n" inside one is therefore a character within
    // that line and does not start a new one.
    TLineList lines;
    // An element shows as its start tag, its content and a nameless "</>"; a text node shows in
    // braces with its lines joined by "|". The lines "<a>te" and "xt</a>" thus give
    // "<a>{te|xt}</>". Values and text appear decoded and unescaped, so a quote inside a value
    // stands there bare.
    std::string tree; // Dump of the top-level nodes
    // In the order of reporting. An empty list is an expectation too: the input must be read
    // without any message.
    std::vector<std::string> messages;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadCase. Without it a failing case would be printed as the raw bytes of the struct instead of
// its label.
void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.label;
}

// Needs no state of its own: each test builds its document afresh from the parameter. A case added
// to any of the instantiations runs through both tests below.
class XmlReaderCases : public testing::TestWithParam<ReadCase> {};

// Both comparisons are of whole values, so a surplus node, a message too many or two messages in
// the wrong order fail just as a wrong text does.
TEST_P(XmlReaderCases, BuildsTheTreeAndReportsTheMessages) {
    const ReadCase& c = GetParam();
    const ParsedDocument document(c.lines);
    EXPECT_EQ(Dump(document.nodes), c.tree);
    EXPECT_EQ(document.messages, c.messages);
}

// A file of the lines, with any of the line ends, reads from its bytes as the lines read: the
// same tree and the same messages with the same positions. (Lines that hold a CR or LF
// themselves are no file's lines.)
TEST_P(XmlReaderCases, ReadsTheSameFromTheFileBytes) {
    // The expectations are those of the test above, unchanged. Positions are part of the messages,
    // so a line end that counted twice, or not at all, would show up as a wrong line number.
    const ReadCase& c = GetParam();
    for (const std::string& line : c.lines) {
        // Written to a file, such a character would itself end a line and shift all later
        // positions, so the expectations would no longer apply. The return leaves the whole test,
        // which then passes without having compared anything; the case "a line feed inside a line
        // is skipped but counted as a column" ends here.
        if (line.find_first_of("\r\n") != std::string::npos)
            return;
    }
    // The lone CR counts as a line end as well. The elements are literals, each turned into a
    // std::string of its own for the round.
    for (const std::string lineEnd : {"\r\n", "\n", "\r"}) {
        std::string bytes;
        // The last line gets a line end too, also where the input breaks off inside a tag. That
        // final line end must add neither text nor a message.
        for (const std::string& line : c.lines)
            bytes += line + lineEnd;
        const ParsedDocument document = ParsedDocument::FromBytes(bytes);
        // PrintToString writes the line end with escapes, so a failure shows "\r\n" readably and
        // tells which of the three rounds it was.
        EXPECT_EQ(Dump(document.nodes), c.tree) << testing::PrintToString(lineEnd);
        EXPECT_EQ(document.messages, c.messages) << testing::PrintToString(lineEnd);
    }
}

// The two lengths lie on either side of the cut: a start tag with Name300 yields an element called
// Name255. The end tag's name is compared and reported uncut, so the pair does not match. Its ">"
// is character 2 + 300 + 1 = 303 of the line, hence column 304 in the message.
const std::string Name255(255, 'n');
const std::string Name300(300, 'n');

// googletest accepts only letters, digits and underscores in a parameter name and wants it unique
// within an instantiation. "an empty tag <> is skipped" becomes "an_empty_tag____is_skipped", so
// two labels of one instantiation that differ only in punctuation would collide.
std::string CaseName(const testing::TestParamInfo<ReadCase>& info) {
    std::string name;
    for (const char c : std::string(info.param.label))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// Columns count from 1 and name the character after the offending one; lines count from 0.
INSTANTIATE_TEST_SUITE_P(
    Layout, XmlReaderCases,
    testing::Values(
        ReadCase{"empty input", {}, "", {}},
        ReadCase{"blank lines only", {"", "   ", "\t", ""}, "", {}},
        ReadCase{"two elements with text between them",
                 {"<a>", " <b>", " </b>", "</a>", "zwischen", "<c>", " <d>", " </d>", "</c>"},
                 "<a><b></></>{zwischen}<c><d></></>",
                 {}},
        // The end tag's indentation belongs to the layout, and so does the writer's indentation
        // of the later text lines: the text reads back as it was written.
        ReadCase{"text at depth 2 without the layout's blanks",
                 {"<a>", " <b>", "  <c>", "   Text", "    zwei", "  </c>", " </b>", "</a>"},
                 "<a><b><c>{Text| zwei}</></></>",
                 {}},
        ReadCase{"leading blanks of the first text line, and the indentation of later ones",
                 {"<a>   erste", "  \tzweite</a>"},
                 "<a>{erste| \tzweite}</>",
                 {}},
        ReadCase{"empty values and a repeated name",
                 {"<a x=\"\" y=\"x\" y=\"y\" z=\"1\" z=\"\">", "</a>"},
                 "<a x=\"\" y=\"y\"></>",
                 {}},
        ReadCase{"a value over two lines holds a CR",
                 {"<a v=\"eins", "  zwei\">", "</a>"},
                 "<a v=\"eins\r  zwei\"></>",
                 {}},
        ReadCase{"blanks inside an attribute name and an end tag",
                 {"<x a b=\"1\">", "< / x >"},
                 "<x ab=\"1\"></>",
                 {}},
        ReadCase{
            "a slash before > keeps the element open",
            {"<a/>", "<b />", "<c>"},
            "<a/><b><c></></></>",
            {"Die Datei endet innerhalb des Elements \"c\" aus Zeile 2; sie ist unvollständig!"}},
        ReadCase{"an empty tag <> is skipped", {"<>", "< >", "<a></a>"}, "<a></>", {}},
        // A file cut off inside an element says so once, naming the innermost open element.
        ReadCase{
            "an unclosed element ends with the input and a message",
            {"<a>", " <b>", " Text"},
            "<a><b>{Text}</></>",
            {"Die Datei endet innerhalb des Elements \"b\" aus Zeile 1; sie ist unvollständig!"}},
        ReadCase{
            "input ending inside tags",
            {"<a x=\"1\" y=\"offen", ""},
            "<a x=\"1\"></>",
            {"Die Datei endet innerhalb des Elements \"a\" aus Zeile 0; sie ist unvollständig!"}},
        ReadCase{
            "input ending after the first character of a name",
            {"<a><u"},
            "<a><u></></>",
            {"Die Datei endet innerhalb des Elements \"u\" aus Zeile 0; sie ist unvollständig!"}},
        ReadCase{"an end tag of another name closes the innermost element",
                 {"<a>", "</b>", "</c>"},
                 "<a></>",
                 {"End-Tag \"</a>\" erwartet, aber \"</b>\" gefunden (Zeile 1, Spalte 5)!",
                  "End-Tag \"c\" gefunden, der zu keinem Element gehört (Zeile 2, Spalte 5)!"}},
        ReadCase{"a nested end tag of another name",
                 {"<a>", " <b>", " </a>", "</a>"},
                 "<a><b></></>",
                 {"End-Tag \"</b>\" erwartet, aber \"</a>\" gefunden (Zeile 2, Spalte 6)!"}},
        ReadCase{"a blank between = and the double quote",
                 {"<x a= \"v\">", "</x>"},
                 "<x a=\"\"></>",
                 {"\" erwartet, aber   found (Zeile 0, Spalte 7)!",
                  "Ungültiges Zeichen entdeckt (Zeile 0, Spalte 10)!"}},
        ReadCase{
            "an unquoted value collects up to the next double quote",
            {"<a b=c>", "Text", "</a>"},
            "<a></>",
            {"\" erwartet, aber c found (Zeile 0, Spalte 7)!",
             "Die Datei endet innerhalb des Elements \"a\" aus Zeile 0; sie ist unvollständig!"}},
        ReadCase{"a line end after = shows as CR with the next line's position",
                 {"<a b=", "\"v\">", "</a>"},
                 "<a b=\"\"></>",
                 {"\" erwartet, aber \r found (Zeile 1, Spalte 1)!",
                  "Ungültiges Zeichen entdeckt (Zeile 1, Spalte 4)!"}},
        ReadCase{"= without a name and a stray double quote",
                 {"<a =\"x\">", "</a>"},
                 "<a></>",
                 {"Ungültiges Zeichen entdeckt (Zeile 0, Spalte 5)!",
                  "Ungültiges Zeichen entdeckt (Zeile 0, Spalte 6)!",
                  "Ungültiges Zeichen entdeckt (Zeile 0, Spalte 8)!"}},
        ReadCase{"a name longer than 255 bytes is cut and then differs from its end tag",
                 {"<" + Name300 + ">", "</" + Name300 + ">"},
                 "<" + Name255 + "></>",
                 {"End-Tag \"</" + Name255 + ">\" erwartet, aber \"</" + Name300 +
                  ">\" gefunden (Zeile 1, Spalte 304)!"}},
        ReadCase{"a line feed inside a line is skipped but counted as a column",
                 {"<a>x\ny\n</b>"},
                 "<a>{xy}</>",
                 {"End-Tag \"</a>\" erwartet, aber \"</b>\" gefunden (Zeile 0, Spalte 12)!"}},
        ReadCase{"a greater-than sign in text and attribute values",
                 {"<a v=\"1 > 0\">1 > 0</a>"},
                 "<a v=\"1 > 0\">{1 > 0}</>",
                 {}},
        ReadCase{"UTF-8 passes as bytes",
                 {"<Straße Höhe=\"310 m ü. NN\">Kreuzung Süd</Straße>"},
                 "<Straße Höhe=\"310 m ü. NN\">{Kreuzung Süd}</>",
                 {}}),
    CaseName);

// Stands in for "\0" in a literal, which would end the text when a std::string is made from it as
// a C string, and which swallows octal digits that follow. One byte replaces one byte, so columns
// can be counted on the literal as written. A case built with it cannot contain a real @.
std::string WithNul(std::string_view text) {
    std::string withNul(text);
    std::replace(withNul.begin(), withNul.end(), '@', '\0');
    return withNul;
}

// The line counts from 0, and the column is one past the NUL, which takes up a column itself. In "
// A\t0\t1@" the NUL is the seventh character, each tab counting as one, so the case expects
// NulAt(1, 8).
std::string NulAt(std::size_t line, std::size_t column) {
    return "Nullbyte übergangen (Zeile " + std::to_string(line) + ", Spalte " +
           std::to_string(column) + ")!";
}

// A NUL byte (written @ here) is no character of a document: each is reported and passed over,
// and the reading goes on, so nothing after it is lost and a NUL in a closed element leaves the
// file complete.
INSTANTIATE_TEST_SUITE_P(
    NulBytes, XmlReaderCases,
    testing::Values(
        ReadCase{"between two routes",
                 {"<ROUTEDATA title=\"1\">", "</ROUTEDATA>", WithNul("@"),
                  "<ROUTEDATA title=\"2\">", "</ROUTEDATA>"},
                 "<ROUTEDATA title=\"1\"></><ROUTEDATA title=\"2\"></>",
                 {NulAt(2, 2)}},
        ReadCase{"inside a route text",
                 {"<ROUTE>", WithNul(" A\t0\t1@"), WithNul(" B@\t5\t2"), "</ROUTE>"},
                 "<ROUTE>{A\t0\t1|B\t5\t2}</>",
                 {NulAt(1, 8), NulAt(2, 4)}},
        ReadCase{"in text before a tag, then the input ends inside another element",
                 {"<a>te", WithNul("xt@<b>"), "<c>"},
                 "<a>{te|xt}<b><c></></></>",
                 {NulAt(1, 4), "Die Datei endet innerhalb des Elements \"c\" aus Zeile 2; sie ist "
                               "unvollständig!"}},
        ReadCase{"several in a row, and at the start of a line before its indentation",
                 {"<a>", " <b>", WithNul("  x@@@y"), WithNul("@  z"), " </b>", "</a>"},
                 "<a><b>{xy|z}</></>",
                 {NulAt(2, 5), NulAt(2, 6), NulAt(2, 7), NulAt(3, 2)}},
        ReadCase{"after a line feed inside a line",
                 {WithNul("<a>x\n@y</a>")},
                 "<a>{xy}</>",
                 {NulAt(0, 7)}},
        ReadCase{"inside the names of tags and attributes",
                 {WithNul("<RO@UTE ti@tle=\"T\">"), WithNul("</ROUT@E>")},
                 "<ROUTE title=\"T\"></>",
                 {NulAt(0, 5), NulAt(0, 12), NulAt(1, 8)}},
        ReadCase{"right after = and inside a value",
                 {WithNul("<a b=@\"x@y\">"), "</a>"},
                 "<a b=\"xy\"></>",
                 {NulAt(0, 7), NulAt(0, 10)}},
        ReadCase{"between tags and opening a text node",
                 {WithNul("<a>@<b>@Text</b>@</a>")},
                 "<a><b>{Text}</></>",
                 {NulAt(0, 5), NulAt(0, 9), NulAt(0, 18)}},
        ReadCase{"at the end of a name that the input ends",
                 {WithNul("<a><unfertig@")},
                 "<a><unfertig></></>",
                 {NulAt(0, 14),
                  "Die Datei endet innerhalb des Elements \"unfertig\" aus Zeile 0; sie ist "
                  "unvollständig!"}}),
    CaseName);

// The four entities and the references &#9; and &#32; come back as characters in attribute
// values and text, once each and only when complete within a line; every other ampersand stays.
INSTANTIATE_TEST_SUITE_P(
    Entities, XmlReaderCases,
    testing::Values(
        ReadCase{"in an attribute value",
                 {"<a t=\"x &amp; &quot;y&quot; &lt;z&gt; &apos; & &amp &#38;\">", "</a>"},
                 "<a t=\"x & \"y\" <z> &apos; & &amp &#38;\"></>",
                 {}},
        ReadCase{"in text, decoded once",
                 {"<a>&lt;b&gt; &amp;amp; R&D &AMP;</a>"},
                 "<a>{<b> &amp; R&D &AMP;}</>",
                 {}},
        ReadCase{"split across a line end in text",
                 {"<a>x &am", "p; y&lt", ";</a>"},
                 "<a>{x &am|p; y&lt|;}</>",
                 {}},
        ReadCase{"split across a line end in a value",
                 {"<a v=\"&am", "p;\">", "</a>"},
                 "<a v=\"&am\rp;\"></>",
                 {}},
        ReadCase{
            "not in names", {"<a&amp; b&lt;=\"1\">", "</a&amp;>"}, "<a&amp; b&lt;=\"1\"></>", {}},
        ReadCase{"the references of a tab and a space, and no other",
                 {"<a v=\"&#9;x&#32;y &#09; &#x9; &#10; &#32 &#38;\">", "</a>"},
                 "<a v=\"\tx y &#09; &#x9; &#10; &#32 &#38;\"></>",
                 {}},
        // The writer marks a blank that opens a text node this way; the blanks after it and at
        // the start of later lines are the node's own.
        ReadCase{"a text node opening with a tab or a space",
                 {"<a>", "  &#9;0\t5", "  \tB\t10\t3", " </a>", "<b>&#32; \tx</b>"},
                 "<a>{\t0\t5| \tB\t10\t3}</><b>{  \tx}</>",
                 {}},
        ReadCase{"decoded once", {"<a>&amp;#9;&#9;</a>"}, "<a>{&#9;\t}</>", {}}),
    CaseName);

// Text is scanned in runs; whatever ends a run of text (an entity, a line feed inside a line, a
// NUL, a line end) must be found at every position of a line.
TEST(XmlReader, TextRunsEndAtEveryPosition) {
    // The run before the interruption takes every length from 0 to 39. At 0 the interrupting
    // character is the first of the text node.
    for (std::size_t at = 0; at < 40; ++at) {
        const std::string before(at, 'x');
        // Text must follow the interruption, so that a scan resuming one character too early or
        // too late changes the dump.
        const std::string after(20, 'y');
        const ParsedDocument entity({"<a>" + before + "&amp;" + after + "</a>"});
        EXPECT_EQ(Dump(entity.nodes), "<a>{" + before + "&" + after + "}</>") << at;
        // This line feed sits inside a single line, so both halves join without the "|" of a line
        // break.
        const ParsedDocument lineFeed({"<a>" + before + "\n" + after + "</a>"});
        EXPECT_EQ(Dump(lineFeed.nodes), "<a>{" + before + after + "}</>") << at;
        // The NUL is added as a one-character string, since the literal "\0" would append nothing.
        const ParsedDocument nul({"<a>" + before + std::string(1, '\0') + after + "</a>"});
        EXPECT_EQ(Dump(nul.nodes), "<a>{" + before + after + "}</>") << at;
        // Three characters of "<a>" and the x's come first, which puts the NUL in column at + 4;
        // the message names the one after it. With at = 2 the NUL is in column 6 and the message
        // says 7.
        EXPECT_EQ(nul.messages, std::vector<std::string>{NulAt(0, at + 5)}) << at;
        // A true line end, which does show as "|". It comes after at + 20 characters of text, so
        // this input covers runs of 20 to 59 characters.
        const ParsedDocument twoLines({"<a>" + before + after, before + "</a>"});
        // A last line of blanks alone (here an empty one) is the layout's, not the text's.
        EXPECT_EQ(Dump(twoLines.nodes),
                  "<a>{" + before + after + (at == 0 ? std::string() : "|" + before) + "}</>")
            << at;
    }
}

// A null handler must neither stop the reading nor change the tree. The input has a stray end tag,
// an unquoted value, a stray double quote and a wrong end tag. The c after = is dropped as the
// offending character, and the value then runs to the next double quote, which leaves the single
// blank.
TEST(XmlReader, GoesOnWithoutAMessageHandler) {
    const XML::TNodes nodes = XML::Parse({"</x>", "<a b=c \"\">", "</y>"}, nullptr);
    EXPECT_EQ(Dump(nodes), "<a b=\" \"></>");
}

TEST(XmlReader, TopLevelTextAndElementsKeepDocumentOrderWithParents) {
    const ParsedDocument document({"vorher", "<a>", " <b>innen</b>", "</a>", "nachher"});
    // Asserted, not expected: the accesses by index below would run past the end if a node were
    // absent.
    ASSERT_EQ(document.nodes.size(), 3U);
    EXPECT_EQ(document.nodes[0]->kind, XML::TEXT_NODE);
    EXPECT_EQ(document.nodes[1]->kind, XML::ELEMENT_NODE);
    EXPECT_EQ(document.nodes[2]->kind, XML::TEXT_NODE);
    // Nodes at the top level have no parent, text and elements alike; only what lies inside an
    // element points to one.
    for (const std::unique_ptr<XML::TNode>& node : document.nodes)
        EXPECT_EQ(node->parent, nullptr);
    const XML::TElement& a = document.Element(1);
    const XML::TElement* b = a.FindChild("b", 0);
    // Has to end the test on null, as the next lines dereference b.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->parent, &a);
    EXPECT_EQ(b->children.front()->parent, b);
    // The text belongs to b, not to a itself, so finding it from a shows that the argument true
    // takes in the text of descendants.
    EXPECT_EQ(a.TextContent(true), (TLineList{"innen"}));
}

} // namespace

// Goes through SplitLines and the constructor from lines, where the byte test above uses
// FromBytes.
TEST(XmlReader, CrLfAndLfFilesReadAlike) {
    const std::string lf =
        "<ROUTEDATA title=\"x\">\n <ROUTE>\n  A\t0\t1\n </ROUTE>\n</ROUTEDATA>\n";
    std::string crlf;
    // Turns each LF into CR LF and copies every other character, so the two inputs differ in
    // nothing but their line ends.
    for (const char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const ParsedDocument fromLf(SplitLines(lf));
    const ParsedDocument fromCrLf(SplitLines(crlf));
    EXPECT_EQ(Dump(fromLf.nodes), Dump(fromCrLf.nodes));
    // Equal dumps alone would also pass if both readings were wrong in the same way, so one of
    // them is held against the literal tree. A CR left at the end of a line would show in the
    // route text.
    EXPECT_EQ(Dump(fromLf.nodes), "<ROUTEDATA title=\"x\"><ROUTE>{A\t0\t1}</></>");
}
