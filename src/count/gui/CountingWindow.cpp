#include "count/gui/CountingWindow.h"

#include "count/CountIntervals.h"
#include "foundation/gui/Memo.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace {

// The four arrays here are read with the same index k, and ConnectControls hands that k to the
// logic as the vehicle class. Their entries must therefore stay in one order, with at least
// ClassCount in each.
constexpr const char* LeftButtonNames[] = {"motorcycleLeftButton", "carLeftButton",
                                           "jeepLeftButton", "vanLeftButton", "truckLeftButton"};
constexpr const char* RightButtonNames[] = {"motorcycleRightButton", "carRightButton",
                                            "jeepRightButton", "vanRightButton",
                                            "truckRightButton"};
constexpr const char* ClassLabelNames[] = {"motorcycleLabel", "carLabel", "jeepLabel", "vanLabel",
                                           "truckLabel"};
constexpr const char* ClassLabelTexts[] = {"Motorrad", "PKW", "Jeep", "Transporter/Bus", "LKW"};

// Spacing of the controls from the window's edges and from each other.
constexpr int Margin = 8;
constexpr int Gap = 6;
constexpr int RightColumnGap = 16;
// The memo's width in average character widths: a count line with its two tab stops and room.
constexpr int MemoCharacters = 50;
// The start and apply buttons' widths in average character widths, their heights in lines.
constexpr int StartButtonCharacters = 30;
constexpr int ApplyButtonCharacters = 18;
// The arrow buttons' size in heights of their font: at least MinimumArrowHeight, at most
// ArrowHeight high; the direction button is a little lower and narrower.
constexpr double ArrowWidth = 4.0;
constexpr double MinimumArrowHeight = 1.1;
constexpr double ArrowHeight = 2.6;
constexpr double DirectionWidth = 3.3;
constexpr double DirectionHeight = 1.85;
// The interval area: the note beside the length box has two lines of text, the figures under
// the table three or more; the table shows at least its heading and this many rows.
constexpr int NoteLines = 2;
constexpr int FigureLines = 3;
constexpr int MinimumTableRows = 4;

// "Arial Black" where the system has it; otherwise the heaviest weight of the default sans
// font, which looks alike at these sizes. Debian packages no Arial Black.
QFont HeavyFont(int pixelHeight) {
    QFont font = QApplication::font();
    if (QFontDatabase::families().contains(QStringLiteral("Arial Black"))) {
        font.setFamilies({QStringLiteral("Arial Black")});
    } else {
        font.setStyleHint(QFont::SansSerif);
        font.setWeight(QFont::Black);
    }
    // A size in pixels, not points, keeps the arrows and class names in step with the fixed pixel
    // heights of the rows, whatever the screen's resolution.
    font.setPixelSize(pixelHeight);
    return font;
}

QPushButton* NamedButton(const char* name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

QLabel* NamedLabel(const char* name, const QString& caption, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    // By default QLabel guesses the format, and a text that looks like markup would be rendered as
    // such. Plain text shows it literally and keeps the line breaks that the interval figures rely
    // on.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// `lengths` heights of `font`, in pixels.
int FontLengths(const QFont& font, double lengths) {
    return static_cast<int>(lengths * QFontMetricsF(font).height() + 0.5);
}

// The width a section of `header` needs for `heading`, its lines as they stand.
int HeadingWidth(const QHeaderView& header, const QString& heading) {
    QStyleOptionHeader option;
    option.initFrom(&header);
    option.text = heading;
    option.fontMetrics = header.fontMetrics();
    return header.style()
        ->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), &header)
        .width();
}

// A row of controls at their natural widths, from the left.
QHBoxLayout* Row(std::initializer_list<QWidget*> controls) {
    auto* row = new QHBoxLayout;
    for (QWidget* control : controls)
        row->addWidget(control);
    row->addStretch(1);
    return row;
}

} // namespace

std::unique_ptr<IRecordWindow> CreateCountWindow(TCountRecord& record) {
    return std::make_unique<CountingWindow>(record);
}

CountingWindow::CountingWindow(TCountRecord& record) : QWidget(nullptr) {
    setObjectName("CountingWindow");
    CreateControls();
    LayOutControls();
    ICountingView& view = *this;
    logic_ = std::make_unique<CountingWindowLogic>(record, view);
    ConnectControls();
    // A key released while a field or the memo has the focus still ends its press.
    qApp->installEventFilter(this);
    resize(QSize(DesignWidth, DesignHeight)
               .expandedTo(minimumSizeHint())
               .expandedTo(QSize(OpeningWidth(), 0)));
}

CountingWindow::~CountingWindow() = default;

void CountingWindow::CreateControls() {
    startStopButton = NamedButton("startStopButton", QString(), this);

    memo = new Memo(this);
    memo->setObjectName("memo");
    memo->setTabStopDistance(TabStopCharacters * QFontMetricsF(memo->font()).averageCharWidth());

    applyButton = NamedButton("applyButton", QStringLiteral("Übernehmen"), this);
    reportButton = NamedButton("reportButton", QStringLiteral("Bericht…"), this);

    dateEdit = new QDateEdit(this);
    dateEdit->setObjectName("dateEdit");
    dateEdit->setLocale(QLocale(QLocale::German, QLocale::Germany));
    dateEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    dateEdit->setCalendarPopup(true);
    // The day before the first date it shows, and -1 for the hour and the minute, are the
    // empty fields of a count never started.
    dateEdit->setDateRange(QDate(CountingWindowLogic::FirstFieldYear - 1, 12, 31),
                           QDate(CountingWindowLogic::LastFieldYear, 12, 31));
    dateEdit->setSpecialValueText(" ");
    hourEdit = new QSpinBox(this);
    hourEdit->setObjectName("hourEdit");
    hourEdit->setRange(-1, 23);
    hourEdit->setSpecialValueText(" ");
    minuteEdit = new QSpinBox(this);
    minuteEdit->setObjectName("minuteEdit");
    minuteEdit->setRange(-1, 59);
    minuteEdit->setSpecialValueText(" ");

    durationLabel = NamedLabel("durationLabel", QStringLiteral("Dauer: "), this);
    durationEdit = new QLineEdit(this);
    durationEdit->setObjectName("durationEdit");
    secondsLabel = NamedLabel("secondsLabel", QStringLiteral("s"), this);
    totalCaptionLabel = NamedLabel("totalCaptionLabel", QStringLiteral("Gesamt:"), this);
    totalLabel = NamedLabel("totalLabel", QString(), this);

    directionLabel = NamedLabel("directionLabel", QStringLiteral("Richtung der Route:"), this);
    const QFont arrowFont = HeavyFont(ArrowFontHeight);
    directionButton = NamedButton("directionButton", QString(), this);
    directionButton->setFont(arrowFont);

    classPanel = new QFrame(this);
    classPanel->setObjectName("classPanel");
    classPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    const QFont classFont = HeavyFont(ClassFontHeight);
    for (std::size_t k = 0; k < TCountRecord::ClassCount; ++k) {
        leftButtons[k] = NamedButton(LeftButtonNames[k], QStringLiteral("←"), classPanel);
        leftButtons[k]->setFont(arrowFont);
        classLabels[k] =
            NamedLabel(ClassLabelNames[k], QString::fromUtf8(ClassLabelTexts[k]), classPanel);
        classLabels[k]->setFont(classFont);
        classLabels[k]->setAlignment(Qt::AlignCenter);
        rightButtons[k] = NamedButton(RightButtonNames[k], QStringLiteral("→"), classPanel);
        rightButtons[k]->setFont(arrowFont);
    }
    keyHelpLabel =
        NamedLabel("keyHelpLabel", QString::fromUtf8(CountingWindowLogic::KeyHelp), classPanel);
    keyHelpLabel->setAlignment(Qt::AlignCenter);
    keyHelpLabel->setWordWrap(true);

    intervalLabel = NamedLabel("intervalLabel", QStringLiteral("Intervall:"), this);
    intervalBox = new QComboBox(this);
    intervalBox->setObjectName("intervalBox");
    for (const int32_t minutes : IntervalMinuteChoices)
        intervalBox->addItem(QStringLiteral("%1 min").arg(minutes), minutes);
    intervalBox->setFocusPolicy(Qt::NoFocus);
    intervalNoteLabel = NamedLabel("intervalNoteLabel", QString(), this);
    intervalNoteLabel->setWordWrap(true);
    intervalTable = new QTableWidget(this);
    intervalTable->setObjectName("intervalTable");
    intervalTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    intervalTable->setSelectionMode(QAbstractItemView::NoSelection);
    intervalTable->setFocusPolicy(Qt::NoFocus);
    intervalTable->verticalHeader()->setVisible(false);
    intervalTable->verticalHeader()->setDefaultSectionSize(intervalTable->fontMetrics().height() +
                                                           6);
    intervalTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    intervalFiguresLabel = NamedLabel("intervalFiguresLabel", QString(), this);
    intervalFiguresLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void CountingWindow::ConnectControls() {
    connect(startStopButton, &QPushButton::clicked, this, [this] { logic_->StartStop(); });
    connect(applyButton, &QPushButton::clicked, this,
            [this] { logic_->SetData(FieldContents(), memo->Lines()); });
    connect(directionButton, &QPushButton::clicked, this, [this] { logic_->TurnDirection(); });
    connect(reportButton, &QPushButton::clicked, this, [this] {
        if (OnReport)
            OnReport(*this);
    });
    for (std::size_t k = 0; k < TCountRecord::ClassCount; ++k) {
        const auto vehicleClass = static_cast<int32_t>(k);
        connect(leftButtons[k], &QPushButton::clicked, this,
                [this, vehicleClass] { logic_->Add(vehicleClass, TArrow::Left); });
        connect(rightButtons[k], &QPushButton::clicked, this,
                [this, vehicleClass] { logic_->Add(vehicleClass, TArrow::Right); });
    }
    // Only the user's edits count as changes; the logic's own filling of the controls does not.
    const auto dateChange = [this] {
        if (!filling_)
            logic_->DateChange();
    };
    connect(dateEdit, &QDateEdit::dateChanged, this, dateChange);
    connect(hourEdit, &QSpinBox::valueChanged, this, dateChange);
    connect(minuteEdit, &QSpinBox::valueChanged, this, dateChange);
    connect(durationEdit, &QLineEdit::textChanged, this, [this] {
        if (!filling_)
            logic_->DurationChange();
    });
    connect(memo, &QPlainTextEdit::textChanged, this, [this] {
        if (!filling_)
            logic_->MemoChange();
    });
    connect(intervalBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            logic_->ChooseIntervals(intervalBox->currentData().toInt());
    });
}

// The left column (start button, memo, apply button, date, duration and total rows) keeps the
// memo's width, and the memo grows with the height. Beside it the direction row sits at the
// top, and the panel of the class rows takes the rest of the width and height. The interval
// area across the bottom keeps at least the room for a few rows and takes what the window grows
// by in height; the part above it shrinks first when the window is lower.
void CountingWindow::LayOutControls() {
    memo->setMinimumWidth(MemoCharacters * QFontMetrics(memo->font()).averageCharWidth());
    const QFontMetrics metrics(startStopButton->font());
    startStopButton->setMinimumSize(StartButtonCharacters * metrics.averageCharWidth(),
                                    2 * metrics.height() + 4);
    applyButton->setMinimumSize(ApplyButtonCharacters * metrics.averageCharWidth(),
                                2 * metrics.height());
    auto* leftColumn = new QVBoxLayout;
    leftColumn->setSpacing(Gap);
    leftColumn->addWidget(startStopButton, 0, Qt::AlignLeft);
    leftColumn->addWidget(memo, 1);
    auto* applyRow = new QHBoxLayout;
    applyRow->addWidget(reportButton);
    applyRow->addStretch(1);
    applyRow->addWidget(applyButton);
    leftColumn->addLayout(applyRow);
    leftColumn->addSpacing(Gap);
    leftColumn->addLayout(Row({dateEdit, hourEdit, minuteEdit}));
    auto* durationRow = Row({durationLabel, durationEdit, secondsLabel});
    durationRow->setSpacing(0);
    durationRow->insertSpacing(2, Gap);
    leftColumn->addLayout(durationRow);
    leftColumn->addLayout(Row({totalCaptionLabel, totalLabel}));

    const QFont& arrowFont = directionButton->font();
    directionButton->setMinimumSize(FontLengths(arrowFont, DirectionWidth),
                                    FontLengths(arrowFont, DirectionHeight));
    auto* directionRow = new QHBoxLayout;
    directionRow->setSpacing(2 * Gap);
    directionRow->addWidget(directionLabel);
    directionRow->addWidget(directionButton);
    directionRow->addStretch(1);
    auto* rightColumn = new QVBoxLayout;
    rightColumn->setSpacing(Margin);
    rightColumn->addLayout(directionRow);
    rightColumn->addWidget(classPanel, 1);
    LayOutClassPanel();

    auto* upper = new QHBoxLayout;
    upper->setSpacing(RightColumnGap);
    upper->addLayout(leftColumn);
    upper->addLayout(rightColumn, 1);

    const int lineHeight = intervalNoteLabel->fontMetrics().lineSpacing();
    intervalNoteLabel->setMinimumHeight(NoteLines * lineHeight + 4);
    intervalFiguresLabel->setMinimumHeight(FigureLines * lineHeight + 4);
    const int rowHeight = intervalTable->verticalHeader()->defaultSectionSize();
    intervalTable->setMinimumHeight(NoteLines * lineHeight + 8 + MinimumTableRows * rowHeight +
                                    2 * intervalTable->frameWidth());
    intervalGrid_ = new QGridLayout;
    intervalGrid_->setHorizontalSpacing(Gap);
    intervalGrid_->setVerticalSpacing(Gap);
    intervalGrid_->addWidget(intervalLabel, 0, 0);
    intervalGrid_->addWidget(intervalBox, 0, 1);
    intervalGrid_->addWidget(intervalTable, 1, 0, 1, 3);
    intervalGrid_->addWidget(intervalFiguresLabel, 2, 0, 1, 3);
    intervalGrid_->setColumnStretch(2, 1);
    intervalGrid_->setRowStretch(1, 1);
    PlaceIntervalNote(!intervalTable->isHidden());

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(Margin, Margin, Margin, Margin);
    window->setSpacing(Margin);
    window->addLayout(upper);
    window->addLayout(intervalGrid_, 1);
}

// Five rows of equal height; in each the arrow buttons sit at the panel's left and right edges
// and the label is centred between them. The line of help takes the bottom of the panel.
void CountingWindow::LayOutClassPanel() {
    auto* rows = new QGridLayout(classPanel);
    const int inset = 4 - classPanel->frameWidth();
    rows->setContentsMargins(inset, inset, inset, inset);
    rows->setHorizontalSpacing(Gap);
    rows->setVerticalSpacing(4);
    const QFont& arrowFont = directionButton->font();
    for (std::size_t k = 0; k < TCountRecord::ClassCount; ++k) {
        const int row = static_cast<int>(k);
        for (QPushButton* button : {leftButtons[k], rightButtons[k]}) {
            button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
            button->setMinimumSize(FontLengths(arrowFont, ArrowWidth),
                                   FontLengths(arrowFont, MinimumArrowHeight));
            button->setMaximumHeight(FontLengths(arrowFont, ArrowHeight));
        }
        rows->addWidget(leftButtons[k], row, 0);
        rows->addWidget(classLabels[k], row, 1);
        rows->addWidget(rightButtons[k], row, 2);
        rows->setRowStretch(row, 1);
    }
    rows->addWidget(keyHelpLabel, TCountRecord::ClassCount, 0, 1, 3);
    rows->setColumnStretch(1, 1);
}

void CountingWindow::PlaceIntervalNote(bool tableShown) {
    intervalGrid_->removeWidget(intervalNoteLabel);
    if (tableShown) {
        intervalNoteLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        intervalGrid_->addWidget(intervalNoteLabel, 0, 2);
        intervalNoteLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    } else {
        intervalNoteLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        intervalGrid_->addWidget(intervalNoteLabel, 1, 0, 1, 3);
        intervalNoteLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    }
    // The controls take their new places now, not at the next turn of the event loop.
    if (QLayout* windowLayout = layout())
        windowLayout->activate();
}

namespace {

// The key the counting logic knows: the digits from the main keys or the keypad alike (Qt
// tells them by the keypad modifier only), and the letters.
TKey CountingKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_1:
        return TKey::Digit1;
    case Qt::Key_2:
        return TKey::Digit2;
    case Qt::Key_3:
        return TKey::Digit3;
    case Qt::Key_4:
        return TKey::Digit4;
    case Qt::Key_5:
        return TKey::Digit5;
    case Qt::Key_Q:
        return TKey::Q;
    case Qt::Key_W:
        return TKey::W;
    case Qt::Key_E:
        return TKey::E;
    case Qt::Key_R:
        return TKey::R;
    case Qt::Key_T:
        return TKey::T;
    case Qt::Key_Z:
        return TKey::Z;
    default:
        return TKey::Other;
    }
}

// The key and its modifiers as the counting logic knows them.
TCountKey CountKeyOf(const QKeyEvent& event) {
    TCountKey key;
    key.Key = CountingKey(event.key());
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    key.Ctrl = modifiers.testFlag(Qt::ControlModifier);
    key.Alt = modifiers.testFlag(Qt::AltModifier);
    key.Shift = modifiers.testFlag(Qt::ShiftModifier);
    key.Meta = modifiers.testFlag(Qt::MetaModifier);
    key.AutoRepeat = event.isAutoRepeat();
    return key;
}

} // namespace

// The focus may lie in a part of a field, such as the line edit inside a spin box, so descendants
// count as well. With no focus widget the answer is false.
bool CountingWindow::FocusInTextField() const {
    const QWidget* focus = focusWidget();
    for (const QWidget* field : std::initializer_list<const QWidget*>{memo, dateEdit, hourEdit,
                                                                      minuteEdit, durationEdit}) {
        if (focus && (focus == field || field->isAncestorOf(focus)))
            return true;
    }
    return false;
}

// Qt hands a key that the focused child ignores up to its parents, so keys from the fields can
// arrive here too. The focus test keeps them from counting vehicles. A key that KeyDown does not
// take gets Qt's usual handling.
void CountingWindow::keyPressEvent(QKeyEvent* event) {
    if (!FocusInTextField() && logic_->KeyDown(CountKeyOf(*event))) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Installed on the application, so it sees events of other windows too and must pick out the
// releases meant for this window or its children. It only listens: the base class result lets the
// event travel on. A release ignored by a child is offered to its parents and passes here again,
// so KeyUp can be called more than once for it.
bool CountingWindow::eventFilter(QObject* watched, QEvent* event) {
    if (logic_ && event->type() == QEvent::KeyRelease) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == this || isAncestorOf(widget)))
            logic_->KeyUp(CountKeyOf(*static_cast<QKeyEvent*>(event)));
    }
    return QWidget::eventFilter(watched, event);
}

void CountingWindow::changeEvent(QEvent* event) {
    // Once another window is active, the release of a held key goes there and would be missed
    // here. The event also comes when this window becomes active, hence the test of
    // isActiveWindow.
    if (logic_ && event->type() == QEvent::ActivationChange && !isActiveWindow())
        logic_->KeysLost();
    QWidget::changeEvent(event);
}

void CountingWindow::hideEvent(QHideEvent* event) {
    // A hidden window gets no more releases either. logic_ is tested because a Qt event may arrive
    // before the constructor has set it.
    if (logic_)
        logic_->KeysLost();
    QWidget::hideEvent(event);
}

TCountTimeFields CountingWindow::FieldContents() const {
    TCountTimeFields fields;
    // A field left empty reads as that part of the date-time 0.
    const QDate date = dateEdit->date();
    if (date != dateEdit->minimumDate()) {
        fields.Year = date.year();
        fields.Month = date.month();
        fields.Day = date.day();
    }
    fields.Hour = std::max(hourEdit->value(), 0);
    fields.Minute = std::max(minuteEdit->value(), 0);
    fields.DurationText = durationEdit->text().toStdString();
    return fields;
}

// ---------------------------------------------------------------------------------------------
// IRecordWindow

void CountingWindow::Show() {
    // Also serves a window that is already open: raise and activateWindow bring it to the front,
    // and the logic's Open runs on each call.
    show();
    raise();
    activateWindow();
    logic_->Open();
}

void CountingWindow::BeforeWriteBack() {
    logic_->BeforeWriteBack();
}

std::string CountingWindow::PendingWork() const {
    return logic_->PendingWork();
}

void CountingWindow::EndPendingWork() {
    logic_->EndPendingWork();
}

// ---------------------------------------------------------------------------------------------
// ICountingView

void CountingWindow::Show(const TCountingWindowState& state) {
    const QScopedValueRollback filling(filling_, true);
    startStopButton->setText(QString::fromStdString(state.StartStopCaption));
    memo->setReadOnly(state.MemoReadOnly);
    if (state.MemoLines)
        memo->SetLines(*state.MemoLines);
    totalLabel->setText(QString::fromStdString(state.Total));
    directionButton->setText(QString::fromStdString(state.DirectionArrow));
    setWindowTitle(QString::fromStdString(state.Caption));
    for (std::size_t k = 0; k < TCountRecord::ClassCount; ++k) {
        leftButtons[k]->setToolTip(QString::fromStdString(state.ToolTips.Left[k]));
        rightButtons[k]->setToolTip(QString::fromStdString(state.ToolTips.Right[k]));
    }
    if (state.TimeFields) {
        const TCountTimeFields& fields = *state.TimeFields;
        // Empty start fields show their least values, which read as nothing.
        dateEdit->setDate(fields.StartEmpty ? dateEdit->minimumDate()
                                            : QDate(fields.Year, fields.Month, fields.Day));
        hourEdit->setValue(fields.StartEmpty ? hourEdit->minimum() : fields.Hour);
        minuteEdit->setValue(fields.StartEmpty ? minuteEdit->minimum() : fields.Minute);
        durationEdit->setText(QString::fromStdString(fields.DurationText));
    }
    ShowIntervals(state.Intervals);
}

// The columns share the width, each at least as wide as the widest heading (its lines as they
// stand) and as a time with seconds, so no heading is cut. The table is never narrower than
// that, and the window grows to hold it.
void CountingWindow::FitColumnsToHeadings(const QStringList& titles) {
    const int columnWidth = ColumnWidth(titles);
    intervalTable->horizontalHeader()->setMinimumSectionSize(columnWidth);
    intervalTable->setMinimumWidth(TableWidth(static_cast<int>(titles.size()), columnWidth));
}

int CountingWindow::ColumnWidth(const QStringList& titles) const {
    const QHeaderView& header = *intervalTable->horizontalHeader();
    int width =
        intervalTable->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 2 * Gap;
    for (const QString& title : titles)
        width = std::max(width, HeadingWidth(header, title) + Gap);
    return width;
}

int CountingWindow::TableWidth(int columns, int columnWidth) const {
    return columns * columnWidth + intervalTable->verticalScrollBar()->sizeHint().width() +
           2 * intervalTable->frameWidth();
}

// As wide as the table of intervals of a count with moments: a count without them yet gets
// them at its start, and the window then need not grow. Each word of a heading stands on a
// line of its own at most.
int CountingWindow::OpeningWidth() const {
    TCountRecord sample;
    sample.Moments.emplace();
    const TIntervalTable table = IntervalTable(sample, 0, IntervalMinuteChoices.front());
    QStringList words;
    for (const std::string& heading : table.Header)
        words += QString::fromStdString(heading).split(QLatin1Char(' '));
    const int columns = static_cast<int>(table.Header.size());
    return TableWidth(columns, ColumnWidth(words)) + 2 * Margin;
}

// Only the cells whose text changed are set, so a vehicle counted in a long table changes two
// rows, not all of them; the view scrolls to the bottom when a row comes or goes.
void CountingWindow::ShowIntervals(const TIntervalState& intervals) {
    if (intervalsShown_ && intervals == shownIntervals_)
        return;
    const int index = intervalBox->findData(intervals.Minutes);
    if (index >= 0)
        intervalBox->setCurrentIndex(index);
    intervalNoteLabel->setText(QString::fromStdString(intervals.Note));

    const bool hasTable = !intervals.Header.empty();
    if (intervalTable->isHidden() == hasTable) {
        intervalTable->setHidden(!hasTable);
        PlaceIntervalNote(hasTable);
    }
    if (!intervalsShown_ || intervals.Header != shownIntervals_.Header) {
        QStringList titles;
        for (const std::string& title : intervals.Header)
            titles.push_back(QString::fromStdString(title));
        intervalTable->setColumnCount(static_cast<int>(titles.size()));
        intervalTable->setHorizontalHeaderLabels(titles);
        FitColumnsToHeadings(titles);
    }
    const int oldRows = intervalTable->rowCount();
    const int rows = static_cast<int>(intervals.Rows.size());
    intervalTable->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const std::vector<std::string>& cells = intervals.Rows[static_cast<std::size_t>(r)];
        // The last row is the sum.
        const bool sum = r == rows - 1;
        for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
            QTableWidgetItem* item = intervalTable->item(r, c);
            if (item == nullptr) {
                item = new QTableWidgetItem;
                item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                              : Qt::AlignRight | Qt::AlignVCenter);
                intervalTable->setItem(r, c, item);
            }
            const QString text = QString::fromStdString(cells[static_cast<std::size_t>(c)]);
            if (item->text() != text)
                item->setText(text);
            if (item->font().bold() != sum) {
                QFont font = item->font();
                font.setBold(sum);
                item->setFont(font);
            }
        }
    }
    if (rows != oldRows)
        intervalTable->scrollToBottom();

    QStringList figures;
    for (const std::string& line : intervals.FigureLines)
        figures.push_back(QString::fromStdString(line));
    intervalFiguresLabel->setText(figures.join(QLatin1Char('\n')));

    shownIntervals_ = intervals;
    intervalsShown_ = true;
}
