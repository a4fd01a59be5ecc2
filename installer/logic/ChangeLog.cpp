/*
 * Keeps a run's uninstall entries, and encodes and decodes the uninstall record's bytes. The byte
 * layout is a little-endian 32-bit length of the NUL-terminated display name, the name, a 32-bit
 * entry count, then fixed-size entries whose type, name and value sit at layout::uninstall
 * offsets. DecodeUninstallRecord refuses any flaw, while ReadableUninstallEntries salvages the
 * sound whole entries. ChangeLog pairs its entries with a multiset of case-folded keys for quick
 * duplicate tests.
 */
#include "installer/logic/ChangeLog.h"

#include "installer/logic/SetupLayout.h"
#include "platform/WindowsNames.h"

#include <algorithm>
#include <cstring>

namespace setup {

namespace {

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    // Low byte first: 0x105 becomes 05 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// The caller must have checked that at + 4 lies within b.
uint32_t getU32(std::span<const uint8_t> b, std::size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

}  // namespace

std::string ChangeLog::Key(const UninstallEntry& entry) {
    std::string key(1, char(entry.type));
    auto add = [&](std::string_view text) {
        // The NUL separators keep name "ab" with value "c" apart from name "a" with value "bc".
        key += '\0';
        for (char c : text) key += c >= 'A' && c <= 'Z' ? char(c + 32) : c;
    };
    add(entry.name);
    add(entry.value);
    return key;
}

bool ChangeLog::FindLogEntry(const UninstallEntry& entry) const { return keys_.contains(Key(entry)); }

void ChangeLog::AppendLogEntry(UninstallEntry entry) {
    keys_.insert(Key(entry));
    entries.push_back(std::move(entry));
}

void ChangeLog::Clear() {
    entries.clear();
    keys_.clear();
}

// AppendLogEntry accepts duplicates, so keys_ counts them; rebuilding it from the kept entries
// keeps those counts right.
void ChangeLog::Truncate(std::size_t count) {
    if (count >= entries.size()) return;
    entries.resize(count);
    keys_.clear();
    for (const auto& e : entries) keys_.insert(Key(e));
}

std::vector<uint8_t> EncodeUninstallRecord(std::string_view displayName, std::span<const UninstallEntry> entries) {
    namespace U = layout::uninstall;
    std::vector<uint8_t> out;
    out.reserve(8 + displayName.size() + 1 + entries.size() * U::EntrySize);
    // The length includes the terminating NUL.
    putU32(out, static_cast<uint32_t>(displayName.size() + 1));
    out.insert(out.end(), displayName.begin(), displayName.end());
    out.push_back(0);
    putU32(out, static_cast<uint32_t>(entries.size()));
    for (const auto& e : entries) {
        std::size_t at = out.size();
        // The zero fill supplies the NUL that ends each text inside its field.
        out.resize(at + U::EntrySize, 0);
        out[at + U::Type.offset] = e.type;
        std::memcpy(&out[at + U::Name.offset], e.name.data(), std::min(e.name.size(), U::MaxText));
        std::memcpy(&out[at + U::Value.offset], e.value.data(), std::min(e.value.size(), U::MaxText));
    }
    return out;
}

std::optional<UninstallRecord> DecodeUninstallRecord(std::span<const uint8_t> bytes) {
    namespace U = layout::uninstall;
    if (bytes.size() < 4) return std::nullopt;
    // A 64-bit length keeps 4 + l + 4 from wrapping, even for a length near 2^32.
    uint64_t l = getU32(bytes, 0);
    if (l == 0 || 4 + l + 4 > bytes.size()) return std::nullopt;
    auto name = bytes.subspan(4, l);
    // The name must contain exactly one NUL, as its last byte.
    if (name[l - 1] != 0 || std::find(name.begin(), name.end(), uint8_t{0}) != name.end() - 1) return std::nullopt;
    uint64_t n = getU32(bytes, 4 + l);
    // The size must match exactly; for example a name "A" (l = 2) with 3 entries needs 10 + 3 ×
    // EntrySize bytes.
    if (bytes.size() != 8 + l + n * U::EntrySize) return std::nullopt;
    UninstallRecord record;
    record.displayName.assign(name.begin(), name.end() - 1);
    auto text = [](std::span<const uint8_t> field) -> std::optional<std::string> {
        auto end = std::find(field.begin(), field.end(), uint8_t{0});
        if (end == field.end()) return std::nullopt;
        return std::string(field.begin(), end);
    };
    for (uint64_t i = 0; i < n; ++i) {
        auto e = bytes.subspan(8 + l + i * U::EntrySize, U::EntrySize);
        auto type = e[U::Type.offset];
        auto entryName = text(e.subspan(U::Name.offset, U::Name.width));
        auto value = text(e.subspan(U::Value.offset, U::Value.width));
        // Type 5 is entrytype::Users, the highest; any bad entry rejects the whole record.
        if (type > 5 || !entryName || !value) return std::nullopt;
        record.entries.push_back({type, std::move(*entryName), std::move(*value)});
    }
    return record;
}

std::vector<UninstallEntry> ReadableUninstallEntries(std::span<const uint8_t> bytes) {
    namespace U = layout::uninstall;
    std::vector<UninstallEntry> out;
    if (bytes.size() < 4) return out;
    const uint64_t l = getU32(bytes, 0);
    if (l == 0 || 8 + l > bytes.size()) return out;
    auto text = [](std::span<const uint8_t> field) -> std::optional<std::string> {
        auto end = std::find(field.begin(), field.end(), uint8_t{0});
        if (end == field.end()) return std::nullopt;
        return std::string(field.begin(), end);
    };
    // The count is not trusted here: whole entries are read up to the end of the bytes, and a
    // trailing partial one is ignored.
    for (uint64_t at = 8 + l; at + U::EntrySize <= bytes.size(); at += U::EntrySize) {
        auto e = bytes.subspan(at, U::EntrySize);
        auto name = text(e.subspan(U::Name.offset, U::Name.width));
        auto value = text(e.subspan(U::Value.offset, U::Value.width));
        // Bad entries and entries with empty names are skipped, not fatal.
        if (e[U::Type.offset] <= 5 && name && value && !name->empty())
            out.push_back({e[U::Type.offset], std::move(*name), std::move(*value)});
    }
    return out;
}

std::string ListedKey(uint8_t type, std::string_view name, std::string_view value) {
    std::string key(1, char(type));
    key += '\0';
    // Files and folders fold through platform::foldPath; registry names get ASCII lower case only.
    if (type <= entrytype::Folder) {
        key += platform::foldPath(name);
    } else {
        for (char c : name) key += c >= 'A' && c <= 'Z' ? char(c + 32) : c;
    }
    key += '\0';
    for (char c : value) key += c >= 'A' && c <= 'Z' ? char(c + 32) : c;
    return key;
}

}  // namespace setup
