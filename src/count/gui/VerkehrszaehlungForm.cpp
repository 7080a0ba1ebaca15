/*
 * Builds a hand-placed Qt window for counting vehicles and links it in both directions to a
 * TCountingWindowLogic. Clicks, edits and key presses become calls on that object, and it answers
 * through the private ICountingView methods, which write into the controls. Callers outside use
 * the ICountWindow methods, which go to the same logic or straight to the memo and the widget. The
 * form keeps no count of its own: its state is what the controls hold plus logic_. The controls
 * must exist before the logic, and the logic before the signals are connected.
 */
#include "count/gui/VerkehrszaehlungForm.h"

#include "foundation/gui/Memo.h"
#include "count/gui/CountWindow.h"

#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpinBox>

#include <algorithm>
#include <initializer_list>

namespace {

// The name and text tables are parallel: index k is the same vehicle class in each of them, in
// LeftButtons, ClassLabels and RightButtons, and in the number passed to Add. Reordering one table
// alone would put a wrong name or text on a row.
constexpr const char* LeftButtonNames[] = {"ButMotoradL", "ButPKWL", "ButJeepL", "ButTransporterL",
                                           "ButLKWL"};
constexpr const char* RightButtonNames[] = {"ButMotoradR", "ButPKWR", "ButJeepR", "ButTransporterR",
                                            "ButLKWR"};
constexpr const char* ClassLabelNames[] = {"Label1", "Label2", "Label3", "Label4", "Label5"};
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
    // A pixel size rather than a point size, because the rows and buttons it must fit are also
    // laid out in fixed pixels.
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
    // Without this Qt guesses the format, and a text that looks like markup would be rendered as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The width a label needs for its text.
int TextWidth(const QLabel* label) {
    // The two extra pixels keep the last glyph from being cut at the label's edge.
    return label->fontMetrics().horizontalAdvance(label->text()) + 2;
}

} // namespace

std::unique_ptr<ICountWindow> CreateCountWindow(CountRecord& record) {
    return std::make_unique<TVerkehrszaehlungForm>(record);
}

// The explicit PlaceControls is needed because Qt holds back the resize event of a hidden widget
// until it is shown. The controls therefore have their places as soon as the constructor returns.
TVerkehrszaehlungForm::TVerkehrszaehlungForm(CountRecord& item) : QWidget(nullptr) {
    setObjectName("VerkehrszaehlungForm");
    CreateControls();
    resize(DesignWidth, DesignHeight);
    PlaceControls();
    // ICountingView is a private base, so the conversion has to happen here inside the class;
    // make_unique could not do it from a plain *this.
    ICountingView& view = *this;
    logic_ = std::make_unique<TCountingWindowLogic>(item, view);
    // Connected only now: filling the controls above is no change by the user.
    ConnectControls();
}

// As a member, logic_ is destroyed before the QWidget base deletes the child controls, so the
// logic's view still has its controls while the logic goes.
TVerkehrszaehlungForm::~TVerkehrszaehlungForm() = default;

// The parent passed to each control owns and deletes it; the public pointers only refer to it. The
// order of creation is also the default tab order, so moving a block changes how Tab walks through
// the window.
void TVerkehrszaehlungForm::CreateControls() {
    Button1 = NamedButton("Button1", QString(), this);

    Memo1 = new TMemo(this);
    Memo1->setObjectName("Memo1");
    // Worked out once from the memo's font at this moment: an average character width of 8 pixels
    // gives tab stops every 100 pixels.
    Memo1->setTabStopDistance(TabStopCharacters * QFontMetricsF(Memo1->font()).averageCharWidth());

    Button2 = NamedButton("Button2", QStringLiteral("Übernehmen"), this);

    DateEdit1 = new QDateEdit(this);
    DateEdit1->setObjectName("DateEdit1");
    DateEdit1->setLocale(QLocale(QLocale::German, QLocale::Germany));
    DateEdit1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DateEdit1->setCalendarPopup(true);
    // The limits come from the logic class, so the field cannot hold a year outside the range
    // declared there.
    DateEdit1->setDateRange(QDate(TCountingWindowLogic::FirstFieldYear, 1, 1),
                            QDate(TCountingWindowLogic::LastFieldYear, 12, 31));
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName("SpinEdit1");
    SpinEdit1->setRange(0, 23);
    SpinEdit2 = new QSpinBox(this);
    SpinEdit2->setObjectName("SpinEdit2");
    SpinEdit2->setRange(0, 59);

    Label8 = NamedLabel("Label8", QStringLiteral("Dauer: "), this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Label9 = NamedLabel("Label9", QStringLiteral("s"), this);
    Label7 = NamedLabel("Label7", QStringLiteral("Gesamt:"), this);
    LabelGes = NamedLabel("LabelGes", QString(), this);

    Label6 = NamedLabel("Label6", QStringLiteral("Richtung der Route:"), this);
    const QFont arrowFont = HeavyFont(ArrowFontHeight);
    ButRichtung = NamedButton("ButRichtung", QString(), this);
    ButRichtung->setFont(arrowFont);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    const QFont classFont = HeavyFont(ClassFontHeight);
    // Row controls are children of Panel1, not of the form, so PlaceClassRows gives their
    // positions relative to the panel.
    for (std::size_t k = 0; k < CountRecord::ClassCount; ++k) {
        LeftButtons[k] = NamedButton(LeftButtonNames[k], QStringLiteral("←"), Panel1);
        LeftButtons[k]->setFont(arrowFont);
        ClassLabels[k] =
            NamedLabel(ClassLabelNames[k], QString::fromUtf8(ClassLabelTexts[k]), Panel1);
        ClassLabels[k]->setFont(classFont);
        ClassLabels[k]->setAlignment(Qt::AlignCenter);
        RightButtons[k] = NamedButton(RightButtonNames[k], QStringLiteral("→"), Panel1);
        RightButtons[k]->setFont(arrowFont);
    }
    LabelTasten =
        NamedLabel("LabelTasten", QString::fromUtf8(TCountingWindowLogic::KeyHelp), Panel1);
    LabelTasten->setAlignment(Qt::AlignCenter);
    LabelTasten->setWordWrap(true);
}

void TVerkehrszaehlungForm::ConnectControls() {
    connect(Button1, &QPushButton::clicked, this, [this] { logic_->StartStop(); });
    // Fields and memo lines are read at the moment of the click and handed over in one call.
    connect(Button2, &QPushButton::clicked, this,
            [this] { logic_->SetData(FieldContents(), Memo1->Lines()); });
    connect(ButRichtung, &QPushButton::clicked, this, [this] { logic_->TurnDirection(); });
    for (std::size_t k = 0; k < CountRecord::ClassCount; ++k) {
        // Each lambda copies its own index. The left button of row 1, "PKW", therefore calls
        // Add(1, TArrow::Left) however far the loop has run since.
        const auto vehicleClass = static_cast<int32_t>(k);
        connect(LeftButtons[k], &QPushButton::clicked, this,
                [this, vehicleClass] { logic_->Add(vehicleClass, TArrow::Left); });
        connect(RightButtons[k], &QPushButton::clicked, this,
                [this, vehicleClass] { logic_->Add(vehicleClass, TArrow::Right); });
    }
    // These signals also fire when code changes a value, not just when the user does. TimeChange
    // gets no values, only the news that one of the four fields differs.
    const auto timeChange = [this] { logic_->TimeChange(); };
    connect(DateEdit1, &QDateEdit::dateChanged, this, timeChange);
    connect(SpinEdit1, &QSpinBox::valueChanged, this, timeChange);
    connect(SpinEdit2, &QSpinBox::valueChanged, this, timeChange);
    connect(Edit1, &QLineEdit::textChanged, this, timeChange);
}

// The left column (start button, memo, apply button, date, duration and total rows) keeps its
// width; the memo grows with the height. The direction row sits top right, and the panel of
// the class rows takes the rest down to the bottom and right edges.
void TVerkehrszaehlungForm::PlaceControls() {
    const int w = width();
    const int h = height();

    Button1->setGeometry(Margin, Margin, 185, 33);

    // The left column is stacked from the bottom edge upwards, so the memo gets what is left. At
    // the design height of 551 the total row is at 518, the duration at 487, the date at 456 and
    // the apply button at 414.
    const int totalY = h - Margin - RowHeight;
    Label7->setGeometry(Margin, totalY, TextWidth(Label7), RowHeight);
    // QRect::right() is the last pixel inside the rectangle, so the 1 added gives the first free
    // pixel beside it.
    LabelGes->setGeometry(Label7->geometry().right() + 1 + Gap, totalY, 200, RowHeight);

    const int durationY = totalY - Gap - RowHeight;
    Label8->setGeometry(Margin, durationY, TextWidth(Label8), RowHeight);
    Edit1->setGeometry(Label8->geometry().right() + 1, durationY, 100, RowHeight);
    Label9->setGeometry(Edit1->geometry().right() + 1 + Gap, durationY, TextWidth(Label9),
                        RowHeight);

    const int dateY = durationY - Gap - RowHeight;
    DateEdit1->setGeometry(Margin, dateY, 130, RowHeight);
    SpinEdit1->setGeometry(DateEdit1->geometry().right() + 1 + Gap, dateY, 60, RowHeight);
    SpinEdit2->setGeometry(SpinEdit1->geometry().right() + 1 + Gap, dateY, 60, RowHeight);

    const int memoRight = Margin + MemoWidth;
    const int applyHeight = 30;
    const int applyY = dateY - 2 * Gap - applyHeight;
    Button2->setGeometry(memoRight - 110, applyY, 110, applyHeight);

    const int memoTop = Button1->geometry().bottom() + 1 + Gap;
    // At height 551 this is 414 - 6 - 47 = 361 pixels. Below a window height of 190 the difference
    // turns negative and the memo is given no height.
    Memo1->setGeometry(Margin, memoTop, MemoWidth, std::max(0, applyY - Gap - memoTop));

    const int rightX = memoRight + RightColumnGap;
    Label6->setGeometry(rightX, Margin, TextWidth(Label6), DirectionRowHeight);
    ButRichtung->setGeometry(Label6->geometry().right() + 1 + 2 * Gap, Margin, 90,
                             DirectionRowHeight);

    const int panelY = Margin + DirectionRowHeight + Margin;
    // At design size the panel starts at (324, 66) and measures 539 by 477.
    Panel1->setGeometry(rightX, panelY, std::max(0, w - Margin - rightX),
                        std::max(0, h - Margin - panelY));
    PlaceClassRows();
}

// Five rows of equal height; in each the arrow buttons sit at the panel's left and right edges
// and the label is centred between them. The line of help takes the bottom of the panel.
void TVerkehrszaehlungForm::PlaceClassRows() {
    const int inset = 4;
    const int pw = Panel1->width();
    // The help line's height is taken off before the rows are divided, so it keeps its full 36
    // pixels. A panel 477 high leaves 433 for the rows.
    const int rowsHeight = std::max(0, Panel1->height() - 2 * inset - KeyHelpHeight);
    LabelTasten->setGeometry(inset, inset + rowsHeight, std::max(0, pw - 2 * inset), KeyHelpHeight);
    // Integer division: 433 pixels make five rows of 86, and the 3 left over stay empty above the
    // help line.
    const int rowHeight = rowsHeight / CountRecord::ClassCount;
    // Buttons stop growing at 70 pixels and shrink with a low row, keeping 4 pixels free above and
    // below. A row of 86 allows 78, so the limit of 70 applies.
    const int buttonHeight = std::min(ArrowButtonHeight, std::max(0, rowHeight - 2 * inset));
    for (std::size_t k = 0; k < CountRecord::ClassCount; ++k) {
        const int rowTop = inset + static_cast<int>(k) * rowHeight;
        const int buttonY = rowTop + (rowHeight - buttonHeight) / 2;
        LeftButtons[k]->setGeometry(inset, buttonY, ArrowButtonWidth, buttonHeight);
        RightButtons[k]->setGeometry(pw - inset - ArrowButtonWidth, buttonY, ArrowButtonWidth,
                                     buttonHeight);
        // The same distance is taken off both sides, which centres the label. In a panel 539 wide
        // it runs from 120 for 299 pixels, ending 6 pixels before the right button at 425.
        const int labelX = inset + ArrowButtonWidth + Gap;
        ClassLabels[k]->setGeometry(labelX, rowTop, std::max(0, pw - 2 * labelX), rowHeight);
    }
}

// Placing the controls changes only the children's geometry, never the window's own size, so this
// does not call itself again.
void TVerkehrszaehlungForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceControls();
}

namespace {

// The key as the counting logic knows it: digits and letters by their character, from the
// main keys or the keypad alike; every other key has no code.
TCountKey CountKeyOf(const QKeyEvent& event) {
    TCountKey key;
    const int code = event.key();
    // Qt's codes for these keys equal the ASCII digits and capitals, and Shift does not alter
    // them: "a" and "A" both give 65. Shift is passed on separately below.
    if ((code >= Qt::Key_0 && code <= Qt::Key_9) || (code >= Qt::Key_A && code <= Qt::Key_Z))
        key.Code = static_cast<int32_t>(code);
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    key.Ctrl = modifiers.testFlag(Qt::ControlModifier);
    key.Alt = modifiers.testFlag(Qt::AltModifier);
    key.Shift = modifiers.testFlag(Qt::ShiftModifier);
    key.Meta = modifiers.testFlag(Qt::MetaModifier);
    // Passed on so the logic can tell a key held down from a new press.
    key.AutoRepeat = event.isAutoRepeat();
    return key;
}

} // namespace

bool TVerkehrszaehlungForm::FocusInTextField() const {
    const QWidget* focus = focusWidget();
    for (const QWidget* field :
         std::initializer_list<const QWidget*>{Memo1, DateEdit1, SpinEdit1, SpinEdit2, Edit1}) {
        // The focus may sit on a field itself or on a widget inside it, such as the line edit
        // within a spin box. isAncestorOf does not count the widget itself, hence the separate
        // comparison.
        if (focus && (focus == field || field->isAncestorOf(focus)))
            return true;
    }
    return false;
}

void TVerkehrszaehlungForm::keyPressEvent(QKeyEvent* event) {
    // The focus is tested first, so the logic never sees a key that belongs to a text field. Keys
    // it does not take go on to Qt's default handling.
    if (!FocusInTextField() && logic_->KeyDown(CountKeyOf(*event))) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

TCountTimeFields TVerkehrszaehlungForm::FieldContents() const {
    TCountTimeFields fields;
    const QDate date = DateEdit1->date();
    fields.Year = date.year();
    fields.Month = date.month();
    fields.Day = date.day();
    fields.Hour = SpinEdit1->value();
    fields.Minute = SpinEdit2->value();
    // The duration is passed as typed, with no check or conversion here; an empty field gives an
    // empty string.
    fields.DurationText = Edit1->text().toStdString();
    return fields;
}

// ---------------------------------------------------------------------------------------------
// ICountWindow

bool TVerkehrszaehlungForm::Counting() const {
    return logic_->Counting;
}

void TVerkehrszaehlungForm::StartStop() {
    // The same call as a click on Button1, so both ways of starting and stopping behave alike.
    logic_->StartStop();
}

const TLineList& TVerkehrszaehlungForm::MemoLines() const {
    return Memo1->Lines();
}

void TVerkehrszaehlungForm::SetMemoLines(const TLineList& lines) {
    Memo1->SetLines(lines);
}

void TVerkehrszaehlungForm::ShowTimeFields() {
    logic_->ShowTimeFields();
}

void TVerkehrszaehlungForm::Show() {
    // Made visible first, since a hidden window cannot take the focus; the other two calls bring
    // forward a window that is already open behind others.
    show();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------------------------------------
// ICountingView

void TVerkehrszaehlungForm::ShowStartStopCaption(const std::string& caption) {
    Button1->setText(QString::fromStdString(caption));
}

void TVerkehrszaehlungForm::SetMemoReadOnly(bool readOnly) {
    // FocusInTextField does not look at this flag, so even a read-only memo keeps the counting
    // keys from the logic while it has the focus.
    Memo1->setReadOnly(readOnly);
}

void TVerkehrszaehlungForm::ShowMemoLines(const TLineList& lines) {
    Memo1->SetLines(lines);
}

void TVerkehrszaehlungForm::ShowTotal(const std::string& total) {
    LabelGes->setText(QString::fromStdString(total));
}

void TVerkehrszaehlungForm::ShowDirectionArrow(const std::string& arrow) {
    ButRichtung->setText(QString::fromStdString(arrow));
}

void TVerkehrszaehlungForm::ShowCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

void TVerkehrszaehlungForm::ShowArrowToolTips(const TArrowToolTips& toolTips) {
    for (std::size_t k = 0; k < CountRecord::ClassCount; ++k) {
        LeftButtons[k]->setToolTip(QString::fromStdString(toolTips.Left[k]));
        RightButtons[k]->setToolTip(QString::fromStdString(toolTips.Right[k]));
    }
}

// Once the signals are connected, each value that really changes here calls TimeChange, up to four
// times per fill. The fields enforce their own limits: an hour of 25 becomes 23, and an invalid
// date leaves the old one standing.
void TVerkehrszaehlungForm::FillTimeFields(const TCountTimeFields& fields) {
    DateEdit1->setDate(QDate(fields.Year, fields.Month, fields.Day));
    SpinEdit1->setValue(fields.Hour);
    SpinEdit2->setValue(fields.Minute);
    Edit1->setText(QString::fromStdString(fields.DurationText));
}
