#pragma once
// What a start of Setup, or of the uninstaller, does before anything else with the runs of Setup
// that died: each registered run's journal in the journal folder is checked whole, then rolled back
// (or cleared away when its run had completed); a run that cannot be finished is set aside with
// what it kept, so that it is told once; any other file named like a journal, there or in the
// Windows temporary folder, is no run's and is set aside unread. A run that is alive holds its
// journal locked and is left alone.
#include "platform/Machine.h"
#include "platform/RunJournal.h"

#include <string>
#include <vector>

namespace platform::journal {

struct UnfinishedRun {
    std::string displayName;            // the product its run installed; empty when unknown
    std::string journal;                // where the journal was found
    bool completed = false;             // it had completed: only its work files were left
    bool changedNothing = false;        // nothing but work files to undo
    bool foreign = false;               // no registered run wrote it: never obeyed
    std::vector<std::string> problems;  // what could not be undone, or why the journal is not obeyed
    std::string setAside;               // where it went (with what the run kept); empty when it is gone
    // A run that had changed the machine was rolled back whole.
    bool undone() const { return !foreign && !completed && !changedNothing && problems.empty(); }
    // A run that could not be finished: told once, and set aside.
    bool unfinishable() const { return !foreign && !problems.empty(); }
};

// Why a registered journal's changes cannot be obeyed as they stand, one line each (empty when
// they can): a line that cannot be read, a path that Setup would refuse to change (outside the
// machine's own drives, through a link out of them, a level Windows cannot hold, in the journal
// folder itself), an original kept anywhere but as the journal's own numbered copy, a work file
// that no run makes, a key Windows cannot hold.
std::vector<std::string> journalProblems(const Machine& machine, std::string_view journal, const JournalText& text);

// What a box says of a run that could not be finished: the first few problems (and how many more),
// and where its journal and what it kept went.
std::string unfinishedDetails(const UnfinishedRun& run);
// The files named like journals that no run left, one a line (the first few, and how many more):
// each as it was found, or why it could not be set aside.
std::string foreignList(const std::vector<UnfinishedRun>& runs);

// Finishes every run that died, in the order of their journals' names, and sets aside what no run
// wrote. What it found, for the caller to tell.
std::vector<UnfinishedRun> finishUnfinishedRuns(const Machine& machine);

}  // namespace platform::journal
