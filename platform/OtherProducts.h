#pragma once
// What the other products registered on the machine hold, which the rollback of a run leaves to
// them whatever the run's journal says: each one's uninstall record, the keys and values of its
// Uninstall registration, what its record lists (files, folders, keys, values) and the uses of the
// shared counts of the files it lists, one use per record.
#include "platform/Registry.h"
#include "platform/RunJournal.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace platform::journal {

class OtherProducts {
public:
    OtherProducts() = default;  // no other product
    // Every product registered under the Uninstall key but the run's own, named by its display
    // name `own`, with the records that their RUXUninst command lines name. An open batch of
    // `registry` is read from.
    OtherProducts(const Registry& registry, std::string_view own);

    // Whether another product's record lists what the change made: a new file, folder, key or
    // value of that product's too.
    bool lists(const Change& c) const;
    // Whether the change names another product's uninstall record (a file, in any kind of line),
    // or a key or value of another product's Uninstall registration.
    bool owns(const Change& c) const;
    // How many other records list the file: the uses of its shared count that are theirs.
    uint32_t usesOf(std::string_view file) const;
    // The display name of the product whose uninstall record lies at `path`; empty for none.
    std::string recordOf(std::string_view path) const;

private:
    void read(const Machine& machine, const std::string& product, const std::string& path);

    std::string own_;  // folded
    std::string ownRecord_;  // the run's own record's path, folded
    std::unordered_set<std::string> listed_;  // listedKey of each entry
    std::unordered_map<std::string, uint32_t> uses_;  // folded file: records that list it
    std::unordered_map<std::string, std::string> records_;  // folded record path: display name
};

// The record path that Setup gives a product of this display name ("My Tool 2.0.1":
// C:\Windows\UninstMyTool201.RUX).
std::string recordPathOf(const Machine& machine, std::string_view displayName);

}  // namespace platform::journal
