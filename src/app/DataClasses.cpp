#include "app/DataClasses.h"

#include "app/Services.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>

#include <algorithm>
#include <memory>

// ---------------------------------------------------------------------------------------------
// TDataItem

TDataItem::TDataItem() : QFrame(nullptr) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    TitleLabel = new QLabel(this);
    const int labelHeight = TitleLabel->fontMetrics().height();
    const int itemHeight = labelHeight + 6;
    const int buttonSide = itemHeight - 4;
    TitleLabel->setGeometry(4, 2, 0, labelHeight);
    DeleteButton = new QPushButton("-", this);
    OpenButton = new QPushButton("...", this);
    DeleteButton->resize(buttonSide, buttonSide);
    OpenButton->resize(buttonSide, buttonSide);
    setFixedHeight(itemHeight);
    resize(4 * buttonSide + 30, itemHeight);
    PlaceButtons();
    hide();

    connect(OpenButton, &QPushButton::clicked, this, [this] { Open(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { ConfirmDelete(); });
}

TDataItem::~TDataItem() {
    Unlink();
}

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
    if (event->button() == Qt::LeftButton)
        Select();
    QFrame::mousePressEvent(event);
}

void TDataItem::SetHighlight(bool on) {
    if (on) {
        QPalette highlighted = palette();
        highlighted.setColor(QPalette::Window, Qt::blue);
        setPalette(highlighted);
    } else {
        // A palette without resolved roles returns the widget to its inherited colours.
        setPalette(QPalette());
    }
    setAutoFillBackground(on);
}

void TDataItem::Select() {
    if (!List || List->SelectedItem == this)
        return;
    if (List->SelectedItem)
        List->SelectedItem->Deselect();
    SetHighlight(true);
    List->SelectedItem = this;
}

void TDataItem::Deselect() {
    SetHighlight(false);
    // Only the selected item gives up the selection; another one stays highlighted.
    if (List && List->SelectedItem == this)
        List->SelectedItem = nullptr;
}

void TDataItem::Open() {}

void TDataItem::Unlink() {
    TDataClass* list = List;
    if (Prev)
        Prev->Next = Next;
    else if (list && list->FirstItem == this)
        list->FirstItem = Next;
    if (Next)
        Next->Prev = Prev;
    else if (list && list->LastItem == this)
        list->LastItem = Prev;
    Prev = nullptr;
    Next = nullptr;
    if (list && list->SelectedItem == this)
        list->SelectedItem = nullptr;
    SetHighlight(false);
    AttachToList(nullptr);
    if (list)
        list->LayoutItems();
}

void TDataItem::AttachToList(TDataClass* list) {
    List = list;
    if (list) {
        QWidget* content = list->ScrollArea->widget();
        if (parentWidget() != content)
            setParent(content);
        resize(list->ScrollArea->viewport()->width(), height());
        show();
    } else {
        hide();
        // A detached item has no owner: whoever holds it destroys it.
        if (parentWidget())
            setParent(nullptr);
    }
}

void TDataItem::InsertFirst(TDataClass* list) {
    Unlink();
    AttachToList(list);
    Next = list->FirstItem;
    list->FirstItem = this;
    if (Next)
        Next->Prev = this;
    if (!list->LastItem)
        list->LastItem = this;
    list->LayoutItems();
}

void TDataItem::InsertAfter(TDataItem* item) {
    if (!item || item == this || !item->List)
        return;
    Unlink();
    TDataClass* list = item->List;
    AttachToList(list);
    Prev = item;
    Next = item->Next;
    item->Next = this;
    if (Next)
        Next->Prev = this;
    else
        list->LastItem = this;
    list->LayoutItems();
}

void TDataItem::ConfirmDelete() {
    if (!Consents(Dialogs().Ask(DeleteCaption, DeleteQuestion, TButtons::YesNo), TAnswer::No))
        return;
    Unlink();
    // The click on the item's own button is still being handled: destroy it afterwards.
    deleteLater();
}

// ---------------------------------------------------------------------------------------------
// TDataClass

TDataClass::TDataClass(QWidget* owner) : QFrame(owner) {
    Heading = new QLabel(this);
    ScrollArea = new QScrollArea(this);
    content_ = new QWidget();
    ScrollArea->setWidget(content_);
    ScrollArea->setWidgetResizable(false);
    ScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The items follow the width of the visible part, which changes with the scroll bar too.
    ScrollArea->viewport()->installEventFilter(this);
    AddButton = new QPushButton("+", this);
    AddButton->resize(AddButton->sizeHint());
    AddButton->setEnabled(false);
    connect(AddButton, &QPushButton::clicked, this, [this] { AddItem(); });
    resize(200, 200);
    PlaceControls();
}

TDataClass::~TDataClass() {
    while (FirstItem)
        delete FirstItem;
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
    if (watched == ScrollArea->viewport() && event->type() == QEvent::Resize)
        LayoutItems();
    return QFrame::eventFilter(watched, event);
}

void TDataClass::LayoutItems() {
    const int width = ScrollArea->viewport()->width();
    int y = 0;
    for (TDataItem* item = FirstItem; item; item = item->Next) {
        item->setGeometry(0, y, width, item->height());
        y += item->height();
    }
    content_->resize(width, y);
}

void TDataClass::BindElement(XML::TElement* element) {
    if (element && element == Element)
        return;

    if (Element) {
        // The unread children survive the clearing and go back first, as they stood before
        // the items' elements in the document. They are forgotten only once every item has
        // been written, so an error in SaveToXML leaves them for the next write-back.
        for (XML::TElement* unread : unreadElements_)
            Element->RemoveChild(unread);
        Element->ClearChildren();
        for (XML::TElement* unread : unreadElements_)
            Element->AppendChild(unread);
        for (TDataItem* item = FirstItem; item; item = item->Next)
            Element->AppendChild(item->SaveToXML());
        unreadElements_.clear();
    }

    while (FirstItem)
        delete FirstItem;

    if (!element) {
        Element = nullptr;
        AddButton->setEnabled(false);
        return;
    }

    Element = element;
    AddButton->setEnabled(true);

    // Read from the last child to the first, each new item going to the front, so the list
    // ends in document order.
    const std::vector<XML::TNode*> children = element->children;
    std::vector<XML::TElement*> keptBehind; // children after the current one that got no item
    for (std::size_t i = children.size(); i-- > 0;) {
        auto* child = dynamic_cast<XML::TElement*>(children[i]);
        if (!child)
            continue;
        try {
            std::unique_ptr<TDataItem> item(OnCreateItem ? OnCreateItem(child->name.str())
                                                         : nullptr);
            if (!item) {
                keptBehind.push_back(child);
                continue;
            }
            item->LoadFromXML(*child);
            item.release()->InsertFirst(this);
        } catch (...) {
            // This child and every element before it stay unread, in document order.
            for (std::size_t j = 0; j <= i; ++j)
                if (auto* unread = dynamic_cast<XML::TElement*>(children[j]))
                    unreadElements_.push_back(unread);
            unreadElements_.insert(unreadElements_.end(), keptBehind.rbegin(), keptBehind.rend());
            throw;
        }
    }
    unreadElements_.assign(keptBehind.rbegin(), keptBehind.rend());
}

void TDataClass::AddItem() {
    if (!OnCreateItem)
        return;
    TDataItem* item = OnCreateItem(std::string());
    if (!item)
        return;
    if (!FirstItem)
        item->InsertFirst(this);
    else
        item->InsertAfter(LastItem);
}
