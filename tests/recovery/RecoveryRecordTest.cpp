/*
 * Checks that work written to a recovery journal comes back when the journal's object or its whole
 * process ends without discarding it. Work builds one fixed list of events and leaves the given
 * records in the state those events lead to. A test typically appends the events to a journal,
 * lets the journal go out of scope, collects what it left through FindOrphanedRecords, and
 * compares the restored lines with the serialized records. The order matters: the document file is
 * written from the initial records before Work changes them, and a record is offered only after
 * its journal has gone. Other tests cover copies, noted saves, cut or damaged files, folders that
 * cannot be written and the choice of the folder.
 */
#include "recovery/RecoveryRecord.h"

#include "RecoveryTestDocument.h"

#include "files/SafeFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace recovery_test;
namespace fs = std::filesystem;

// Events of a count and of a recording, each applied to `records` as it is journalled.
std::vector<TRecoveryEvent> Work(TRecords& records) {
    // Nine events come out, and tests rely on their positions: 0 starts the count, 1 to 4 are
    // vehicles at 0, 10.5, 21 and 31.5 seconds, 5 takes one back, 6 starts the recording, 7 and 8
    // are its points. Four vehicles less one is why the summaries speak of 3 Fahrzeuge. Each event
    // is made after its change, because it is built from the record as it then stands.
    std::vector<TRecoveryEvent> events;
    TCountRecord& count = records.Count;
    count.StartCount(Later(0));
    events.push_back(CountStartEvent(CountPlace, count));
    for (int i = 0; i < 4; ++i) {
        count.CountVehicleAt(i, i % 2 == 0, Later(10.5 * i));
        events.push_back(VehicleEvent(CountPlace, count, i, i % 2 == 0, Later(10.5 * i)));
    }
    count.TakeBackVehicle(7);
    events.push_back(TakeBackEvent(CountPlace, count, 7));
    TMeasurementRecord& measurement = records.Measurement;
    measurement.Points.clear();
    // The start stays 0 until the first point arrives, so the recording's start event is
    // journalled without a time and the first point event has to bring both the start and the
    // title that follows from it.
    measurement.StartTime = 0;
    events.push_back(RecordingStartEvent(MeasurementPlace, measurement));
    for (const TMeasurePoint& point :
         {TMeasurePoint{0, 8.75f, PolynomF::NaN(), "A", 0, 100},
          TMeasurePoint{12.5f, 11.1f, PolynomF::NaN(), "", PolynomF::NaN(), PolynomF::NaN()}}) {
        const bool first = measurement.Points.empty();
        if (first)
            measurement.StartTime = Later(30);
        measurement.Points.push_back(point);
        // The title is refreshed only after the point is in the list, and before the event is
        // built, so that the event already carries the new title.
        if (first)
            measurement.UpdateTitle();
        events.push_back(PointEvent(MeasurementPlace, measurement));
    }
    // The count still runs: a restore stops it at its last vehicle, taken back or not.
    count.CountUntil(Later(10.5 * 3));
    return events;
}

TEST(RecoveryRecord, EventsRestoreOnTheDocumentFile) {
    TScratchFolder folder;
    const std::string document = folder / "Messungen.xml";
    TRecords records;
    Initial(records);
    // The file gets the initial records, before Work changes them. The restored lines can
    // therefore equal the final records only if the events were applied on top of the file.
    WriteDocumentLines(document, DocumentLines(records));
    const std::vector<TRecoveryEvent> events = Work(records);
    {
        // The inner block ends the journal's life without Discard, which leaves the record in the
        // folder as a killed program would. While the journal lives, its record would not be found
        // below.
        TRecoveryJournal journal(folder / "state", document);
        for (const TRecoveryEvent& event : events)
            journal.Append(event, Later(1));
        EXPECT_TRUE(journal.Active());
        EXPECT_TRUE(fs::exists(journal.JournalPath()));
    }

    std::vector<TOrphanedRecord> orphans = FindOrphanedRecords(folder / "state");
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0].Info().DocumentPath, document);
    EXPECT_EQ(orphans[0].Info().Process, ::getpid());
    // The time is the one handed to Append, not the moment inside the event: the vehicles lie up
    // to 31.5 seconds after T0, yet the record reports one second after it.
    EXPECT_EQ(orphans[0].Info().Time, Later(1));
    const TRecoveredDocument restored = orphans[0].Restore();
    EXPECT_EQ(restored.FileName, document);
    EXPECT_EQ(restored.Lines, DocumentLines(records));
    EXPECT_EQ(restored.Summary, "die laufende Zählung „2024.05.17 06:30“ mit 3 Fahrzeugen, "
                                "die Aufzeichnung der Messung „2024.05.17 06:30“ mit 2 Punkten");
    EXPECT_TRUE(restored.Faults.empty());

    // A file changed since the record began is named: it may hold some of the events already.
    TRecords other;
    Initial(other);
    WriteDocumentLines(document, DocumentLines(other, "Strecke, gespeichert"));
    // Restore may be called again on the same orphan and reads the document anew. The new title
    // shows which base was used, since the events are applied to the file as it is now, and the
    // difference is reported as a fault rather than refused.
    const TRecoveredDocument again = orphans[0].Restore();
    ASSERT_EQ(again.Faults.size(), 1u);
    EXPECT_EQ(again.Faults[0], "Das Dokument „" + document +
                                   "“ wurde geändert, seit die Wiederherstellungsdaten begonnen "
                                   "wurden; sie sind auf seinen jetzigen Stand angewandt.");
    EXPECT_EQ(again.Lines, DocumentLines(records, "Strecke, gespeichert"));

    orphans[0].Remove();
    EXPECT_TRUE(FindOrphanedRecords(folder / "state").empty());
    // An empty folder shows that Remove left nothing behind, neither the journal nor any helper
    // file.
    EXPECT_TRUE(fs::is_empty(folder / "state"));
}

// A program that dies after a save wrote the file and before the record went leaves a record
// whose work the file holds: it restores nothing, so the work is never applied twice. A save
// that did not reach its file, or work after the save, still restores.
TEST(RecoveryRecord, ARecordOfASaveThatReachedItsFileRestoresNothing) {
    struct TCase {
        const char* What;
        bool SaveAs;    // the save wrote another file than the document's
        bool Written;   // the save's bytes reached the file
        bool WorkAfter; // an event came after the save was noted
        bool Restores;
    };
    // The outcome depends on two facts only: whether the noted bytes are in the target file, and
    // whether an event followed the note. Only bytes written with nothing after them make the
    // record superfluous, whether the target is the document or another file.
    for (const TCase& c : {TCase{"the save reached the file", false, true, false, false},
                           TCase{"a save as reached its file", true, true, false, false},
                           TCase{"the save did not reach the file", false, false, false, true},
                           TCase{"work after the save", false, true, true, true}}) {
        SCOPED_TRACE(c.What);
        TScratchFolder folder;
        const std::string document = folder / "Messungen.xml";
        const std::string target = c.SaveAs ? folder / "Kopie.xml" : document;
        TRecords records;
        Initial(records);
        WriteDocumentLines(document, DocumentLines(records));
        const std::vector<TRecoveryEvent> events = Work(records);
        // The noted content has to match the file byte for byte, so the closing line break belongs
        // to the string that is both noted and written.
        const std::string saved = JoinLines(DocumentLines(records)) + "\r\n";
        {
            TRecoveryJournal journal(folder / "state", document);
            // The last event, the second point, is held back so that the fourth case has something
            // to append after the save. In the other cases it is not journalled at all.
            for (std::size_t i = 0; i + 1 < events.size(); ++i)
                journal.Append(events[i], Later(1));
            // The note comes before the bytes are written, the order in which a program can die in
            // between. The third case stops exactly there.
            journal.NoteSave(target, saved);
            if (c.Written)
                WriteFileBytes(target, saved);
            if (c.WorkAfter)
                journal.Append(events.back(), Later(2));
        }
        std::vector<TOrphanedRecord> orphans = FindOrphanedRecords(folder / "state");
        ASSERT_EQ(orphans.size(), 1u);
        const TRecoveredDocument restored = orphans[0].Restore();
        EXPECT_EQ(restored.Summary.empty(), !c.Restores);
        // A record that restores nothing must not complain either. Faults are tolerated where
        // something is restored, because in the last case the file has changed since the record
        // began.
        EXPECT_TRUE(restored.Faults.empty() || c.Restores);
    }
}

TEST(RecoveryRecord, CopyAndLaterEventsRestoreIntoANewDocumentWhenTheFileIsGone) {
    TScratchFolder folder;
    TRecords records;
    Initial(records);
    std::vector<TRecoveryEvent> events = Work(records);
    TRecords copied;
    Initial(copied);
    {
        // The path names a file that is not there, so the copy is the only base a restore can
        // start from.
        TRecoveryJournal journal(folder / "state", folder / "verschwunden.xml");
        // Before the first copy one is due at once, and there is no moment to name for it;
        // CopyDueAt has a value only once a copy was written.
        EXPECT_TRUE(journal.CopyDue());
        EXPECT_FALSE(journal.CopyDueAt());
        // The copy holds the first three events and a new route title.
        for (std::size_t i = 0; i < 3; ++i) {
            journal.Append(events[i], T0);
            ApplyEvent(events[i], copied.Count);
        }
        const auto at = std::chrono::steady_clock::now();
        // The moment is passed in, so the interval can be tested without waiting: 29 seconds later
        // no copy is due yet, and at exactly CopyInterval it is.
        journal.WriteCopy(DocumentLines(copied, "Strecke (neu)"), T0, at);
        EXPECT_FALSE(journal.CopyDue(at + std::chrono::seconds(29)));
        EXPECT_TRUE(journal.CopyDue(at + TRecoveryJournal::CopyInterval));
        EXPECT_EQ(journal.CopyDueAt(), at + TRecoveryJournal::CopyInterval);
        // Events 3 to 8 follow the copy and must be applied to it, while 0 to 2 are already inside
        // it. Applied again, those would count their two vehicles twice and the summary would not
        // say 3.
        for (std::size_t i = 3; i < events.size(); ++i)
            journal.Append(events[i], T0);
    }
    std::vector<TOrphanedRecord> orphans = FindOrphanedRecords(folder / "state");
    ASSERT_EQ(orphans.size(), 1u);
    const TRecoveredDocument restored = orphans[0].Restore();
    // With the document gone the result has no file name, so it opens as a new, unsaved document.
    EXPECT_EQ(restored.FileName, "");
    EXPECT_EQ(restored.Lines, DocumentLines(records, "Strecke (neu)"));
    // The last phrase stands for what the copy holds beyond events, here the changed route title.
    EXPECT_EQ(restored.Summary, "die laufende Zählung „2024.05.17 06:30“ mit 3 Fahrzeugen, die "
                                "Aufzeichnung der Messung „2024.05.17 06:30“ mit 2 Punkten, "
                                "weitere ungesicherte Änderungen");
    EXPECT_TRUE(restored.Faults.empty());
}

TEST(RecoveryRecord, DiscardRemovesTheRecordAndTheNextEventBeginsANewOne) {
    TScratchFolder folder;
    TRecords records;
    Initial(records);
    const std::vector<TRecoveryEvent> events = Work(records);
    // An empty path stands for a document that has no file yet. Constructing the journal begins no
    // record; the first Append does.
    TRecoveryJournal journal(folder / "state", "");
    EXPECT_FALSE(journal.Active());
    journal.Append(events[0], T0);
    journal.WriteCopy(DocumentLines(records), T0);
    const std::string first = journal.JournalPath();
    EXPECT_TRUE(fs::exists(journal.CopyPath()));
    // Discard removes the journal and its copy together and puts the copy timing back to its
    // beginning, so a copy is due again at once.
    journal.Discard(folder / "gespeichert.xml");
    EXPECT_FALSE(journal.Active());
    EXPECT_TRUE(fs::is_empty(folder / "state"));
    EXPECT_TRUE(journal.CopyDue());

    journal.Append(events[1], Later(5));
    // Each record gets a name of its own, even within one journal object, so a new one cannot be
    // mistaken for the one discarded before.
    EXPECT_NE(journal.JournalPath(), first);
    journal.Discard();
    journal.Append(events[2], Later(6));
    const std::string last = journal.JournalPath();
    // The journal's object goes and leaves the record, as a killed program does.
    {
        TRecoveryJournal other(folder / "state", "");
        other.Append(events[3], Later(7));
    }
    std::vector<TOrphanedRecord> orphans = FindOrphanedRecords(folder / "state");
    ASSERT_EQ(orphans.size(), 1u);
    // Two records lie in the folder now, but the outer journal still lives and holds its own. Only
    // the one left by the inner object is offered.
    EXPECT_NE(orphans[0].JournalPath(), last);
    EXPECT_EQ(orphans[0].Info().DocumentPath, "");
}

TEST(RecoveryRecord, ARecordHeldByARunningProgramIsNotOffered) {
    TScratchFolder folder;
    const std::string state = folder / "state";
    TRecords records;
    Initial(records);
    const std::vector<TRecoveryEvent> events = Work(records);

    // This program's own record.
    auto own = std::make_unique<TRecoveryJournal>(state, "");
    own->Append(events[0], T0);
    EXPECT_TRUE(FindOrphanedRecords(state).empty());

    // Another program's, alive until it is killed.
    int ready[2];
    // The pipe tells the parent when the child's record exists. Without it the search below could
    // run before the child had appended anything and would pass for the wrong reason.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        TRecoveryJournal journal(state, "anderes.xml");
        journal.Append(events[0], T0);
        const char done = 1;
        (void)!::write(ready[1], &done, 1);
        // The child waits here until it is killed and must not return, or it would go on running
        // the remaining tests as a second test program.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char done = 0;
    // Blocks until the child has appended its event. The parent closed its own writing end first,
    // so a child that dies early makes this read return 0 and fail the test instead of hanging it.
    ASSERT_EQ(::read(ready[0], &done, 1), 1);
    ::close(ready[0]);
    EXPECT_TRUE(FindOrphanedRecords(state).empty());
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);

    // The search comes after waitpid, since kill only sends the signal and the child may hold its
    // record until it has really ended.
    std::vector<TOrphanedRecord> orphans = FindOrphanedRecords(state);
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0].Info().DocumentPath, "anderes.xml");
    EXPECT_EQ(orphans[0].Info().Process, child);
    // While one finder holds it, a second one does not offer it too.
    EXPECT_TRUE(FindOrphanedRecords(state).empty());
    // Dropping an orphan without Remove gives up the hold but keeps the record, so the next finder
    // is offered it again.
    orphans.clear();
    EXPECT_EQ(FindOrphanedRecords(state).size(), 1u);

    own.reset();
    // The child's record is still there, and the one of this program joins it once its journal is
    // gone.
    EXPECT_EQ(FindOrphanedRecords(state).size(), 2u);
}

TEST(RecoveryRecord, ACutJournalRestoresEverythingBeforeTheCut) {
    TScratchFolder folder;
    const std::string document = folder / "Messungen.xml";
    TRecords initial;
    Initial(initial);
    WriteDocumentLines(document, DocumentLines(initial));
    TRecords records;
    Initial(records);
    const std::vector<TRecoveryEvent> events = Work(records);
    std::string bytes;
    {
        TRecoveryJournal journal(folder / "state", document);
        for (const TRecoveryEvent& event : events)
            journal.Append(event, T0);
        // The bytes are read while the journal still exists, so every appended event must already
        // be in the file after Append returns.
        bytes = ReadFileBytes(journal.JournalPath());
    }
    fs::remove_all(folder / "state");
    fs::create_directory(folder / "state");

    // The document after the first k events.
    std::vector<TLineList> expected;
    TRecords partial;
    Initial(partial);
    expected.push_back(DocumentLines(partial));
    // A count still running is restored stopped at its last event that has a moment.
    std::optional<double> lastMoment;
    // A count is running after an event of the count that does not stop it. Events of the
    // measurement leave this as it was, so the count is still stopped for the comparison while
    // points come in.
    bool counting = false;
    for (const TRecoveryEvent& event : events) {
        if (event.OfCount()) {
            ApplyEvent(event, partial.Count);
            if (event.Kind == TRecoveryEvent::TKind::CountStart ||
                event.Kind == TRecoveryEvent::TKind::Vehicle)
                lastMoment = event.Now;
            counting = !event.Stops();
        } else {
            ApplyEvent(event, partial.Measurement);
        }
        // The duration is set only for the snapshot and put back afterwards, so that the next
        // event meets the count as it was while running. After the vehicle at 10.5 seconds, for
        // example, the expected document has the count stopped there, yet the vehicle at 21
        // seconds is applied to an unstopped one.
        const int32_t duration = partial.Count.Duration;
        if (counting && lastMoment)
            partial.Count.CountUntil(*lastMoment);
        expected.push_back(DocumentLines(partial));
        partial.Count.Duration = duration;
    }
    const std::size_t headerEnd = bytes.find('\n') + 1;
    // The name need not belong to a real process; it only has to look like a journal's name for
    // the search to pick it up.
    const std::string journalPath = (folder.Path / "state" / "1-1-1.journal").string();
    // Every length is tried, from the empty file to the whole journal. The orphan goes at the end
    // of each round and releases the file before the next round rewrites it.
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        WriteFileBytes(journalPath, std::string_view(bytes).substr(0, cut));
        std::vector<TOrphanedRecord> orphans = FindOrphanedRecords(folder / "state");
        ASSERT_EQ(orphans.size(), 1u) << cut;
        const TRecoveredDocument restored = orphans[0].Restore();
        // Each line of the journal is one entry, so a cut right behind a line break, or an empty
        // file, loses nothing half-written and gives no fault. Any other cut leaves a broken last
        // line, which is reported once.
        const bool atLineEnd = cut == 0 || bytes[cut - 1] == '\n';
        if (atLineEnd) {
            EXPECT_TRUE(restored.Faults.empty()) << cut;
        } else {
            ASSERT_EQ(restored.Faults.size(), 1u) << cut;
            EXPECT_NE(restored.Faults[0].find("der Rest konnte nicht gelesen werden"),
                      std::string::npos)
                << restored.Faults[0];
        }
        if (cut < headerEnd) {
            // Without its header the record names no document.
            EXPECT_TRUE(restored.Lines.empty()) << cut;
            continue;
        }
        // Line breaks before the cut, less one for the header, give the number of whole events. A
        // cut in the middle of the third line has two breaks behind it, so one event counts and
        // expected[1], the started count, is compared.
        const std::size_t complete = static_cast<std::size_t>(
            std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut), '\n') - 1);
        EXPECT_EQ(restored.Lines, expected[complete]) << cut;
    }
}

TEST(RecoveryRecord, AnApplyThatMovesTheStartOfARunningCountRenamesIt) {
    TScratchFolder folder;
    const std::string document = folder / "Messungen.xml";
    TRecords records;
    Initial(records);
    WriteDocumentLines(document, DocumentLines(records));
    TCountRecord& count = records.Count;
    {
        TRecoveryJournal journal(folder / "state", document);
        count.StartCount(Later(0));
        journal.Append(CountStartEvent(CountPlace, count), T0);
        count.CountVehicleAt(0, true, Later(5));
        journal.Append(VehicleEvent(CountPlace, count, 0, true, Later(5)), T0);
        // The hour typed while the count runs: the start and the title follow it.
        count.ApplyStart(EncodeDateTime(2024, 5, 17, 9, 0, 0, 0));
        journal.Append(CountAppliedEvent(CountPlace, count), T0);
        // This event is built after the start moved and so carries the new title. It finds its
        // count only if the restore renamed the count when it applied the event before.
        count.CountVehicleAt(1, false, Later(9));
        journal.Append(VehicleEvent(CountPlace, count, 1, false, Later(9)), T0);
    }
    count.CountUntil(Later(9));
    std::vector<TOrphanedRecord> orphans = FindOrphanedRecords(folder / "state");
    ASSERT_EQ(orphans.size(), 1u);
    const TRecoveredDocument restored = orphans[0].Restore();
    // The streamed text is evaluated only when the check fails, and then there is a first fault to
    // show.
    EXPECT_TRUE(restored.Faults.empty()) << restored.Faults[0];
    EXPECT_EQ(restored.Lines, DocumentLines(records));
    EXPECT_EQ(restored.Summary, "die laufende Zählung „2024.05.17 09:00“ mit 2 Fahrzeugen");
}

TEST(RecoveryRecord, EventsOfARecordTheDocumentDoesNotHaveAreNamed) {
    TScratchFolder folder;
    const std::string document = folder / "Messungen.xml";
    TRecords records;
    Initial(records);
    WriteDocumentLines(document, DocumentLines(records));
    {
        TRecoveryJournal journal(folder / "state", document);
        // A count started in a record added after the file was saved: a new record.
        TCountRecord added;
        added.StartCount(Later(1));
        // The place names the route first and the record second, both from 0. The file has one
        // count, so record 1 is the next free place, and a start event may create it there.
        journal.Append(CountStartEvent({0, 1}, added), T0);
        added.CountVehicleAt(1, true, Later(2));
        journal.Append(VehicleEvent({0, 1}, added, 1, true, Later(2)), T0);
        // A vehicle of a count the document has not, of a route it has not, and one whose
        // title does not match.
        journal.Append(VehicleEvent({0, 5}, added, 1, true, Later(3)), T0);
        journal.Append(VehicleEvent({3, 0}, added, 1, true, Later(3)), T0);
        // The place exists, but its count started two hours before T0 and has another title. The
        // title guards against counting a vehicle into a record that merely stands in the same
        // place.
        journal.Append(VehicleEvent({0, 0}, added, 1, true, Later(3)), T0);
    }
    std::vector<TOrphanedRecord> orphans = FindOrphanedRecords(folder / "state");
    ASSERT_EQ(orphans.size(), 1u);
    const TRecoveredDocument restored = orphans[0].Restore();
    EXPECT_EQ(restored.Summary, "die laufende Zählung „2024.05.17 06:30“ mit 1 Fahrzeug");
    // The three events without a home are summed up in one fault, and the events that do fit are
    // still applied.
    ASSERT_EQ(restored.Faults.size(), 1u);
    EXPECT_EQ(restored.Faults[0],
              "3 Ereignisse konnten keiner Messung oder Zählung des Dokuments zugeordnet werden.");
    const std::string lines = JoinLines(restored.Lines);
    EXPECT_NE(lines.find("title=\"2024.05.17 06:30\""), std::string::npos);
    // The count from the file keeps its 7 and 8, which shows that the mismatched vehicle was not
    // added to it. The new count has its single vehicle in the first column.
    EXPECT_NE(lines.find("PKW\t7\t8"), std::string::npos);
    EXPECT_NE(lines.find("PKW\t1\t0"), std::string::npos);
}

TEST(RecoveryRecord, ADamagedCopyFallsBackOnTheFileAndStraysAreRemoved) {
    TScratchFolder folder;
    const std::string document = folder / "Messungen.xml";
    TRecords records;
    Initial(records);
    WriteDocumentLines(document, DocumentLines(records));
    const std::vector<TRecoveryEvent> events = Work(records);
    std::string copy;
    {
        TRecoveryJournal journal(folder / "state", document);
        for (const TRecoveryEvent& event : events)
            journal.Append(event, T0);
        journal.WriteCopy({"<ROUTEDATA/>"}, T0);
        copy = journal.CopyPath();
    }
    // The damage replaces the copy written after all nine events. The full result below can come
    // only from the file and every event, so the journal must still hold the events from before
    // the copy.
    WriteFileBytes(copy, "kaputt\r\n<ROUTEDATA/>\r\n");
    // A journal whose program was killed before it gave it its name.
    const std::string stray = (folder.Path / "state" / ".1-2-3.journal.tmp").string();
    WriteFileBytes(stray, "");

    std::vector<TOrphanedRecord> orphans = FindOrphanedRecords(folder / "state");
    // The search itself clears such leftovers and does not offer them as records.
    EXPECT_FALSE(fs::exists(stray));
    ASSERT_EQ(orphans.size(), 1u);
    const TRecoveredDocument restored = orphans[0].Restore();
    EXPECT_EQ(restored.Lines, DocumentLines(records));
    EXPECT_EQ(restored.Faults,
              std::vector<std::string>{"Die Wiederherstellungskopie konnte nicht gelesen werden."});
    orphans[0].Remove();
    // Remove takes the copy along even though the copy could not be read.
    EXPECT_FALSE(fs::exists(copy));
}

// Where the state folder cannot be written: the first event reports it, and the journal goes
// on writing nothing.
void ExpectReportedOnce(const std::string& state) {
    TRecords records;
    Initial(records);
    const std::vector<TRecoveryEvent> events = Work(records);
    // The constructor stands outside the try block: it must not throw even for an unusable folder,
    // since the error belongs to the first Append.
    TRecoveryJournal journal(state, "");
    try {
        journal.Append(events[0], T0);
        ADD_FAILURE() << "no report for " << state;
    } catch (const TRecoveryError& error) {
        const std::string message = error.what();
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix. The system's own reason follows it and is left open, because it differs between
        // the two folders.
        EXPECT_EQ(message.rfind("Die Wiederherstellungsdaten können nicht geschrieben werden: ", 0),
                  0u)
            << message;
        const std::string end = "; die Arbeit wird ohne Wiederherstellung fortgesetzt.";
        EXPECT_EQ(message.substr(message.size() - end.size()), end);
    }
    EXPECT_TRUE(journal.Failed());
    // After the failure every call has to be harmless, so a program can keep calling the journal
    // without asking Failed first.
    EXPECT_NO_THROW(journal.Append(events[1], T0));
    EXPECT_NO_THROW(journal.WriteCopy({"<ROUTEDATA/>"}, T0));
    EXPECT_NO_THROW(journal.Discard());
}

TEST(RecoveryRecord, AFolderThatCannotBeWrittenIsReportedOnce) {
    TScratchFolder folder;
    // Under a regular file no folder can be made, whoever runs the test.
    WriteFileBytes(folder / "Datei", "x");
    ExpectReportedOnce((folder.Path / "Datei" / "verkehrsmessung").string());
    // Without write permission; the superuser may write anywhere.
    if (::geteuid() != 0) {
        fs::create_directory(folder / "gesperrt");
        // Reading and entering stay allowed, only writing is taken away. The scratch folder's
        // destructor gives the permissions back before it deletes.
        fs::permissions(folder / "gesperrt", fs::perms::owner_read | fs::perms::owner_exec);
        ExpectReportedOnce(folder / "gesperrt");
    }
}

TEST(RecoveryRecord, TheFolderFollowsXdgStateHome) {
    const char* savedState = std::getenv("XDG_STATE_HOME");
    // The values are copied at once, because setenv may overwrite or move what getenv pointed to.
    // The pointers serve later only to tell a variable that was unset from one that was empty.
    const std::string state = savedState ? savedState : "";
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome ? savedHome : "";
    ::setenv("HOME", "/home/zaehler", 1);
    ::setenv("XDG_STATE_HOME", "/var/zustand", 1);
    EXPECT_EQ(RecoveryFolder(), "/var/zustand/verkehrsmessung");
    // An empty value counts as unset, and a relative path is ignored, since it would depend on the
    // directory the program was started in.
    for (const char* ignored : {"", "relativ/zustand"}) {
        ::setenv("XDG_STATE_HOME", ignored, 1);
        EXPECT_EQ(RecoveryFolder(), "/home/zaehler/.local/state/verkehrsmessung") << ignored;
    }
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(RecoveryFolder(), "/home/zaehler/.local/state/verkehrsmessung");
    // The environment belongs to the whole test process, so it is put back for the tests that
    // follow. The checks above are EXPECT and not ASSERT, so a failed one still gets here. A
    // variable that was unset before simply stays unset.
    if (savedState)
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    if (savedHome)
        ::setenv("HOME", home.c_str(), 1);
    else
        ::unsetenv("HOME");
}

} // namespace
