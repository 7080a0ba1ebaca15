// The reader: a single-pass state machine over the characters of a file's bytes or of lines. It
// never gives up: each syntax error goes to the message callback and reading goes on with the
// tree built so far. A NUL byte is reported too and passed over wherever it stands (a text, a
// name, a value, between tags): only the end of the input ends the reading.
//
// Besides the writer's layout the reader takes back the four entities &amp; &quot; &lt; and &gt;
// and the two character references &#9; (tab) and &#32; (space) in attribute values and text;
// every other ampersand is an ordinary character, so the bare ampersands of files written
// before the writer escaped anything read as they always did. The writer puts &#9; or &#32;
// where a text node opens with a blank, which this reader would otherwise skip.
//
// The tree keeps the bytes it was read from (TSource): a text line is a view into them, of four
// bytes in a text laid out by the writer, of eight otherwise (TTextLines). What a line needs
// changed (the writer's indentation taken off, entities decoded, a line feed inside a line
// dropped) only ever makes it shorter, so it is changed in place in those bytes, and every text
// line stays one view. Element names, attribute names and values are
// strings of their own: a document has few elements and many text lines.

#include "xml/XmlTree.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The bytes a tree was read from, owned by the text nodes read from them together. Decoding
// changes them in place while reading; afterwards they never change.
class XML::TSource {
public:
    std::string bytes;
    // The views of the text lines, in blocks of words that never move.
    std::vector<std::unique_ptr<uint32_t[]>> viewBlocks;
};

namespace {

// Character classes, as bit flags: the classes that end a run of ordinary characters differ
// from state to state, and a run is scanned with one table lookup per byte (the text of a
// file's bytes sixteen bytes at a time, TextRunEnd).
enum TCharClass : unsigned char {
    // Space, tab and CR (the character source delivers every line end as CR): skipped between
    // tags and inside tags, never the first character of a text node.
    ClassBlank = 1 << 0,
    // LF and NUL: the character source must see them (it skips LF, the reader passes over NUL
    // with a message), so they end every run.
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
    // CR and LF: in a file's bytes they end a line, so they end every run there.
    ClassLineBreak = 1 << 6,
};

constexpr std::array<unsigned char, 256> MakeClassTable() {
    std::array<unsigned char, 256> table{};
    for (const unsigned char blank : {' ', '\t', '\r'})
        table[blank] |= ClassBlank | ClassNameEnd | ClassAttributeNameEnd;
    table['\n'] |= ClassSource | ClassLineBreak;
    table['\r'] |= ClassLineBreak;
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

// A character as the source delivers it: a byte (0 to 255), or EndOfInput. The end of the input
// is a condition of its own, not a character: a NUL byte in a file is a character like any other
// to the source, which the reader passes over.
using TChar = int;
constexpr TChar EndOfInput = -1;

// Any character but EndOfInput.
bool IsBlank(TChar c) {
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

// Delivers the characters one by one: every line end as one CR, line feeds inside a line skipped,
// EndOfInput once the lines are exhausted. Line counts from 0, column from 1, and both always name
// the character that comes next.
//
// The characters lie in one buffer, in either of two forms. A file's bytes: lines end at CR LF,
// CR or LF, and a line break at the very end starts no further line (SplitLines). Or lines that
// may hold CR and LF themselves, laid one after another with one separating byte each, their ends
// given: a CR in such a line is an ordinary character, a line feed is skipped.
class TCharSource {
public:
    // A file's bytes.
    TCharSource(char* begin, char* end)
        : next_(begin), lineBegin_(begin), lineEnd_(end), end_(end), fileBytes_(true) {}
    // Laid-out lines; `lineEnds` holds the offset of each line's end from `begin`.
    TCharSource(char* begin, std::vector<std::size_t> lineEnds)
        : next_(begin), lineBegin_(begin), lineEnd_(begin), end_(begin), buffer_(begin),
          lineEnds_(std::move(lineEnds)), fileBytes_(false) {
        if (!lineEnds_.empty())
            lineEnd_ = begin + lineEnds_.front();
    }

    TChar Next() { return fileBytes_ ? NextOfFile() : NextOfLines(); }

    // The run of characters that begins with the current one (which must come from the line,
    // not be a delivered line end) and stops before the first character of one of the classes.
    // Afterwards the current character is the last one of the run.
    std::pair<char*, char*> RunFromCurrent(unsigned char stopClasses) {
        char* const begin = next_ - 1;
        const unsigned char stop = stopClasses | ClassSource | (fileBytes_ ? ClassLineBreak : 0);
        const char* const limit = fileBytes_ ? end_ : lineEnd_;
        char* end = next_;
        while (end != limit && (CharClasses[static_cast<unsigned char>(*end)] & stop) == 0)
            ++end;
        next_ = end;
        return {begin, end};
    }

    // A file's bytes only: where the run of text that begins at `at` ends, at the first "<",
    // "&", CR, LF or NUL, or at the end of the input. Text is most of a document, and its lines
    // are short: sixteen bytes are looked at in one step.
    char* TextRunEnd(char* at) const {
#if defined(__SSE2__)
        const __m128i less = _mm_set1_epi8('<');
        const __m128i ampersand = _mm_set1_epi8('&');
        const __m128i carriageReturn = _mm_set1_epi8('\r');
        const __m128i lineFeed = _mm_set1_epi8('\n');
        const __m128i nul = _mm_setzero_si128();
        while (end_ - at >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            const __m128i found = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, less), _mm_cmpeq_epi8(bytes, ampersand)),
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturn),
                                          _mm_cmpeq_epi8(bytes, lineFeed)),
                             _mm_cmpeq_epi8(bytes, nul)));
            const int mask = _mm_movemask_epi8(found);
            if (mask != 0)
                return at + __builtin_ctz(static_cast<unsigned>(mask));
            at += 16;
        }
#endif
        constexpr unsigned char Stop = ClassTextEnd | ClassSource | ClassLineBreak;
        while (at != end_ && (CharClasses[static_cast<unsigned char>(*at)] & Stop) == 0)
            ++at;
        return at;
    }
    // A file's bytes only: the next character is the one at `at`, which lies in the current line.
    void MoveTo(char* at) {
        next_ = at;
    }
    // A file's bytes only: the line break at `at` ends the current line; the next character is
    // the first of the next line.
    void SkipLineBreak(char* at) {
        next_ = at + 1;
        if (*at == '\r' && next_ != end_ && *next_ == '\n')
            ++next_;
        lineBegin_ = next_;
        ++line_;
    }
    bool FileBytes() const {
        return fileBytes_;
    }
    char* End() const {
        return end_;
    }

    // Where the next character lies in the buffer.
    char* Position() const {
        return next_;
    }
    std::size_t Line() const {
        return line_;
    }
    std::size_t Column() const {
        return static_cast<std::size_t>(next_ - lineBegin_) + 1;
    }

private:
    TChar NextOfFile() {
        if (next_ == end_) {
            // The last line ends with the input unless a line break ended it already.
            if (lineBegin_ == end_)
                return EndOfInput;
            lineBegin_ = end_;
            ++line_;
            return '\r';
        }
        const char c = *next_++;
        if (c != '\r' && c != '\n')
            return static_cast<unsigned char>(c);
        if (c == '\r' && next_ != end_ && *next_ == '\n')
            ++next_;
        lineBegin_ = next_;
        ++line_;
        return '\r';
    }

    TChar NextOfLines() {
        for (;;) {
            if (line_ == lineEnds_.size())
                return EndOfInput;
            if (next_ == lineEnd_) {
                ++line_;
                lineBegin_ = line_ < lineEnds_.size() ? lineEnd_ + 1 : lineEnd_;
                if (line_ < lineEnds_.size())
                    lineEnd_ = buffer_ + lineEnds_[line_];
                next_ = lineBegin_;
                return '\r';
            }
            const char c = *next_++;
            if (c != '\n')
                return static_cast<unsigned char>(c);
        }
    }

    char* next_;
    char* lineBegin_;
    char* lineEnd_; // laid-out lines: the end of the current line
    char* end_;     // a file's bytes: the end of the input
    char* buffer_ = nullptr;
    std::vector<std::size_t> lineEnds_;
    bool fileBytes_;
    std::size_t line_ = 0;
};

// Turns &amp; &quot; &lt; &gt; &#9; and &#32; into their characters in one pass from the left,
// so "&amp;lt;" gives "&lt;". Any other ampersand stays. Works in place on [begin, end) and
// returns the new end.
char* DecodeEntities(char* begin, char* end) {
    char* read = std::find(begin, end, '&');
    if (read == end)
        return end;
    static constexpr std::pair<std::string_view, char> Entities[] = {
        {"&amp;", '&'}, {"&quot;", '"'}, {"&lt;", '<'},
        {"&gt;", '>'},  {"&#9;", '\t'},  {"&#32;", ' '}};
    char* write = read;
    while (read != end) {
        char c = *read;
        std::size_t length = 1;
        if (c == '&') {
            const std::string_view rest(read, static_cast<std::size_t>(end - read));
            for (const auto& [entity, replacement] : Entities) {
                if (rest.starts_with(entity)) {
                    c = replacement;
                    length = entity.size();
                    break;
                }
            }
        }
        *write++ = c;
        read += length;
    }
    return write;
}

void DecodeEntities(std::string& text) {
    char* const begin = text.data();
    text.resize(static_cast<std::size_t>(DecodeEntities(begin, begin + text.size()) - begin));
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

// The views of the text lines, written into blocks of the source: the views of the text node
// being read lie together at the end of the newest block and move to a larger one when it is
// full. They are written as the node's line ends (TTextLines::TForm::Ends: a word for the line
// before the first, then one a line) as long as its first line begins at its base and the same
// gap stands between every two lines; a line with another gap is held as the last one, since
// the layout's line of blanks that ends a node has one and is dropped (Pop). Once another line
// follows it, or the node ends with it, the node's views are rewritten as offset and length
// pairs (ToPairs).
class TViewWriter {
public:
    using TForm = XML::TTextLines::TForm;

    // A finished node's views.
    struct TNodeViews {
        const uint32_t* words;
        std::size_t count;
        TForm form;
        uint32_t gap;
    };

    explicit TViewWriter(XML::TSource& source) : source_(source) {}

    [[gnu::always_inline]] void Push(uint32_t offset, uint32_t length) {
        // Room for a pair, or for the first line's two words.
        if (capacityEnd_ - end_ < 2) [[unlikely]]
            Grow(2);
        if (form_ == TForm::Ends) [[likely]] {
            const std::ptrdiff_t words = end_ - begin_;
            if (words == 0) {
                if (offset != 0) [[unlikely]] {
                    form_ = TForm::Pairs;
                    PushPair(offset, length);
                    return;
                }
                *end_++ = 0; // the word before the first line, set by Close
            } else {
                const uint32_t gap = offset - end_[-1];
                if (words == 2) {
                    gap_ = gap;
                } else if (gap != gap_ || otherGap_) [[unlikely]] {
                    if (!HoldOtherGap(offset, length))
                        return;
                }
            }
            *end_++ = offset + length;
            return;
        }
        PushPair(offset, length);
    }
    // Drops the node's last line.
    void Pop() {
        if (form_ == TForm::Ends) {
            --end_;
            otherGap_ = false;
        } else {
            end_ -= 2;
        }
    }
    std::size_t Count() const {
        const auto words = static_cast<std::size_t>(end_ - begin_);
        if (form_ == TForm::Pairs)
            return words / 2;
        return words == 0 ? 0 : words - 1;
    }
    // The offset and the length of the node's index-th line.
    std::pair<uint32_t, uint32_t> View(std::size_t index) const {
        if (form_ == TForm::Pairs)
            return {begin_[2 * index], begin_[2 * index + 1]};
        uint32_t offset = 0;
        if (index > 0)
            offset = otherGap_ && index + 1 == Count() ? otherGapOffset_ : begin_[index] + gap_;
        return {offset, begin_[index + 1] - offset};
    }
    // The node's views are complete: the next node's begin after them.
    TNodeViews Close() {
        if (form_ == TForm::Ends && (otherGap_ || end_ == begin_))
            ToPairs();
        if (form_ == TForm::Ends)
            *begin_ = 0u - gap_;
        const TNodeViews views{begin_, Count(), form_, form_ == TForm::Ends ? gap_ : 0};
        begin_ = end_;
        Reset();
        return views;
    }
    // The node's views so far are dropped.
    void Drop() {
        end_ = begin_;
        Reset();
    }

private:
    // Blocks grow from a few views for a small document to a size at which the views of a large
    // one need few allocations. The sizes are in words.
    static constexpr std::size_t FirstBlock = 128;
    static constexpr std::size_t LargestBlock = std::size_t(1) << 17;

    void Reset() {
        form_ = TForm::Ends;
        gap_ = 0;
        otherGap_ = false;
    }

    void PushPair(uint32_t offset, uint32_t length) {
        end_[0] = offset;
        end_[1] = length;
        end_ += 2;
    }

    // A line whose gap differs from the node's: held as the last line, or, when one is held
    // already, the node's views become pairs and the line is pushed as one. Whether the caller
    // writes the line's end.
    [[gnu::noinline]] bool HoldOtherGap(uint32_t offset, uint32_t length) {
        if (!otherGap_) {
            otherGap_ = true;
            otherGapOffset_ = offset;
            return true;
        }
        ToPairs();
        if (capacityEnd_ - end_ < 2)
            Grow(2);
        PushPair(offset, length);
        return false;
    }

    [[gnu::noinline]] void ToPairs() {
        const std::size_t count = Count();
        std::vector<uint32_t> pairs;
        pairs.reserve(2 * count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto [offset, length] = View(i);
            pairs.push_back(offset);
            pairs.push_back(length);
        }
        end_ = begin_;
        Reset();
        form_ = TForm::Pairs;
        if (static_cast<std::size_t>(capacityEnd_ - end_) < pairs.size() + 2)
            Grow(pairs.size() + 2);
        end_ = std::copy(pairs.begin(), pairs.end(), end_);
    }

    // A new block with room for the node's words and `free` more.
    [[gnu::noinline]] void Grow(std::size_t free) {
        const std::size_t words = static_cast<std::size_t>(end_ - begin_);
        const std::size_t capacity = std::max(nextBlock_, 2 * words + free);
        nextBlock_ = std::min(2 * nextBlock_, LargestBlock);
        std::unique_ptr<uint32_t[]> block = std::make_unique_for_overwrite<uint32_t[]>(capacity);
        std::copy(begin_, end_, block.get());
        // A block that held nothing but the node's views so far is no longer needed.
        if (blockBegin_ != nullptr && begin_ == blockBegin_)
            source_.viewBlocks.pop_back();
        begin_ = blockBegin_ = block.get();
        end_ = begin_ + words;
        capacityEnd_ = begin_ + capacity;
        source_.viewBlocks.push_back(std::move(block));
    }

    XML::TSource& source_;
    std::size_t nextBlock_ = FirstBlock;
    uint32_t* blockBegin_ = nullptr;
    uint32_t* begin_ = nullptr;
    uint32_t* end_ = nullptr;
    uint32_t* capacityEnd_ = nullptr;
    // The node's form; in form Ends the gap between its lines, and whether its last line has
    // another gap, beginning at otherGapOffset_.
    TForm form_ = TForm::Ends;
    uint32_t gap_ = 0;
    bool otherGap_ = false;
    uint32_t otherGapOffset_ = 0;
};

// The message for a NUL byte, followed by its position.
constexpr const char* NulMessage = "Nullbyte übergangen";

class TReader {
public:
    TReader(std::shared_ptr<XML::TSource> source, TCharSource characters,
            const XML::TMessageHandler& onMessage)
        : sourceOwner_(std::move(source)), views_(*sourceOwner_), source_(std::move(characters)),
          onMessage_(onMessage) {}

    XML::TNodes Run();

private:
    void Attach(std::unique_ptr<XML::TNode> node);
    void StartText();
    void StartTextLine(char* begin);
    [[gnu::always_inline]] void FinishTextLine();
    [[gnu::noinline]] void FinishChangedTextLine();
    char* SkipIndentation(char* begin, const char* end) const;
    void AddTextLine(char* begin, char* end);
    [[gnu::noinline]] void AddOwnedTextLine(char* begin, char* end);
    void FinishText();
    void Report(std::string message);
    std::string Position() const;
    [[gnu::noinline]] TChar PassOverNul();

    void OnContent();
    void OnText();
    void OnTextOfFile();
    void OnTagOpen();
    void OnTagName();
    void OnAttributeList();
    void OnAttributeValue();
    void OnEndTag();

    XML::TNodes nodes_; // the top-level nodes read so far
    std::shared_ptr<XML::TSource> sourceOwner_;
    TViewWriter views_;
    TCharSource source_;
    const XML::TMessageHandler& onMessage_;

    TReadState state_ = TReadState::Content;
    TChar current_ = EndOfInput;
    XML::TElement* element_ = nullptr; // the innermost open element
    // The line (counted from 1) of the start tag of every open element, the outermost first:
    // its size is the depth of what is read now.
    std::vector<std::size_t> openLines_;

    // The text node being read, while in state Text.
    XML::TText* text_ = nullptr;
    std::size_t textIndentation_ = 0; // the writer's indentation of the node's lines
    char* textBase_ = nullptr;        // where the node's first line begins; views count from here
    bool firstTextLine_ = false;      // the line being read is the node's first
    // The line being read: its characters lie in [lineBegin_, lineEnd_), but for the characters
    // passed over inside it when lineHasSkipped_: line feeds inside a laid-out line, NUL bytes.
    char* lineBegin_ = nullptr;
    char* lineEnd_ = nullptr;
    bool lineHasAmpersand_ = false; // the line may hold an entity
    bool lineHasSkipped_ = false;
    // The node's last line as finished, for the check for the layout's line of blanks.
    char* lastLineBegin_ = nullptr;
    char* lastLineEnd_ = nullptr;
    // A node whose lines lie too far apart for views holds them as strings (more than 4 GiB of
    // text in one node).
    bool textOwned_ = false;
    TLineList ownedLines_;

    std::string name_;
    std::string value_;
    TAttributeCollector attributes_;
};

XML::TNodes TReader::Run() {
    current_ = source_.Next();
    for (;;) {
        // The two that are no character of a document, in one test: the end of the input and a
        // NUL byte, which the steps of the machine never see.
        if (current_ <= 0) [[unlikely]] {
            if (current_ == EndOfInput)
                break;
            current_ = PassOverNul();
            continue;
        }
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

void TReader::StartText() {
    std::unique_ptr<XML::TText> text = XML::TText::Create({});
    text_ = text.get();
    textIndentation_ = std::min(openLines_.size(), XML::MaxIndentation);
    // The current character opens the node.
    textBase_ = source_.Position() - 1;
    firstTextLine_ = true;
    textOwned_ = false;
    StartTextLine(textBase_);
    Attach(std::move(text));
}

void TReader::StartTextLine(char* begin) {
    lineBegin_ = lineEnd_ = begin;
    lineHasAmpersand_ = false;
    lineHasSkipped_ = false;
}

inline void TReader::FinishTextLine() {
    char* begin = lineBegin_;
    char* end = lineEnd_;
    if (lineHasSkipped_ || lineHasAmpersand_) {
        FinishChangedTextLine();
        return;
    }
    // The writer indents every line of a text node after the first by its depth; that many
    // spaces are taken off again, so a text reads back as it was written. (The blanks before
    // the first line are skipped before the node begins.)
    if (!firstTextLine_)
        begin = SkipIndentation(begin, end);
    AddTextLine(begin, end);
    firstTextLine_ = false;
}

char* TReader::SkipIndentation(char* begin, const char* end) const {
    std::size_t spaces = 0;
    while (spaces < textIndentation_ && begin + spaces != end && begin[spaces] == ' ')
        ++spaces;
    return begin + spaces;
}

// A line that characters passed over inside it or an entity change: changed in place, the
// characters passed over (line feeds, NUL bytes) dropped before the indentation is taken off,
// the entities decoded after.
void TReader::FinishChangedTextLine() {
    char* begin = lineBegin_;
    char* end = lineEnd_;
    if (lineHasSkipped_)
        end = std::remove_if(begin, end, [](char c) { return c == '\n' || c == '\0'; });
    if (!firstTextLine_)
        begin = SkipIndentation(begin, end);
    if (lineHasAmpersand_)
        end = DecodeEntities(begin, end);
    AddTextLine(begin, end);
    firstTextLine_ = false;
}

void TReader::AddTextLine(char* begin, char* end) {
    lastLineBegin_ = begin;
    lastLineEnd_ = end;
    constexpr auto MaxOffset = static_cast<std::size_t>(std::numeric_limits<uint32_t>::max());
    if (!textOwned_ && static_cast<std::size_t>(end - textBase_) <= MaxOffset) [[likely]]
        views_.Push(static_cast<uint32_t>(begin - textBase_), static_cast<uint32_t>(end - begin));
    else
        AddOwnedTextLine(begin, end);
}

void TReader::AddOwnedTextLine(char* begin, char* end) {
    if (!textOwned_) {
        for (std::size_t i = 0; i < views_.Count(); ++i) {
            const auto [offset, length] = views_.View(i);
            ownedLines_.emplace_back(textBase_ + offset, length);
        }
        views_.Drop();
        textOwned_ = true;
    }
    ownedLines_.emplace_back(begin, end);
}

void TReader::FinishText() {
    FinishTextLine();
    // The writer ends every text line with a line break, so the text read runs on into the
    // line of the tag that follows it: the blanks before that tag (its indentation) make a last
    // line of blanks alone, which belongs to the layout, not to the text. Exactly that one line
    // goes; a text's own lines of blanks stand before it and stay.
    const std::size_t count = textOwned_ ? ownedLines_.size() : views_.Count();
    const bool layoutLine =
        std::all_of(lastLineBegin_, lastLineEnd_, [](char c) { return c == ' ' || c == '\t'; });
    if (count > 1 && layoutLine) {
        if (textOwned_)
            ownedLines_.pop_back();
        else
            views_.Pop();
    }
    if (textOwned_) {
        text_->lines = std::move(ownedLines_);
        ownedLines_ = TLineList();
    } else {
        const TViewWriter::TNodeViews views = views_.Close();
        text_->lines = XML::TTextLines(sourceOwner_, textBase_, views.words, views.count,
                                       views.form, views.gap);
    }
    text_ = nullptr;
}

void TReader::Report(std::string message) {
    message += Position();
    if (onMessage_)
        onMessage_(message);
}

// A NUL byte is no character of a document: each is reported and passed over, and reading goes
// on with what follows it, so nothing after it is lost. Returns the character after the NULs.
TChar TReader::PassOverNul() {
    // In a text line the NUL is dropped from the line when it is finished.
    if (state_ == TReadState::Text)
        lineHasSkipped_ = true;
    TChar c = '\0';
    while (c == '\0') {
        Report(NulMessage);
        c = source_.Next();
    }
    return c;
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
        StartText();
        state_ = TReadState::Text;
    }
}

void TReader::OnText() {
    if (current_ == '<') {
        FinishText();
        state_ = TReadState::Content;
    } else if (current_ == '\r') {
        FinishTextLine();
        StartTextLine(source_.Position());
        current_ = source_.Next();
    } else if (source_.FileBytes()) {
        OnTextOfFile();
    } else {
        lineHasAmpersand_ = lineHasAmpersand_ || current_ == '&';
        const auto [begin, end] = source_.RunFromCurrent(ClassTextEnd);
        // Runs of a line follow each other but where a line feed or a NUL was passed over.
        lineHasSkipped_ = lineHasSkipped_ || begin != lineEnd_;
        lineEnd_ = end;
        current_ = source_.Next();
    }
}

// The lines of a text node in a file's bytes, read in one loop from the current character (an
// ordinary one) for as long as they go on: line after line, the run up to the line break. What
// else ends a run ("<", NUL, the end of the input) is left to the steps of the machine.
void TReader::OnTextOfFile() {
    char* const end = source_.End();
    char* at = source_.Position() - 1;
    for (;;) {
        at = source_.TextRunEnd(at);
        if (at != end && *at == '&') {
            lineHasAmpersand_ = true;
            ++at;
            continue;
        }
        lineEnd_ = at;
        if (at == end || (*at != '\r' && *at != '\n'))
            break;
        FinishTextLine();
        source_.SkipLineBreak(at);
        at = source_.Position();
        StartTextLine(at);
    }
    source_.MoveTo(at);
    current_ = source_.Next();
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
        const auto [begin, end] = source_.RunFromCurrent(ClassNameEnd);
        name_.append(begin, end);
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
            current_ = PassOverNul();
        if (current_ == EndOfInput)
            return; // the input ends after "=": nothing to report
        if (current_ != '"')
            Report(std::string("\" erwartet, aber ") + static_cast<char>(current_) + " found");
        value_.clear();
        state_ = TReadState::AttributeValue;
        current_ = source_.Next();
    } else if (current_ == '"' || current_ == '=') {
        Report("Ungültiges Zeichen entdeckt");
        current_ = source_.Next();
    } else {
        const auto [begin, end] = source_.RunFromCurrent(ClassAttributeNameEnd);
        name_.append(begin, end);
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
        const auto [begin, end] = source_.RunFromCurrent(ClassValueEnd);
        value_.append(begin, end);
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
        const auto [begin, end] = source_.RunFromCurrent(ClassNameEnd);
        name_.append(begin, end);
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
    // The lines are laid out one after another, each followed by a line feed. Lines without a
    // CR or LF of their own are then exactly the bytes of a file that splits into them.
    std::size_t size = 0;
    bool lineBreaksInside = false;
    for (const std::string& line : lines) {
        size += line.size() + 1;
        lineBreaksInside = lineBreaksInside || line.find_first_of("\r\n") != std::string::npos;
    }
    auto source = std::make_shared<TSource>();
    std::string& bytes = source->bytes;
    bytes.reserve(size);
    std::vector<std::size_t> lineEnds;
    if (lineBreaksInside)
        lineEnds.reserve(lines.size());
    for (const std::string& line : lines) {
        bytes += line;
        if (lineBreaksInside)
            lineEnds.push_back(bytes.size());
        bytes += '\n';
    }
    char* const begin = bytes.data();
    TCharSource characters = lineBreaksInside ? TCharSource(begin, std::move(lineEnds))
                                              : TCharSource(begin, begin + bytes.size());
    return TReader(std::move(source), std::move(characters), onMessage).Run();
}

XML::TNodes XML::ParseBytes(std::string bytes, const TMessageHandler& onMessage) {
    auto source = std::make_shared<TSource>();
    source->bytes = std::move(bytes);
    char* const begin = source->bytes.data();
    TCharSource characters(begin, begin + source->bytes.size());
    return TReader(std::move(source), std::move(characters), onMessage).Run();
}
