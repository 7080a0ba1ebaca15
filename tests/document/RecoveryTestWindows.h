#pragma once

// The document with the windows' logics and a recovery record in a scratch folder, for the
// tests of the recovery record of an open document: windows without widgets whose logics tell
// the document of their live work, the document of tests/recovery (one route "Strecke" from A
// to B with one measurement and one count) as its file, and the state folder beside it.

#include "ScriptedServices.h"
#include "ScriptedWindows.h"
#include "recovery/RecoveryTestDocument.h"

#include "count/CountingWindowLogic.h"
#include "document/Document.h"
#include "files/SafeFile.h"
#include "measurement/MeasurementWindowLogic.h"
#include "recovery/RecoveryRecord.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace recovery_test {

class TQuietCountingView : public ICountingView {
public:
    void Show(const TCountingWindowState&) override {}
};

class TQuietMeasurementView : public IMeasurementView {
public:
    void ShowState(const TMeasurementWindowState&) override {}
    void RunLater(std::function<void()>) override {}
};

struct TCountTestWindow : IRecordWindow {
    explicit TCountTestWindow(TCountRecord& record) : Logic(record, View) {}
    void Show() override { Logic.Open(); }
    void BeforeWriteBack() override { Logic.BeforeWriteBack(); }
    std::string PendingWork() const override { return Logic.PendingWork(); }
    void EndPendingWork() override { Logic.EndPendingWork(); }
    TQuietCountingView View;
    CountingWindowLogic Logic;
};

struct TMeasurementTestWindow : IRecordWindow {
    TMeasurementTestWindow(TMeasurementRecord& record, const TRoute& route)
        : Logic(record, route, View) {}
    void Show() override { Logic.Show(); }
    std::string PendingWork() const override { return Logic.PendingWork(); }
    void EndPendingWork() override { Logic.EndPendingWork(); }
    TQuietMeasurementView View;
    MeasurementWindowLogic Logic;
};

// The services, the windows, the document's file and the state folder.
class TRecoveryBench {
public:
    TRecoveryBench() : Clock(T0) {
        Initial(FileRecords);
        WriteDocumentLines(FileName, DocumentLines(FileRecords));
        Windows.CountWindow = [this](TCountRecord& record) -> std::unique_ptr<IRecordWindow> {
            auto window = std::make_unique<TCountTestWindow>(record);
            window->Logic.SetObserver(Windows.CountObserver);
            return window;
        };
        Windows.MeasurementWindow = [this](TMeasurementRecord& record,
                                           const TRoute& route) -> std::unique_ptr<IRecordWindow> {
            auto window = std::make_unique<TMeasurementTestWindow>(record, route);
            window->Logic.SetObserver(Windows.RecordingObserver);
            return window;
        };
    }

    // A document keeping its record in the state folder, with its file opened and its route
    // chosen.
    std::unique_ptr<TDocument> OpenDocument() {
        auto document = std::make_unique<TDocument>();
        document->SetRecoveryFolder(State);
        document->OpenFile(FileName);
        document->ChooseItem(0);
        return document;
    }
    // The logic of the window of record `index` of the list, opened.
    static CountingWindowLogic& CountLogic(TDocument& document, std::size_t index = 0) {
        TRecordItem& record = *document.Zaehlungen.Items().at(index);
        document.OpenRecord(record);
        return dynamic_cast<TCountTestWindow&>(*document.WindowOf(record)).Logic;
    }
    static MeasurementWindowLogic& MeasurementLogic(TDocument& document, std::size_t index = 0) {
        TRecordItem& record = *document.Messungen.Items().at(index);
        document.OpenRecord(record);
        return dynamic_cast<TMeasurementTestWindow&>(*document.WindowOf(record)).Logic;
    }
    // The lines a save would write now.
    static TLineList SaveLines(TDocument& document) {
        document.WriteBack();
        return document.DocumentLines();
    }
    void Advance(double seconds) { Clock.Time += seconds / SecondsPerDay; }

    TScratchFolder Folder;
    ScriptedDialogs Dialogs;
    FixedClock Clock;
    ScriptedWindows Windows;
    TRecords FileRecords;
    const std::string FileName = Folder / "Strecke.xml";
    const std::string State = Folder / "state";
};

} // namespace recovery_test
