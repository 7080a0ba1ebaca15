#pragma once

// A scripted window service: each kind of window is made by a function the test sets (none, as
// without a window layer, when it is not set). Installs itself for its lifetime.

#include "count/CountRecord.h"
#include "document/WindowService.h"
#include "measurement/MeasurementRecord.h"
#include "routes/Route.h"

#include <functional>
#include <memory>
#include <utility>

class ScriptedWindows : public IWindows {
public:
    ScriptedWindows() { SetWindows(this); }
    ~ScriptedWindows() override { SetWindows(nullptr); }
    ScriptedWindows(const ScriptedWindows&) = delete;
    ScriptedWindows& operator=(const ScriptedWindows&) = delete;

    std::unique_ptr<IRecordWindow> CreateRouteEditor(TRoute& route) override {
        return RouteEditor ? RouteEditor(route) : nullptr;
    }
    std::unique_ptr<IRecordWindow> CreateMeasurementWindow(TMeasurementRecord& record,
                                                           const TRoute& route,
                                                           IRecordingObserver* observer) override {
        RecordingObserver = observer;
        return MeasurementWindow ? MeasurementWindow(record, route) : nullptr;
    }
    std::unique_ptr<IRecordWindow> CreateCountWindow(TCountRecord& record,
                                                     ICountObserver* observer) override {
        CountObserver = observer;
        return CountWindow ? CountWindow(record) : nullptr;
    }
    std::unique_ptr<IRecordWindow> CreateStudyWindow(TStudySource source) override {
        return StudyWindow ? StudyWindow(std::move(source)) : nullptr;
    }

    std::function<std::unique_ptr<IRecordWindow>(TRoute&)> RouteEditor;
    std::function<std::unique_ptr<IRecordWindow>(TMeasurementRecord&, const TRoute&)>
        MeasurementWindow;
    std::function<std::unique_ptr<IRecordWindow>(TCountRecord&)> CountWindow;
    std::function<std::unique_ptr<IRecordWindow>(TStudySource)> StudyWindow;
    // The observers the document handed the last window of each kind.
    IRecordingObserver* RecordingObserver = nullptr;
    ICountObserver* CountObserver = nullptr;
};
