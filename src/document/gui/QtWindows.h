#pragma once

// The window service of the program: the Qt windows of the route, the measurements and the
// counts.

#include "document/WindowService.h"

class QtWindows : public IWindows {
public:
    std::unique_ptr<IRecordWindow> CreateRouteEditor(TRoute& route) override;
    std::unique_ptr<IRecordWindow> CreateMeasurementWindow(TMeasurementRecord& record,
                                                           const TRoute& route,
                                                           IRecordingObserver* observer) override;
    std::unique_ptr<IRecordWindow> CreateCountWindow(TCountRecord& record,
                                                     ICountObserver* observer) override;
};
