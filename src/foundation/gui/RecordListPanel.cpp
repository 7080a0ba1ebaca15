/*
 * Shows a list of records as a column of rows in a scroll area and passes clicks on to the list.
 * The panel registers itself as the list's view; it then makes, detaches or restyles rows as the
 * list reports changes, and stacks them again. Clicks travel the other way, from a row or button
 * to the list. rows_ finds the row of a record, while the order on screen is read from the list at
 * each layout. A row and its record refer to each other, so Detach must cut both directions before
 * either goes away.
 */
#include "foundation/gui/RecordListPanel.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// RecordRow

RecordRow::RecordRow(TRecordItem& record, RecordListPanel& list)
    : QFrame(list.scrollArea->widget()), Record(&record), List(&list) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    titleLabel = new QLabel(this);
    // A title is shown as it stands, never read as markup.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setText(QString::fromStdString(record.Title()));
    const int labelHeight = titleLabel->fontMetrics().height();
    // With a label 16 pixels high the row is 22 high and the buttons are 18, which leaves 2 pixels
    // above and below each.
    const int itemHeight = labelHeight + 6;
    const int buttonSide = itemHeight - 4;
    titleLabel->setGeometry(4, 2, 0, labelHeight);
    deleteButton = new QPushButton("-", this);
    openButton = new QPushButton("...", this);
    deleteButton->resize(buttonSide, buttonSide);
    openButton->resize(buttonSide, buttonSide);
    setFixedHeight(itemHeight);
    resize(list.scrollArea->viewport()->width(), itemHeight);
    // Needs the row's size and the button widths set before it, and gives the title the width that
    // was left at 0 above.
    PlaceButtons();

    // The callback captures this row, so Detach must clear it before the row is destroyed.
    record.OnTitleChanged = [this](const std::string& title) {
        titleLabel->setText(QString::fromStdString(title));
    };
    connect(openButton, &QPushButton::clicked, this, [this] {
        if (Record && List)
            List->Records.Open(*Record);
    });
    // The record may be gone when ConfirmDelete returns; the row goes after this click.
    connect(deleteButton, &QPushButton::clicked, this, [this] {
        if (Record && List)
            List->Records.ConfirmDelete(*Record);
    });
}

// Covers a row destroyed while still attached; after an earlier Detach it finds no record and
// changes nothing.
RecordRow::~RecordRow() {
    Detach();
}

// The record must still exist at the first call, because its callback is cleared through the
// pointer. Afterwards clicks on the row find both pointers null and do nothing.
void RecordRow::Detach() {
    if (Record)
        Record->OnTitleChanged = nullptr;
    Record = nullptr;
    List = nullptr;
}

// Works from right to left: in a row 200 wide with buttons 18 wide, "-" goes to x 162, "..." to
// 142, and the title from x 4 gets the remaining 136. In a very narrow row the title width stops
// at 0.
void RecordRow::PlaceButtons() {
    const int buttonHeight = height() - 4;
    const int deleteX = width() - 20 - deleteButton->width();
    deleteButton->setGeometry(deleteX, 2, deleteButton->width(), buttonHeight);
    const int openX = deleteX - 2 - openButton->width();
    openButton->setGeometry(openX, 2, openButton->width(), buttonHeight);
    titleLabel->resize(std::max(0, openX - 2 - titleLabel->x()), titleLabel->height());
}

void RecordRow::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    PlaceButtons();
}

void RecordRow::mousePressEvent(QMouseEvent* event) {
    // Clicks on the title label reach the panel as well: a label takes no mouse buttons.
    if (event->button() == Qt::LeftButton && Record && List)
        List->Records.Select(*Record);
    QFrame::mousePressEvent(event);
}

void RecordRow::SetHighlight(bool on) {
    highlighted_ = on;
    if (on) {
        QPalette highlighted = palette();
        highlighted.setColor(QPalette::Window, Qt::blue);
        setPalette(highlighted);
    } else {
        // A palette without resolved roles returns the widget to its inherited colours.
        setPalette(QPalette());
    }
    // A child widget fills itself with its Window colour only while this flag is on, so the blue
    // would not show without it.
    setAutoFillBackground(on);
}

// ---------------------------------------------------------------------------------------------
// RecordListPanel

RecordListPanel::RecordListPanel(TRecordList& records, QWidget* owner) : QFrame(owner), Records(records) {
    heading = new QLabel(this);
    scrollArea = new QScrollArea(this);
    // Made without a parent because setWidget hands it to the scroll area, which then owns it.
    content_ = new QWidget();
    scrollArea->setWidget(content_);
    // LayoutItems sets the size of the content from the rows, so the scroll area must not stretch
    // it.
    scrollArea->setWidgetResizable(false);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows follow the width of the visible part, which changes with the scroll bar too.
    scrollArea->viewport()->installEventFilter(this);
    addButton = new QPushButton("+", this);
    addButton->resize(addButton->sizeHint());
    addButton->setEnabled(Records.CanAdd());
    connect(addButton, &QPushButton::clicked, this, [this] { Records.AddItem(); });
    resize(200, 200);
    PlaceControls();

    // Comes last, since each new row needs the scroll area and its content widget. Records already
    // in the list get their rows here.
    Records.View = this;
    for (TRecordItem* item : Records.Items())
        ItemInserted(*item);
}

RecordListPanel::~RecordListPanel() {
    // Another panel may have become the list's view in the meantime; its registration must stay.
    if (Records.View == this)
        Records.View = nullptr;
    // The row widgets are destroyed later, as children, by the base classes. Detaching them now
    // means that their destructors no longer touch the records.
    for (auto& [record, row] : rows_)
        row->Detach();
}

void RecordListPanel::PlaceControls() {
    const int headingHeight = heading->fontMetrics().height();
    heading->setGeometry(2, 2, std::max(0, width() - 4), headingHeight);
    addButton->move(2, height() - 2 - addButton->height());
    // In a panel 200 high with a heading of 16 and a button of 24, the button sits at y 174 and
    // the scroll area runs from y 20 with a height of 152.
    const int top = 2 + headingHeight + 2;
    scrollArea->setGeometry(2, top, std::max(0, width() - 4),
                            std::max(0, addButton->y() - 2 - top));
}

void RecordListPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    PlaceControls();
}

// Only listens: the base class result lets the viewport handle its resize as well. A layout can
// make the vertical scroll bar come or go, which resizes the viewport and leads to another layout
// at the new width.
bool RecordListPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scrollArea->viewport() && event->type() == QEvent::Resize)
        LayoutItems();
    return QFrame::eventFilter(watched, event);
}

RecordRow* RecordListPanel::RowOf(const TRecordItem* record) const {
    const auto found = rows_.find(record);
    return found == rows_.end() ? nullptr : found->second;
}

// Records without a row are skipped: while the constructor adds rows one by one, the list already
// holds records whose rows are still to come.
std::vector<RecordRow*> RecordListPanel::Rows() const {
    std::vector<RecordRow*> rows;
    for (TRecordItem* item : Records.Items())
        if (RecordRow* row = RowOf(item))
            rows.push_back(row);
    return rows;
}

void RecordListPanel::LayoutItems() {
    const int width = scrollArea->viewport()->width();
    int y = 0;
    for (RecordRow* row : Rows()) {
        row->setGeometry(0, y, width, row->height());
        y += row->height();
    }
    // The content height decides how far the area scrolls: three rows of 22 start at 0, 22 and 44
    // and give 66; no rows give 0.
    content_->resize(width, y);
}

void RecordListPanel::ItemInserted(TRecordItem& item) {
    auto* row = new RecordRow(item, *this);
    rows_[&item] = row;
    row->SetHighlight(Records.Selected(item));
    // Qt keeps a child hidden when it is added to a parent that is already visible, so the row
    // must be shown explicitly.
    row->show();
    // A list being bound lays its rows out once, at the end.
    if (!Records.Loading())
        LayoutItems();
}

void RecordListPanel::ItemUnlinked(TRecordItem& item) {
    const auto found = rows_.find(&item);
    if (found == rows_.end())
        return;
    RecordRow* row = found->second;
    // Taken out of the map before the layout below, so that Rows cannot return a row that is
    // waiting to be destroyed.
    rows_.erase(found);
    row->Detach();
    row->SetHighlight(false);
    row->hide();
    // The click on the row's own button may still be being handled: destroy it afterwards.
    row->deleteLater();
    LayoutItems();
}

void RecordListPanel::HighlightChanged(TRecordItem& item, bool selected) {
    if (RecordRow* row = RowOf(&item))
        row->SetHighlight(selected);
}

void RecordListPanel::BindingChanged(bool bound) {
    addButton->setEnabled(bound);
    // Also places the rows for which ItemInserted skipped the layout while the list was loading.
    LayoutItems();
}
