#pragma once

// The generic record lists of the main window: TDataClass, a panel listing the records of one
// element of the chosen route, and TDataItem, the abstract row of one record. The list knows
// nothing of its items' kind; a factory callback creates them and their virtual operations
// open their windows and turn them into elements and back.

#include "xml/xmlUtil.h"

#include <QFrame>

#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QScrollArea;
class TDataClass;

class TDataItem : public QFrame {
    Q_OBJECT
public:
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
    void ConfirmDelete();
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

    void BindElement(XML::TElement* element);
    void AddItem();
};
