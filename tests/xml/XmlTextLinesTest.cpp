// The lines of text nodes read from a file's bytes: views into those bytes that stay valid as
// long as any node or copy of lines needs them, lines changed in place where entities are
// decoded, and a tree read from a file that code then edits.

#include "xml/XmlTree.h"

#include "XmlTestSupport.h"
#include "xml/XmlNodeCast.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace {

const XML::TText& FirstText(const XML::TElement& element) {
    return dynamic_cast<const XML::TText&>(*element.children.front());
}

// The bytes are the tree's: a node taken out of the tree, and lines copied from a node, keep
// them alive after the reader's result, the rest of the tree and the moved-from containers are
// gone (ASan reports any view that outlives them).
TEST(XmlTextLines, ViewsOutliveTheTreeTheyWereReadWith) {
    std::unique_ptr<XML::TNode> detached;
    XML::TTextLines copied;
    {
        XML::TNodes read = XML::ParseBytes(
            "<a>\r\n <b>\r\n  eins\r\n  zwei\r\n </b>\r\n</a>\r\n<c>drei</c>\r\n", nullptr);
        XML::TNodes moved = std::move(read);
        XML::TElement& a = *AsElement(moved[0]);
        XML::TElement* b = a.FindChild("b", 0);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(FirstText(*b).lines.ViewsSource());
        detached = a.RemoveChild(b);
        copied = FirstText(*AsElement(moved[1])).lines;
    }
    EXPECT_EQ(Dump(*detached), "<b>{eins|zwei}</>");
    EXPECT_TRUE(copied.ViewsSource());
    EXPECT_EQ(copied, (TLineList{"drei"}));
    detached.reset();
    EXPECT_EQ(copied, (TLineList{"drei"}));
}

// A node's lines as the writer lays them out (the same bytes between every two lines) and in
// other layouts (mixed line breaks, indentation that differs, a line shortened in place, many
// lines) read the same through every access: index, iteration, front and back, their total
// size, copies.
TEST(XmlTextLines, LinesOfEveryLayoutReadAlike) {
    std::string manyBytes = "<a>\r\n";
    TLineList manyLines;
    for (int i = 0; i < 3000; ++i) {
        manyLines.push_back("Zeile " + std::to_string(i));
        manyBytes += " " + manyLines.back() + (i % 1000 == 999 ? "\n" : "\r\n");
    }
    manyBytes += "</a>\r\n";
    const struct {
        std::string bytes;
        TLineList lines;
    } cases[] = {
        {"<a>eins</a>", {"eins"}},
        {"<a>\r\n eins\r\n zwei\r\n drei\r\n</a>\r\n", {"eins", "zwei", "drei"}},
        {"<a>\r\n eins\r\n\r\n drei\r\n</a>\r\n", {"eins", "", "drei"}},
        {"<a>\r\n eins\n zwei\r drei\r\n</a>\r\n", {"eins", "zwei", "drei"}},
        {"<a>\r\n eins\r\nzwei\r\n   drei\r\n</a>\r\n", {"eins", "zwei", "  drei"}},
        {"<a>\r\n &lt;eins\r\n zwei\r\n drei\r\n</a>\r\n", {"<eins", "zwei", "drei"}},
        {"<a>\r\n eins\r\n zw&amp;ei\r\n drei\r\n</a>\r\n", {"eins", "zw&ei", "drei"}},
        {"<a>\r\n eins\r\n zwei\r\n dr&gt;ei</a>", {"eins", "zwei", "dr>ei"}},
        {"<a>\r\n <b>\r\n  eins\r\n  zwei\r\n </b>\r\n</a>", {"eins", "zwei"}},
        {"<a>\r\n eins\r\n zwei\r\n&lt;drei</a>", {"eins", "zwei", "<drei"}},
        {"<a>\r\n eins\r\nzwei\r\n drei\r\n vier</a>", {"eins", "zwei", "drei", "vier"}},
        {"<a>eins\r\n</a>", {"eins"}},
        {manyBytes, manyLines},
    };
    for (const auto& c : cases) {
        const XML::TNodes nodes = XML::ParseBytes(c.bytes, nullptr);
        ASSERT_EQ(nodes.size(), 1u) << c.bytes;
        const TLineList content = AsElement(nodes[0])->TextContent(false);
        EXPECT_EQ(content, c.lines) << c.bytes;
        const XML::TElement* holder = AsElement(nodes[0]);
        if (AsElement(holder->children.front().get()) != nullptr)
            holder = AsElement(holder->children.front().get());
        const XML::TTextLines& lines = FirstText(*holder).lines;
        EXPECT_TRUE(lines.ViewsSource()) << c.bytes;
        ASSERT_EQ(lines.size(), c.lines.size()) << c.bytes;
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], c.lines[i]) << c.bytes << " " << i;
        EXPECT_EQ(lines.front(), c.lines.front()) << c.bytes;
        EXPECT_EQ(lines.back(), c.lines.back()) << c.bytes;
        std::size_t total = 0;
        for (const std::string& line : c.lines)
            total += line.size();
        EXPECT_EQ(lines.TotalSize(), total) << c.bytes;
        const XML::TTextLines copy = lines;
        EXPECT_EQ(copy, c.lines) << c.bytes;
        EXPECT_EQ(copy.ToLineList(), c.lines) << c.bytes;
    }
}

// Decoding shortens a line in place: the lines after it, the lines without entities and the
// nodes around it read as they stand, and a value with entities beside them too.
TEST(XmlTextLines, LinesWithEntitiesBesideLinesWithout) {
    const ParsedDocument document = ParsedDocument::FromBytes(
        "<a>\r\n &lt;eins&gt;\r\n zwei &amp; drei\r\n vier\r\n &#9;\r\n</a>\r\n"
        "<b v=\"&quot;x&quot;\">&amp;&amp;</b><c>ohne</c>\n");
    EXPECT_TRUE(document.messages.empty());
    EXPECT_EQ(Dump(document.nodes),
              "<a>{<eins>|zwei & drei|vier|\t}</><b v=\"\"x\"\">{&&}</><c>{ohne}</>");
    for (std::size_t i = 0; i < document.nodes.size(); ++i)
        EXPECT_TRUE(FirstText(document.Element(i)).lines.ViewsSource()) << i;
    // Written and read again, the text is the same.
    const ParsedDocument again(XML::Serialize(document.Element(0)));
    EXPECT_EQ(Dump(again.nodes), "<a>{<eins>|zwei & drei|vier|\t}</>");
}

// Code edits a tree read from a file as it edits one it built: names, attributes, the lines of a
// text node (which then are owned), new and removed children; the tree writes what it holds.
TEST(XmlTextLines, EditsOfATreeReadFromAFileAreWritten) {
    ParsedDocument document = ParsedDocument::FromBytes("<ROUTEDATA title=\"alt\">\r\n"
                                                        " <ROUTE>\r\n"
                                                        "  A\t0\t1\r\n"
                                                        " </ROUTE>\r\n"
                                                        " <MESSUNGEN>\r\n"
                                                        "  <MESSUNG>\r\n"
                                                        "   1\t2\r\n"
                                                        "   3\t4\r\n"
                                                        "  </MESSUNG>\r\n"
                                                        " </MESSUNGEN>\r\n"
                                                        " <ZAEHLUNGEN>\r\n"
                                                        " </ZAEHLUNGEN>\r\n"
                                                        "</ROUTEDATA>\r\n");
    XML::TElement& route = document.Element(0);
    route.SetAttribute("title", "neu & <anders>");
    route.SetAttribute("zusatz", "1");
    XML::TElement* text = route.FindChild("ROUTE", 0);
    auto& textNode = dynamic_cast<XML::TText&>(*text->children.front());
    textNode.lines = TLineList{"\tB\t5\t6", "C\t7\t8"};
    EXPECT_FALSE(textNode.lines.ViewsSource());
    XML::TElement* measurement = route.FindChild("MESSUNGEN", 0)->FindChild("MESSUNG", 0);
    measurement->name = "MESSUNG2";
    measurement->AppendChild(XML::TText::Create({"5\t6"}));
    route.RemoveChild(route.FindChild("ZAEHLUNGEN", 0));
    EXPECT_EQ(XML::Serialize(route),
              (TLineList{"<ROUTEDATA title=\"neu &amp; &lt;anders>\" "
                         "zusatz=\"1\">",
                         " <ROUTE>", "  &#9;B\t5\t6", "  C\t7\t8", " </ROUTE>", " <MESSUNGEN>",
                         "  <MESSUNG2>", "   1\t2", "   3\t4", "   5\t6", "  </MESSUNG2>",
                         " </MESSUNGEN>", "</ROUTEDATA>"}));
}

} // namespace
