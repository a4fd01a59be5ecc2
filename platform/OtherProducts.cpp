/*
 * Reads the records of the other products registered on the machine so that a rollback can leave
 * their parts alone. The constructor walks the Uninstall key, keeps each product whose
 * UninstallString starts with the RUXUninst program, and hands the rest of that command line to
 * read(), which parses the record file. read() fills three tables: record paths with their
 * product's display name, a set of listed entries, and per-file use counts. lists(), owns(),
 * usesOf() and recordOf() then answer from these tables alone, without looking at the registry or
 * the disk again.
 */
#include "platform/OtherProducts.h"

#include "platform/WindowsNames.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::journal {
namespace {

// Held lowercase, because owns() compares it against a lowercased key path.
constexpr std::string_view kUninstallKey = "software\\microsoft\\windows\\currentversion\\uninstall";
// An uninstall record: the display name's length, the name, the count, then entries of a type
// byte and two fields of 260 bytes. No record of Setup's comes near the bound.
constexpr std::size_t kEntrySize = 521;
// Each entry is one type byte plus the name and value fields: 1 + 260 + 260 = 521.
constexpr std::size_t kFieldSize = 260;
// A record larger than 1 << 30 bytes is not read at all.
constexpr uint64_t kLongestRecord = uint64_t(1) << 30;

// Only A to Z are folded; any other byte, including non-ASCII, is kept as it is.
std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return out;
}

// An entry as two products' records meet: without regard to case, and for files and folders
// without regard to the kind of separator.
std::string listedKey(uint8_t type, std::string_view name, std::string_view value) {
    // The type, name and value are joined by NUL bytes, so that different splits of the same
    // characters give different keys.
    std::string key(1, char(type));
    key += '\0';
    // Types 0 and 1 are files and folders (see lists()), so their names go through foldPath; key
    // types only need their case folded.
    key += type <= 1 ? foldPath(name) : lowerAscii(name);
    key += '\0';
    key += lowerAscii(value);
    return key;
}

}  // namespace

// Spaces and dots are dropped from the display name, and every other character is kept.
std::string recordPathOf(const Machine& machine, std::string_view displayName) {
    std::string compact;
    for (char c : displayName)
        if (c != ' ' && c != '.') compact += c;
    return machine.windowsFolder() + "\\Uninst" + compact + ".RUX";
}

OtherProducts::OtherProducts(const Registry& registry, std::string_view own)
    : own_(lowerAscii(own)), ownRecord_(foldPath(recordPathOf(registry.machine(), own))) {
    constexpr auto hklm = RegRoot::LocalMachine;
    const Machine& machine = registry.machine();
    // The trailing space is part of the prefix, so the record path is whatever follows
    // "...\RUXUninst " on the command line.
    const std::string program = foldPath(machine.windowsFolder() + "\\RUXUninst ");
    const std::string uninstall(kUninstallKey);
    // When the Uninstall key is missing or cannot be read, the list is empty and no product is
    // recorded.
    for (const auto& name : registry.subkeys(hklm, uninstall).valueOr({})) {
        // A subkey named like the run's own product is skipped, compared without regard to case.
        if (lowerAscii(name) == own_) continue;
        auto command = registry.queryValue(hklm, uninstall + "\\" + name, "UninstallString");
        if (!command || (command->type != regtype::Sz && command->type != regtype::ExpandSz)) continue;
        std::string text(command->data.begin(), command->data.end());
        // Stored strings end in a NUL (setString appends one), so the text is cut there before it
        // is compared.
        if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
        // The text must be longer than the prefix, so an empty record path is never read; the
        // prefix itself is compared folded.
        if (text.size() <= program.size() || foldPath(std::string_view(text).substr(0, program.size())) != program)
            continue;
        read(machine, name, text.substr(program.size()));
    }
}

// What can be read of a record: every whole entry whose type and texts are sound.
void OtherProducts::read(const Machine& machine, const std::string& product, const std::string& path) {
    const std::string folded = foldPath(path);
    // The run's own record, whoever else names it, is the run's to put back.
    if (folded != ownRecord_) records_.emplace(folded, product);
    auto host = machine.hostPath(path);
    if (!host) return;
    // O_NONBLOCK keeps an open on a FIFO from hanging; the S_ISREG check below then refuses it.
    const int fd = ::open(host->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st{};
    uint8_t head[4];
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > kLongestRecord ||
        ::pread(fd, head, 4, 0) != 4) {
        ::close(fd);
        return;
    }
    // The first four bytes hold the display name's length, least significant byte first.
    const uint64_t nameLength = uint64_t(head[0]) | uint64_t(head[1]) << 8 | uint64_t(head[2]) << 16 |
                                uint64_t(head[3]) << 24;
    std::unordered_set<std::string> files;  // this record's, each counted once
    std::vector<char> buffer(kEntrySize * 256);
    // Entries start after the 4-byte length, the name and the 4-byte count: a 10-byte name puts
    // the first entry at offset 18.
    for (uint64_t at = 8 + nameLength; at < uint64_t(st.st_size);) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), off_t(at));
        // A tail shorter than one whole entry ends the reading.
        if (got < ssize_t(kEntrySize)) break;
        for (std::size_t e = 0; e + kEntrySize <= std::size_t(got); e += kEntrySize) {
            const char* entry = buffer.data() + e;
            const char* name = entry + 1;
            const char* value = entry + 1 + kFieldSize;
            const std::size_t nameEnd = strnlen(name, kFieldSize), valueEnd = strnlen(value, kFieldSize);
            // A field with no NUL within its 260 bytes fails strnlen's bound and the entry is
            // skipped; an empty name is refused, while an empty value is allowed.
            if (uint8_t(entry[0]) > 5 || nameEnd == 0 || nameEnd >= kFieldSize || valueEnd >= kFieldSize) continue;
            listed_.insert(listedKey(uint8_t(entry[0]), {name, nameEnd}, {value, valueEnd}));
            if (entry[0] == 0) files.insert(foldPath({name, nameEnd}));
        }
        // The offset moves on by whole entries only, so a partial entry at the buffer's end is
        // read again at the start of the next read.
        at += uint64_t(got) / kEntrySize * kEntrySize;
    }
    ::close(fd);
    // Because of the set, a file listed twice in one record still counts once for that record.
    for (const auto& file : files) ++uses_[file];
}

// A key's type is its root plus one, matching the types that read() accepts up to 5; a new value
// also carries its value name.
bool OtherProducts::lists(const Change& c) const {
    if (listed_.empty()) return false;
    switch (c.kind) {
        case change::NewFile: return listed_.contains(listedKey(0, c.path, ""));
        case change::NewFolder: return listed_.contains(listedKey(1, c.path, ""));
        case change::NewKey: return listed_.contains(listedKey(uint8_t(c.root) + 1, c.path, ""));
        case change::NewValue: return listed_.contains(listedKey(uint8_t(c.root) + 1, c.path, c.other));
        default: return false;
    }
}

// File changes match a record path of another product. Registry changes match a key of
// HKLM\...\Uninstall\<product> whose product is not the run's own.
bool OtherProducts::owns(const Change& c) const {
    switch (c.kind) {
        case change::NewFile:
        case change::Replaced:
        case change::Moved:
        case change::TempFile: return !records_.empty() && records_.contains(foldPath(c.path));
        case change::NewKey:
        case change::NewValue:
        case change::OldValue: {
            if (c.root != RegRoot::LocalMachine) return false;
            const std::string key = lowerAscii(c.path);
            if (key.size() <= kUninstallKey.size() + 1 || !key.starts_with(kUninstallKey) || key[kUninstallKey.size()] != '\\')
                return false;
            std::string_view product = std::string_view(key).substr(kUninstallKey.size() + 1);
            product = product.substr(0, product.find('\\'));
            return product != own_;
        }
        default: return false;
    }
}

// A file that no other record lists gets 0.
uint32_t OtherProducts::usesOf(std::string_view file) const {
    if (uses_.empty()) return 0;
    auto it = uses_.find(foldPath(file));
    return it == uses_.end() ? 0 : it->second;
}

// An unknown path gives an empty name.
std::string OtherProducts::recordOf(std::string_view path) const {
    auto it = records_.find(foldPath(path));
    return it == records_.end() ? std::string() : it->second;
}

}  // namespace platform::journal
