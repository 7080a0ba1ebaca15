#pragma once

// What the report of a record or a route holds, as sections of ReportPages.h, with the numbers
// as the windows and the report program write them (decimal comma, the work labels, the
// interval table, the study's tables):
//
// - a measurement: title, date, direction, vehicle and its figures, Wmess and Wrech, the work by
//   cause, the fit at the waypoints, both diagrams;
// - a count: start, duration, totals by class and direction, the intervals of 15 minutes with
//   the peak hour and the shares, the vehicles per interval as a diagram;
// - a study (one per direction that has runs): its settings, the statistics per segment and of
//   the whole route, the runs needed, the table of the runs, both diagrams of the runs;
// - a route: its waypoints, then each of its measurements, studies and counts in turn.
//
// Nothing here asks anybody: a measurement whose analysis fails shows the error's text in its
// section, a route text that fails validation its refusal.

#include "count/CountRecord.h"
#include "measurement/MeasurementRecord.h"
#include "report/ReportPages.h"
#include "routes/Route.h"
#include "study/Study.h"
#include "study/StudyDiagrams.h"
#include "study/StudySettings.h"
#include "xml/XmlTree.h"

#include <string>
#include <vector>

// The date of printing as the header shows it, "03.01.2027", for a date-time of the clock.
std::string ReportDateText(double dateTime);
// An empty report for the document `fileName` (its folder is dropped) and the route `route`,
// dated by the clock service (Clock()).
TReport NewReport(const std::string& fileName, const std::string& route);

// The section of one measurement analysed along `route` with its tolerances and vehicle.
TReportSection MeasurementSection(const TMeasurementRecord& record, const TRoute& route);
// The section of one count.
TReportSection CountSection(const TCountRecord& record);
// The section of a study in one direction from its figures and settings: the settings, the runs
// left out and why, the statistics (a column per segment and the whole route), the runs needed,
// the table of the runs, and the speed over the distance and the time-space diagram of the
// traces whose runs are in the statistics (`traces` and `waypoints` as StudyTraces and
// StudyWaypoints give them for the analyses of `figures`).
TReportSection StudySection(const TStudyFigures& figures, const TStudySettings& settings,
                            bool reverse, std::vector<TStudyTrace> traces,
                            std::vector<TStudyWaypoint> waypoints);
// The sections of the study of a route element ("ROUTEDATA") along its loaded route: one per
// direction that has runs, none when it has no measurements or fewer than two waypoints.
std::vector<TReportSection> StudySections(const XML::TElement& routeElement, const TRoute& route);
// Every section of a route element: the waypoints, every measurement, the studies, every count.
std::vector<TReportSection> RouteSections(const XML::TElement& routeElement);

// The report of a route element of the document `fileName`.
TReport RouteReport(const std::string& fileName, const XML::TElement& routeElement);
// The report of several route elements, one after the other, each page naming its own route.
TReport RoutesReport(const std::string& fileName,
                     const std::vector<const XML::TElement*>& routeElements);
// The report of one record of the route named `routeName`.
TReport MeasurementReport(const std::string& fileName, const std::string& routeName,
                          const TMeasurementRecord& record, const TRoute& route);
// The report of the study of the route named `routeName` in one direction, as its window
// shows it (StudySection).
TReport StudyReport(const std::string& fileName, const std::string& routeName,
                    const TStudyFigures& figures, const TStudySettings& settings, bool reverse,
                    std::vector<TStudyTrace> traces, std::vector<TStudyWaypoint> waypoints);
TReport CountReport(const std::string& fileName, const std::string& routeName,
                    const TCountRecord& record);
