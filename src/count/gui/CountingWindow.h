#pragma once

// The counting window of a traffic count: start and stop the count, click an arrow or press a
// key for every vehicle that passes (Ctrl+Z takes the last one back), see and correct the count
// text and its total, set the start and the duration, and see the vehicles in intervals of 5,
// 10, 15 or 60 minutes below. What the clicks and keys do is decided by CountingWindowLogic
// (count core); this widget forwards the events to it and shows the state it is handed. The
// document owns the window and destroys it before the record; closing the window only hides it.

#include "count/CountRecord.h"
#include "count/CountingWindowLogic.h"
#include "foundation/RecordList.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;
class QEvent;
class QFrame;
class QGridLayout;
class QHideEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class Memo;

class CountingWindow : public QWidget, public IRecordWindow, private ICountingView {
    Q_OBJECT
public:
    // Client area at design size; the window opens larger where its layout needs more room
    // (a larger font, longer texts).
    static constexpr int DesignWidth = 871;
    static constexpr int DesignHeight = 650;
    // Pixel heights of the arrow and direction buttons' font and of the class labels' font.
    static constexpr int ArrowFontHeight = 27;
    static constexpr int ClassFontHeight = 23;
    // The memo's tab stop distance in average character widths (50 dialog units).
    static constexpr double TabStopCharacters = 12.5;

    // The window of `record`, not shown yet and without an owner window.
    explicit CountingWindow(TCountRecord& record);
    ~CountingWindow() override;

    CountingWindowLogic& Logic() { return *logic_; }

    // IRecordWindow: shows the window and brings it to the front, its time fields filled from
    // the record the first time only; before the record is stored a running count stores the
    // time counted so far and goes on; what a close would end or lose, and ending it.
    void Show() override;
    void BeforeWriteBack() override;
    std::string PendingWork() const override;
    void EndPendingWork() override;

    QPushButton* startStopButton;
    Memo* memo;
    QPushButton* applyButton;
    // "Bericht…": the report of the count in the print preview, shown by OnReport over the
    // window; the program's window service sets it (reports are a room above this one).
    QPushButton* reportButton;
    std::function<void(QWidget& parent)> OnReport;
    QDateEdit* dateEdit;
    QSpinBox* hourEdit;
    QSpinBox* minuteEdit;
    QLabel* durationLabel;
    QLineEdit* durationEdit;
    QLabel* secondsLabel;
    QLabel* totalCaptionLabel;
    QLabel* totalLabel;
    QLabel* directionLabel;
    QPushButton* directionButton;
    QFrame* classPanel;
    // The class rows of the panel, in class order: the button pointing left, the class's name,
    // the button pointing right.
    std::array<QPushButton*, TCountRecord::ClassCount> leftButtons{};
    std::array<QLabel*, TCountRecord::ClassCount> classLabels{};
    std::array<QPushButton*, TCountRecord::ClassCount> rightButtons{};
    // The line of help under the class rows: the keys that count and undo.
    QLabel* keyHelpLabel;
    // The interval area across the bottom: the length chosen, the note, the table and the
    // figures below it. The box and the table take no keyboard focus, so the counting keys
    // reach the window after a click on them.
    QLabel* intervalLabel;
    QComboBox* intervalBox;
    QLabel* intervalNoteLabel;
    QTableWidget* intervalTable;
    QLabel* intervalFiguresLabel;

protected:
    // The counting keys reach the window wherever its focus is, unless a field takes them
    // first: the memo always, the date, hour, minute and duration fields while they have the
    // focus (a digit typed there is a digit).
    void keyPressEvent(QKeyEvent* event) override;
    // Every key released in the window, wherever its focus is, and the loss of the keyboard
    // reach the logic, which counts a key once per press.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // ICountingView
    void Show(const TCountingWindowState& state) override;

    void CreateControls();
    void ConnectControls();
    void LayOutControls();
    void LayOutClassPanel();
    // The note stands beside the length box while the table is shown, in the table's place
    // while it is hidden.
    void PlaceIntervalNote(bool tableShown);
    // The counter columns as wide as their widest heading.
    void FitColumnsToHeadings(const QStringList& titles);
    // The width of a column that holds every one of `titles`, and of a table of such columns.
    int ColumnWidth(const QStringList& titles) const;
    int TableWidth(int columns, int columnWidth) const;
    int OpeningWidth() const;
    void ShowIntervals(const TIntervalState& intervals);
    TCountTimeFields FieldContents() const;
    // Whether the focus is in the memo or in one of the time fields, which keep their keys.
    bool FocusInTextField() const;

    std::unique_ptr<CountingWindowLogic> logic_;
    // The grid of the interval area: the length row, the table, the figures.
    QGridLayout* intervalGrid_ = nullptr;
    // The controls are being filled from a state: their change signals are no user's edit.
    bool filling_ = false;
    // What the interval area shows, so an update that leaves it alone costs no redraw.
    TIntervalState shownIntervals_;
    bool intervalsShown_ = false;
};

// A new counting window for `record`, not shown yet and without an owner window, for the
// window service.
std::unique_ptr<IRecordWindow> CreateCountWindow(TCountRecord& record);
