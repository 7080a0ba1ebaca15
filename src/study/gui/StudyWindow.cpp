/*
 * Builds the study window's widgets and passes data between them and StudyWindowLogic. A user's
 * edit reaches Logic through the connections made in CreateControls, and an answer comes back as a
 * whole state that ShowState writes into the controls. While ShowState runs, filling_ keeps the
 * check box and the tables from sending these changes back as user edits. Edits in a table go
 * through Later, because the resulting state replaces the table's items. RunAnalysis computes on
 * the single worker thread and delivers the result on the window's thread. The plots hold no data
 * and read Logic's traces whenever they paint.
 */
#include "study/gui/StudyWindow.h"

#include "plot/gui/Graph2D.h"
#include "study/StudyDiagrams.h"

#include <QCheckBox>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTableWidget>
#include <QThreadPool>
#include <QVBoxLayout>

#include <utility>

namespace {

// The window at design, and the width of the tables' pane at first.
constexpr int DesignWidth = 1280;
constexpr int DesignHeight = 760;
// The plots get the rest of the design width, 1280 - 700 = 580 pixels.
constexpr int TablesPaneWidth = 700;
// The least height of a plot and of a table in lines of its font; the width of a setting
// field in characters.
constexpr int PlotMinimumLines = 8;
constexpr int TableMinimumLines = 5;
constexpr int SettingFieldCharacters = 6;

// QString::fromStdString reads the bytes as UTF-8, so the logic's texts must be in that encoding.
QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

QTableWidget* NewTable(QWidget* parent) {
    auto* table = new QTableWidget(parent);
    table->verticalHeader()->hide();
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // With a font 16 pixels high this is 5 * 16 = 80 pixels, so the splitter and the layout cannot
    // squeeze a table to nothing.
    table->setMinimumHeight(TableMinimumLines * table->fontMetrics().height());
    return table;
}

QTableWidgetItem* ReadOnlyItem(const std::string& text) {
    auto* item = new QTableWidgetItem(Text(text));
    // Setting the flags to enabled alone takes away editing and selection, while the cell is still
    // drawn in normal colours. The table that gets the item through setItem owns it.
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

// A table of rows of texts, the first row its header.
void FillTable(QTableWidget* table, const std::vector<TStudyCells>& rows, int extraColumns) {
    // The header decides the column count, so no row should have more cells than the first one.
    // Without rows both counts become 0, apart from the extra columns, which are left for the
    // caller to fill.
    const int columns = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    table->setColumnCount(columns + extraColumns);
    // The header row is not counted: four rows of texts give three table rows, and rows[1] lands
    // in table row 0.
    table->setRowCount(rows.empty() ? 0 : static_cast<int>(rows.size()) - 1);
    for (int c = 0; c < columns; ++c)
        table->setHorizontalHeaderItem(
            c, new QTableWidgetItem(Text(rows.front()[static_cast<std::size_t>(c)])));
    for (std::size_t r = 1; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            table->setItem(static_cast<int>(r) - 1, static_cast<int>(c), ReadOnlyItem(rows[r][c]));
}

QColor ColorOf(TColor color) {
    return QColor(color.Red, color.Green, color.Blue);
}

} // namespace

// Logic receives this window as its view before any control exists, so the controls and plots must
// be created before the first ShowState at the end.
StudyWindow::StudyWindow(TStudySource source)
    : QWidget(nullptr, Qt::Window), Logic(std::move(source), *this),
      worker_(new QThreadPool(this)) {
    // With one thread, analyses run one after another and never at the same time.
    worker_->setMaxThreadCount(1);
    setObjectName("FormStudie");
    CreateControls();
    CreatePlots();
    // The design size grows where the controls need more: a minimum hint of 1300 x 700 gives 1300
    // x 760.
    resize(QSize(DesignWidth, DesignHeight).expandedTo(minimumSizeHint()));
    mainSplitter->setSizes({TablesPaneWidth, DesignWidth - TablesPaneWidth});
    ShowState(Logic.State());
}

StudyWindow::~StudyWindow() {
    // A running analysis ends first; the result it posts dies with this window unseen.
    worker_->waitForDone();
    // The child widgets are deleted by the QWidget base, after Logic and the other members are
    // gone. A signal sent during that time, such as a field losing the focus, would run a handler
    // on destroyed members, so the connections to this window are cut first.
    for (QObject* control : findChildren<QObject*>())
        control->disconnect(this);
}

void StudyWindow::CreateControls() {
    reverseCheck = new QCheckBox("Umgekehrte Richtung", this);
    auto* thresholdLabel = new QLabel("Haltegrenze (km/h):", this);
    thresholdEdit = new QLineEdit(this);
    auto* marginLabel = new QLabel("Fehlergrenze E (km/h):", this);
    marginEdit = new QLineEdit(this);
    // Six average characters plus one line height as room for the frame and margins: at 7 and 16
    // pixels this is 6 * 7 + 16 = 58.
    for (QLineEdit* field : {thresholdEdit, marginEdit})
        field->setFixedWidth(SettingFieldCharacters * field->fontMetrics().averageCharWidth() +
                             field->fontMetrics().height());
    reloadButton = new QPushButton("Neu laden", this);
    fitViewButton = new QPushButton("Sichtbereich anpassen", this);
    reportButton = new QPushButton("Bericht…", this);
    reportButton->setObjectName("reportButton");
    statusLabel = new QLabel(this);

    mainSplitter = new QSplitter(Qt::Horizontal, this);
    mainSplitter->setChildrenCollapsible(false);
    auto* tablesPane = new QWidget;
    auto* runsCaption = new QLabel("Fahrten:", tablesPane);
    runList = NewTable(tablesPane);
    runList->setColumnCount(6);
    // The order must match the column numbers that ShowRuns writes; the column without a title is
    // BoxColumn.
    runList->setHorizontalHeaderLabels({"", "Nr.", "Messung", "Wmess", "Wrech", "Grund"});
    runList->horizontalHeader()->setStretchLastSection(true);
    auto* statisticsCaption =
        new QLabel("Statistik (Bezugsgeschwindigkeit in der letzten Spalte eingeben):", tablesPane);
    statisticsTable = NewTable(tablesPane);
    runsNeededLabel = new QLabel(tablesPane);
    verdictLabel = new QLabel(tablesPane);
    statisticsExportButton = new QPushButton("Exportieren…", tablesPane);
    auto* runTableCaption = new QLabel("Fahrten nach Abschnitten:", tablesPane);
    runTable = NewTable(tablesPane);
    runsExportButton = new QPushButton("Exportieren…", tablesPane);

    plotSplitter = new QSplitter(Qt::Vertical);
    plotSplitter->setChildrenCollapsible(false);
    // Both panes were created without a parent; the splitter takes ownership of them here, and
    // their order puts the tables on the left.
    mainSplitter->addWidget(tablesPane);
    mainSplitter->addWidget(plotSplitter);
    mainSplitter->setStretchFactor(0, 1);
    mainSplitter->setStretchFactor(1, 1);

    auto* topRow = new QHBoxLayout;
    topRow->addWidget(reverseCheck);
    topRow->addSpacing(16);
    topRow->addWidget(thresholdLabel);
    topRow->addWidget(thresholdEdit);
    topRow->addSpacing(16);
    topRow->addWidget(marginLabel);
    topRow->addWidget(marginEdit);
    topRow->addStretch(1);
    topRow->addWidget(reloadButton);
    topRow->addWidget(fitViewButton);
    topRow->addWidget(reportButton);

    auto* neededRow = new QHBoxLayout;
    auto* neededTexts = new QVBoxLayout;
    neededTexts->addWidget(runsNeededLabel);
    neededTexts->addWidget(verdictLabel);
    neededRow->addLayout(neededTexts, 1);
    neededRow->addWidget(statisticsExportButton, 0, Qt::AlignTop);
    auto* runTableRow = new QHBoxLayout;
    runTableRow->addWidget(runTableCaption, 1);
    runTableRow->addWidget(runsExportButton);

    auto* tables = new QVBoxLayout(tablesPane);
    tables->setContentsMargins(0, 0, 0, 0);
    tables->addWidget(runsCaption);
    // The three tables share the spare height by their stretch factors 2, 2 and 3.
    tables->addWidget(runList, 2);
    tables->addWidget(statisticsCaption);
    tables->addWidget(statisticsTable, 2);
    tables->addLayout(neededRow);
    tables->addLayout(runTableRow);
    tables->addWidget(runTable, 3);

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(4, 4, 4, 4);
    window->addLayout(topRow);
    window->addWidget(statusLabel);
    window->addWidget(mainSplitter, 1);

    // The signal toggled also comes from setChecked when the value changes, hence the test of
    // filling_.
    connect(reverseCheck, &QCheckBox::toggled, this, [this](bool checked) {
        if (!filling_)
            Logic.ReverseChange(checked);
    });
    // A field left without a change (as when a message takes the focus) commands nothing.
    connect(thresholdEdit, &QLineEdit::editingFinished, this, [this] {
        // Texts are compared, not numbers, so "5.0" typed over "5" counts as an edit. No test of
        // filling_ is needed, since setText does not emit editingFinished.
        if (thresholdEdit->text() != shownThreshold_)
            Logic.StopThresholdEdited(thresholdEdit->text().toStdString());
    });
    connect(marginEdit, &QLineEdit::editingFinished, this, [this] {
        if (marginEdit->text() != shownMargin_)
            Logic.ErrorMarginEdited(marginEdit->text().toStdString());
    });
    connect(reloadButton, &QPushButton::clicked, this, [this] { Logic.Reload(); });
    connect(fitViewButton, &QPushButton::clicked, this, [this] { Logic.AdjustViewRect(); });
    connect(reportButton, &QPushButton::clicked, this, [this] {
        if (OnReport)
            OnReport(*this);
    });
    connect(statisticsExportButton, &QPushButton::clicked, this,
            [this] { Logic.ExportStatistics(); });
    connect(runsExportButton, &QPushButton::clicked, this, [this] { Logic.ExportRuns(); });
    // The signal itemChanged comes for changes made by code as well as by the user, and for every
    // column.
    connect(runList, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || item->column() != BoxColumn)
            return;
        // Row and tick are copied out now, because the item may have been replaced by the time the
        // queued command runs.
        const auto row = static_cast<std::size_t>(item->row());
        const bool ticked = item->checkState() == Qt::Checked;
        Later([this, row, ticked] { Logic.SetIncluded(row, ticked); });
    });
    connect(statisticsTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || item->column() != ReferenceColumn())
            return;
        const auto segment = static_cast<std::size_t>(item->row());
        const std::string text = item->text().toStdString();
        Later([this, segment, text] { Logic.ReferenceSpeedEdited(segment, text); });
    });
}

void StudyWindow::CreatePlots() {
    speedPlot = new Graph2D;
    speedPlot->setObjectName("GraphStudieV");
    SetUpStudyDiagramAxes(speedPlot->Axes(), TStudyDiagram::SpeedOverDistance);
    timeSpacePlot = new Graph2D;
    timeSpacePlot->setObjectName("GraphStudieWegZeit");
    SetUpStudyDiagramAxes(timeSpacePlot->Axes(), TStudyDiagram::TimeSpace);
    for (auto [plot, diagram] : {std::pair{speedPlot, TStudyDiagram::SpeedOverDistance},
                                 std::pair{timeSpacePlot, TStudyDiagram::TimeSpace}}) {
        // The handler fetches traces and waypoints at each painting, so a Redraw is enough to show
        // new data. It keeps its own copy of diagram, since the loop variable is gone by then.
        plot->PaintHandlers = {[this, diagram = diagram](Graph2D& p) {
            PaintStudyDiagram(p.View(), p.Canvas(), diagram, Logic.ShownTraces(),
                              Logic.Waypoints());
        }};
        plot->setMinimumHeight(PlotMinimumLines * plot->fontMetrics().height());
        plotSplitter->addWidget(plot);
    }
}

std::string StudyWindow::RouteTitle() const {
    // The search with rfind from position 0 can only match at the very start. If CaptionStart were
    // "S: ", the caption "S: R1" would give "R1"; a caption without that start is returned whole.
    const std::string& caption = Logic.State().Caption;
    const std::string start = StudyWindowLogic::CaptionStart;
    return caption.rfind(start, 0) == 0 ? caption.substr(start.size()) : caption;
}

int StudyWindow::ReferenceColumn() const {
    // Follows the table's current column count: five columns of statistics and the extra one make
    // six, so the result is 5. It is valid only after FillTable has set the count.
    return statisticsTable->columnCount() - 1;
}

void StudyWindow::Later(std::function<void()> command) {
    // The queued call runs from the event loop, after the table's signal handler has returned. Qt
    // discards it if the window is destroyed first.
    QMetaObject::invokeMethod(this, std::move(command), Qt::QueuedConnection);
}

void StudyWindow::Show() {
    show();
    // For a window already visible behind others, show alone would change nothing.
    raise();
    activateWindow();
    Logic.Show();
}

// IStudyView

void StudyWindow::ShowState(const TStudyWindowState& state) {
    // The guard restores the former value on leaving, however the function ends.
    const QScopedValueRollback filling(filling_, true);
    setWindowTitle(Text(state.Caption));
    reverseCheck->setChecked(state.ReverseTicked);
    statusLabel->setText(Text(state.Status));
    // Without SettingTexts the fields stay untouched, so a text the user is still typing survives
    // other updates.
    if (state.SettingTexts) {
        shownThreshold_ = Text(state.SettingTexts->StopThreshold);
        shownMargin_ = Text(state.SettingTexts->ErrorMargin);
        thresholdEdit->setText(shownThreshold_);
        marginEdit->setText(shownMargin_);
    }
    ShowRuns(state);
    ShowStatistics(state);
    FillTable(runTable, state.RunTable, 0);
    runTable->resizeColumnsToContents();
    runsNeededLabel->setText(Text(state.RunsNeeded));
    verdictLabel->setText(Text(state.Verdict));
    // A verdict that the runs fall short stands out.
    verdictLabel->setStyleSheet(state.Enough || state.Verdict.empty() ? QString()
                                                                      : QString("color: #b00000"));
    for (QWidget* busy :
         std::initializer_list<QWidget*>{statisticsExportButton, runsExportButton, reportButton})
        busy->setEnabled(!state.Busy);
    // Without new ranges the plots keep their current view. The arguments are x low, y low, x
    // high, y high, so distance is the horizontal axis of the first plot and the vertical one of
    // the second.
    if (state.ViewRanges) {
        const TStudyDiagramRanges& r = *state.ViewRanges;
        speedPlot->SetViewRect(r.DistanceLow, r.SpeedLow, r.DistanceHigh, r.SpeedHigh);
        timeSpacePlot->SetViewRect(r.TimeLow, r.DistanceLow, r.TimeHigh, r.DistanceHigh);
    }
    if (state.ViewRanges || state.RedrawPlots) {
        speedPlot->Redraw();
        timeSpacePlot->Redraw();
    }
}

void StudyWindow::ShowRuns(const TStudyWindowState& state) {
    runList->setRowCount(static_cast<int>(state.Runs.size()));
    for (std::size_t r = 0; r < state.Runs.size(); ++r) {
        const TStudyRunRow& run = state.Runs[r];
        const int row = static_cast<int>(r);
        auto* box = new QTableWidgetItem;
        // Without flags the box is greyed and cannot be toggled, yet it still shows its tick
        // state.
        box->setFlags(run.Enabled ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemFlags());
        box->setCheckState(run.Ticked ? Qt::Checked : Qt::Unchecked);
        runList->setItem(row, BoxColumn, box);
        runList->setItem(row, 1, ReadOnlyItem(std::to_string(run.Index)));
        QTableWidgetItem* title = ReadOnlyItem(run.Title);
        // The title in the colour of the run's curves, as in the legend.
        if (run.Color)
            title->setForeground(ColorOf(*run.Color));
        runList->setItem(row, 2, title);
        runList->setItem(row, 3, ReadOnlyItem(run.Wmess));
        runList->setItem(row, 4, ReadOnlyItem(run.Wrech));
        runList->setItem(row, 5, ReadOnlyItem(run.Reason));
    }
    runList->resizeColumnsToContents();
}

void StudyWindow::ShowStatistics(const TStudyWindowState& state) {
    FillTable(statisticsTable, state.Statistics, 1);
    // Must follow FillTable, which sets the column count this is derived from.
    const int column = ReferenceColumn();
    statisticsTable->setHorizontalHeaderItem(column, new QTableWidgetItem("Bezug v/(km/h)"));
    for (int row = 0; row < statisticsTable->rowCount(); ++row) {
        const auto segment = static_cast<std::size_t>(row);
        // Rows beyond the reference speeds get an empty cell that cannot be edited: with three
        // speeds and four rows, rows 0 to 2 take input and row 3 does not.
        if (segment < state.ReferenceSpeeds.size()) {
            auto* item = new QTableWidgetItem(Text(state.ReferenceSpeeds[segment]));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsSelectable);
            item->setToolTip("Bezugsgeschwindigkeit des Abschnitts in km/h, leer für keine");
            statisticsTable->setItem(row, column, item);
        } else {
            statisticsTable->setItem(row, column, ReadOnlyItem(""));
        }
    }
    statisticsTable->resizeColumnsToContents();
}

// The job runs on the worker thread and so must not touch widgets, whereas done runs on the
// window's thread and may.
void StudyWindow::RunAnalysis(std::function<TStudyResult()> job,
                              std::function<void(TStudyResult)> done) {
    worker_->start([this, job = std::move(job), done = std::move(done)] {
        // The shared pointer lets the posted call carry the result without copying it; done then
        // takes it by move, which is sound because the call runs once.
        auto result = std::make_shared<TStudyResult>(job());
        // Back on the window's thread, from its event loop.
        QMetaObject::invokeMethod(
            this, [done, result] { done(std::move(*result)); }, Qt::QueuedConnection);
    });
}

// The window has no Qt parent, so the returned pointer is its only owner.
std::unique_ptr<IRecordWindow> CreateStudyWindow(TStudySource source) {
    return std::make_unique<StudyWindow>(std::move(source));
}
