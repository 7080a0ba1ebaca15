/*
 * Fills the editor once from the route and tracks typed text until the route accepts it.
 */
#include "routes/RouteEditorLogic.h"

RouteEditorLogic::RouteEditorLogic(TRoute& route, IRouteEditorView& view)
    : route_(route), view_(view) {}

void RouteEditorLogic::Open() {
    if (filled_)
        return;
    filled_ = true;
    view_.ShowText(route_.TextToStore());
}

bool RouteEditorLogic::Apply(const TLineList& lines) {
    const bool taken = route_.ParseText(lines);
    // Rejected text, or an exception from ParseText, leaves the flag as it was.
    if (taken)
        unapplied_ = false;
    return taken;
}

std::string RouteEditorLogic::PendingWork() const {
    return unapplied_ ? "der nicht übernommene Routentext" : std::string();
}
