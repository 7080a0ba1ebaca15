// Document files as lines, and the safe save of any file. Writing goes to a temporary file beside
// the target that replaces the target only once it is completely on disk, so a failed save never
// costs the previous file.

#include "files/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why a file operation failed, in the user's language. The texts of the C library follow the
// process's locale, which the program does not set, so the common causes are named here.
std::string Reason(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return "Keine Berechtigung";
    case ENOSPC:
    case EDQUOT:
        return "Kein Speicherplatz mehr auf dem Gerät";
    case ENOENT:
        return "Datei oder Verzeichnis nicht gefunden";
    case ENOTDIR:
        return "Ein Teil des Pfades ist kein Verzeichnis";
    case EISDIR:
        return "Ist ein Verzeichnis";
    case EROFS:
        return "Das Dateisystem ist nur lesbar";
    case ENAMETOOLONG:
        return "Der Dateiname ist zu lang";
    case EIO:
        return "Ein- oder Ausgabefehler";
    case EMFILE:
    case ENFILE:
        return "Zu viele offene Dateien";
    default:
        return std::strerror(error);
    }
}

std::runtime_error ReadError(const std::string& path, int error) {
    return std::runtime_error("Die Datei \"" + path +
                              "\" kann nicht gelesen werden: " + Reason(error) + ".");
}

std::runtime_error WriteError(const std::string& path, int error) {
    return std::runtime_error("Die Datei \"" + path +
                              "\" kann nicht geschrieben werden: " + Reason(error) + ".");
}

// Closes a file descriptor on every way out of a scope.
class TFileHandle {
public:
    explicit TFileHandle(int fd) : fd_(fd) {}
    ~TFileHandle() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;

    int get() const { return fd_; }
    // Closes now and tells whether the close succeeded: a late write error shows up here.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The file that a save replaces: the target of a symbolic link rather than the link itself.
std::filesystem::path ReplacedFile(const std::string& path) {
    std::error_code error;
    const std::filesystem::path target(path);
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(target, error))) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(target, error);
        if (!error)
            return resolved;
    }
    return target;
}

// The name of a temporary file of a save of `target` starts with this: a dot (hidden), the
// target's name and a dot; the process number, a dot, the attempt and ".tmp" follow.
std::string TemporaryPrefix(const std::filesystem::path& target) {
    // Built piece by piece: GCC 12 at -O3 reports a false overlap in "literal" + string.
    std::string prefix = ".";
    prefix += target.filename().string();
    prefix += '.';
    return prefix;
}

// Whether `text` is a non-empty run of decimal digits that fits a process number.
bool ProcessNumber(std::string_view text, pid_t& pid) {
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    pid = static_cast<pid_t>(std::stol(std::string(text)));
    return true;
}

// Removes the temporary files that earlier saves of `target` left behind when they were killed
// before they could clean up: files of the temporary name whose process no longer runs (or is
// this one, which saves one file at a time). A save of another running program is left alone.
void RemoveStrayTemporaries(const std::filesystem::path& target) {
    const std::string prefix = TemporaryPrefix(target);
    const std::filesystem::path directory =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::error_code error;
    std::filesystem::directory_iterator entries(directory, error);
    if (error)
        return;
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        constexpr std::string_view Suffix = ".tmp";
        if (name.size() <= prefix.size() + Suffix.size() ||
            name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - Suffix.size(), Suffix.size(), Suffix) != 0)
            continue;
        const std::string_view middle = std::string_view(name).substr(
            prefix.size(), name.size() - prefix.size() - Suffix.size());
        const std::size_t dot = middle.find('.');
        pid_t pid = 0;
        pid_t attempt = 0;
        if (dot == std::string_view::npos || !ProcessNumber(middle.substr(0, dot), pid) ||
            !ProcessNumber(middle.substr(dot + 1), attempt))
            continue;
        const bool running = pid != ::getpid() && (::kill(pid, 0) == 0 || errno == EPERM);
        if (!running && entry.is_regular_file(error))
            ::unlink(entry.path().c_str());
    }
}

// Creates a new, empty file beside the target that no other file is using.
int CreateTemporaryFile(const std::filesystem::path& target, std::filesystem::path& temporary) {
    const std::filesystem::path directory = target.parent_path();
    std::string stem = TemporaryPrefix(target);
    stem += std::to_string(::getpid());
    for (int attempt = 0; attempt < 1000; ++attempt) {
        temporary = directory / (stem + "." + std::to_string(attempt) + ".tmp");
        // Mode 0666 under the process's umask, as for any new file.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

void AdviseLargePages(void* begin, std::size_t size) {
#if defined(MADV_HUGEPAGE)
    // Only whole large pages inside the block: the pages at its ends may belong to other blocks.
    constexpr std::uintptr_t LargePage = std::uintptr_t(1) << 21;
    const auto first = (reinterpret_cast<std::uintptr_t>(begin) + LargePage - 1) & ~(LargePage - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(begin) + size) & ~(LargePage - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)size;
#endif
}

TLineList SplitLines(std::string_view bytes) {
    TLineList lines;
    // Line feeds are the common line end; counting them first sizes the list once.
    lines.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    std::size_t begin = 0; // where the current line starts
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const char c = bytes[at];
        if (c != '\r' && c != '\n')
            continue;
        lines.emplace_back(bytes.substr(begin, at - begin));
        if (c == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n')
            ++at;
        begin = at + 1;
    }
    // A line break at the very end starts no further line.
    if (begin < bytes.size())
        lines.emplace_back(bytes.substr(begin));
    return lines;
}

std::string JoinLines(const TLineList& lines) {
    std::size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    for (const std::string& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

std::string ReadFileBytes(const std::string& path) {
    TFileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0)
        throw ReadError(path, errno);
    if (S_ISDIR(status.st_mode))
        throw ReadError(path, EISDIR);
    // A regular file is read straight into a string of its size. Whatever it holds beyond that
    // size (it grew meanwhile), and any other kind of file, is read in blocks and appended.
    std::string bytes;
    if (S_ISREG(status.st_mode)) {
        bytes.reserve(static_cast<std::size_t>(status.st_size));
        AdviseLargePages(bytes.data(), bytes.capacity());
        bytes.resize(static_cast<std::size_t>(status.st_size));
    }
    std::size_t filled = 0;
    const auto readSome = [&file, &path](char* into, std::size_t size) {
        for (;;) {
            const ssize_t count = ::read(file.get(), into, size);
            if (count >= 0)
                return static_cast<std::size_t>(count);
            if (errno != EINTR)
                throw ReadError(path, errno);
        }
    };
    while (filled < bytes.size()) {
        const std::size_t count = readSome(bytes.data() + filled, bytes.size() - filled);
        if (count == 0)
            break;
        filled += count;
    }
    bytes.resize(filled);
    char block[65536];
    for (std::size_t count; (count = readSome(block, sizeof block)) > 0;)
        bytes.append(block, count);
    return bytes;
}

namespace {

// Takes bytes for the file and tells whether they were written; errno tells why not.
using TByteSink = std::function<bool(const char* data, std::size_t size)>;

// The safe save shared by documents and pictures: `produce` writes the new content through the
// sink into a temporary file beside the target, which then replaces the target. Throws the
// German write error naming `path` and the cause of the first step that failed; the target is
// then untouched and the temporary file gone.
void ReplaceFile(const std::string& path, const std::function<bool(const TByteSink&)>& produce) {
    const std::filesystem::path target = ReplacedFile(path);
    // A file that may not be written is not replaced behind its owner's back either.
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0)
        throw WriteError(path, errno);
    RemoveStrayTemporaries(target);
    std::filesystem::path temporary;
    TFileHandle file(CreateTemporaryFile(target, temporary));
    if (file.get() < 0)
        throw WriteError(path, errno);

    bool written = true;
    int error = 0; // the cause of the first step that failed
    const auto step = [&](bool succeeded) {
        if (!succeeded && written)
            error = errno;
        written = written && succeeded;
    };
    // A replaced file keeps its permissions.
    struct stat previous {};
    if (::stat(target.c_str(), &previous) == 0 && S_ISREG(previous.st_mode))
        step(::fchmod(file.get(), previous.st_mode & 07777) == 0);

    if (written) {
        const int fd = file.get();
        step(
            produce([fd](const char* data, std::size_t size) { return WriteAll(fd, data, size); }));
    }
    // On disk before it replaces the old file, or a crash could leave an empty document.
    if (written)
        step(::fsync(file.get()) == 0);
    step(file.Close());
    if (written)
        step(::rename(temporary.c_str(), target.c_str()) == 0);
    if (!written) {
        ::unlink(temporary.c_str());
        throw WriteError(path, error);
    }
    // Makes the rename itself durable; a failure here no longer puts the data at risk.
    const std::filesystem::path directory =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    TFileHandle directoryHandle(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directoryHandle.get() >= 0)
        ::fsync(directoryHandle.get());
}

} // namespace

void WriteFileBytes(const std::string& path, std::string_view bytes) {
    ReplaceFile(path, [bytes](const TByteSink& sink) { return sink(bytes.data(), bytes.size()); });
}

void WriteDocumentLines(const std::string& path, const TLineList& lines) {
    ReplaceFile(path, [&lines](const TByteSink& sink) {
        // Lines go out through a buffer of a fixed size, so saving needs no second copy of the
        // document in memory.
        constexpr std::size_t BufferSize = 1 << 16;
        std::string buffer;
        buffer.reserve(BufferSize);
        for (const std::string& line : lines) {
            if (buffer.size() + line.size() + 2 > BufferSize) {
                if (!sink(buffer.data(), buffer.size()))
                    return false;
                buffer.clear();
            }
            if (line.size() + 2 > BufferSize) {
                if (!sink(line.data(), line.size()) || !sink("\r\n", 2))
                    return false;
                continue;
            }
            buffer += line;
            buffer += "\r\n";
        }
        return sink(buffer.data(), buffer.size());
    });
}
