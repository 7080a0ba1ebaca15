// Input that no writer makes but a file can hold: extreme depth, floods of syntax errors, start
// tags with huge numbers of attributes. Nothing may crash, and the results stay exact.

#include "xml/XmlTree.h"

#include "XmlTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr std::size_t Depth = 1'000'000;

const XML::TElement* Descend(const XML::TElement* element, std::size_t levels) {
    for (std::size_t i = 0; i < levels && element != nullptr; ++i)
        element = element->FindChild("e", 0);
    return element;
}

// Nothing that walks, writes or destroys a tree may recurse on its depth.
TEST(XmlHostileInput, AMillionNestedStartTags) {
    std::string line;
    for (std::size_t i = 0; i < Depth; ++i)
        line += "<e>";
    ParsedDocument document({line + "tief"});
    // Cut off inside the innermost element, it says so once.
    EXPECT_EQ(document.messages, std::vector<std::string>{XML::EndInsideElementMessage("e", 0)});
    ASSERT_EQ(document.nodes.size(), 1U);
    XML::TElement& root = document.Element(0);

    const XML::TElement* deepest = Descend(&root, Depth - 1);
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(deepest->FindChild("e", 0), nullptr);
    EXPECT_EQ(root.TextContent(true), (TLineList{"tief"}));

    const TLineList written = XML::Serialize(root);
    ASSERT_EQ(written.size(), 2 * Depth + 1);
    const std::string limit(XML::MaxIndentation, ' ');
    EXPECT_EQ(written[Depth - 1], limit + "<e>");
    EXPECT_EQ(written[Depth], limit + "tief");
    EXPECT_EQ(written[Depth + 1], limit + "</e>");
    EXPECT_EQ(written.back(), "</e>");

    // A node half way down is taken out and destroyed with its subtree, then the rest below the
    // first level.
    auto* middle = const_cast<XML::TElement*>(Descend(&root, Depth / 2));
    XML::TElement* aboveMiddle = middle->parent;
    std::unique_ptr<XML::TNode> removed = aboveMiddle->RemoveChild(middle);
    ASSERT_EQ(removed.get(), middle);
    removed.reset();
    EXPECT_TRUE(aboveMiddle->children.empty());
    auto* first = const_cast<XML::TElement*>(Descend(&root, 1));
    first->ClearChildren();
    EXPECT_TRUE(root.TextContent(false).empty());
    // The document's destructor destroys what is left.
}

// Every message reaches the callback, in order, with its own position.
TEST(XmlHostileInput, AHundredThousandSyntaxErrors) {
    constexpr std::size_t Pairs = 50'000;
    TLineList lines;
    for (std::size_t i = 0; i < Pairs; ++i) {
        lines.emplace_back("<a b=c\">");
        lines.emplace_back("</z>");
    }
    const ParsedDocument document(lines);
    ASSERT_EQ(document.messages.size(), 2 * Pairs);
    for (std::size_t i = 0; i < Pairs; ++i) {
        const std::string first =
            "\" erwartet, aber c found (Zeile " + std::to_string(2 * i) + ", Spalte 7)!";
        const std::string second = "End-Tag \"</a>\" erwartet, aber \"</z>\" gefunden (Zeile " +
                                   std::to_string(2 * i + 1) + ", Spalte 5)!";
        ASSERT_EQ(document.messages[2 * i], first);
        ASSERT_EQ(document.messages[2 * i + 1], second);
    }
    EXPECT_EQ(document.nodes.size(), Pairs);
    EXPECT_EQ(Dump(*document.nodes.back()), "<a b=\"\"></>");
}

// A start tag with thousands of attributes, set, overwritten and removed again in a random order,
// gives exactly what SetAttribute gives applied one by one.
TEST(XmlHostileInput, ManyAttributesBehaveAsSetAttributeInTurn) {
    std::unique_ptr<XML::TElement> expected = XML::TElement::Create();
    std::string tag = "<a";
    uint32_t random = 12345;
    for (int i = 0; i < 5'000; ++i) {
        random = random * 1664525U + 1013904223U;
        const uint32_t pick = (random >> 8) % 800;
        // Some names are longer than 255 bytes and only differ after the cut.
        std::string name = pick % 7 == 0 ? std::string(255, 'L') + std::to_string(pick % 5)
                                         : "n" + std::to_string(pick);
        const std::string value = (random >> 20) % 5 == 0 ? "" : std::to_string(random % 1000);
        expected->SetAttribute(name, value);
        tag += " " + name + "=\"" + value + "\"";
    }
    tag += ">";
    const ParsedDocument document({tag});
    ASSERT_EQ(document.nodes.size(), 1U);
    const XML::TElement& read = document.Element(0);
    ASSERT_EQ(read.attributes.size(), expected->attributes.size());
    for (std::size_t i = 0; i < read.attributes.size(); ++i) {
        ASSERT_EQ(read.attributes[i].name, expected->attributes[i].name) << i;
        ASSERT_EQ(read.attributes[i].value, expected->attributes[i].value) << i;
    }
}

TEST(XmlHostileInput, ATagWithAHundredThousandAttributes) {
    constexpr std::size_t Count = 100'000;
    std::string tag = "<a";
    for (std::size_t i = 0; i < Count; ++i)
        tag += " n" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    tag += " n0=\"\" n1=\"neu\">";
    const ParsedDocument document({tag});
    const XML::TElement& read = document.Element(0);
    ASSERT_EQ(read.attributes.size(), Count - 1);
    EXPECT_EQ(read.attributes.front().name.str(), "n1");
    EXPECT_EQ(read.attributes.front().value, "neu");
    EXPECT_EQ(read.attributes.back().name.str(), "n" + std::to_string(Count - 1));
}

// A NUL byte in a file (a copy damaged on its way) loses nothing: the routes on both sides of
// it, and a route text with a NUL inside, read in full and are written back without it, and
// the file is not said to be incomplete.
TEST(XmlHostileInput, ANulByteBetweenAndInsideRoutesLosesNothing) {
    std::unique_ptr<XML::TElement> first = XML::TElement::Create();
    first->name = "ROUTEDATA";
    first->SetAttribute("title", "Nord");
    std::unique_ptr<XML::TElement> second = XML::TElement::Create();
    second->name = "ROUTEDATA";
    second->SetAttribute("title", "Süd");
    XML::TElement* route = second->AppendChild(XML::TElement::Create());
    route->name = "ROUTE";
    route->AppendChild(XML::TText::Create({"Start\t0\t100", "Ziel\t2500\t130"}));
    const TLineList firstLines = XML::Serialize(*first);
    const TLineList secondLines = XML::Serialize(*second);

    std::string bytes;
    for (const std::string& line : firstLines)
        bytes += line + "\r\n";
    bytes += std::string(1, '\0');
    for (const std::string& line : secondLines) {
        std::string damaged = line;
        if (line.find("Ziel") != std::string::npos)
            damaged.insert(damaged.find('\t'), 1, '\0');
        bytes += damaged + "\r\n";
    }
    const ParsedDocument document = ParsedDocument::FromBytes(bytes);
    ASSERT_EQ(document.messages.size(), 2U);
    for (const std::string& message : document.messages) {
        EXPECT_TRUE(message.starts_with("Nullbyte übergangen (Zeile ")) << message;
        EXPECT_FALSE(XML::IsEndInsideElementMessage(message)) << message;
    }
    ASSERT_EQ(document.nodes.size(), 2U);
    EXPECT_EQ(XML::Serialize(document.Element(0)), firstLines);
    EXPECT_EQ(XML::Serialize(document.Element(1)), secondLines);
}

} // namespace
