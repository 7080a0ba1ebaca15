#include "recovery/RecoveryRecord.h"

#include "KillChild.h"
#include "RecoveryTestDocument.h"

#include "files/SafeFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace recovery_test;

constexpr int Kills = 200;
// The most events a child is let acknowledge before it is killed.
constexpr int MostAcknowledged = 12;

// The child: a count started and vehicles counted one after the other, each acknowledged
// through the pipe (its number as one byte) once Append has returned.
[[noreturn]] void CountUntilKilled(const std::string& state, const std::string& document,
                                   int acknowledgements) {
    TRecoveryJournal journal(state, document);
    TCountRecord count;
    count.StartCount(T0);
    journal.Append(CountStartEvent(CountPlace, count), T0);
    for (uint8_t i = 1;; ++i) {
        const double now = Later(i);
        count.CountVehicleAt(i % TCountRecord::ClassCount, i % 2 == 0, now);
        journal.Append(
            VehicleEvent(CountPlace, count, i % TCountRecord::ClassCount, i % 2 == 0, now), T0);
        if (::write(acknowledgements, &i, 1) != 1)
            ::_exit(1);
        if (i == 250)
            for (;;)
                ::pause();
    }
}

TEST(RecoveryKill, EveryAcknowledgedEventSurvivesAKill) {
    TScratchFolder folder;
    const std::string document = folder / "Zaehlung.xml";
    TRecords records;
    Initial(records);
    WriteDocumentLines(document, DocumentLines(records));
    // The counts the restored record may hold: after the start (0) and after each vehicle.
    struct TExpected {
        std::array<int32_t, TCountRecord::EntryCount> Counts;
        std::vector<TCountMoment> Moments;
    };
    TCountRecord live;
    live.StartCount(T0);
    const std::string startTitle = live.Title();
    std::vector<TExpected> expected = {{live.Counts, *live.Moments}};
    for (uint8_t i = 1; i <= 250; ++i) {
        live.CountVehicleAt(i % TCountRecord::ClassCount, i % 2 == 0, Later(i));
        expected.push_back({live.Counts, *live.Moments});
    }

    std::mt19937 random(20240517);
    int killedBeforeStart = 0;
    for (int kill = 0; kill < Kills; ++kill) {
        const std::string state = folder / ("state" + std::to_string(kill));
        // Wait for a random number of acknowledgements, then for a random moment more.
        const int wanted = std::uniform_int_distribution<int>(0, MostAcknowledged)(random);
        const int pause = std::uniform_int_distribution<int>(0, 1500)(random);
        const int acknowledged = KillChildAfter(
            [&](int report) { CountUntilKilled(state, document, report); }, wanted, pause);

        std::vector<TOrphanedRecord> orphans = FindOrphanedRecords(state);
        if (orphans.empty()) {
            // Killed before the record began: nothing was acknowledged.
            ASSERT_EQ(acknowledged, 0) << kill;
            ++killedBeforeStart;
            continue;
        }
        ASSERT_EQ(orphans.size(), 1u) << kill;
        const TRecoveredDocument restored = orphans[0].Restore();
        TRecords restoredRecords;
        const std::string joined = JoinLines(restored.Lines);
        XML::TNodes nodes = XML::Parse(restored.Lines, [](const std::string&) {});
        ASSERT_EQ(nodes.size(), 1u) << joined;
        const XML::TElement& route = dynamic_cast<const XML::TElement&>(*nodes[0]);
        const XML::TElement* list = route.FindChild(DocumentLayout::CountListElement, 0);
        ASSERT_NE(list, nullptr);
        const XML::TElement* element = list->FindChild(DocumentLayout::CountElement, 0);
        ASSERT_NE(element, nullptr);
        restoredRecords.Count.LoadFromXML(*element);
        const TCountRecord& count = restoredRecords.Count;
        if (count.Title() != startTitle) {
            // The start itself was being written: the count of the file stays.
            ASSERT_EQ(acknowledged, 0) << kill;
            EXPECT_EQ(restored.Lines, DocumentLines(records)) << kill;
            continue;
        }
        // Every acknowledged event, and at most the one being written besides.
        ASSERT_TRUE(count.Moments) << kill;
        const std::size_t vehicles = count.Moments->size();
        EXPECT_GE(vehicles, static_cast<std::size_t>(acknowledged)) << kill;
        EXPECT_LE(vehicles, static_cast<std::size_t>(acknowledged) + 1) << kill;
        ASSERT_LT(vehicles, expected.size());
        EXPECT_EQ(*count.Moments, expected[vehicles].Moments) << kill;
        EXPECT_EQ(count.Counts, expected[vehicles].Counts) << kill;
        orphans[0].Remove();
    }
    // Most children were killed while they counted.
    EXPECT_LT(killedBeforeStart, Kills / 2);
}

} // namespace
