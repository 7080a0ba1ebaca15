#pragma once

// The route: waypoints with name, distance from the start and altitude, its text form with
// validation, and its binding to the "ROUTE" element of the chosen route.

#include "xml/xmlUtil.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TRoutePoint {
    std::string Name; // empty: an altitude point, not a waypoint to be reached
    float Distance = 0;
    float Altitude = 0;
};

// The route editor window as the route sees it (the window itself lives in the Qt layer).
class IRouteEditor {
public:
    virtual ~IRouteEditor() = default;
    virtual void ShowAndRaise() = 0;
    // The editor's own text, and replacing it.
    virtual const TLineList& Text() const = 0;
    virtual void SetText(const TLineList& lines) = 0;
};

class TRoute;
// Creates the editor window for a route; installed by the Qt layer.
using TRouteEditorFactory = std::unique_ptr<IRouteEditor> (*)(TRoute& route);

class TRoute {
public:
    TRoute() = default;
    virtual ~TRoute();
    TRoute(const TRoute&) = delete;
    TRoute& operator=(const TRoute&) = delete;

    std::vector<TRoutePoint> Points;
    XML::TElement* Element = nullptr; // not owned
    std::unique_ptr<IRouteEditor> Editor;

    // Validates the lines; on success they replace Points. Reports the first faulty waypoint
    // in a message box. Returns whether the text was taken over.
    bool ParseText(const TLineList& lines);
    TLineList BuildText() const;
    // Writes the waypoints back into the bound element, then binds and loads the given one.
    void BindElement(XML::TElement* element);
    // Waypoint i seen from the route's end.
    TRoutePoint ReversedPoint(int32_t i) const;
    void ShowEditor();

    static TRouteEditorFactory EditorFactory;
};

// The one route of the program, standing for the chosen route.
extern TRoute* CurrentRoute;
