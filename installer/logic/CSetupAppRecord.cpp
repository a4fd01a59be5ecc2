// The change log, the uninstall record and its registration, and the rollback of a run that did
// not complete.
#include "installer/logic/CSetupApp.h"
#include "installer/logic/SafeNames.h"
#include "installer/logic/SetupLayout.h"
#include "installer/logic/StringTable.h"
#include "platform/WindowsNames.h"

#include <algorithm>
#include <fstream>

namespace setup {

bool CSetupApp::AddLogEntry(uint8_t type, std::string_view name, std::string_view value) {
    if (testMode) return false;
    // Callers refuse longer texts before they create anything: a cut text names something else.
    if (name.size() > layout::uninstall::MaxText || value.size() > layout::uninstall::MaxText) return false;
    UninstallEntry entry{type, std::string(name), std::string(value)};
    if (changeLog.FindLogEntry(entry)) return false;
    changeLog.AppendLogEntry(std::move(entry));
    return true;
}

bool CSetupApp::LogValueIfNew(platform::RegRoot root, std::string_view key, std::string_view valueName) {
    if (registry_.queryValue(root, key, valueName)) return false;
    uint8_t type = LogTypeOfRoot(root);
    if (type <= entrytype::Folder) return false;
    return AddLogEntry(type, key, valueName);
}

std::string CSetupApp::DisplayName() const { return ExpandVariables("^PRODUCTNAME^ ^PRODUCTVERSION^"); }

bool CSetupApp::LoadUninstallRecord() {
    if (testMode) return true;
    std::string compact = ExpandVariables("^PRODUCTNAME^^PRODUCTVERSION^");
    std::erase_if(compact, [](char c) { return c == ' ' || c == '.'; });
    std::string display = DisplayName();
    // The names become a file name in the Windows folder and one key below Uninstall.
    std::string fileName = "Uninst" + compact + ".RUX";
    if (!IsSafeSingleName(fileName) || display.find('\\') != std::string::npos) {
        ShowSystemError(platform::err::InvalidName, display);
        return false;
    }
    uninstallRecordPath = LookupVariable("WINDOWSDIR") + "\\" + fileName;
    if (!CheckPathFits(uninstallRecordPath)) return false;
    earlierRecordDamaged_ = false;
    earlierEntryCount_ = 0;
    countedShared_.clear();
    LoadOtherRecords();
    if (!files_.exists(uninstallRecordPath)) return true;
    auto host = files_.openForRead(uninstallRecordPath);
    if (!host) return true;
    std::ifstream in(*host, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto record = DecodeUninstallRecord(bytes);
    if (!record) {
        // Kept aside when the new record is written, never taken in as delete orders.
        earlierRecordDamaged_ = true;
        return true;
    }
    // Taken as they stand, repeats included: the new record is the earlier one followed by this run's.
    for (auto& entry : record->entries) {
        // The earlier installation counted the shared files among them for this record already.
        if (entry.type == entrytype::File) countedShared_.insert(platform::foldPath(entry.name));
        changeLog.AppendLogEntry(std::move(entry));
    }
    earlierEntryCount_ = changeLog.entries.size();
    return true;
}

bool CSetupApp::WriteUninstallRecord() {
    if (testMode) {
        // The run's work files are all it has made.
        journal_.Complete();
        return true;
    }
    const std::string display = DisplayName();
    const std::string& path = uninstallRecordPath;
    if (path.empty()) return false;
    // A damaged earlier record is kept aside, not written over: it may still name what was installed.
    if (earlierRecordDamaged_ && files_.exists(path)) {
        if (!NoteChange(pathChange(change::Moved, path, path + ".damaged"))) return false;
        if (auto moved = files_.move(path, path + ".damaged"); !moved) {
            ShowWriteError(moved.code(), path + ".damaged");
            return false;
        }
    }
    auto bytes = EncodeUninstallRecord(display, changeLog.entries);
    auto host = files_.openForWrite(path);
    if (!host) {
        ShowSystemError(host.code(), path);
        return false;
    }
    // Written beside and renamed, so that a failed write leaves no half record; the earlier
    // record waits beside the journal until the run is complete.
    const std::string temporary = path + ".new";
    if (!NoteChange(pathChange(change::TempFile, temporary))) return false;
    {
        std::ofstream out(host->string() + ".new", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            (void)files_.remove(temporary);
            ShowSystemError(platform::err::HandleDiskFull, path);
            return false;
        }
    }
    if (files_.exists(path) ? !KeepReplacedFile(path) : !NoteChange(pathChange(change::NewFile, path))) return false;
    if (auto moved = files_.move(temporary, path); !moved) {
        ShowSystemError(moved.code(), path);
        return false;
    }
    // Registered only once the record it names is in place, all three changes at once.
    const auto root = platform::RegRoot::LocalMachine;
    std::string key = std::string(UninstallKeyPrefix) + display;
    std::string command = LookupVariable("WINDOWSDIR") + "\\RUXUninst " + path;
    auto batch = registry_.beginBatch();
    platform::Status registered = batch ? platform::Status() : platform::Status(batch.error());
    auto noteValue = [&](std::string_view name) {
        auto old = registry_.queryValue(root, key, name);
        return old ? KeepReplacedValue(root, key, *old) : NoteChange(keyChange(change::NewValue, root, key, std::string(name)));
    };
    if (registered && !(NoteNewKeyLevels(root, key) && noteValue("DisplayName") && noteValue("UninstallString"))) {
        batch->drop();  // the journal's box has been shown
        return false;
    }
    if (registered) {
        if (auto created = registry_.createKey(root, key); !created) registered = created.error();
    }
    if (registered) registered = registry_.setString(root, key, "DisplayName", display);
    if (registered) registered = registry_.setString(root, key, "UninstallString", command);
    if (registered) registered = journal_.Sync();
    if (registered) registered = batch->commit();
    if (!registered) {
        // The run is rolled back, the record with it.
        if (batch) batch->drop();
        ShowWriteError(registered.code(), RegistryName(root, key));
        return false;
    }
    // The run is complete: the originals it replaced and its journal are needed no more.
    journal_.Complete();
    return true;
}

void CSetupApp::RollBackInstallation() {
    // What another product holds stays for it.
    const auto unfinished = journal_.RollBack();
    changeLog.Truncate(earlierEntryCount_);
    if (unfinished.problems.empty()) return;
    // Told now, once: the journal and what it kept are set aside, and no later start asks again.
    std::string text = platform::journal::firstLines(unfinished.problems);
    if (!unfinished.setAside.empty())
        text += "\n\nThe journal of this run and the originals it kept wait in " + unfinished.setAside + ".";
    ui_.MessageBox(ids::RollBackIncomplete, MsgButtons::Ok, MsgIcon::Exclamation, text);
}

}  // namespace setup
