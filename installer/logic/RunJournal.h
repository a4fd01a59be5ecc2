#pragma once
// The journal of a run: every change Setup makes to the machine, written to a file in the Windows
// temporary folder before the change is made, with what it takes to undo it (the original of a
// replaced file waits beside the journal under a name the journal gives; a replaced value's type
// and data are in the journal itself). A run that ends, complete or rolled back, deletes it and
// everything it kept; a run that dies leaves it, locked no more, and the next start of Setup (or of
// RUXUninst) finishes that run's rollback from it.
//
// The file: text lines, fields apart by a tab, bytes below 32, 127 and "%" written as "%XX".
//   RUXRUN 1 <display name>      the first line
//   T <path>                     a work file of the run (removed at its end)
//   X <path>                     that name was another's after all: not the run's work file
//   F <path>                     a new file           D <path>             a new folder
//   K <root> <key>               a new key            V <root> <key> <name> a new value
//   S <root> <key> <name> <type> <hex data>           a value as it was before the run set it
//   R <path> <copy>              a file that was there, moved to <copy> before it was replaced
//   M <path> <new path>          a file the run moved aside for good (a damaged record, an
//                                original that could not be put back): kept when the run ends
//   C                            the run is complete: nothing is to be undone
// A last line without its line break was cut off by the end of the process and is left out.
#include "platform/Files.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

namespace change {
inline constexpr char TempFile = 'T';
inline constexpr char NotOurs = 'X';
inline constexpr char NewFile = 'F';
inline constexpr char NewFolder = 'D';
inline constexpr char NewKey = 'K';
inline constexpr char NewValue = 'V';
inline constexpr char OldValue = 'S';
inline constexpr char Replaced = 'R';
inline constexpr char Moved = 'M';
inline constexpr char Complete = 'C';
}  // namespace change

struct Change {
    char kind = 0;
    std::string path;   // the file, folder or key
    std::string other;  // the value's name; where the original waits (R) or went (M)
    platform::RegRoot root = platform::RegRoot::LocalMachine;
    uint32_t type = 0;          // S
    std::vector<uint8_t> data;  // S
    friend bool operator==(const Change&, const Change&) = default;
};

// A change of a file or folder (T, X, F, D), or with a second path (R, M).
inline Change PathChange(char kind, std::string path, std::string other = {}) {
    return Change{kind, std::move(path), std::move(other), platform::RegRoot::LocalMachine, 0, {}};
}
// A new key (K) or value (V).
inline Change KeyChange(char kind, platform::RegRoot root, std::string key, std::string valueName = {}) {
    return Change{kind, std::move(key), std::move(valueName), root, 0, {}};
}
// A value as it was before the run set it (S).
inline Change OldValueChange(platform::RegRoot root, std::string key, const platform::RegValue& old) {
    return Change{change::OldValue, std::move(key), old.name, root, old.type, old.data};
}

// One line of the journal, with its line break; and back (nullopt for a line that is not one).
std::string EncodeChange(const Change& change);
std::optional<Change> DecodeChange(std::string_view line);

// A journal's text read back: the display name of its first line and its changes, the last line
// left out when it has no line break; nullopt when the first line is not a journal's.
struct JournalText {
    std::string displayName;
    std::vector<Change> changes;
};
std::optional<JournalText> ParseJournal(std::string_view text);

// Undoes the changes newest first, the registry's in one batch: new files, folders (when empty),
// keys (when empty) and values go, originals and old values come back. Idempotent: what is gone
// already, or never came, is passed over. What could not be undone, one line each.
std::vector<std::string> UndoChanges(platform::Files& files, platform::Registry& registry,
                                     const std::vector<Change>& changes);

class RunJournal {
public:
    RunJournal(platform::Files& files, platform::Registry& registry) : files_(files), registry_(registry) {}
    ~RunJournal();  // an open journal stays on disk: the run did not end
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // Makes and locks a new journal in the Windows temporary folder.
    platform::Status Begin(std::string_view displayName);
    // Appends a change before the caller makes it; every few hundred changes reach the disk.
    platform::Status Note(const Change& change);
    // Puts what was noted on the disk now (before a registry change that reaches it at once).
    platform::Status Sync();
    // A name beside the journal where nothing stands, for an original the run keeps.
    std::string KeepPath();
    // What the journal's name is, for a box that says it could not be written.
    const std::string& Path() const { return path_; }
    const std::vector<Change>& Changes() const { return changes_; }

    // The run is complete: marked so, then the kept originals, the work files and the journal go.
    // Should the mark not reach the disk, the journal goes first: nothing is undone after all.
    void Complete();
    // The run is undone from the journal, newest change first; the journal goes once all of it is
    // undone, and stays for the next start otherwise. What could not be undone, one line each.
    std::vector<std::string> RollBack();

private:
    void Forget();  // closes and deletes the journal
    void RemoveWorkFiles();

    platform::Files& files_;
    platform::Registry& registry_;
    int fd_ = -1;
    std::string path_;
    std::string base_;  // the journal's path without ".RUN"
    unsigned kept_ = 0;
    unsigned sinceSync_ = 0;
    std::vector<Change> changes_;
};

// What the next start finds of runs that died.
struct UnfinishedRun {
    std::string displayName;
    bool completed = false;             // it had completed: only its work files were left
    bool changedNothing = false;        // nothing but work files to undo
    std::vector<std::string> problems;  // what could not be undone; its journal stays
};
// Every journal in the Windows temporary folder that no live run holds, finished: rolled back, or
// cleared away when its run had completed. A run that is alive holds its journal locked and is
// left alone.
std::vector<UnfinishedRun> RecoverUnfinishedRuns(const platform::Machine& machine);

}  // namespace setup
