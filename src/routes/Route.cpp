#include "routes/Route.h"

#include "app/Services.h"
#include "numerics/FloatError.h"
#include "numerics/NumberText.h"
#include "numerics/Polynom.h"
#include "plot/ParseNumber.h"

#include <stdexcept>

TRoute* CurrentRoute = nullptr;

namespace {

// The fields of a route line: a tab ends a field, and so does the line's last byte (after
// being appended when it is no tab), so a trailing tab adds no empty field.
std::vector<std::string> SplitRouteLine(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c != '\t')
            field += c;
        if (c == '\t' || i + 1 == line.size()) {
            fields.push_back(std::move(field));
            field.clear();
        }
    }
    return fields;
}

// A number field as a 32-bit value; an absent or unreadable field gives the marker.
float RouteNumber(const std::vector<std::string>& fields, std::size_t index) {
    if (index >= fields.size())
        return PolynomF::NaN();
    return NarrowToSingle(ParseNumber(fields[index], PolynomD::NaN()));
}

} // namespace

TRoute::~TRoute() {
    Editor.reset();
}

bool TRoute::ParseText(const TLineList& lines) {
    std::vector<TRoutePoint> points;
    for (const std::string& line : lines) {
        if (line.size() < 3)
            continue;
        const std::vector<std::string> fields = SplitRouteLine(line);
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
        if (error) {
            Dialogs().ShowMessage("Fehler: Der Wegpunkt \"" + point.Name + "\"" + error);
            return false;
        }
        points.push_back(std::move(point));
    }

    Points = std::move(points);
    unreadText_.reset();
    // The editor applies its own lines; any other text is shown in it.
    if (Editor && &lines != &Editor->Text())
        Editor->SetText(lines);
    return true;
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

void TRoute::BindElement(XML::TElement* element) {
    Editor.reset();
    if (Element) {
        TLineList lines = TextToStore();
        Element->ClearChildren();
        Element->AppendChild(XML::TText::Create(std::move(lines)));
    }
    Element = element;
    unreadText_.reset();
    if (!element)
        return;

    // Until the text is taken over, the route stands for its stored text and has no waypoints;
    // ParseText ends this on success. A message or an error leaves it so.
    TLineList lines = element->TextContent(true);
    Points.clear();
    unreadText_ = lines;
    ParseText(lines);
}

void TRoute::ForgetElement() {
    Editor.reset();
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

void TRoute::ShowEditor() {
    if (!Editor) {
        if (IWindows* windows = Windows())
            Editor = windows->CreateRouteEditor(*this);
        if (!Editor)
            return;
    }
    Editor->ShowAndRaise();
}

TCurrentRouteScope::TCurrentRouteScope() {
    if (CurrentRoute)
        throw std::logic_error("CurrentRoute exists already");
    CurrentRoute = new TRoute();
}

TCurrentRouteScope::~TCurrentRouteScope() {
    delete CurrentRoute;
    CurrentRoute = nullptr;
}
