/*
 * Keeps a text box and a cached copy of its lines in step. A text change marks the cache stale
 * through textChanged, and Lines() rebuilds it when next asked; SetLines() and AppendLine() know
 * the new content and update the cache themselves. Positions given as line and byte are converted
 * to the UTF-16 offsets of Qt's cursor.
 */
#include "foundation/gui/Memo.h"

#include <QTextCursor>

#include <algorithm>

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(false);
    // Reached by a click, never by the Tab key, which types a tab in here.
    setFocusPolicy(Qt::ClickFocus);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { linesValid_ = false; });
}

const TLineList& Memo::Lines() const {
    if (!linesValid_) {
        const std::string text = toPlainText().toStdString();
        lines_.clear();
        std::size_t begin = 0;
        // A trailing break starts one more line: "a\n" gives "a" and "".
        for (;;) {
            const std::size_t end = text.find('\n', begin);
            if (end == std::string::npos) {
                lines_.push_back(text.substr(begin));
                break;
            }
            lines_.push_back(text.substr(begin, end - begin));
            begin = end + 1;
        }
        // An empty memo holds no line rather than one empty line.
        if (lines_.size() == 1 && lines_.front().empty())
            lines_.clear();
        linesValid_ = true;
    }
    return lines_;
}

void Memo::SetLines(const TLineList& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += lines[i];
    }
    setPlainText(QString::fromStdString(text));
    // The cache is filled after setPlainText(), because that call's change signal clears the flag.
    lines_ = lines;
    linesValid_ = true;
}

void Memo::AppendLine(const std::string& line) {
    // Read before the insertion clears the flag. A stale cache must stay stale, since adding one
    // line would not complete it.
    const bool wasValid = linesValid_;
    const bool empty = document()->isEmpty();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText((empty ? QString() : QStringLiteral("\n")) + QString::fromStdString(line));
    if (wasValid) {
        lines_.push_back(line);
        linesValid_ = true;
    }
}

int Memo::Utf16Position(const TLineList& lines, std::size_t line, std::size_t byteOffset) {
    int position = 0;
    for (std::size_t i = 0; i < line && i < lines.size(); ++i)
        position += static_cast<int>(QString::fromStdString(lines[i]).size()) + 1;
    if (line < lines.size()) {
        const std::string& text = lines[line];
        position += static_cast<int>(
            QString::fromStdString(text.substr(0, std::min(byteOffset, text.size()))).size());
    }
    return position;
}

void Memo::SelectBytes(std::size_t line, std::size_t start, std::size_t length) {
    const TLineList& lines = Lines();
    const int from = Utf16Position(lines, line, start);
    const int to = Utf16Position(lines, line, start + length);
    QTextCursor cursor(document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    setFocus();
}
