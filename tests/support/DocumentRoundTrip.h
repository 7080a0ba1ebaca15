#pragma once

// The property that guards the document: read a document, choose every route in turn (which
// writes the route, both lists and every record back into the tree), save; read the saved lines
// again, choose every route again, save again. What the records read must be the same both
// times, and the two saved documents must be the same byte for byte.
//
// The second holds for every document whose text lies in the records' own elements (route
// text, measurement logs, count texts), which the choice rewrites each time. Text in an element
// that no record rewrites is written back as it was read, and a text that is read back keeps
// its indentation and gains a line of blanks per cycle, so such a document cannot come back byte
// for byte. RoundTrip says whether the saved documents are to be compared.

#include "count/CountRecord.h"
#include "document/Document.h"
#include "files/SafeFile.h"
#include "foundation/Services.h"
#include "measurement/MeasurementRecord.h"
#include "numerics/NumberText.h"
#include "routes/Route.h"
#include "xml/XmlNodeCast.h"

#include <bit>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace document_round_trip {

// Everything the records read from a document, as text.
using TSnapshot = std::vector<std::string>;

inline std::string Bits(double value) {
    return std::to_string(std::bit_cast<uint64_t>(value));
}

// Chooses every route of the document in turn and describes what the route and the records
// read. An error while a route is chosen (a stored number that cannot be read) is described as
// well: the program shows it and goes on.
// `edit`, when given, works on each route after it is chosen, as a user in the windows would.
using TEdit = std::function<void(TDocument&, std::size_t route)>;

inline TSnapshot ChooseEveryRoute(TDocument& document, const TEdit& edit = {}) {
    TSnapshot snapshot;
    for (std::size_t r = 0; r < document.Routes.size(); ++r) {
        snapshot.push_back("route " + document.Routes[r].Text);
        try {
            document.ChooseItem(r);
            if (edit)
                edit(document, r);
        } catch (const std::exception& error) {
            snapshot.push_back(std::string("error ") + error.what());
        }
        snapshot.push_back(document.Route.HoldsUnreadText() ? "unread text" : "points");
        for (const std::string& line : document.Route.TextToStore())
            snapshot.push_back(line);
        for (TRecordItem* item : document.Messungen.Items()) {
            auto& measurement = static_cast<TMeasurementRecord&>(*item);
            snapshot.push_back("measurement " + measurement.Title() + " " +
                               Bits(measurement.StartTime) + (measurement.Reverse ? " r" : " f"));
            for (const std::string& line : measurement.BuildText())
                snapshot.push_back(line);
        }
        for (TRecordItem* item : document.Zaehlungen.Items()) {
            auto& count = static_cast<TCountRecord&>(*item);
            std::string line = "count " + count.Title() + " " + Bits(count.StartTime) + " " +
                               std::to_string(count.Duration);
            for (const int32_t value : count.Counts)
                line += " " + std::to_string(value);
            snapshot.push_back(line);
        }
    }
    return snapshot;
}

// Whether a subtree goes back as it was read: every element has a name and there is no text.
inline bool Carryable(const XML::TElement& element) {
    if (element.name.empty())
        return false;
    for (const std::unique_ptr<XML::TNode>& child : element.children) {
        const XML::TElement* childElement = AsElement(child);
        if (!childElement || !Carryable(*childElement))
            return false;
    }
    return true;
}

// Whether every text of the tree lies in an element that choosing the route rewrites (the
// route's first "ROUTE", "MESSUNGEN" and "ZAEHLUNGEN") and everything else is carryable.
inline bool RewrittenCompletely(const TDocument& document) {
    for (const TDocument::TRouteEntry& entry : document.Routes) {
        const XML::TElement& route = *entry.Element;
        if (route.name.empty())
            return false;
        for (const std::unique_ptr<XML::TNode>& child : route.children) {
            const XML::TElement* element = AsElement(child);
            if (!element)
                return false;
            const std::string& name = element->name.str();
            const bool rewritten =
                (name == "ROUTE" || name == "MESSUNGEN" || name == "ZAEHLUNGEN") &&
                route.FindChild(name, 0) == element;
            if (!rewritten && !Carryable(*element))
                return false;
        }
    }
    return true;
}

struct TResult {
    TSnapshot First;
    TSnapshot Second;
    std::string FirstSaved;  // bytes of the first saved document
    std::string SecondSaved; // bytes of the second
    bool CompareSaved = false;
};

// Runs the property on the lines of a document. `edit` works on each route in the first cycle,
// so the first saved document is one the records wrote.
inline TResult RoundTrip(const TLineList& lines, const TEdit& edit = {}) {
    TResult result;
    TLineList saved;
    {
        TDocument document;
        document.OpenLines(lines);
        result.CompareSaved = RewrittenCompletely(document);
        result.First = ChooseEveryRoute(document, edit);
        // A record that could not be read is written back as it was read, text and all.
        for (const std::string& line : result.First)
            if (line.rfind("error ", 0) == 0)
                result.CompareSaved = false;
        document.ChooseItem(TDocument::NoRoute);
        saved = document.DocumentLines();
        result.FirstSaved = JoinLines(saved);
    }
    TDocument document;
    document.OpenLines(saved);
    result.Second = ChooseEveryRoute(document);
    document.ChooseItem(TDocument::NoRoute);
    result.SecondSaved = JoinLines(document.DocumentLines());
    return result;
}

} // namespace document_round_trip
