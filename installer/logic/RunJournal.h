#pragma once
// The journal of this run of Setup: every change it makes to the machine is noted before it is
// made (the journal's records and their rollback are the platform's, shared with the uninstaller).
// It lies in the journal folder, and the run is registered as its writer before its first change.
// A run that ends, complete or rolled back, deletes it and everything it kept and unregisters; a
// run that dies leaves it, locked no more, and the next start of Setup (or of RUXUninst) finishes
// that run's rollback from it.
#include "platform/Files.h"
#include "platform/Machine.h"
#include "platform/OtherProducts.h"
#include "platform/Registry.h"
#include "platform/Result.h"
#include "platform/RunJournal.h"
#include "platform/RunRecovery.h"

#include <string>
#include <string_view>
#include <vector>

namespace setup {

namespace change = platform::journal::change;
using platform::journal::Change;
using platform::journal::UnfinishedRun;

using platform::journal::keyChange;
using platform::journal::oldValueChange;
using platform::journal::pathChange;

class RunJournal {
public:
    RunJournal(platform::Files& files, platform::Registry& registry) : files_(files), registry_(registry) {}
    ~RunJournal();  // an open journal stays on disk: the run did not end
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // Makes and locks a new journal in the journal folder, then registers the run; never inside a
    // registry batch, which would hold the registration back. On failure FailedAt() names what
    // could not be written: the folder, or the registration's key.
    platform::Status Begin(std::string_view displayName);
    const std::string& FailedAt() const { return failedAt_; }
    // Appends a change before the caller makes it; every few hundred changes reach the disk.
    platform::Status Note(const Change& change);
    // Puts what was noted on the disk now (before a registry change that reaches it at once).
    platform::Status Sync();
    // A name beside the journal where nothing stands, for an original the run keeps.
    std::string KeepPath();
    // What the journal's name is, for a box that says it could not be written.
    const std::string& Path() const { return path_; }
    const std::vector<Change>& Changes() const { return changes_; }

    // The run is complete: marked so, then the kept originals, the work files, the registration
    // and the journal go. Should the mark not reach the disk, the journal goes first: nothing is
    // undone after all.
    void Complete();
    // The run is undone from the journal, newest change first, leaving what the other registered
    // products hold (OtherProducts); once all of it is undone the journal is marked so, and the
    // run unregistered in the same write of the registry as the undo, then the journal goes.
    // Otherwise it is set aside with the originals it kept, so that no later start takes it up
    // again: what could not be undone, one line each, and where it went.
    struct Unfinished {
        std::vector<std::string> problems;
        std::string setAside;  // empty when it could not be set aside (it waits in the journal folder)
    };
    Unfinished RollBack();

private:
    void Forget();  // closes and deletes the journal, and unregisters the run
    // Unregisters the run (unless `unregistered`), then deletes the journal, whose last line says
    // the run ended, and closes it: a start that finds it unregistered knows it ended.
    void End(bool unregistered = false);
    void Close();   // closes it where it is, and unregisters the run

    platform::Files& files_;
    platform::Registry& registry_;
    int fd_ = -1;
    std::string path_;
    std::string name_;  // its file name, as the run is registered
    std::string base_;  // the journal's path without ".RUN"
    std::string displayName_;  // of the run's product
    std::string failedAt_;
    unsigned kept_ = 0;
    unsigned sinceSync_ = 0;
    std::vector<Change> changes_;
};

}  // namespace setup
