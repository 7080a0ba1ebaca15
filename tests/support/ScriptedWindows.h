#pragma once

// A scripted window service: each kind of record window is made by a function the test sets
// (none, as without a window layer, when it is not set). Installs itself for its lifetime.

#include "foundation/Services.h"
#include "count/CountRecord.h"
#include "measurement/MeasurementRecord.h"
#include "routes/Route.h"

#include <functional>
#include <memory>

class ScriptedWindows : public IWindows {
public:
    ScriptedWindows() { SetWindows(this); }
    ~ScriptedWindows() override { SetWindows(nullptr); }
    ScriptedWindows(const ScriptedWindows&) = delete;
    ScriptedWindows& operator=(const ScriptedWindows&) = delete;

    std::unique_ptr<IRouteEditor> CreateRouteEditor(TRoute& route) override {
        return RouteEditor ? RouteEditor(route) : nullptr;
    }
    std::unique_ptr<IMeasurementWindow>
    CreateMeasurementWindow(MeasurementRecord& record) override {
        return MeasurementWindow ? MeasurementWindow(record) : nullptr;
    }
    std::unique_ptr<ICountWindow> CreateCountWindow(CountRecord& record) override {
        return CountWindow ? CountWindow(record) : nullptr;
    }

    std::function<std::unique_ptr<IRouteEditor>(TRoute&)> RouteEditor;
    std::function<std::unique_ptr<IMeasurementWindow>(MeasurementRecord&)> MeasurementWindow;
    std::function<std::unique_ptr<ICountWindow>(CountRecord&)> CountWindow;
};
