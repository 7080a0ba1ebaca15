#pragma once

// The window service: creates the window of a record, of the chosen route's editor and of a
// route's study, on demand.
// The document owns what it is given and destroys it before the record, so a window never
// outlives what it shows. With no service installed (the report program, tests without a
// display) there is no window layer and the document works without windows.

#include "foundation/RecordList.h"
#include "study/StudyWindowLogic.h"

#include <memory>

class TRoute;
class TMeasurementRecord;
class TCountRecord;
class IRecordingObserver;
class ICountObserver;

class IWindows {
public:
    virtual ~IWindows() = default;
    virtual std::unique_ptr<IRecordWindow> CreateRouteEditor(TRoute& route) = 0;
    // The measurement window records along `route`, the chosen route, and analyses with it.
    // Its logic tells `observer` (not owned, outlives the window; may be nullptr) of each
    // change of a running recording, and the counting window's logic tells its `observer` of
    // each change of a running count.
    virtual std::unique_ptr<IRecordWindow>
    CreateMeasurementWindow(TMeasurementRecord& record, const TRoute& route,
                            IRecordingObserver* observer) = 0;
    virtual std::unique_ptr<IRecordWindow> CreateCountWindow(TCountRecord& record,
                                                             ICountObserver* observer) = 0;
    // The study window of a route reads the route from the document and stores its settings
    // there through `source`. None by default: a service without it has no study window.
    virtual std::unique_ptr<IRecordWindow> CreateStudyWindow(TStudySource source) {
        (void)source;
        return nullptr;
    }
};

// The installed service (not owned), or none; nullptr uninstalls it.
IWindows* Windows();
void SetWindows(IWindows* windows);
