#include "measurement/gui/MeasurementWindow.h"

#include "foundation/DateTime.h"
#include "foundation/Services.h"
#include "foundation/gui/Memo.h"
#include "measurement/gui/VehicleDialog.h"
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
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

// The label beside "Fahrzeug…" that names the vehicle of the figures.
constexpr const char* VehicleCaptionName = "vehicleCaption";

// The window at design, and the two panes the splitters make at first.
constexpr int DesignWidth = 928;
constexpr int DesignHeight = 634;
constexpr int LeftPaneWidth = 384;
constexpr int UpperPlotHeight = 248;
// speedEdit and its unit are read while travelling: a large bold font.
constexpr int SpeedFontPixels = 30;
constexpr int SliderMaximum = 100;
constexpr int SliderStart = 10;
// The least height of a plot in lines of its font.
constexpr int PlotMinimumLines = 8;

QFont SpeedFont(QFont font) {
    font.setPixelSize(SpeedFontPixels);
    font.setBold(true);
    return font;
}

// The key the logic knows for a key pressed in speedEdit. Only the "+" of the numeric keypad is
// a key of its own, the one of the main keys is typed.
TKey SpeedFieldKey(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return TKey::Enter;
    case Qt::Key_F2:
        return TKey::F2;
    case Qt::Key_Plus:
        return event.modifiers().testFlag(Qt::KeypadModifier) ? TKey::KeypadPlus : TKey::Other;
    default:
        return TKey::Other;
    }
}

// Drops the time of day; the constructor needs only the date from the clock.
QDate DateOf(double dateTime) {
    const TDateParts parts = DecodeDateTime(dateTime);
    return QDate(parts.Year, parts.Month, parts.Day);
}

void SetText(QLabel* label, const std::string& text) {
    label->setText(QString::fromStdString(text));
}

} // namespace

MeasurementWindow::MeasurementWindow(TMeasurementRecord& record, const TRoute& route)
    : QWidget(nullptr, Qt::Window), Logic(record, route, *this), worker_(new QThreadPool(this)) {
    worker_->setMaxThreadCount(1);
    setObjectName("FormTempoprobe");
    CreateControls();
    CreatePlots();
    setMinimumWidth(std::max(MinimumWidth, layout()->minimumSize().width()));
    resize(QSize(DesignWidth, DesignHeight).expandedTo(minimumSizeHint()));
    mainSplitter->setSizes({LeftPaneWidth, DesignWidth - LeftPaneWidth});
    plotSplitter->setSizes({UpperPlotHeight, DesignHeight - UpperPlotHeight});
    {
        // Until the record shows its start, the date field shows today.
        const QScopedValueRollback filling(filling_, true);
        const double now = Clock().Now();
        if (InCalendar(now))
            dateEdit->setDate(DateOf(now));
    }
    ShowState(Logic.State());
}

MeasurementWindow::~MeasurementWindow() {
    // A running analysis ends first; the result it posts dies with this window unseen.
    worker_->waitForDone();
    // The controls go after the logic; what they report while they go reaches nobody.
    speedEdit->removeEventFilter(this);
    // Nested children are found too. A signal sent while the QWidget base deletes them would
    // otherwise run a handler on the already destroyed Logic.
    for (QObject* control : findChildren<QObject*>())
        control->disconnect(this);
}

void MeasurementWindow::CreateControls() {
    startButton = new QPushButton("Neue Messung Starten", this);
    speedEdit = new QLineEdit(this);
    speedEdit->setFont(SpeedFont(speedEdit->font()));
    speedUnitLabel = new QLabel("Km/h", this);
    speedUnitLabel->setFont(SpeedFont(speedUnitLabel->font()));
    reachWaypointButton = new QPushButton("Erreiche Messpunkt", this);
    reachWaypointButton->setToolTip(QStringLiteral(
        "Der nächste Messpunkt ist erreicht. Während der Messung auch mit F2 oder der Taste + "
        "des Ziffernblocks im Geschwindigkeitsfeld; die schon eingegebene Geschwindigkeit gilt "
        "für den Messpunkt."));
    stopButton = new QPushButton("Messung Abbrechen", this);
    reverseCheck = new QCheckBox("Umgekehrte Richtung", this);
    startHintLabel = new QLabel("Messung beginnt bei erreichen des ersten Messpunktes", this);
    nextWaypointCaption = new QLabel("Nächster Messpunkt: ", this);
    nextWaypointLabel = new QLabel(this);

    mainSplitter = new QSplitter(Qt::Horizontal, this);
    mainSplitter->setChildrenCollapsible(false);
    leftPane = new QWidget;
    logMemo = new Memo(leftPane);
    dateEdit = new QDateEdit(leftPane);
    dateEdit->setDisplayFormat("dd.MM.yyyy");
    dateEdit->setCalendarPopup(true);
    dateEdit->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    hourEdit = new QSpinBox(leftPane);
    hourEdit->setRange(0, 23);
    minuteEdit = new QSpinBox(leftPane);
    minuteEdit->setRange(0, 59);
    applyButton = new QPushButton("übernehmen", leftPane);
    toleranceLabel = new QLabel("Geschwindigkeit an Weg anpassen", leftPane);
    shapeSlider = new QSlider(Qt::Horizontal, leftPane);
    scaleSlider = new QSlider(Qt::Horizontal, leftPane);
    for (QSlider* slider : {shapeSlider, scaleSlider}) {
        slider->setRange(0, SliderMaximum);
        slider->setValue(SliderStart);
    }
    fitViewButton = new QPushButton("Sichtbereich anpassen", leftPane);
    workMeasuredCaption = new QLabel("Wmess: ", leftPane);
    workMeasuredLabel = new QLabel(leftPane);
    workComputedCaption = new QLabel("Wrech: ", leftPane);
    workComputedLabel = new QLabel(leftPane);
    CreateAnalysisFigures(leftPane);

    plotSplitter = new QSplitter(Qt::Vertical);
    plotSplitter->setChildrenCollapsible(false);
    mainSplitter->addWidget(leftPane);
    mainSplitter->addWidget(plotSplitter);
    // The plots take what the window grows by; the left pane keeps its width.
    mainSplitter->setStretchFactor(0, 0);
    mainSplitter->setStretchFactor(1, 1);

    auto* topRow = new QHBoxLayout;
    topRow->addWidget(startButton);
    topRow->addWidget(speedEdit);
    topRow->addWidget(speedUnitLabel);
    topRow->addWidget(reachWaypointButton);
    topRow->addWidget(stopButton);
    topRow->addStretch(1);
    topRow->addWidget(reportButton);
    topRow->addWidget(reverseCheck);
    auto* secondRow = new QHBoxLayout;
    secondRow->addWidget(startHintLabel);
    secondRow->addSpacing(24);
    secondRow->addWidget(nextWaypointCaption);
    secondRow->addWidget(nextWaypointLabel);
    secondRow->addStretch(1);

    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(dateEdit);
    dateRow->addWidget(hourEdit);
    dateRow->addWidget(minuteEdit);
    dateRow->addStretch(1);
    dateRow->addWidget(applyButton);
    auto* sliderRow = new QHBoxLayout;
    sliderRow->addWidget(shapeSlider);
    sliderRow->addWidget(scaleSlider);
    sliderRow->addWidget(deviationCaption);
    sliderRow->addWidget(deviationLabel);
    auto* workRow = new QHBoxLayout;
    workRow->addWidget(workMeasuredCaption);
    workRow->addWidget(workMeasuredLabel, 1);
    workRow->addWidget(workComputedCaption);
    workRow->addWidget(workComputedLabel, 1);
    auto* left = new QVBoxLayout(leftPane);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(logMemo, 1);
    left->addLayout(dateRow);
    left->addWidget(toleranceLabel);
    left->addLayout(sliderRow);
    auto* viewRow = new QHBoxLayout;
    viewRow->addWidget(fitViewButton);
    viewRow->addWidget(exportButton);
    viewRow->addWidget(vehicleButton);
    viewRow->addStretch(1);
    left->addLayout(viewRow);
    // Below the buttons, on a line of its own, so a long name never widens the pane.
    auto* vehicleCaption = new QLabel(leftPane);
    vehicleCaption->setObjectName(VehicleCaptionName);
    vehicleCaption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    left->addWidget(vehicleCaption);
    left->addLayout(workRow);
    auto* causeTable = new QGridLayout;
    causeTable->setHorizontalSpacing(16);
    causeTable->setVerticalSpacing(0);
    causeTable->addWidget(causeTableCaption, 0, 0, 1, 3);
    for (std::size_t cause = 0; cause < CauseCount; ++cause) {
        const int row = static_cast<int>(cause) + 1;
        causeTable->addWidget(causeNameLabels[cause], row, 0);
        causeTable->addWidget(causeWorkLabels[cause], row, 1, Qt::AlignRight);
        causeTable->addWidget(causeShareLabels[cause], row, 2, Qt::AlignRight);
    }
    // The table keeps its columns close together at the left.
    auto* causeRow = new QHBoxLayout;
    causeRow->addLayout(causeTable);
    causeRow->addStretch(1);
    left->addLayout(causeRow);
    left->addWidget(analysisErrorLabel);

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(4, 4, 4, 4);
    window->addLayout(topRow);
    window->addLayout(secondRow);
    window->addWidget(mainSplitter, 1);

    connect(startButton, &QPushButton::clicked, this, [this] { Logic.Start(); });
    connect(reachWaypointButton, &QPushButton::clicked, this,
            [this] { Logic.ReachPos(speedEdit->text().toStdString()); });
    connect(stopButton, &QPushButton::clicked, this, [this] { Logic.Stopp(); });
    speedEdit->installEventFilter(this);
    connect(reverseCheck, &QCheckBox::toggled, this, [this](bool checked) {
        if (!filling_)
            Logic.ReverseChange(checked);
    });
    connect(logMemo, &QPlainTextEdit::textChanged, this, [this] {
        if (!filling_)
            Logic.MessungChanged();
    });
    const auto dateChanged = [this] {
        if (!filling_)
            Logic.DateChanged();
    };
    connect(dateEdit, &QDateEdit::dateChanged, this, dateChanged);
    connect(hourEdit, &QSpinBox::valueChanged, this, dateChanged);
    connect(minuteEdit, &QSpinBox::valueChanged, this, dateChanged);
    connect(applyButton, &QPushButton::clicked, this,
            [this] { Logic.ApplyChanges(DateFields(), logMemo->Lines()); });
    const auto kompensateChanged = [this] {
        Logic.KompensateChanged(shapeSlider->value(), shapeSlider->maximum(), scaleSlider->value(),
                                scaleSlider->maximum());
    };
    connect(shapeSlider, &QSlider::valueChanged, this, kompensateChanged);
    connect(scaleSlider, &QSlider::valueChanged, this, kompensateChanged);
    connect(fitViewButton, &QPushButton::clicked, this, [this] { Logic.AdjustViewRect(); });
}

void MeasurementWindow::CreateAnalysisFigures(QWidget* parent) {
    deviationCaption = new QLabel("max. Abweichung: ", parent);
    deviationLabel = new QLabel(parent);
    exportButton = new QPushButton("Exportieren…", parent);
    vehicleButton = new QPushButton("Fahrzeug…", parent);
    reportButton = new QPushButton("Bericht…", parent);
    reportButton->setObjectName("reportButton");
    causeTableCaption = new QLabel("Wrech nach Ursachen:", parent);
    for (std::size_t cause = 0; cause < CauseCount; ++cause) {
        causeNameLabels[cause] = new QLabel(CauseName(static_cast<TCause>(cause)), parent);
        causeWorkLabels[cause] = new QLabel(parent);
        causeShareLabels[cause] = new QLabel(parent);
    }
    // An error text takes the place of the table and breaks into lines there.
    analysisErrorLabel = new QLabel(parent);
    analysisErrorLabel->setWordWrap(true);
    analysisErrorLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    analysisErrorLabel->hide();
    connect(exportButton, &QPushButton::clicked, this, [this] { Logic.ExportCurves(); });
    connect(vehicleButton, &QPushButton::clicked, this, &MeasurementWindow::ChooseVehicle);
    connect(reportButton, &QPushButton::clicked, this, [this] {
        if (OnReport)
            OnReport(*this);
    });
}

void MeasurementWindow::ChooseVehicle() {
    auto* dialog = new VehicleDialog(Logic.Record().Vehicle, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this,
            [this, dialog] { Logic.SetVehicle(dialog->Vehicle()); });
    dialog->open();
}

void MeasurementWindow::CreatePlots() {
    distancePlot = new Graph2D;
    distancePlot->setObjectName("GraphW");
    SetUpDiagramAxes(distancePlot->Axes(), TDiagram::GraphW);
    speedPlot = new Graph2D;
    speedPlot->setObjectName("GraphV");
    SetUpDiagramAxes(speedPlot->Axes(), TDiagram::GraphV);
    PowerScale = speedPlot->Axes()[2].Scale;
    for (Graph2D* plot : {distancePlot, speedPlot}) {
        plot->PaintHandlers = {[this](Graph2D& p) { PaintPoints(p); },
                               [this](Graph2D& p) { PaintCurves(p); }};
        // A plot keeps room for its axes and a curve however the divider is moved.
        plot->setMinimumHeight(PlotMinimumLines * plot->fontMetrics().height());
        plotSplitter->addWidget(plot);
    }
    plotSplitter->setStretchFactor(0, 0);
    plotSplitter->setStretchFactor(1, 1);
}

// Told apart by address, so a plot that is not distancePlot counts as speedPlot; the call makes
// sense for these two only.
TDiagram MeasurementWindow::DiagramOf(const Graph2D& plot) const {
    return &plot == distancePlot ? TDiagram::GraphW : TDiagram::GraphV;
}

void MeasurementWindow::PaintPoints(Graph2D& plot) {
    ::PaintPoints(plot.View(), plot.Canvas(), DiagramOf(plot), Logic.Record().Points, PowerScale);
}

void MeasurementWindow::PaintCurves(Graph2D& plot) {
    ::PaintCurves(plot.View(), plot.Canvas(), DiagramOf(plot), Logic.Analysis().get(), PowerScale);
}

void MeasurementWindow::Show() {
    show();
    // Brings a window that is already open but covered to the front, which show() alone would not
    // do.
    raise();
    activateWindow();
    Logic.Show();
}

std::string MeasurementWindow::PendingWork() const {
    return Logic.PendingWork();
}

void MeasurementWindow::EndPendingWork() {
    Logic.EndPendingWork();
}

// IMeasurementView

void MeasurementWindow::ShowState(const TMeasurementWindowState& state) {
    const QScopedValueRollback filling(filling_, true);
    const TMeasurementWindowDisplay& display = state;
    if (!displayShown_ || display != shown_) {
        ShowDisplay(display);
        shown_ = display;
        displayShown_ = true;
    }
    if (state.MemoLines)
        logMemo->SetLines(*state.MemoLines);
    if (state.AppendedMemoLine) {
        logMemo->AppendLine(*state.AppendedMemoLine);
        // The line just recorded stays in sight.
        QScrollBar* bar = logMemo->verticalScrollBar();
        bar->setValue(bar->maximum());
    }
    if (state.MemoSelection) {
        const TMemoSelection& selection = *state.MemoSelection;
        logMemo->SelectBytes(selection.Line, selection.Start, selection.Length);
    }
    if (state.DateFields)
        ShowDateFields(*state.DateFields);
    // After the controls' states: the field takes the focus only while it is enabled.
    if (state.SpeedField.Clear)
        speedEdit->clear();
    if (state.SpeedField.Focus)
        speedEdit->setFocus();
    if (state.SpeedField.SelectAll)
        speedEdit->selectAll();
    if (state.ViewRanges)
        ShowView(*state.ViewRanges);
    if (state.RedrawPlots) {
        distancePlot->Redraw();
        speedPlot->Redraw();
    }
}

void MeasurementWindow::ShowDisplay(const TMeasurementWindowDisplay& state) {
    const TControlStates& controls = state.Controls;
    startButton->setEnabled(controls.StartEnabled);
    stopButton->setEnabled(controls.RecordingEnabled);
    reachWaypointButton->setEnabled(controls.RecordingEnabled);
    speedEdit->setEnabled(controls.RecordingEnabled);
    reverseCheck->setEnabled(controls.ReverseEnabled);
    reverseCheck->setChecked(controls.ReverseTicked);
    logMemo->setReadOnly(controls.MemoReadOnly);
    applyButton->setEnabled(controls.ApplyEnabled);
    for (QWidget* field : std::initializer_list<QWidget*>{dateEdit, hourEdit, minuteEdit})
        field->setEnabled(controls.DateEnabled);
    // A recording empties the log while the curves stay those of the last analysis: no export.
    exportButton->setEnabled(controls.StartEnabled);
    // The vehicle changes the analysis, which a recording has not come to yet.
    vehicleButton->setEnabled(controls.StartEnabled);
    SetText(nextWaypointLabel, controls.NextWaypoint);
    setWindowTitle(QString::fromStdString(state.Caption));
    // Beside "Fahrzeug…": the vehicle the figures are computed with.
    if (auto* vehicleCaption = findChild<QLabel*>(VehicleCaptionName))
        SetText(vehicleCaption, state.Vehicle);
    SetText(workMeasuredLabel, state.WorkMeasured);
    SetText(workComputedLabel, state.WorkComputed);
    SetText(deviationLabel, state.Deviation);
    const bool table = state.AnalysisError.empty();
    for (std::size_t cause = 0; cause < CauseCount; ++cause) {
        SetText(causeWorkLabels[cause], state.CauseWork[cause]);
        SetText(causeShareLabels[cause], state.CauseShare[cause]);
        causeWorkLabels[cause]->setEnabled(state.CauseCurrent[cause]);
        causeShareLabels[cause]->setEnabled(state.CauseCurrent[cause]);
        for (QLabel* label :
             {causeNameLabels[cause], causeWorkLabels[cause], causeShareLabels[cause]})
            label->setVisible(table);
    }
    SetText(analysisErrorLabel, state.AnalysisError);
    analysisErrorLabel->setVisible(!table);
}

TDateFields MeasurementWindow::DateFields() const {
    const QDate date = dateEdit->date();
    return {date.year(), date.month(), date.day(), hourEdit->value(), minuteEdit->value()};
}

void MeasurementWindow::ShowDateFields(const TDateFields& fields) {
    dateEdit->setDate(QDate(fields.Year, fields.Month, fields.Day));
    hourEdit->setValue(fields.Hour);
    minuteEdit->setValue(fields.Minute);
}

void MeasurementWindow::ShowView(const TDiagramRanges& ranges) {
    // Member and axis scale change together and before the redraws, so that the painted power and
    // its axis agree.
    PowerScale = ranges.PowerScale;
    speedPlot->Axes()[2].Scale = PowerScale;
    distancePlot->SetViewRect(ranges.TimeLow, ranges.LengthLow, ranges.TimeHigh, ranges.LengthHigh);
    speedPlot->SetViewRect(ranges.TimeLow, ranges.SpeedLow, ranges.TimeHigh, ranges.SpeedHigh);
    distancePlot->Redraw();
    speedPlot->Redraw();
}

void MeasurementWindow::RunLater(std::function<void()> task) {
    // Runs the task after control has returned to the event loop, even when called on the window's
    // own thread. A task still waiting when the window is destroyed is dropped.
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void MeasurementWindow::RunAnalysis(std::function<TAnalysisFigures()> job,
                                    std::function<void(TAnalysisFigures)> done) {
    worker_->start([this, job = std::move(job), done = std::move(done)] {
        auto figures = std::make_shared<TAnalysisFigures>(job());
        // Back on the window's thread, from its event loop: an error of the analysis that
        // `done` raises reaches the error display there, as any error of an event does.
        QMetaObject::invokeMethod(
            this,
            [this, done, figures] {
                // The analysis the logic holds now, which the new one replaces, and the new one,
                // which the logic drops when the run has been overtaken: whichever of them the
                // logic lets go is freed on the worker (thousands of pieces and blocks), not
                // between this thread's events. The plots paint from the logic's newest one.
                std::shared_ptr<const TAnalysis> previous = Logic.Analysis();
                std::shared_ptr<const TAnalysis> result = figures->Analysis;
                try {
                    done(std::move(*figures));
                } catch (...) {
                    ReleaseOnWorker(std::move(previous), std::move(result));
                    throw;
                }
                ReleaseOnWorker(std::move(previous), std::move(result));
            },
            Qt::QueuedConnection);
    });
}

void MeasurementWindow::ReleaseOnWorker(std::shared_ptr<const TAnalysis> previous,
                                        std::shared_ptr<const TAnalysis> result) {
    // Only the logic's own reference counts on this thread, and the logic has either kept one
    // or let it go: the last reference of the other, if any, is this one.
    worker_->start([previous = std::move(previous), result = std::move(result)]() mutable {
        previous.reset();
        result.reset();
    });
}

// Window events

bool MeasurementWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == speedEdit && event->type() == QEvent::KeyPress) {
        const TKey key = SpeedFieldKey(*static_cast<QKeyEvent*>(event));
        const std::string speedText = speedEdit->text().toStdString();
        if (Logic.ReachPosKey(key, speedText))
            return true;
        Logic.Add(key, speedText);
        // Not consumed: the edit box gets the key as well.
    }
    return QWidget::eventFilter(watched, event);
}

// The window is created without a Qt parent, so the returned pointer is its sole owner and decides
// when it is destroyed.
std::unique_ptr<IRecordWindow> CreateMeasurementWindow(TMeasurementRecord& record,
                                                       const TRoute& route) {
    return std::make_unique<MeasurementWindow>(record, route);
}
