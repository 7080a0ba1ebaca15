#pragma once

// The trips of the example documents (examples/Beispiel.xml, examples/Fahrzyklen.xml), each
// loaded and analysed as choosing its route in the program does, for tests that check a
// property at many moments of real trips: braking, climbing, descending and standing still.

#include "files/SafeFile.h"
#include "measurement/MeasurementRecord.h"
#include "routes/Route.h"
#include "xml/XmlNodeCast.h"
#include "xml/XmlTree.h"

#include <memory>
#include <string>
#include <vector>

struct TExampleTrip {
    std::string Name; // file, route and measurement, for the messages of failed checks
    std::unique_ptr<MeasurementRecord> Record;
};

// Needs the current route (TCurrentRouteScope); leaves the last route loaded in it.
inline std::vector<TExampleTrip> AnalyseExampleTrips(const std::string& file,
                                                     double shapeTolerance = 0.1,
                                                     double scaleTolerance = 0.1) {
    std::vector<TExampleTrip> trips;
    const XML::TNodes nodes = XML::Parse(
        ReadDocumentLines(std::string(VM_EXAMPLES_DIR) + "/" + file), [](const std::string&) {});
    for (std::size_t r = 0; r < nodes.size(); ++r) {
        const XML::TElement* route = AsElement(nodes[r]);
        if (route == nullptr)
            continue;
        const XML::TElement* text = route->FindChild("ROUTE", 0);
        CurrentRoute->LoadText(text ? text->TextContent(true) : TLineList{});
        const XML::TElement* list = route->FindChild("MESSUNGEN", 0);
        if (list == nullptr)
            continue;
        for (std::size_t m = 0; m < list->children.size(); ++m) {
            const XML::TElement* element = AsElement(list->children[m]);
            if (element == nullptr)
                continue;
            auto record = std::make_unique<MeasurementRecord>();
            record->LoadFromXML(*element);
            record->ShapeTolerance = shapeTolerance;
            record->ScaleTolerance = scaleTolerance;
            record->Analyse();
            trips.push_back({file + " Route " + std::to_string(r) + " Messung " + std::to_string(m),
                             std::move(record)});
        }
    }
    return trips;
}
