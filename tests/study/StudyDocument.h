#pragma once

// A document of one route, A B C D every 1000 m, with scripted runs as its measurements: the
// study window's tests open it in a TDocument, choose the route and study it.

#include "ScriptedRuns.h"
#include "foundation/DocumentLayout.h"
#include "measurement/MeasurementRecord.h"
#include "routes/Route.h"
#include "xml/XmlTree.h"

#include <string>
#include <vector>

namespace study_test {

// A measurement of the document: its speed profile, its direction, or a log without any
// waypoint pass.
struct DocumentRun {
    std::vector<Knot> Knots;
    bool Reverse = false;
    bool WithoutPasses = false;
};

// 36 and 43,2 km/h the whole way, and one run that stands still for 30 s after B.
inline const std::vector<Knot> Steady = {{0, 10}, {320, 10}};
inline const std::vector<Knot> Faster = {{0, 12}, {320, 12}};
inline const std::vector<Knot> WithStop = {{0, 10},     {100.05, 10},   {100.0501, 0},
                                           {130.05, 0}, {130.0501, 10}, {360, 10}};

// The lines of the document; measurement i starts on 1 June 2024 at 8:00 plus i hours, so its
// title is "2024.06.01 0(8+i):00".
inline TLineList StudyDocumentLines(const std::vector<DocumentRun>& runs,
                                    const std::string& title = "Ring") {
    TRoute route;
    route.Points = FourWaypoints();
    auto element = XML::TElement::Create();
    element->name = DocumentLayout::RouteElement;
    element->SetAttribute(DocumentLayout::TitleAttribute, title);
    auto* text = element->AppendChild(XML::TElement::Create());
    text->name = DocumentLayout::RouteTextElement;
    text->AppendChild(XML::TText::Create(route.BuildText()));
    auto* list = element->AppendChild(XML::TElement::Create());
    list->name = DocumentLayout::MeasurementListElement;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        TMeasurementRecord record;
        record.StartTime = 45444 + (8.0 + static_cast<double>(i)) / 24;
        record.Reverse = runs[i].Reverse;
        const std::vector<TRoutePoint> points = runs[i].WithoutPasses
                                                    ? std::vector<TRoutePoint>{}
                                                    : PointsInDirection(route, runs[i].Reverse);
        record.Points = ScriptedLog(runs[i].Knots, points, 0.5);
        record.UpdateTitle();
        list->AppendChild(record.SaveToXML());
    }
    element->AppendChild(XML::TElement::Create())->name = DocumentLayout::CountListElement;
    return XML::Serialize(*element);
}

} // namespace study_test
