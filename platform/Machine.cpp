/*
 * Maps Windows-style paths onto a host folder tree and keeps a machine's state there. openAt
 * normalises the root and builds the tree on first use: drive_c with standard folders, a seed
 * copy, registry hives, the installer lock file and environment.ini, under a cross-process lock
 * and finished by a marker. resolve turns a path into a host path, finding names on drive C
 * without regard to case and skipping lookups through the shared KnownFolders cache.
 * changeableEntry then checks that a path to be changed stays inside drive_c even through links,
 * while windowsPath maps host paths back. Environment variables and the journal are kept in plain
 * files.
 */
#include "platform/Machine.h"

#include "platform/InstallerLock.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/detail/HostIo.h"
#include "platform/detail/Hive.h"
#include "platform/detail/KnownFolders.h"
#include "platform/detail/NameMatch.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace platform {
namespace {

// Written last by createMachine, so its presence means every earlier step finished; openAt creates
// the machine only while it is missing.
constexpr const char* kCreatedMarker = ".machine-created";
// Serialises machine creation between processes; held until createMachine returns.
constexpr const char* kMachineLock = ".machine.lock";
constexpr const char* kEnvironmentFile = "environment.ini";
constexpr const char* kEnvironmentSection = "[Environment]";

// The folders that Windows has from the start, relative to drive_c; with them the folder where
// installer runs keep their journals, so that the first run adds nothing to the machine.
constexpr const char* kStandardFolders[] = {
    "Windows", "Windows/System32", "Windows/Temp", "Windows/RUXRuns", "Windows/Start Menu/Programs", "Program Files",
};

// The environment variable wins when set and non-empty, else the folder beside the running
// executable; an empty result, when the executable path is unknown, means no seed.
fs::path seedFolder() {
    if (const char* seed = std::getenv("RUX_MACHINE_SEED"); seed && *seed) return seed;
    fs::path exe = ownExecutablePath();
    if (exe.empty()) return {};
    return exe.parent_path() / "machine-seed";
}

// No seed folder is not an error. skip_existing keeps anything already under the root, so a
// repeated creation does not overwrite; copy_symlinks copies links as links rather than what they
// point to.
Status copySeed(const fs::path& root) {
    fs::path seed = seedFolder();
    std::error_code ec;
    if (seed.empty() || !fs::is_directory(seed, ec)) return {};
    fs::copy(seed, root,
             fs::copy_options::recursive | fs::copy_options::skip_existing |
                 fs::copy_options::copy_symlinks,
             ec);
    if (ec) return errorFromErrnoValue(ec.value(), "seeding the machine from " + seed.string());
    return {};
}

std::string seedEnvironment() {
    return std::string(kEnvironmentSection) + "\nTMP=C:\\Windows\\Temp\nTEMP=C:\\Windows\\Temp\n";
}

// Each step skips what already exists, so a run interrupted before the marker is simply repeated
// by the next open.
Status createMachine(const fs::path& root) {
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec) return errorFromErrnoValue(ec.value(), root.string());
    auto lock = detail::LockFile::acquire(root / kMachineLock);
    if (!lock) return lock.error();
    // The marker is looked at again under the lock: another process may have finished creating
    // between openAt's check and the lock being taken.
    if (fs::exists(root / kCreatedMarker, ec)) return {};  // the other process was first

    for (const char* folder : kStandardFolders) {
        fs::create_directories(root / "drive_c" / folder, ec);
        if (ec) return errorFromErrnoValue(ec.value(), (root / "drive_c" / folder).string());
    }
    fs::create_directories(root / "registry", ec);
    if (ec) return errorFromErrnoValue(ec.value(), (root / "registry").string());

    // The seed first, so that a seed may bring its own hives or environment.
    if (Status s = copySeed(root); !s) return s;

    for (RegRoot r : {RegRoot::ClassesRoot, RegRoot::CurrentUser, RegRoot::LocalMachine, RegRoot::Users}) {
        fs::path hive = detail::hivePath(root, r);
        // A hive brought by the seed is kept; only missing ones are written from seedHive.
        if (fs::exists(hive, ec)) continue;
        if (Status s = detail::writeFileAtomic(hive, detail::seedHive(r)); !s) return s;
    }
    // There from the start, so that the first installer run adds nothing to the machine folder.
    if (!fs::exists(root / InstallerLockFile, ec)) {
        if (Status s = detail::writeFileAtomic(root / InstallerLockFile, ""); !s) return s;
    }
    if (!fs::exists(root / kEnvironmentFile, ec)) {
        if (Status s = detail::writeFileAtomic(root / kEnvironmentFile, seedEnvironment()); !s) return s;
    }
    return detail::writeFileAtomic(root / kCreatedMarker, "");
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Runs of either separator count as one and empty parts are dropped: "\\a//b\\" gives {"a", "b"}.
// Leading separators are lost, so the caller decides the base from the path's first characters.
std::vector<std::string_view> splitComponents(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && isSeparator(path[i])) ++i;
        size_t start = i;
        while (i < path.size() && !isSeparator(path[i])) ++i;
        if (i > start) parts.push_back(path.substr(start, i - start));
    }
    return parts;
}

// Separators never reach here, since splitComponents removed them; control characters and the
// listed reserved characters make the name invalid.
bool invalidWindowsName(std::string_view name) {
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (u < 32 || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
            return true;
    }
    return false;
}

// Windows drops trailing dots and spaces of a name.
std::string_view trimName(std::string_view name) {
    // "." and ".." keep their meaning as navigation; "a. ." trims to "a", and "..." trims to
    // empty, which resolve skips.
    if (name == "." || name == "..") return name;
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
    return name;
}

}  // namespace

// realDrive_ stays empty when drive_c cannot be canonicalised; changeableEntry then works it out
// on each call.
Machine::Machine(fs::path root) : root_(std::move(root)) {
    std::error_code ec;
    realDrive_ = fs::canonical(root_ / "drive_c", ec);
    if (ec) realDrive_.clear();
}

// XDG_DATA_HOME counts only when absolute; with just HOME=/home/u the root is
// /home/u/.local/share/rux-machine.
Result<fs::path> Machine::defaultRoot() {
    if (const char* env = std::getenv("RUX_MACHINE"); env && *env) return fs::path(env);
    fs::path data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        data = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        data = fs::path(home) / ".local" / "share";
    else
        return makeError(err::PathNotFound, "neither RUX_MACHINE nor HOME is set");
    return data / "rux-machine";
}

Result<Machine> Machine::open() {
    auto root = defaultRoot();
    if (!root) return root.error();
    return openAt(*root);
}

Result<Machine> Machine::openAt(const fs::path& root) {
    std::error_code ec;
    fs::path absolute = fs::absolute(root, ec).lexically_normal();
    if (ec) return errorFromErrnoValue(ec.value(), root.string());
    // "/x/m/" normalises with an empty filename; taking its parent gives "/x/m", so root_ /
    // "drive_c" compares equal however the root was written.
    if (absolute.has_filename() == false && absolute.has_parent_path())
        absolute = absolute.parent_path();  // no trailing separator
    if (!fs::exists(absolute / kCreatedMarker, ec)) {
        if (Status s = createMachine(absolute); !s) return s.error();
    }
    return Machine(absolute);
}

std::string Machine::windowsFolder() const { return "C:\\Windows"; }
std::string Machine::systemFolder() const { return "C:\\Windows\\System32"; }
std::string Machine::tempFolder() const { return "C:\\Windows\\Temp"; }
std::string Machine::programFilesFolder() const { return "C:\\Program Files"; }
std::string Machine::programsFolder() const { return "C:\\Windows\\Start Menu\\Programs"; }

Result<fs::path> Machine::hostPath(std::string_view path) const {
    auto resolved = resolve(path);
    if (!resolved) return resolved.error();
    return std::move(resolved->host);
}

Result<Machine::Resolved> Machine::resolve(std::string_view path, bool lookAtLast) const {
    if (path.empty()) return makeError(err::PathNotFound, "empty path");
    if (path.find('\0') != std::string_view::npos) return makeError(err::InvalidName);

    fs::path base;
    std::string_view rest;
    bool windows = true;  // names found without regard to case, ".." bounded by the drive
    // Only C: and Z: exist: C: is drive_c under the root, Z: is the host's root. "C:foo" resolves
    // as "C:\\foo", since the leading separators are dropped anyway.
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        char drive = detail::lowerAscii(path[0]);
        if (drive == 'c')
            base = root_ / "drive_c";
        else if (drive == 'z')
            base = "/";
        else
            return makeError(err::PathNotFound, std::string(path));
        rest = path.substr(2);
    } else if (path.size() >= 2 && path[0] == '\\' && isSeparator(path[1])) {
        return makeError(err::BadPathname, std::string(path) + ": network paths are not supported");
    } else if (path[0] == '\\') {
        base = root_ / "drive_c";
        rest = path;
    } else if (path[0] == '/') {
        base = "/";
        rest = path;
        windows = false;
    } else {
        std::error_code ec;
        base = fs::current_path(ec);
        if (ec) return errorFromErrnoValue(ec.value());
        rest = path;
        windows = false;
    }

    // Real folders of drive C: found before are taken as known, without looking again, as long
    // as every level above them is known too.
    detail::KnownFolders& known = detail::KnownFolders::instance();
    // The cache is used only on drive C and only when refresh succeeds; chain holds while every
    // level so far is a known folder.
    const bool onDrive = windows && base == root_ / "drive_c" && known.refresh();
    bool chain = onDrive;

    Resolved out;
    std::vector<std::string> resolved;
    fs::path folder = base;  // base with every resolved name
    bool existing = true;    // every name so far exists, so the next one is looked up
    const std::vector<std::string_view> parts = splitComponents(rest);
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string_view name = windows ? trimName(parts[i]) : parts[i];
        if (name.empty() || name == ".") continue;
        out.lastLooked = false;
        if (name == "..") {
            // Above the drive root is BadPathname with Windows rules; in host mode ".." climbs the
            // base itself, stopping at "/".
            if (resolved.empty()) {
                if (windows) return makeError(err::BadPathname, std::string(path));
                if (base == "/") continue;
                base = base.parent_path();
                folder = base;
                continue;
            }
            resolved.pop_back();
            folder = base;
            for (auto& r : resolved) folder /= r;
            std::error_code ec;
            // Names after a missing folder were taken unlooked, so existence is worked out again
            // for the shortened folder.
            existing = fs::is_directory(folder, ec);
            chain = onDrive && (resolved.empty() || known.contains(folder));
            continue;
        }
        if (windows && invalidWindowsName(name)) return makeError(err::InvalidName, std::string(path));
        if (!windows) {
            resolved.emplace_back(name);
            folder /= name;
            continue;
        }
        // The cache holds exact host names, so only an exact-case hit skips the lookup; another
        // spelling falls through to matchName.
        if (existing && chain && known.contains(folder / name)) {
            resolved.emplace_back(name);  // the exact name is a folder there: a lookup would give it
            folder /= resolved.back();
            out.lastMode = S_IFDIR;
            out.lastLooked = true;
            continue;
        }
        // With lookAtLast false, a last name under an existing folder is taken as written;
        // lastTaken tells changeableEntry to leave its type to the caller.
        if (existing && !lookAtLast && i + 1 == parts.size()) {
            resolved.emplace_back(name);  // the caller looks at it in its own way
            folder /= resolved.back();
            out.lastTaken = true;
            break;
        }
        // Once a name is missing, every later one is taken as written with mode 0, so lastMode 0
        // marks a path that does not exist.
        if (existing) {
            detail::NameMatch found = detail::matchName(folder, name);
            existing = found.exists;
            resolved.push_back(std::move(found.name));
            out.lastMode = found.mode;
            out.lastLooked = true;
        } else {
            resolved.emplace_back(name);
            out.lastMode = 0;
            out.lastLooked = true;
        }
        folder /= resolved.back();
        if (chain && S_ISDIR(out.lastMode)) known.add(folder);
        chain = chain && S_ISDIR(out.lastMode) && known.contains(folder);
    }
    out.host = std::move(folder);
    return out;
}

Result<fs::path> Machine::changeablePath(std::string_view path) const {
    auto entry = changeableEntry(path);
    if (!entry) return entry.error();
    return std::move(entry->host);
}

// The path must lie lexically under drive_c, and every level that exists must be a folder or a
// link whose canonical target lies under the canonical drive. For example, with C:\\a a link to
// /tmp, C:\\a\\b is refused as leading out of them.
Result<Machine::ChangeableEntry> Machine::changeableEntry(std::string_view path, bool lookAtLast) const {
    auto resolved = resolve(path, lookAtLast);
    if (!resolved) return resolved.error();
    auto outside = [&] {
        return makeError(err::AccessDenied, std::string(path) + " lies outside this machine's drives");
    };
    // Named with the link that leads there, so that a user sees why a path on C: is refused.
    auto through = [&](const fs::path& link, std::string_view how) {
        return makeError(err::AccessDenied, std::string(path) + " lies outside this machine's drives: " +
                                                windowsPath(link) + " is a link that " + std::string(how));
    };
    const fs::path drive = root_ / "drive_c";
    const fs::path rel = resolved->host.lexically_normal().lexically_relative(drive);
    // rel is empty for an unrelated path and starts with ".." for one above the drive; the drive
    // itself gives ".", no parts, and a folder type.
    if (rel.empty() || *rel.begin() == "..") return outside();
    std::vector<fs::path> parts;
    for (const auto& part : rel)
        if (part != ".") parts.push_back(part);

    // Every level is a real folder (known, or looked at now without following it), or a link
    // that ends inside the drive. A folder seen before, by this check or a lookup, was watched
    // since: it is looked at again only when it was moved or deleted meanwhile.
    detail::KnownFolders& known = detail::KnownFolders::instance();
    bool chain = known.refresh();
    std::error_code ec;
    fs::path realDrive = realDrive_;
    if (realDrive.empty()) {
        realDrive = fs::canonical(drive, ec);
        if (ec) return errorFromErrnoValue(ec.value(), drive.string());
    }
    ChangeableEntry entry{resolved->host, fs::file_type::not_found};
    if (parts.empty()) entry.type = fs::file_type::directory;
    fs::path at = drive;
    for (size_t i = 0; i < parts.size(); ++i) {
        at /= parts[i];
        const bool last = i + 1 == parts.size();
        // A known intermediate folder needs no lstat; the last level is always examined, since its
        // type is returned.
        if (!last && chain && known.contains(at)) continue;
        if (last && resolved->lastTaken) {
            entry.type = fs::file_type::none;  // left to the caller
            break;
        }
        unsigned mode = 0;
        if (last && resolved->lastLooked) {
            mode = resolved->lastMode;
        } else if (struct stat st{}; ::lstat(at.c_str(), &st) == 0) {
            mode = st.st_mode;
        }
        // Mode 0 means the level is missing, from resolve or from a failed lstat, so nothing
        // deeper exists that could be a link.
        if (mode == 0) break;  // the rest is new, made below what was checked
        if (S_ISLNK(mode)) {
            chain = false;
            if (last) entry.type = fs::file_type::symlink;
            const fs::path target = fs::canonical(at, ec);
            // A dangling link would create its target wherever it points.
            if (ec) return through(at, "leads to nothing there");
            // The canonical target is compared with the canonical drive, not drive_c as written,
            // since the root itself may lie below a link.
            const fs::path inside = target.lexically_relative(realDrive);
            if (inside.empty() || *inside.begin() == "..") return through(at, "leads out of them");
            continue;
        }
        if (S_ISDIR(mode)) {
            if (chain) known.add(at);
            chain = chain && known.contains(at);
            if (last) entry.type = fs::file_type::directory;
        } else if (last) {
            entry.type = S_ISREG(mode) ? fs::file_type::regular : fs::file_type::unknown;
        } else {
            // A file in the middle of the path ends the use of the cache for the levels below it.
            chain = false;
        }
    }
    return entry;
}

// With root /m: /m/drive_c/Program Files gives "C:\\Program Files", /m/drive_c gives "C:\\",
// /etc/hosts gives "Z:\\etc\\hosts" and "/" gives "Z:\\".
std::string Machine::windowsPath(const fs::path& host) const {
    fs::path normal = host.lexically_normal();
    fs::path drive = (root_ / "drive_c").lexically_normal();
    fs::path rel = normal.lexically_relative(drive);
    std::string out;
    if (!rel.empty() && *rel.begin() != "..") {
        out = "C:";
        if (rel == ".") return "C:\\";
        for (const auto& part : rel) out += "\\" + part.string();
        return out;
    }
    if (normal == drive) return "C:\\";
    out = "Z:";
    for (const auto& part : normal.relative_path()) {
        if (part.empty()) continue;
        out += "\\" + part.string();
    }
    return out.size() == 2 ? "Z:\\" : out;
}

// Read anew on each call, without the environment lock. Section headers, ';' comments and lines
// without '=' are skipped, a trailing CR is dropped, and the first name matching without regard to
// case wins; no file gives nullopt.
std::optional<std::string> Machine::environment(std::string_view name) const {
    auto text = detail::readWholeFile(root_ / kEnvironmentFile);
    if (!text) return std::nullopt;
    std::string_view all = *text;
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find('\n', pos);
        if (end == std::string_view::npos) end = all.size();
        std::string_view line = all.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t eq = line.find('=');
        if (line.empty() || line[0] == '[' || line[0] == ';' || eq == std::string_view::npos) continue;
        if (detail::equalsNoCase(line.substr(0, eq), name)) return std::string(line.substr(eq + 1));
    }
    return std::nullopt;
}

Status Machine::setEnvironment(std::string_view name, std::string_view value) const {
    // A newline or an '=' in the name would break the one-line-per-variable format.
    auto bad = [](std::string_view s) { return s.find_first_of("\r\n", 0) != std::string_view::npos; };
    if (name.empty() || name.find('=') != std::string_view::npos || bad(name) || bad(value))
        return makeError(err::InvalidParameter, "environment name or value");
    // The lock makes each read-modify-write whole, so concurrent setters do not lose each other's
    // changes.
    auto lock = detail::LockFile::acquire(root_ / ".environment.lock");
    if (!lock) return lock.error();
    auto text = detail::readWholeFile(root_ / kEnvironmentFile);
    // A missing file starts from the bare section header.
    std::string old = text ? *text : std::string(kEnvironmentSection) + "\n";
    std::string out;
    bool replaced = false;
    size_t pos = 0;
    while (pos < old.size()) {
        size_t end = old.find('\n', pos);
        if (end == std::string::npos) end = old.size();
        std::string line = old.substr(pos, end - pos);
        pos = end + 1;
        size_t eq = line.find('=');
        if (!line.empty() && line[0] != '[' && eq != std::string::npos &&
            detail::equalsNoCase(std::string_view(line).substr(0, eq), name)) {
            // The first matching line is replaced in place; later duplicates of the name are
            // dropped.
            if (replaced) continue;
            line = std::string(name) + "=" + std::string(value);
            replaced = true;
        }
        out += line + "\n";
    }
    if (!replaced) out += std::string(name) + "=" + std::string(value) + "\n";
    return detail::writeFileAtomic(root_ / kEnvironmentFile, out);
}

// Line breaks become spaces, so one call always adds exactly one line.
Status Machine::journal(std::string_view line) const {
    std::string text(line);
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    text += '\n';
    int fd = ::open(journalPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return errorFromErrnoValue(errno, journalPath().string());
    // One write of a whole line: O_APPEND keeps lines of several processes apart.
    ::flock(fd, LOCK_EX);
    ssize_t n = ::write(fd, text.data(), text.size());
    int e = errno;
    ::close(fd);
    // A short write without an error is reported as ENOSPC.
    if (n != static_cast<ssize_t>(text.size())) return errorFromErrnoValue(n < 0 ? e : ENOSPC);
    return {};
}

}  // namespace platform
