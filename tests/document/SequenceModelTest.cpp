// Random sequences of what a user does with the document and the windows of its records, each
// step checked against the rules of tests/support/SequenceModel.h. A failure names its seed and
// its steps, so it replays.

#include "SequenceModel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

namespace {

class TSeededChooser : public sequence_model::IChooser {
public:
    explicit TSeededChooser(uint64_t seed) : generator_(seed) {}
    uint32_t Pick(uint32_t count) override { return static_cast<uint32_t>(generator_() % count); }

private:
    std::mt19937_64 generator_;
};

class TempFolder {
public:
    TempFolder() {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        Path = std::filesystem::temp_directory_path() / ("vm-sequences-" + std::to_string(stamp));
        std::filesystem::create_directories(Path);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    std::filesystem::path Path;
};

constexpr uint64_t Sequences = 2000;
constexpr int MaximumSteps = 30;
// One sequence in this many keeps the recovery record and may crash at any step.
constexpr uint64_t RecoveryEvery = 2;

// Runs one sequence; returns the failure report, empty when every rule held.
struct TRun {
    std::string Failure;
    std::size_t Saves = 0, Points = 0, Vehicles = 0, Errors = 0, Crashes = 0, Restores = 0,
                JournalRestores = 0;
    std::map<std::string, std::set<TAnswer>> Answers;
};

// The state folder of the recovery records: in memory where the system has it, since every
// event and copy is synced to the disk.
std::filesystem::path StateFolder(const std::filesystem::path& folder) {
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error))
        return std::filesystem::path("/dev/shm") /
               ("vm-sequences-state-" + folder.parent_path().filename().string());
    return folder / "state";
}

TRun RunSequence(uint64_t seed, const std::filesystem::path& folder) {
    TRun run;
    TSeededChooser chooser(seed);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    sequence_model::TModel model(chooser, folder, [&run, seed](const std::string& report) {
        run.Failure = "seed " + std::to_string(seed) + ": " + report;
    });
    const std::filesystem::path state = StateFolder(folder);
    std::filesystem::remove_all(state);
    if (seed % RecoveryEvery == 0)
        model.KeepRecoveryRecords(state);
    const int steps = 1 + static_cast<int>(chooser.Pick(MaximumSteps));
    for (int i = 0; i < steps && model.Step(); ++i) {
    }
    run.Saves = model.Saves();
    run.Points = model.Points();
    run.Vehicles = model.Vehicles();
    run.Errors = model.Errors();
    run.Crashes = model.Crashes();
    run.Restores = model.Restores();
    run.JournalRestores = model.JournalRestores();
    run.Answers = model.Dialogs().Seen;
    std::filesystem::remove_all(state);
    return run;
}

TEST(DocumentSequenceTest, EveryRuleHoldsAfterEveryStepOfRandomSequences) {
    TempFolder temp;
    TRun total;
    std::size_t failures = 0;
    for (uint64_t seed = 1; seed <= Sequences; ++seed) {
        const TRun run = RunSequence(seed, temp.Path / "run");
        if (!run.Failure.empty() && ++failures <= 3)
            ADD_FAILURE() << run.Failure;
        total.Saves += run.Saves;
        total.Points += run.Points;
        total.Vehicles += run.Vehicles;
        total.Errors += run.Errors;
        total.Crashes += run.Crashes;
        total.Restores += run.Restores;
        total.JournalRestores += run.JournalRestores;
        for (const auto& [caption, answers] : run.Answers)
            total.Answers[caption].insert(answers.begin(), answers.end());
    }
    EXPECT_EQ(failures, 0u);
    // The sequences reach what they are meant to check.
    EXPECT_GT(total.Saves, Sequences / 4);
    EXPECT_GT(total.Points, Sequences / 20);
    EXPECT_GT(total.Vehicles, Sequences / 10);
    EXPECT_GT(total.Errors, 0u);
    // Crashes come, most of them restore from a record, and many from live changes of its
    // journal.
    EXPECT_GT(total.Restores, Sequences / RecoveryEvery / 4);
    EXPECT_GT(total.JournalRestores, Sequences / RecoveryEvery / 10);
    // Every question is answered each way: with Yes (Ignore) and declining.
    for (const char* caption :
         {"Route wählen", "Löschen", "Neu", "Öffnen", "Schließen", "Neue Messung", "Neue Zählung",
          "Ungültiger Messpunkt", "Ungültige Zeile"}) {
        const std::set<TAnswer>& answers = total.Answers[caption];
        EXPECT_GE(answers.size(), 2u) << caption;
    }
    std::printf("saves %zu, points %zu, vehicles %zu, errors %zu, crashes %zu, restores %zu "
                "(%zu with live changes)\n",
                total.Saves, total.Points, total.Vehicles, total.Errors, total.Crashes,
                total.Restores, total.JournalRestores);
}

} // namespace
