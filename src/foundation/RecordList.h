#pragma once

// The record lists of the chosen route, without any window: a TRecordList bound to "MESSUNGEN" or
// "ZAEHLUNGEN" holds one item per child element. Between binding and the next write-back the
// items, not the tree, hold the data; the list knows neither its items' kind nor their windows.

#include "xml/XmlTree.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TRecordList;

// A record's window as the document holds it: the record's logic and its widget. The document
// owns it and destroys it before the record; destroying it closes the window. Records never
// hold, create or call a window.
class IRecordWindow {
public:
    virtual ~IRecordWindow() = default;
    // Shows the window, filled from its record the first time, without blocking; a window
    // already open only comes to the front and keeps what the user typed in it.
    virtual void Show() = 0;
    // The document is about to store the record (a save, a change of route): a window holding
    // state that the record must carry into its element puts it there first, without ending
    // anything (a running count stores the time counted so far and goes on).
    virtual void BeforeWriteBack() {}
    // What would end or be lost if the window closed now, as the subject of a German sentence
    // ("die Aufzeichnung der Messung "2024.05.01 10:00"", "die Zählung "…"",
    // "der nicht übernommene Text im Fenster …"); empty when nothing would.
    virtual std::string PendingWork() const { return {}; }
    // The user agreed to close the window with its pending work: a running recording or count
    // ends as its own command would end it (its points and vehicles stay in the record).
    virtual void EndPendingWork() {}
};

// One record of a list, a speed measurement or a traffic count: plain data that turns itself
// into an element and back.
class TRecordItem {
public:
    // Caption and question of the delete confirmation.
    static constexpr const char* DeleteCaption = "Löschen";
    static constexpr const char* DeleteQuestion =
        "Sind Sie sicher, dass Sie die diesen Datensatz löschen möchten?";

    TRecordItem() = default;
    virtual ~TRecordItem() = default;
    TRecordItem(const TRecordItem&) = delete;
    TRecordItem& operator=(const TRecordItem&) = delete;

    // The title the list row shows; the record kinds set and store it.
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title);
    // Lets the list row follow the title.
    std::function<void(const std::string&)> OnTitleChanged;

    // A new element holding the record.
    virtual std::unique_ptr<XML::TElement> SaveToXML() const = 0;
    // Fills the record from an element; an element of a name the kind does not read leaves it
    // empty.
    virtual void LoadFromXML(const XML::TElement& element) = 0;

private:
    std::string title_;
};

// What a list tells the widgets that show it.
class IRecordListView {
public:
    virtual ~IRecordListView() = default;
    // An item entered the list (its place is its place in Items()).
    virtual void ItemInserted(TRecordItem& item) = 0;
    // An item left the list; it is destroyed right after this call.
    virtual void ItemUnlinked(TRecordItem& item) = 0;
    // An item was highlighted or lost its highlight.
    virtual void HighlightChanged(TRecordItem& item, bool selected) = 0;
    // The list was bound to an element or to none (told once the bound element's items are
    // made, also when making them failed): adding is possible exactly while bound.
    virtual void BindingChanged(bool bound) = 0;
};

class TRecordList {
public:
    // Creates a new item for an element name (empty for an item the user adds); or none.
    using TItemFactory = std::function<std::unique_ptr<TRecordItem>(const std::string& name)>;
    // Tells the owner of the records' windows about one item.
    using TItemHook = std::function<void(TRecordItem& item)>;

    TRecordList() = default;
    // Destroys every item without writing anything back.
    ~TRecordList();
    TRecordList(const TRecordList&) = delete;
    TRecordList& operator=(const TRecordList&) = delete;

    TItemFactory OnCreateItem;
    // "..." of an item: its window is opened (the document's business).
    TItemHook OnOpenItem;
    // Just before an item is written into the bound element.
    TItemHook OnWriteBackItem;
    // Just before an item is destroyed: its window goes first.
    TItemHook OnDestroyItem;
    IRecordListView* View = nullptr;

    // The bound element (not owned), or none.
    XML::TElement* Element() const { return element_; }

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
    // Writes the items into the bound element as binding another element first does (the
    // unread children, then one element per item), and stays bound with the same items.
    void WriteBack();
    // Appends a new item made by the factory; it is neither opened nor selected, and it reaches
    // the element at the next write-back. Returns it, or none when the factory gave none.
    TRecordItem* AddItem();
    bool CanAdd() const { return element_ != nullptr; }
    // True while BindElement makes the items of the newly bound element: a view lays them out
    // once, when BindingChanged tells it the binding is complete.
    bool Loading() const { return loading_; }

    // The items in list order (borrowed).
    std::vector<TRecordItem*> Items() const;
    std::size_t Count() const { return items_.size(); }

    // Highlighting: at most one item is selected. Selection only highlights; no operation
    // reads it.
    void Select(TRecordItem& item);
    void Deselect(TRecordItem& item);
    bool Selected(const TRecordItem& item) const { return selected_ == &item; }

    // "...": hands the item to OnOpenItem.
    void Open(TRecordItem& item);
    // Asks whether to delete the item; unless the answer is No, the item leaves the list and is
    // destroyed. Returns whether it was (the caller must not touch it afterwards then).
    bool ConfirmDelete(TRecordItem& item);

    // The child elements of the bound element that are kept unread (see BindElement).
    const std::vector<XML::TElement*>& UnreadElements() const { return unreadElements_; }

private:
    void Clear();
    void LoadItems(XML::TElement& element);
    // Takes the item out of the list and destroys it (after OnDestroyItem).
    void Destroy(std::size_t index);
    void Insert(std::size_t index, std::unique_ptr<TRecordItem> item);

    std::vector<std::unique_ptr<TRecordItem>> items_;
    TRecordItem* selected_ = nullptr;
    XML::TElement* element_ = nullptr;
    std::vector<XML::TElement*> unreadElements_; // children of element_, in document order
    bool loading_ = false;
};
