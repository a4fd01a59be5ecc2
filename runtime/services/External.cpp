/*
 * Keeps one process-wide table of libraries keyed by file name, letter case ignored by the map's
 * comparator, each holding a loader and, once used, the entries that loader made. Registering
 * stores a loader with no entries. The first lookup of any entry in a library runs its loader once
 * and keeps the table, and later lookups reuse that table.
 */
#include "runtime/services/External.h"

#include <optional>

#include "runtime/core/RuntimeError.h"

namespace runtime {
namespace {

struct Library {
    std::function<ExternalEntries()> load;
    std::optional<ExternalEntries> entries;  // once loaded
};

std::map<std::string, Library, detail::CaseBlindLess>& libraries() {
    // A function-local static is built on first use, so registration can run before any other
    // static is ready.
    static std::map<std::string, Library, detail::CaseBlindLess> all;
    return all;
}

}  // namespace

void registerExternalLibrary(std::string file, std::function<ExternalEntries()> load) {
    // operator[] overwrites an existing library of the same name, so a table loaded before is
    // dropped and the new loader runs on the next lookup.
    libraries()[std::move(file)] = Library{std::move(load), std::nullopt};
}

bool externalLibraryRegistered(std::string_view file) {
    return libraries().find(std::string(file)) != libraries().end();
}

void unregisterExternalLibrary(std::string_view file) {
    auto& all = libraries();
    if (auto it = all.find(std::string(file)); it != all.end()) all.erase(it);
}

namespace detail {

const std::any& externalEntry(const std::string& library, const std::string& entry) {
    auto& all = libraries();
    auto it = all.find(library);
    // A library registered with an empty loader fails here the same way as one never registered.
    if (it == all.end() || !it->second.load)
        throw RuntimeError("Error opening DLL library " + library + " for external function " + entry);
    Library& lib = it->second;
    // The loader runs only while no table is held, so a library is loaded at most once until it is
    // registered again.
    if (!lib.entries) lib.entries = lib.load();
    auto found = lib.entries->find(entry);
    if (found == lib.entries->end())
        throw RuntimeError("Error calling external function " + entry + ": " + library + " has no such entry");
    return found->second;
}

void externalSignatureError(const std::string& library, const std::string& entry) {
    throw RuntimeError("Error calling external function " + entry + ": " + library +
                       " takes other arguments than it is declared with");
}

}  // namespace detail
}  // namespace runtime
