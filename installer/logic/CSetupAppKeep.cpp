// What a run changes, noted in its journal before it is changed so that the run can be undone
// whenever it ends, and what the other registered products' records list of what it uses.
#include "installer/logic/CSetupApp.h"
#include "installer/logic/StringTable.h"
#include "platform/WindowsNames.h"

#include <chrono>
#include <fstream>
#include <iterator>

namespace setup {

std::vector<UnfinishedRun> CSetupApp::RecoverUnfinishedRuns() {
    // Test mode meets no other run: it only clears away what test runs that died left.
    if (testMode) {
        platform::journal::removeDeadTestRunFiles(machine_);
        return {};
    }
    return platform::journal::finishUnfinishedRuns(machine_);
}

bool CSetupApp::BeginJournal() {
    if (journal_.IsOpen()) return true;
    if (auto begun = journal_.Begin(variables ? DisplayName() : std::string()); !begun) {
        // Named with why: a folder linked out of the machine, a registration refused.
        const std::string& what = journal_.FailedAt();
        ui_.MessageBox(ids::WriteError, MsgButtons::Ok, MsgIcon::Stop,
                       what + " (" + platform::reasonFor(begun.error(), what) + ")");
        return false;
    }
    return true;
}

bool CSetupApp::NoteChange(const Change& change) {
    // Test mode changes nothing on the machine but its work files, which need no journal.
    if (testMode) return true;
    if (!BeginJournal()) return false;
    if (!journal_.Note(change)) {
        // Unnoted, the change could not be undone after a crash: it is not made.
        ui_.MessageBox(ids::WriteError, MsgButtons::Ok, MsgIcon::Stop, journal_.Path());
        return false;
    }
    return true;
}

std::optional<std::string> CSetupApp::MakeRunTempFile(std::string_view folder) {
    // Held while the run lives, so that a start after a killed test run removes it.
    if (testMode) {
        auto made = platform::journal::TestRunFile::make(files_, folder);
        if (!made) return std::nullopt;
        testRunFiles_.push_back(std::move(*made));
        return testRunFiles_.back().path();
    }
    // Named and noted before it is made, so that no moment leaves a work file no journal names.
    if (nextTempNumber_ == 0)
        nextTempNumber_ = uint16_t(std::chrono::steady_clock::now().time_since_epoch().count() >> 10);
    for (uint32_t i = 0; i < 0xFFFF; ++i) {
        if (++nextTempNumber_ == 0) ++nextTempNumber_;
        auto name = files_.tempFileName(folder, "RUX", nextTempNumber_);
        if (!name) return std::nullopt;
        if (files_.exists(*name)) continue;
        if (!NoteChange(pathChange(change::TempFile, *name))) return std::nullopt;
        auto made = files_.createNew(*name);
        if (made) return *name;
        // Another took the name in between: it is not the run's to remove.
        if (made.code() != platform::err::FileExists || !NoteChange(pathChange(change::NotOurs, *name))) return std::nullopt;
    }
    return std::nullopt;
}

std::string CSetupApp::ExistingSpelling(std::string_view path) const {
    auto host = machine_.hostPath(path);
    return host ? machine_.windowsPath(*host) : std::string(path);
}

bool CSetupApp::KeepReplacedFile(std::string_view path) {
    if (testMode) return true;
    if (files_.isFolder(path)) {
        ui_.CopyErrorBox(path, platform::makeError(platform::err::AccessDenied, path).text);
        return false;
    }
    // Moved, not copied: the file is about to be replaced anyway, and a move costs no bytes. The
    // original waits beside the journal, which names the place before it goes there.
    if (!BeginJournal()) return false;
    const std::string copy = journal_.KeepPath();
    if (!NoteChange(pathChange(change::Replaced, std::string(path), copy))) return false;
    if (auto moved = files_.move(path, copy); !moved) {
        ui_.CopyErrorBox(path, moved.error().text);
        return false;
    }
    return true;
}

bool CSetupApp::KeepReplacedValue(platform::RegRoot root, std::string_view key, const platform::RegValue& old) {
    return NoteChange(oldValueChange(root, std::string(key), old));
}

bool CSetupApp::NoteNewKeyLevels(platform::RegRoot root, std::string_view key) {
    if (testMode) return true;
    for (std::size_t i = 0; i <= key.size(); ++i) {
        if (i < key.size() && key[i] != '\\') continue;
        const std::string_view level = key.substr(0, i);
        if (level.empty() || level.back() == '\\') continue;
        if (auto exists = registry_.keyExists(root, level); exists && !*exists &&
                                                            !NoteChange(keyChange(change::NewKey, root, std::string(level))))
            return false;
    }
    return true;
}

void CSetupApp::PutBackKept(std::string_view path) {
    const auto& changes = journal_.Changes();
    for (auto c = changes.rbegin(); c != changes.rend(); ++c) {
        if (c->kind != change::Replaced || c->path != path) continue;
        const std::string copy = c->other;
        if (files_.exists(path)) (void)files_.remove(path);
        // A copy that cannot be put back stays where it waits rather than be lost: noted as moved
        // aside for good, the end of the run does not delete it, and a rollback still tries.
        if (!files_.move(copy, path)) (void)NoteChange(pathChange(change::Moved, std::string(path), copy));
        return;
    }
}

// ---- Where the records of two products meet ----

void CSetupApp::LoadOtherRecords() {
    otherRecordEntries_.clear();
    const auto root = platform::RegRoot::LocalMachine;
    std::string uninstall(UninstallKeyPrefix);
    uninstall.pop_back();
    auto names = registry_.subkeys(root, uninstall);
    if (!names) return;
    // Setup registers "<Windows folder>\RUXUninst <record path>"; other uninstallers are not ours.
    const std::string program = platform::foldPath(LookupVariable("WINDOWSDIR") + "\\RUXUninst ");
    const std::string own = platform::foldPath(uninstallRecordPath);
    for (const auto& name : *names) {
        auto command = registry_.queryValue(root, uninstall + "\\" + name, "UninstallString");
        if (!command || (command->type != platform::regtype::Sz && command->type != platform::regtype::ExpandSz)) continue;
        std::string text(command->data.begin(), command->data.end());
        if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
        if (text.size() <= program.size() || platform::foldPath(std::string_view(text).substr(0, program.size())) != program)
            continue;
        const std::string path = text.substr(program.size());
        if (platform::foldPath(path) == own) continue;
        // A record that is gone lists nothing; a damaged one what can still be read of it.
        auto host = files_.openForRead(path);
        if (!host) continue;
        std::ifstream in(*host, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const auto& e : ReadableUninstallEntries(bytes)) otherRecordEntries_.insert(ListedKey(e.type, e.name, e.value));
    }
}

void CSetupApp::NoteExisting(uint8_t type, std::string_view name, std::string_view value) {
    if (testMode || otherRecordEntries_.empty()) return;
    if (otherRecordEntries_.contains(ListedKey(type, name, value))) AddLogEntry(type, name, value);
}

}  // namespace setup
