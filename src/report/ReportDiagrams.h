#pragma once

// The diagrams of a report, painted onto an ICanvas in the pixels of their box: the two diagrams
// of a measurement as its window draws them (Diagrams.h, with the view fitted to the whole log,
// on a white ground), the two diagrams of a study as its window draws them (StudyDiagrams.h, with
// the view fitted to the runs as the window fits it), and the vehicles per interval of a count as
// stacked bars by class.

#include "count/CountIntervals.h"
#include "measurement/Analysis.h"
#include "measurement/Diagrams.h"
#include "measurement/MeasurementRecord.h"
#include "plot/Canvas.h"
#include "study/StudyDiagrams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The diagram of a measurement in a box of width x height: the axes, the log's points and the
// curves of `analysis` (none when it is null), the view fitted as the window fits it when it
// opens (FitDiagramRanges with the computed power).
void PaintMeasurementDiagram(ICanvas& canvas, int32_t width, int32_t height, TDiagram diagram,
                             const std::vector<TMeasurePoint>& log,
                             const std::shared_ptr<const TAnalysis>& analysis);

// A diagram of a study in a box of width x height on a white ground: the axes, the waypoints as
// labelled lines, each trace in its run's colour and the legend, the view fitted to the traces
// and waypoints (FitStudyRanges) as the study window fits it after an analysis, then widened at
// the right and the top so that nothing is cut or covered on the page: the name of the last
// waypoint and the last label of the horizontal axis fit, the highest label of the vertical axis
// stays below its title, and the speed curves stay below the rows of waypoint names.
void PaintStudyReportDiagram(ICanvas& canvas, int32_t width, int32_t height, TStudyDiagram diagram,
                             const std::vector<const TStudyTrace*>& traces,
                             const std::vector<TStudyWaypoint>& waypoints);

// The colours of the vehicle classes in the count diagram, in the order of ClassWords.
extern const std::array<TColor, TCountRecord::ClassCount> CountClassColors;

// The vehicles of each interval as a bar, stacked by class (both directions together, the
// first class at the bottom), over the time axis in minutes from the count's start ("t/min" above
// its right end) and the axis of vehicles; a legend of the classes along the top. Nothing but the
// axes and the legend without rows. Like the plots, the axes may draw past the box; the printer
// clips them to it.
void PaintCountDiagram(ICanvas& canvas, int32_t width, int32_t height,
                       const TCountIntervals& intervals);
