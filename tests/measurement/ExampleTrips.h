#pragma once

// The trips of the example documents (examples/Beispiel.xml, examples/Fahrzyklen.xml), each
// loaded and analysed as choosing its route in the program does, for tests that check a
// property at many moments of real trips: braking, climbing, descending and standing still.

#include "DocumentLines.h"
#include "files/SafeFile.h"
#include "measurement/Analysis.h"
#include "measurement/MeasurementRecord.h"
#include "routes/Route.h"
#include "xml/XmlNodeCast.h"
#include "xml/XmlTree.h"

#include <memory>
#include <string>
#include <vector>

struct TExampleTrip {
    std::string Name; // file, route and measurement, for the messages of failed checks
    std::unique_ptr<TMeasurementRecord> Record;
    std::shared_ptr<const TAnalysis> Analysis;
};

// Each route of the file is loaded into a route of its own; a failed analysis raises its error.
inline std::vector<TExampleTrip> AnalyseExampleTrips(const std::string& file,
                                                     double shapeTolerance = 0.1,
                                                     double scaleTolerance = 0.1) {
    std::vector<TExampleTrip> trips;
    TRoute routePoints;
    const XML::TNodes nodes = XML::Parse(
        ReadDocumentLines(std::string(VM_EXAMPLES_DIR) + "/" + file), [](const std::string&) {});
    for (std::size_t r = 0; r < nodes.size(); ++r) {
        const XML::TElement* route = AsElement(nodes[r]);
        if (route == nullptr)
            continue;
        const XML::TElement* text = route->FindChild("ROUTE", 0);
        routePoints.LoadText(text ? text->TextContent(true) : TLineList{});
        const XML::TElement* list = route->FindChild("MESSUNGEN", 0);
        if (list == nullptr)
            continue;
        for (std::size_t m = 0; m < list->children.size(); ++m) {
            const XML::TElement* element = AsElement(list->children[m]);
            if (element == nullptr)
                continue;
            auto record = std::make_unique<TMeasurementRecord>();
            record->LoadFromXML(*element);
            record->ShapeTolerance = shapeTolerance;
            record->ScaleTolerance = scaleTolerance;
            std::shared_ptr<const TAnalysis> analysis =
                Analyse(record->Points, PointsInDirection(routePoints, record->Reverse),
                        record->ShapeTolerance, record->ScaleTolerance, DefaultVehicle);
            if (analysis->Failed())
                std::rethrow_exception(analysis->ErrorObject);
            trips.push_back({file + " Route " + std::to_string(r) + " Messung " + std::to_string(m),
                             std::move(record), std::move(analysis)});
        }
    }
    return trips;
}
