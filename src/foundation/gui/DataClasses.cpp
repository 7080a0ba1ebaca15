/*
 * Shows a record list as a scrollable stack of rows and passes clicks back to it. The panel
 * registers itself as the list's view, and the list's notifications then create, highlight, remove
 * and stack the rows; a click itself changes no row. Each row borrows its record and hooks the
 * record's title callback, and Detach() cuts that tie while the record still exists. Positions are
 * computed by hand, without Qt layouts, so a resize has to run the placing code again.
 */
#include "foundation/gui/DataClasses.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// TDataItem

TDataItem::TDataItem(TRecordItem& record, TDataClass& list)
    : QFrame(list.ScrollArea->widget()), Record(&record), List(&list) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    TitleLabel = new QLabel(this);
    // A title is shown as it stands, never read as markup.
    TitleLabel->setTextFormat(Qt::PlainText);
    TitleLabel->setText(QString::fromStdString(record.Title()));
    // The sizes follow the font: a label height of 16 gives a row 22 high and buttons 18 high,
    // with 2 pixels above and below them.
    const int labelHeight = TitleLabel->fontMetrics().height();
    const int itemHeight = labelHeight + 6;
    const int buttonSide = itemHeight - 4;
    // The width stays 0 until PlaceButtons() works out the room the buttons leave.
    TitleLabel->setGeometry(4, 2, 0, labelHeight);
    DeleteButton = new QPushButton("-", this);
    OpenButton = new QPushButton("...", this);
    DeleteButton->resize(buttonSide, buttonSide);
    OpenButton->resize(buttonSide, buttonSide);
    setFixedHeight(itemHeight);
    resize(list.ScrollArea->viewport()->width(), itemHeight);
    PlaceButtons();

    // The callback captures this row, so it must be cleared before the row goes; Detach() does
    // that.
    record.OnTitleChanged = [this](const std::string& title) {
        TitleLabel->setText(QString::fromStdString(title));
    };
    // A detached row can outlive its record until its deferred deletion, hence the test for a null
    // Record in the handlers.
    connect(OpenButton, &QPushButton::clicked, this, [this] {
        if (Record)
            Record->Open();
    });
    // The record may be gone when ConfirmDelete returns; the row goes after this click.
    connect(DeleteButton, &QPushButton::clicked, this, [this] {
        if (Record)
            Record->ConfirmDelete();
    });
}

TDataItem::~TDataItem() {
    Detach();
}

// May run more than once, since a null Record skips the access. The first call writes to the
// record, so it must come before the record is destroyed.
void TDataItem::Detach() {
    if (Record)
        Record->OnTitleChanged = nullptr;
    Record = nullptr;
    List = nullptr;
}

// Places from the right edge inwards: in a row 200 wide with buttons 18 wide, "-" starts at 162,
// "..." at 142, and the title ends at 140. In a very narrow row the title's width stops at 0.
void TDataItem::PlaceButtons() {
    const int buttonHeight = height() - 4;
    const int deleteX = width() - 20 - DeleteButton->width();
    DeleteButton->setGeometry(deleteX, 2, DeleteButton->width(), buttonHeight);
    const int openX = deleteX - 2 - OpenButton->width();
    OpenButton->setGeometry(openX, 2, OpenButton->width(), buttonHeight);
    TitleLabel->resize(std::max(0, openX - 2 - TitleLabel->x()), TitleLabel->height());
}

void TDataItem::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    PlaceButtons();
}

void TDataItem::mousePressEvent(QMouseEvent* event) {
    // Clicks on the title label reach the panel as well: a label takes no mouse buttons.
    if (event->button() == Qt::LeftButton && Record)
        Record->Select();
    QFrame::mousePressEvent(event);
}

void TDataItem::SetHighlight(bool on) {
    highlighted_ = on;
    if (on) {
        QPalette highlighted = palette();
        highlighted.setColor(QPalette::Window, Qt::blue);
        setPalette(highlighted);
    } else {
        // A palette without resolved roles returns the widget to its inherited colours.
        setPalette(QPalette());
    }
    // A child widget shows its parent's background unless it fills its own, so the blue needs this
    // switch to be seen.
    setAutoFillBackground(on);
}

// ---------------------------------------------------------------------------------------------
// TDataClass

TDataClass::TDataClass(TRecordList& records, QWidget* owner) : QFrame(owner), Records(records) {
    Heading = new QLabel(this);
    ScrollArea = new QScrollArea(this);
    // Created without a parent because setWidget() hands it to the scroll area, which then owns
    // it.
    content_ = new QWidget();
    ScrollArea->setWidget(content_);
    ScrollArea->setWidgetResizable(false);
    ScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows follow the width of the visible part, which changes with the scroll bar too.
    ScrollArea->viewport()->installEventFilter(this);
    AddButton = new QPushButton("+", this);
    AddButton->resize(AddButton->sizeHint());
    AddButton->setEnabled(Records.CanAdd());
    connect(AddButton, &QPushButton::clicked, this, [this] { Records.AddItem(); });
    resize(200, 200);
    PlaceControls();

    // Items already in the list were announced before this view was set, so their rows are made
    // here through the same function.
    Records.View = this;
    for (TRecordItem* item = Records.FirstItem; item; item = item->Next)
        ItemInserted(*item);
}

// The list and its records must still exist here. The view is reset only if no other panel has
// replaced this one, and the rows are detached now because, as child widgets, they are destroyed
// later than rows_.
TDataClass::~TDataClass() {
    if (Records.View == this)
        Records.View = nullptr;
    for (auto& [record, row] : rows_)
        row->Detach();
}

void TDataClass::PlaceControls() {
    const int headingHeight = Heading->fontMetrics().height();
    Heading->setGeometry(2, 2, std::max(0, width() - 4), headingHeight);
    AddButton->move(2, height() - 2 - AddButton->height());
    const int top = 2 + headingHeight + 2;
    ScrollArea->setGeometry(2, top, std::max(0, width() - 4),
                            std::max(0, AddButton->y() - 2 - top));
}

void TDataClass::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    PlaceControls();
}

bool TDataClass::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed; the viewport still handles it itself.
    if (watched == ScrollArea->viewport() && event->type() == QEvent::Resize)
        LayoutItems();
    return QFrame::eventFilter(watched, event);
}

TDataItem* TDataClass::RowOf(const TRecordItem* record) const {
    const auto found = rows_.find(record);
    return found == rows_.end() ? nullptr : found->second;
}

// Walks the list rather than rows_, which is unordered, and skips a record that has no row yet.
std::vector<TDataItem*> TDataClass::Rows() const {
    std::vector<TDataItem*> rows;
    for (TRecordItem* item = Records.FirstItem; item; item = item->Next)
        if (TDataItem* row = RowOf(item))
            rows.push_back(row);
    return rows;
}

// Three rows of height 22 start at 0, 22 and 44 and make the content 66 high. That height can make
// the scroll bar appear or vanish, and the viewport's resize then leads back here through
// eventFilter().
void TDataClass::LayoutItems() {
    const int width = ScrollArea->viewport()->width();
    int y = 0;
    for (TDataItem* row : Rows()) {
        row->setGeometry(0, y, width, row->height());
        y += row->height();
    }
    content_->resize(width, y);
}

void TDataClass::ItemInserted(TRecordItem& item) {
    auto* row = new TDataItem(item, *this);
    rows_[&item] = row;
    row->SetHighlight(item.Selected());
    // A child added to a window that is already visible stays hidden until it is shown explicitly.
    row->show();
    // A list being bound lays its rows out once, at the end.
    if (!Records.Loading())
        LayoutItems();
}

void TDataClass::ItemUnlinked(TRecordItem& item) {
    const auto found = rows_.find(&item);
    if (found == rows_.end())
        return;
    TDataItem* row = found->second;
    rows_.erase(found);
    // The record is destroyed right after this call, but the widget lives on until deleteLater()
    // takes effect, so the tie must be cut now.
    row->Detach();
    row->SetHighlight(false);
    row->hide();
    // The click on the row's own button may still be being handled: destroy it afterwards.
    row->deleteLater();
    LayoutItems();
}

void TDataClass::HighlightChanged(TRecordItem& item, bool selected) {
    if (TDataItem* row = RowOf(&item))
        row->SetHighlight(selected);
}

void TDataClass::BindingChanged(bool bound) {
    AddButton->setEnabled(bound);
    LayoutItems();
}
