#pragma once

// The recovery record of an open document (TDocument::SetRecoveryFolder): the observer that the
// document hands the windows of its records, turning each change of a running count or
// recording into an event of the journal, and the recovery copies of the other unsaved work.
// Used by the document only.

#include "count/CountingWindowLogic.h"
#include "measurement/MeasurementWindowLogic.h"
#include "recovery/RecoveryRecord.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

class TDocument;

class TDocumentRecovery : public ICountObserver, public IRecordingObserver {
public:
    // While no record is kept, the document is compared with its file at most this often: a
    // change other than live work reaches a copy this long after it at the latest.
    static constexpr std::chrono::seconds ComparisonInterval{5};

    TDocumentRecovery(TDocument& document, const std::string& folder);

    const TRecoveryJournal& Journal() const { return journal_; }
    uint64_t ChangesTaken() const { return changesTaken_; }

    // ICountObserver
    void CountStarted(const TCountRecord& record) override;
    void VehicleCounted(const TCountRecord& record, int32_t vehicleClass, bool withRoute,
                        double now) override;
    void VehicleTakenBack(const TCountRecord& record, std::size_t entry) override;
    void CountStopped(const TCountRecord& record, double now) override;
    void CountApplied(const TCountRecord& record) override;
    // IRecordingObserver
    void RecordingStarted(const TMeasurementRecord& record) override;
    void PointRecorded(const TMeasurementRecord& record) override;
    void RecordingStopped(const TMeasurementRecord& record) override;

    // TDocument::KeepRecovery.
    void Keep(std::chrono::steady_clock::time_point at);
    // A save is about to write `bytes` to `path` (TRecoveryJournal::NoteSave).
    void NoteSave(const std::string& path, std::string_view bytes);
    // The record goes; the next one is kept for the document `path` (empty: none yet).
    void Discard(const std::string& path);
    // Records moved in the document: the next event comes after a copy.
    void PlacesMoved() { placesMoved_ = true; }
    // Writes the copy of the document as it is now (after a restore).
    void WriteCopyNow();

private:
    // Where the record stands in the document: its route is the chosen one, its place counts
    // the list's unread elements first, as the list writes them back. None when it is in no
    // list of the chosen route.
    std::optional<TRecordPlace> PlaceOf(const TCountRecord& record) const;
    std::optional<TRecordPlace> PlaceOf(const TMeasurementRecord& record) const;
    // Takes one event built for the record's place: appended to the journal, or, when the
    // record has no copy of the document's unsaved state to continue yet, or records moved
    // since, held by a copy of the whole document written in its place.
    template <class TRecord, class TBuild> void Take(const TRecord& record, TBuild build);
    // The copy of the lines a save would write now.
    void WriteCopy(std::chrono::steady_clock::time_point at);
    // Whether `lines` are what the document's file holds (a document without a name: none).
    bool AsFileHolds(const TLineList& lines) const;
    // Shows the one message of a journal that cannot be written.
    static void Report(const TRecoveryError& error);

    TDocument& document_;
    TRecoveryJournal journal_;
    bool placesMoved_ = false;
    uint64_t changesTaken_ = 0;
    // While no record is kept, the document is compared with its file again from then on.
    std::optional<std::chrono::steady_clock::time_point> nextComparison_;
};

// The path a record names for the document `fileName`: absolute, so that a start from another
// folder finds the document; empty for a document without a name.
std::string RecoveryDocumentPath(const std::string& fileName);
