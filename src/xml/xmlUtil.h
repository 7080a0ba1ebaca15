#pragma once

// The document's own small XML object model: element and text nodes, the reader and the writer.
// While a document is open these trees are its data model.

#include "files/LineList.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A name of at most 255 bytes: assigning a longer text keeps its first 255 bytes.
class TShortString {
public:
    static constexpr std::size_t MaxLength = 255;
    TShortString() = default;
    TShortString(std::string_view text) : text_(text.substr(0, MaxLength)) {}
    TShortString& operator=(std::string_view text) {
        text_.assign(text.substr(0, MaxLength));
        return *this;
    }
    const std::string& str() const { return text_; }
    operator std::string_view() const { return text_; }
    bool empty() const { return text_.empty(); }
    std::size_t size() const { return text_.size(); }
    friend bool operator==(const TShortString& a, const TShortString& b) = default;

private:
    std::string text_;
};

class XML {
public:
    class TNode;
    class TElement;
    class TText;

    // Node kinds: the DOM's codes for element and text nodes.
    static constexpr int32_t ELEMENT_NODE = 1;
    static constexpr int32_t TEXT_NODE = 3;

    struct TAttribute {
        TShortString name;
        std::string value;
    };

    // The reader's result: top-level nodes in document order. Whoever holds the array owns them.
    using TNodes = std::vector<TNode*>;

    // Receives each syntax message of the reader, in order; reading goes on afterwards.
    using TMessageHandler = std::function<void(const std::string& message)>;

    // Reads lines into top-level nodes. `nodes` is emptied first (the nodes it held are not
    // destroyed). Never throws for any input. In values and text it turns &amp; &quot; &lt;
    // &gt; &#9; and &#32; back into characters; any other ampersand stays (xmlReader.cpp).
    static void Parse(TNodes& nodes, const TLineList& lines, const TMessageHandler& onMessage);

    // The lines of an element and its subtree: one tag per line, one space of indentation per
    // level. The element is not changed. Ampersands, double quotes and less-than signs are
    // escaped, and a tab or space that opens a text node (xmlWriter.cpp).
    static TLineList Serialize(const TElement& element);

    // Indentation stops growing at this depth. A document of the system is four levels deep;
    // without the limit a hostile tree a million levels deep would serialize to a terabyte of
    // blanks. The reader skips blanks between tags, so the limit changes nothing that is read
    // back but leading blanks of text lines, which TextContent trims anyway.
    static constexpr std::size_t MaxIndentation = 64;

    // Destroys every node of an array and empties it.
    static void DestroyNodes(TNodes& nodes);

    XML() = delete;
};

// A node. Nodes are created detached with `new` (through Create) and destroyed with `delete`;
// a node that is still attached leaves its parent's child list first. An element owns its
// children.
class XML::TNode {
public:
    virtual ~TNode();
    TNode(const TNode&) = delete;
    TNode& operator=(const TNode&) = delete;

    int32_t kind;
    TElement* parent = nullptr;

protected:
    explicit TNode(int32_t nodeKind) : kind(nodeKind) {}
};

class XML::TElement : public XML::TNode {
public:
    static TElement* Create() { return new TElement(); }
    ~TElement() override;

    // Makes the node the last child; a node of another element leaves that element first.
    void AppendChild(TNode* node);
    // Takes the node (by identity) out of the child list without destroying it; the node is then
    // detached (no parent), so it may outlive this element.
    void RemoveChild(TNode* node);
    // Destroys every child, the last first. Name and attributes stay.
    void ClearChildren();
    // The value of the attribute, or the empty string when there is none.
    std::string GetAttribute(std::string_view attributeName) const;
    // Overwrites in place, appends, or (empty value, found) removes an attribute.
    void SetAttribute(std::string_view attributeName, std::string_view value);
    // The index-th direct child element of that name, or nullptr.
    TElement* FindChild(std::string_view childName, int32_t index) const;
    // The lines of all text nodes of the subtree in document order; with trim, spaces, CR and LF
    // are cut from both ends of each line and lines left empty are dropped.
    TLineList TextContent(bool trim) const;

    TShortString name;
    std::vector<TNode*> children;
    std::vector<TAttribute> attributes;

protected:
    TElement() : TNode(ELEMENT_NODE) {}
};

class XML::TText : public XML::TNode {
public:
    // The node takes the lines over.
    static TText* Create(TLineList textLines) { return new TText(std::move(textLines)); }

    TLineList lines;

protected:
    explicit TText(TLineList textLines) : TNode(TEXT_NODE), lines(std::move(textLines)) {}
};
