/*
 * Builds the window of one measurement and links its widgets with the logic and the record. Input
 * runs from a control's signal, or the key filter on the speed field, into Logic; answers come
 * back through ShowControls, ShowView and small field methods. Filling a field raises the same
 * signals as typing in it, so methods that write such fields hold a TFilling and their handlers
 * ignore signals while filling_ is not zero. After a successful analysis the deviation appears at
 * once and the cause table follows by timer. Two paint flags per plot depend on PaintPoints
 * running before PaintCurves.
 */
#include "measurement/gui/FormTempoprobe.h"

#include "foundation/DateTime.h"
#include "foundation/Services.h"
#include "foundation/gui/Memo.h"
#include "measurement/CurveTable.h"
#include "measurement/EnergyBreakdown.h"
#include "measurement/FitDiagnostics.h"
#include "plot/gui/Graph2D.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>
#include <utility>

namespace {

// The window at design, and the two panes the splitters make at first.
constexpr int DesignWidth = 928;
constexpr int DesignHeight = 634;
constexpr int LeftPaneWidth = 384;
// The lower plot gets the rest, 634 - 248 = 386, as the plots get 928 - 384 = 544 of the width.
// QSplitter fits such sizes to its real room, so they set proportions, not exact pixels.
constexpr int UpperPlotHeight = 248;
// Edit1 and its unit are read while travelling: a large bold font.
constexpr int SpeedFontPixels = 30;
constexpr int SliderMaximum = 100;
constexpr int SliderStart = 10;

// Marks the window as filling its own fields for its lifetime: their change events are then
// no edits of the user.
class TFilling {
public:
    // A depth and not a flag: if one filling method runs inside another, the count goes 1, 2, 1,
    // and the outer one is still covered after the inner one has ended.
    explicit TFilling(int& depth) : depth_(depth) { ++depth_; }
    ~TFilling() { --depth_; }
    TFilling(const TFilling&) = delete;
    TFilling& operator=(const TFilling&) = delete;

private:
    int& depth_;
};

QFont SpeedFont(QFont font) {
    font.setPixelSize(SpeedFontPixels);
    font.setBold(true);
    return font;
}

// The key code the logic knows for a key pressed in Edit1; 0 for every other key. Only the "+"
// of the numeric keypad is a key of its own, the one of the main keys is typed.
int32_t SpeedFieldKeyCode(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return KeyEnter;
    case Qt::Key_F2:
        return KeyF2;
    case Qt::Key_Plus:
        // Qt reports both plus keys as Key_Plus; only the modifier tells them apart.
        return event.modifiers().testFlag(Qt::KeypadModifier) ? KeyKeypadPlus : 0;
    default:
        return 0;
    }
}

QDate DateOf(double dateTime) {
    const TDateParts parts = DecodeDateTime(dateTime);
    return QDate(parts.Year, parts.Month, parts.Day);
}

} // namespace

// Logic receives the window while no control exists yet. The first state is therefore fetched at
// the end of the constructor, when everything ShowControls writes to has been made.
TFormTempoprobe::TFormTempoprobe(MeasurementRecord& item)
    : QWidget(nullptr, Qt::Window), Item(item), Logic(item, *this) {
    setObjectName("FormTempoprobe");
    CreateControls();
    CreatePlots();
    setMinimumWidth(MinimumWidth);
    resize(DesignWidth, DesignHeight);
    Splitter1->setSizes({LeftPaneWidth, DesignWidth - LeftPaneWidth});
    Splitter2->setSizes({UpperPlotHeight, DesignHeight - UpperPlotHeight});
    setWindowTitle(QString::fromStdString(Item.Title()));
    {
        // Until the record shows its start, the date field shows today.
        TFilling filling(filling_);
        const double now = Clock().Now();
        if (InCalendar(now))
            DateEdit1->setDate(DateOf(now));
    }
    ShowControls(Logic.States());
}

TFormTempoprobe::~TFormTempoprobe() {
    // The controls go after the logic; what they report while they go reaches nobody.
    Edit1->removeEventFilter(this);
    // The handlers were connected with this window as receiver, so disconnecting from it removes
    // them. The search is recursive and so reaches the controls inside LeftPane and the splitters
    // too.
    for (QObject* control : findChildren<QObject*>())
        control->disconnect(this);
}

// Makes the widgets, then the layouts, then the connections. The order counts: ranges and starting
// values set on the way may raise signals, which no handler hears yet.
void TFormTempoprobe::CreateControls() {
    Button1 = new QPushButton("Neue Messung Starten", this);
    Edit1 = new QLineEdit(this);
    Edit1->setFont(SpeedFont(Edit1->font()));
    Label2 = new QLabel("Km/h", this);
    Label2->setFont(SpeedFont(Label2->font()));
    Button3 = new QPushButton("Erreiche Messpunkt", this);
    Button3->setToolTip(QStringLiteral(
        "Der nächste Messpunkt ist erreicht. Während der Messung auch mit F2 oder der Taste + "
        "des Ziffernblocks im Geschwindigkeitsfeld; die schon eingegebene Geschwindigkeit gilt "
        "für den Messpunkt."));
    Button2 = new QPushButton("Messung Abbrechen", this);
    CheckBox1 = new QCheckBox("Umgekehrte Richtung", this);
    Label3 = new QLabel("Messung beginnt bei erreichen des ersten Messpunktes", this);
    Label1 = new QLabel("Nächster Messpunkt: ", this);
    LabelMesspunkt = new QLabel(this);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setChildrenCollapsible(false);
    LeftPane = new QWidget;
    Memo1 = new TMemo(LeftPane);
    DateEdit1 = new QDateEdit(LeftPane);
    DateEdit1->setDisplayFormat("dd.MM.yyyy");
    DateEdit1->setCalendarPopup(true);
    DateEdit1->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    SpinEdit1 = new QSpinBox(LeftPane);
    SpinEdit1->setRange(0, 23);
    SpinEdit2 = new QSpinBox(LeftPane);
    SpinEdit2->setRange(0, 59);
    Button5 = new QPushButton("übernehmen", LeftPane);
    Label4 = new QLabel("Geschwindigkeit an Weg anpassen", LeftPane);
    TrackBar1 = new QSlider(Qt::Horizontal, LeftPane);
    TrackBar2 = new QSlider(Qt::Horizontal, LeftPane);
    for (QSlider* slider : {TrackBar1, TrackBar2}) {
        slider->setRange(0, SliderMaximum);
        slider->setValue(SliderStart);
    }
    Button6 = new QPushButton("Sichtbereich anpassen", LeftPane);
    Label5 = new QLabel("Wmess: ", LeftPane);
    LabelWmess = new QLabel(LeftPane);
    Label6 = new QLabel("Wrech: ", LeftPane);
    LabelWrech = new QLabel(LeftPane);
    CreateAnalysisFigures(LeftPane);

    Splitter2 = new QSplitter(Qt::Vertical);
    Splitter2->setChildrenCollapsible(false);
    Splitter1->addWidget(LeftPane);
    Splitter1->addWidget(Splitter2);
    // The plots take what the window grows by; the left pane keeps its width.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);

    auto* topRow = new QHBoxLayout;
    topRow->addWidget(Button1);
    topRow->addWidget(Edit1);
    topRow->addWidget(Label2);
    topRow->addWidget(Button3);
    topRow->addWidget(Button2);
    topRow->addStretch(1);
    topRow->addWidget(CheckBox1);
    auto* secondRow = new QHBoxLayout;
    secondRow->addWidget(Label3);
    secondRow->addSpacing(24);
    secondRow->addWidget(Label1);
    secondRow->addWidget(LabelMesspunkt);
    secondRow->addStretch(1);

    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(DateEdit1);
    dateRow->addWidget(SpinEdit1);
    dateRow->addWidget(SpinEdit2);
    dateRow->addStretch(1);
    dateRow->addWidget(Button5);
    auto* sliderRow = new QHBoxLayout;
    sliderRow->addWidget(TrackBar1);
    sliderRow->addWidget(TrackBar2);
    sliderRow->addWidget(Label7);
    sliderRow->addWidget(LabelAbweichung);
    auto* workRow = new QHBoxLayout;
    workRow->addWidget(Label5);
    workRow->addWidget(LabelWmess, 1);
    workRow->addWidget(Label6);
    workRow->addWidget(LabelWrech, 1);
    auto* left = new QVBoxLayout(LeftPane);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(Memo1, 1);
    left->addLayout(dateRow);
    left->addWidget(Label4);
    left->addLayout(sliderRow);
    auto* viewRow = new QHBoxLayout;
    viewRow->addWidget(Button6);
    viewRow->addWidget(ButExport);
    viewRow->addStretch(1);
    left->addLayout(viewRow);
    left->addLayout(workRow);
    auto* causeTable = new QGridLayout;
    causeTable->setHorizontalSpacing(16);
    causeTable->setVerticalSpacing(0);
    causeTable->addWidget(Label8, 0, 0, 1, 3);
    for (std::size_t cause = 0; cause < CauseCount; ++cause) {
        // Row 0 holds the caption across all three columns, so cause 0 sits in row 1, cause 1 in
        // row 2 and so on.
        const int row = static_cast<int>(cause) + 1;
        causeTable->addWidget(LabelUrsache[cause], row, 0);
        causeTable->addWidget(LabelArbeit[cause], row, 1, Qt::AlignRight);
        causeTable->addWidget(LabelAnteil[cause], row, 2, Qt::AlignRight);
    }
    // The table keeps its columns close together at the left.
    auto* causeRow = new QHBoxLayout;
    causeRow->addLayout(causeTable);
    causeRow->addStretch(1);
    left->addLayout(causeRow);
    // A hidden widget takes no room in a layout, so the table rows and the error text can stand
    // one below the other while only one of them shows.
    left->addWidget(LabelAuswertung);

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(4, 4, 4, 4);
    window->addLayout(topRow);
    window->addLayout(secondRow);
    window->addWidget(Splitter1, 1);

    connect(Button1, &QPushButton::clicked, this, [this] { Logic.Start(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Logic.ReachPos(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Logic.Stopp(); });
    Edit1->installEventFilter(this);
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool checked) {
        if (!filling_)
            Logic.ReverseChange(checked);
    });
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        if (!filling_)
            Logic.MessungChanged();
    });
    const auto dateChanged = [this] {
        if (!filling_)
            Logic.DateChanged();
    };
    connect(DateEdit1, &QDateEdit::dateChanged, this, dateChanged);
    connect(SpinEdit1, &QSpinBox::valueChanged, this, dateChanged);
    connect(SpinEdit2, &QSpinBox::valueChanged, this, dateChanged);
    connect(Button5, &QPushButton::clicked, this, [this] { Logic.ApplyChanges(); });
    // Both positions go along whichever slider moved: with the second still at its start, moving
    // the first to 25 gives (25, 100, 10, 100).
    const auto kompensateChanged = [this] {
        Logic.KompensateChanged(TrackBar1->value(), TrackBar1->maximum(), TrackBar2->value(),
                                TrackBar2->maximum());
    };
    connect(TrackBar1, &QSlider::valueChanged, this, kompensateChanged);
    connect(TrackBar2, &QSlider::valueChanged, this, kompensateChanged);
    connect(Button6, &QPushButton::clicked, this, [this] { AdjustViewRect(); });
}

void TFormTempoprobe::CreateAnalysisFigures(QWidget* parent) {
    Label7 = new QLabel("max. Abweichung: ", parent);
    LabelAbweichung = new QLabel(parent);
    ButExport = new QPushButton("Exportieren…", parent);
    Label8 = new QLabel("Wrech nach Ursachen:", parent);
    for (std::size_t cause = 0; cause < CauseCount; ++cause) {
        // The numeric value of TCause is the index into the three label arrays, here as in
        // ShowCauseTable, so the causes have to be numbered from 0 without gaps.
        LabelUrsache[cause] = new QLabel(CauseName(static_cast<TCause>(cause)), parent);
        LabelArbeit[cause] = new QLabel(parent);
        LabelAnteil[cause] = new QLabel(parent);
    }
    // An error text takes the place of the table and breaks into lines there.
    LabelAuswertung = new QLabel(parent);
    LabelAuswertung->setWordWrap(true);
    LabelAuswertung->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelAuswertung->hide();
    connect(ButExport, &QPushButton::clicked, this, [this] { ExportCurves(); });
    causeTableTimer_ = new QTimer(this);
    // Single shot, and started anew by AnalysisEnded: a quick series of analyses leads to one
    // filling of the table, not to one for each.
    causeTableTimer_->setSingleShot(true);
    causeTableTimer_->setInterval(CauseTableDelayMs);
    connect(causeTableTimer_, &QTimer::timeout, this, [this] { ShowCauseTable(); });
}

void TFormTempoprobe::CreatePlots() {
    GraphW = new TGraph2D;
    GraphW->setObjectName("GraphW");
    SetUpDiagramAxes(GraphW->Axes(), TDiagram::GraphW);
    GraphV = new TGraph2D;
    GraphV->setObjectName("GraphV");
    SetUpDiagramAxes(GraphV->Axes(), TDiagram::GraphV);
    PowerScale = GraphV->Axes()[2].Scale;
    for (TGraph2D* plot : {GraphW, GraphV}) {
        // Points first: PaintPoints clears the plot's failure flag for a new paint, and
        // PaintCurves judges the whole paint at the end, which it could not do if it ran first.
        plot->PaintHandlers = {[this](TGraph2D& p) { PaintPoints(p); },
                               [this](TGraph2D& p) { PaintCurves(p); }};
        Splitter2->addWidget(plot);
    }
    Splitter2->setStretchFactor(0, 0);
    Splitter2->setStretchFactor(1, 1);
}

TDiagram TFormTempoprobe::DiagramOf(const TGraph2D& plot) const {
    return &plot == GraphW ? TDiagram::GraphW : TDiagram::GraphV;
}

// A failure not yet shown travels on to the caller; a repeated one ends here as a line on stderr.
// Exceptions not derived from std::exception pass through without touching the flags.
template <typename Paint> void TFormTempoprobe::PaintGuarded(TGraph2D& plot, Paint paint) {
    const std::size_t index = DiagramOf(plot) == TDiagram::GraphW ? 0 : 1;
    try {
        paint();
    } catch (const std::exception& error) {
        // Set for repeated failures as well, so that PaintCurves does not clear paintErrorShown_
        // after a paint in which the points failed.
        paintFailed_[index] = true;
        // For a plot that fails twice, paints well once and fails again, the errors are raised,
        // written to stderr, and, after PaintCurves has cleared the mark, raised again.
        if (!paintErrorShown_[index]) {
            paintErrorShown_[index] = true;
            throw;
        }
        std::fprintf(stderr, "%s\n", ErrorDialogText(error.what()).c_str());
    }
}

void TFormTempoprobe::PaintPoints(TGraph2D& plot) {
    const TDiagram diagram = DiagramOf(plot);
    paintFailed_[diagram == TDiagram::GraphW ? 0 : 1] = false;
    // The leading :: picks the free drawing function instead of this method. The lambda reads
    // points and scale at paint time, so a redraw is enough to show changed ones.
    PaintGuarded(
        plot, [&] { ::PaintPoints(plot.View(), plot.Canvas(), diagram, Item.Points, PowerScale); });
}

void TFormTempoprobe::PaintCurves(TGraph2D& plot) {
    const TDiagram diagram = DiagramOf(plot);
    PaintGuarded(plot,
                 [&] { ::PaintCurves(plot.View(), plot.Canvas(), diagram, Item, PowerScale); });
    const std::size_t index = diagram == TDiagram::GraphW ? 0 : 1;
    // Both handlers must have got through before the next error may be raised again: well-drawn
    // curves do not make up for points that failed in the same paint.
    if (!paintFailed_[index])
        paintErrorShown_[index] = false;
}

void TFormTempoprobe::AddPoint(const TMeasurePoint& point) {
    Logic.AddPoint(point);
}

// IMeasurementWindow: every call of the record but reading the memo may follow a change of the
// log or of the analysis, so the logic fits the view anew at the next recorded point.

void TFormTempoprobe::Show() {
    Logic.RecordCalled();
    show();
    raise();
    activateWindow();
}

const TLineList& TFormTempoprobe::MemoLines() const {
    return Memo1->Lines();
}

void TFormTempoprobe::SetMemoLines(const TLineList& lines) {
    Logic.RecordCalled();
    TFilling filling(filling_);
    Memo1->SetLines(lines);
}

void TFormTempoprobe::SelectInMemo(std::size_t line, std::size_t start, std::size_t length) {
    Logic.RecordCalled();
    Memo1->SelectBytes(line, start, length);
}

void TFormTempoprobe::SetCaption(const std::string& caption) {
    Logic.RecordCalled();
    setWindowTitle(QString::fromStdString(caption));
}

void TFormTempoprobe::ShowDateFields(double startTime, uint16_t hour, uint16_t minute) {
    Logic.RecordCalled();
    {
        // The block ends the filling before the logic is called. Up to three change signals are
        // swallowed in it, and DateFieldsShown reports once, when all three fields are set.
        TFilling filling(filling_);
        DateEdit1->setDate(DateOf(startTime));
        SpinEdit1->setValue(hour);
        SpinEdit2->setValue(minute);
    }
    Logic.DateFieldsShown();
}

// Leaves Button5 alone: the logic gets the state, and the button follows when ShowControls brings
// it. SetReverseChecked treats the tick in the same way.
void TFormTempoprobe::SetApplyEnabled(bool enabled) {
    Logic.RecordCalled();
    Logic.SetApplyEnabled(enabled);
}

void TFormTempoprobe::SetReverseChecked(bool checked) {
    Logic.RecordCalled();
    Logic.SetReverseChecked(checked);
}

void TFormTempoprobe::SetWorkLabels(const std::string& wmess, const std::string& wrech) {
    Logic.RecordCalled();
    LabelWmess->setText(QString::fromStdString(wmess));
    LabelWrech->setText(QString::fromStdString(wrech));
}

void TFormTempoprobe::RedrawPlots() {
    Logic.RecordCalled();
    GraphW->Redraw();
    GraphV->Redraw();
}

void TFormTempoprobe::AdjustViewRect() {
    Logic.AdjustViewRect();
}

void TFormTempoprobe::AnalysisEnded() {
    Logic.RecordCalled();
    // The figures come from the record's own functions; an error there (above all the error
    // of the failed analysis itself, which the error net shows as it travels on from the
    // analysis) is shown in place of the figures, not raised a second time.
    try {
        const TFitDiagnostics fit = FitDiagnostics(Item);
        LabelAbweichung->setText(QString::fromStdString(DeviationText(fit.MaxDifference)));
    } catch (const std::exception& failure) {
        // Drops a table filling still due from an earlier analysis, which would otherwise run
        // after the error is shown.
        causeTableTimer_->stop();
        ShowAnalysisError(ErrorDialogText(failure.what()));
        return;
    }
    // Puts the table back in place of an earlier error; the empty text leaves the deviation set
    // just above untouched.
    if (LabelAuswertung->isVisible())
        ShowAnalysisError("");
    // Disabled labels keep their text and turn grey, so the old figures stay readable but are
    // marked as outdated.
    for (std::size_t cause = 0; cause < CauseCount; ++cause) {
        LabelArbeit[cause]->setEnabled(false);
        LabelAnteil[cause]->setEnabled(false);
    }
    // Starting a running timer begins the delay again. With 200 ms, analyses ending at 0, 80 and
    // 160 ms fill the table once, at about 360 ms.
    causeTableTimer_->start();
}

// The timer itself is the state: it runs from the end of a successful analysis until it fires, or
// until ShowCauseTable or a failed analysis stops it.
bool TFormTempoprobe::CauseTablePending() const {
    return causeTableTimer_->isActive();
}

void TFormTempoprobe::ShowCauseTable() {
    // Matters for a direct call: it cancels a delay still running, so the table is not worked out
    // twice.
    causeTableTimer_->stop();
    // Called from the event loop: an error is shown in place of the table, never raised.
    try {
        // Worked out whole before the first label changes, so an error here does not leave a table
        // half old and half new.
        const TEnergyBreakdown breakdown = EnergyBreakdown(Item);
        for (std::size_t cause = 0; cause < CauseCount; ++cause) {
            const auto c = static_cast<TCause>(cause);
            LabelArbeit[cause]->setText(QString::fromStdString(WorkLabelText(breakdown.Joules(c))));
            LabelAnteil[cause]->setText(QString::fromStdString(PercentText(breakdown.Percent(c))));
            LabelArbeit[cause]->setEnabled(true);
            LabelAnteil[cause]->setEnabled(true);
        }
    } catch (const std::exception& failure) {
        ShowAnalysisError(ErrorDialogText(failure.what()));
        return;
    }
    ShowAnalysisError("");
}

// The text alone decides: an error empties the deviation, hides the table rows and shows itself;
// an empty string does the reverse but leaves the deviation as it is. The caption Label8 stays in
// both cases.
void TFormTempoprobe::ShowAnalysisError(const std::string& error) {
    if (!error.empty())
        LabelAbweichung->clear();
    for (std::size_t cause = 0; cause < CauseCount; ++cause)
        for (QLabel* label : {LabelUrsache[cause], LabelArbeit[cause], LabelAnteil[cause]})
            label->setVisible(error.empty());
    LabelAuswertung->setText(QString::fromStdString(error));
    LabelAuswertung->setVisible(!error.empty());
}

void TFormTempoprobe::ExportCurves() {
    ExportCurveTable(Item, exportFileName_);
}

// IMeasurementControls

void TFormTempoprobe::ShowControls(const TControlStates& states) {
    // setChecked raises toggled when the tick changes; unguarded, showing the logic's own state
    // would call ReverseChange as if the user had clicked.
    TFilling filling(filling_);
    Button1->setEnabled(states.StartEnabled);
    Button2->setEnabled(states.RecordingEnabled);
    Button3->setEnabled(states.RecordingEnabled);
    Edit1->setEnabled(states.RecordingEnabled);
    CheckBox1->setEnabled(states.ReverseEnabled);
    CheckBox1->setChecked(states.ReverseTicked);
    Memo1->setReadOnly(states.MemoReadOnly);
    Button5->setEnabled(states.ApplyEnabled);
    // A recording empties the log while the curves stay those of the last analysis: no export.
    ButExport->setEnabled(states.StartEnabled);
    LabelMesspunkt->setText(QString::fromStdString(states.NextWaypoint));
}

std::string TFormTempoprobe::SpeedText() const {
    return Edit1->text().toStdString();
}

void TFormTempoprobe::ClearSpeedText() {
    Edit1->clear();
}

void TFormTempoprobe::FocusSpeedText() {
    Edit1->setFocus();
}

void TFormTempoprobe::SelectSpeedText() {
    Edit1->selectAll();
}

void TFormTempoprobe::AppendMemoLine(const std::string& line) {
    TFilling filling(filling_);
    Memo1->AppendLine(line);
    // The line just recorded stays in sight.
    QScrollBar* bar = Memo1->verticalScrollBar();
    bar->setValue(bar->maximum());
}

TDateFields TFormTempoprobe::DateFields() const {
    const QDate date = DateEdit1->date();
    return {date.year(), date.month(), date.day(), SpinEdit1->value(), SpinEdit2->value()};
}

void TFormTempoprobe::ShowView(const TDiagramRanges& ranges) {
    // The curves are painted with PowerScale while the power axis has a Scale of its own, so both
    // change together and before the redraws.
    PowerScale = ranges.PowerScale;
    GraphV->Axes()[2].Scale = PowerScale;
    // Both plots get the same time range, so that the two diagrams cover the same stretch of the
    // trip.
    GraphW->SetViewRect(ranges.TimeLow, ranges.LengthLow, ranges.TimeHigh, ranges.LengthHigh);
    GraphV->SetViewRect(ranges.TimeLow, ranges.SpeedLow, ranges.TimeHigh, ranges.SpeedHigh);
    GraphW->Redraw();
    GraphV->Redraw();
}

void TFormTempoprobe::RunLater(std::function<void()> task) {
    // Queued, the task runs from the event loop and not inside this call. With the window as
    // context object, a task still waiting when the window is destroyed is dropped.
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

// Window events

void TFormTempoprobe::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TFormTempoprobe::FormResize() {
    // This resize causes another resizeEvent, where it ends: a width of 850 becomes 900, and 900
    // is no longer below the minimum.
    if (width() < MinimumWidth)
        resize(MinimumWidth, height());
}

bool TFormTempoprobe::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const int32_t key = SpeedFieldKeyCode(*static_cast<QKeyEvent*>(event));
        // The logic may claim the key; then true is returned and Edit1 does not get it. An
        // unclaimed key goes to Add, with code 0 for keys such as a typed digit.
        if (Logic.ReachPosKey(key))
            return true;
        Logic.Add(key);
        // Not consumed: the edit box gets the key as well.
    }
    return QWidget::eventFilter(watched, event);
}

// The window has no Qt parent, so the returned pointer is its only owner. It keeps a reference to
// item, which has to live at least as long.
std::unique_ptr<IMeasurementWindow> CreateMeasurementWindow(MeasurementRecord& item) {
    return std::make_unique<TFormTempoprobe>(item);
}
