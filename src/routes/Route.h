#pragma once

// The route: waypoints with name, distance from the start and altitude, its text form with
// validation, and its binding to the "ROUTE" element of the chosen route.

#include "xml/XmlTree.h"

#include <cstdint>
#include <memory>
#include <optional>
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

class TRoute {
public:
    // The three validation errors of a waypoint, in the order in which they are checked.
    static constexpr const char* DistanceError = " hat eine ungültige Streckenangabe!";
    static constexpr const char* AltitudeError = " hat eine ungültige Höhenangabe!";
    static constexpr const char* OrderError =
        " hat eine kleinere Streckenangabe, als sein Vorgänger!";

    TRoute() = default;
    virtual ~TRoute();
    TRoute(const TRoute&) = delete;
    TRoute& operator=(const TRoute&) = delete;

    std::vector<TRoutePoint> Points;
    XML::TElement* Element = nullptr; // not owned
    std::unique_ptr<IRouteEditor> Editor;

    // Validates the lines; on success they replace Points. Reports the first faulty waypoint
    // in a message box. Returns whether the text was taken over. A number field that cannot be
    // converted raises ConversionError, one beyond the 32-bit range FloatError; Points stay.
    bool ParseText(const TLineList& lines);
    TLineList BuildText() const;
    // Writes the route back into the bound element, then binds the given one and loads its
    // text (TextContent with the trim flag) with LoadText.
    void BindElement(XML::TElement* element);
    // Lets go of the bound element without writing anything into it and closes the editor: the
    // document is being destroyed, and its elements with it.
    void ForgetElement();
    // Loads a stored route text, as binding does. When the text is not taken over (it fails
    // validation, or a conversion error ends the load), Points are left empty, so nothing is
    // recorded against the waypoints of the route loaded before, and the text is kept as it was
    // read: the next write-back puts exactly those lines back into the element. A later
    // successful ParseText (the user applies a valid text in the editor) ends this, and the new
    // waypoints are written back as usual. Returns whether the text was taken over.
    bool LoadText(const TLineList& lines);
    // The lines a write-back puts into the bound element: the kept text while the bound text
    // was not taken over, otherwise BuildText. The editor starts from these lines, so the user
    // sees (and can correct) a faulty stored text instead of an empty one.
    TLineList TextToStore() const;
    // Whether the bound element's text failed to load and is kept as it was read.
    bool HoldsUnreadText() const { return unreadText_.has_value(); }
    // Waypoint i seen from the route's end; 0 <= i < Points.size().
    TRoutePoint ReversedPoint(int32_t i) const;
    // Shows the editor, creating it first through the window service (IWindows); without a
    // window layer (tests, the report program) it does nothing. The route owns the editor and
    // destroys it through `Editor`; the editor's destructor need not touch `Editor`.
    void ShowEditor();

private:
    std::optional<TLineList> unreadText_;
};

// The one route of the program, standing for the chosen route. It is null until a
// TCurrentRouteScope exists.
extern TRoute* CurrentRoute;

// Owns CurrentRoute for its lifetime: the program makes one at the start of main, before the
// application object and the main window, so the route outlives every window that reads it,
// and destroys it (with its editor) after the main window is gone. Only one may exist at a time.
class TCurrentRouteScope {
public:
    TCurrentRouteScope();
    ~TCurrentRouteScope();
    TCurrentRouteScope(const TCurrentRouteScope&) = delete;
    TCurrentRouteScope& operator=(const TCurrentRouteScope&) = delete;
};
