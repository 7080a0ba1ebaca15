#pragma once

// The record lists of the chosen route, without any window. A TRecordList is bound to one
// element of the document ("MESSUNGEN" or "ZAEHLUNGEN") and holds one TRecordItem per child
// element: binding it to another element (or to none) first writes every item back into the old
// element and destroys the items; between these moments the items, not the tree, hold the data.
// The list knows nothing of its items' kind: a factory creates them, and their virtual
// operations open their windows and turn them into elements and back.
//
// The main window shows a list through the widgets TDataClass and TDataItem (app/gui), which
// observe it through IRecordListView and forward the user's clicks to it.

#include "xml/xmlUtil.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TRecordList;

// A record's window as the document holds it.
class IRecordWindow {
public:
    virtual ~IRecordWindow() = default;
    // Shows the window (filled from its record) without blocking; a window already shown comes
    // to the front.
    virtual void Show() = 0;
    // The document is about to store the record.
    virtual void BeforeWriteBack() {}
};

// One record of a list: a speed measurement or a traffic count.
class TRecordItem {
public:
    // Caption and question of the delete confirmation.
    static constexpr const char* DeleteCaption = "Löschen";
    static constexpr const char* DeleteQuestion =
        "Sind Sie sicher, dass Sie die diesen Datensatz löschen möchten?";

    TRecordItem() = default;
    // Leaves the list first.
    virtual ~TRecordItem();
    TRecordItem(const TRecordItem&) = delete;
    TRecordItem& operator=(const TRecordItem&) = delete;

    // The chain of the list: an item in no list has no List, no Prev and no Next.
    TRecordItem* Prev = nullptr;
    TRecordItem* Next = nullptr;
    TRecordList* List = nullptr;

    // The title the list row shows; the record kinds set and store it.
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title);
    // Lets the list row follow the title.
    std::function<void(const std::string&)> OnTitleChanged;

    // Creates the record's window if there is none and shows it filled.
    virtual void Open() {}
    // A new element holding the record.
    virtual std::unique_ptr<XML::TElement> SaveToXML() const = 0;
    // Fills the record from an element; an element of a name the kind does not read leaves it
    // empty.
    virtual void LoadFromXML(const XML::TElement& element) = 0;

    // Highlighting: at most one item of a list is selected. Selection only highlights; no
    // operation reads it.
    void Select();
    void Deselect();
    bool Selected() const;

    // Chain operations. An item enters a list only through InsertFirst or InsertAfter.
    void Unlink();
    void InsertFirst(TRecordList& list);
    void InsertAfter(TRecordItem& item);

    // Asks whether to delete the record; unless the answer is No, the item leaves its list and
    // is destroyed. Returns whether it was (the caller must not touch it afterwards then).
    bool ConfirmDelete();

private:
    std::string title_;
};

// What a list tells the widgets that show it.
class IRecordListView {
public:
    virtual ~IRecordListView() = default;
    // An item entered the list (its place is its place in the chain).
    virtual void ItemInserted(TRecordItem& item) = 0;
    // An item left the list; it may be destroyed right after this call.
    virtual void ItemUnlinked(TRecordItem& item) = 0;
    // An item was highlighted or lost its highlight.
    virtual void HighlightChanged(TRecordItem& item, bool selected) = 0;
    // The list was bound to an element or to none (told once the bound element's items are
    // made, also when making them failed): adding is possible exactly while bound.
    virtual void BindingChanged(bool bound) = 0;
};

class TRecordList {
public:
    // Creates a new item, in no list, for an element name (empty for an item the user adds);
    // or none.
    using TItemFactory = std::function<std::unique_ptr<TRecordItem>(const std::string& name)>;

    TRecordList() = default;
    // Destroys every item without writing anything back.
    ~TRecordList();
    TRecordList(const TRecordList&) = delete;
    TRecordList& operator=(const TRecordList&) = delete;

    TRecordItem* FirstItem = nullptr;
    TRecordItem* LastItem = nullptr;
    TRecordItem* SelectedItem = nullptr;
    XML::TElement* Element = nullptr; // not owned
    TItemFactory OnCreateItem;
    IRecordListView* View = nullptr;

    // Writes the items back into the bound element (one element per item, in list order),
    // destroys them, then binds the given element and makes one item per child element, in
    // document order. Binding the element that is bound already changes nothing.
    //
    // When an item's LoadFromXML throws, the error travels on to the caller and the list stays
    // bound with the items made so far (those of the later children, since children are read
    // from the last). The child elements not turned into items, the failing one included, stay
    // in the element as they were read and are kept in document order; the next write-back puts
    // them back unchanged before the items' elements, so nothing of the document is lost and
    // its order is kept. A child for which the factory gives no item is kept the same way.
    void BindElement(XML::TElement* element);
    // Appends a new item made by the factory; it is neither opened nor selected, and it reaches
    // the element at the next write-back. Returns it, or none when the factory gave none.
    TRecordItem* AddItem();
    bool CanAdd() const { return Element != nullptr; }
    // True while BindElement makes the items of the newly bound element: a view lays them out
    // once, when BindingChanged tells it the binding is complete.
    bool Loading() const { return loading_; }

    // The items in list order.
    std::vector<TRecordItem*> Items() const;
    // The child elements of the bound element that are kept unread (see BindElement).
    const std::vector<XML::TElement*>& UnreadElements() const { return unreadElements_; }

private:
    void Clear();
    void LoadItems(XML::TElement& element);

    std::vector<XML::TElement*> unreadElements_; // children of Element, in document order
    bool loading_ = false;
};
