#include "document/gui/QtWindows.h"

#include "count/gui/CountingWindow.h"
#include "measurement/gui/MeasurementWindow.h"
#include "routes/gui/RouteEditor.h"

std::unique_ptr<IRecordWindow> QtWindows::CreateRouteEditor(TRoute& route) {
    return ::CreateRouteEditor(route);
}

std::unique_ptr<IRecordWindow> QtWindows::CreateMeasurementWindow(TMeasurementRecord& record,
                                                                  const TRoute& route,
                                                                  IRecordingObserver* observer) {
    auto window = std::make_unique<MeasurementWindow>(record, route);
    window->Logic.SetObserver(observer);
    return window;
}

std::unique_ptr<IRecordWindow> QtWindows::CreateCountWindow(TCountRecord& record,
                                                            ICountObserver* observer) {
    auto window = std::make_unique<CountingWindow>(record);
    window->Logic().SetObserver(observer);
    return window;
}
