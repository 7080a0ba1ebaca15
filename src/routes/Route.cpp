#include "routes/Route.h"

#include "foundation/TabFields.h"
#include "numerics/FloatError.h"
#include "numerics/NumberText.h"
#include "numerics/ParseNumber.h"
#include "numerics/Polynom.h"

#include <array>
#include <span>
#include <stdexcept>
#include <string_view>

namespace {

// A route line has three fields: name, distance and altitude; later ones are ignored.
constexpr std::size_t RouteFieldCount = 3;

// A number field as a 32-bit value; an absent or unreadable field gives the marker.
float RouteNumber(std::span<const std::string_view> fields, std::size_t index) {
    if (index >= fields.size())
        return PolynomF::NaN();
    return NarrowToSingle(ParseNumber(fields[index], PolynomD::NaN()));
}

} // namespace

TRouteTextResult TRoute::ParseText(const TLineList& lines) {
    std::vector<TRoutePoint> points;
    for (const std::string& line : lines) {
        if (line.size() < 3)
            continue;
        // A tab at the end of the line adds no empty field.
        std::array<std::string_view, RouteFieldCount> fieldStore;
        const std::span<const std::string_view> fields(
            fieldStore.data(), SplitTabFields(line, TTrailingTab::EndsLastField, fieldStore));
        TRoutePoint point;
        point.Name = fields[0];
        point.Distance = RouteNumber(fields, 1);
        point.Altitude = RouteNumber(fields, 2);

        // The marker is tested first: comparing it would be an invalid operation.
        const char* error = nullptr;
        if (PolynomF::IsNaN(point.Distance) || point.Distance < 0)
            error = DistanceError;
        else if (PolynomF::IsNaN(point.Altitude))
            error = AltitudeError;
        else if (!points.empty() && points.back().Distance >= point.Distance)
            error = OrderError;
        if (error)
            return {"Fehler: Der Wegpunkt \"" + point.Name + "\"" + error};
        points.push_back(std::move(point));
    }

    Points = std::move(points);
    unreadText_.reset();
    return {};
}

TLineList TRoute::BuildText() const {
    TLineList lines;
    lines.reserve(Points.size());
    for (const TRoutePoint& point : Points)
        lines.push_back(point.Name + "\t" + FormatFloat(point.Distance) + "\t" +
                        FormatFloat(point.Altitude));
    return lines;
}

TLineList TRoute::TextToStore() const {
    return unreadText_ ? *unreadText_ : BuildText();
}

void TRoute::WriteBack() {
    if (!Element)
        return;
    TLineList lines = TextToStore();
    Element->ClearChildren();
    Element->AppendChild(XML::TText::Create(std::move(lines)));
}

TRouteTextResult TRoute::BindElement(XML::TElement* element) {
    WriteBack();
    Element = element;
    unreadText_.reset();
    if (!element)
        return {};
    return LoadText(element->TextContent(true));
}

TRouteTextResult TRoute::LoadText(const TLineList& lines) {
    // Until the text is taken over, the route stands for it and has no waypoints; ParseText
    // ends this on success. A refusal or an error leaves it so.
    Points.clear();
    unreadText_ = lines;
    return ParseText(lines);
}

void TRoute::ForgetElement() {
    Element = nullptr;
    unreadText_.reset();
}

TRoutePoint TRoute::ReversedPoint(int32_t i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= Points.size())
        throw std::out_of_range("TRoute::ReversedPoint: index out of range");
    TRoutePoint point = Points[Points.size() - 1 - static_cast<std::size_t>(i)];
    point.Distance = Points.back().Distance - point.Distance;
    return point;
}

std::vector<TRoutePoint> PointsInDirection(const TRoute& route, bool reversed) {
    if (!reversed)
        return route.Points;
    std::vector<TRoutePoint> points;
    points.reserve(route.Points.size());
    for (std::size_t i = 0; i < route.Points.size(); ++i)
        points.push_back(route.ReversedPoint(static_cast<int32_t>(i)));
    return points;
}
