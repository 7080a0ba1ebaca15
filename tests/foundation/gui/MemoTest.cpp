/*
 * Checks that the memo turns byte ranges of UTF-8 lines into selections in its UTF-16 text, and
 * that its lines follow typed keys as well as appended lines. The selection cases come from one
 * table and each gets a fresh memo, while the typing test builds up the text of a single memo step
 * by step.
 */
#include "foundation/gui/Memo.h"

#include <QTest>
#include <gtest/gtest.h>

// The core selects by line and byte offsets of UTF-8 lines; the memo turns them into the UTF-16
// units of its text, a line break counting as one unit.
TEST(Memo, SelectsTheBytesTheCoreNames) {
    struct Case {
        const char* what;
        TLineList lines;
        std::size_t line, start, length;
        int from, to;
    };
    // "Wörter" has 7 bytes but 6 units, and the two lines before it take 2 units each with their
    // breaks, so the selection runs from 4 to 10. The astral character has 4 bytes but 2 units:
    // its line takes 8 units, the break makes 9, and the next line starts there.
    const Case cases[] = {
        {"second line", {"1", "abc\t2"}, 1, 0, 3, 2, 5},
        {"no tab: the whole line", {"1", "2", "Wörter"}, 2, 0, 7, 4, 10},
        {"empty first field", {"1", "\t5"}, 1, 0, 0, 2, 2},
        {"empty lines count their break", {"", "", "x"}, 2, 0, 1, 2, 3},
        {"umlaut on an earlier line", {"1\t\t\tBrücke\t5\t6", "x"}, 1, 0, 1, 15, 16},
        {"astral character counts two", {"1\t\t\t\xF0\x9F\x98\x80\t5", "x\ty"}, 1, 0, 1, 9, 10},
        {"umlaut in the field", {"1", "Zwölf\tx"}, 1, 0, 6, 2, 7},
    };
    for (const Case& c : cases) {
        Memo memo;
        memo.SetLines(c.lines);
        memo.SelectBytes(c.line, c.start, c.length);
        EXPECT_EQ(memo.textCursor().selectionStart(), c.from) << c.what;
        EXPECT_EQ(memo.textCursor().selectionEnd(), c.to) << c.what;
    }
}

TEST(Memo, LinesFollowTheTextAndTheTabKeyTypesATab) {
    Memo memo;
    memo.show();
    EXPECT_TRUE(memo.Lines().empty());
    memo.setFocus();
    QTest::keyClicks(&memo, "Anfang");
    QTest::keyClick(&memo, Qt::Key_Tab);
    QTest::keyClicks(&memo, "100");
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, "x");
    EXPECT_EQ(memo.Lines(), (TLineList{"Anfang\t100", "x"}));
    memo.AppendLine("y");
    EXPECT_EQ(memo.Lines(), (TLineList{"Anfang\t100", "x", "y"}));
    EXPECT_EQ(memo.focusPolicy(), Qt::ClickFocus);
}
