// The document's recovery record against a kill: a child process counts and records through
// the windows' logics of a real document, acknowledging each vehicle and point once the logic
// has returned, and is killed with SIGKILL at a random moment. Whatever was acknowledged is
// restored, and at most the event being taken besides. (The kill test of the journal itself is
// tests/recovery/RecoveryKillTest.cpp.)

#include "KillChild.h"
#include "RecoveryTestWindows.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace recovery_test;

constexpr int Kills = 200;
constexpr int MostAcknowledged = 10;
constexpr uint8_t LastStep = 250;

int32_t VehicleClass(int step) {
    return step % TCountRecord::ClassCount;
}
TArrow Arrow(int step) {
    return step % 2 == 0 ? TArrow::Right : TArrow::Left;
}
std::string Speed(int step) {
    return std::to_string(30 + step % 40);
}

// The child: a recording started at waypoint A and a count started, then in each step one
// vehicle and one typed speed, acknowledged through the pipe (the step as one byte).
[[noreturn]] void WorkUntilKilled(TRecoveryBench& bench, const std::string& state,
                                  int acknowledgements) {
    auto document = std::make_unique<TDocument>();
    document->SetRecoveryFolder(state);
    document->OpenFile(bench.FileName);
    document->ChooseItem(0);
    MeasurementWindowLogic& recording = TRecoveryBench::MeasurementLogic(*document);
    recording.Start();
    recording.ReachPos("40");
    CountingWindowLogic& count = TRecoveryBench::CountLogic(*document);
    count.StartStop();
    for (uint8_t step = 1;; ++step) {
        bench.Clock.Time = Later(step);
        count.Add(VehicleClass(step), Arrow(step));
        recording.Add(TKey::Enter, Speed(step));
        if (::write(acknowledgements, &step, 1) != 1)
            ::_exit(1);
        if (step == LastStep)
            for (;;)
                ::pause();
    }
}

TEST(DocumentRecoveryKill, EveryAcknowledgedVehicleAndPointSurvivesAKill) {
    TRecoveryBench bench;
    // The moments the count may hold: of the vehicles in order.
    TCountRecord live;
    live.StartCount(T0);
    for (int step = 1; step <= LastStep; ++step)
        live.CountVehicleAt(VehicleClass(step), Arrow(step) == TArrow::Left, Later(step));

    std::mt19937 random(20240518);
    int restoredSome = 0;
    for (int kill = 0; kill < Kills; ++kill) {
        SCOPED_TRACE(kill);
        const std::string state = bench.Folder / ("state" + std::to_string(kill));
        const int wanted = std::uniform_int_distribution<int>(0, MostAcknowledged)(random);
        const int pause = std::uniform_int_distribution<int>(0, 3000)(random);
        const int acknowledged = KillChildAfter(
            [&](int report) { WorkUntilKilled(bench, state, report); }, wanted, pause);

        std::vector<TOrphanedRecord> orphans = FindOrphanedRecords(state);
        if (orphans.empty()) {
            // Killed before the first change was taken.
            ASSERT_EQ(acknowledged, 0);
            continue;
        }
        ASSERT_EQ(orphans.size(), 1u);
        const TRecoveredDocument restored = orphans[0].Restore();
        TDocument document;
        document.OpenLines(restored.Lines);
        document.ChooseItem(0);
        const auto& count = dynamic_cast<const TCountRecord&>(*document.Zaehlungen.Items()[0]);
        const auto& measurement =
            dynamic_cast<const TMeasurementRecord&>(*document.Messungen.Items()[0]);
        if (!count.Moments) {
            // The count's start was being taken: the count of the file stays.
            ASSERT_EQ(acknowledged, 0);
            continue;
        }
        ++restoredSome;
        // Every step acknowledged, and at most the vehicle and the point of the next one.
        const auto vehicles = static_cast<int>(count.Moments->size());
        ASSERT_FALSE(measurement.Points.empty());
        const int speeds = static_cast<int>(measurement.Points.size()) - 1;
        EXPECT_TRUE(
            (vehicles == acknowledged && speeds == acknowledged) ||
            (vehicles == acknowledged + 1 && speeds <= acknowledged + 1 && speeds >= acknowledged))
            << vehicles << " vehicles, " << speeds << " speeds, " << acknowledged
            << " acknowledged";
        EXPECT_TRUE(
            std::equal(count.Moments->begin(), count.Moments->end(), live.Moments->begin()));
        EXPECT_EQ(count.Total(), vehicles);
        EXPECT_EQ(measurement.Points[0].Name, "A");
        for (int k = 1; k <= speeds; ++k)
            EXPECT_EQ(measurement.Points[static_cast<std::size_t>(k)].Speed,
                      SpeedFromKilometresPerHour(30 + k % 40))
                << k;
        orphans[0].Remove();
    }
    EXPECT_GT(restoredSome, Kills / 2);
}

} // namespace
