#pragma once
// The state of one run of Setup and the operations that read and change it. The Setup program's
// application object owns one; its pages, the component page and the engine use it directly.
//
// A run, in order: InitRun(arguments, the program's own Windows path); CheckDisc() (2: end
// silently); ReadSetupInfo(), BuildVariableTable(), LoadUninstallRecord() (each reports its own
// failure); the wizard fills the page values and componentSelection, copies the chosen folders
// into the components' destinations, and after its last page calls StartInstallation(), which
// runs the progress dialog through ISetupUi::RunProgressDialog and rolls back a run that does
// not end with 0; on 0, WriteUninstallRecord(), and RollBackInstallation() when that fails; at
// the end ReleaseSetupInfo(). Before all of it, RecoverUnfinishedRuns() finishes the rollback of
// runs that died. Every change to the machine is noted in the run's journal before it is made.
#include "installer/logic/ChangeLog.h"
#include "installer/logic/CVariableTable.h"
#include "installer/logic/Decompressor.h"
#include "installer/logic/RunJournal.h"
#include "installer/logic/ISetupUi.h"
#include "installer/logic/SetupInfo.h"
#include "platform/Files.h"
#include "platform/InstallerLock.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/TestRunFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace setup {

// Setup types, as bits.
namespace setuptype {
inline constexpr uint32_t Normal = 1;
inline constexpr uint32_t Minimal = 2;
inline constexpr uint32_t Custom = 4;
}  // namespace setuptype

// One per component, at the component's index.
struct ComponentSelection {
    uint32_t selected = 0;
    std::string folder;  // destination folder, at most 254 characters
};

inline constexpr std::string_view SharedDllsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
inline constexpr std::string_view UninstallKeyPrefix = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
inline constexpr std::string_view CurrentVersionKey = "Software\\Microsoft\\Windows\\CurrentVersion";

class CSetupApp {
public:
    CSetupApp(platform::Machine machine, ISetupUi& ui);
    ~CSetupApp();
    CSetupApp(const CSetupApp&) = delete;
    CSetupApp& operator=(const CSetupApp&) = delete;

    // ---- State of the run ----
    bool testMode = false;           // every creating operation tests it itself
    std::string modulePath;          // Setup's own executable (a Windows path)
    std::string sourceFolder;        // always ends with a backslash
    uint16_t currentDisc = 1;
    uint16_t knownDiscCount = 0;     // from a disc label that names it; 0 when unknown
    std::string programGroupFolder;  // set by CreateProgramGroup
    std::optional<SetupInfo> setupInfo;
    std::string userKey;             // "Software\" + expanded UserPageInfo key
    std::string userName;
    std::string company;
    std::string programGroupName;
    uint32_t availableSetupTypes = 0;  // setuptype bits
    uint32_t availableSetupTypeCount = 0;
    uint32_t chosenSetupType = 0;      // a setuptype bit, 0 none
    std::vector<ComponentSelection> componentSelection;
    bool showReadme = false;
    std::string readmePath;  // set by the engine when it installs the readme file
    bool restart = false;
    ChangeLog changeLog;
    std::string uninstallRecordPath;
    std::unique_ptr<CVariableTable> variables;
    // The decompressor; when none was injected the engine binds ruxdecompress of the library
    // beside the program, and its bounded form where the library has one, which is then used and
    // told each file's installed size. Whichever is used, a file that comes out larger than its
    // record says is damaged.
    DecompressFunction decompress = nullptr;
    BoundedDecompressFunction decompressBounded = nullptr;

    ISetupUi& ui() { return ui_; }
    const platform::Machine& machine() const { return machine_; }
    const platform::Files& files() const { return files_; }
    platform::Registry& registry() { return registry_; }

    // Sets test mode from the arguments after the program's name (only exactly "Test"), the
    // module path and the source folder from the program's own path, disc 1, an empty log.
    void InitRun(const std::vector<std::string>& arguments, std::string_view modulePathText);

    // One Setup or uninstall at a time on the machine: takes the installer lock for the rest of
    // the run, or, while another Setup or RUXUninst holds it, says so and answers false; nothing
    // has been changed then. A run in test mode changes nothing and needs no lock.
    bool TakeInstallerLock();
    // Once the product is known: the lock says which one this run installs, for the refusal of a
    // Setup or an uninstall started meanwhile.
    void TellWhatTheRunDoes();

    // ---- Boxes ----
    // The system's text for a code in a box with the caption ("An error has occurred." when
    // empty); nothing when the system has no text.
    void ShowSystemError(uint32_t code, std::string_view caption);
    // Refuses a path that does not fit 259 characters, with a message; true when it fits.
    bool CheckPathFits(std::string_view path);
    // The same for a folder of the destination or component pages, which hold 254 characters.
    bool CheckFolderFits(std::string_view folder);
    // Refuses, with a message naming it, a path that Setup may not change: one outside the
    // machine's own drives or reached through a link that leads out of them. True in test mode.
    bool CheckChangeable(std::string_view path);
    // The folder as Windows names it once its "." and ".." levels are resolved (ResolveDotLevels);
    // nullopt, after a box naming it, when they climb out of its drive. Every folder Setup makes
    // or writes into goes through it before anything is created or logged.
    std::optional<std::string> ResolveFolder(std::string_view path);
    // A registry key as Windows names it once its "." and ".." levels are resolved; nullopt,
    // after a box naming it (and `written`, the key as the setup writes it, when variables make it),
    // when they climb above its root or come to the root itself, where no uninstall record could
    // name what Setup writes. Every key Setup makes or writes into goes through it before
    // anything is created or logged.
    std::optional<std::string> ResolveKey(platform::RegRoot root, std::string_view key, std::string_view written = {});
    // Every key that the installation will write, as its variables come to now (the selected
    // components' registry entries and the user information key), resolved and within 259
    // characters; false after a box naming the first that is not. Nothing has been changed then.
    bool CheckRegistryKeys();
    // Why Setup may not install into a folder typed on the destination page, or empty: not a full
    // path, a level Windows cannot hold, a ".." that climbs out of its drive, or a drive Setup
    // may not write. When it may, `resolved` receives the folder, resolved. An empty folder is
    // accepted as it stands (SETUPPATH then keeps the setup's own default).
    // A level of the folder that is a file, not a folder, is refused too: nothing can be made in it.
    std::string DestinationProblem(std::string_view folder, std::string& resolved) const;
    // A folder of selected components that the installation would refuse, found on the page where
    // it is chosen, before the start question.
    struct FolderRefusal {
        std::size_t component = 0;
        std::string folder;    // expanded, as the installation names it
        std::string problem;   // why, a phrase
        std::string resolved;  // the folder as Windows names it, where it is one
        std::string file;      // where the problem is a path too long: the file that makes it,
        std::size_t length = 0;  // and the path's length
    };
    // The first selected component of `selection` that `consider` takes (given its index and its
    // folder, expanded) whose folder Setup would refuse: DestinationProblem's reasons, no full
    // path at all, or a file whose path it makes longer than 259 characters. The folders are
    // expanded as the installation will expand them: with `destination` as the default destination
    // and the selection's folders as the components' folders.
    std::optional<FolderRefusal> SelectionFolderProblem(
        const std::vector<ComponentSelection>& selection, std::string_view destination,
        const std::function<bool(std::size_t component, std::string_view folder)>& consider);
    // For the destination page: the selected components whose folders `destination` (resolved)
    // makes, inside it, beside it or above it, with the run's selection. The problem of a folder
    // that is not inside it names the component and its folder.
    std::optional<FolderRefusal> DestinationFilesProblem(std::string_view destination);
    // A box naming what could not be written ("HKEY_...\\Key\\Value", a path), with the system's text.
    void ShowWriteError(uint32_t code, std::string_view what);
    static std::string RegistryName(platform::RegRoot root, std::string_view key,
                                    std::optional<std::string_view> value = std::nullopt);

    // ---- Setup information ----
    bool ReadSetupInfo();
    void ReleaseSetupInfo();
    SetupInfo& info() { return *setupInfo; }

    // ---- Variables ----
    bool BuildVariableTable();
    std::string LookupVariable(std::string_view name, VariableIdentity* identity = nullptr) const;
    std::string ExpandVariables(std::string_view text) const;
    // Whether the text's expansion takes in the destination (SETUPPATH), directly or through the
    // variables and component folders it names.
    bool MadeFromDestination(std::string_view text) const;

    // ---- Discs ----
    // The disc number of a label; -1 when it cannot be opened (silently), -2 when it cannot be read
    // (reported).
    int ReadDiscLabel(std::string_view path);
    // 0 when the source folder holds the current disc (perhaps after the user changed it), 2 when
    // the user cancelled.
    int CheckDisc();

    // ---- Wizard ----
    // Start values of every page: user and company of an earlier installation (text values
    // only), the program group, the setup types (Normal, else Minimal, else Custom chosen), the
    // component preselection and the readme and restart choices.
    void InitDefaults();
    // Selects the components of the chosen setup type and resets their folders.
    void ApplySetupTypeSelection();

    // ---- Logged creation ----
    bool CreateFolder(std::string_view path);
    bool CreateFolderPath(std::string_view path);
    bool CreateProgramGroup();
    // False, after a box naming the key, when a level cannot be created.
    bool CreateRegistryKey(platform::RegRoot root, std::string_view key);
    bool CreateRegistryKeyPath(platform::RegRoot root, std::string_view key);
    static uint8_t LogTypeOfRoot(platform::RegRoot root);
    static std::optional<platform::RegRoot> RootOfLogType(uint8_t type);

    // ---- Change log and uninstall record ----
    bool AddLogEntry(uint8_t type, std::string_view name, std::string_view value);
    bool LogValueIfNew(platform::RegRoot root, std::string_view key, std::string_view valueName);
    // Also reads what the other products registered for removal list (otherRecordEntries).
    bool LoadUninstallRecord();
    // False, after a box, when the record or the registration cannot be written; the run order
    // then rolls the run back. On success the run is complete: the originals it replaced and its
    // journal are deleted.
    bool WriteUninstallRecord();
    std::string DisplayName() const;
    // Something this run finds in place and uses (a folder, a key, a value, a file it writes over
    // or keeps) is entered in its record too when another registered product's record lists it,
    // so that uninstalling that product leaves it for this one.
    void NoteExisting(uint8_t type, std::string_view name, std::string_view value = {});

    // ---- Writers ----
    bool ShouldReplaceFile(std::string_view tempPath, std::string_view destination, std::size_t fileIndex);
    // A new destination receives the temporary file itself (moved there); an existing one a copy.
    bool CopyInstalledFile(std::string_view tempPath, std::string_view destination, uint32_t componentId);
    // 0 once the link is there; otherwise the platform's code, after a box naming the link (none
    // without a program group, where no link is made).
    uint32_t CreateShortcut(std::string_view workingFolder, std::string_view target, std::string_view text);
    // False, after a box naming it, when the count cannot be written. A file that others counted
    // before is entered in the record, so that its uninstall takes this use away again.
    bool RaiseSharedCount(std::string_view destination);
    // False, after a box naming the key or value, at the first key or value that cannot be written.
    bool WriteRegistryEntries(uint32_t componentId);
    // Raises the counts of a component's shared files and writes its registry entries, all in one
    // batch of the registry; false, after a box, when the batch could not be written. A record
    // counts each file once: one that its earlier record lists, or that this run counted, is not
    // counted again.
    bool WriteComponentRegistry(uint32_t componentId, std::span<const std::string> sharedFiles);
    static uint8_t HexPairToByte(const char* pair);

    // ---- Installation ----
    // Asks ids::ReadyToInstall, creates the program group, runs the progress dialog and stores
    // the user information; 0, 1 or 2. A run that does not end with 0 is rolled back.
    int StartInstallation();
    // Undoes, newest first, what this run changed as its journal says: new files go, folders and
    // keys only when empty, originals and old values come back; what another registered product's
    // record lists stays for it. Earlier entries stay. What could not be undone is told in a box
    // naming it, and the journal is set aside with what it kept.
    void RollBackInstallation();

    // ---- The run's journal ----
    // Finishes the runs that died, before anything else: rolled back from the journals they
    // registered, or cleared away when they had completed; what cannot be finished, and what no
    // run wrote, is set aside. The caller tells the user. In test mode it finishes no run (that
    // is for the next start that takes the installer lock) and only removes the work files of
    // test runs that died.
    std::vector<UnfinishedRun> RecoverUnfinishedRuns();
    // Notes a change in the journal (begun at the first) before the caller makes it; false, after
    // a box, when the journal cannot be written: the change is then not to be made. Test mode
    // notes nothing: it keeps no journal.
    bool NoteChange(const Change& change);
    // A work file of the run, "<folder>\RUX<number>.TMP", made empty where nothing stood and noted
    // first (in test mode a TestRunFile, held while the run lives); nullopt when none can be made.
    std::optional<std::string> MakeRunTempFile(std::string_view folder);
    // Before an existing file is written over, it is moved aside beside the journal; false,
    // reported, when that fails.
    bool KeepReplacedFile(std::string_view path);
    // An existing file's path as its names are spelt on the machine (names match without regard
    // to case); the path itself when it names nothing.
    std::string ExistingSpelling(std::string_view path) const;
    // Before an existing registry value is written over, its type and data are noted.
    bool KeepReplacedValue(platform::RegRoot root, std::string_view key, const platform::RegValue& old);
    // Puts back at once the original last kept of `path`, which could not be written over after all.
    void PutBackKept(std::string_view path);
    // Before a key path is created: each level that is not there yet is noted.
    bool NoteNewKeyLevels(platform::RegRoot root, std::string_view key);
    const RunJournal& journal() const { return journal_; }

private:
    bool StoreUserInformation();
    bool BeginJournal();  // false after a box
    // The entries of the records of the other products registered for removal.
    void LoadOtherRecords();

    platform::Machine machine_;
    std::optional<platform::InstallerLock> installerLock_;
    platform::Files files_;
    platform::Registry registry_;
    ISetupUi& ui_;
    RunJournal journal_{files_, registry_};
    bool earlierRecordDamaged_ = false;
    std::size_t earlierEntryCount_ = 0;  // the change log's entries taken from the earlier record
    uint16_t nextTempNumber_ = 0;
    std::unordered_set<std::string> otherRecordEntries_;  // as ListedKey makes them
    std::unordered_set<std::string> countedShared_;       // folded paths this record has counted
    std::vector<platform::journal::TestRunFile> testRunFiles_;  // a test run's work files, held
};

}  // namespace setup
