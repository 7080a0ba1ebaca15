#pragma once

// Transitional: the one global route that the measurement analysis, its window logic, the report
// commands and their tests still read. The route itself is plain data (routes/Route.h) that the
// document owns and passes on; this file goes away with the last reader of CurrentRoute.

class TRoute;

// The one route of the program, standing for the chosen route. It is null until a
// TCurrentRouteScope exists.
extern TRoute* CurrentRoute;

// Owns CurrentRoute for its lifetime: the program makes one at the start of main, before the
// application object and the main window, so the route outlives every window that reads it,
// and destroys it after the main window is gone. Only one may exist at a time.
class TCurrentRouteScope {
public:
    TCurrentRouteScope();
    ~TCurrentRouteScope();
    TCurrentRouteScope(const TCurrentRouteScope&) = delete;
    TCurrentRouteScope& operator=(const TCurrentRouteScope&) = delete;
};
