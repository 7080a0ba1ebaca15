#include "foundation/RecordList.h"

#include "foundation/Services.h"
#include "xml/XmlNodeCast.h"

#include <algorithm>
#include <iterator>

// ---------------------------------------------------------------------------------------------
// TRecordItem

void TRecordItem::SetTitle(const std::string& title) {
    title_ = title;
    if (OnTitleChanged)
        OnTitleChanged(title_);
}

// ---------------------------------------------------------------------------------------------
// TRecordList

TRecordList::~TRecordList() {
    Clear();
}

std::vector<TRecordItem*> TRecordList::Items() const {
    std::vector<TRecordItem*> items;
    items.reserve(items_.size());
    for (const std::unique_ptr<TRecordItem>& item : items_)
        items.push_back(item.get());
    return items;
}

void TRecordList::Select(TRecordItem& item) {
    if (selected_ == &item)
        return;
    if (std::none_of(items_.begin(), items_.end(),
                     [&item](const auto& i) { return i.get() == &item; }))
        return;
    if (selected_)
        Deselect(*selected_);
    selected_ = &item;
    if (View)
        View->HighlightChanged(item, true);
}

void TRecordList::Deselect(TRecordItem& item) {
    // Only the selected item gives up the selection; another one stays highlighted.
    if (selected_ != &item)
        return;
    selected_ = nullptr;
    if (View)
        View->HighlightChanged(item, false);
}

void TRecordList::Open(TRecordItem& item) {
    if (OnOpenItem)
        OnOpenItem(item);
}

bool TRecordList::ConfirmDelete(TRecordItem& item) {
    const auto found = std::find_if(items_.begin(), items_.end(),
                                    [&item](const auto& i) { return i.get() == &item; });
    if (found == items_.end())
        return false;
    if (!Consents(
            Dialogs().Ask(TRecordItem::DeleteCaption, TRecordItem::DeleteQuestion, TButtons::YesNo),
            TAnswer::No))
        return false;
    // The record leaves the document at the list's next write-back; until then the element it
    // came from is still in the tree.
    Destroy(static_cast<std::size_t>(std::distance(items_.begin(), found)));
    return true;
}

void TRecordList::Insert(std::size_t index, std::unique_ptr<TRecordItem> item) {
    TRecordItem& inserted = *item;
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    if (View)
        View->ItemInserted(inserted);
}

void TRecordList::Destroy(std::size_t index) {
    TRecordItem& item = *items_[index];
    // The window goes first, while the record it shows is still whole.
    if (OnDestroyItem)
        OnDestroyItem(item);
    Deselect(item);
    std::unique_ptr<TRecordItem> destroyed = std::move(items_[index]);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    // The view lets go of the item while it still exists.
    if (View)
        View->ItemUnlinked(item);
}

void TRecordList::Clear() {
    while (!items_.empty())
        Destroy(0);
}

void TRecordList::WriteBack() {
    if (!element_)
        return;
    // The unread children survive the clearing and go back first, as they stood before the
    // items' elements in the document.
    XML::TNodes unread;
    for (XML::TElement* kept : unreadElements_)
        unread.push_back(element_->RemoveChild(kept));
    element_->ClearChildren();
    for (std::unique_ptr<XML::TNode>& node : unread)
        element_->AppendChild(std::move(node));
    for (const std::unique_ptr<TRecordItem>& item : items_) {
        if (OnWriteBackItem)
            OnWriteBackItem(*item);
        element_->AppendChild(item->SaveToXML());
    }
}

void TRecordList::BindElement(XML::TElement* element) {
    if (element && element == element_)
        return;

    if (element_) {
        WriteBack();
        // Written back, the unread children are elements like any other; they are forgotten
        // only now, so an error in SaveToXML leaves them for the next write-back.
        unreadElements_.clear();
    }

    Clear();

    element_ = element;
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
    std::vector<XML::TElement*> children;
    for (const std::unique_ptr<XML::TNode>& node : element.children)
        children.push_back(AsElement(node.get()));
    std::vector<XML::TElement*> keptBehind; // children after the current one that got no item
    for (std::size_t i = children.size(); i-- > 0;) {
        XML::TElement* child = children[i];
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
            Insert(0, std::move(item));
        } catch (...) {
            // This child and every element before it stay unread, in document order.
            for (std::size_t j = 0; j <= i; ++j)
                if (children[j])
                    unreadElements_.push_back(children[j]);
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
    TRecordItem* added = item.get();
    Insert(items_.size(), std::move(item));
    return added;
}
