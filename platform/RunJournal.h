#pragma once
// The journal of an installer's run: every change the run makes to the machine, written to a file
// in the Windows temporary folder before the change is made, with what it takes to undo it (the
// original of a replaced file waits beside the journal under a name the journal gives; a replaced
// value's type and data are in the journal itself). A run that ends, complete or rolled back,
// deletes it; a run that dies leaves it, locked no more, and the next start of an installer or of
// the uninstaller finishes that run's rollback from it. Its records are read and undone here alone,
// for every program that finds or writes one.
//
// The file "RUX<hex>.RUN": text lines, fields apart by a tab, bytes below 32, 127 and "%" written
// as "%XX".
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

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::journal {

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
    char kind = 0;      // 0: a line that cannot be read
    std::string path;   // the file, folder or key
    std::string other;  // the value's name; where the original waits (R) or went (M)
    RegRoot root = RegRoot::LocalMachine;
    uint32_t type = 0;          // S
    std::vector<uint8_t> data;  // S
    friend bool operator==(const Change&, const Change&) = default;
};

// A change of a file or folder (T, X, F, D), or with a second path (R, M).
inline Change pathChange(char kind, std::string path, std::string other = {}) {
    return Change{kind, std::move(path), std::move(other), RegRoot::LocalMachine, 0, {}};
}
// A new key (K) or value (V).
inline Change keyChange(char kind, RegRoot root, std::string key, std::string valueName = {}) {
    return Change{kind, std::move(key), std::move(valueName), root, 0, {}};
}
// A value as it was before the run set it (S).
inline Change oldValueChange(RegRoot root, std::string key, const RegValue& old) {
    return Change{change::OldValue, std::move(key), old.name, root, old.type, old.data};
}

// The first line, with its line break.
std::string encodeHeader(std::string_view displayName);
// One line of the journal, with its line break; and back (nullopt for a line that is not one).
std::string encodeChange(const Change& change);
std::optional<Change> decodeChange(std::string_view line);

// A journal's text read back: the display name of its first line and its changes (a line that
// cannot be read as one of kind 0), the last line left out when it has no line break; nullopt
// when the first line is not a journal's.
struct JournalText {
    std::string displayName;
    std::vector<Change> changes;
};
std::optional<JournalText> parseJournal(std::string_view text);

// Undoes the changes newest first, the registry's in one batch: new files, folders (when empty),
// keys (when empty) and values go, originals and old values come back. Idempotent: what is gone
// already, or never came, is passed over. What could not be undone, one line each.
std::vector<std::string> undoChanges(Files& files, Registry& registry, const std::vector<Change>& changes);
// What a complete run leaves to clear away: its own work files and the originals it kept.
void removeWorkFiles(Files& files, const std::vector<Change>& changes);

// The journal's name without its extension, for the number a run chose: "RUX1F3A".
std::string journalStem(uint32_t number);
inline constexpr std::string_view JournalExtension = ".RUN";
// Whether a file's name is a journal's ("RUX", 1 to 5 hex digits, ".RUN", in any case).
bool isJournalName(std::string_view name);
// Locks the open journal `fd` as the live run's, without waiting: false when another process
// holds it, or when `host` no longer names the file that `fd` is (deleted or replaced meanwhile).
bool holdJournal(int fd, const std::filesystem::path& host);

// What a start finds of runs that died.
struct UnfinishedRun {
    std::string displayName;
    bool completed = false;             // it had completed: only its work files were left
    bool changedNothing = false;        // nothing but work files to undo
    std::vector<std::string> problems;  // what could not be undone; its journal stays
    // A run that had changed the machine was rolled back.
    bool undone() const { return !completed && !changedNothing; }
};
// Every journal in the Windows temporary folder that no live run holds, finished: rolled back, or
// cleared away when its run had completed; a journal whose run died as it made it goes, anything
// else of that name that is no journal stays untouched. A run that is alive holds its journal
// locked and is left alone.
std::vector<UnfinishedRun> finishUnfinishedRuns(const Machine& machine);

}  // namespace platform::journal
