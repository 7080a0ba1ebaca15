#pragma once

// The generic record lists of the main window: TDataClass, a panel listing the records of one
// element of the chosen route, and TDataItem, the abstract row of one record. The list knows
// nothing of its items' kind; a factory callback creates them and their virtual operations
// open their windows and turn them into elements and back.

#include "xml/xmlUtil.h"

#include <QFrame>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class TDataClass;

class TDataItem : public QFrame {
    Q_OBJECT
public:
    // Caption and question of the delete confirmation.
    static constexpr const char* DeleteCaption = "Löschen";
    static constexpr const char* DeleteQuestion =
        "Sind Sie sicher, dass Sie die diesen Datensatz löschen möchten?";

    TDataItem();
    ~TDataItem() override;

    TDataItem* Prev = nullptr;
    TDataItem* Next = nullptr;
    TDataClass* List = nullptr;
    QPushButton* DeleteButton;
    QPushButton* OpenButton;
    QLabel* TitleLabel;

    virtual void Select();
    virtual void Deselect();
    virtual void Open();
    virtual XML::TElement* SaveToXML() = 0; // the caller owns the element
    virtual void LoadFromXML(const XML::TElement& element) = 0;

    void Unlink();
    void AttachToList(TDataClass* list);
    void InsertFirst(TDataClass* list);
    void InsertAfter(TDataItem* item);
    // Asks whether to delete the record; unless the answer is No, the item leaves its list at
    // once and is destroyed once the event being handled (the click on its button) is over.
    void ConfirmDelete();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceButtons();
    void SetHighlight(bool on);
};

class TDataClass : public QFrame {
    Q_OBJECT
public:
    explicit TDataClass(QWidget* owner);
    ~TDataClass() override;

    QLabel* Heading;
    QScrollArea* ScrollArea;
    TDataItem* FirstItem = nullptr;
    TDataItem* LastItem = nullptr;
    TDataItem* SelectedItem = nullptr;
    XML::TElement* Element = nullptr; // not owned
    QPushButton* AddButton;
    // Creates a new, detached item for an element name (empty for an item the user adds).
    std::function<TDataItem*(const std::string& elementName)> OnCreateItem;

    // Writes the items back into the bound element (one element per item, in list order),
    // destroys them, then binds the given element and makes one item per child element.
    //
    // When an item's LoadFromXML throws, the error travels on to the caller and the list stays
    // bound with the items made so far (those of the later children, since children are read
    // from the last). The child elements not turned into items, the failing one included, stay
    // in the element as they were read and are kept in document order; the next write-back puts
    // them back unchanged before the items' elements, so nothing of the document is lost and
    // its order is kept. A child for which the factory gives no item is kept the same way.
    void BindElement(XML::TElement* element);
    void AddItem();

    // The child elements of the bound element that are kept unread (see BindElement).
    const std::vector<XML::TElement*>& UnreadElements() const { return unreadElements_; }

    // Stacks the items in list order from the top of the scroll area, each as wide as it.
    void LayoutItems();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceControls();

    QWidget* content_;
    std::vector<XML::TElement*> unreadElements_; // children of Element, in document order
};
