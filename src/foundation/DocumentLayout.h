#pragma once

// The names of the elements and attributes of a document file, written once. A document is a
// sequence of route elements:
//
//   <ROUTEDATA title="...">            one per route
//    <ROUTE>waypoint lines</ROUTE>      the route text
//    <MESSUNGEN>                        the speed measurements
//     <MESSUNG title="..." start="..." reverse="true|false">log lines</MESSUNG>
//                                       (a vehicle of its own as the child FAHRZEUG before the
//                                       log lines; none for the default vehicle)
//    </MESSUNGEN>
//    <ZAEHLUNGEN>                       the traffic counts
//     <ZAEHLUNG title="..." start="..." duration="...">count lines
//      <ZEITPUNKTE>moment lines</ZEITPUNKTE>  the moment of each vehicle, when it has them
//     </ZAEHLUNG>
//    </ZAEHLUNGEN>
//    <STUDIE stop="..." error="...">   the settings of the route's study, only when one
//     <AUSGELASSEN index="..." title="..."/>       differs from its default: a run left out,
//     <BEZUG from="..." to="..." speed="..."/>     the reference speed of a segment
//    </STUDIE>
//   </ROUTEDATA>
//
// The names are those of the files the program has always written; changing one would make
// older files unreadable.

namespace DocumentLayout {

// Elements.
constexpr const char* RouteElement = "ROUTEDATA";
constexpr const char* RouteTextElement = "ROUTE";
constexpr const char* MeasurementListElement = "MESSUNGEN";
constexpr const char* CountListElement = "ZAEHLUNGEN";
constexpr const char* MeasurementElement = "MESSUNG";
constexpr const char* CountElement = "ZAEHLUNG";
// Inside a count, after its count lines: one line per vehicle counted in the counting window.
// A reader that does not know it takes its lines for count lines naming no class, which the
// count text passes over, so it reads the same totals.
constexpr const char* MomentsElement = "ZEITPUNKTE";
// The vehicle a measurement chose, when it is not the default one: its name and figures as
// attributes, no text. Readers that do not know it take the log lines all the same, since the
// element adds no text to its measurement.
constexpr const char* VehicleElement = "FAHRZEUG";
// The settings of the study of the route (study/StudySettings.h), after the other children;
// readers that do not know it pass over it, since they read the route's children by name.
constexpr const char* StudyElement = "STUDIE";
constexpr const char* LeftOutRunElement = "AUSGELASSEN";
constexpr const char* ReferenceSpeedElement = "BEZUG";

// Attributes.
constexpr const char* TitleAttribute = "title";       // of a route, a measurement and a count
constexpr const char* StartAttribute = "start";       // date-time of a measurement or a count
constexpr const char* ReverseAttribute = "reverse";   // a measurement against the route's order
constexpr const char* DurationAttribute = "duration"; // of a count, in seconds
// Of a vehicle: its name, and its figures in the order of the dialog "Fahrzeug…" (mass in kg,
// frontal area in m², drag coefficient, the rolling resistance's c0, c1 and c2, the lowest
// and the highest efficiency, the base draw in W) as number texts.
constexpr const char* NameAttribute = "name";
constexpr const char* VehicleFigureAttributes[] = {"mass",          "frontalarea",    "cw",
                                                   "rolling0",      "rolling1",       "rolling2",
                                                   "lowefficiency", "highefficiency", "basedraw"};

// Of the study: the stop threshold and the error margin in km/h; a run left out by its index in
// MESSUNGEN (and its title); a segment by the names of its waypoints, its speed in km/h.
constexpr const char* StopAttribute = "stop";
constexpr const char* ErrorAttribute = "error";
constexpr const char* IndexAttribute = "index";
constexpr const char* FromAttribute = "from";
constexpr const char* ToAttribute = "to";
constexpr const char* SpeedAttribute = "speed";

// The values of "reverse".
constexpr const char* TrueValue = "true";
constexpr const char* FalseValue = "false";

} // namespace DocumentLayout
