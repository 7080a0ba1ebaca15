#pragma once

// The recovery record of an open document, kept in the user's state folder while a count or a
// recording runs or the document holds unsaved work, and what the next start of the program
// finds of a program that ended without cleaning up.
//
// A record is two files of the folder with one name: "NAME.journal", a text of one line per
// event (RecoveryEvents.h) after a header line naming the document's path, the process and the
// time, each line sealed with its checksum and synced to the disk before the next event is
// taken; and "NAME.copy", the whole document as a save would write it (the recovery copy), with
// a first line saying how many events it holds already, written by the safe save. The process
// that keeps the record holds an exclusive lock (flock) on its journal for as long as the record
// lives: a record whose journal can be locked by another process belongs to a program that no
// longer runs. Restoring takes the copy (or, without one, the document's file), applies the
// events after it to their records and gives the document's lines.

#include "files/LineList.h"
#include "recovery/RecoveryEvents.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The folder of the recovery records: $XDG_STATE_HOME/verkehrsmessung, or
// ~/.local/state/verkehrsmessung when XDG_STATE_HOME is unset, empty or not absolute. Created
// when the first record is written.
std::string RecoveryFolder();

// The one report that the recovery data cannot be written; the journal then goes on without
// writing anything.
class TRecoveryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The recovery record of one open document, as the program keeps it. Everything happens on the
// document's thread. Nothing is written before the first event or copy; a record that
// Discard removed is started anew by the next one. An event names its record by its place as
// the document has it when the event is taken, and a restore finds it there in the copy (or
// the file): after a change that moves records (a record or route deleted before it), a copy
// is written before the next event, whatever CopyDue says.
//
// Append and WriteCopy raise TRecoveryError the first time the folder or a file cannot be
// written ("Die Wiederherstellungsdaten können nicht geschrieben werden: REASON; die Arbeit
// wird ohne Wiederherstellung fortgesetzt."); from then on they write nothing.
class TRecoveryJournal {
public:
    // A recovery copy is written at most this often while the document stays modified.
    static constexpr std::chrono::seconds CopyInterval{30};

    // A journal for the document at `documentPath` (empty for a new document without a name)
    // in `folder`. The `now` of Append and WriteCopy is the date-time (IClock::Now) that a
    // record begun by them names in its header.
    TRecoveryJournal(std::string folder, std::string documentPath);
    // Closes the record and leaves it on the disk: a record still there when its program has
    // gone is offered at the next start. Discard removes it.
    ~TRecoveryJournal();
    TRecoveryJournal(const TRecoveryJournal&) = delete;
    TRecoveryJournal& operator=(const TRecoveryJournal&) = delete;

    // Appends one event and syncs it to the disk; returns once it is there. Starts the record
    // (its header naming the path, this process and `now`) when there is none.
    void Append(const TRecoveryEvent& event, double now);
    // Writes the whole document (the lines a save would write now) as the recovery copy, by the
    // safe save, together with the number of events it holds. Starts the record when there is
    // none.
    void WriteCopy(const TLineList& documentLines, double now,
                   std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now());
    // Whether the document, modified at `at`, is due for a copy: it has none since the record
    // began, or the last is at least CopyInterval old. CopyDueAt tells when the next is due
    // (nothing while no copy was written since the record began: one is due now).
    bool CopyDue(std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now()) const;
    std::optional<std::chrono::steady_clock::time_point> CopyDueAt() const;

    // A save is about to write `bytes` to `documentPath`: noted in the record, synced, so that a
    // record that outlives the save (the program dies between the file's rename and Discard)
    // is known for one whose work the file holds, and never applied to it a second time.
    // Nothing while no record exists.
    void NoteSave(const std::string& documentPath, std::string_view bytes);
    // The document was saved as `documentPath` (a save or "Speichern unter", once the file is
    // written), or its unsaved work discarded with the user's consent, or another document
    // took its place: the record goes from the disk. The next event or
    // copy begins a new record for the path.
    void Discard(const std::string& documentPath);
    void Discard() { Discard(documentPath_); }

    // Whether a record of this journal is on the disk now.
    bool Active() const { return fd_ >= 0; }
    // Whether writing failed once (reported by TRecoveryError) and the journal writes no more.
    bool Failed() const { return failed_; }
    // The files of the record while it is active.
    const std::string& JournalPath() const { return journalPath_; }
    std::string CopyPath() const;

private:
    // Creates the record's journal, locked, with its header.
    void Begin(double now);
    // Turns an error of the file system into the one report, and stops writing.
    [[noreturn]] void Fail(const std::string& reason);
    void Close();

    std::string folder_;
    std::string documentPath_;
    std::string journalPath_;
    int fd_ = -1;
    bool failed_ = false;
    uint64_t sequence_ = 0; // of the last event appended
    std::optional<std::chrono::steady_clock::time_point> lastCopy_;
};

// What a record offers to restore.
struct TRecoveryInfo {
    // The document's path as the record names it; empty for a document that had none.
    std::string DocumentPath;
    // The process that kept the record, and the date-time it began.
    int64_t Process = 0;
    double Time = 0;
};

// A document as its recovery record restores it.
struct TRecoveredDocument {
    // The document's lines with the work restored (as TDocument::DocumentLines gives them).
    TLineList Lines;
    // The name the restored document takes: the document's path when that file still exists,
    // else empty (a new document without a name).
    std::string FileName;
    // What is restored, as a German phrase for the question at start-up: "die laufende Zählung
    // „2024.05.17 06:30“ mit 312 Fahrzeugen, die Aufzeichnung der Messung „…“ mit 41 Punkten,
    // weitere ungesicherte Änderungen"; empty when nothing is.
    std::string Summary;
    // German sentences about what could not be restored or may be restored twice (a damaged
    // journal or copy, events of a record the document does not have, a document's file
    // changed since the record began); empty when everything was restored as it was.
    std::vector<std::string> Faults;
};

// A record whose program no longer runs, found in the state folder. While the object lives it
// holds the record's lock, so no other program offers it at the same time.
class TOrphanedRecord {
public:
    TOrphanedRecord(TOrphanedRecord&& other) noexcept;
    TOrphanedRecord& operator=(TOrphanedRecord&& other) noexcept;
    ~TOrphanedRecord();

    const TRecoveryInfo& Info() const { return info_; }
    const std::string& JournalPath() const { return journalPath_; }
    // The document with the work restored: the copy (or the document's file, or nothing when
    // there is neither), the journal's events after it applied to their records. A journal or
    // copy that cannot be read at all raises the German message of ReadFileBytes.
    TRecoveredDocument Restore() const;
    // Removes the record from the disk (after it was restored into a document that keeps its
    // own record, or when the user declines it). Throws TRecoveryError when it cannot.
    void Remove();

private:
    friend std::vector<TOrphanedRecord> FindOrphanedRecords(const std::string& folder);
    TOrphanedRecord(int fd, std::string journalPath, TRecoveryInfo info);

    int fd_ = -1;
    std::string journalPath_;
    TRecoveryInfo info_;
};

// The records in `folder` whose process no longer runs, oldest first; none when the folder does
// not exist. Records that another program holds (its own, or one it offers now) are left out.
std::vector<TOrphanedRecord> FindOrphanedRecords(const std::string& folder);
