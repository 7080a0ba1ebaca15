// The writer: one tag per line, one space of indentation per level, attributes in double quotes.
//
// Characters that the reader could not take back as they stand are escaped:
// - a double quote, a less-than sign and an ampersand, in attribute values and text alike, as
//   &quot;, &lt; and &amp;: a double quote would end a value, a less-than sign would open a tag
//   inside text, and an ampersand could start one of the escapes;
// - a tab or space that opens a text node, the first character of its first line, as the
//   character reference &#9; or &#32;: the reader skips the blanks before a text node. (Empty
//   lines before it are skipped with the blanks and cannot be carried, so a node that begins
//   with empty lines opens with its first line that is not empty.) Blanks at the start of later
//   lines need no escape, since the reader keeps them.
// The reader turns exactly these back into characters (and &gt; too).
//
// One walk of the tree writes either form of the result: a list with a string per line
// (Serialize) or the file bytes in one buffer, each line followed by CR LF (SerializeBytes). The
// walk is a loop over an explicit stack, so the depth of the tree never becomes depth of the call
// stack.

#include "xml/XmlTree.h"

#include "files/SafeFile.h"
#include "xml/XmlNodeCast.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using TElementCursor = std::pair<const XML::TElement*, std::size_t>;

// The entity of each byte that needs one, the empty view for every other byte.
constexpr std::array<std::string_view, 256> EntityTable = [] {
    std::array<std::string_view, 256> table{};
    table[static_cast<unsigned char>('&')] = "&amp;";
    table[static_cast<unsigned char>('"')] = "&quot;";
    table[static_cast<unsigned char>('<')] = "&lt;";
    return table;
}();

// Whether a byte needs an entity, as a table so the copying loop tests each byte with one load.
constexpr std::array<bool, 256> EscapedTable = [] {
    std::array<bool, 256> table{};
    for (std::size_t c = 0; c < table.size(); ++c)
        table[c] = !EntityTable[c].empty();
    return table;
}();

bool NeedsEntity(char c) {
    return EscapedTable[static_cast<unsigned char>(c)];
}

std::size_t Indentation(std::size_t depth) {
    return std::min(depth, XML::MaxIndentation);
}

// The character reference for a tab or space that opens a text node, or nothing. The reader
// skips the blanks before a text node, so such a blank would be lost without it.
std::string_view OpeningBlankReference(std::string_view text) {
    if (text.starts_with('\t'))
        return "&#9;";
    if (text.starts_with(' '))
        return "&#32;";
    return {};
}

// The lines as a list, a string of its own for each.
class TLineOutput {
public:
    explicit TLineOutput(TLineList& lines) : lines_(lines) {}

    // Starts a line with its indentation; `size` is what the rest of the line will take before
    // escapes, so the line is allocated once in the common case.
    void BeginLine(std::size_t indent, std::size_t size) {
        line_ = &lines_.emplace_back();
        line_->reserve(indent + size);
        line_->append(indent, ' ');
    }
    void Append(std::string_view text) { line_->append(text); }
    void Append(char c) { line_->push_back(c); }
    void AppendEscaped(std::string_view text) {
        std::size_t plainStart = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (!NeedsEntity(text[i]))
                continue;
            line_->append(text, plainStart, i - plainStart);
            line_->append(EntityTable[static_cast<unsigned char>(text[i])]);
            plainStart = i + 1;
        }
        line_->append(text, plainStart, text.size() - plainStart);
    }
    void EndLine() {}

private:
    TLineList& lines_;
    std::string* line_ = nullptr;
};

// Whether any of the eight bytes of a word needs an entity: a byte equal to c makes the word
// XOR c's pattern hold a zero byte, which (x - 0x01..) & ~x & 0x80.. finds without false alarms.
bool WordNeedsEntity(uint64_t word) {
    constexpr uint64_t Ones = 0x0101010101010101;
    constexpr uint64_t Highs = 0x8080808080808080;
    const auto hasZeroByte = [](uint64_t x) { return ((x - Ones) & ~x & Highs) != 0; };
    return hasZeroByte(word ^ (Ones * '&')) || hasZeroByte(word ^ (Ones * '"')) ||
           hasZeroByte(word ^ (Ones * '<'));
}

// The lines as file bytes appended to one string, each line followed by CR LF. Each line's room
// is made when it begins, from the sizes of its pieces before escapes, and the pieces are then
// copied through a cursor without further checks; an entity widens the line and makes room for
// the difference. The string's size is the room made so far; Finish cuts it to what was written.
class TByteOutput {
public:
    explicit TByteOutput(std::string& bytes) : bytes_(bytes), at_(bytes.size()) {}

    // Makes the string hold at least `size` bytes: room beyond the cursor.
    void Reserve(std::size_t size) {
        if (bytes_.size() < size)
            Grow(size, 2 * bytes_.capacity());
    }
    // The same for the estimate of everything to be written, with a capacity a little larger for
    // escapes and the slack: an estimate that falls short by a few bytes does not move the whole
    // buffer.
    void ReserveAll(std::size_t size) {
        if (bytes_.size() < size)
            Grow(size, size + size / 32 + Slack);
    }
    void BeginLine(std::size_t indent, std::size_t size) {
        lineEnd_ = at_ + indent + size + 2;
        Reserve(lineEnd_ + Slack);
        std::memset(bytes_.data() + at_, ' ', indent);
        at_ += indent;
    }
    void Append(std::string_view text) {
        std::memcpy(bytes_.data() + at_, text.data(), text.size());
        at_ += text.size();
    }
    void Append(char c) { bytes_[at_++] = c; }
    // Copies the text eight bytes at a time while none of them needs an entity, byte by byte
    // around those that do.
    void AppendEscaped(std::string_view text) {
        const char* from = text.data();
        const char* const end = from + text.size();
        char* to = bytes_.data() + at_;
        while (from != end) {
            if (end - from >= 8) {
                uint64_t word;
                std::memcpy(&word, from, 8);
                if (!WordNeedsEntity(word)) {
                    std::memcpy(to, &word, 8);
                    from += 8;
                    to += 8;
                    continue;
                }
            }
            const char c = *from++;
            if (!NeedsEntity(c)) {
                *to++ = c;
                continue;
            }
            const std::string_view entity = EntityTable[static_cast<unsigned char>(c)];
            at_ = static_cast<std::size_t>(to - bytes_.data());
            lineEnd_ += entity.size() - 1;
            Reserve(lineEnd_ + Slack);
            to = bytes_.data() + at_;
            std::memcpy(to, entity.data(), entity.size());
            to += entity.size();
        }
        at_ = static_cast<std::size_t>(to - bytes_.data());
    }
    void EndLine() {
        bytes_[at_] = '\r';
        bytes_[at_ + 1] = '\n';
        at_ += 2;
    }
    // Cuts the string to the bytes written.
    void Finish() { bytes_.resize(at_); }

private:
    // Room after a line's end, so that a word copied whole never runs past the string.
    static constexpr std::size_t Slack = 8;

    // Makes the string `size` bytes long, in a block of at least `capacity` bytes when it needs
    // a new one. Doubling keeps the cost amortized when an estimate falls short (escapes). A new
    // block is served in large pages: a document of tens of megabytes would otherwise take
    // thousands of fresh small pages.
    [[gnu::noinline]] void Grow(std::size_t size, std::size_t capacity) {
        if (size > bytes_.capacity()) {
            bytes_.reserve(std::max(size, capacity));
            AdviseLargePages(bytes_.data(), bytes_.capacity());
        }
        bytes_.resize(size);
    }

    std::string& bytes_;
    std::size_t at_;          // where the next byte goes
    std::size_t lineEnd_ = 0; // where the current line's CR LF will end, as far as known
};

template <class TOutput>
void WriteStartLine(TOutput& out, const XML::TElement& element, std::size_t depth) {
    std::size_t size = element.name.size() + 2;
    for (const XML::TAttribute& attribute : element.attributes)
        size += attribute.name.size() + attribute.value.size() + 4;
    out.BeginLine(Indentation(depth), size);
    out.Append('<');
    out.Append(std::string_view(element.name));
    for (const XML::TAttribute& attribute : element.attributes) {
        out.Append(' ');
        out.Append(std::string_view(attribute.name));
        out.Append("=\"");
        out.AppendEscaped(attribute.value);
        out.Append('"');
    }
    out.Append('>');
    out.EndLine();
}

template <class TOutput>
void WriteEndLine(TOutput& out, const XML::TElement& element, std::size_t depth) {
    out.BeginLine(Indentation(depth), element.name.size() + 3);
    out.Append("</");
    out.Append(std::string_view(element.name));
    out.Append('>');
    out.EndLine();
}

// A text line; `opensNode` for the line with which the reader's text node will begin.
template <class TOutput>
void WriteTextLine(TOutput& out, std::string_view text, std::size_t depth, bool opensNode) {
    const std::string_view reference = opensNode ? OpeningBlankReference(text) : std::string_view();
    if (!reference.empty())
        text.remove_prefix(1);
    out.BeginLine(Indentation(depth), reference.size() + text.size());
    if (!reference.empty()) // an empty view may have no data to copy from
        out.Append(reference);
    out.AppendEscaped(text);
    out.EndLine();
}

// Depth-first with an explicit stack of (element, next child): the depth of the tree never
// becomes depth of the call stack. The stack size is the depth of the children written next.
template <class TOutput> void WriteElement(TOutput& out, const XML::TElement& element) {
    std::vector<TElementCursor> stack;
    WriteStartLine(out, element, 0);
    stack.emplace_back(&element, 0);
    while (!stack.empty()) {
        const std::size_t childDepth = stack.size();
        const XML::TElement& current = *stack.back().first;
        std::size_t& next = stack.back().second;
        if (next == current.children.size()) {
            WriteEndLine(out, current, childDepth - 1);
            stack.pop_back();
            continue;
        }
        const XML::TNode* child = current.children[next++].get();
        if (const XML::TElement* childElement = AsElement(child)) {
            WriteStartLine(out, *childElement, childDepth);
            stack.emplace_back(childElement, 0);
        } else if (const XML::TText* text = AsText(child)) {
            // The node opens, as the reader sees it, with its first line that is not empty.
            bool opening = true;
            for (const std::string_view textLine : text->lines) {
                WriteTextLine(out, textLine, childDepth, opening);
                opening = opening && textLine.empty();
            }
        }
    }
}

// What Serialize makes of an element before escapes: its number of lines and the bytes of the
// lines without line ends. The walk reads names, value sizes and line sizes only.
struct TSerializedSize {
    std::size_t lines = 0;
    std::size_t bytes = 0;
};

TSerializedSize SerializedSize(const XML::TElement& root) {
    TSerializedSize size;
    const auto addElement = [&size](const XML::TElement& element, std::size_t depth) {
        size.lines += 2;
        size.bytes += 2 * (Indentation(depth) + element.name.size()) + 5;
        for (const XML::TAttribute& attribute : element.attributes)
            size.bytes += attribute.name.size() + attribute.value.size() + 4;
    };
    std::vector<std::pair<const XML::TElement*, std::size_t>> pending{{&root, 0}};
    addElement(root, 0);
    while (!pending.empty()) {
        const auto [element, depth] = pending.back();
        pending.pop_back();
        const std::size_t childIndent = Indentation(depth + 1);
        for (const std::unique_ptr<XML::TNode>& child : element->children) {
            if (const XML::TElement* childElement = AsElement(child.get())) {
                addElement(*childElement, depth + 1);
                pending.emplace_back(childElement, depth + 1);
            } else if (const XML::TText* text = AsText(child.get())) {
                size.lines += text->lines.size();
                size.bytes += childIndent * text->lines.size();
                size.bytes += text->lines.TotalSize();
            }
        }
    }
    return size;
}

} // namespace

TLineList XML::Serialize(const TElement& element) {
    TLineList lines;
    lines.reserve(SerializedSize(element).lines);
    TLineOutput out(lines);
    WriteElement(out, element);
    return lines;
}

void XML::SerializeBytes(const TElement& element, std::string& bytes) {
    const TElement* const elements[] = {&element};
    SerializeBytes(elements, bytes);
}

void XML::SerializeBytes(std::span<const TElement* const> elements, std::string& bytes) {
    TSerializedSize size;
    for (const TElement* element : elements) {
        const TSerializedSize elementSize = SerializedSize(*element);
        size.lines += elementSize.lines;
        size.bytes += elementSize.bytes;
    }
    TByteOutput out(bytes);
    out.ReserveAll(bytes.size() + size.bytes + 2 * size.lines);
    for (const TElement* element : elements)
        WriteElement(out, *element);
    out.Finish();
}
