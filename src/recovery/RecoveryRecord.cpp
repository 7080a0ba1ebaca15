#include "recovery/RecoveryRecord.h"

#include "files/SafeFile.h"
#include "foundation/DocumentLayout.h"
#include "xml/XmlNodeCast.h"
#include "xml/XmlTree.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view JournalSuffix = ".journal";
constexpr std::string_view CopySuffix = ".copy";
// The first field of a journal's header and of a copy's first line, and the journal's version.
constexpr std::string_view JournalMark = "VERKEHRSMESSUNG-JOURNAL";
constexpr std::string_view JournalVersion = "1";
constexpr std::string_view CopyMark = "VERKEHRSMESSUNG-KOPIE";
// The line that notes a save about to be written: the target's path, and the size and hash of
// the bytes it will hold.
constexpr std::string_view SaveMark = "SPEICHERN";

std::string SystemReason(int error) {
    return std::strerror(error);
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string CopyPathOf(const std::string& journalPath) {
    return journalPath.substr(0, journalPath.size() - JournalSuffix.size()) +
           std::string(CopySuffix);
}

// Writes every byte, going on after a short write; false with errno set on an error.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// A name no other record of this or another process has: the process, the time in
// nanoseconds and a counter.
std::string NewRecordName() {
    static uint64_t counter = 0;
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    return std::to_string(::getpid()) + "-" + std::to_string(nanoseconds) + "-" +
           std::to_string(++counter);
}

// What tells a version of the document's file from another: its size and the time of its last
// change, to the nanosecond; "-" when there is no such file.
std::string FileStamp(const std::string& path) {
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return "-";
    return std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) + "." +
           std::to_string(status.st_mtim.tv_nsec);
}

// The size and hash of a file's bytes, which tells the file a save wrote. The hash is the
// standard library's, the same within one build of the program: a record read by another
// build is simply applied, as before.
std::string ContentStamp(std::string_view bytes) {
    return std::to_string(bytes.size()) + ":" +
           std::to_string(std::hash<std::string_view>{}(bytes));
}

std::string HeaderLine(const std::string& documentPath, double now) {
    std::string payload(JournalMark);
    for (const std::string& field :
         {std::string(JournalVersion), RecoveryText::Escape(documentPath),
          std::to_string(::getpid()), RecoveryText::DoubleBits(now), FileStamp(documentPath)}) {
        payload += '\t';
        payload += field;
    }
    return RecoveryText::Sealed(payload);
}

// The header's fields, and the stamp of the document's file when the record began.
struct THeader {
    TRecoveryInfo Info;
    std::string DocumentStamp;
};

std::optional<THeader> ReadHeader(std::string_view line) {
    const std::optional<std::string_view> payload = RecoveryText::Unsealed(line);
    if (!payload)
        return std::nullopt;
    const std::vector<std::string_view> fields = RecoveryText::SplitTabs(*payload);
    if (fields.size() != 6 || fields[0] != JournalMark || fields[1] != JournalVersion)
        return std::nullopt;
    std::optional<std::string> path = RecoveryText::Unescape(fields[2]);
    const std::optional<double> time = RecoveryText::ParseDoubleBits(fields[4]);
    char* end = nullptr;
    const std::string process(fields[3]);
    const long long pid = std::strtoll(process.c_str(), &end, 10);
    if (!path || !time || process.empty() || *end != '\0')
        return std::nullopt;
    return THeader{TRecoveryInfo{std::move(*path), pid, *time}, std::string(fields[5])};
}

// A journal as read: the header, the events in order with their sequence numbers, and the
// number of the first line that could not be read (0 when every line could).
struct TJournalText {
    std::optional<THeader> Header;
    // The last save the record noted, when no event follows it: the target's path and the stamp
    // of what it writes.
    std::optional<std::pair<std::string, std::string>> LastSave;
    std::vector<std::pair<uint64_t, TRecoveryEvent>> Events;
    std::size_t DamagedLine = 0;
};

TJournalText ReadJournal(std::string_view bytes) {
    TJournalText journal;
    std::size_t begin = 0;
    for (std::size_t number = 1; begin < bytes.size(); ++number) {
        const std::size_t end = bytes.find('\n', begin);
        // A line is complete only with its line end: the last event may have been cut short.
        if (end == std::string_view::npos) {
            journal.DamagedLine = number;
            return journal;
        }
        const std::string_view line = bytes.substr(begin, end - begin);
        begin = end + 1;
        if (number == 1) {
            journal.Header = ReadHeader(line);
            if (!journal.Header) {
                journal.DamagedLine = number;
                return journal;
            }
            continue;
        }
        if (const std::optional<std::string_view> payload = RecoveryText::Unsealed(line)) {
            const std::vector<std::string_view> fields = RecoveryText::SplitTabs(*payload);
            if (fields.size() == 3 && fields[0] == SaveMark) {
                if (std::optional<std::string> path = RecoveryText::Unescape(fields[1])) {
                    journal.LastSave.emplace(std::move(*path), std::string(fields[2]));
                    continue;
                }
            }
        }
        uint64_t sequence = 0;
        std::optional<TRecoveryEvent> event = ReadEventLine(line, sequence);
        if (!event) {
            journal.DamagedLine = number;
            return journal;
        }
        journal.Events.emplace_back(sequence, std::move(*event));
        // Work after a save is not in its file, whatever the file holds.
        journal.LastSave.reset();
    }
    return journal;
}

// The k-th child element of an element, as the index of its node; nothing when it has fewer.
std::optional<std::size_t> ChildElementNode(const XML::TElement& element, std::size_t k) {
    std::size_t seen = 0;
    for (std::size_t node = 0; node < element.children.size(); ++node) {
        if (!AsElement(element.children[node]))
            continue;
        if (seen++ == k)
            return node;
    }
    return std::nullopt;
}

std::size_t ChildElementCount(const XML::TElement& element) {
    return static_cast<std::size_t>(
        std::count_if(element.children.begin(), element.children.end(),
                      [](const std::unique_ptr<XML::TNode>& node) { return AsElement(node); }));
}

// A record of the restored document that events changed, live while they are applied.
struct TTouchedRecord {
    bool Count = false;
    TRecordPlace Place;
    XML::TElement* List = nullptr;
    std::size_t Node = 0;
    std::unique_ptr<TCountRecord> CountRecord;
    std::unique_ptr<TMeasurementRecord> MeasurementRecord;
    bool Running = false;
    // An event was applied to it.
    bool Changed = false;
    // A count: the moment of its last event that has one (its start or a vehicle) since the
    // fields were last applied; a count still running is stopped there.
    std::optional<double> LastMoment;

    TRecordItem& Item() const {
        return Count ? static_cast<TRecordItem&>(*CountRecord)
                     : static_cast<TRecordItem&>(*MeasurementRecord);
    }
};

// The events applied to the routes of a document, record by record.
class TRestorer {
public:
    explicit TRestorer(std::vector<std::unique_ptr<XML::TElement>>& routes) : routes_(routes) {}

    void Apply(const TRecoveryEvent& event) {
        TTouchedRecord* record = Find(event);
        if (!record || !TitleMatches(*record, event)) {
            ++unplaced_;
            return;
        }
        if (record->Count)
            ApplyEvent(event, *record->CountRecord);
        else
            ApplyEvent(event, *record->MeasurementRecord);
        record->Running = !event.Stops();
        record->Changed = true;
        if (event.Kind == TRecoveryEvent::TKind::CountStart ||
            event.Kind == TRecoveryEvent::TKind::Vehicle)
            record->LastMoment = event.Now;
        else if (event.Kind == TRecoveryEvent::TKind::CountApplied)
            record->LastMoment.reset();
    }

    // Writes the changed records into their elements; returns what they hold, as phrases.
    std::vector<std::string> Finish() {
        std::vector<std::string> phrases;
        for (TTouchedRecord& record : touched_) {
            if (!record.Changed)
                continue;
            // A count that ran when its program went ends at its last event, as if stopped
            // there: as a save then would have written it, its duration covers every vehicle.
            if (record.Count && record.Running && record.LastMoment) {
                try {
                    record.CountRecord->CountUntil(*record.LastMoment);
                } catch (const std::exception&) {
                }
            }
            std::unique_ptr<XML::TElement> element = record.Item().SaveToXML();
            element->parent = record.List;
            record.List->children[record.Node] = std::move(element);
            const std::string title = "„" + record.Item().Title() + "“";
            if (record.Count) {
                const int64_t total = record.CountRecord->Total();
                phrases.push_back((record.Running ? "die laufende Zählung " : "die Zählung ") +
                                  title + " mit " + std::to_string(total) +
                                  (total == 1 ? " Fahrzeug" : " Fahrzeugen"));
            } else {
                const std::size_t points = record.MeasurementRecord->Points.size();
                phrases.push_back("die Aufzeichnung der Messung " + title + " mit " +
                                  std::to_string(points) + (points == 1 ? " Punkt" : " Punkten"));
            }
        }
        return phrases;
    }

    std::size_t Unplaced() const { return unplaced_; }

private:
    static bool TitleMatches(const TTouchedRecord& record, const TRecoveryEvent& event) {
        // A start gives the record its work anew, and so does an apply of a count's fields
        // (its start and title among them); the first point of a recording dates it.
        if (event.Starts() || event.Kind == TRecoveryEvent::TKind::CountApplied)
            return true;
        if (event.Kind == TRecoveryEvent::TKind::Point && record.MeasurementRecord->Points.empty())
            return true;
        return record.Item().Title() == event.Title;
    }

    TTouchedRecord* Find(const TRecoveryEvent& event) {
        const bool count = event.OfCount();
        for (TTouchedRecord& record : touched_)
            if (record.Count == count && record.Place == event.Place)
                return &record;
        if (event.Place.Route >= routes_.size())
            return nullptr;
        XML::TElement& route = *routes_[event.Place.Route];
        const char* listName =
            count ? DocumentLayout::CountListElement : DocumentLayout::MeasurementListElement;
        XML::TElement* list = route.FindChild(listName, 0);
        // A record added since the copy was written, and started at once, is new to the copy.
        if (!list && event.Starts() && event.Place.Record == 0) {
            list = route.AppendChild(XML::TElement::Create());
            list->name = listName;
        }
        if (!list)
            return nullptr;
        std::optional<std::size_t> node = ChildElementNode(*list, event.Place.Record);
        if (!node && event.Starts() && event.Place.Record == ChildElementCount(*list)) {
            // The element of a record as the list adds it.
            list->AppendChild(count ? TCountRecord().SaveToXML()
                                    : TMeasurementRecord().SaveToXML());
            node = list->children.size() - 1;
        }
        if (!node)
            return nullptr;
        TTouchedRecord record;
        record.Count = count;
        record.Place = event.Place;
        record.List = list;
        record.Node = *node;
        const XML::TElement& element = *AsElement(list->children[*node]);
        try {
            if (count) {
                record.CountRecord = std::make_unique<TCountRecord>();
                record.CountRecord->LoadFromXML(element);
            } else {
                record.MeasurementRecord = std::make_unique<TMeasurementRecord>();
                record.MeasurementRecord->LoadFromXML(element);
            }
        } catch (const std::exception&) {
            // A record the program cannot read takes no events; it stays as it is.
            return nullptr;
        }
        touched_.push_back(std::move(record));
        return &touched_.back();
    }

    std::vector<std::unique_ptr<XML::TElement>>& routes_;
    std::vector<TTouchedRecord> touched_;
    std::size_t unplaced_ = 0;
};

} // namespace

std::string RecoveryFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    fs::path base;
    if (state && *state && fs::path(state).is_absolute()) {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && *home ? home : "/") / ".local" / "state";
    }
    return (base / "verkehrsmessung").string();
}

TRecoveryJournal::TRecoveryJournal(std::string folder, std::string documentPath)
    : folder_(std::move(folder)), documentPath_(std::move(documentPath)) {}

TRecoveryJournal::~TRecoveryJournal() {
    Close();
}

std::string TRecoveryJournal::CopyPath() const {
    return journalPath_.empty() ? std::string() : CopyPathOf(journalPath_);
}

void TRecoveryJournal::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void TRecoveryJournal::Fail(const std::string& reason) {
    // The record keeps its lock: what it holds so far is not offered while this program runs.
    failed_ = true;
    throw TRecoveryError("Die Wiederherstellungsdaten können nicht geschrieben werden: " + reason +
                         "; die Arbeit wird ohne Wiederherstellung fortgesetzt.");
}

void TRecoveryJournal::Begin(double now) {
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error)
        Fail(folder_ + ": " + error.message());
    const std::string name = NewRecordName();
    const std::string temporary = (fs::path(folder_) / ("." + name + ".journal.tmp")).string();
    const std::string journal = (fs::path(folder_) / (name + std::string(JournalSuffix))).string();
    // The journal is locked and has its header before it takes its name, so no other program
    // ever finds it unlocked or without a header.
    const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        Fail(temporary + ": " + SystemReason(errno));
    const std::string header = HeaderLine(documentPath_, now) + "\n";
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !WriteAll(fd, header) || ::fdatasync(fd) != 0 ||
        ::rename(temporary.c_str(), journal.c_str()) != 0 || !SyncFolder(folder_)) {
        const int reason = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        Fail(journal + ": " + SystemReason(reason));
    }
    fd_ = fd;
    journalPath_ = journal;
    sequence_ = 0;
    lastCopy_.reset();
}

void TRecoveryJournal::Append(const TRecoveryEvent& event, double now) {
    if (failed_)
        return;
    if (fd_ < 0)
        Begin(now);
    const std::string line = EventLine(sequence_ + 1, event) + "\n";
    if (!WriteAll(fd_, line) || ::fdatasync(fd_) != 0)
        Fail(journalPath_ + ": " + SystemReason(errno));
    ++sequence_;
}

void TRecoveryJournal::NoteSave(const std::string& documentPath, std::string_view bytes) {
    if (failed_ || fd_ < 0)
        return;
    const std::string line =
        RecoveryText::Sealed(std::string(SaveMark) + "\t" + RecoveryText::Escape(documentPath) +
                             "\t" + ContentStamp(bytes)) +
        "\n";
    if (!WriteAll(fd_, line) || ::fdatasync(fd_) != 0)
        Fail(journalPath_ + ": " + SystemReason(errno));
}

void TRecoveryJournal::WriteCopy(const TLineList& documentLines, double now,
                                 std::chrono::steady_clock::time_point at) {
    if (failed_)
        return;
    if (fd_ < 0)
        Begin(now);
    TLineList lines;
    lines.reserve(documentLines.size() + 1);
    lines.push_back(std::string(CopyMark) + "\t" + std::to_string(sequence_));
    lines.insert(lines.end(), documentLines.begin(), documentLines.end());
    try {
        WriteDocumentLines(CopyPath(), lines);
    } catch (const std::exception& failure) {
        Fail(failure.what());
    }
    lastCopy_ = at;
}

bool TRecoveryJournal::CopyDue(std::chrono::steady_clock::time_point at) const {
    return !lastCopy_ || at - *lastCopy_ >= CopyInterval;
}

std::optional<std::chrono::steady_clock::time_point> TRecoveryJournal::CopyDueAt() const {
    if (!lastCopy_)
        return std::nullopt;
    return *lastCopy_ + CopyInterval;
}

void TRecoveryJournal::Discard(const std::string& documentPath) {
    if (fd_ >= 0) {
        // The journal goes first: a copy without its journal is never offered.
        ::unlink(journalPath_.c_str());
        ::unlink(CopyPath().c_str());
        // Once the save has returned, the record must not come back after a crash and offer
        // what the file holds already.
        SyncFolder(folder_);
        Close();
    }
    journalPath_.clear();
    documentPath_ = documentPath;
    sequence_ = 0;
    lastCopy_.reset();
}

TOrphanedRecord::TOrphanedRecord(int fd, std::string journalPath, TRecoveryInfo info)
    : fd_(fd), journalPath_(std::move(journalPath)), info_(std::move(info)) {}

TOrphanedRecord::TOrphanedRecord(TOrphanedRecord&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), journalPath_(std::move(other.journalPath_)),
      info_(std::move(other.info_)) {}

TOrphanedRecord& TOrphanedRecord::operator=(TOrphanedRecord&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        journalPath_ = std::move(other.journalPath_);
        info_ = std::move(other.info_);
    }
    return *this;
}

TOrphanedRecord::~TOrphanedRecord() {
    if (fd_ >= 0)
        ::close(fd_);
}

void TOrphanedRecord::Remove() {
    if (::unlink(journalPath_.c_str()) != 0 && errno != ENOENT)
        throw TRecoveryError("Die Wiederherstellungsdaten „" + journalPath_ +
                             "“ können nicht gelöscht werden: " + SystemReason(errno));
    ::unlink(CopyPathOf(journalPath_).c_str());
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

TRecoveredDocument TOrphanedRecord::Restore() const {
    TRecoveredDocument restored;
    const TJournalText journal = ReadJournal(ReadFileBytes(journalPath_));
    // A save noted whose file holds what it was to write: the program died after the save and
    // before the record went. Its work is in that file; nothing is restored.
    if (journal.LastSave) {
        std::error_code error;
        const std::string& target = journal.LastSave->first;
        if (!target.empty() && fs::is_regular_file(target, error) &&
            ContentStamp(ReadFileBytes(target)) == journal.LastSave->second)
            return restored;
    }

    // The base: the copy, else the document's file.
    TLineList base;
    uint64_t copied = 0;
    bool copy = false;
    std::error_code error;
    const std::string copyPath = CopyPathOf(journalPath_);
    if (fs::exists(copyPath, error)) {
        TLineList lines = SplitLines(ReadFileBytes(copyPath));
        const std::vector<std::string_view> first = lines.empty()
                                                        ? std::vector<std::string_view>()
                                                        : RecoveryText::SplitTabs(lines.front());
        char* end = nullptr;
        const std::string number = first.size() == 2 ? std::string(first[1]) : std::string();
        const unsigned long long sequence = std::strtoull(number.c_str(), &end, 10);
        if (first.size() == 2 && first[0] == CopyMark && !number.empty() && *end == '\0') {
            copy = true;
            copied = sequence;
            base.assign(std::make_move_iterator(lines.begin() + 1),
                        std::make_move_iterator(lines.end()));
        } else {
            restored.Faults.push_back("Die Wiederherstellungskopie konnte nicht gelesen werden.");
        }
    }
    const std::string& documentPath = info_.DocumentPath;
    const bool documentExists = !documentPath.empty() && fs::is_regular_file(documentPath, error);
    if (!copy && documentExists) {
        base = SplitLines(ReadFileBytes(documentPath));
        // The events continue the file as it was when the record began; a file saved or
        // changed since may hold some of them already.
        if (journal.Header && journal.Header->DocumentStamp != FileStamp(documentPath))
            restored.Faults.push_back("Das Dokument „" + documentPath +
                                      "“ wurde geändert, seit die Wiederherstellungsdaten "
                                      "begonnen wurden; sie sind auf seinen jetzigen Stand "
                                      "angewandt.");
    }
    restored.FileName = documentExists ? documentPath : std::string();

    std::vector<std::unique_ptr<XML::TElement>> routes;
    for (std::unique_ptr<XML::TNode>& node : XML::Parse(base, [](const std::string&) {}))
        if (std::unique_ptr<XML::TElement> element = TakeElement(node))
            routes.push_back(std::move(element));

    TRestorer restorer(routes);
    for (const auto& [sequence, event] : journal.Events)
        if (sequence > copied)
            restorer.Apply(event);
    std::vector<std::string> phrases = restorer.Finish();
    if (copy)
        phrases.push_back("weitere ungesicherte Änderungen");
    for (std::size_t i = 0; i < phrases.size(); ++i)
        restored.Summary += (i == 0 ? "" : ", ") + phrases[i];

    for (const std::unique_ptr<XML::TElement>& route : routes) {
        TLineList lines = XML::Serialize(*route);
        restored.Lines.insert(restored.Lines.end(), std::make_move_iterator(lines.begin()),
                              std::make_move_iterator(lines.end()));
    }

    if (journal.DamagedLine != 0)
        restored.Faults.push_back("Die Wiederherstellungsdaten sind ab Zeile " +
                                  std::to_string(journal.DamagedLine) +
                                  " beschädigt; der Rest konnte nicht gelesen werden.");
    if (restorer.Unplaced() != 0)
        restored.Faults.push_back((restorer.Unplaced() == 1 ? std::string("1 Ereignis konnte")
                                                            : std::to_string(restorer.Unplaced()) +
                                                                  " Ereignisse konnten") +
                                  " keiner Messung oder Zählung des Dokuments zugeordnet werden.");
    return restored;
}

std::vector<TOrphanedRecord> FindOrphanedRecords(const std::string& folder) {
    std::vector<TOrphanedRecord> records;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return records;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        const std::string path = entry.path().string();
        const bool journal = EndsWith(name, JournalSuffix) && name.front() != '.';
        const bool stray = name.front() == '.' && EndsWith(name, ".journal.tmp");
        if (!journal && !stray)
            continue;
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Held by a running program: its own record, or one it offers.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        if (stray) {
            // A journal whose program was killed before it named it: it holds no event yet.
            ::unlink(path.c_str());
            ::close(fd);
            continue;
        }
        std::optional<TRecoveryInfo> info;
        try {
            const std::string bytes = ReadFileBytes(path);
            const std::size_t end = bytes.find('\n');
            if (end != std::string::npos)
                if (std::optional<THeader> header =
                        ReadHeader(std::string_view(bytes).substr(0, end)))
                    info = std::move(header->Info);
        } catch (const std::exception&) {
        }
        if (!info) {
            // Killed while it was given its name, or damaged beyond its header: it names no
            // document and offers nothing but its copy.
            info = TRecoveryInfo{};
        }
        records.push_back(TOrphanedRecord(fd, path, std::move(*info)));
    }
    std::sort(records.begin(), records.end(),
              [](const TOrphanedRecord& a, const TOrphanedRecord& b) {
                  return a.Info().Time < b.Info().Time;
              });
    return records;
}
