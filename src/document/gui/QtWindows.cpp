/*
 * Each request builds one concrete Qt window and returns it as an owning pointer to IRecordWindow,
 * so the caller decides how long it lives. The measurement, count and study windows also get an
 * OnReport callback that gathers their current data and opens the print preview over the widget
 * passed in. These callbacks capture this object and read Document only when they run, so a report
 * carries the file name of that moment, and this object must outlive the windows.
 */
#include "document/gui/QtWindows.h"

#include "count/gui/CountingWindow.h"
#include "document/Document.h"
#include "measurement/gui/MeasurementWindow.h"
#include "report/ReportContent.h"
#include "report/gui/ReportPrinter.h"
#include "routes/gui/RouteEditor.h"
#include "study/gui/StudyWindow.h"

#include <utility>
#include <vector>

std::unique_ptr<IRecordWindow> QtWindows::CreateRouteEditor(TRoute& route) {
    // The leading :: selects the free function; without it the call would find this member again
    // and recurse without end.
    return ::CreateRouteEditor(route);
}

std::unique_ptr<IRecordWindow> QtWindows::CreateMeasurementWindow(TMeasurementRecord& record,
                                                                  const TRoute& route,
                                                                  IRecordingObserver* observer) {
    auto window = std::make_unique<MeasurementWindow>(record, route);
    window->Logic.SetObserver(observer);
    // The record and route are captured by reference, so both must stay in place while the window
    // can still ask for a report.
    window->OnReport = [this, &record, &route](QWidget& parent) {
        ShowReportPreview(MeasurementReport(Document ? Document->FileName() : "",
                                            Document ? Document->NameText() : "", record, route),
                          &parent);
    };
    return window;
}

std::unique_ptr<IRecordWindow> QtWindows::CreateCountWindow(TCountRecord& record,
                                                            ICountObserver* observer) {
    auto window = std::make_unique<CountingWindow>(record);
    window->Logic().SetObserver(observer);
    window->OnReport = [this, &record](QWidget& parent) {
        ShowReportPreview(CountReport(Document ? Document->FileName() : "",
                                      Document ? Document->NameText() : "", record),
                          &parent);
    };
    return window;
}

std::unique_ptr<IRecordWindow> QtWindows::CreateStudyWindow(TStudySource source) {
    auto window = std::make_unique<StudyWindow>(std::move(source));
    // The unique_ptr is given away on return, so the callback keeps a plain pointer; it is stored
    // in the window it points to.
    StudyWindow* study = window.get();
    window->OnReport = [this, study](QWidget& parent) {
        const StudyWindowLogic& logic = study->Logic;
        std::vector<TStudyTrace> traces;
        // ShownTraces yields pointers, so the traces are copied here and the report receives its
        // own list.
        for (const TStudyTrace* trace : logic.ShownTraces())
            traces.push_back(*trace);
        ShowReportPreview(StudyReport(Document ? Document->FileName() : "", study->RouteTitle(),
                                      logic.Figures(), logic.Settings(), logic.Reverse(),
                                      std::move(traces), logic.Waypoints()),
                          &parent);
    };
    return window;
}
