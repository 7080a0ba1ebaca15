#pragma once

// The window service of the program: the Qt windows of the route, the measurements and the
// counts.

#include "foundation/Services.h"

class QtWindows : public IWindows {
public:
    std::unique_ptr<IRouteEditor> CreateRouteEditor(TRoute& route) override;
    std::unique_ptr<IMeasurementWindow> CreateMeasurementWindow(MeasurementRecord& record) override;
    std::unique_ptr<ICountWindow> CreateCountWindow(CountRecord& record) override;
};
