// The recovery record of an open document: the live work of the windows' logics goes into its
// journal, the other unsaved work into its copies, and what is restored after the program's
// state is dropped is what a save just before would have written. A save, and a document given
// up with the user's consent, remove it; the document's file and its bytes stay as they are.

#include "RecoveryTestWindows.h"

#include "DocumentLines.h"
#include "document/DocumentRecovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace recovery_test;
namespace fs = std::filesystem;
using std::chrono::seconds;

// Runs real documents through their windows' logics with scripted dialogs and a clock moved by
// hand, then checks what can be restored. A typical test opens a document, makes live changes or
// renames it, notes the lines a save would write, and then calls Crash, which destroys the
// document and restores from the state folder. The expected lines have to be taken before Crash,
// since no document is left afterwards. The tests share the bench's state folder, document file
// and dialog script, so a record left behind or an answer not used would show up in a later step.
class DocumentRecoveryTest : public ::testing::Test, protected TRecoveryBench {
protected:
    // The state of the program dropped as by a crash: what the state folder restores.
    TRecoveredDocument Crash(std::unique_ptr<TDocument>& document) {
        // The document has to go first: only then is its record looked up as an orphan. Destroying
        // it leaves the record in place, which is what lets a reset stand in for a crash.
        document.reset();
        std::vector<TOrphanedRecord> orphans = FindOrphanedRecords(State);
        if (orphans.size() != 1u) {
            // ADD_FAILURE rather than ASSERT_EQ, because the fatal assertions return without a
            // value and this method returns a document. The empty result then lets the caller's
            // comparisons fail too.
            ADD_FAILURE() << orphans.size() << " records";
            return {};
        }
        return orphans[0].Restore();
    }
    // A folder that does not exist counts as no record: exists gives false and is_empty is not
    // asked. Otherwise any entry in the folder counts as a record.
    bool RecordOnDisk() const {
        std::error_code error;
        return fs::exists(State, error) && !fs::is_empty(State, error);
    }
};

TEST_F(DocumentRecoveryTest, LiveWorkRestoresAsASaveJustBeforeTheCrashWouldHaveWrittenIt) {
    std::unique_ptr<TDocument> document = OpenDocument();
    const std::string fileBytes = ReadFileBytes(FileName);

    MeasurementWindowLogic& recording = MeasurementLogic(*document);
    recording.Start();
    Advance(2);
    recording.ReachPos("50");
    for (const char* speed : {"55", "61,5"}) {
        Advance(3.25);
        recording.Add(TKey::Enter, speed);
    }
    // The count starts while the recording is still open, so the one journal has to hold the
    // changes of two logics and restore both.
    CountingWindowLogic& count = CountLogic(*document);
    count.StartStop();
    for (int i = 0; i < 5; ++i) {
        Advance(1.5);
        count.Add(i % TCountRecord::ClassCount, i % 2 ? TArrow::Left : TArrow::Right);
    }
    count.Undo();
    // The duration typed while the count runs goes on with it.
    count.DurationChange();
    // The typed duration is sent as the window would send it: first the notice that the field
    // changed, then the fields and the table text together.
    TCountTimeFields fields;
    fields.DurationText = "17";
    count.SetData(fields, {"PKW\t4\t1", "LKW\t2"});
    Advance(1);
    count.Add(1, TArrow::Left);
    // The changes add up as recording start, first waypoint and two speeds (4), count start and
    // five vehicles (10), the undo (11), the typed duration with its data (12) and the last
    // vehicle (13).
    EXPECT_EQ(document->LiveChangesTaken(), 13u);

    const TLineList expected = SaveLines(*document);
    ASSERT_TRUE(document->RecoveryJournal()->Active());
    EXPECT_EQ(ReadFileBytes(FileName), fileBytes);
    const TRecoveredDocument restored = Crash(document);
    EXPECT_EQ(restored.Lines, expected);
    EXPECT_EQ(restored.FileName, FileName);
    EXPECT_TRUE(restored.Faults.empty());
    EXPECT_NE(restored.Summary.find("die laufende Zählung"), std::string::npos) << restored.Summary;
    // Three points are the waypoint reached at the start and the two typed speeds.
    EXPECT_NE(restored.Summary.find("mit 3 Punkten"), std::string::npos) << restored.Summary;
    EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(DocumentRecoveryTest, ACountStoppedBeforeTheCrashRestoresStopped) {
    std::unique_ptr<TDocument> document = OpenDocument();
    CountingWindowLogic& count = CountLogic(*document);
    count.StartStop();
    Advance(4);
    count.Add(0, TArrow::Left);
    Advance(60);
    count.StartStop();
    // Time passing after the stop must not count. The vehicle comes at 4 s and the stop 60 s
    // later, so the duration is 64; a count restored as still running would not keep that value.
    Advance(120);
    const TLineList expected = SaveLines(*document);
    const TRecoveredDocument restored = Crash(document);
    EXPECT_EQ(restored.Lines, expected);
    EXPECT_NE(JoinLines(restored.Lines).find("duration=\"64\""), std::string::npos);
}

TEST_F(DocumentRecoveryTest, SavingOrGivingUpTheDocumentWithConsentRemovesTheRecord) {
    const std::string other = Folder / "Andere.xml";
    WriteDocumentLines(other, DocumentLines(FileRecords, "Andere"));
    struct TCase {
        const char* Name;
        std::function<void(TDocument&, ScriptedDialogs&)> Act;
        bool Removed;
    };
    // Cases without scripted answers rely on what the dialogs reply by default: the question is
    // agreed to, while a file dialog without a file name counts as cancelled. Abort therefore has
    // to be scripted, and "Öffnen, abgebrochen" sets nothing.
    const std::vector<TCase> cases = {
        {"Speichern", [](TDocument& d, ScriptedDialogs&) { d.Save(); }, true},
        {"Speichern unter",
         [&other](TDocument& d, ScriptedDialogs& dialogs) {
             dialogs.SaveFileAnswers = {other};
             d.SaveAs();
         },
         true},
        {"Neu, Ja", [](TDocument& d, ScriptedDialogs&) { d.NewFile(); }, true},
        {"Neu, Abbrechen",
         [](TDocument& d, ScriptedDialogs& dialogs) {
             dialogs.Answers = {TAnswer::Abort};
             d.NewFile();
         },
         false},
        {"Öffnen",
         [&other](TDocument& d, ScriptedDialogs& dialogs) {
             dialogs.OpenFileAnswers = {other};
             d.OpenFileWithDialog();
         },
         true},
        {"Öffnen, abgebrochen", [](TDocument& d, ScriptedDialogs&) { d.OpenFileWithDialog(); },
         false},
        {"Schließen, Ja", [](TDocument& d, ScriptedDialogs&) { EXPECT_TRUE(d.FormClose()); }, true},
        {"Schließen, Abbrechen",
         [](TDocument& d, ScriptedDialogs& dialogs) {
             dialogs.Answers = {TAnswer::Abort};
             EXPECT_FALSE(d.FormClose());
         },
         false},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        // Some cases save over the file, so each one begins with the original contents again.
        WriteDocumentLines(FileName, DocumentLines(FileRecords));
        std::unique_ptr<TDocument> document = OpenDocument();
        CountingWindowLogic& count = CountLogic(*document);
        // Both kinds of unsaved work are present, live changes of the count and a new title, so
        // that removing the record has to cover both.
        count.StartStop();
        count.Add(2, TArrow::Right);
        document->RouteTitleChanged("Umbenannt");
        ASSERT_TRUE(RecordOnDisk());
        test.Act(*document, Dialogs);
        EXPECT_EQ(RecordOnDisk(), !test.Removed);
        // Looked at again after the document is gone: its end must neither remove a record that
        // was to stay nor leave a new one after a save.
        document.reset();
        EXPECT_EQ(FindOrphanedRecords(State).size(), test.Removed ? 0u : 1u);
        // A record kept by a cancelled case would otherwise be found by the next one, whose checks
        // expect the folder to hold its own record or nothing.
        for (TOrphanedRecord& record : FindOrphanedRecords(State))
            record.Remove();
        Dialogs.Answers.clear();
    }
}

TEST_F(DocumentRecoveryTest, AnEventAfterASaveBeginsANewRecordOnTheSavedFile) {
    std::unique_ptr<TDocument> document = OpenDocument();
    CountingWindowLogic& count = CountLogic(*document);
    count.StartStop();
    count.Add(2, TArrow::Right);
    document->Save();
    // The save has ended the first record. The vehicle added next must start another whose base is
    // the file just saved, with the running count and its first vehicle in it; on the older
    // contents the restored lines would lack them.
    EXPECT_FALSE(RecordOnDisk());
    Advance(5);
    count.Add(3, TArrow::Left);
    const TLineList expected = SaveLines(*document);
    const TRecoveredDocument restored = Crash(document);
    EXPECT_EQ(restored.Lines, expected);
    EXPECT_TRUE(restored.Faults.empty());
}

TEST_F(DocumentRecoveryTest, CopiesFollowOtherUnsavedWorkAtMostEvery30Seconds) {
    std::unique_ptr<TDocument> document = OpenDocument();
    const std::string fileBytes = ReadFileBytes(FileName);
    // The times are handed to KeepRecovery as offsets from this one, so the intervals are tested
    // without waiting.
    const auto start = std::chrono::steady_clock::now();
    // Chosen but unchanged, the document is what its file holds: no record.
    document->KeepRecovery(start);
    EXPECT_FALSE(RecordOnDisk());
    document->RouteTitleChanged("Erste Änderung");
    // Gives an empty text while no record is active, so that looking for a title in it simply
    // finds nothing.
    const auto copied = [this, &document] {
        const TRecoveryJournal& journal = *document->RecoveryJournal();
        return journal.Active() ? ReadFileBytes(journal.CopyPath()) : std::string();
    };
    // The file is compared again a few seconds after the last comparison; the first copy is
    // written then, the next ones at most every 30 s.
    document->KeepRecovery(start + seconds(4));
    EXPECT_FALSE(RecordOnDisk());
    document->KeepRecovery(start + TDocumentRecovery::ComparisonInterval);
    EXPECT_NE(copied().find("Erste Änderung"), std::string::npos);
    document->RouteTitleChanged("Zweite Änderung");
    // With a ComparisonInterval of 5 s the first copy is written at 5 s and the next is due at 35
    // s. At 34 s the new title must still be missing, and one second later it must be there.
    document->KeepRecovery(start + seconds(34));
    EXPECT_EQ(copied().find("Zweite Änderung"), std::string::npos);
    document->KeepRecovery(start + seconds(35));
    EXPECT_NE(copied().find("Zweite Änderung"), std::string::npos);
    // The user's file and what the document says stay as they were.
    EXPECT_EQ(ReadFileBytes(FileName), fileBytes);
    EXPECT_TRUE(document->Modified());
    EXPECT_EQ(document->NameText(), "Zweite Änderung");

    const TLineList expected = SaveLines(*document);
    const TRecoveredDocument restored = Crash(document);
    EXPECT_EQ(restored.Lines, expected);
    // No live work was done, so the summary names only the other changes.
    EXPECT_EQ(restored.Summary, "weitere ungesicherte Änderungen");
}

TEST_F(DocumentRecoveryTest, ARecordDeletedInFrontOfAnotherIsFollowedByACopy) {
    std::unique_ptr<TDocument> document = OpenDocument();
    document->Zaehlungen.AddItem();
    // The added count is at index 1, behind the one from the file, and moves to index 0 when that
    // one is deleted. The vehicles added after the move must still be restored into this count.
    CountingWindowLogic& count = CountLogic(*document, 1);
    count.StartStop();
    count.Add(1, TArrow::Left);
    // The count of the file goes: the running one is now the first of its list.
    ASSERT_TRUE(document->Zaehlungen.ConfirmDelete(*document->Zaehlungen.Items()[0]));
    Advance(3);
    count.Add(4, TArrow::Right);
    Advance(2);
    count.Add(0, TArrow::Right);
    const TLineList expected = SaveLines(*document);
    const TRecoveredDocument restored = Crash(document);
    EXPECT_EQ(restored.Lines, expected);
    EXPECT_TRUE(restored.Faults.empty());
}

TEST_F(DocumentRecoveryTest, AStateFolderThatCannotBeWrittenIsSaidOnceAndTheWorkGoesOn) {
    // A plain file takes the place of the state folder, so no folder can be created beneath it and
    // every attempt to write the record fails.
    WriteFileBytes(State, "eine Datei, kein Ordner");
    std::unique_ptr<TDocument> document = std::make_unique<TDocument>();
    document->SetRecoveryFolder(State + "/verkehrsmessung");
    document->OpenFile(FileName);
    document->ChooseItem(0);
    CountingWindowLogic& count = CountLogic(*document);
    count.StartStop();
    count.Add(0, TArrow::Left);
    document->RouteTitleChanged("Umbenannt");
    // A minute ahead, both the comparison and a copy are due, so this is a further attempt to
    // write that must not bring a second message.
    document->KeepRecovery(std::chrono::steady_clock::now() + seconds(60));
    count.Add(1, TArrow::Left);
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    // Searching backwards from position 0 tests whether the message begins with this text. The end
    // is checked separately, leaving the reason in between open.
    EXPECT_EQ(Dialogs.Messages[0].rfind("Die Wiederherstellungsdaten können nicht geschrieben "
                                        "werden: ",
                                        0),
              0u)
        << Dialogs.Messages[0];
    EXPECT_NE(Dialogs.Messages[0].find("die Arbeit wird ohne Wiederherstellung fortgesetzt."),
              std::string::npos);
    EXPECT_EQ(count.Record().Total(), 2);
    document->Save();
    EXPECT_EQ(ReadDocumentLines(FileName), document->DocumentLines());
    EXPECT_EQ(Dialogs.Messages.size(), 1u);
}

TEST_F(DocumentRecoveryTest, ADocumentThatNeverNeedsRecoveringSavesTheSameBytesAndKeepsNoRecord) {
    const std::string plain = Folder / "ohne.xml";
    const std::string kept = Folder / "mit.xml";
    // The same steps run once without and once with a recovery folder. Each pass saves under its
    // own name, so both start from the same unchanged file.
    for (const bool withRecord : {false, true}) {
        auto document = std::make_unique<TDocument>();
        if (withRecord)
            document->SetRecoveryFolder(State);
        document->OpenFile(FileName);
        document->ChooseItem(0);
        document->KeepRecovery();
        document->SaveAs(withRecord ? kept : plain);
        document->KeepRecovery(std::chrono::steady_clock::now() + seconds(60));
        EXPECT_TRUE(document->FormClose());
    }
    EXPECT_EQ(ReadFileBytes(kept), ReadFileBytes(plain));
    EXPECT_FALSE(RecordOnDisk());
}

TEST_F(DocumentRecoveryTest, OpenRestoredMarksTheWorkUnsavedAndKeepsItsOwnRecord) {
    TRecords changed;
    Initial(changed);
    // The changed count and the new title make the restored lines differ from the file, so the
    // document cannot pass for unmodified.
    changed.Count.ParseText({"PKW\t70\t80"});
    const TLineList lines = DocumentLines(changed, "Wiederhergestellt");
    const std::string fileBytes = ReadFileBytes(FileName);
    std::unique_ptr<TDocument> document = std::make_unique<TDocument>();
    document->SetRecoveryFolder(State);
    document->OpenRestored(lines, FileName);
    EXPECT_TRUE(document->Modified());
    EXPECT_EQ(document->FileName(), FileName);
    EXPECT_EQ(document->DocumentLines(), lines);
    EXPECT_EQ(ReadFileBytes(FileName), fileBytes);
    // The record is there straight after opening, with no KeepRecovery call in between, so a
    // second crash at this point still restores the same lines.
    EXPECT_TRUE(RecordOnDisk());
    const TRecoveredDocument restored = Crash(document);
    EXPECT_EQ(restored.Lines, lines);
}

} // namespace
