/*
 * Reads, checks, walks and writes the uninstall record's byte layout. The layout is a 4-byte
 * little-endian name length (counting its zero), the display name, a 4-byte entry count, then
 * EntrySize slots of a type byte and two zero-terminated fields. readRecordFile maps the file
 * read-only, and parseUninstallRecord refuses any record that breaks a rule. loadUninstallRecord
 * chains the two and words the reason for the user. forEachListedEntry reads a damaged record as
 * far as it can, and encodeUninstallRecord writes the same layout.
 */
#include "libraries/uninstaller/UninstallRecord.h"

#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <stdexcept>
#include <string_view>

namespace uninstaller {
namespace {

// Little-endian; the caller must have checked that four bytes remain at `at`.
uint32_t u32At(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// A zero-terminated text inside a fixed field; nullopt when the field holds no zero.
std::optional<std::string> fieldText(std::span<const uint8_t> field) {
    // The text ends at the first zero, so a field "ab\0cd\0..." gives "ab"; the bytes after that
    // zero are not looked at.
    const void* end = std::memchr(field.data(), 0, field.size());
    if (!end) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(field.data()),
                       static_cast<const uint8_t*>(end) - field.data());
}

// "C:\x" and "c:/x" qualify; "C:x", "\x" and "\\server\x" do not.
bool isAbsoluteWindowsPath(std::string_view p) {
    return p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' &&
           (p[2] == '\\' || p[2] == '/');
}

// Splits on both separators and compares whole levels only, so "C:\a\..\b" is caught while
// "C:\a..b" and "..." are not; `<=` lets the text after the last separator be checked too.
bool hasParentLevel(std::string_view p) {
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = p.size();
        if (p.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::optional<UninstallRecord> parseUninstallRecord(std::span<const uint8_t> b, std::string& error) {
    auto fail = [&error](std::string why) -> std::optional<UninstallRecord> {
        error = std::move(why);
        return std::nullopt;
    };
    if (b.size() < 4) return fail("it ends before the length of its display name");
    // Held as 64 bits, so the sums below cannot overflow for any 32-bit length.
    const uint64_t nameLength = u32At(b, 0);
    if (nameLength == 0) return fail("its display name has no terminating zero");
    // The extra 4 is the entry count, which must follow the name.
    if (4 + nameLength + 4 > b.size()) return fail("it ends inside its display name");
    UninstallRecord r;
    auto name = fieldText(b.subspan(4, nameLength));
    // The name's only zero must be the field's last byte: a length of 4 with "abc\0" passes, while
    // "ab\0\0" fails since 2 != 3.
    if (!name || name->size() != nameLength - 1) return fail("its display name is not one terminated text");
    if (name->empty() || name->find('\\') != std::string::npos)
        return fail("its display name is empty or holds a backslash");
    r.displayName = *name;
    const uint64_t count = u32At(b, 4 + nameLength);
    // Sizes must match exactly: name "App" (length 4) with two entries needs 8 + 4 + 2 * 521 =
    // 1054 bytes, so trailing or missing bytes are refused.
    const uint64_t expected = 8 + nameLength + record::EntrySize * count;
    if (expected != b.size())
        return fail("it holds " + std::to_string(b.size()) + " bytes where " + std::to_string(count) +
                    " entries take " + std::to_string(expected));
    r.entries.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        auto e = b.subspan(8 + nameLength + i * record::EntrySize, record::EntrySize);
        const std::string which = "entry " + std::to_string(i + 1);
        Entry entry;
        entry.type = e[0];
        // Types 0 to 5 pass: File, Folder, then the registry types.
        if (entry.type > record::LastRegistryType)
            return fail(which + " has the unknown type " + std::to_string(entry.type));
        auto n = fieldText(e.subspan(record::NameOffset, record::NameWidth));
        auto v = fieldText(e.subspan(record::ValueOffset, record::ValueWidth));
        if (!n || !v) return fail(which + " has a text without its terminating zero");
        if (n->empty()) return fail(which + " names nothing");
        if (hasParentLevel(*n)) return fail(which + " holds a \"..\" level: " + *n);
        // Only files and folders need a full drive path and an empty value field; registry names
        // are key paths below a root.
        if (entry.type <= record::Folder) {
            if (!isAbsoluteWindowsPath(*n)) return fail(which + " is not a full path: " + *n);
            if (!v->empty()) return fail(which + " is a file or folder with a value name");
        }
        entry.name = std::move(*n);
        entry.value = std::move(*v);
        r.entries.push_back(std::move(entry));
    }
    return r;
}

RecordFile::RecordFile(RecordFile&& other) noexcept
    : data_(other.data_), size_(other.size_), mapped_(other.mapped_) {
    other.data_ = nullptr;
    other.size_ = 0;
    other.mapped_ = false;
}

RecordFile::~RecordFile() {
    // An empty file is never mapped, so only a real mapping is released.
    if (mapped_) ::munmap(const_cast<uint8_t*>(data_), size_);
}

std::optional<RecordFile> readRecordFile(const platform::Machine& machine, std::string_view path, std::string& error) {
    auto host = machine.hostPath(path);
    if (!host) {
        error = host.error().text;
        return std::nullopt;
    }
    const int fd = ::open(host->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file and a missing folder on its path both read as FileNotFound.
        error = platform::systemErrorText(errno == ENOENT || errno == ENOTDIR ? platform::err::FileNotFound
                                                                            : platform::errorFromErrno(errno));
        return std::nullopt;
    }
    struct stat st{};
    RecordFile file;
    // Anything but a regular file, such as a folder, ends as CantRead.
    bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A zero-length file is read as an empty RecordFile, which parseUninstallRecord then refuses
    // as too short.
    if (read && st.st_size > 0) {
        // The mapping stays valid after the descriptor is closed below; MAP_POPULATE reads the
        // pages in at once.
        void* at = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        read = at != MAP_FAILED;
        if (read) {
            file.data_ = static_cast<const uint8_t*>(at);
            file.size_ = size_t(st.st_size);
            file.mapped_ = true;
        }
    }
    ::close(fd);
    if (!read) {
        error = platform::systemErrorText(platform::err::CantRead);
        return std::nullopt;
    }
    return file;
}

std::optional<UninstallRecord> loadUninstallRecord(const platform::Machine& machine, std::string_view path,
                                                   std::string& why) {
    std::string error;
    auto bytes = readRecordFile(machine, path, error);
    if (!bytes) {
        why = "Cannot read the uninstall record " + std::string(path) + ": " + error;
        return std::nullopt;
    }
    // The parsed texts are copies, so the record outlives the mapping released when `bytes` goes
    // out of scope.
    auto record = parseUninstallRecord(bytes->bytes(), error);
    if (!record)
        why = "The uninstall record " + std::string(path) + " is damaged (" + error + "); nothing has been removed.";
    return record;
}

void forEachListedEntry(std::span<const uint8_t> b,
                        const std::function<void(uint8_t type, std::string_view name, std::string_view value)>& visit) {
    if (b.size() < 4) return;
    const uint64_t nameLength = u32At(b, 0);
    // Only the name length and room for the count are checked; the count itself is ignored, and
    // slots are taken while a whole one remains, so a partial trailing slot is skipped.
    if (nameLength == 0 || 8 + nameLength > b.size()) return;
    auto text = [](std::span<const uint8_t> field) -> std::optional<std::string_view> {
        const void* end = std::memchr(field.data(), 0, field.size());
        if (!end) return std::nullopt;
        return std::string_view(reinterpret_cast<const char*>(field.data()),
                                size_t(static_cast<const uint8_t*>(end) - field.data()));
    };
    for (uint64_t at = 8 + nameLength; at + record::EntrySize <= b.size(); at += record::EntrySize) {
        auto e = b.subspan(at, record::EntrySize);
        auto n = text(e.subspan(record::NameOffset, record::NameWidth));
        auto v = text(e.subspan(record::ValueOffset, record::ValueWidth));
        // An unreadable slot is skipped rather than ending the walk.
        if (e[0] <= record::LastRegistryType && n && v && !n->empty()) visit(e[0], *n, *v);
    }
}

std::vector<uint8_t> encodeUninstallRecord(const UninstallRecord& r) {
    std::vector<uint8_t> out;
    auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // The length counts the terminating zero, as parseUninstallRecord expects.
    u32(static_cast<uint32_t>(r.displayName.size() + 1));
    out.insert(out.end(), r.displayName.begin(), r.displayName.end());
    out.push_back(0);
    u32(static_cast<uint32_t>(r.entries.size()));
    for (const auto& e : r.entries) {
        // `>=` because a zero must still fit in the field: a name of 259 characters fits, one of
        // 260 throws.
        if (e.name.size() >= record::NameWidth || e.value.size() >= record::ValueWidth)
            throw std::length_error("an uninstall entry's text does not fit its field");
        // Zero-filled, so each text is terminated and unused bytes are zero.
        std::vector<uint8_t> entry(record::EntrySize, 0);
        entry[0] = e.type;
        std::memcpy(entry.data() + record::NameOffset, e.name.data(), e.name.size());
        std::memcpy(entry.data() + record::ValueOffset, e.value.data(), e.value.size());
        out.insert(out.end(), entry.begin(), entry.end());
    }
    return out;
}

}  // namespace uninstaller
