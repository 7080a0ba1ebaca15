// Sequences of what a user does with the document and the windows of its records, chosen by the
// input: each byte picks an action or an answer (tests/support/SequenceModel.h); the sequence
// ends with the input. A broken rule aborts with the steps that led to it.

#include "SequenceModel.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

class TByteChooser : public sequence_model::IChooser {
public:
    TByteChooser(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    uint32_t Pick(uint32_t count) override {
        if (next_ >= size_) {
            return 0;
        }
        return data_[next_++] % count;
    }
    bool Exhausted() const override { return next_ >= size_; }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t next_ = 0;
};

// One folder per fuzzing process, emptied before each input.
const std::filesystem::path& Folder() {
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("vm-fuzz-sequences-" + std::to_string(static_cast<long>(getpid())));
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
    std::filesystem::create_directories(Folder());
    TByteChooser chooser(data, size);
    sequence_model::TModel model(chooser, Folder(), [](const std::string& report) {
        std::fprintf(stderr, "fuzz_document_sequences: %s\n", report.c_str());
        std::abort();
    });
    // A step reads at least one byte; the cap keeps one input short.
    for (int step = 0; step < 200 && !chooser.Exhausted(); ++step)
        model.Step();
    return 0;
}
