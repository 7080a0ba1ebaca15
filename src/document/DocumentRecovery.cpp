#include "document/DocumentRecovery.h"

#include "document/Document.h"
#include "files/SafeFile.h"
#include "foundation/Services.h"

#include <exception>
#include <filesystem>

std::string RecoveryDocumentPath(const std::string& fileName) {
    if (fileName.empty())
        return {};
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(fileName, error);
    return error ? fileName : absolute.lexically_normal().string();
}

TDocumentRecovery::TDocumentRecovery(TDocument& document, const std::string& folder)
    : document_(document), journal_(folder, RecoveryDocumentPath(document.FileName())) {}

void TDocumentRecovery::Report(const TRecoveryError& error) {
    Dialogs().ShowMessage(error.what());
}

namespace {

// The place of `record` among the items of `list`, bound to a list of route `route`.
std::optional<TRecordPlace> PlaceIn(const TRecordList& list, std::size_t route,
                                    const TRecordItem& record) {
    const std::vector<TRecordItem*> items = list.Items();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == &record)
            return TRecordPlace{route, list.UnreadElements().size() + i};
    return std::nullopt;
}

} // namespace

std::optional<TRecordPlace> TDocumentRecovery::PlaceOf(const TCountRecord& record) const {
    if (document_.chosen_ == TDocument::NoRoute)
        return std::nullopt;
    return PlaceIn(document_.Zaehlungen, document_.chosen_, record);
}

std::optional<TRecordPlace> TDocumentRecovery::PlaceOf(const TMeasurementRecord& record) const {
    if (document_.chosen_ == TDocument::NoRoute)
        return std::nullopt;
    return PlaceIn(document_.Messungen, document_.chosen_, record);
}

template <class TRecord, class TBuild>
void TDocumentRecovery::Take(const TRecord& record, TBuild build) {
    if (journal_.Failed())
        return;
    const std::optional<TRecordPlace> place = PlaceOf(record);
    if (!place)
        return;
    ++changesTaken_;
    try {
        // The events continue the copy, or the document's file when there is none. A record
        // begun while the document holds other unsaved work, or after records moved, begins
        // with a copy, which holds this change too.
        if (placesMoved_ || (!journal_.Active() && document_.modified_)) {
            try {
                WriteCopy(std::chrono::steady_clock::now());
                return;
            } catch (const TRecoveryError&) {
                throw;
            } catch (const std::exception&) {
                // The document could not be written back (an error of a record's figures):
                // the event at least is kept.
            }
        }
        journal_.Append(build(*place), Clock().Now());
    } catch (const TRecoveryError& error) {
        Report(error);
    } catch (const std::exception&) {
        // Never an error of the live work: the next event or copy tries again.
    }
}

void TDocumentRecovery::CountStarted(const TCountRecord& record) {
    Take(record, [&record](TRecordPlace place) { return CountStartEvent(place, record); });
}

void TDocumentRecovery::VehicleCounted(const TCountRecord& record, int32_t vehicleClass,
                                       bool withRoute, double now) {
    Take(record, [&](TRecordPlace place) {
        return VehicleEvent(place, record, vehicleClass, withRoute, now);
    });
}

void TDocumentRecovery::VehicleTakenBack(const TCountRecord& record, std::size_t entry) {
    Take(record, [&](TRecordPlace place) { return TakeBackEvent(place, record, entry); });
}

void TDocumentRecovery::CountStopped(const TCountRecord& record, double now) {
    Take(record, [&](TRecordPlace place) { return CountStopEvent(place, record, now); });
}

void TDocumentRecovery::CountApplied(const TCountRecord& record) {
    Take(record, [&record](TRecordPlace place) { return CountAppliedEvent(place, record); });
}

void TDocumentRecovery::RecordingStarted(const TMeasurementRecord& record) {
    Take(record, [&record](TRecordPlace place) { return RecordingStartEvent(place, record); });
}

void TDocumentRecovery::PointRecorded(const TMeasurementRecord& record) {
    Take(record, [&record](TRecordPlace place) { return PointEvent(place, record); });
}

void TDocumentRecovery::RecordingStopped(const TMeasurementRecord& record) {
    Take(record, [&record](TRecordPlace place) { return RecordingStopEvent(place, record); });
}

void TDocumentRecovery::WriteCopy(std::chrono::steady_clock::time_point at) {
    // The lines a save would write now: the live state goes into the tree first, as for a
    // save; the file and the windows stay as they are.
    document_.WriteBack();
    journal_.WriteCopy(document_.DocumentLines(), Clock().Now(), at);
    placesMoved_ = false;
    nextComparison_.reset();
}

void TDocumentRecovery::WriteCopyNow() {
    if (journal_.Failed())
        return;
    try {
        WriteCopy(std::chrono::steady_clock::now());
    } catch (const TRecoveryError& error) {
        Report(error);
    }
}

bool TDocumentRecovery::AsFileHolds(const TLineList& lines) const {
    const std::string& fileName = document_.FileName();
    if (fileName.empty())
        return lines.empty();
    try {
        return SplitLines(ReadFileBytes(fileName)) == lines;
    } catch (const std::exception&) {
        return false;
    }
}

void TDocumentRecovery::Keep(std::chrono::steady_clock::time_point at) {
    if (journal_.Failed() || (!placesMoved_ && !journal_.CopyDue(at)))
        return;
    // Unmodified with no route chosen (whose records could change through their windows), the
    // document holds nothing the file does not.
    if (!document_.modified_ && document_.chosen_ == TDocument::NoRoute)
        return;
    try {
        if (journal_.Active()) {
            WriteCopy(at);
            return;
        }
        // No record yet: one begins only when the document differs from its file. The document
        // counts as modified once a route was chosen, whether anything changed or not.
        if (nextComparison_ && at < *nextComparison_)
            return;
        document_.WriteBack();
        const TLineList lines = document_.DocumentLines();
        if (AsFileHolds(lines)) {
            nextComparison_ = at + ComparisonInterval;
            return;
        }
        journal_.WriteCopy(lines, Clock().Now(), at);
        placesMoved_ = false;
        nextComparison_.reset();
    } catch (const TRecoveryError& error) {
        Report(error);
    } catch (const std::exception&) {
        // An error of a record's figures while writing back: the next tick tries again.
    }
}

void TDocumentRecovery::NoteSave(const std::string& path, std::string_view bytes) {
    try {
        journal_.NoteSave(RecoveryDocumentPath(path), bytes);
    } catch (const TRecoveryError& error) {
        Report(error);
    }
}

void TDocumentRecovery::Discard(const std::string& path) {
    journal_.Discard(RecoveryDocumentPath(path));
    placesMoved_ = false;
    nextComparison_.reset();
}

// ------------------------------------------------------------------------------------
// The document's side

void TDocument::SetRecoveryFolder(const std::string& folder) {
    recovery_.reset();
    if (!folder.empty())
        recovery_ = std::make_unique<TDocumentRecovery>(*this, folder);
}

void TDocument::KeepRecovery(std::chrono::steady_clock::time_point at) {
    if (recovery_)
        recovery_->Keep(at);
}

const TRecoveryJournal* TDocument::RecoveryJournal() const {
    return recovery_ ? &recovery_->Journal() : nullptr;
}

uint64_t TDocument::LiveChangesTaken() const {
    return recovery_ ? recovery_->ChangesTaken() : 0;
}

void TDocument::NoteRecoverySave(const std::string& bytes) {
    if (recovery_)
        recovery_->NoteSave(fileName_, bytes);
}

void TDocument::DiscardRecovery(const std::string& fileName) {
    if (recovery_)
        recovery_->Discard(fileName);
}

void TDocument::RecordPlacesMoved() {
    if (recovery_)
        recovery_->PlacesMoved();
}

void TDocument::OpenRestored(const TLineList& lines, const std::string& fileName) {
    DiscardRecovery(fileName);
    OpenLines(lines);
    SetFileName(fileName);
    SetModified(true);
    if (recovery_)
        recovery_->WriteCopyNow();
}
