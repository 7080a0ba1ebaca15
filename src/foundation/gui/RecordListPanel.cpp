#include "foundation/gui/RecordListPanel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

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
    // The row is a line of text high; its square buttons stand at the right, clear of the
    // right edge, so the row's own colour shows there.
    const int itemHeight = titleLabel->fontMetrics().height() + 6;
    const int buttonSide = itemHeight - 4;
    deleteButton = new QPushButton("-", this);
    openButton = new QPushButton("...", this);
    deleteButton->setFixedSize(buttonSide, buttonSide);
    openButton->setFixedSize(buttonSide, buttonSide);
    setFixedHeight(itemHeight);
    auto* line = new QHBoxLayout(this);
    // The margins count from the row's outer edge, its frame included.
    const int frame = frameWidth();
    line->setContentsMargins(4 - frame, 2 - frame, 20 - frame, 2 - frame);
    line->setSpacing(2);
    line->addWidget(titleLabel, 1);
    line->addWidget(openButton);
    line->addWidget(deleteButton);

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

RecordListPanel::RecordListPanel(TRecordList& records, QWidget* owner)
    : QFrame(owner), Records(records) {
    heading = new QLabel(this);
    scrollArea = new QScrollArea(this);
    content_ = new QWidget();
    // The rows one under the other in list order, as wide as the visible part (which changes
    // with the scroll bar too); the space below the last one stays empty.
    rowsLayout_ = new QVBoxLayout(content_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    rowsLayout_->addStretch(1);
    scrollArea->setWidget(content_);
    scrollArea->setWidgetResizable(true);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    addButton = new QPushButton("+", this);
    addButton->setEnabled(Records.CanAdd());
    connect(addButton, &QPushButton::clicked, this, [this] { Records.AddItem(); });
    // The heading at the top, the add button at the bottom left, the rows between them.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    column->addWidget(heading);
    column->addWidget(scrollArea, 1);
    column->addWidget(addButton, 0, Qt::AlignLeft);
    resize(200, 200);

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
    // The layout takes the rows anew in the list's order; the widgets stay as they are.
    while (QLayoutItem* item = rowsLayout_->takeAt(0))
        delete item;
    for (RecordRow* row : Rows())
        rowsLayout_->addWidget(row);
    rowsLayout_->addStretch(1);
    rowsLayout_->activate();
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
