#include "document/gui/QtWindows.h"

#include "count/CountRecord.h"
#include "count/gui/CountWindow.h"
#include "measurement/MeasurementRecord.h"
#include "measurement/gui/FormTempoprobe.h"
#include "routes/gui/RouteEditor.h"

std::unique_ptr<IRouteEditor> QtWindows::CreateRouteEditor(TRoute& route) {
    return ::CreateRouteEditor(route);
}

std::unique_ptr<IMeasurementWindow> QtWindows::CreateMeasurementWindow(MeasurementRecord& record) {
    return ::CreateMeasurementWindow(record);
}

std::unique_ptr<ICountWindow> QtWindows::CreateCountWindow(CountRecord& record) {
    return ::CreateCountWindow(record);
}
