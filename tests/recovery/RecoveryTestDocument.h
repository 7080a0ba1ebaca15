#pragma once

// A scratch folder and a small document for the tests of the recovery record: one route with
// one measurement and one count, whose records the tests change and compare.

#include "count/CountRecord.h"
#include "foundation/DateTime.h"
#include "foundation/DocumentLayout.h"
#include "measurement/MeasurementRecord.h"
#include "recovery/RecoveryEvents.h"
#include "xml/XmlTree.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace recovery_test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TScratchFolder {
public:
    TScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vm-recovery-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        Path = pattern;
    }
    ~TScratchFolder() {
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Path, error))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(Path, error);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    std::string operator/(const std::string& name) const { return (Path / name).string(); }
    std::filesystem::path Path;
};

inline const double T0 = EncodeDateTime(2024, 5, 17, 6, 30, 12, 250);

inline double Later(double seconds) {
    return T0 + seconds / SecondsPerDay;
}

// The records of the document's only route.
struct TRecords {
    TMeasurementRecord Measurement;
    TCountRecord Count;
};

// The records as the document's file holds them.
inline void Initial(TRecords& records) {
    records.Measurement.StartTime = Later(-86400);
    records.Measurement.ParseText({"0\t\t\tA\t0\t100", "100\t10\t\tB\t1000\t120"});
    records.Count.ParseText({"PKW\t7\t8"});
    records.Count.ApplyStart(Later(-7200));
    records.Count.ApplyDuration("300");
}

// The document's lines: route "Strecke" from A to B with the two records.
inline TLineList DocumentLines(const TRecords& records, const std::string& title = "Strecke") {
    std::unique_ptr<XML::TElement> route = XML::TElement::Create();
    route->name = DocumentLayout::RouteElement;
    route->SetAttribute(DocumentLayout::TitleAttribute, title);
    XML::TElement* text = route->AppendChild(XML::TElement::Create());
    text->name = DocumentLayout::RouteTextElement;
    text->AppendChild(XML::TText::Create({"A\t0\t100", "B\t1000\t120"}));
    XML::TElement* measurements = route->AppendChild(XML::TElement::Create());
    measurements->name = DocumentLayout::MeasurementListElement;
    measurements->AppendChild(records.Measurement.SaveToXML());
    XML::TElement* counts = route->AppendChild(XML::TElement::Create());
    counts->name = DocumentLayout::CountListElement;
    counts->AppendChild(records.Count.SaveToXML());
    return XML::Serialize(*route);
}

// The places of the two records.
inline const TRecordPlace MeasurementPlace{0, 0};
inline const TRecordPlace CountPlace{0, 0};

} // namespace recovery_test
