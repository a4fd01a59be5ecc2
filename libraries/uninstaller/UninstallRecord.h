#pragma once
// The uninstall record that Setup writes: a display name and the entries it created, in order.
#include "platform/Machine.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace uninstaller {

namespace record {
inline constexpr size_t EntrySize = 521;
inline constexpr size_t NameOffset = 1, NameWidth = 260;
inline constexpr size_t ValueOffset = 261, ValueWidth = 260;
inline constexpr uint8_t File = 0, Folder = 1;
inline constexpr uint8_t FirstRegistryType = 2, LastRegistryType = 5;  // root code = type - 1
}  // namespace record

struct Entry {
    uint8_t type = 0;
    std::string name;   // a full path, or a key path below the root
    std::string value;  // a registry value's name; "" otherwise or for a key's default value
};

struct UninstallRecord {
    std::string displayName;
    std::vector<Entry> entries;
};

// Checks every size, text and type; a record that breaks a rule gives nullopt and the reason.
std::optional<UninstallRecord> parseUninstallRecord(std::span<const uint8_t> bytes, std::string& error);

// Reads and checks the record at a Windows path, once; nullopt with the sentence that tells the user
// why ("Cannot read the uninstall record ...", "The uninstall record ... is damaged (...); nothing
// has been removed.").
std::optional<UninstallRecord> loadUninstallRecord(const platform::Machine& machine, std::string_view path,
                                                   std::string& why);

// A record file's bytes, mapped whole: a record of many entries is tens of megabytes, which are
// neither copied nor cleared first.
class RecordFile {
public:
    RecordFile() = default;
    RecordFile(RecordFile&& other) noexcept;
    RecordFile& operator=(RecordFile&&) = delete;
    ~RecordFile();
    std::span<const uint8_t> bytes() const { return {data_, size_}; }

private:
    friend std::optional<RecordFile> readRecordFile(const platform::Machine&, std::string_view, std::string&);
    const uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
};
// Nullopt with the system's text when it cannot be read.
std::optional<RecordFile> readRecordFile(const platform::Machine& machine, std::string_view path, std::string& error);

// Every entry a record lists, as far as it can be read: a damaged record gives the entries of
// every whole slot after its display name whose type and texts are sound. The texts are views
// into `bytes`.
void forEachListedEntry(std::span<const uint8_t> bytes,
                        const std::function<void(uint8_t type, std::string_view name, std::string_view value)>& visit);

// The record's bytes, for tests and fixtures.
std::vector<uint8_t> encodeUninstallRecord(const UninstallRecord& record);

}  // namespace uninstaller
