#pragma once

// The document's own small XML object model: element and text nodes, the reader and the writer.
// While a document is open these trees are its data model.

#include "files/LineList.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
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
    class TTextLines;
    // The bytes a tree was read from, kept by the text nodes whose lines view into them
    // (XmlReader.cpp).
    class TSource;

    // Node kinds: the DOM's codes for element and text nodes.
    static constexpr int32_t ELEMENT_NODE = 1;
    static constexpr int32_t TEXT_NODE = 3;

    struct TAttribute {
        TShortString name;
        std::string value;
    };

    // Nodes in document order, owned by the array: an element's children, the reader's result.
    using TNodes = std::vector<std::unique_ptr<TNode>>;

    // Receives each syntax message of the reader, in order; reading goes on afterwards.
    using TMessageHandler = std::function<void(const std::string& message)>;

    // Reads lines into top-level nodes, in document order. Never throws for any input but for
    // want of memory. In values and text it turns &amp; &quot; &lt; &gt; &#9; and &#32; back into
    // characters; any other ampersand stays. A NUL byte is reported with its position and passed
    // over (XmlReader.cpp).
    static TNodes Parse(const TLineList& lines, const TMessageHandler& onMessage);
    // Reads the bytes of a file as Parse reads its lines split at CR LF, CR or LF (SplitLines),
    // with the same nodes and messages. The bytes become the tree's: its text lines are views
    // into them, which the text nodes keep alive, so the file is held in memory once.
    static TNodes ParseBytes(std::string bytes, const TMessageHandler& onMessage);
    // The message with which the reader ends when the input ends inside an element: the
    // innermost open element and the line of its start tag. It is always the last message.
    static std::string EndInsideElementMessage(const std::string& elementName, std::size_t line);
    static bool IsEndInsideElementMessage(const std::string& message);

    // The lines of an element and its subtree: one tag per line, one space of indentation per
    // level. The element is not changed. Ampersands, double quotes and less-than signs are
    // escaped, and a tab or space that opens a text node (XmlWriter.cpp).
    static TLineList Serialize(const TElement& element);
    // The same lines as file bytes, each followed by CR LF, appended to `bytes` in one pass with
    // no line list in between: what a document file holds of the element. The string is sized
    // once from the lengths in the tree and grows only for escapes.
    static void SerializeBytes(const TElement& element, std::string& bytes);
    // The same for elements one after the other, as a document file holds its routes: the string
    // is sized once for all of them.
    static void SerializeBytes(std::span<const TElement* const> elements, std::string& bytes);

    // Indentation stops growing at this depth. A document of the system is four levels deep;
    // without the limit a hostile tree a million levels deep would serialize to a terabyte of
    // blanks. The reader skips blanks between tags, so the limit changes nothing that is read
    // back but leading blanks of text lines, which TextContent trims anyway.
    static constexpr std::size_t MaxIndentation = 64;

    XML() = delete;
};

// A node. Nodes are created detached (Create) and owned through std::unique_ptr: by whoever
// created them, by an array of TNodes, or by the element they are a child of. `parent` is a
// borrowed back pointer, null while the node is detached.
// What TextContent(true) keeps of a text line: the line without the spaces, CRs and LFs at both
// ends (empty when nothing else is in it). Most lines have nothing to cut: one look at each end
// tells.
inline std::string_view TrimmedLine(std::string_view line) {
    const auto cut = [](char c) {
        constexpr uint64_t Cut =
            (uint64_t{1} << ' ') | (uint64_t{1} << '\r') | (uint64_t{1} << '\n');
        const auto byte = static_cast<unsigned char>(c);
        return byte <= ' ' && ((Cut >> byte) & 1) != 0;
    };
    if (line.empty() || (!cut(line.front()) && !cut(line.back())))
        return line;
    std::size_t begin = 0;
    std::size_t end = line.size();
    while (begin < end && cut(line[begin]))
        ++begin;
    while (end > begin && cut(line[end - 1]))
        --end;
    return line.substr(begin, end - begin);
}

class XML::TNode {
public:
    virtual ~TNode() = default;
    TNode(const TNode&) = delete;
    TNode& operator=(const TNode&) = delete;

    int32_t kind;
    TElement* parent = nullptr;

protected:
    explicit TNode(int32_t nodeKind) : kind(nodeKind) {}
};

class XML::TElement : public XML::TNode {
public:
    static std::unique_ptr<TElement> Create() { return std::unique_ptr<TElement>(new TElement()); }
    // Destroys the subtree without recursion on its depth (ClearChildren).
    ~TElement() override;

    // Makes the detached node the last child and returns it, now owned by this element (null
    // for null).
    template <class TKind> TKind* AppendChild(std::unique_ptr<TKind> node) {
        TKind* appended = node.get();
        Adopt(std::move(node));
        return appended;
    }
    // Takes the node (by identity) out of the child list and hands it over detached (no parent),
    // so it may outlive this element; null when it is no child of this element.
    std::unique_ptr<TNode> RemoveChild(TNode* node);
    // Destroys every child, the last first, without recursion on the depth of the subtree. Name
    // and attributes stay.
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
    TNodes children;
    std::vector<TAttribute> attributes;

protected:
    TElement() : TNode(ELEMENT_NODE) {}

private:
    void Adopt(std::unique_ptr<TNode> node);
};

// The lines of a text node, each a string view. Lines that the reader takes from a file are views
// into the file's bytes (TSource), which the lines share and keep alive; lines that code sets are
// owned, one std::string each. Either way a line stays valid until the lines are assigned anew or
// destroyed, however the node moves.
//
// The views lie in memory that the source owns, in one of two forms, offsets counted from the
// start of the node's first line. Where the same number of bytes (the line break and the writer's
// indentation) stands between every two lines, as in a text the writer laid out, each line costs
// four bytes: the offset of its end, behind one word for the line before the first (minus the
// gap, so that line i runs from ends[i] + gap to ends[i + 1]). Otherwise each line costs eight
// bytes: the offset and the length of the line.
class XML::TTextLines {
public:
    class const_iterator;
    using iterator = const_iterator;
    using value_type = std::string_view;
    using size_type = std::size_t;

    // The form of the views of a source.
    enum class TForm : uint8_t {
        // Two words a line: offset and length.
        Pairs,
        // One word a line after the first word: the line ends, `gap` bytes apart from the next
        // line's start.
        Ends,
    };

    TTextLines() = default;
    explicit TTextLines(TLineList lines) : owned_(std::move(lines)) {}
    // Views of a source: `count` lines as `words` place them after `base`, in the given form.
    TTextLines(std::shared_ptr<const TSource> source, const char* base, const uint32_t* words,
               std::size_t count, TForm form, uint32_t gap)
        : source_(std::move(source)), base_(base), words_(words), count_(count), gap_(gap),
          form_(form) {}

    TTextLines& operator=(TLineList lines) {
        *this = TTextLines(std::move(lines));
        return *this;
    }

    std::size_t size() const { return source_ ? count_ : owned_.size(); }
    bool empty() const { return size() == 0; }
    std::string_view operator[](std::size_t index) const {
        if (source_) {
            if (form_ == TForm::Ends) {
                // Unsigned arithmetic: the first line begins at 0, the word before it being
                // minus the gap.
                const uint32_t begin = words_[index] + gap_;
                return std::string_view(base_ + begin, words_[index + 1] - begin);
            }
            return std::string_view(base_ + words_[2 * index], words_[2 * index + 1]);
        }
        return owned_[index];
    }
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size() - 1]; }
    const_iterator begin() const;
    const_iterator end() const;

    // The bytes of all lines together; without a walk over the lines where they are line ends.
    std::size_t TotalSize() const;
    // Whether the lines are views into the bytes that a tree was read from.
    bool ViewsSource() const { return source_ != nullptr; }
    // The lines as strings of their own.
    TLineList ToLineList() const;

    friend bool operator==(const TTextLines& a, const TTextLines& b);
    friend bool operator==(const TTextLines& a, const TLineList& b);

private:
    std::shared_ptr<const TSource> source_; // null: the lines are owned_
    const char* base_ = nullptr;
    const uint32_t* words_ = nullptr;
    std::size_t count_ = 0;
    uint32_t gap_ = 0;
    TForm form_ = TForm::Pairs;
    TLineList owned_;
};

class XML::TTextLines::const_iterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    const_iterator() = default;
    const_iterator(const TTextLines* lines, std::size_t index) : lines_(lines), index_(index) {}

    std::string_view operator*() const { return (*lines_)[index_]; }
    std::string_view operator[](difference_type n) const {
        return (*lines_)[static_cast<std::size_t>(static_cast<difference_type>(index_) + n)];
    }
    const_iterator& operator++() {
        ++index_;
        return *this;
    }
    const_iterator operator++(int) {
        const_iterator before = *this;
        ++index_;
        return before;
    }
    const_iterator& operator--() {
        --index_;
        return *this;
    }
    const_iterator operator--(int) {
        const_iterator before = *this;
        --index_;
        return before;
    }
    const_iterator& operator+=(difference_type n) {
        index_ = static_cast<std::size_t>(static_cast<difference_type>(index_) + n);
        return *this;
    }
    const_iterator& operator-=(difference_type n) { return *this += -n; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
        return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
        return a.index_ == b.index_;
    }
    friend std::strong_ordering operator<=>(const const_iterator& a, const const_iterator& b) {
        return a.index_ <=> b.index_;
    }

private:
    const TTextLines* lines_ = nullptr;
    std::size_t index_ = 0;
};

inline XML::TTextLines::const_iterator XML::TTextLines::begin() const {
    return const_iterator(this, 0);
}

inline XML::TTextLines::const_iterator XML::TTextLines::end() const {
    return const_iterator(this, size());
}

class XML::TText : public XML::TNode {
public:
    // The node takes the lines over.
    static std::unique_ptr<TText> Create(TLineList textLines) {
        return std::unique_ptr<TText>(new TText(std::move(textLines)));
    }

    TTextLines lines;

protected:
    explicit TText(TLineList textLines) : TNode(TEXT_NODE), lines(std::move(textLines)) {}
};
