#pragma once

// The window service of the program: the Qt windows of the route, the measurements, the
// counts and the study of a route. The "Bericht…" buttons of the record windows show the
// record's report, headed with the file and route of `Document` (none: no file, no route named).

#include "document/WindowService.h"

class TDocument;

class QtWindows : public IWindows {
public:
    std::unique_ptr<IRecordWindow> CreateRouteEditor(TRoute& route) override;
    std::unique_ptr<IRecordWindow> CreateMeasurementWindow(TMeasurementRecord& record,
                                                           const TRoute& route,
                                                           IRecordingObserver* observer) override;
    std::unique_ptr<IRecordWindow> CreateCountWindow(TCountRecord& record,
                                                     ICountObserver* observer) override;
    std::unique_ptr<IRecordWindow> CreateStudyWindow(TStudySource source) override;

    // Not owned; set while the main window lives.
    TDocument* Document = nullptr;
};
