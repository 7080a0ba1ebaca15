// The route editor window: its controls, and that what the user does reaches its logic and what
// the logic shows reaches the memo. What the editor decides is tested on RouteEditorLogic.
#include "routes/gui/RouteEditor.h"

#include "ScriptedServices.h"
#include "foundation/gui/Memo.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

class RouteEditorTest : public testing::Test {
protected:
    RouteEditorTest() { route.Points = {{"A", 0, 100}, {"B", 500, 120}}; }

    RouteEditor& Editor() { return dynamic_cast<RouteEditor&>(*window); }

    ScriptedDialogs dialogs;
    TRoute route;
    // Made after the route and so destroyed before it, as the document does.
    std::unique_ptr<IRecordWindow> window = CreateRouteEditor(route);
};

TEST_F(RouteEditorTest, ControlsHaveTheirNamesAndCaptions) {
    RouteEditor& editor = Editor();
    EXPECT_EQ(editor.objectName(), "RouteEditor");
    EXPECT_EQ(editor.windowTitle(), "Weg");
    EXPECT_EQ(editor.parentWidget(), nullptr);
    EXPECT_EQ(editor.textMemo->objectName(), "textMemo");
    EXPECT_EQ(editor.applyButton->objectName(), "applyButton");
    EXPECT_EQ(editor.applyButton->text(), "Übernehmen");
    EXPECT_EQ(editor.syntaxLabel->objectName(), "syntaxLabel");
    EXPECT_EQ(editor.syntaxLabel->text(), "Syntax: Name *TAB* Weg/m *TAB* Höhe ü. NN/m");
}

// Show shows the window and, the first time, the route's text; later shows keep the memo.
TEST_F(RouteEditorTest, ShowFillsTheMemoTheFirstTime) {
    RouteEditor& editor = Editor();
    EXPECT_FALSE(editor.isVisible());
    window->Show();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.textMemo->Lines(), (TLineList{"A\t0\t100", "B\t500\t120"}));
    editor.textMemo->SetLines({"typed"});
    editor.close();
    window->Show();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.textMemo->Lines(), TLineList{"typed"});
}

// "Übernehmen" hands the memo's lines to the route.
TEST_F(RouteEditorTest, ApplyHandsTheMemoToTheRoute) {
    RouteEditor& editor = Editor();
    window->Show();
    editor.textMemo->SetLines({"X\t0\t1"});
    QTest::mouseClick(editor.applyButton, Qt::LeftButton);
    ASSERT_EQ(route.Points.size(), 1u);
    EXPECT_EQ(route.Points[0].Name, "X");
    EXPECT_TRUE(dialogs.Messages.empty());
}

// Text the user typed and did not apply is pending work, named for the document's question;
// the text the window is filled with is not, and an applied text no longer is.
TEST_F(RouteEditorTest, TypedTextIsPendingUntilApplied) {
    RouteEditor& editor = Editor();
    window->Show();
    EXPECT_EQ(window->PendingWork(), "");
    editor.textMemo->setFocus();
    QTest::keyClicks(editor.textMemo, "C");
    EXPECT_EQ(window->PendingWork(), "der nicht übernommene Routentext");
    editor.textMemo->SetLines({"A\t0\t100", "C\t-1\t0"}); // faulty: not taken
    QTest::mouseClick(editor.applyButton, Qt::LeftButton);
    EXPECT_EQ(window->PendingWork(), "der nicht übernommene Routentext");
    editor.textMemo->SetLines({"A\t0\t100", "C\t900\t0"});
    QTest::mouseClick(editor.applyButton, Qt::LeftButton);
    EXPECT_EQ(window->PendingWork(), "");
}

TEST_F(RouteEditorTest, DestroyingTheWindowClosesIt) {
    QPointer<QWidget> shown = &Editor();
    window->Show();
    window.reset();
    EXPECT_TRUE(shown.isNull());
}

} // namespace
