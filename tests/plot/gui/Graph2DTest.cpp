#include "plot/gui/Graph2D.h"

#include "ScriptedServices.h"
#include "TestFiles.h"
#include "plot/gui/QtCanvas.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr TColor kRed = TColor::Rgb(0xFF, 0, 0);

TColor Background() {
    return FromQColor(QApplication::palette().color(QPalette::ToolTipBase));
}

TColor PixelAt(const QImage& image, int x, int y) {
    return FromQColor(image.pixelColor(x, y));
}

// Pixels of the columns [from, to) and rows [top, bottom) that have the colour.
int CountColour(const QImage& image, TColor colour, int from, int to, int top, int bottom) {
    int count = 0;
    for (int x = from; x < to; ++x) {
        for (int y = top; y < bottom; ++y) {
            if (PixelAt(image, x, y) == colour)
                ++count;
        }
    }
    return count;
}

// Pixels of the same area that show anything (text is smoothed, so its colour varies).
int CountInk(const QImage& image, int from, int to, int top, int bottom) {
    const int area = (to - from) * (bottom - top);
    return area - CountColour(image, Background(), from, to, top, bottom);
}

void ExpectWindow(Graph2D& plot, double left, double top, double right, double bottom) {
    EXPECT_NEAR(plot.ViewLeft(), left, 1e-12);
    EXPECT_NEAR(plot.ViewTop(), top, 1e-12);
    EXPECT_NEAR(plot.ViewRight(), right, 1e-12);
    EXPECT_NEAR(plot.ViewBottom(), bottom, 1e-12);
}

// A plot of 200 x 100 pixels, shown as an active window so that it can take the focus. The
// focus holder, the only field of the window, gets the focus at once; the tests start
// without it.
class Graph2DTest : public testing::Test {
protected:
    void SetUp() override {
        plot.resize(200, 100);
        plot.show();
        QApplication::setActiveWindow(&plot);
        plot.FocusHolder()->clearFocus();
    }

    Graph2D plot;
};

TEST_F(Graph2DTest, StartsAsThePlotCore) {
    ExpectWindow(plot, -5, 5, 5, -5);
    ASSERT_EQ(plot.Axes().size(), 2u);
    EXPECT_FALSE(plot.Axes()[0].Vertical);
    EXPECT_TRUE(plot.Axes()[1].Vertical);
    EXPECT_TRUE(plot.PaintHandlers.empty());
    EXPECT_FALSE(plot.OnViewChange);
    EXPECT_FALSE(plot.RepeatTimerActive());
    EXPECT_EQ(plot.XToPixel(5), 200);
    EXPECT_EQ(plot.YToPixel(-5), 100);

    QLineEdit* holder = plot.FocusHolder();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->parentWidget(), &plot);
    EXPECT_TRUE(holder->isReadOnly());
    EXPECT_EQ(holder->y(), -100);
}

TEST(Graph2D, AHiddenPlotConvertsWithItsPresentSize) {
    Graph2D plot;
    plot.resize(300, 200);
    EXPECT_EQ(plot.XToPixel(5), 300);
    EXPECT_EQ(plot.YToPixel(-5), 200);
    EXPECT_EQ(plot.PixelToX(150), 0);
}

TEST_F(Graph2DTest, DraggingMovesTheWindowWithThePointer) {
    std::vector<double> lefts;
    plot.OnViewChange = [&lefts](Graph2D& changed) { lefts.push_back(changed.ViewLeft()); };

    QTest::mousePress(&plot, Qt::LeftButton, {}, QPoint(100, 50));
    EXPECT_TRUE(plot.FocusHolder()->hasFocus());
    QTest::mouseMove(&plot, QPoint(120, 40));
    ExpectWindow(plot, -6, 4, 4, -6);
    QTest::mouseMove(&plot, QPoint(80, 50));
    ExpectWindow(plot, -4, 5, 6, -5);
    QTest::mouseRelease(&plot, Qt::LeftButton, {}, QPoint(80, 50));
    EXPECT_EQ(lefts, (std::vector<double>{-6, -4}));

    // After the release a move does nothing.
    QTest::mouseMove(&plot, QPoint(0, 0));
    ExpectWindow(plot, -4, 5, 6, -5);
}

TEST_F(Graph2DTest, TheWheelZoomsAboutThePointer) {
    // One notch (120) at (150, 40): 12 % of 200 and 100 are 24 and 12 pixels; the pointer at
    // 0.75 of the width and 0.4 of the height takes 18 off the left and 6 off the right,
    // nint(4.8) = 5 off the top and nint(7.2) = 7 off the bottom.
    const double left = plot.PixelToX(18);
    const double top = plot.PixelToY(5);
    const double right = plot.PixelToX(194);
    const double bottom = plot.PixelToY(93);
    int changes = 0;
    plot.OnViewChange = [&changes](Graph2D&) { ++changes; };

    QWheelEvent notch(QPointF(150, 40), plot.mapToGlobal(QPointF(150, 40)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&plot, &notch);
    ExpectWindow(plot, left, top, right, bottom);
    EXPECT_EQ(changes, 1);

    // A notch back enlarges the window again.
    QWheelEvent back(QPointF(150, 40), plot.mapToGlobal(QPointF(150, 40)), QPoint(),
                     QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&plot, &back);
    EXPECT_GT(plot.ViewRight() - plot.ViewLeft(), right - left);
    EXPECT_EQ(changes, 2);
}

TEST_F(Graph2DTest, ArrowKeysMoveTheWindowAtEachTick) {
    QLineEdit* holder = plot.FocusHolder();
    QTest::mousePress(&plot, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&plot, Qt::LeftButton, {}, QPoint(10, 10));

    QTest::keyPress(holder, Qt::Key_Right);
    EXPECT_TRUE(plot.RepeatTimerActive());
    plot.RepeatTick();
    ExpectWindow(plot, -4.5, 5, 5.5, -5); // 10 pixels of 200 are half a unit
    // A held key repeats as release and press pairs: the key stays down.
    QKeyEvent repeatedRelease(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(holder, &repeatedRelease);
    plot.RepeatTick();
    ExpectWindow(plot, -4, 5, 6, -5);

    QTest::keyRelease(holder, Qt::Key_Right);
    EXPECT_TRUE(plot.RepeatTimerActive());
    plot.RepeatTick(); // no arrow key held: the timer stops, the window stays
    EXPECT_FALSE(plot.RepeatTimerActive());
    ExpectWindow(plot, -4, 5, 6, -5);
}

TEST_F(Graph2DTest, BothArrowsOfAPairShrinkTheWindowAndWithCtrlEnlargeIt) {
    QLineEdit* holder = plot.FocusHolder();
    QTest::keyPress(holder, Qt::Key_Up);
    QTest::keyPress(holder, Qt::Key_Down);
    plot.RepeatTick();
    ExpectWindow(plot, -5, 4, 5, -4); // 10 of 100 pixels are one unit
    QTest::keyPress(holder, Qt::Key_Control);
    plot.RepeatTick();
    plot.RepeatTick();
    ExpectWindow(plot, -5, 5.76, 5, -5.76); // 0.8 and then 0.96 units at each end
    QTest::keyRelease(holder, Qt::Key_Control);
    plot.RepeatTick();
    ExpectWindow(plot, -5, 4.608, 5, -4.608); // shrinks again by 1.152

    // The plot itself takes keys as well.
    QTest::keyRelease(holder, Qt::Key_Up);
    QTest::keyRelease(holder, Qt::Key_Down);
    QTest::keyPress(&plot, Qt::Key_Left);
    QTest::keyRelease(&plot, Qt::Key_Left, Qt::NoModifier);
    QTest::keyPress(&plot, Qt::Key_Left);
    plot.RepeatTick();
    ExpectWindow(plot, -5.5, 4.608, 4.5, -4.608);
}

TEST_F(Graph2DTest, PaintHandlersFollowTheAxesInOrder) {
    plot.Axes()[1].Color = kRed;
    std::vector<std::string> calls;
    TColor penAtFirstHandler;
    TColor fillAtFirstHandler;
    plot.PaintHandlers.push_back([&](Graph2D& painted) {
        calls.push_back("first");
        penAtFirstHandler = painted.Canvas().PenColor();
        fillAtFirstHandler = painted.Canvas().FillColor();
    });
    plot.PaintHandlers.push_back([&](Graph2D& painted) {
        calls.push_back("second");
        painted.UseAxisColor(1);
        painted.Canvas().FillRect(10, 10, 20, 20);
    });
    const QImage image = plot.grab().toImage();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(penAtFirstHandler, kRed); // as the last axis left it
    EXPECT_EQ(fillAtFirstHandler, Background());
    EXPECT_EQ(PixelAt(image, 15, 15), kRed);
    EXPECT_EQ(PixelAt(image, 19, 19), kRed);
    EXPECT_EQ(PixelAt(image, 20, 20), Background());

    EXPECT_THROW(plot.Canvas(), std::logic_error); // only while painting
}

TEST_F(Graph2DTest, AnErrorWhilePaintingReachesTheErrorNetAfterwards) {
    ScriptedDialogs dialogs;
    QCoreApplication::processEvents(); // the paint of the shown plot
    bool fail = true;
    plot.PaintHandlers.push_back([&fail](Graph2D& painted) {
        painted.UseAxisColor(0);
        if (fail)
            throw std::runtime_error("Floating point overflow");
        painted.Canvas().FillRect(0, 0, 5, 5);
    });
    plot.grab();
    plot.grab(); // a second failure before the first is shown is not reported again
    EXPECT_TRUE(dialogs.Errors.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.Errors, (std::vector<std::string>{"Floating point overflow."}));

    fail = false;
    const QImage image = plot.grab().toImage();
    EXPECT_EQ(PixelAt(image, 2, 2), ColorBlack);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.Errors.size(), 1u);
}

TEST_F(Graph2DTest, AnAxisAtTheRightEdgeKeepsItsLineAndLabelsOnThePlot) {
    plot.Axes()[1].Color = kRed;
    plot.Axes()[1].Position = 1e9;
    plot.Axes()[0].Position = 1e9; // the horizontal axis along the top row, out of the way
    const QImage image = plot.grab().toImage();
    // The line in the last column, from top to bottom.
    EXPECT_EQ(CountColour(image, kRed, 199, 200, 0, 100), 100);
    // The label "0" (its top at row 48) stands left of it, 10 pixels per character; the tick
    // mark reaches two columns into its place.
    EXPECT_GT(CountInk(image, 189, 197, 48, 62), 0);
    // Nothing further left below the labels of the horizontal axis.
    EXPECT_EQ(CountInk(image, 0, 189, 20, 100), 0);
}

TEST_F(Graph2DTest, AnAxisAtTheLeftEdgeIsDrawnInColumnOne) {
    plot.Axes()[1].Color = kRed;
    plot.Axes()[1].Position = -1e9;
    plot.Axes()[0].Position = 1e9;
    const QImage image = plot.grab().toImage();
    EXPECT_EQ(CountColour(image, kRed, 1, 2, 0, 100), 100);
    EXPECT_EQ(CountColour(image, kRed, 0, 1, 0, 100), 1); // the left end of the "0" tick
    EXPECT_GT(CountInk(image, 4, 25, 48, 62), 0);         // the label "0" to the right
    EXPECT_EQ(CountInk(image, 25, 200, 20, 100), 0);
}

TEST_F(Graph2DTest, TheFocusFrameShowsTheKeyboardFocus) {
    EXPECT_EQ(PixelAt(plot.grab().toImage(), 0, 0), Background());
    QTest::mousePress(&plot, Qt::LeftButton, {}, QPoint(60, 60));
    QTest::mouseRelease(&plot, Qt::LeftButton, {}, QPoint(60, 60));
    ASSERT_TRUE(plot.FocusHolder()->hasFocus());
    const QImage focused = plot.grab().toImage();
    EXPECT_EQ(PixelAt(focused, 0, 0), ColorBlue);
    EXPECT_EQ(PixelAt(focused, 199, 99), ColorBlue);
    EXPECT_EQ(PixelAt(focused, 1, 1), Background());
    plot.FocusHolder()->clearFocus();
    EXPECT_EQ(PixelAt(plot.grab().toImage(), 0, 0), Background());
}

// Saving the diagram as a picture. The plot shows a red square through a paint handler and has
// the keyboard focus, so the screen shows the blue focus frame; the picture leaves it out.
class Graph2DPictureTest : public Graph2DTest {
protected:
    void SetUp() override {
        Graph2DTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        plot.SetViewRect(0, 10, 40, -10);
        plot.Axes()[1].Color = kRed;
        plot.PaintHandlers.push_back([](Graph2D& painted) {
            painted.UseAxisColor(1);
            painted.Canvas().FillRect(100, 20, 140, 60);
        });
        QTest::mousePress(&plot, Qt::LeftButton, {}, QPoint(60, 60));
        QTest::mouseRelease(&plot, Qt::LeftButton, {}, QPoint(60, 60));
        ASSERT_TRUE(plot.FocusHolder()->hasFocus());
    }

    std::string Path(const char* name) const { return folder.filePath(name).toStdString(); }

    // The files in the folder: no temporary file is left behind.
    int FileCount() const {
        return static_cast<int>(
            QDir(folder.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                .size());
    }

    // The menu entry with this caption, as the user chooses it; the picture is saved from the
    // event loop.
    void Choose(const char* caption) {
        const std::unique_ptr<QMenu> menu(plot.CreateContextMenu(nullptr));
        for (QAction* action : menu->actions()) {
            if (action->text() == QString::fromUtf8(caption)) {
                action->trigger();
                QCoreApplication::processEvents();
                return;
            }
        }
        ADD_FAILURE() << "no entry " << caption;
    }

    ScriptedDialogs dialogs;
    QTemporaryDir folder;
};

TEST_F(Graph2DPictureTest, TheContextMenuOffersPngAndSvg) {
    const std::unique_ptr<QMenu> menu(plot.CreateContextMenu(nullptr));
    QStringList captions;
    for (const QAction* action : menu->actions())
        captions << action->text();
    EXPECT_EQ(captions, (QStringList{"Als PNG speichern…", "Als SVG speichern…"}));
}

// The PNG is the picture on the screen pixel for pixel, but for the focus frame.
TEST_F(Graph2DPictureTest, APngIsWhatTheScreenShowsAtThePlotsSize) {
    dialogs.SaveFileAnswers = {Path("Weg.png")};
    Choose("Als PNG speichern…");
    EXPECT_EQ(dialogs.FileDialogs, std::vector<std::string>{"save"});
    EXPECT_TRUE(dialogs.Questions.empty());
    QImage saved;
    ASSERT_TRUE(saved.load(QString::fromStdString(Path("Weg.png")), "PNG"));
    EXPECT_EQ(saved.size(), QSize(200, 100));
    EXPECT_EQ(PixelAt(saved, 120, 40), kRed);
    EXPECT_EQ(PixelAt(saved, 0, 0), Background()) << "no focus frame";

    EXPECT_EQ(PixelAt(plot.grab().toImage(), 0, 0), ColorBlue);
    plot.FocusHolder()->clearFocus();
    const QImage screen = plot.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), screen);
}

TEST_F(Graph2DPictureTest, AnSvgLoadsWithThePlotsSizeAndShowsTheDiagram) {
    plot.resize(300, 150);
    dialogs.SaveFileAnswers = {Path("Weg.svg")};
    Choose("Als SVG speichern…");
    QSvgRenderer svg(QString::fromStdString(Path("Weg.svg")));
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.defaultSize(), QSize(300, 150));
    EXPECT_EQ(svg.viewBox(), QRect(0, 0, 300, 150));

    QImage drawn(300, 150, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    svg.render(&painter);
    painter.end();
    EXPECT_EQ(PixelAt(drawn, 120, 40), kRed);
    EXPECT_EQ(PixelAt(drawn, 250, 120), Background());
    // The labels are there as text.
    const std::string text = FileBytes(Path("Weg.svg"));
    EXPECT_NE(text.find(">20<"), std::string::npos);
}

TEST_F(Graph2DPictureTest, CancellingTheDialogWritesNothing) {
    Choose("Als PNG speichern…");
    EXPECT_EQ(dialogs.FileDialogs, std::vector<std::string>{"save"});
    EXPECT_EQ(FileCount(), 0);
}

// An existing file is replaced only after a Yes, as "Speichern unter..." asks.
TEST_F(Graph2DPictureTest, AnExistingFileIsReplacedOnlyWithConsent) {
    const std::string path = Path("alt.png");
    { std::ofstream(path) << "altes Bild"; }
    dialogs.SaveFileAnswers = {path, path};
    dialogs.Answers = {TAnswer::No, TAnswer::Yes};
    Choose("Als PNG speichern…");
    ASSERT_EQ(dialogs.Questions.size(), 1u);
    EXPECT_EQ(dialogs.Questions[0].Caption, "Überschreiben");
    EXPECT_EQ(dialogs.Questions[0].Message, "Die gewählte Datei existiert bereits. Überschreiben?");
    EXPECT_EQ(dialogs.Questions[0].Buttons, TButtons::YesNo);
    EXPECT_EQ(FileBytes(path), "altes Bild");

    Choose("Als PNG speichern…");
    EXPECT_EQ(dialogs.Questions.size(), 2u);
    QImage saved;
    ASSERT_TRUE(saved.load(QString::fromStdString(path), "PNG"));
    EXPECT_EQ(saved.size(), QSize(200, 100));
    EXPECT_EQ(FileCount(), 1);
}

// A folder where the picture should go: the error reaches the error net with the file's name
// and the reason, and the folder keeps what it holds.
TEST_F(Graph2DPictureTest, AFailedExportIsShownAndLeavesWhatWasThere) {
    const std::string path = Path("Bilder");
    ASSERT_TRUE(QDir(folder.path()).mkdir("Bilder"));
    { std::ofstream(path + "/alt.png") << "altes Bild"; }
    dialogs.SaveFileAnswers = {path};
    dialogs.Answers = {TAnswer::Yes};
    Choose("Als SVG speichern…");
    EXPECT_EQ(dialogs.Errors, std::vector<std::string>{"Die Datei \"" + path +
                                                       "\" kann nicht geschrieben werden: Ist ein "
                                                       "Verzeichnis."});
    EXPECT_EQ(FileBytes(path + "/alt.png"), "altes Bild");
    EXPECT_EQ(FileCount(), 1);
}

// A paint handler that fails makes no picture: the error is raised and no file is written.
TEST_F(Graph2DPictureTest, APaintErrorWritesNoPicture) {
    plot.PaintHandlers.push_back(
        [](Graph2D&) { throw std::runtime_error("Invalid floating point operation"); });
    dialogs.SaveFileAnswers = {Path("Weg.png")};
    EXPECT_THROW(plot.SavePicture(TPictureFormat::Png), std::runtime_error);
    EXPECT_EQ(FileCount(), 0);
    EXPECT_THROW(plot.Canvas(), std::logic_error);
}

// The button that opens the context menu does not start a drag that outlives the menu.
TEST_F(Graph2DPictureTest, TheContextMenuEndsTheDragOfItsButton) {
    QTest::mousePress(&plot, Qt::RightButton, {}, QPoint(50, 50));
    QTimer::singleShot(0, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 50),
                            plot.mapToGlobal(QPoint(50, 50)));
    QApplication::sendEvent(&plot, &event);
    QTest::mouseMove(&plot, QPoint(150, 80));
    ExpectWindow(plot, 0, 10, 40, -10);
}

} // namespace
