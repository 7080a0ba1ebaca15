#pragma once

// The item of a record list that is highlighted, or none: found through TRecordList::Selected
// over the items, as a view asks for each row.

#include "foundation/RecordList.h"

inline TRecordItem* SelectedItem(const TRecordList& list) {
    for (TRecordItem* item : list.Items())
        if (list.Selected(*item))
            return item;
    return nullptr;
}
