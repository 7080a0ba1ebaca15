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

#include "xml/XmlTree.h"

#include "xml/XmlNodeCast.h"

#include <algorithm>
#include <utility>

namespace {

using TElementCursor = std::pair<const XML::TElement*, std::size_t>;

// The number of bytes a text takes once escaped.
std::size_t EscapedSize(std::string_view text) {
    std::size_t size = text.size();
    for (const char c : text)
        size += (c == '&') * 4 + (c == '"') * 5 + (c == '<') * 3;
    return size;
}

void AppendEscaped(std::string& out, std::string_view text) {
    std::size_t plainStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view entity;
        switch (text[i]) {
        case '&':
            entity = "&amp;";
            break;
        case '"':
            entity = "&quot;";
            break;
        case '<':
            entity = "&lt;";
            break;
        default:
            continue;
        }
        out.append(text, plainStart, i - plainStart);
        out.append(entity);
        plainStart = i + 1;
    }
    out.append(text, plainStart, text.size() - plainStart);
}

// Where the first character that needs an entity stands, or npos.
std::size_t FirstToEscape(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '&' || c == '"' || c == '<')
            return at;
    }
    return std::string_view::npos;
}

std::size_t Indentation(std::size_t depth) {
    return std::min(depth, XML::MaxIndentation);
}

void AddStartLine(TLineList& lines, const XML::TElement& element, std::size_t depth) {
    const std::size_t indent = Indentation(depth);
    std::size_t size = indent + element.name.size() + 2;
    for (const XML::TAttribute& attribute : element.attributes)
        size += attribute.name.size() + EscapedSize(attribute.value) + 4;
    std::string& line = lines.emplace_back();
    line.reserve(size);
    line.append(indent, ' ');
    line += '<';
    line += element.name.str();
    for (const XML::TAttribute& attribute : element.attributes) {
        line += ' ';
        line += attribute.name.str();
        line += "=\"";
        AppendEscaped(line, attribute.value);
        line += '"';
    }
    line += '>';
}

void AddEndLine(TLineList& lines, const XML::TElement& element, std::size_t depth) {
    const std::size_t indent = Indentation(depth);
    std::string& line = lines.emplace_back();
    line.reserve(indent + element.name.size() + 3);
    line.append(indent, ' ');
    line += "</";
    line += element.name.str();
    line += '>';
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

// A text line; `opensNode` for the line with which the reader's text node will begin.
void AddTextLine(TLineList& lines, std::string_view text, std::size_t depth, bool opensNode) {
    const std::size_t indent = Indentation(depth);
    const std::string_view reference = opensNode ? OpeningBlankReference(text) : std::string_view();
    if (!reference.empty())
        text.remove_prefix(1);
    const std::size_t firstToEscape = FirstToEscape(text);
    if (firstToEscape == std::string_view::npos && reference.empty()) {
        std::string& line = lines.emplace_back(indent + text.size(), ' ');
        std::copy(text.begin(), text.end(), line.begin() + static_cast<std::ptrdiff_t>(indent));
        return;
    }
    std::string& line = lines.emplace_back();
    line.append(indent, ' ');
    line.append(reference);
    if (firstToEscape == std::string_view::npos) {
        line.append(text);
        return;
    }
    line.reserve(line.size() + firstToEscape + EscapedSize(text.substr(firstToEscape)));
    line.append(text, 0, firstToEscape);
    AppendEscaped(line, text.substr(firstToEscape));
}

// The number of lines that Serialize makes of an element, so the list is allocated once.
std::size_t CountLines(const XML::TElement& root) {
    std::size_t count = 2;
    std::vector<const XML::TElement*> pending{&root};
    while (!pending.empty()) {
        const XML::TElement* element = pending.back();
        pending.pop_back();
        for (const std::unique_ptr<XML::TNode>& child : element->children) {
            if (const XML::TElement* childElement = AsElement(child.get())) {
                count += 2;
                pending.push_back(childElement);
            } else if (const XML::TText* text = AsText(child.get())) {
                count += text->lines.size();
            }
        }
    }
    return count;
}

} // namespace

TLineList XML::Serialize(const TElement& element) {
    TLineList lines;
    lines.reserve(CountLines(element));
    // Depth-first with an explicit stack of (element, next child): the depth of the tree never
    // becomes depth of the call stack. The stack size is the depth of the children written next.
    std::vector<TElementCursor> stack;
    AddStartLine(lines, element, 0);
    stack.emplace_back(&element, 0);
    while (!stack.empty()) {
        const std::size_t childDepth = stack.size();
        const TElement& current = *stack.back().first;
        std::size_t& next = stack.back().second;
        if (next == current.children.size()) {
            AddEndLine(lines, current, childDepth - 1);
            stack.pop_back();
            continue;
        }
        const TNode* child = current.children[next++].get();
        if (const TElement* childElement = AsElement(child)) {
            AddStartLine(lines, *childElement, childDepth);
            stack.emplace_back(childElement, 0);
        } else if (const TText* text = AsText(child)) {
            // The node opens, as the reader sees it, with its first line that is not empty.
            bool opening = true;
            for (const std::string_view textLine : text->lines) {
                AddTextLine(lines, textLine, childDepth, opening);
                opening = opening && textLine.empty();
            }
        }
    }
    return lines;
}
