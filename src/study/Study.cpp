/*
 * Turns a route's measurements into runs, analyses those of one direction on several threads, and
 * derives segment and whole-route figures with their statistics. StudyRunsOfRoute loads the runs,
 * AnalyseStudy pairs them with their waypoint passes and an analysis or a fault, and StudyFigures
 * combines that result with the settings without changing it. A non-empty Fault keeps a run out of
 * the statistics while it stays listed, so one bad measurement does not end the study. An
 * unsuitable route or setting raises StudyError instead.
 */
#include "study/Study.h"

#include "foundation/DocumentLayout.h"
#include "numerics/NumberText.h"
#include "xml/XmlNodeCast.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <map>
#include <thread>
#include <utility>

namespace {

bool IsWaypoint(const TRoutePoint& point) {
    return !point.Name.empty();
}

// Multiplying turns m/s into km/h, dividing turns km/h into m/s: 10 m/s is 36 km/h.
constexpr double KmhPerMs = 3.6;

bool Positive(double value) {
    // The comparison alone would let infinity through.
    return std::isfinite(value) && value > 0;
}

// Stops at the first setting out of range and puts its value into the message. The reference
// speeds must be positive because the delay divides by them.
void RequireSettings(const TStudySettings& settings) {
    if (!Positive(settings.StopThreshold))
        throw StudyError(std::string(StopThresholdFault) + ": " +
                         FormatFloat(settings.StopThreshold));
    if (!Positive(settings.ErrorMargin))
        throw StudyError(std::string(ErrorMarginFault) + ": " + FormatFloat(settings.ErrorMargin));
    for (const TReferenceSpeed& reference : settings.ReferenceSpeeds)
        if (!Positive(reference.Speed))
            throw StudyError(std::string(ReferenceSpeedFault) + ": " +
                             FormatFloat(reference.Speed));
}

// Analyses every run of `pending` on up to `threads` threads; each thread takes the next run
// that no thread has taken, and writes only that run's entry.
void AnalyseInParallel(std::vector<TAnalysedRun>& runs, const std::vector<std::size_t>& pending,
                       const std::vector<TRoutePoint>& routePoints, unsigned threads) {
    // With nothing pending the thread count below would become 0, and count - 1 would wrap around
    // to a huge number.
    if (pending.empty())
        return;
    // fetch_add hands each position to one thread only. The threads therefore write to different
    // entries of runs and need no lock, as long as the vector itself is not resized meanwhile.
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (;;) {
            const std::size_t k = next.fetch_add(1);
            if (k >= pending.size())
                return;
            TAnalysedRun& run = runs[pending[k]];
            // An exception that left a thread's function would end the whole program, so it
            // becomes the fault of this run and the thread goes on with the next.
            try {
                run.Analysis = Analyse(run.Run->Log, routePoints, StudyShapeTolerance,
                                       StudyScaleTolerance, run.Run->Vehicle);
            } catch (const std::exception& error) {
                run.Fault = error.what();
            } catch (...) {
                run.Fault = "Die Auswertung ist gescheitert.";
            }
        }
    };
    // hardware_concurrency may return 0 when the number of cores is unknown, hence the minimum of
    // 1. More threads than runs would find no work: 8 cores and 3 runs give a count of 3, two
    // workers and the calling thread.
    unsigned count = threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
    count = static_cast<unsigned>(std::min<std::size_t>(count, pending.size()));
    {
        // A jthread joins when it is destroyed, so leaving this block waits for the analyses, also
        // when starting a further thread throws. The results may be read only after it.
        std::vector<std::jthread> workers;
        workers.reserve(count - 1);
        for (unsigned i = 1; i < count; ++i)
            workers.emplace_back(work);
        work();
    } // the workers are joined here
    // An analysis can also report its failure in its result instead of throwing. A run whose
    // analysis threw has no Analysis and keeps the fault set by the thread.
    for (const std::size_t index : pending) {
        TAnalysedRun& run = runs[index];
        if (run.Analysis && run.Analysis->Failed())
            run.Fault = run.Analysis->Error;
    }
}

double Mean(const std::vector<double>& values) {
    // NaN marks a missing mean, which 0 would not: 0 is a possible delay.
    if (values.empty())
        return PolynomD::NaN();
    double sum = 0;
    for (const double v : values)
        sum += v;
    return sum / static_cast<double>(values.size());
}

// The statistics of the figures of one segment (or of the whole route).
TSegmentStatistics Statistics(const std::string& from, const std::string& to, double length,
                              const std::vector<const TSegmentFigures*>& figures) {
    // Speeds and delays that are NaN are left out, since a single one would make the whole mean
    // NaN. The samples can therefore be smaller than Runs: of 5 figures, one with a travel time of
    // 0, 5 times but only 4 speeds are counted.
    TSegmentStatistics s;
    s.From = from;
    s.To = to;
    s.Length = length;
    s.Runs = figures.size();
    std::vector<double> times, speeds, stopped, stops, running, delays;
    for (const TSegmentFigures* f : figures) {
        times.push_back(f->TravelTime);
        if (!std::isnan(f->Speed))
            speeds.push_back(f->Speed);
        stopped.push_back(f->StoppedTime);
        stops.push_back(f->Stops);
        running.push_back(f->RunningTime);
        if (!std::isnan(f->Delay))
            delays.push_back(f->Delay);
    }
    s.TravelTime = SampleStatistics(times);
    s.Speed = SampleStatistics(speeds);
    s.MeanStoppedTime = Mean(stopped);
    s.MeanStops = Mean(stops);
    s.MeanRunningTime = Mean(running);
    s.MeanDelay = Mean(delays);
    return s;
}

} // namespace

TStudyRun StudyRun(int32_t index, const TMeasurementRecord& record) {
    TStudyRun run;
    run.Index = index;
    run.Title = record.Title();
    run.Reverse = record.Reverse;
    run.Log = record.Points;
    run.Vehicle = record.Vehicle;
    return run;
}

std::vector<TStudyRun> StudyRunsOfRoute(const XML::TElement& route) {
    std::vector<TStudyRun> runs;
    const XML::TElement* list = route.FindChild(DocumentLayout::MeasurementListElement, 0);
    // A route without a measurement list has no runs; that is no error.
    if (list == nullptr)
        return runs;
    int32_t index = 0;
    for (const std::unique_ptr<XML::TNode>& node : list->children) {
        const XML::TElement* element = AsElement(node.get());
        // Nodes that are no elements do not advance the index: text, element, text, element gives
        // the runs 0 and 1.
        if (element == nullptr)
            continue;
        TMeasurementRecord record;
        std::string error;
        // A record that fails to load still becomes a run, with the title and direction it holds
        // by then. It also uses up its index, so the numbers of the later runs do not shift.
        try {
            record.LoadFromXML(*element);
        } catch (const std::exception& e) {
            error = e.what();
        }
        TStudyRun run = StudyRun(index++, record);
        run.LoadError = error;
        // Points read before the error are dropped, so that no half-loaded log is taken for a
        // complete one.
        if (!error.empty())
            run.Log.clear();
        runs.push_back(std::move(run));
    }
    return runs;
}

std::vector<TWaypointPass> WaypointPasses(const std::vector<TMeasurePoint>& log) {
    std::vector<TWaypointPass> passes;
    // Points without a distance are no passes. Those without a time must go before the sort,
    // because comparisons with NaN give it no valid order.
    for (const TMeasurePoint& point : log)
        if (!PolynomF::IsNaN(point.Distance) && !std::isnan(point.Time))
            passes.push_back(
                {point.Name, static_cast<double>(point.Time), static_cast<double>(point.Distance)});
    std::stable_sort(
        passes.begin(), passes.end(),
        [](const TWaypointPass& a, const TWaypointPass& b) { return a.Time < b.Time; });
    return passes;
}

void RequireStudyRoute(const std::vector<TRoutePoint>& routePoints) {
    if (std::count_if(routePoints.begin(), routePoints.end(), IsWaypoint) < 2)
        throw StudyError("Die Route hat weniger als zwei Wegpunkte; ohne Abschnitt gibt es "
                         "nichts zu vergleichen.");
}

TStudyAnalyses AnalyseStudy(std::vector<TStudyRun> runs, const TRoute& route, bool reverse,
                            unsigned threads) {
    return AnalyseStudy(std::move(runs), PointsInDirection(route, reverse), reverse, threads);
}

TStudyAnalyses AnalyseStudy(std::vector<TStudyRun> runs,
                            const std::vector<TRoutePoint>& routePoints, bool reverse,
                            unsigned threads) {
    RequireStudyRoute(routePoints);
    TStudyAnalyses analyses;
    analyses.Reverse = reverse;
    analyses.RoutePoints = routePoints;
    std::vector<std::size_t> pending;
    for (TStudyRun& run : runs) {
        // Index still counts the runs of both directions, so it can differ from the run's position
        // in analyses.Runs.
        if (run.Reverse != reverse)
            continue;
        TAnalysedRun analysed;
        // The passes must be taken before the next statement moves the run, and its log with it,
        // into the shared object.
        analysed.Passes = WaypointPasses(run.Log);
        analysed.Run = std::make_shared<const TStudyRun>(std::move(run));
        // The load error is tested first: such a run from StudyRunsOfRoute has an empty log and
        // would otherwise be reported as one without a pass. The position noted in pending is that
        // of the entry appended just below.
        if (!analysed.Run->LoadError.empty())
            analysed.Fault = analysed.Run->LoadError;
        else if (analysed.Passes.empty())
            analysed.Fault = NoPassFault;
        else
            pending.push_back(analyses.Runs.size());
        analyses.Runs.push_back(std::move(analysed));
    }
    // The longest logs first, so that no long analysis starts last while the other threads
    // have run out of work.
    std::stable_sort(pending.begin(), pending.end(), [&](std::size_t a, std::size_t b) {
        return analyses.Runs[a].Run->Log.size() > analyses.Runs[b].Run->Log.size();
    });
    // Sorting pending changed only the order of the work; analyses.Runs keeps the order of the
    // runs given.
    AnalyseInParallel(analyses.Runs, pending, routePoints, threads);
    return analyses;
}

std::vector<TStopFigures> StopFigures(const PolynomD::TPolySpline& speedCurve,
                                      const std::vector<TWaypointPass>& passes, double threshold) {
    std::vector<TStopFigures> figures;
    // Fewer than two passes enclose no segment, and for an empty list size() - 1 would wrap
    // around.
    if (passes.size() < 2)
        return figures;
    figures.resize(passes.size() - 1);
    // The gap between threshold and end keeps a speed that wavers around the threshold from
    // counting as several stops.
    const double end = threshold + StopHysteresis;
    // The state and the cursor are declared outside the loop so that they carry over from one
    // segment to the next.
    bool started = false;
    bool stopped = false;
    uint32_t cursor = 0;
    for (std::size_t i = 0; i + 1 < passes.size(); ++i) {
        const double first = passes[i].Time;
        const double last = passes[i + 1].Time;
        int64_t below = 0;
        for (int64_t k = 0;; ++k) {
            // Each sample from the pass itself, so that rounding does not add up along the run.
            const double t = first + static_cast<double>(k) * StopSamplingStep;
            // The time of the next pass belongs to the next segment, so no sample counts twice.
            // Passes at 0 and 0.25 s give samples at 0, 0.1 and 0.2 s; two passes at the same time
            // give none.
            if (!(t < last))
                break;
            const double v = KmhPerMs * speedCurve.EvaluateFrom(t, cursor);
            // A sample without a speed adds no stopped time and leaves the state as it was.
            if (std::isnan(v))
                continue;
            const bool isBelow = v < threshold;
            if (isBelow)
                ++below;
            // The first valid sample only sets the state; there is no earlier speed from which it
            // could have fallen.
            if (!started) {
                started = true;
                stopped = isBelow;
            } else if (!stopped && isBelow) {
                stopped = true;
                // A stop that lasts into the next segment is counted here only; the next one
                // receives just its share of stopped time.
                ++figures[i].Stops;
            } else if (stopped && v > end) {
                // Between threshold and end the run still counts as stopped, although such samples
                // add no stopped time.
                stopped = false;
            }
        }
        // Counting samples and multiplying once avoids adding up rounding errors: 25 samples make
        // 2.5 s.
        figures[i].StoppedTime = static_cast<double>(below) * StopSamplingStep;
    }
    return figures;
}

// Works in three steps: collect and order the segments of the runs, compute the figures of each
// run against them, then gather the statistics across the included runs.
TStudyFigures StudyFigures(const TStudyAnalyses& analyses, const TStudySettings& settings) {
    RequireSettings(settings);
    TStudyFigures result;

    // The segments of every run that has figures, ordered along the route by the distances of
    // their passes (of equal distances, in the order first met).
    struct TFound {
        TStudySegment Segment;
        double FromDistance;
        double ToDistance;
    };
    std::vector<TFound> found;
    std::map<std::pair<std::string, std::string>, std::size_t> foundIndex;
    for (const TAnalysedRun& run : analyses.Runs) {
        // Only faults from the analysis step count here. Runs left out by hand still contribute
        // their segments, so leaving one out does not change the list of segments.
        if (!run.Fault.empty())
            continue;
        for (std::size_t i = 0; i + 1 < run.Passes.size(); ++i) {
            const TWaypointPass& a = run.Passes[i];
            const TWaypointPass& b = run.Passes[i + 1];
            // The index stored is that of the entry appended next. For a pair already known
            // emplace inserts nothing, so the length and distances of the first run that has it
            // stand.
            if (foundIndex.emplace(std::make_pair(a.Name, b.Name), found.size()).second)
                found.push_back({{a.Name, b.Name, b.Distance - a.Distance,
                                  settings.ReferenceSpeed(a.Name, b.Name)},
                                 a.Distance,
                                 b.Distance});
        }
    }
    std::vector<std::size_t> order(found.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Segments with the same start are ordered by their end: where a run missed B, A to B (0 to
    // 500 m) comes before A to C (0 to 900 m).
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::make_pair(found[a].FromDistance, found[a].ToDistance) <
               std::make_pair(found[b].FromDistance, found[b].ToDistance);
    });
    // The inverse of order, leading from an index in found to the place in result.Segments. Start
    // distances of 500, 0 and 200 m give the order 1, 2, 0 and the positions 2, 0, 1.
    std::vector<std::size_t> position(found.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        position[order[i]] = i;
        result.Segments.push_back(found[order[i]].Segment);
    }

    // The route's first and last waypoint in the direction of travel.
    const auto& points = analyses.RoutePoints;
    // Searching from both ends passes over unnamed altitude points before the first and after the
    // last waypoint.
    const auto firstPoint = std::find_if(points.begin(), points.end(), IsWaypoint);
    const auto lastPoint = std::find_if(points.rbegin(), points.rend(), IsWaypoint);
    const std::string firstName = firstPoint != points.end() ? firstPoint->Name : "";
    const std::string lastName = lastPoint != points.rend() ? lastPoint->Name : "";
    const double wholeLength =
        firstPoint != points.end() && lastPoint != points.rend()
            ? static_cast<double>(lastPoint->Distance) - static_cast<double>(firstPoint->Distance)
            : 0;

    for (const TAnalysedRun& analysed : analyses.Runs) {
        TRunFigures run;
        run.Index = analysed.Run->Index;
        run.Title = analysed.Run->Title;
        run.Fault = analysed.Fault;
        // This must admit no run that the collecting loop skipped, since its pairs could be absent
        // from foundIndex and at() would throw.
        if (analysed.Fault.empty() && analysed.Analysis) {
            const TAnalysis& analysis = *analysed.Analysis;
            run.HasWork = true;
            run.Wmess = analysis.Wmess;
            run.Wrech = analysis.Wrech;
            std::vector<TStopFigures> stops;
            // Without a speed curve the entries keep their zeros, but there is still one for each
            // segment, as the loop below requires.
            if (analysis.SpeedCurve)
                stops = StopFigures(*analysis.SpeedCurve, analysed.Passes, settings.StopThreshold);
            else
                stops.resize(analysed.Passes.size() > 0 ? analysed.Passes.size() - 1 : 0);
            for (std::size_t i = 0; i + 1 < analysed.Passes.size(); ++i) {
                const TWaypointPass& a = analysed.Passes[i];
                const TWaypointPass& b = analysed.Passes[i + 1];
                TSegmentFigures f;
                f.Segment = position[foundIndex.at({a.Name, b.Name})];
                f.Start = a.Time;
                f.Length = b.Distance - a.Distance;
                f.TravelTime = b.Time - a.Time;
                // Passes at the same time give no speed: 500 m in 50 s are 36 km/h, 500 m in 0 s
                // are NaN.
                f.Speed = f.TravelTime > 0 ? f.Length / f.TravelTime * KmhPerMs : PolynomD::NaN();
                f.StoppedTime = stops[i].StoppedTime;
                f.Stops = stops[i].Stops;
                f.RunningTime = f.TravelTime - f.StoppedTime;
                const std::optional<double>& reference = result.Segments[f.Segment].ReferenceSpeed;
                // The delay is measured against the time needed at the reference speed and is
                // negative for a faster run. 500 m at 50 km/h take 36 s, so a travel time of 50 s
                // gives 14 s.
                f.Delay =
                    reference ? f.TravelTime - f.Length / (*reference / KmhPerMs) : PolynomD::NaN();
                run.Segments.push_back(f);
            }
            // The whole route: from the first pass at its first waypoint to the last pass at
            // its last one after it.
            const auto& passes = analysed.Passes;
            std::size_t from = 0;
            while (from < passes.size() && passes[from].Name != firstName)
                ++from;
            // One past the last pass at lastName. The search ends at from + 1, so the end always
            // lies after the start. On a route from A to C the passes A, B, C, B give from 0 and
            // to 3, and the final B is left out.
            std::size_t to = passes.size();
            while (to > from + 1 && passes[to - 1].Name != lastName)
                --to;
            // Fails when either waypoint is missing or the last one was not passed after the
            // first; Whole then stays empty.
            if (from < passes.size() && to > from + 1) {
                TSegmentFigures whole;
                whole.Start = passes[from].Time;
                whole.Length = passes[to - 1].Distance - passes[from].Distance;
                whole.TravelTime = passes[to - 1].Time - passes[from].Time;
                whole.Speed = whole.TravelTime > 0 ? whole.Length / whole.TravelTime * KmhPerMs
                                                   : PolynomD::NaN();
                bool allReferenced = true;
                double delay = 0;
                // Segment i lies between the passes i and i + 1, so the last one added is to - 2.
                for (std::size_t i = from; i + 1 < to; ++i) {
                    whole.StoppedTime += run.Segments[i].StoppedTime;
                    whole.Stops += run.Segments[i].Stops;
                    allReferenced = allReferenced && !std::isnan(run.Segments[i].Delay);
                    delay += run.Segments[i].Delay;
                }
                whole.RunningTime = whole.TravelTime - whole.StoppedTime;
                // A single segment without a reference speed leaves the whole route without a
                // delay, as a partial sum would look too small or too large.
                whole.Delay = allReferenced ? delay : PolynomD::NaN();
                run.Whole = whole;
            }
            // Tested after the figures are computed, so a run left out by hand still shows them.
            // Being inside this block, it does not overwrite a fault from the analysis.
            if (settings.IsLeftOut(run.Index, run.Title))
                run.Fault = LeftOutFault;
        }
        run.Included = run.Fault.empty();
        result.Runs.push_back(std::move(run));
    }

    // The pointers gathered from here on point into result.Runs, which must therefore be complete
    // and not grow any more.
    for (std::size_t s = 0; s < result.Segments.size(); ++s) {
        std::vector<const TSegmentFigures*> figures;
        for (const TRunFigures& run : result.Runs)
            if (run.Included)
                for (const TSegmentFigures& f : run.Segments)
                    if (f.Segment == s)
                        figures.push_back(&f);
        const TStudySegment& segment = result.Segments[s];
        // A segment that only left-out runs have keeps its entry, with 0 runs and NaN as its
        // means.
        result.Statistics.push_back(Statistics(segment.From, segment.To, segment.Length, figures));
    }
    std::vector<const TSegmentFigures*> wholes;
    std::vector<double> wholeSpeeds;
    for (const TRunFigures& run : result.Runs)
        if (run.Included && run.Whole) {
            wholes.push_back(&*run.Whole);
            if (!std::isnan(run.Whole->Speed))
                wholeSpeeds.push_back(run.Whole->Speed);
        }
    // This length comes from the route's own waypoints, whereas that of a single run comes from
    // the distances in its log.
    result.Whole = Statistics(firstName, lastName, wholeLength, wholes);
    result.RunsNeeded = RunsNeededVerdict(wholeSpeeds, settings.ErrorMargin);
    return result;
}
