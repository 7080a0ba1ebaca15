#pragma once

// TFormRoute: the small window in which the user edits the waypoints of the chosen route as
// text, one waypoint per line, and applies it with "Übernehmen". The route (CurrentRoute) creates
// it through the window service on the first "Route Bearbeiten", owns it and destroys it when it
// is bound anew; closing the window only hides it, with the text it holds.

#include "routes/Route.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class TMemo;

class TFormRoute : public QWidget, public IRouteEditor {
    Q_OBJECT
public:
    // Creates the window without an owner for `route`; FormCreate fills the memo.
    explicit TFormRoute(TRoute& route);

    TMemo* Memo1;
    QPushButton* Button1;
    QLabel* Label1;
    TRoute& Route;

    // Fills the memo with the route's text: its waypoints, or the stored text as it was read
    // when that failed validation, so the user can correct it.
    void FormCreate();
    // "Übernehmen": the route takes the memo's own lines, or reports the faulty waypoint and
    // keeps its points while the memo keeps the text for correction.
    void SetRoute();

    void ShowAndRaise() override;
    const TLineList& Text() const override;
    void SetText(const TLineList& lines) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceControls();
};

// The route editor for the window service.
std::unique_ptr<IRouteEditor> CreateRouteEditor(TRoute& route);
