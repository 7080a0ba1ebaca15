#pragma once

// The route: waypoints with name, distance from the start and altitude, its text form with
// validation, and its binding to the "ROUTE" element of the chosen route.

#include "xml/XmlTree.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What became of a route text: taken over, or refused with the message that names its first
// faulty waypoint ("Fehler: Der Wegpunkt "B" hat ..."). The route shows nothing itself: the
// logic that owns the conversation (the route editor's, the document's) shows the message, and
// the report program prints it.
struct TRouteTextResult {
    std::string Fault; // empty when the text was taken over

    bool Taken() const { return Fault.empty(); }
    explicit operator bool() const { return Taken(); }
};

struct TRoutePoint {
    std::string Name; // empty: an altitude point, not a waypoint to be reached
    float Distance = 0;
    float Altitude = 0;
};

class TRoute {
public:
    // The three validation errors of a waypoint, in the order in which they are checked.
    static constexpr const char* DistanceError = " hat eine ungültige Streckenangabe!";
    static constexpr const char* AltitudeError = " hat eine ungültige Höhenangabe!";
    static constexpr const char* OrderError =
        " hat eine kleinere Streckenangabe, als sein Vorgänger!";

    TRoute() = default;
    TRoute(const TRoute&) = delete;
    TRoute& operator=(const TRoute&) = delete;

    std::vector<TRoutePoint> Points;
    XML::TElement* Element = nullptr; // not owned

    // Validates the lines; on success they replace Points. A text that fails validation is
    // refused with the message naming its first faulty waypoint, and Points stay. A number
    // field that cannot be converted raises ConversionError, one beyond the 32-bit range
    // FloatError; Points stay.
    TRouteTextResult ParseText(const TLineList& lines);
    TLineList BuildText() const;
    // Writes the route into the bound element (TextToStore), and stays bound.
    void WriteBack();
    // Writes the route back into the bound element, then binds the given one and loads its
    // text (TextContent with the trim flag) with LoadText, whose result it returns (taken over
    // when no element is bound).
    TRouteTextResult BindElement(XML::TElement* element);
    // Lets go of the bound element without writing anything into it: the document is being
    // destroyed, and its elements with it.
    void ForgetElement();
    // Loads a stored route text, as binding does. When the text is not taken over (it fails
    // validation, or a conversion error ends the load), Points are left empty, so nothing is
    // recorded against the waypoints of the route loaded before, and the text is kept as it was
    // read: the next write-back puts exactly those lines back into the element. A later
    // successful ParseText (the user applies a valid text in the editor) ends this, and the new
    // waypoints are written back as usual. Returns what ParseText made of the text.
    TRouteTextResult LoadText(const TLineList& lines);
    // The lines a write-back puts into the bound element: the kept text while the bound text
    // was not taken over, otherwise BuildText. The editor starts from these lines, so the user
    // sees (and can correct) a faulty stored text instead of an empty one.
    TLineList TextToStore() const;
    // Whether the bound element's text failed to load and is kept as it was read.
    bool HoldsUnreadText() const { return unreadText_.has_value(); }
    // Waypoint i seen from the route's end; 0 <= i < Points.size().
    TRoutePoint ReversedPoint(int32_t i) const;

private:
    std::optional<TLineList> unreadText_;
};

// The route's waypoints in the direction of travel: Points as they are, or, travelled against
// the route, ReversedPoint(i) for every i.
std::vector<TRoutePoint> PointsInDirection(const TRoute& route, bool reversed);
