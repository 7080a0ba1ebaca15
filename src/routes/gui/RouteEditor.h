#pragma once

// RouteEditor: the small window in which the user edits the waypoints of the chosen route as
// text, one waypoint per line, and applies it with "Übernehmen". The document creates it through
// its window service on the first "Route Bearbeiten", owns it and destroys it when the route is
// bound anew; closing the window only hides it, with the text it holds. What the window does is
// decided by RouteEditorLogic; the widget forwards the click and shows the text.

#include "foundation/RecordList.h"
#include "routes/RouteEditorLogic.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class Memo;

class RouteEditor : public QWidget, public IRecordWindow, private IRouteEditorView {
    Q_OBJECT
public:
    // The window of `route`, not shown yet and without an owner window.
    explicit RouteEditor(TRoute& route);
    ~RouteEditor() override;

    RouteEditorLogic& Logic() { return *logic_; }

    // IRecordWindow: shows the window and brings it to the front; the first time it is filled
    // with the route's text.
    void Show() override;
    std::string PendingWork() const override { return logic_->PendingWork(); }

    Memo* textMemo;
    QPushButton* applyButton;
    QLabel* syntaxLabel;

private:
    // IRouteEditorView
    void ShowText(const TLineList& lines) override;

    void LayOutControls();

    std::unique_ptr<RouteEditorLogic> logic_;
    bool showingText_ = false;
};

// The route editor for the window service.
std::unique_ptr<IRecordWindow> CreateRouteEditor(TRoute& route);
