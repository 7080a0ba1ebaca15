#pragma once

// The counting window of a traffic count: start and stop the count, click an arrow or press a
// key for every vehicle that passes (Ctrl+Z takes the last one back), see and correct the count
// text and its total, set the start and the duration. What the clicks and keys do is decided
// by TCountingWindowLogic (count core); this widget forwards the events to it and shows what
// it is told. Closing the window only hides it; the record destroys it.

#include "count/CountRecord.h"
#include "count/CountingWindowLogic.h"

#include <QWidget>

#include <array>
#include <memory>

class QDateEdit;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QResizeEvent;
class QSpinBox;
class TMemo;

class TVerkehrszaehlungForm : public QWidget, public ICountWindow, private ICountingView {
    Q_OBJECT
public:
    // Client area at design size.
    static constexpr int DesignWidth = 871;
    static constexpr int DesignHeight = 551;
    // Pixel heights of the arrow and direction buttons' font and of the class labels' font.
    static constexpr int ArrowFontHeight = 27;
    static constexpr int ClassFontHeight = 23;
    // The memo's tab stop distance in average character widths (50 dialog units).
    static constexpr double TabStopCharacters = 12.5;

    // The window of `item`, not shown yet and without an owner window.
    explicit TVerkehrszaehlungForm(CountRecord& item);
    ~TVerkehrszaehlungForm() override;

    TCountingWindowLogic& Logic() { return *logic_; }

    // ICountWindow
    bool Counting() const override;
    void StartStop() override;
    const TLineList& MemoLines() const override;
    void SetMemoLines(const TLineList& lines) override;
    void ShowTimeFields() override;
    void Show() override;

    QPushButton* Button1;
    TMemo* Memo1;
    QPushButton* Button2;
    QDateEdit* DateEdit1;
    QSpinBox* SpinEdit1;
    QSpinBox* SpinEdit2;
    QLabel* Label8;
    QLineEdit* Edit1;
    QLabel* Label9;
    QLabel* Label7;
    QLabel* LabelGes;
    QLabel* Label6;
    QPushButton* ButRichtung;
    QFrame* Panel1;
    // The class rows of Panel1, in class order: ButMotoradL ... ButLKWL, Label1 ... Label5,
    // ButMotoradR ... ButLKWR.
    std::array<QPushButton*, CountRecord::ClassCount> LeftButtons{};
    std::array<QLabel*, CountRecord::ClassCount> ClassLabels{};
    std::array<QPushButton*, CountRecord::ClassCount> RightButtons{};
    // The line of help under the class rows: the keys that count and undo.
    QLabel* LabelTasten;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The counting keys reach the window wherever its focus is, unless a field takes them
    // first: the memo always, the date, hour, minute and duration fields while they have the
    // focus (a digit typed there is a digit).
    void keyPressEvent(QKeyEvent* event) override;

private:
    // ICountingView
    void ShowStartStopCaption(const std::string& caption) override;
    void SetMemoReadOnly(bool readOnly) override;
    void ShowMemoLines(const TLineList& lines) override;
    void ShowTotal(const std::string& total) override;
    void ShowDirectionArrow(const std::string& arrow) override;
    void ShowCaption(const std::string& caption) override;
    void FillTimeFields(const TCountTimeFields& fields) override;
    void ShowArrowToolTips(const TArrowToolTips& toolTips) override;

    void CreateControls();
    void ConnectControls();
    void PlaceControls();
    void PlaceClassRows();
    TCountTimeFields FieldContents() const;
    // Whether the focus is in the memo or in one of the time fields, which keep their keys.
    bool FocusInTextField() const;

    std::unique_ptr<TCountingWindowLogic> logic_;
};
