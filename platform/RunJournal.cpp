/*
 * Writes and reads a run's journal and manages runs' registrations and set-aside copies. A journal
 * is a header line holding the escaped display name, then one tab-separated line per change: text
 * fields are percent-escaped and an old value's data is written as hexadecimal. encodeHeader and
 * encodeChange build lines, decodeChange and LineReader read them back, fed either by parseJournal
 * from text in memory or by readJournal from a descriptor read in chunks. Only lines ending in a
 * line break are taken, so a last line cut off mid-write is never acted on. Registrations are
 * values under RunsKey in the local machine's hive, each written or removed in one batch where one
 * can be had.
 */
#include "platform/RunJournal.h"

#include "platform/FdIo.h"
#include "platform/WindowsNames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace platform::journal {
namespace {

// Every journal's first line starts with these bytes; tornInFirstLine also matches a file holding
// only part of them.
constexpr std::string_view kHeader = "RUXRUN\t1\t";

// Control bytes, DEL and '%' become '%' and two uppercase hexadecimal digits, so a field never
// holds a tab or line break: a tab (9) becomes "%09" and '%' (37) becomes "%25". Bytes above 127
// are copied unchanged.
void escapeInto(std::string_view text, std::string& out) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127 || c == '%') {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
}

// The value of each byte as a hexadecimal digit, -1 for any other.
constexpr auto kHexDigits = [] {
    // Built at compile time; every byte that is not 0-9, A-F or a-f maps to -1.
    std::array<int8_t, 256> digits{};
    for (int c = 0; c < 256; ++c)
        digits[std::size_t(c)] = c >= '0' && c <= '9' ? int8_t(c - '0')
                                 : c >= 'A' && c <= 'F' ? int8_t(c - 'A' + 10)
                                 : c >= 'a' && c <= 'f' ? int8_t(c - 'a' + 10)
                                                        : int8_t(-1);
    return digits;
}();

int hexDigit(char c) { return kHexDigits[static_cast<unsigned char>(c)]; }

// The byte of each pair of hexadecimal digits, -1 for a pair that is none: an old value of
// megabytes is read a pair at a time.
const std::array<int16_t, 65536>& hexPairs() {
    // Built once, on the first call; the index is the first character's byte shifted left by
    // eight, ORed with the second's, so "41" reads as 0x41.
    static const auto pairs = [] {
        std::array<int16_t, 65536> out{};
        for (int hi = 0; hi < 256; ++hi)
            for (int lo = 0; lo < 256; ++lo) {
                const int a = kHexDigits[std::size_t(hi)], b = kHexDigits[std::size_t(lo)];
                // A pair with any character that is not a hexadecimal digit is -1, whatever the
                // other one is.
                out[std::size_t(hi << 8 | lo)] = a < 0 || b < 0 ? int16_t(-1) : int16_t(a << 4 | b);
            }
        return out;
    }();
    return pairs;
}

std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A '%' needs two characters after it: with "%4" at the end, i + 2 equals the size and the
        // text is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // For example, "%25" gives 2 * 16 + 5 = 37, '%'.
        out += char(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// Always returns at least one field, and empty fields are kept: "a\t\tb" gives three fields and a
// trailing tab gives an empty last one.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return fields;
}

std::optional<uint32_t> number(std::string_view text) {
    // More than ten digits cannot fit 32 bits; ten digits may still exceed it, which the check
    // after the loop catches without the 64-bit sum overflowing. Signs are refused and leading
    // zeros accepted, so "007" reads as 7.
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v > 0xFFFFFFFFull) return std::nullopt;
    return uint32_t(v);
}

bool isMissing(uint32_t code) { return code == err::FileNotFound || code == err::PathNotFound; }


}  // namespace

std::string encodeHeader(std::string_view displayName) {
    std::string line(kHeader);
    escapeInto(displayName, line);
    line += '\n';
    return line;
}

std::string encodeChange(const Change& c) {
    // The kind's character is written as it is, unescaped, as the line's first field.
    std::string line(1, c.kind);
    auto field = [&](std::string_view text) {
        line += '\t';
        escapeInto(text, line);
    };
    // The root is written as the decimal number of its enumerator.
    auto root = [&] { field(std::to_string(static_cast<unsigned>(c.root))); };
    switch (c.kind) {
        case change::TempFile:
        case change::NotOurs:
        case change::NewFile:
        case change::NewFolder: field(c.path); break;
        case change::NewKey:
            root();
            field(c.path);
            break;
        case change::NewValue:
            root();
            field(c.path);
            field(c.other);
            break;
        case change::OldValue: {
            root();
            field(c.path);
            field(c.other);
            field(std::to_string(c.type));
            // Data is not escaped, only hexadecimal: one resize, then two uppercase digits per
            // byte written in place, so {0x0A, 0xFF} becomes "0AFF" and empty data leaves an empty
            // last field.
            static constexpr char hex[] = "0123456789ABCDEF";
            line += '\t';
            std::size_t at = line.size();
            line.resize(at + 2 * c.data.size());
            for (uint8_t b : c.data) {
                line[at++] = hex[b >> 4];
                line[at++] = hex[b & 15];
            }
            break;
        }
        case change::Replaced:
        case change::Moved:
            field(c.path);
            field(c.other);
            break;
        // Complete, RolledBack and any other kind are the kind's character alone.
        default: break;
    }
    line += '\n';
    return line;
}

// Refuses, with nullopt, a line with the wrong number of fields for its kind, a bad escape, a root
// outside 1 to 4, an empty path, or bad hexadecimal.
std::optional<Change> decodeChange(std::string_view line) {
    if (line.empty()) return std::nullopt;
    const auto fields = splitFields(line);
    // fields[0] always exists, since splitFields returns at least one field.
    if (fields[0].size() != 1) return std::nullopt;
    Change c;
    c.kind = fields[0][0];
    auto text = [&](std::size_t i) { return unescape(fields[i]); };
    auto root = [&](std::size_t i) -> bool {
        auto n = number(fields[i]);
        if (!n || *n < 1 || *n > 4) return false;
        c.root = static_cast<RegRoot>(*n);
        return true;
    };
    switch (c.kind) {
        case change::Complete:
        case change::RolledBack: return fields.size() == 1 ? std::optional(c) : std::nullopt;
        case change::TempFile:
        case change::NotOurs:
        case change::NewFile:
        case change::NewFolder: {
            if (fields.size() != 2) return std::nullopt;
            auto p = text(1);
            if (!p || p->empty()) return std::nullopt;
            c.path = std::move(*p);
            return c;
        }
        case change::NewKey: {
            if (fields.size() != 3 || !root(1)) return std::nullopt;
            auto k = text(2);
            if (!k || k->empty()) return std::nullopt;
            c.path = std::move(*k);
            return c;
        }
        case change::NewValue:
        case change::OldValue: {
            // NewValue carries root, key and value name; OldValue adds the type and the
            // hexadecimal data.
            if (fields.size() != (c.kind == change::NewValue ? 4u : 6u) || !root(1)) return std::nullopt;
            // A value may stand on its root itself: runs before such keys were refused wrote it so.
            auto k = text(2), v = text(3);
            // An empty key or value name is accepted here, unlike the paths of the file kinds.
            if (!k || !v) return std::nullopt;
            c.path = std::move(*k);
            c.other = std::move(*v);
            if (c.kind == change::NewValue) return c;
            auto type = number(fields[4]);
            const std::string_view hex = fields[5];
            // An odd number of digits cannot be whole bytes.
            if (!type || hex.size() % 2 != 0) return std::nullopt;
            c.type = *type;
            c.data.resize(hex.size() / 2);
            uint8_t* out = c.data.data();
            const auto& pairs = hexPairs();
            const auto* in = reinterpret_cast<const unsigned char*>(hex.data());
            int bad = 0;  // looked at once, at the end: the loop stays free of branches
            for (std::size_t i = 0; i < hex.size(); i += 2) {
                // in[i + 1] is always inside the field, since its length is even.
                const int byte = pairs[std::size_t(in[i]) << 8 | in[i + 1]];
                // A bad pair's -1 sets the sign bit of bad, which no byte from 0 to 255 does; the
                // bad pair writes 0xFF, but the change is then discarded.
                bad |= byte;
                *out++ = uint8_t(byte);
            }
            if (bad < 0) return std::nullopt;
            return c;
        }
        case change::Replaced:
        case change::Moved: {
            if (fields.size() != 3) return std::nullopt;
            auto p = text(1), o = text(2);
            if (!p || !o || p->empty() || o->empty()) return std::nullopt;
            c.path = std::move(*p);
            c.other = std::move(*o);
            return c;
        }
        default: return std::nullopt;
    }
}

namespace {

// Takes a journal's lines one by one as they come: the first line's display name, then changes.
class LineReader {
public:
    // False once the first line shows that this is no journal: read no further.
    bool line(std::string_view line) {
        // Only the first line is checked against the header; after it, no line ends the reading.
        if (!headerRead_) {
            if (!line.starts_with(kHeader)) return false;
            auto name = unescape(line.substr(kHeader.size()));
            if (!name) return false;
            text_.displayName = std::move(*name);
            headerRead_ = true;
            return true;
        }
        // Each later line adds exactly one entry, so entries keep the lines' order even when a
        // line cannot be read.
        if (auto c = decodeChange(line)) text_.changes.push_back(std::move(*c));
        else text_.changes.push_back(Change{});  // unreadable: kind 0, reported by whoever reads it
        return true;
    }
    bool headerRead() const { return headerRead_; }
    JournalText take() { return std::move(text_); }

private:
    bool headerRead_ = false;
    JournalText text_;
};

// The first line of a journal holds at most a display name of 259 characters, each escaped.
constexpr std::size_t kLongestHeader = 4096;

// Divides by 1024 while at least 10240 remain, truncating, so a size shows at least ten of its
// unit: 5242880 bytes gives 5120, then stops at "5120 KB".
std::string sizeText(uint64_t bytes) {
    const char* units[] = {"bytes", "KB", "MB", "GB", "TB"};
    int unit = 0;
    uint64_t whole = bytes;
    while (whole >= 1024 * 10 && unit < 4) {
        whole /= 1024;
        ++unit;
    }
    return std::to_string(whole) + " " + units[unit];
}

}  // namespace

std::optional<JournalText> parseJournal(std::string_view text) {
    LineReader reader;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) break;  // cut off as the process ended: never acted on
        // Only a first line that is no header refuses the text; later unreadable lines become kind
        // 0 entries.
        if (!reader.line(text.substr(at, end - at))) return std::nullopt;
        at = end + 1;
    }
    // Text without one whole line, the header's, is no journal.
    if (!reader.headerRead()) return std::nullopt;
    return reader.take();
}

// True only for a small file given whole, with no line break, that is part of the header or starts
// with it: a first line whose write stopped before its line break. For example, a file of the
// three bytes "RUX" counts.
bool tornInFirstLine(std::string_view firstBytes, uint64_t fileSize) {
    if (fileSize > kLongestHeader || firstBytes.size() != fileSize) return false;
    if (firstBytes.find('\n') != std::string_view::npos) return false;
    return kHeader.starts_with(firstBytes) || firstBytes.starts_with(kHeader);
}

JournalRead readJournal(int fd, uint64_t limit) {
    JournalRead out;
    auto failed = [&](int e) {
        out.kind = JournalRead::Unreadable;
        out.why = "it cannot be read: " + errorFromErrnoValue(e).text;
        return out;
    };
    struct stat st{};
    if (::fstat(fd, &st) != 0) return failed(errno);
    if (!S_ISREG(st.st_mode)) {
        out.kind = JournalRead::NotAJournal;
        out.why = "it is no file";
        return out;
    }
    auto tooLarge = [&](uint64_t size) {
        out.kind = JournalRead::TooLarge;
        out.why = "it is larger (" + sizeText(size) + ") than any journal a run of Setup writes";
        return out;
    };
    // Told by its size alone: a sparse file of any size costs nothing.
    if (uint64_t(st.st_size) > limit) return tooLarge(uint64_t(st.st_size));
    // Reads from the start whatever the descriptor's offset was.
    if (::lseek(fd, 0, SEEK_SET) < 0) return failed(errno);
    LineReader reader;
    // The bytes read and not yet taken as lines, in one buffer that reads go straight into: a line
    // begun in an earlier read stays at its start, and a long one (an old value of megabytes) makes
    // the buffer room for the rest of the file once.
    std::unique_ptr<char, void (*)(void*)> buffer(nullptr, std::free);
    // The bytes not yet taken as lines lie between begin and end; capacity is the buffer's size.
    std::size_t capacity = 0, begin = 0, end = 0;
    constexpr std::size_t kRead = 64 * 1024, kFirst = 1024 * 1024;
    uint64_t total = 0;
    while (true) {
        // Each read needs at least 64 KiB free after end: first by moving the pending bytes to the
        // front, then by growing.
        if (capacity - end < kRead) {
            if (begin > 0) {
                std::memmove(buffer.get(), buffer.get() + begin, end - begin);
                end -= begin;
                begin = 0;
            }
            if (capacity - end < kRead) {
                // Room for the rest of the file only for a line that fills the buffer already.
                const uint64_t rest = uint64_t(st.st_size) > total ? uint64_t(st.st_size) - total : 0;
                // With pending bytes over half the buffer, it grows to hold the rest of the file
                // plus one read; otherwise it doubles, to at least 1 MiB. The first pass, from
                // capacity 0, gets 1 MiB; later, 700 KiB pending with 5 MiB left gives the larger
                // of 2 MiB and 700 KiB + 5 MiB + 64 KiB.
                const std::size_t grown = end > capacity / 2 ? std::max<std::size_t>(2 * capacity, end + std::size_t(rest) + kRead)
                                                             : std::max<std::size_t>(2 * capacity, kFirst);
                std::unique_ptr<char, void (*)(void*)> bigger(static_cast<char*>(std::malloc(grown)), std::free);
                // A failed allocation is reported as an unreadable journal with ENOMEM's text.
                if (!bigger) return failed(ENOMEM);
                if (end > 0) std::memcpy(bigger.get(), buffer.get(), end);
                buffer = std::move(bigger);
                capacity = grown;
            }
        }
        // Reads into all the free room, which may be more than 64 KiB.
        const ssize_t got = ::read(fd, buffer.get() + end, capacity - end);
        if (got < 0) {
            if (errno == EINTR) continue;
            return failed(errno);
        }
        if (got == 0) break;
        total += uint64_t(got);
        // The size from fstat was within the limit, but the bytes read were not.
        if (total > limit) return tooLarge(total);  // it grew as it was read
        const std::size_t scanned = end;
        end += std::size_t(got);
        std::string_view lines(buffer.get() + begin, end - begin);
        // The pending bytes before this read held no line break, so the search starts at the new
        // ones.
        std::size_t from = scanned - begin;  // no line break before what this read brought
        // After each line, lines is trimmed to just past it, so the next search starts at 0.
        for (std::size_t at; (at = lines.find('\n', from)) != std::string_view::npos; from = 0) {
            if (!reader.line(lines.substr(0, at))) {
                out.kind = JournalRead::NotAJournal;
                out.why = "its first line is no journal's";
                return out;
            }
            lines.remove_prefix(at + 1);
            begin += at + 1;
        }
        // A first line longer than any header is no journal's: nothing more is read.
        if (!reader.headerRead() && end - begin > kLongestHeader) break;
    }
    // What follows the last line break was cut off as the process ended: never acted on.
    const std::string_view pending(buffer.get() + begin, end - begin);
    // A first line that never ended is either a torn header or no journal at all.
    if (!reader.headerRead()) {
        out.kind = tornInFirstLine(pending, total) ? JournalRead::TornFirstLine : JournalRead::NotAJournal;
        if (out.kind == JournalRead::NotAJournal) out.why = "its first line is no journal's";
        return out;
    }
    out.kind = JournalRead::Read;
    out.text = reader.take();
    // The bytes up to and including the last line break.
    out.wholeLines = total - pending.size();
    return out;
}

// Removes what a finished run leaves behind: each temporary file unless a NotOurs change names its
// path, and each original kept by a Replaced change unless a Moved change moved it to that path.
// Failures are ignored.
void removeWorkFiles(Files& files, const std::vector<Change>& changes) {
    std::unordered_set<std::string> notOurs, keptForGood;
    for (const auto& c : changes) {
        if (c.kind == change::NotOurs) notOurs.insert(foldPath(c.path));
        if (c.kind == change::Moved) keptForGood.insert(foldPath(c.other));
    }
    // A file that cannot be removed harms nothing installed; the run has ended either way.
    for (const auto& c : changes) {
        if (c.kind == change::TempFile && !notOurs.contains(foldPath(c.path))) (void)files.remove(c.path);
        if (c.kind == change::Replaced && !keptForGood.contains(foldPath(c.other))) (void)files.remove(c.other);
    }
}

// "RUX" and the number in uppercase hexadecimal, so 26 gives "RUX1A"; sixteen characters hold
// "RUX", eight digits and the terminator.
std::string journalStem(uint32_t number) {
    char stem[16];
    std::snprintf(stem, sizeof stem, "RUX%X", number);
    return stem;
}

// Eight to twelve characters leave one to five characters between "RUX" and the last four, and
// each must be a hexadecimal digit.
bool isJournalName(std::string_view name) {
    if (name.size() < 8 || name.size() > 12) return false;
    auto upper = [](char c) { return char(std::toupper(static_cast<unsigned char>(c))); };
    auto sameAs = [&](std::string_view part, std::string_view at) {
        return std::equal(part.begin(), part.end(), at.begin(), [&](char a, char b) { return upper(a) == b; });
    };
    // Each of the name's letters is uppercased and compared, as stored, with "RUX" and with
    // JournalExtension's first four characters.
    if (!sameAs(name.substr(0, 3), "RUX") || !sameAs(name.substr(name.size() - 4), JournalExtension)) return false;
    const std::string_view digits = name.substr(3, name.size() - 7);
    return std::all_of(digits.begin(), digits.end(), [](char c) { return hexDigit(c) >= 0; });
}

// Fails at once when another descriptor holds the lock; once locked, the descriptor must still be
// the file at host (same inode and device), so a journal renamed or replaced after it was opened
// is not taken as held.
bool holdJournal(int fd, const std::filesystem::path& host) {
    struct stat held{}, there{};
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::stat(host.c_str(), &there) == 0 &&
           held.st_ino == there.st_ino && held.st_dev == there.st_dev;
}

// ---- Where runs keep their journals, and who they are ----

namespace {

constexpr std::string_view kRunsFolderName = "RUXRuns";
constexpr std::string_view kSetAsideName = "Set aside";

// The journal's path without its extension.
std::string_view journalBase(std::string_view journal) {
    // Drops as many characters as the extension has, without comparing them.
    if (journal.size() >= JournalExtension.size()) journal.remove_suffix(JournalExtension.size());
    return journal;
}

// A name in `folder` (a host folder) where nothing stands: the name itself, else with " (2)",
// " (3)" ... before its extension.
std::string freeName(const std::filesystem::path& folder, std::string_view name) {
    // The extension starts at the last dot, unless there is none or the name starts with it:
    // "a.txt" goes on to "a (2).txt", ".profile" to ".profile (2)".
    const std::size_t dot = name.rfind('.');
    const std::string_view stem = dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string_view extension = stem.size() == name.size() ? std::string_view() : name.substr(stem.size());
    std::string candidate(name);
    for (unsigned n = 2;; ++n) {
        std::error_code ec;
        // symlink_status makes a link that points nowhere count as standing there.
        if (!std::filesystem::exists(std::filesystem::symlink_status(folder / candidate, ec))) return candidate;
        candidate = std::string(stem) + " (" + std::to_string(n) + ")" + std::string(extension);
    }
}

// Renames a file (or a link, itself: its own folder is what must be the machine's) into a host
// folder under `name`; never onto anything.
Status renameInto(const Machine& machine, std::string_view from, const std::filesystem::path& folder,
                  const std::string& name) {
    const std::size_t slash = from.find_last_of("\\/");
    if (slash == std::string_view::npos) return makeError(err::InvalidName, from);
    // Only the folder is resolved through changeablePath, so a link as the last part is renamed
    // itself rather than followed.
    auto source = machine.changeablePath(from.substr(0, slash));
    if (!source) return source.error();
    const std::filesystem::path host = *source / std::string(from.substr(slash + 1));
    // RENAME_NOREPLACE makes the rename fail rather than replace anything at the target.
    if (::renameat2(AT_FDCWD, host.c_str(), AT_FDCWD, (folder / name).c_str(), RENAME_NOREPLACE) != 0)
        return errorFromErrnoValue(errno, from);
    return {};
}

// The set-aside folder on the host, made when missing.
Result<std::filesystem::path> setAsideHost(const Machine& machine) {
    auto host = machine.changeablePath(setAsideFolder(machine));
    if (!host) return host.error();
    std::error_code ec;
    std::filesystem::create_directories(*host, ec);
    if (ec) return errorFromErrnoValue(ec.value(), setAsideFolder(machine));
    return host;
}

}  // namespace

// The journals live in a folder named RUXRuns in the machine's Windows folder, and the set-aside
// folder is inside it.
std::string journalFolder(const Machine& machine) {
    return machine.windowsFolder() + "\\" + std::string(kRunsFolderName);
}

std::string setAsideFolder(const Machine& machine) { return journalFolder(machine) + "\\" + std::string(kSetAsideName); }

Status registerRun(Registry& registry, std::string_view journalName, std::string_view displayName) {
    constexpr auto hklm = RegRoot::LocalMachine;
    const Machine& machine = registry.machine();
    // One write of the hive: a run killed meanwhile leaves neither the key nor the value.
    auto batch = registry.beginBatch();
    // A run that ended but could not unregister left its registration behind its journal.
    if (auto folder = machine.hostPath(journalFolder(machine))) {
        for (const auto& [name, product] : registeredRuns(registry).valueOr({})) {
            if (foldPath(name) == foldPath(journalName)) continue;
            std::error_code ec;
            // When the check itself fails (ec set), whether the journal is there is unknown and
            // its registration is kept.
            const bool gone = !isJournalName(name) || !std::filesystem::exists(*folder / name, ec);
            if (gone && !ec) (void)registry.deleteValue(hklm, RunsKey, name);
        }
    }
    if (auto made = registry.createKey(hklm, RunsKey); !made) return made.error();
    Status s = registry.setString(hklm, RunsKey, journalName, displayName);
    // The batch is committed only when both writes succeeded.
    if (batch && s) s = batch->commit();
    return s;
}

Status unregisterRun(Registry& registry, std::string_view journalName) {
    constexpr auto hklm = RegRoot::LocalMachine;
    // One write of the hive where a batch can be had.
    auto batch = registry.inBatch() ? Result<RegistryBatch>(makeError(err::InvalidParameter)) : registry.beginBatch();
    Status s = registry.deleteValue(hklm, RunsKey, journalName);
    // A registration that is already gone counts as removed.
    if (!s && isMissing(s.code())) s = {};
    std::string key(RunsKey);
    // RunsKey and up to two of its parents go, deepest first, while each has neither values nor
    // subkeys; the first that has any, or fails to go, stops the climb.
    for (int level = 0; level < 3; ++level) {
        auto values = registry.values(hklm, key);
        auto subkeys = registry.subkeys(hklm, key);
        if (!values || !subkeys || !values->empty() || !subkeys->empty()) break;
        if (!registry.deleteKey(hklm, key)) break;
        key.resize(key.rfind('\\'));
    }
    if (batch) {
        // A failed commit is reported only when removing the value succeeded, so the first error
        // is kept.
        if (Status committed = batch->commit(); !committed && s) s = committed;
    }
    return s;
}

Result<std::vector<RegisteredRun>> registeredRuns(const Registry& registry) {
    std::vector<RegisteredRun> runs;
    auto values = registry.values(RegRoot::LocalMachine, RunsKey);
    if (!values) {
        // No RunsKey means no runs registered, not an error.
        if (isMissing(values.code())) return runs;
        return values.error();
    }
    for (const auto& v : *values) {
        std::string name(v.data.begin(), v.data.end());
        // Data of any type is read as text up to its first NUL; only a string value keeps it as
        // the display name.
        if (auto nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
        runs.push_back({v.name, v.type == regtype::Sz ? std::move(name) : std::string()});
    }
    return runs;
}

// A copy's path, folded, is the journal's path without its extension, a dot and three to nine
// decimal digits: with a journal named RUX1A plus its extension, "RUX1A.001" in the same folder
// qualifies, "RUX1A.01" does not.
bool isOwnCopy(std::string_view journal, std::string_view copy) {
    const std::string base = foldPath(journalBase(journal)) + ".";
    const std::string folded = foldPath(copy);
    if (!folded.starts_with(base)) return false;
    const std::string_view number = std::string_view(folded).substr(base.size());
    return number.size() >= 3 && number.size() <= 9 &&
           std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> ownCopies(const Files& files, std::string_view journal) {
    std::vector<std::string> out;
    const std::size_t slash = journal.find_last_of("\\/");
    if (slash == std::string_view::npos) return out;
    const std::string folder(journal.substr(0, slash));
    // A folder that cannot be listed yields no copies.
    for (const auto& name : files.entries(folder).valueOr({}))
        if (isOwnCopy(journal, folder + "\\" + name)) out.push_back(folder + "\\" + name);
    return out;
}

// Makes a new folder, named after the journal's stem and never an existing name, inside the
// set-aside folder, then moves the journal and its copies into it, and returns the folder's
// Windows path.
Result<std::string> setAsideRun(Files& files, std::string_view journal) {
    const Machine& machine = files.machine();
    auto aside = setAsideHost(machine);
    if (!aside) return aside.error();
    const std::string_view base = journalBase(journal);
    const std::string stem(base.substr(base.find_last_of("\\/") + 1));
    const std::string name = freeName(*aside, stem);
    const std::filesystem::path folder = *aside / name;
    std::error_code ec;
    std::filesystem::create_directory(folder, ec);
    if (ec) return errorFromErrnoValue(ec.value(), setAsideFolder(machine) + "\\" + name);
    const auto copies = ownCopies(files, journal);
    // The journal first: copies without it would be read as no run's.
    const std::string journalName(journal.substr(journal.find_last_of("\\/") + 1));
    // When the journal cannot be moved, the folder just made is removed again.
    if (Status s = renameInto(machine, journal, folder, journalName); !s) {
        std::filesystem::remove(folder, ec);
        return s.error();
    }
    // A copy that cannot be moved stays where it is.
    for (const auto& copy : copies) (void)renameInto(machine, copy, folder, copy.substr(copy.find_last_of('\\') + 1));
    return setAsideFolder(machine) + "\\" + name;
}

// Tries the set-aside folder first under a free name; failing that, renames the file in its own
// folder with ".set aside" added. When both fail, the first attempt's error is returned.
Result<std::string> setAsideFile(Files& files, std::string_view path) {
    const Machine& machine = files.machine();
    const std::string_view fileName = path.substr(path.find_last_of("\\/") + 1);
    auto aside = setAsideHost(machine);
    // A set-aside folder that cannot be made counts as the first attempt's failure.
    Status moved = aside.ok() ? Status() : Status(aside.error());
    if (moved) {
        const std::string name = freeName(*aside, fileName);
        moved = renameInto(machine, path, *aside, name);
        if (moved) return setAsideFolder(machine) + "\\" + name;
    }
    // Where it cannot go there (another file system), a name no journal has, in its own folder.
    auto source = machine.changeablePath(path.substr(0, path.size() - fileName.size()));
    if (!source) return moved.error();
    const std::string name = freeName(*source, std::string(fileName) + ".set aside");
    if (!renameInto(machine, path, *source, name)) return moved.error();
    return std::string(path.substr(0, path.size() - fileName.size())) + name;
}

// Joins at most `shown` lines with line breaks and counts the rest: five lines with three shown
// give three lines, then "and 2 more".
std::string firstLines(const std::vector<std::string>& lines, std::size_t shown) {
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < shown; ++i) text += (i == 0 ? "" : "\n") + lines[i];
    if (lines.size() > shown) text += "\nand " + std::to_string(lines.size() - shown) + " more";
    return text;
}

}  // namespace platform::journal
