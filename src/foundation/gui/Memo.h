#pragma once

// The multi-line text box of the record windows (route editor, measurement window, counting
// window). It hands its text to the core as a line list and back, types a tab character when
// the Tab key is pressed and is not itself a stop of the Tab key, and selects by the line and
// byte offsets the core gives (the core counts bytes of UTF-8 lines; Qt counts UTF-16 units).

#include "files/LineList.h"

#include <QPlainTextEdit>

#include <cstddef>

class Memo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit Memo(QWidget* parent = nullptr);

    // The text as lines, without line breaks. The list stays the same object for the memo's
    // life, so a record can tell its memo's own text from any other.
    const TLineList& Lines() const;
    void SetLines(const TLineList& lines);
    // Appends one line at the end without rebuilding the rest of the text.
    void AppendLine(const std::string& line);

    // Selects `length` bytes of line `line` from byte `start` and gives the memo the focus.
    void SelectBytes(std::size_t line, std::size_t start, std::size_t length);

    // The UTF-16 position in the text of a byte offset of a line.
    static int Utf16Position(const TLineList& lines, std::size_t line, std::size_t byteOffset);

private:
    mutable TLineList lines_;
    mutable bool linesValid_ = true;
};
