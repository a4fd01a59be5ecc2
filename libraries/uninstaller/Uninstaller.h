#pragma once
// Removes what an uninstall record lists, newest first, then the product's registration and the
// record itself; what another registered product's record lists too stays for that product.
#include "platform/Machine.h"
#include "platform/Registry.h"

#include <string>
#include <string_view>
#include <vector>

namespace uninstaller {

struct UninstallRecord;

inline constexpr const char* UninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr const char* SharedDllsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
// While a run's shared counts are down and its record is not yet rewritten or gone: a value per
// record (its path), naming the record file by size and time, so that a run killed meanwhile and
// started again counts nothing twice. Written with the counts, in the same hive write; when no
// registry batch can be opened, before the first count.
inline constexpr const char* CountedDownKey = "Software\\RUX\\RUXUninst\\CountedDown";

struct Outcome {
    enum Kind { Done, BadRecord, Incomplete } kind = Done;
    std::string message;                // why the record was refused
    std::vector<std::string> problems;  // what could not be removed
    // Installed folders that stay because they hold what was not installed: the folder and the
    // names of those files and folders.
    std::vector<std::pair<std::string, std::vector<std::string>>> kept;
    // The registered products whose records list some of the same files, folders, keys or values,
    // which therefore stay for them.
    std::vector<std::string> sharedWith;
};

// A damaged or unreadable record touches nothing. When something cannot be removed, the record
// and the registration stay, so that the uninstall can be run again.
Outcome uninstall(const platform::Machine& machine, std::string_view recordPath);
// The same for the record already read from that path.
Outcome uninstall(const platform::Machine& machine, std::string_view recordPath, const UninstallRecord& record);

// The records of the products registered for removal by RUXUninst: the path that each one's
// "UninstallString" names, with its display name.
struct RegisteredRecord {
    std::string displayName;
    std::string path;
};
std::vector<RegisteredRecord> registeredRecords(const platform::Registry& registry);

// What another registered product's record lists of a record's entries: those stay for it.
struct SharedEntries {
    std::vector<bool> listed;  // per entry
    // Per entry: how many other records list it. Each holds one use of a shared file's count,
    // which this record's uninstall leaves to it.
    std::vector<uint32_t> holders;
    std::vector<bool> repeat;  // per entry: an earlier entry of the record is the same
    std::vector<std::string> products;  // the display names of the products that list some
};
SharedEntries findSharedEntries(const platform::Registry& registry, std::string_view recordPath,
                                const UninstallRecord& record);

// The record path from the command line's arguments: everything after the program's name.
std::string recordPathFromArguments(int argc, char** argv);

}  // namespace uninstaller
