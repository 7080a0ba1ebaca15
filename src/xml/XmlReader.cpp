// The reader: a single-pass state machine over the characters of the lines. It never gives up:
// each syntax error goes to the message callback and reading goes on with the tree built so far.
//
// Besides the writer's layout the reader takes back the four entities &amp; &quot; &lt; and &gt;
// and the two character references &#9; (tab) and &#32; (space) in attribute values and text;
// every other ampersand is an ordinary character, so the bare ampersands of files written
// before the writer escaped anything read as they always did. The writer puts &#9; or &#32;
// where a text node opens with a blank, which this reader would otherwise skip.

#include "xml/XmlTree.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Character classes, as bit flags: the classes that end a run of ordinary characters differ
// from state to state, and a run is scanned with one table lookup per byte.
enum TCharClass : unsigned char {
    // Space, tab and CR (the character source delivers every line end as CR): skipped between
    // tags and inside tags, never the first character of a text node.
    ClassBlank = 1 << 0,
    // LF and NUL: the character source must see them (it skips LF, NUL ends the input), so they
    // end every run.
    ClassSource = 1 << 1,
    // Ends a run of text: "<" opens a tag, CR starts the next line of the text node, and "&"
    // may start an entity, so the line is marked for decoding.
    ClassTextEnd = 1 << 2,
    // Ends a name in a start or end tag: ">" or a blank.
    ClassNameEnd = 1 << 3,
    // Ends a run of an attribute name: a blank (skipped inside the name), "=", ">" or a double
    // quote, each of which the attribute list handles on its own.
    ClassAttributeNameEnd = 1 << 4,
    // Ends a run of an attribute value: the closing double quote.
    ClassValueEnd = 1 << 5,
};

constexpr std::array<unsigned char, 256> MakeClassTable() {
    std::array<unsigned char, 256> table{};
    for (const unsigned char blank : {' ', '\t', '\r'})
        table[blank] |= ClassBlank | ClassNameEnd | ClassAttributeNameEnd;
    table['\n'] |= ClassSource;
    table['\0'] |= ClassSource;
    table['<'] |= ClassTextEnd;
    table['\r'] |= ClassTextEnd;
    table['&'] |= ClassTextEnd;
    table['>'] |= ClassNameEnd | ClassAttributeNameEnd;
    table['='] |= ClassAttributeNameEnd;
    table['"'] |= ClassAttributeNameEnd | ClassValueEnd;
    return table;
}

constexpr std::array<unsigned char, 256> CharClasses = MakeClassTable();

bool IsBlank(char c) {
    return (CharClasses[static_cast<unsigned char>(c)] & ClassBlank) != 0;
}

// The states of the machine.
enum class TReadState {
    // Between tags: blanks are skipped, "<" opens a tag, anything else starts a text node.
    Content,
    // Inside a text node: everything up to the next "<" belongs to it, line by line.
    Text,
    // After "<": tells a start tag, an end tag and the ignored "<>" apart.
    TagOpen,
    // The name of a start tag, up to ">" or a blank.
    TagName,
    // Inside a start tag after its name: attribute names, "=" and the closing ">".
    AttributeList,
    // Between the double quotes of an attribute value, across line ends.
    AttributeValue,
    // After "</": the name of an end tag, up to ">".
    EndTag,
};

// Delivers the characters of the lines one by one: every line end as one CR, line feeds inside a
// line skipped, NUL once the lines are exhausted. Line counts from 0, column from 1, and both
// always name the character that comes next.
class TCharSource {
public:
    explicit TCharSource(const TLineList& lines) : lines_(lines) {}

    char Next() {
        while (line_ < lines_.size()) {
            const std::string& text = lines_[line_];
            if (column_ > text.size()) {
                column_ = 1;
                ++line_;
                return '\r';
            }
            const char c = text[column_ - 1];
            ++column_;
            if (c != '\n')
                return c;
        }
        return '\0';
    }

    // The run of characters that begins with the current one (which must come from the line,
    // not be a delivered line end) and stops before the first character of one of the classes.
    // Afterwards the current character is the last one of the run.
    std::string_view RunFromCurrent(unsigned char stopClasses) {
        const std::string& text = lines_[line_];
        const std::size_t begin = column_ - 2;
        std::size_t end = column_ - 1;
        const unsigned char stop = stopClasses | ClassSource;
        while (end < text.size() &&
               (CharClasses[static_cast<unsigned char>(text[end])] & stop) == 0)
            ++end;
        column_ = end + 1;
        return std::string_view(text).substr(begin, end - begin);
    }

    std::size_t Line() const { return line_; }
    std::size_t Column() const { return column_; }

private:
    const TLineList& lines_;
    std::size_t line_ = 0;
    std::size_t column_ = 1;
};

// Turns &amp; &quot; &lt; &gt; &#9; and &#32; into their characters in one pass from the left,
// so "&amp;lt;" gives "&lt;". Any other ampersand stays.
void DecodeEntities(std::string& text) {
    std::size_t read = text.find('&');
    if (read == std::string::npos)
        return;
    static constexpr std::pair<std::string_view, char> Entities[] = {
        {"&amp;", '&'}, {"&quot;", '"'}, {"&lt;", '<'},
        {"&gt;", '>'},  {"&#9;", '\t'},  {"&#32;", ' '}};
    std::size_t write = read;
    while (read < text.size()) {
        char c = text[read];
        std::size_t length = 1;
        if (c == '&') {
            const std::string_view rest = std::string_view(text).substr(read);
            for (const auto& [entity, replacement] : Entities) {
                if (rest.starts_with(entity)) {
                    c = replacement;
                    length = entity.size();
                    break;
                }
            }
        }
        text[write++] = c;
        read += length;
    }
    text.resize(write);
}

// The attributes of one start tag with the effect of SetAttribute applied to each in turn. A few
// go straight to the element; past that an index by name keeps a hostile tag with a million
// attributes linear, with removed attributes marked and dropped once the tag is complete.
class TAttributeCollector {
public:
    void Set(XML::TElement& element, std::string_view name, std::string& value) {
        if (!indexed_ && element.attributes.size() < DirectLimit) {
            element.SetAttribute(name, value);
            return;
        }
        if (!indexed_)
            StartIndex(element);
        const TShortString key(name);
        const auto found = index_.find(key.str());
        if (found == index_.end()) {
            index_.emplace(key.str(), collected_.size());
            collected_.push_back({XML::TAttribute{key, std::move(value)}, false});
        } else if (!value.empty()) {
            collected_[found->second].attribute.value = std::move(value);
        } else {
            collected_[found->second].removed = true;
            index_.erase(found);
        }
    }

    // Hands the collected attributes to the element once its start tag is complete.
    void Finish(XML::TElement* element) {
        if (!indexed_)
            return;
        for (TEntry& entry : collected_) {
            if (!entry.removed)
                element->attributes.push_back(std::move(entry.attribute));
        }
        collected_.clear();
        index_.clear();
        indexed_ = false;
    }

private:
    static constexpr std::size_t DirectLimit = 32;

    struct TEntry {
        XML::TAttribute attribute;
        bool removed;
    };

    void StartIndex(XML::TElement& element) {
        for (XML::TAttribute& attribute : element.attributes) {
            index_.emplace(attribute.name.str(), collected_.size());
            collected_.push_back({std::move(attribute), false});
        }
        element.attributes.clear();
        indexed_ = true;
    }

    bool indexed_ = false;
    std::vector<TEntry> collected_;
    std::unordered_map<std::string, std::size_t> index_;
};

class TReader {
public:
    TReader(const TLineList& lines, const XML::TMessageHandler& onMessage)
        : source_(lines), onMessage_(onMessage) {}

    XML::TNodes Run();

private:
    void Attach(std::unique_ptr<XML::TNode> node);
    void FinishTextLine();
    void FinishText();
    void Report(std::string message);
    std::string Position() const;

    void OnContent();
    void OnText();
    void OnTagOpen();
    void OnTagName();
    void OnAttributeList();
    void OnAttributeValue();
    void OnEndTag();

    XML::TNodes nodes_; // the top-level nodes read so far
    TCharSource source_;
    const XML::TMessageHandler& onMessage_;

    TReadState state_ = TReadState::Content;
    char current_ = '\0';
    XML::TElement* element_ = nullptr; // the innermost open element
    // The line (counted from 1) of the start tag of every open element, the outermost first:
    // its size is the depth of what is read now.
    std::vector<std::size_t> openLines_;
    std::size_t textIndentation_ = 0; // the writer's indentation of the text node's lines
    XML::TText* text_ = nullptr;      // the text node being read, while in state Text
    bool lineHasAmpersand_ = false;   // the text node's last line may hold an entity
    std::string name_;
    std::string value_;
    TAttributeCollector attributes_;
};

XML::TNodes TReader::Run() {
    current_ = source_.Next();
    while (current_ != '\0') {
        switch (state_) {
        case TReadState::Content:
            OnContent();
            break;
        case TReadState::Text:
            OnText();
            break;
        case TReadState::TagOpen:
            OnTagOpen();
            break;
        case TReadState::TagName:
            OnTagName();
            break;
        case TReadState::AttributeList:
            OnAttributeList();
            break;
        case TReadState::AttributeValue:
            OnAttributeValue();
            break;
        case TReadState::EndTag:
            OnEndTag();
            break;
        }
    }
    // The input may end anywhere: open elements stay open, a start tag keeps the attributes
    // completed so far. An element whose name the end cut short keeps the part that was read:
    // an element without a name could not be written back as a tag, and the document would
    // read back in another shape after a save.
    if (state_ == TReadState::Text)
        FinishText();
    if (state_ == TReadState::TagName)
        element_->name = name_;
    if (element_ != nullptr) {
        attributes_.Finish(element_);
        // A file cut off inside an element (a copy interrupted half-way) reads as far as it
        // goes, and says so once, after every other message.
        if (onMessage_)
            onMessage_(XML::EndInsideElementMessage(element_->name.str(), openLines_.back()));
    }
    return std::move(nodes_);
}

void TReader::Attach(std::unique_ptr<XML::TNode> node) {
    if (element_ != nullptr)
        element_->AppendChild(std::move(node));
    else
        nodes_.push_back(std::move(node));
}

void TReader::FinishTextLine() {
    // The writer indents every line of a text node after the first by its depth; that many
    // spaces are taken off again, so a text reads back as it was written. (The blanks before
    // the first line are skipped before the node begins.)
    std::string& line = text_->lines.back();
    if (text_->lines.size() > 1) {
        const std::size_t spaces = std::min(line.find_first_not_of(' '), line.size());
        line.erase(0, std::min(spaces, textIndentation_));
    }
    if (lineHasAmpersand_)
        DecodeEntities(line);
    lineHasAmpersand_ = false;
}

void TReader::FinishText() {
    FinishTextLine();
    // The writer ends every text line with a line break, so the text read runs on into the
    // line of the tag that follows it: the blanks before that tag (its indentation) make a last
    // line of blanks alone, which belongs to the layout, not to the text. Exactly that one line
    // goes; a text's own lines of blanks stand before it and stay.
    std::vector<std::string>& lines = text_->lines;
    if (lines.size() > 1 && lines.back().find_first_not_of(" \t") == std::string::npos)
        lines.pop_back();
    // A long text grew by doubling; the tree keeps it at its size.
    if (text_->lines.capacity() - text_->lines.size() > 16)
        text_->lines.shrink_to_fit();
    text_ = nullptr;
}

void TReader::Report(std::string message) {
    message += Position();
    if (onMessage_)
        onMessage_(message);
}

std::string TReader::Position() const {
    return " (Zeile " + std::to_string(source_.Line()) + ", Spalte " +
           std::to_string(source_.Column()) + ")!";
}

void TReader::OnContent() {
    if (current_ == '<') {
        state_ = TReadState::TagOpen;
        current_ = source_.Next();
    } else if (IsBlank(current_)) {
        current_ = source_.Next();
    } else {
        std::unique_ptr<XML::TText> text = XML::TText::Create(TLineList(1));
        text_ = text.get();
        textIndentation_ = std::min(openLines_.size(), XML::MaxIndentation);
        Attach(std::move(text));
        state_ = TReadState::Text;
    }
}

void TReader::OnText() {
    if (current_ == '<') {
        FinishText();
        state_ = TReadState::Content;
    } else if (current_ == '\r') {
        FinishTextLine();
        text_->lines.emplace_back();
        current_ = source_.Next();
    } else {
        lineHasAmpersand_ = lineHasAmpersand_ || current_ == '&';
        const std::string_view run = source_.RunFromCurrent(ClassTextEnd);
        std::string& line = text_->lines.back();
        if (line.empty())
            line = std::string(run); // allocated at its size, not at twice the inline capacity
        else
            line.append(run);
        current_ = source_.Next();
    }
}

void TReader::OnTagOpen() {
    if (IsBlank(current_)) {
        current_ = source_.Next();
    } else if (current_ == '/') {
        name_.clear();
        state_ = TReadState::EndTag;
        current_ = source_.Next();
    } else if (current_ == '>') {
        state_ = TReadState::Content;
        current_ = source_.Next();
    } else {
        name_.clear();
        std::unique_ptr<XML::TElement> element = XML::TElement::Create();
        XML::TElement* opened = element.get();
        Attach(std::move(element));
        element_ = opened;
        openLines_.push_back(source_.Line());
        state_ = TReadState::TagName;
    }
}

void TReader::OnTagName() {
    if (current_ == '>' || IsBlank(current_)) {
        element_->name = name_;
        name_.clear();
        if (current_ == '>') {
            state_ = TReadState::Content;
            current_ = source_.Next();
        } else {
            state_ = TReadState::AttributeList;
        }
    } else {
        name_.append(source_.RunFromCurrent(ClassNameEnd));
        current_ = source_.Next();
    }
}

void TReader::OnAttributeList() {
    if (IsBlank(current_)) {
        current_ = source_.Next();
    } else if (current_ == '>') {
        attributes_.Finish(element_);
        state_ = TReadState::Content;
        current_ = source_.Next();
    } else if (current_ == '=' && !name_.empty()) {
        current_ = source_.Next();
        if (current_ == '\0')
            return; // the input ends after "=": nothing to report
        if (current_ != '"')
            Report(std::string("\" erwartet, aber ") + current_ + " found");
        value_.clear();
        state_ = TReadState::AttributeValue;
        current_ = source_.Next();
    } else if (current_ == '"' || current_ == '=') {
        Report("Ungültiges Zeichen entdeckt");
        current_ = source_.Next();
    } else {
        name_.append(source_.RunFromCurrent(ClassAttributeNameEnd));
        current_ = source_.Next();
    }
}

void TReader::OnAttributeValue() {
    if (current_ == '"') {
        DecodeEntities(value_);
        attributes_.Set(*element_, name_, value_);
        name_.clear();
        state_ = TReadState::AttributeList;
    } else if (current_ == '\r') {
        value_ += '\r';
    } else {
        value_.append(source_.RunFromCurrent(ClassValueEnd));
    }
    current_ = source_.Next();
}

void TReader::OnEndTag() {
    if (IsBlank(current_)) {
        current_ = source_.Next();
    } else if (current_ == '>') {
        if (element_ == nullptr) {
            Report("End-Tag \"" + name_ + "\" gefunden, der zu keinem Element gehört");
        } else {
            if (element_->name.str() != name_)
                Report("End-Tag \"</" + element_->name.str() + ">\" erwartet, aber \"</" + name_ +
                       ">\" gefunden");
            element_ = element_->parent;
            openLines_.pop_back();
        }
        state_ = TReadState::Content;
        current_ = source_.Next();
    } else {
        name_.append(source_.RunFromCurrent(ClassNameEnd));
        current_ = source_.Next();
    }
}

} // namespace

namespace {

constexpr std::string_view EndInsideElementStart = "Die Datei endet innerhalb des Elements \"";

} // namespace

std::string XML::EndInsideElementMessage(const std::string& elementName, std::size_t line) {
    return std::string(EndInsideElementStart) + elementName + "\" aus Zeile " +
           std::to_string(line) + "; sie ist unvollständig!";
}

bool XML::IsEndInsideElementMessage(const std::string& message) {
    return message.starts_with(EndInsideElementStart);
}

XML::TNodes XML::Parse(const TLineList& lines, const TMessageHandler& onMessage) {
    return TReader(lines, onMessage).Run();
}
