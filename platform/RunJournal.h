#pragma once
// The journal of an installer's run: every change the run makes to the machine, written to a file
// before the change is made, with what it takes to undo it (the original of a replaced file waits
// beside the journal under a name the journal gives; a replaced value's type and data are in the
// journal itself). A run that ends, complete or rolled back, deletes it; a run that dies leaves it,
// locked no more, and the next start of an installer or of the uninstaller finishes that run's
// rollback from it. Its records are read and undone here alone, for every program that finds or
// writes one.
//
// Only a journal that its own run wrote is ever obeyed: journals and the originals they keep live
// in a folder of the Windows folder that only administrators may write (journalFolder), and each
// run is registered under HKEY_LOCAL_MACHINE (RunsKey), where only administrators write, before
// its first change and unregistered at its end. A file named like a journal anywhere else, or one
// that no registration names, is never read as one.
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
//   U                            the run has been rolled back whole: nothing is left to undo
// A run writes C or U last before it unregisters and deletes its journal: a journal of the journal
// folder that ends with either and is registered no more is of a run that ended.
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
inline constexpr char RolledBack = 'U';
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
// The journal line of changes[i] (the first line, the display name's, is line 1).
inline std::size_t lineOfChange(std::size_t i) { return i + 2; }

// No run writes a journal this large: 100,000 files whose paths fill their 259 characters take a
// tenth of it. A larger one is no run's, and is never read.
inline constexpr uint64_t MaxJournalBytes = uint64_t(256) << 20;

// A journal read from an open file, line by line, never past `limit` bytes.
struct JournalRead {
    enum Kind {
        Read,           // text holds it
        TornFirstLine,  // the run died as it made the journal, before it changed anything
        NotAJournal,    // its first line is no journal's
        TooLarge,       // larger than `limit`
        Unreadable,     // the file cannot be read
    } kind = Unreadable;
    JournalText text;
    std::string why;  // for NotAJournal, TooLarge and Unreadable: a phrase ("it is larger than ...")
    uint64_t wholeLines = 0;  // for Read: the bytes up to the end of its last whole line
};
JournalRead readJournal(int fd, uint64_t limit = MaxJournalBytes);
// Whether a file's first bytes (at most a header's worth) are those of a journal torn in its first
// line: nothing, or a beginning of a first line without its line break.
bool tornInFirstLine(std::string_view firstBytes, uint64_t fileSize);

class OtherProducts;

// Undoes the changes (see Rollback): what `others` hold stays for them. What could not be undone,
// one line each.
std::vector<std::string> undoChanges(Files& files, Registry& registry, const std::vector<Change>& changes,
                                     const OtherProducts* others = nullptr);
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

// ---- Where runs keep their journals, and who they are ----

// C:\Windows\RUXRuns: the journals and the originals they keep. Like the Windows folder it lies
// in, only administrators may write there; Windows\Temp anyone may.
std::string journalFolder(const Machine& machine);
// Where journals that are not obeyed, and what runs that could not be finished kept, are set aside
// (C:\Windows\RUXRuns\Set aside): never read again, kept for whoever wants to look.
std::string setAsideFolder(const Machine& machine);
// The live runs, under HKEY_LOCAL_MACHINE: a value per run, named by its journal's file name, that
// holds the run's display name.
inline constexpr std::string_view RunsKey = "Software\\RUX\\Setup\\Runs";
// Registers the run of a journal made in journalFolder, outside any registry batch, in one write of
// the hive: registrations whose journal is gone (a run that ended but could not unregister) go at
// the same time, and the key comes with the value.
Status registerRun(Registry& registry, std::string_view journalName, std::string_view displayName);
// Unregisters it; the key goes with its last value, and so do the levels above it that hold
// nothing else. Inside an open registry batch it joins that batch.
Status unregisterRun(Registry& registry, std::string_view journalName);
// A registered run: its journal's file name and its product's display name.
struct RegisteredRun {
    std::string journalName;
    std::string displayName;
};
// The registered runs: none when the key is missing; an error when the registry cannot be read.
Result<std::vector<RegisteredRun>> registeredRuns(const Registry& registry);
// Whether `copy` is a copy that the journal at `journal` numbers for its own: "<stem>.<digits>" in
// the journal's own folder.
bool isOwnCopy(std::string_view journal, std::string_view copy);
// The copies of the journal at `journal` that are in its folder.
std::vector<std::string> ownCopies(const Files& files, std::string_view journal);
// Moves the journal and the copies it keeps into a folder of their own in setAsideFolder, named
// after the journal; that folder's path. What cannot be moved stays where it is.
Result<std::string> setAsideRun(Files& files, std::string_view journal);
// The file alone, under its own name in setAsideFolder (a number added when the name is taken);
// its new path.
Result<std::string> setAsideFile(Files& files, std::string_view path);

// The first `shown` lines, and "and N more" for the rest: what fits a box.
std::string firstLines(const std::vector<std::string>& lines, std::size_t shown = 5);

}  // namespace platform::journal
