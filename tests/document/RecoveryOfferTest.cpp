// The offer at start-up of the records that programs gone left behind: the question names the
// document, when its record began and what it restores, and "Ja", "Nein" and "Verwerfen" do
// what they say.

#include "document/RecoveryOffer.h"

#include "RecoveryTestWindows.h"

#include "DocumentLines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace recovery_test;
namespace fs = std::filesystem;

// Stages a crash by destroying a document without closing it, then hands a fresh document to
// OfferRecovery and checks the outcome. The bench it derives from supplies the file, the state
// folder, the clock and the scripted dialogs that both halves share. LeaveRecord has to run first,
// and the answers have to be scripted before the offer, which asks while it runs. Results are read
// from the return value, the questions logged, the document's lines and the records still found in
// the state folder.
class RecoveryOfferTest : public ::testing::Test, protected TRecoveryBench {
protected:
    // A program that counted two vehicles and went without saving; the lines a save just
    // before would have written.
    TLineList LeaveRecord() {
        // The clock moves on 4 seconds in here, which later time checks have to include.
        std::unique_ptr<TDocument> document = OpenDocument();
        CountingWindowLogic& count = CountLogic(*document);
        count.StartStop();
        Advance(2);
        count.Add(0, TArrow::Left);
        Advance(2);
        count.Add(3, TArrow::Right);
        // Taken while the count still runs, so the lines hold both vehicles and the 4 seconds
        // counted so far.
        const TLineList lines = SaveLines(*document);
        // Destroying the document without FormClose is what leaves the record behind.
        document.reset();
        Dialogs.Questions.clear();
        return lines;
    }
    // Counts only records that no living document holds, so the result can change when a document
    // is destroyed.
    std::size_t Records() const { return FindOrphanedRecords(State).size(); }
};

TEST_F(RecoveryOfferTest, TheQuestionNamesTheDocumentTheTimeAndWhatIsRestored) {
    LeaveRecord();
    TDocument document;
    Dialogs.Answers = {TAnswer::No};
    EXPECT_FALSE(OfferRecovery(document, State));
    ASSERT_EQ(Dialogs.Questions.size(), 1u);
    const AskedQuestion& question = Dialogs.Questions[0];
    EXPECT_EQ(question.Caption, "Wiederherstellung");
    EXPECT_EQ(question.Buttons, TButtons::YesNoDiscard);
    // The 2 vehicles are the two Add calls of LeaveRecord. Both times are the bench's start time,
    // since record and count begin before the clock is advanced.
    EXPECT_EQ(question.Message,
              "Das Programm wurde beendet, ohne die Arbeit des Dokuments „" + FileName +
                  "“ zu sichern (begonnen am 17.05.2024 um 06:30 Uhr). Erhalten sind: die "
                  "laufende Zählung „2024.05.17 06:30“ mit 2 Fahrzeugen, weitere ungesicherte "
                  "Änderungen.\n\nJetzt wiederherstellen? „Ja“ öffnet das Dokument mit dieser "
                  "Arbeit als ungesicherte Änderungen, „Nein“ fragt beim nächsten Start wieder, "
                  "„Verwerfen“ löscht die Wiederherstellungsdaten.");
}

TEST_F(RecoveryOfferTest, YesNoAndDiscardDoWhatTheySay) {
    struct TCase {
        const char* Name;
        // Used up in order; a second answer means that a second question is expected.
        std::vector<TAnswer> Answers;
        bool Restored;
        bool Kept;
    };
    // Closing a question counts as "Nein" at either stage, and "Verwerfen" deletes only after its
    // own "Ja".
    const std::vector<TCase> cases = {
        {"Ja", {TAnswer::Yes}, true, false},
        {"Nein", {TAnswer::No}, false, true},
        {"geschlossen", {TAnswer::Closed}, false, true},
        {"Verwerfen, Ja", {TAnswer::Discard, TAnswer::Yes}, false, false},
        {"Verwerfen, Nein", {TAnswer::Discard, TAnswer::No}, false, true},
        {"Verwerfen, geschlossen", {TAnswer::Discard, TAnswer::Closed}, false, true},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        // Every case starts from the same file, whatever the case before did.
        WriteDocumentLines(FileName, DocumentLines(FileRecords));
        const std::string fileBytes = ReadFileBytes(FileName);
        const TLineList expected = LeaveRecord();
        Dialogs.Questions.clear();
        Dialogs.Answers.assign(test.Answers.begin(), test.Answers.end());
        {
            // The inner block ends this document's life before the records are counted again
            // below.
            TDocument document;
            document.SetRecoveryFolder(State);
            EXPECT_EQ(OfferRecovery(document, State), test.Restored);
            // As many questions as answers: none is left over and none is asked unscripted.
            EXPECT_EQ(Dialogs.Questions.size(), test.Answers.size());
            if (test.Answers.size() == 2) {
                EXPECT_EQ(Dialogs.Questions[1].Buttons, TButtons::YesNo);
                EXPECT_EQ(Dialogs.Questions[1].Message,
                          "Sollen die Wiederherstellungsdaten des Dokuments „" + FileName +
                              "“ gelöscht werden? Die Arbeit, die sie enthalten, ist dann "
                              "verloren.");
            }
            if (test.Restored) {
                // The work is unsaved, in the document of its file, which is not written.
                EXPECT_EQ(document.DocumentLines(), expected);
                EXPECT_EQ(document.FileName(), FileName);
                EXPECT_TRUE(document.Modified());
                EXPECT_TRUE(document.HasUnsavedWork());
            } else {
                EXPECT_TRUE(document.Routes().empty());
                EXPECT_EQ(document.FileName(), "");
            }
            EXPECT_EQ(ReadFileBytes(FileName), fileBytes);
            // The document's own record is held by it and offered to nobody.
            EXPECT_EQ(Records(), test.Kept ? 1u : 0u);
            // An orderly close, unlike the reset in LeaveRecord. After "Ja" the count below must
            // still be 0, so the document may not leave a record of its own.
            EXPECT_TRUE(document.FormClose());
        }
        EXPECT_EQ(Records(), test.Kept ? 1u : 0u);
        // A record kept by "Nein" would otherwise be offered in the next case too and make its
        // count 2 instead of 1.
        for (TOrphanedRecord& record : FindOrphanedRecords(State))
            record.Remove();
        EXPECT_TRUE(Dialogs.Messages.empty());
    }
}

TEST_F(RecoveryOfferTest, AfterAYesTheLaterRecordsWaitForTheNextStart) {
    LeaveRecord();
    Advance(60);
    LeaveRecord();
    {
        TDocument document;
        Dialogs.Answers = {TAnswer::Yes};
        EXPECT_TRUE(OfferRecovery(document, State));
        EXPECT_EQ(Dialogs.Questions.size(), 1u);
    }
    std::vector<TOrphanedRecord> left = FindOrphanedRecords(State);
    ASSERT_EQ(left.size(), 1u);
    // 4 seconds from the first LeaveRecord plus 60 make 64, the start of the second record, so the
    // older one was offered first.
    EXPECT_EQ(left[0].Info().Time, Later(64));
    // Lets go of the record found, so that the next offer can find it again.
    left.clear();
    // Declined, the records are asked about one after the other.
    LeaveRecord();
    TDocument document;
    Dialogs.Questions.clear();
    // One answer each for the record left over and the one just made.
    Dialogs.Answers = {TAnswer::No, TAnswer::No};
    EXPECT_FALSE(OfferRecovery(document, State));
    EXPECT_EQ(Dialogs.Questions.size(), 2u);
}

TEST_F(RecoveryOfferTest, TheWorkOfADocumentThatIsGoneRestoresIntoANewDocument) {
    const TLineList expected = LeaveRecord();
    // Only after LeaveRecord, which opens this file. The lines restored must therefore come from
    // the record alone.
    fs::remove(FileName);
    TDocument document;
    Dialogs.Answers = {TAnswer::Yes};
    EXPECT_TRUE(OfferRecovery(document, State));
    ASSERT_EQ(Dialogs.Questions.size(), 1u);
    EXPECT_NE(Dialogs.Questions[0].Message.find(
                  "Die Datei gibt es nicht mehr; die Arbeit wird in ein neues Dokument ohne "
                  "Namen wiederhergestellt."),
              std::string::npos);
    EXPECT_EQ(document.FileName(), "");
    EXPECT_EQ(document.DocumentLines(), expected);
    EXPECT_FALSE(fs::exists(FileName));
}

TEST_F(RecoveryOfferTest, ADamagedRecordRestoresWhatIsBeforeTheCutAndSaysSo) {
    LeaveRecord();
    std::vector<TOrphanedRecord> records = FindOrphanedRecords(State);
    ASSERT_EQ(records.size(), 1u);
    const std::string path = records[0].JournalPath();
    // The path is copied first, because the list has to be given up before the journal is changed
    // and offered.
    records.clear();
    // The last vehicle's line cut short.
    const std::string bytes = ReadFileBytes(path);
    WriteFileBytes(path, bytes.substr(0, bytes.size() - 5));
    TDocument document;
    Dialogs.Answers = {TAnswer::Yes};
    EXPECT_TRUE(OfferRecovery(document, State));
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_NE(Dialogs.Messages[0].find("der Rest konnte nicht gelesen werden."), std::string::npos)
        << Dialogs.Messages[0];
    // The first vehicle, Add(0, Left), lies before the cut and survives as 1 with the route and 0
    // against it.
    EXPECT_NE(JoinLines(document.DocumentLines()).find("Motorrad\t1\t0"), std::string::npos);
}

// No document has kept a record in the state folder here, so the search must come back empty
// without an error.
TEST_F(RecoveryOfferTest, WithoutRecordsNothingIsAsked) {
    TDocument document;
    EXPECT_FALSE(OfferRecovery(document, State));
    EXPECT_TRUE(Dialogs.Questions.empty());
}

} // namespace
