#pragma once

// RouteEditor: the window in which the user edits the chosen route's waypoints as text and
// applies them with "Übernehmen". Closing only hides it, with the text it holds; RouteEditorLogic
// decides what it does.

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
