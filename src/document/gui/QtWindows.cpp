/*
 * Hands each window request on to a free function of the same name and passes the resulting
 * window's ownership to the caller.
 */
#include "document/gui/QtWindows.h"

#include "count/gui/CountingWindow.h"
#include "measurement/gui/MeasurementWindow.h"
#include "routes/gui/RouteEditor.h"

std::unique_ptr<IRecordWindow> QtWindows::CreateRouteEditor(TRoute& route) {
    // Without the leading :: the name would find this method itself and recurse endlessly.
    return ::CreateRouteEditor(route);
}

std::unique_ptr<IRecordWindow> QtWindows::CreateMeasurementWindow(TMeasurementRecord& record,
                                                                  const TRoute& route) {
    return ::CreateMeasurementWindow(record, route);
}

std::unique_ptr<IRecordWindow> QtWindows::CreateCountWindow(TCountRecord& record) {
    return ::CreateCountWindow(record);
}
