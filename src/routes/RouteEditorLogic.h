#pragma once

// What the route editor decides, without any widget: the text it starts from and what
// "Übernehmen" does with the text the user typed. The editor window (routes/gui/RouteEditor)
// forwards the click here and shows the text it is told through IRouteEditorView.

#include "routes/Route.h"

// The route editor as its logic drives it.
class IRouteEditorView {
public:
    virtual ~IRouteEditorView() = default;
    // Replaces the editor's text.
    virtual void ShowText(const TLineList& lines) = 0;
};

class RouteEditorLogic {
public:
    RouteEditorLogic(TRoute& route, IRouteEditorView& view);
    RouteEditorLogic(const RouteEditorLogic&) = delete;
    RouteEditorLogic& operator=(const RouteEditorLogic&) = delete;

    TRoute& Route() const { return route_; }

    // The window is shown. The first time the editor takes the route's text: its waypoints,
    // or the stored text as it was read when that failed validation, so the user can correct
    // it. Later it keeps what it holds, applied or not.
    void Open();
    // "Übernehmen": the route takes the lines, or refuses them, and the message naming the
    // first faulty waypoint is shown; the route keeps its points while the editor keeps the
    // text for correction. Returns whether the route took
    // them.
    bool Apply(const TLineList& lines);
    // The user changed the editor's text.
    void TextEdited() { unapplied_ = true; }
    // The editor holds text the user typed and the route has not taken over, named for a
    // question about closing the editor; empty when it holds none.
    std::string PendingWork() const;

private:
    TRoute& route_;
    IRouteEditorView& view_;
    bool filled_ = false;
    bool unapplied_ = false;
};
