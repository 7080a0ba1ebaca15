#pragma once

// Documents for the benchmarks of the open document and the main window, written the way the
// program writes them (through the records and the writer):
// - a document of 200 routes (about 30 MB): each route with 12 waypoints, 20 measurements of
//   400 log lines and 3 counts;
// - a document whose second route holds 100 measurements of 3,600 log lines each (a reading
//   every 2 s for two hours, a waypoint every 2 minutes), the first route being empty.

#include "count/CountRecord.h"
#include "files/SafeFile.h"
#include "measurement/MeasurementRecord.h"
#include "xml/XmlTree.h"

#include <memory>
#include <random>
#include <string>

namespace bench_documents {

inline std::unique_ptr<TMeasurementRecord> MakeTrip(std::mt19937& random, int lines) {
    std::uniform_real_distribution<float> speed(8.0f, 33.0f);
    std::uniform_real_distribution<float> power(-20000.0f, 60000.0f);
    auto trip = std::make_unique<TMeasurementRecord>();
    trip->StartTime = 45000.0 + static_cast<double>(random() % 100000) / 7.0;
    float distance = 0;
    for (int i = 0; i < lines; ++i) {
        TMeasurePoint point;
        point.Time = 2.0f * static_cast<float>(i) + 0.137f;
        point.Speed = speed(random);
        distance += 2.0f * point.Speed;
        if (i % 10 == 0)
            point.Power = power(random);
        if (i % 60 == 0) {
            point.Name = "Messpunkt " + std::to_string(i / 60) + " Brücke";
            point.Distance = distance;
            point.Altitude = 250.0f + static_cast<float>(i % 700) / 3.0f;
        }
        trip->Points.push_back(point);
    }
    trip->UpdateTitle();
    return trip;
}

inline std::unique_ptr<XML::TElement> MakeRoute(std::mt19937& random, const std::string& title,
                                                int trips, int linesPerTrip, int counts) {
    std::unique_ptr<XML::TElement> route = XML::TElement::Create();
    route->name = "ROUTEDATA";
    route->SetAttribute("title", title);
    XML::TElement* text = route->AppendChild(XML::TElement::Create());
    text->name = "ROUTE";
    TLineList points;
    for (int p = 0; p < 12; ++p)
        points.push_back((p % 3 == 1 ? std::string() : "Punkt " + std::to_string(p)) + "\t" +
                         std::to_string(p * 450) + "\t" + std::to_string(250 + p % 5));
    text->AppendChild(XML::TText::Create(points));
    XML::TElement* measurements = route->AppendChild(XML::TElement::Create());
    measurements->name = "MESSUNGEN";
    for (int t = 0; t < trips; ++t)
        measurements->AppendChild(MakeTrip(random, linesPerTrip)->SaveToXML());
    XML::TElement* countList = route->AppendChild(XML::TElement::Create());
    countList->name = "ZAEHLUNGEN";
    for (int c = 0; c < counts; ++c) {
        TCountRecord count;
        count.StartCount(45000.5 + c);
        for (int k = 0; k < TCountRecord::EntryCount; ++k)
            count.Counts[static_cast<std::size_t>(k)] = static_cast<int32_t>(random() % 300);
        count.Duration = 900;
        countList->AppendChild(count.SaveToXML());
    }
    return route;
}

inline std::string Bytes(const std::vector<std::unique_ptr<XML::TElement>>& routes) {
    TLineList lines;
    for (const std::unique_ptr<XML::TElement>& route : routes) {
        TLineList routeLines = XML::Serialize(*route);
        lines.insert(lines.end(), routeLines.begin(), routeLines.end());
    }
    return JoinLines(lines);
}

// About 30 MB: 200 routes.
inline const TLineList& LargeDocument() {
    static const TLineList lines = [] {
        std::mt19937 random(11);
        TLineList all;
        for (int r = 0; r < 200; ++r) {
            const std::unique_ptr<XML::TElement> route =
                MakeRoute(random, "Route " + std::to_string(r), 20, 400, 3);
            TLineList routeLines = XML::Serialize(*route);
            all.insert(all.end(), routeLines.begin(), routeLines.end());
        }
        return all;
    }();
    return lines;
}

// An empty route, then one with 100 measurements of 3,600 log lines.
inline const TLineList& RouteWith100Trips() {
    static const TLineList lines = [] {
        std::mt19937 random(7);
        std::vector<std::unique_ptr<XML::TElement>> routes;
        routes.push_back(MakeRoute(random, "Leer", 0, 0, 0));
        routes.push_back(MakeRoute(random, "Voll", 100, 3600, 3));
        return SplitLines(Bytes(routes));
    }();
    return lines;
}

} // namespace bench_documents
