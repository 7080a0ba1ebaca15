// Document files as lines: splitting and joining, and reading and writing real files.

#include "files/SafeFile.h"

#include "DocumentLines.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One input of the splitting table: the raw bytes and the lines expected from them, without their
// line ends.
struct SplitCase {
    std::string bytes;
    TLineList lines;
};

TEST(DocumentFile, SplitLinesAtCrLfCrOrLf) {
    // A line end closes a line rather than separating two, so "a\r\n" gives one line and no empty
    // one after it, while "\r" alone gives one empty line. CR followed by LF counts once, any
    // other pairing twice: in "a\n\r" the LF ends "a" and the CR ends an empty line, and in
    // "a\r\r\n" the first CR ends "a" and the CR LF ends an empty line. Blanks and tabs stay. The
    // zero byte case passes its lengths, since a string built from the bare literal would stop at
    // the zero.
    const SplitCase cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\n", {"a", "b", "c"}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"\r", {""}},
        {"a\n\r", {"a", ""}},
        {"a\r\r\n", {"a", ""}},
        {"a\r\n\r\n", {"a", ""}},
        {"\tx \r\n y\t", {"\tx ", " y\t"}},
        {std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(SplitLines(c.bytes), c.lines) << testing::PrintToString(c.bytes);
}

// Random bytes with CR, LF and CR LF at every position split as a byte-by-byte reading of the
// rules splits them.
TEST(DocumentFile, SplitLinesAgreesWithAPlainReadingOnRandomBytes) {
    // The yardstick for SplitLines: it gathers bytes until a line end and then pushes what it has,
    // even when that is empty.
    const auto plainSplit = [](const std::string& bytes) {
        TLineList lines;
        std::string line;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] != '\r' && bytes[i] != '\n') {
                line += bytes[i];
                continue;
            }
            // The LF of a CR LF is skipped here, or it would end a second, empty line. The bound
            // is tested first because a CR may be the last byte.
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            lines.push_back(line);
            line.clear();
        }
        // A last line without a line end still counts, but nothing is added when the bytes stop
        // right after one.
        if (!line.empty())
            lines.push_back(line);
        return lines;
    };
    // A fixed start value makes each run test the same inputs, so a failure can be repeated. The
    // unsigned arithmetic below wraps around by definition.
    uint32_t random = 7;
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        // Lengths run from 0 to 79, each 25 times in the 2000 rounds.
        const int length = round % 80;
        for (int i = 0; i < length; ++i) {
            random = random * 1664525U + 1013904223U;
            // The upper half is used because the low bits of such a generator repeat after short
            // periods. 0 gives CR, 1 gives LF and 2 to 7 give 'c' to 'h', so about a quarter of
            // the bytes are line ends and neighbouring ones are frequent.
            const uint32_t pick = (random >> 16) % 8;
            bytes += pick == 0 ? '\r' : pick == 1 ? '\n' : static_cast<char>('a' + pick);
        }
        ASSERT_EQ(SplitLines(bytes), plainSplit(bytes)) << testing::PrintToString(bytes);
    }
}

// The last line gets its CR LF too. That keeps no lines ("") apart from one empty line ("\r\n"),
// and lets SplitLines give back what was joined.
TEST(DocumentFile, JoinLinesEndsEveryLineWithCrLf) {
    EXPECT_EQ(JoinLines({}), "");
    EXPECT_EQ(JoinLines({""}), "\r\n");
    EXPECT_EQ(JoinLines({"<a>", " x", "</a>"}), "<a>\r\n x\r\n</a>\r\n");
    EXPECT_EQ(SplitLines(JoinLines({"a", "", " b "})), (TLineList{"a", "", " b "}));
}

class DocumentFileOnDisk : public testing::Test {
protected:
    // The process number and the test name give each test a directory of its own, even when
    // several test processes run at once. Anything left there by an earlier run is removed first,
    // as it would falsify FileCount.
    void SetUp() override {
        directory_ = fs::temp_directory_path() /
                     ("vm-xml-test-" + std::to_string(::getpid()) + "-" +
                      testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(directory_);
        fs::create_directories(directory_);
    }
    void TearDown() override { fs::remove_all(directory_); }

    std::string Path(const std::string& name) const { return (directory_ / name).string(); }

    // Only the files a test made itself: no temporary file is left behind.
    std::size_t FileCount() const {
        // Counts the entries of the top level only, so a subdirectory counts as one whatever it
        // holds. Names that begin with a dot are included, which is what makes a leftover
        // temporary file show up.
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(directory_), {}));
    }

    fs::path directory_;
};

TEST_F(DocumentFileOnDisk, WrittenLinesReadBack) {
    const TLineList lines{"<ROUTEDATA title=\"Höhe\">", " <ROUTE>", "  A\t0\t1", " </ROUTE>",
                          "</ROUTEDATA>"};
    const std::string path = Path("Dokument.xml");
    WriteDocumentLines(path, lines);
    EXPECT_EQ(FileBytes(path), JoinLines(lines));
    EXPECT_EQ(ReadDocumentLines(path), lines);
    EXPECT_EQ(FileCount(), 1U);
}

// A save killed half-way leaves its temporary file; the next save of the same document removes
// those of processes that no longer run, and leaves every other file alone.
TEST_F(DocumentFileOnDisk, ASaveRemovesTheTemporaryFilesOfKilledSaves) {
    const std::string path = Path("Dokument.xml");
    WriteDocumentLines(path, {"alt"});
    // A process number that is surely free: a child that has ended and been reaped.
    const pid_t child = ::fork();
    // _exit ends the child at once, without running exit handlers or flushing output buffers it
    // shares by copy with the test program.
    if (child == 0)
        ::_exit(0);
    // A failed fork gives -1, and waitpid would take that as "any child". The wait itself matters
    // as well: until it is reaped, an ended child still holds its process number.
    ASSERT_GT(child, 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string dead = std::to_string(child);
    const std::string self = std::to_string(::getpid());
    const std::string alive = std::to_string(::getppid());
    // The names are a dot, the document's name, a process number, a counter and ".tmp". The test's
    // own number is among those to be removed, although this process is running.
    const std::vector<std::string> stray{".Dokument.xml." + dead + ".0.tmp",
                                         ".Dokument.xml." + dead + ".3.tmp",
                                         ".Dokument.xml." + self + ".7.tmp"};
    // The parent process stands for another program that is still saving. The last three names
    // each miss part of the pattern: no number for the process, no counter, or neither the leading
    // dot nor the ending.
    const std::vector<std::string> kept{".Dokument.xml." + alive + ".0.tmp", // still saving
                                        ".Anderes.xml." + dead + ".0.tmp",   // another document
                                        ".Dokument.xml.x.0.tmp", ".Dokument.xml." + dead + ".tmp",
                                        "Dokument.xml.bak"};
    for (const std::string& name : stray)
        std::ofstream(Path(name)) << "halb";
    for (const std::string& name : kept)
        std::ofstream(Path(name)) << "fremd";

    WriteDocumentLines(path, {"neu"});
    EXPECT_EQ(FileBytes(path), "neu\r\n");
    for (const std::string& name : stray)
        EXPECT_FALSE(fs::exists(Path(name))) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(Path(name))) << name;
    // The document and the five kept files make six, so the second save has left no temporary file
    // of its own either.
    EXPECT_EQ(FileCount(), 1U + kept.size());
}

TEST_F(DocumentFileOnDisk, NoLinesGiveAnEmptyFileAndAnEmptyFileNoLines) {
    const std::string path = Path("leer.xml");
    WriteDocumentLines(path, {});
    // No lines give zero bytes, whereas a single empty line would give the two bytes of its CR LF.
    EXPECT_EQ(fs::file_size(path), 0U);
    EXPECT_TRUE(ReadDocumentLines(path).empty());
}

TEST_F(DocumentFileOnDisk, WritingReplacesTheContentAndKeepsThePermissions) {
    // The block around the stream closes it, so the old content is on disk before the save starts.
    // It is longer than the new one, so a remainder would be noticed.
    const std::string path = Path("alt.xml");
    { std::ofstream(path) << "alter, längerer Inhalt\r\nzweite Zeile\r\n"; }
    ::chmod(path.c_str(), 0640);
    WriteDocumentLines(path, {"neu"});
    EXPECT_EQ(FileBytes(path), "neu\r\n");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(status.st_mode & 0777, 0640U);
    EXPECT_EQ(FileCount(), 1U);
}

TEST_F(DocumentFileOnDisk, WritingThroughASymbolicLinkReplacesItsTarget) {
    const std::string target = Path("ziel.xml");
    const std::string link = Path("verweis.xml");
    { std::ofstream(target) << "alt\r\n"; }
    fs::create_symlink(target, link);
    WriteDocumentLines(link, {"neu"});
    // Replacing the path as given would turn the link into a regular file and leave the target
    // with its old content.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(FileBytes(target), "neu\r\n");
    EXPECT_EQ(FileCount(), 2U);
}

TEST_F(DocumentFileOnDisk, AFailedWriteLeavesNoTraceAndReportsTheNameAndTheReason) {
    const std::string missingDirectory = Path("fehlt/Dokument.xml");
    // The directory "fehlt" is never made, so no file can be created in it. FAIL leaves the test
    // at once, while ADD_FAILURE further down lets the remaining checks run.
    try {
        WriteDocumentLines(missingDirectory, {"x"});
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        // EXPECT_STREQ compares the texts; EXPECT_EQ on two char pointers would compare addresses.
        EXPECT_STREQ(error.what(), ("Die Datei \"" + missingDirectory +
                                    "\" kann nicht geschrieben werden: Datei oder Verzeichnis "
                                    "nicht gefunden.")
                                       .c_str());
    }

    // The last step fails (a directory cannot be replaced by a file): what was there stays, and
    // the temporary file is gone.
    const std::string directory = Path("Ordner");
    fs::create_directory(directory);
    { std::ofstream(directory + "/darin") << "bleibt"; }
    try {
        WriteDocumentLines(directory, {"x"});
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), ("Die Datei \"" + directory +
                                    "\" kann nicht geschrieben werden: Ist ein Verzeichnis.")
                                       .c_str());
    }
    EXPECT_EQ(FileBytes(directory + "/darin"), "bleibt");
    // Only "Ordner" is counted: the first attempt must not have made "fehlt", and the second must
    // have left nothing beside the directory.
    EXPECT_EQ(FileCount(), 1U);
}

TEST_F(DocumentFileOnDisk, BytesAreWrittenAsTheyAreAndReplaceTheOldFile) {
    // No line ends are added or changed, and a zero byte is a byte like any other.
    constexpr char Data[] = "\x89PNG\r\n\x1a\n\0\r\rEnde";
    // sizeof also counts the zero that ends the literal, hence the 1 less. A length found by
    // searching for a zero would stop at the one inside the data.
    const std::string bytes(Data, sizeof Data - 1);
    ASSERT_EQ(bytes.size(), 15U);
    const std::string path = Path("Bild.png");
    { std::ofstream(path) << "ein altes, längeres Bild, das ganz ersetzt wird"; }
    ::chmod(path.c_str(), 0600);
    WriteFileBytes(path, bytes);
    EXPECT_EQ(FileBytes(path), bytes);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600U);

    // Empty content leaves an empty file in place rather than removing it.
    WriteFileBytes(path, "");
    EXPECT_EQ(fs::file_size(path), 0U);
    EXPECT_EQ(FileCount(), 1U);
}

// Both writers share the safe save: the same German messages, and a failure leaves what was
// at the target and no temporary file.
TEST_F(DocumentFileOnDisk, BothWritersFailAlikeAndLeaveTheTargetAsItWas) {
    const std::string directory = Path("Ordner");
    fs::create_directory(directory);
    { std::ofstream(directory + "/darin") << "bleibt"; }
    const std::pair<std::string, std::string> cases[] = {
        {Path("fehlt/Bild.svg"), "Datei oder Verzeichnis nicht gefunden"},
        {directory, "Ist ein Verzeichnis"},
    };
    // The lambdas give both writers the same signature, so each runs against both failing paths,
    // four attempts in all.
    const std::pair<const char*, std::function<void(const std::string&)>> writers[] = {
        {"bytes", [](const std::string& path) { WriteFileBytes(path, "<svg/>"); }},
        {"lines", [](const std::string& path) { WriteDocumentLines(path, {"<svg/>"}); }},
    };
    for (const auto& [writer, write] : writers) {
        for (const auto& [path, reason] : cases) {
            try {
                write(path);
                ADD_FAILURE() << writer << ": no error for " << path;
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), ("Die Datei \"" + path +
                                            "\" kann nicht geschrieben werden: " + reason + ".")
                                               .c_str())
                    << writer;
            }
        }
        // Checked after each writer, so that a failure names the one that caused it.
        EXPECT_EQ(FileBytes(directory + "/darin"), "bleibt") << writer;
        EXPECT_EQ(FileCount(), 1U) << writer;
    }
}

// A file is read in one go into a string of its size: its bytes as they are, and a file whose
// size the system does not tell beforehand (those under /proc say 0) to its end all the same.
TEST_F(DocumentFileOnDisk, FileBytesAreReadAsTheyAre) {
    constexpr char Data[] = "a\r\nb\rc\n\0\xff\r\r\n";
    const std::string bytes(Data, sizeof Data - 1);
    const std::string path = Path("Bytes.xml");
    WriteFileBytes(path, bytes);
    EXPECT_EQ(ReadFileBytes(path), bytes);
    // These bytes split into five lines: "a", "b", "c", the zero byte with \xff, and an empty one
    // between the lone CR and the CR LF.
    EXPECT_EQ(ReadDocumentLines(path), SplitLines(bytes));
    WriteFileBytes(path, "");
    EXPECT_EQ(ReadFileBytes(path), "");

    const std::string status = ReadFileBytes("/proc/self/status");
    // The beginning, a line further on and the final line end are checked, so a read that trusted
    // the reported size or stopped early would fail.
    EXPECT_TRUE(status.starts_with("Name:")) << status;
    EXPECT_NE(status.find("\nPid:"), std::string::npos);
    EXPECT_TRUE(status.ends_with("\n"));
}

TEST_F(DocumentFileOnDisk, ReadingAMissingFileOrADirectoryReportsTheNameAndTheReason) {
    // On Linux a directory can be opened for reading and only the read fails, so checking the open
    // alone would miss the second case.
    const std::pair<std::string, std::string> cases[] = {
        {Path("fehlt.xml"), "Datei oder Verzeichnis nicht gefunden"},
        {directory_.string(), "Ist ein Verzeichnis"}};
    for (const auto& [path, reason] : cases) {
        const std::string message =
            "Die Datei \"" + path + "\" kann nicht gelesen werden: " + reason + ".";
        try {
            ReadDocumentLines(path);
            ADD_FAILURE() << "no error for " << path;
        } catch (const std::runtime_error& error) {
            // One side is a std::string here, so EXPECT_EQ compares the texts.
            EXPECT_EQ(error.what(), message);
        }
        try {
            ReadFileBytes(path);
            ADD_FAILURE() << "no error for " << path;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

} // namespace
