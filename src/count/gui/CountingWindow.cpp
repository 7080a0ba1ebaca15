#include "count/gui/CountingWindow.h"

#include "foundation/gui/Memo.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFrame>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTableWidget>

#include <algorithm>
#include <initializer_list>

namespace {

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
constexpr int RowHeight = 25;
constexpr int MemoWidth = 300;
constexpr int RightColumnGap = 16;
constexpr int DirectionRowHeight = 50;
constexpr int ArrowButtonWidth = 110;
constexpr int ArrowButtonHeight = 70;
// The line of help at the bottom of the class panel.
constexpr int KeyHelpHeight = 36;
// The interval area: the row of the length box and the note (two lines of text), and the three
// lines of figures under the table.
constexpr int IntervalBoxWidth = 90;
constexpr int NoteLines = 2;
constexpr int FigureLines = 3;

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
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The width a label needs for its text.
int TextWidth(const QLabel* label) {
    return label->fontMetrics().horizontalAdvance(label->text()) + 2;
}

} // namespace

std::unique_ptr<IRecordWindow> CreateCountWindow(TCountRecord& record) {
    return std::make_unique<CountingWindow>(record);
}

CountingWindow::CountingWindow(TCountRecord& record) : QWidget(nullptr) {
    setObjectName("CountingWindow");
    CreateControls();
    resize(DesignWidth, DesignHeight);
    PlaceControls();
    ICountingView& view = *this;
    logic_ = std::make_unique<CountingWindowLogic>(record, view);
    ConnectControls();
    // A key released while a field or the memo has the focus still ends its press.
    qApp->installEventFilter(this);
}

CountingWindow::~CountingWindow() = default;

void CountingWindow::CreateControls() {
    startStopButton = NamedButton("startStopButton", QString(), this);

    memo = new Memo(this);
    memo->setObjectName("memo");
    memo->setTabStopDistance(TabStopCharacters * QFontMetricsF(memo->font()).averageCharWidth());

    applyButton = NamedButton("applyButton", QStringLiteral("Übernehmen"), this);

    dateEdit = new QDateEdit(this);
    dateEdit->setObjectName("dateEdit");
    dateEdit->setLocale(QLocale(QLocale::German, QLocale::Germany));
    dateEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    dateEdit->setCalendarPopup(true);
    dateEdit->setDateRange(QDate(CountingWindowLogic::FirstFieldYear, 1, 1),
                           QDate(CountingWindowLogic::LastFieldYear, 12, 31));
    hourEdit = new QSpinBox(this);
    hourEdit->setObjectName("hourEdit");
    hourEdit->setRange(0, 23);
    minuteEdit = new QSpinBox(this);
    minuteEdit->setObjectName("minuteEdit");
    minuteEdit->setRange(0, 59);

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

// The interval area takes the bottom of the window, at least IntervalAreaHeight. Above it the
// left column (start button, memo, apply button, date, duration and total rows) keeps its
// width; the memo grows with the height. The direction row sits top right, and the panel of
// the class rows takes the rest down to the interval area and the right edge.
void CountingWindow::PlaceControls() {
    const int w = width();
    const int intervalHeight =
        std::max(IntervalAreaHeight, height() - (DesignHeight - IntervalAreaHeight));
    // The bottom of the part above the interval area.
    const int h = height() - intervalHeight;

    startStopButton->setGeometry(Margin, Margin, 185, 33);

    const int totalY = h - Margin - RowHeight;
    totalCaptionLabel->setGeometry(Margin, totalY, TextWidth(totalCaptionLabel), RowHeight);
    totalLabel->setGeometry(totalCaptionLabel->geometry().right() + 1 + Gap, totalY, 200,
                            RowHeight);

    const int durationY = totalY - Gap - RowHeight;
    durationLabel->setGeometry(Margin, durationY, TextWidth(durationLabel), RowHeight);
    durationEdit->setGeometry(durationLabel->geometry().right() + 1, durationY, 100, RowHeight);
    secondsLabel->setGeometry(durationEdit->geometry().right() + 1 + Gap, durationY,
                              TextWidth(secondsLabel), RowHeight);

    const int dateY = durationY - Gap - RowHeight;
    dateEdit->setGeometry(Margin, dateY, 130, RowHeight);
    hourEdit->setGeometry(dateEdit->geometry().right() + 1 + Gap, dateY, 60, RowHeight);
    minuteEdit->setGeometry(hourEdit->geometry().right() + 1 + Gap, dateY, 60, RowHeight);

    const int memoRight = Margin + MemoWidth;
    const int applyHeight = 30;
    const int applyY = dateY - 2 * Gap - applyHeight;
    applyButton->setGeometry(memoRight - 110, applyY, 110, applyHeight);

    const int memoTop = startStopButton->geometry().bottom() + 1 + Gap;
    memo->setGeometry(Margin, memoTop, MemoWidth, std::max(0, applyY - Gap - memoTop));

    const int rightX = memoRight + RightColumnGap;
    directionLabel->setGeometry(rightX, Margin, TextWidth(directionLabel), DirectionRowHeight);
    directionButton->setGeometry(directionLabel->geometry().right() + 1 + 2 * Gap, Margin, 90,
                                 DirectionRowHeight);

    const int panelY = Margin + DirectionRowHeight + Margin;
    classPanel->setGeometry(rightX, panelY, std::max(0, w - Margin - rightX),
                            std::max(0, h - Margin - panelY));
    PlaceClassRows();
    PlaceIntervalArea(h);
}

// The length box at the left of the top row and the note beside it; the figures at the bottom;
// the table between them, across the whole width.
void CountingWindow::PlaceIntervalArea(int top) {
    const int w = width();
    const int lineHeight = intervalNoteLabel->fontMetrics().lineSpacing();
    const int rowHeight = std::max(RowHeight, NoteLines * lineHeight + 4);
    intervalLabel->setGeometry(Margin, top, TextWidth(intervalLabel), rowHeight);
    intervalBox->setGeometry(intervalLabel->geometry().right() + 1 + Gap,
                             top + (rowHeight - RowHeight) / 2, IntervalBoxWidth, RowHeight);

    const int figuresHeight = FigureLines * lineHeight + 4;
    const int figuresY = height() - Margin - figuresHeight;
    intervalFiguresLabel->setGeometry(Margin, figuresY, std::max(0, w - 2 * Margin), figuresHeight);
    const int tableY = top + rowHeight + Gap;
    const QRect table(Margin, tableY, std::max(0, w - 2 * Margin),
                      std::max(0, figuresY - Gap - tableY));
    intervalTable->setGeometry(table);

    if (intervalTable->isHidden()) {
        intervalNoteLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        intervalNoteLabel->setGeometry(table);
    } else {
        const int noteX = intervalBox->geometry().right() + 1 + 2 * Gap;
        intervalNoteLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        intervalNoteLabel->setGeometry(noteX, top, std::max(0, w - Margin - noteX), rowHeight);
    }
}

// Five rows of equal height; in each the arrow buttons sit at the panel's left and right edges
// and the label is centred between them. The line of help takes the bottom of the panel.
void CountingWindow::PlaceClassRows() {
    const int inset = 4;
    const int pw = classPanel->width();
    const int rowsHeight = std::max(0, classPanel->height() - 2 * inset - KeyHelpHeight);
    keyHelpLabel->setGeometry(inset, inset + rowsHeight, std::max(0, pw - 2 * inset),
                              KeyHelpHeight);
    const int rowHeight = rowsHeight / TCountRecord::ClassCount;
    const int buttonHeight = std::min(ArrowButtonHeight, std::max(0, rowHeight - 2 * inset));
    for (std::size_t k = 0; k < TCountRecord::ClassCount; ++k) {
        const int rowTop = inset + static_cast<int>(k) * rowHeight;
        const int buttonY = rowTop + (rowHeight - buttonHeight) / 2;
        leftButtons[k]->setGeometry(inset, buttonY, ArrowButtonWidth, buttonHeight);
        rightButtons[k]->setGeometry(pw - inset - ArrowButtonWidth, buttonY, ArrowButtonWidth,
                                     buttonHeight);
        const int labelX = inset + ArrowButtonWidth + Gap;
        classLabels[k]->setGeometry(labelX, rowTop, std::max(0, pw - 2 * labelX), rowHeight);
    }
}

void CountingWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceControls();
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

bool CountingWindow::FocusInTextField() const {
    const QWidget* focus = focusWidget();
    for (const QWidget* field : std::initializer_list<const QWidget*>{memo, dateEdit, hourEdit,
                                                                      minuteEdit, durationEdit}) {
        if (focus && (focus == field || field->isAncestorOf(focus)))
            return true;
    }
    return false;
}

void CountingWindow::keyPressEvent(QKeyEvent* event) {
    if (!FocusInTextField() && logic_->KeyDown(CountKeyOf(*event))) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CountingWindow::eventFilter(QObject* watched, QEvent* event) {
    if (logic_ && event->type() == QEvent::KeyRelease) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == this || isAncestorOf(widget)))
            logic_->KeyUp(CountKeyOf(*static_cast<QKeyEvent*>(event)));
    }
    return QWidget::eventFilter(watched, event);
}

void CountingWindow::changeEvent(QEvent* event) {
    if (logic_ && event->type() == QEvent::ActivationChange && !isActiveWindow())
        logic_->KeysLost();
    QWidget::changeEvent(event);
}

void CountingWindow::hideEvent(QHideEvent* event) {
    if (logic_)
        logic_->KeysLost();
    QWidget::hideEvent(event);
}

TCountTimeFields CountingWindow::FieldContents() const {
    TCountTimeFields fields;
    const QDate date = dateEdit->date();
    fields.Year = date.year();
    fields.Month = date.month();
    fields.Day = date.day();
    fields.Hour = hourEdit->value();
    fields.Minute = minuteEdit->value();
    fields.DurationText = durationEdit->text().toStdString();
    return fields;
}

// ---------------------------------------------------------------------------------------------
// IRecordWindow

void CountingWindow::Show() {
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
        dateEdit->setDate(QDate(fields.Year, fields.Month, fields.Day));
        hourEdit->setValue(fields.Hour);
        minuteEdit->setValue(fields.Minute);
        durationEdit->setText(QString::fromStdString(fields.DurationText));
    }
    ShowIntervals(state.Intervals);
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
        PlaceControls();
    }
    if (!intervalsShown_ || intervals.Header != shownIntervals_.Header) {
        QStringList titles;
        for (const std::string& title : intervals.Header)
            titles.push_back(QString::fromStdString(title));
        intervalTable->setColumnCount(static_cast<int>(titles.size()));
        intervalTable->setHorizontalHeaderLabels(titles);
        // The column of the starts as wide as a time with seconds; the counters share the rest.
        if (!titles.isEmpty()) {
            QHeaderView* header = intervalTable->horizontalHeader();
            header->setSectionResizeMode(0, QHeaderView::Fixed);
            header->resizeSection(
                0, intervalTable->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) +
                       2 * Gap);
        }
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
