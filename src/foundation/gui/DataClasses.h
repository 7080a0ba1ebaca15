#pragma once

// The widgets of the record lists of the main window: TDataClass, a panel that shows one
// TRecordList (app/RecordList.h), and TDataItem, the row of one record. They show the list's
// state and forward the user's clicks to it; what a click changes is the list's business. A row
// is the same for every kind of record: the record's title as plain text, "..." to open the
// record's window and "-" to delete it.

#include "foundation/RecordList.h"

#include <QFrame>

#include <unordered_map>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class TDataClass;

class TDataItem : public QFrame {
    Q_OBJECT
public:
    // A row for a record of the list that the panel shows.
    TDataItem(TRecordItem& record, TDataClass& list);
    ~TDataItem() override;

    // The record and the panel; both none once the record has left the list (the row is then
    // hidden and destroyed after the event being handled).
    TRecordItem* Record;
    TDataClass* List;
    QPushButton* DeleteButton;
    QPushButton* OpenButton;
    QLabel* TitleLabel;

    void SetHighlight(bool on);
    bool Highlighted() const { return highlighted_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TDataClass;
    void Detach();
    void PlaceButtons();

    bool highlighted_ = false;
};

class TDataClass : public QFrame, private IRecordListView {
    Q_OBJECT
public:
    // Shows `records` from now on; the panel does not own the list.
    TDataClass(TRecordList& records, QWidget* owner);
    ~TDataClass() override;

    TRecordList& Records;
    QLabel* Heading;
    QScrollArea* ScrollArea;
    QPushButton* AddButton;

    // The row of a record of the list, or none.
    TDataItem* RowOf(const TRecordItem* record) const;
    // The rows in list order.
    std::vector<TDataItem*> Rows() const;

    // Stacks the rows in list order from the top of the scroll area, each as wide as it.
    void LayoutItems();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ItemInserted(TRecordItem& item) override;
    void ItemUnlinked(TRecordItem& item) override;
    void HighlightChanged(TRecordItem& item, bool selected) override;
    void BindingChanged(bool bound) override;
    void PlaceControls();

    QWidget* content_;
    std::unordered_map<const TRecordItem*, TDataItem*> rows_;
};
