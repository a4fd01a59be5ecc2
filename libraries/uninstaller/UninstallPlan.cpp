/*
 * Turns the command line into Arguments, and a loaded record into the Plan that the question box
 * shows. parseArguments takes an optional leading "/S" and rebuilds the record path from the
 * remaining arguments. planOf walks the entries newest first, skips those that other records list,
 * counts the registry entries and lists each distinct file or folder path once. planUninstall is
 * loadUninstallRecord followed by planOf without shared entries.
 */
#include "libraries/uninstaller/UninstallPlan.h"

#include "platform/WindowsNames.h"
#include "libraries/uninstaller/UninstallRecord.h"
#include "libraries/uninstaller/Uninstaller.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace uninstaller {

namespace {
bool equalNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}
}  // namespace

Arguments parseArguments(int argc, char** argv) {
    Arguments arguments;
    int first = 1;
    // The switch is matched without regard to case, so "/s" works too; the rest is joined with
    // single spaces, e.g. {"u", "/S", "C:\A", "B.dat"} gives silent and "C:\A B.dat".
    if (argc > 1 && equalNoCase(argv[1], "/S")) {
        arguments.silent = true;
        first = 2;
    }
    for (int i = first; i < argc; ++i) {
        if (i > first) arguments.recordPath += ' ';
        arguments.recordPath += argv[i];
    }
    return arguments;
}

Plan planOf(const UninstallRecord& record, const SharedEntries* shared) {
    Plan plan{record.displayName, {}, 0, shared ? shared->products : std::vector<std::string>{}};
    // A path listed again (by a repeated installation, perhaps in another case or with other
    // separators) is shown once: each path's folded form is looked up, never compared pairwise.
    std::unordered_set<std::string> listed;
    listed.reserve(record.entries.size());
    for (auto it = record.entries.rbegin(); it != record.entries.rend(); ++it) {
        // A reverse iterator turned into a forward index: with 3 entries, rbegin gives 3 - 0 - 1 =
        // 2, matching how SharedEntries is indexed.
        const auto index = std::size_t(record.entries.rend() - it - 1);
        if (shared && index < shared->listed.size() && shared->listed[index]) continue;
        if (it->type != record::File && it->type != record::Folder) {
            ++plan.registryEntries;
            continue;
        }
        if (listed.insert(platform::foldPath(it->name)).second) plan.paths.push_back(it->name);
    }
    return plan;
}

std::optional<Plan> planUninstall(const platform::Machine& machine, std::string_view recordPath, std::string& why) {
    auto record = loadUninstallRecord(machine, recordPath, why);
    if (!record) return std::nullopt;
    return planOf(*record);
}

}  // namespace uninstaller
