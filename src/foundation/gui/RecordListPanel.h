#pragma once

// The widgets of the record lists: RecordListPanel shows one TRecordList, RecordRow one record
// (its title, "..." to open its window, "-" to delete it). They forward clicks; what a click
// changes is the list's business.

#include "foundation/RecordList.h"

#include <QFrame>

#include <unordered_map>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class RecordListPanel;

class RecordRow : public QFrame {
    Q_OBJECT
public:
    // A row for a record of the list that the panel shows.
    RecordRow(TRecordItem& record, RecordListPanel& list);
    ~RecordRow() override;

    // The record and the panel; both none once the record has left the list (the row is then
    // hidden and destroyed after the event being handled).
    TRecordItem* Record;
    RecordListPanel* List;
    QPushButton* deleteButton;
    QPushButton* openButton;
    QLabel* titleLabel;

    void SetHighlight(bool on);
    bool Highlighted() const { return highlighted_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    friend class RecordListPanel;
    void Detach();

    bool highlighted_ = false;
};

class RecordListPanel : public QFrame, private IRecordListView {
    Q_OBJECT
public:
    // Shows `records` from now on; the panel does not own the list.
    RecordListPanel(TRecordList& records, QWidget* owner);
    ~RecordListPanel() override;

    TRecordList& Records;
    QLabel* heading;
    QScrollArea* scrollArea;
    QPushButton* addButton;

    // The row of a record of the list, or none.
    RecordRow* RowOf(const TRecordItem* record) const;
    // The rows in list order.
    std::vector<RecordRow*> Rows() const;

    // Stacks the rows in list order from the top of the scroll area, each as wide as it.
    void LayoutItems();

protected:
private:
    void ItemInserted(TRecordItem& item) override;
    void ItemUnlinked(TRecordItem& item) override;
    void HighlightChanged(TRecordItem& item, bool selected) override;
    void BindingChanged(bool bound) override;

    QWidget* content_;
    QVBoxLayout* rowsLayout_;
    std::unordered_map<const TRecordItem*, RecordRow*> rows_;
};
