/*
 * Carries text between a route and its editor view: out once, at the first opening, and back when
 * the user applies it.
 */
#include "routes/RouteEditorLogic.h"

#include "foundation/Services.h"

RouteEditorLogic::RouteEditorLogic(TRoute& route, IRouteEditorView& view)
    : route_(route), view_(view) {}

void RouteEditorLogic::Open() {
    if (filled_)
        return;
    filled_ = true;
    view_.ShowText(route_.TextToStore());
}

bool RouteEditorLogic::Apply(const TLineList& lines) {
    const TRouteTextResult result = route_.ParseText(lines);
    if (!result) {
        Dialogs().ShowMessage(result.Fault);
        return false;
    }
    // Reached only when the route took the text; a refused one stays pending.
    unapplied_ = false;
    return true;
}

std::string RouteEditorLogic::PendingWork() const {
    return unapplied_ ? "der nicht übernommene Routentext" : std::string();
}
