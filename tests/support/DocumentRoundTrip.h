#pragma once

// The property that guards the document: read a document, choose some of its routes (most routes
// of a document are never chosen before it is saved; a chosen route writes its text, both lists
// and every record back into the tree), save; read the saved lines again, choose the same routes,
// save again. What the records read must be the same both times, and the two saved documents must
// be the same byte for byte, whatever the document held: saving a document the program wrote,
// without a change, gives the same bytes, and a document in any other layout reaches that
// fixpoint with its first save. Saved once more without choosing anything, it stays the same.

#include "count/CountRecord.h"
#include "document/Document.h"
#include "files/SafeFile.h"
#include "foundation/Services.h"
#include "measurement/MeasurementRecord.h"
#include "measurement/VehicleModel.h"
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

// Which routes a cycle chooses, by their index.
using TChoice = std::function<bool(std::size_t route)>;
inline bool EveryRoute(std::size_t) {
    return true;
}
inline bool NoRoute(std::size_t) {
    return false;
}

// Chooses the routes of the document that `choice` names, in turn, and describes what the route
// and the records read. An error while a route is chosen (a stored number that cannot be read)
// is described as well: the program shows it and goes on.
// `edit`, when given, works on each chosen route, as a user in the windows would.
using TEdit = std::function<void(TDocument&, std::size_t route)>;

inline TSnapshot ChooseRoutes(TDocument& document, const TChoice& choice, const TEdit& edit = {}) {
    TSnapshot snapshot;
    for (std::size_t r = 0; r < document.Routes().size(); ++r) {
        if (!choice(r))
            continue;
        snapshot.push_back("route " + document.Routes()[r].Text);
        try {
            document.ChooseItem(r);
            if (edit)
                edit(document, r);
        } catch (const std::exception& error) {
            snapshot.push_back(std::string("error ") + error.what());
        }
        snapshot.push_back(document.Route().HoldsUnreadText() ? "unread text" : "points");
        for (const std::string& line : document.Route().TextToStore())
            snapshot.push_back(line);
        for (TRecordItem* item : document.Messungen.Items()) {
            auto& measurement = static_cast<TMeasurementRecord&>(*item);
            snapshot.push_back("measurement " + measurement.Title() + " " +
                               Bits(measurement.StartTime) + (measurement.Reverse ? " r" : " f"));
            const TVehicleTexts vehicle = VehicleTexts(measurement.Vehicle);
            std::string vehicleLine = "vehicle " + vehicle.Name;
            for (const std::string& figure : vehicle.Figures)
                vehicleLine += " " + figure;
            snapshot.push_back(vehicleLine);
            for (const std::string& line : measurement.BuildText())
                snapshot.push_back(line);
        }
        for (TRecordItem* item : document.Zaehlungen.Items()) {
            auto& count = static_cast<TCountRecord&>(*item);
            std::string line = "count " + count.Title() + " " + Bits(count.StartTime) + " " +
                               std::to_string(count.Duration);
            for (const int32_t value : count.Counts)
                line += " " + std::to_string(value);
            if (count.Moments) {
                line += " moments";
                for (const TCountMoment& moment : *count.Moments)
                    line +=
                        " " + std::to_string(moment.Second) + ":" + std::to_string(moment.Entry);
            }
            snapshot.push_back(line);
        }
    }
    return snapshot;
}

struct TResult {
    TSnapshot First;
    TSnapshot Second;
    std::string FirstSaved;  // bytes of the first saved document
    std::string SecondSaved; // bytes of the second
    std::string ThirdSaved;  // the first saved document opened and saved without a choice
};

// The lines a save of the document writes (the chosen route stays chosen, as with "Speichern").
inline TLineList SavedLines(TDocument& document) {
    document.WriteBack();
    return document.DocumentLines();
}

// Runs the property on the lines of a document. `edit` works on each chosen route in the first
// cycle, so the first saved document is one the records wrote.
inline TResult RoundTrip(const TLineList& lines, const TChoice& choice, const TEdit& edit = {}) {
    TResult result;
    TLineList saved;
    {
        TDocument document;
        document.OpenLines(lines);
        result.First = ChooseRoutes(document, choice, edit);
        saved = SavedLines(document);
        result.FirstSaved = JoinLines(saved);
    }
    {
        TDocument document;
        document.OpenLines(saved);
        result.Second = ChooseRoutes(document, choice);
        result.SecondSaved = JoinLines(SavedLines(document));
    }
    TDocument document;
    document.OpenLines(saved);
    result.ThirdSaved = JoinLines(SavedLines(document));
    return result;
}

} // namespace document_round_trip
