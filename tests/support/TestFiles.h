#pragma once

// Files in tests: reading and writing bytes, and comparing an output with its golden file.
//
// Golden files hold the expected output of a whole command, document or export byte for byte.
// After an intended change of such an output, run the tests once with the environment variable
//   VM_REGENERATE_GOLDEN=1
// set: every comparison through ExpectMatchesGolden then writes the actual output over its
// golden file (and passes). Review the difference with git before committing it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

// The bytes of a file; empty when it cannot be read.
inline std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Writes the bytes as the whole file.
inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Whether this run regenerates the golden files (VM_REGENERATE_GOLDEN=1).
inline bool RegeneratingGolden() {
    const char* value = std::getenv("VM_REGENERATE_GOLDEN");
    return value != nullptr && std::string_view(value) == "1";
}

// Expects `actual` to be the bytes of the golden file; when regenerating, writes it there first.
inline void ExpectMatchesGolden(std::string_view actual, const std::filesystem::path& golden) {
    if (RegeneratingGolden())
        WriteBytes(golden, actual);
    EXPECT_EQ(actual, FileBytes(golden)) << "golden file " << golden.string();
}
