#pragma once

// TTempoprobe: one speed measurement as a row of the measurement list. The row shows the
// record's title; opening it and turning it into a "MESSUNG" element and back are the record's.

#include "app/DataClasses.h"
#include "measurement/MeasurementRecord.h"

class TTempoprobe : public TDataItem {
    Q_OBJECT
public:
    TTempoprobe();
    // Clears the record (its window first) before the row goes.
    ~TTempoprobe() override;

    MeasurementRecord Record;

    void Open() override;
    XML::TElement* SaveToXML() override; // the caller owns the element
    void LoadFromXML(const XML::TElement& element) override;
};
