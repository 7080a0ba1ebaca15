#pragma once

// TVerkehrszaehlung: the row of one traffic count in the count list. It holds the count record
// and shows its title; opening, saving and loading are the record's.

#include "app/DataClasses.h"
#include "count/CountRecord.h"

class TVerkehrszaehlung : public TDataItem {
    Q_OBJECT
public:
    TVerkehrszaehlung();
    // Destroys the counting window first, then leaves the list.
    ~TVerkehrszaehlung() override;

    CountRecord Record;

    void Open() override;
    XML::TElement* SaveToXML() override; // the caller owns the element
    void LoadFromXML(const XML::TElement& element) override;
};
