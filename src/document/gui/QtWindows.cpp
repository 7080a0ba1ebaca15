#include "document/gui/QtWindows.h"

#include "count/gui/CountingWindow.h"
#include "measurement/gui/MeasurementWindow.h"
#include "routes/gui/RouteEditor.h"
#include "study/gui/StudyWindow.h"

#include <utility>

std::unique_ptr<IRecordWindow> QtWindows::CreateRouteEditor(TRoute& route) {
    return ::CreateRouteEditor(route);
}

std::unique_ptr<IRecordWindow> QtWindows::CreateMeasurementWindow(TMeasurementRecord& record,
                                                                  const TRoute& route) {
    return ::CreateMeasurementWindow(record, route);
}

std::unique_ptr<IRecordWindow> QtWindows::CreateCountWindow(TCountRecord& record) {
    return ::CreateCountWindow(record);
}

std::unique_ptr<IRecordWindow> QtWindows::CreateStudyWindow(TStudySource source) {
    return ::CreateStudyWindow(std::move(source));
}
