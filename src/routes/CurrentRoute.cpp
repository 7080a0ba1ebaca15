/*
 * Creates and deletes the global route; the pointer returns to null afterwards, so a later scope
 * can start afresh.
 */
#include "routes/CurrentRoute.h"

#include "routes/Route.h"

#include <stdexcept>

TRoute* CurrentRoute = nullptr;

TCurrentRouteScope::TCurrentRouteScope() {
    if (CurrentRoute)
        throw std::logic_error("CurrentRoute exists already");
    CurrentRoute = new TRoute();
}

TCurrentRouteScope::~TCurrentRouteScope() {
    delete CurrentRoute;
    CurrentRoute = nullptr;
}
