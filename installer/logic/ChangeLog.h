#pragma once
// The change log of a run and the uninstall record "Uninst<name>.RUX" it becomes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace setup {

// UninstallEntry types.
namespace entrytype {
inline constexpr uint8_t File = 0;
inline constexpr uint8_t Folder = 1;
inline constexpr uint8_t ClassesRoot = 2;
inline constexpr uint8_t CurrentUser = 3;
inline constexpr uint8_t LocalMachine = 4;
inline constexpr uint8_t Users = 5;
}  // namespace entrytype

struct UninstallEntry {
    uint8_t type = 0;
    std::string name;   // full path, or key path below its root
    std::string value;  // value name of a registry value; empty otherwise
    friend bool operator==(const UninstallEntry&, const UninstallEntry&) = default;
};

// The entries of the uninstall record: the earlier record's first, then what this run added.
// (What the run changed, and how to undo it, is its journal's.)
struct ChangeLog {
    std::vector<UninstallEntry> entries;

    // Same type, name and value compared without regard to case.
    bool FindLogEntry(const UninstallEntry& entry) const;
    void AppendLogEntry(UninstallEntry entry);
    void Clear();
    // Keeps the first `count` entries only (those of the earlier record, after a rollback).
    void Truncate(std::size_t count);

private:
    static std::string Key(const UninstallEntry& entry);
    // The entries' keys, so that the test for an equal entry does not walk the whole log.
    std::unordered_multiset<std::string> keys_;
};

struct UninstallRecord {
    std::string displayName;
    std::vector<UninstallEntry> entries;
};

// The record's bytes. Texts must fit their fields (at most 259 characters): callers refuse longer
// ones before creating anything.
std::vector<uint8_t> EncodeUninstallRecord(std::string_view displayName,
                                           std::span<const UninstallEntry> entries);
// A checked read: sizes exact, texts terminated inside their fields, types 0 to 5; nullopt when
// the record is damaged.
std::optional<UninstallRecord> DecodeUninstallRecord(std::span<const uint8_t> bytes);
// What a record lists as far as it can be read: every whole entry after the display name whose
// type and texts are sound, also in a record that DecodeUninstallRecord refuses.
std::vector<UninstallEntry> ReadableUninstallEntries(std::span<const uint8_t> bytes);
// An entry as the records of two products meet: without regard to case, and for files and
// folders without regard to the kind of separator.
std::string ListedKey(uint8_t type, std::string_view name, std::string_view value);

}  // namespace setup
