#pragma once
// The rollback of a run from its journal's changes, newest first: new files, folders (when empty),
// keys (when empty) and values go, originals and old values come back, an original over the file
// the run put there in one step, so that an original that cannot come back leaves that file where
// it is. What another registered product holds stays for it, whatever the journal says
// (OtherProducts): what its record lists, its record and its Uninstall registration; a shared
// count that its record's files hold is lowered by one use at most and never below their uses.
// Idempotent: what is gone already, never came, or is as it was before the run is passed over.
//
// Files change at once, the registry's changes gather in one batch opened with the rollback, so
// that each hive is written once, at commit(); the caller may add to the batch before (the run's
// unregistration).
#include "platform/Files.h"
#include "platform/OtherProducts.h"
#include "platform/Registry.h"
#include "platform/RunJournal.h"

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace platform::journal {

class Rollback {
public:
    Rollback(Files& files, Registry& registry);
    Rollback(const Rollback&) = delete;
    Rollback& operator=(const Rollback&) = delete;

    // Undoes the changes; what `others` hold stays for them.
    void undo(const std::vector<Change>& changes, const OtherProducts* others = nullptr);
    // Writes what the batch holds, each hive once, and ends it. What a hive that could not be
    // written holds of the run stays: each is a problem.
    void commit();
    // What could not be undone, one line each.
    const std::vector<std::string>& problems() const { return problems_; }

private:
    struct HeldFolder {
        std::string key;  // the folder's path, folded
        std::optional<OpenFolder> open;
        bool missing = false;  // no folder stands there: none of its files does either
        // Its names, folded, once a name was not found as spelt: later names not among them are
        // missing too. Dropped when the rollback brings a file into the folder.
        std::optional<std::unordered_set<std::string>> names;
    };

    void note(const Status& s, const std::string& what);
    void noteRegistry(const Status& s, RegRoot root, const std::string& what);
    Status removeFile(const std::string& path);
    HeldFolder* folder(std::string_view path);
    void forgetFolder(std::string_view path);
    void forgetNames(std::string_view file);
    // A shared count that other records' files hold: lowered towards `target` by one use at most,
    // never below their uses, never raised.
    void lowerCount(const Change& c, uint32_t uses, uint32_t target);

    Files& files_;
    Registry& registry_;
    const OtherProducts* others_ = nullptr;
    std::optional<RegistryBatch> batch_;
    std::vector<std::pair<RegRoot, std::string>> registryChanges_;  // what the batch holds, to name
    std::vector<std::string> problems_;
    std::vector<HeldFolder> folders_;  // most recently used first
};

}  // namespace platform::journal
