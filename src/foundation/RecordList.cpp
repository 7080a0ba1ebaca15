#include "foundation/RecordList.h"

#include "foundation/Services.h"
#include "xml/xmlNodeCast.h"

// ---------------------------------------------------------------------------------------------
// TRecordItem

TRecordItem::~TRecordItem() {
    Unlink();
}

void TRecordItem::SetTitle(const std::string& title) {
    title_ = title;
    if (OnTitleChanged)
        OnTitleChanged(title_);
}

void TRecordItem::Select() {
    if (!List || List->SelectedItem == this)
        return;
    if (List->SelectedItem)
        List->SelectedItem->Deselect();
    List->SelectedItem = this;
    if (List->View)
        List->View->HighlightChanged(*this, true);
}

void TRecordItem::Deselect() {
    // Only the selected item gives up the selection; another one stays highlighted.
    if (!List || List->SelectedItem != this)
        return;
    List->SelectedItem = nullptr;
    if (List->View)
        List->View->HighlightChanged(*this, false);
}

bool TRecordItem::Selected() const {
    return List && List->SelectedItem == this;
}

void TRecordItem::Unlink() {
    TRecordList* list = List;
    if (!list)
        return;
    Deselect();
    if (Prev)
        Prev->Next = Next;
    else if (list->FirstItem == this)
        list->FirstItem = Next;
    if (Next)
        Next->Prev = Prev;
    else if (list->LastItem == this)
        list->LastItem = Prev;
    Prev = nullptr;
    Next = nullptr;
    List = nullptr;
    if (list->View)
        list->View->ItemUnlinked(*this);
}

void TRecordItem::InsertFirst(TRecordList& list) {
    Unlink();
    List = &list;
    Next = list.FirstItem;
    list.FirstItem = this;
    if (Next)
        Next->Prev = this;
    if (!list.LastItem)
        list.LastItem = this;
    if (list.View)
        list.View->ItemInserted(*this);
}

void TRecordItem::InsertAfter(TRecordItem& item) {
    if (&item == this || !item.List)
        return;
    Unlink();
    TRecordList& list = *item.List;
    List = &list;
    Prev = &item;
    Next = item.Next;
    item.Next = this;
    if (Next)
        Next->Prev = this;
    else
        list.LastItem = this;
    if (list.View)
        list.View->ItemInserted(*this);
}

bool TRecordItem::ConfirmDelete() {
    if (!Consents(Dialogs().Ask(DeleteCaption, DeleteQuestion, TButtons::YesNo), TAnswer::No))
        return false;
    // The record leaves the document at the list's next write-back; until then the element it
    // came from is still in the tree.
    delete this;
    return true;
}

// ---------------------------------------------------------------------------------------------
// TRecordList

TRecordList::~TRecordList() {
    Clear();
}

void TRecordList::Clear() {
    while (FirstItem)
        delete FirstItem;
}

std::vector<TRecordItem*> TRecordList::Items() const {
    std::vector<TRecordItem*> items;
    for (TRecordItem* item = FirstItem; item; item = item->Next)
        items.push_back(item);
    return items;
}

void TRecordList::BindElement(XML::TElement* element) {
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
        for (TRecordItem* item = FirstItem; item; item = item->Next)
            Element->AppendChild(item->SaveToXML().release());
        unreadElements_.clear();
    }

    Clear();

    Element = element;
    if (element) {
        // Whatever happens while the items are made, the view learns that the binding is done.
        struct TLoadingScope {
            TRecordList& list;
            explicit TLoadingScope(TRecordList& l) : list(l) { list.loading_ = true; }
            ~TLoadingScope() {
                list.loading_ = false;
                if (list.View)
                    list.View->BindingChanged(true);
            }
        } scope(*this);
        LoadItems(*element);
    } else if (View) {
        View->BindingChanged(false);
    }
}

void TRecordList::LoadItems(XML::TElement& element) {
    // Read from the last child to the first, each new item going to the front, so the list
    // ends in document order.
    const std::vector<XML::TNode*> children = element.children;
    std::vector<XML::TElement*> keptBehind; // children after the current one that got no item
    for (std::size_t i = children.size(); i-- > 0;) {
        XML::TElement* child = AsElement(children[i]);
        if (!child)
            continue;
        try {
            std::unique_ptr<TRecordItem> item =
                OnCreateItem ? OnCreateItem(child->name.str()) : nullptr;
            if (!item) {
                keptBehind.push_back(child);
                continue;
            }
            item->LoadFromXML(*child);
            item.release()->InsertFirst(*this);
        } catch (...) {
            // This child and every element before it stay unread, in document order.
            for (std::size_t j = 0; j <= i; ++j)
                if (XML::TElement* unread = AsElement(children[j]))
                    unreadElements_.push_back(unread);
            unreadElements_.insert(unreadElements_.end(), keptBehind.rbegin(), keptBehind.rend());
            throw;
        }
    }
    unreadElements_.assign(keptBehind.rbegin(), keptBehind.rend());
}

TRecordItem* TRecordList::AddItem() {
    if (!OnCreateItem)
        return nullptr;
    std::unique_ptr<TRecordItem> item = OnCreateItem(std::string());
    if (!item)
        return nullptr;
    TRecordItem* added = item.release();
    if (!FirstItem)
        added->InsertFirst(*this);
    else
        added->InsertAfter(*LastItem);
    return added;
}
