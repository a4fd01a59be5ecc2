/*
 * Windows-style file operations over a machine folder on a Linux host. Each method turns a Windows
 * path into a host path through the Machine (changeable paths when the scope is MachineDrives),
 * consults injected faults before folder creation and file opens, probes flock locks to answer
 * sharing violations, and maps errno to Windows error codes. Copies go through a temporary file
 * renamed into place; OpenFolder keeps a folder descriptor for removals by name relative to it,
 * and FileLock holds an exclusive flock until destroyed. FileTime counts 100-ns ticks from 1601.
 */
#include "platform/Files.h"

#include "platform/Faults.h"
#include "platform/detail/HostIo.h"
#include "platform/detail/KnownFolders.h"
#include "platform/detail/NameMatch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace platform {
namespace {

// 100-ns ticks between 1601-01-01 and 1970-01-01.
constexpr int64_t kUnixEpochTicks = 116444736000000000LL;

FileTime fromTimespec(const struct timespec& ts) {
    // One second after 1970 gives 10,000,000 + kUnixEpochTicks; an instant before 1601 clamps to
    // 0.
    int64_t ticks = int64_t(ts.tv_sec) * 10'000'000 + ts.tv_nsec / 100 + kUnixEpochTicks;
    return {ticks < 0 ? 0 : uint64_t(ticks)};
}

struct timespec toTimespec(FileTime t) {
    // Zero ticks means "leave unchanged": UTIME_OMIT makes utimensat and futimens keep that time.
    if (t.ticks == 0) return {0, UTIME_OMIT};
    // Ticks above INT64_MAX are clamped so that the signed subtraction cannot overflow.
    int64_t since = int64_t(t.ticks > uint64_t(INT64_MAX) ? INT64_MAX : t.ticks) - kUnixEpochTicks;
    int64_t sec = since / 10'000'000, rem = since % 10'000'000;
    // Division truncates toward zero, so times before 1970 are shifted down: since = -15,000,000
    // gives sec -1 and rem -5,000,000, then sec -2 and rem 5,000,000, that is 500,000,000 ns.
    if (rem < 0) {
        rem += 10'000'000;
        --sec;
    }
    return {time_t(sec), long(rem * 100)};
}

// The parent folder must exist, or the answer is "path not found" rather than "file not found".
Error missing(const fs::path& host, std::string_view path) {
    std::error_code ec;
    bool parent = fs::is_directory(host.parent_path(), ec);
    return makeError(parent ? err::FileNotFound : err::PathNotFound, path);
}

bool lockedByOther(const fs::path& host) {
    // A file that cannot be opened for reading counts as not locked.
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    // Only EWOULDBLOCK, a lock held through another descriptor, counts as busy; any other flock
    // failure does not.
    bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // releases our own probe lock, if we got it
    return busy;
}

Status checkFault(const Machine& machine, FaultKind kind, std::string_view path) {
    if (uint32_t code = takeFault(machine, kind, path)) return makeError(code, path);
    return {};
}

// Copies the rest of `in` to `out`; 0 or an errno value. The kernel copies (and may share
// extents) where it can; read/write takes over where it cannot. Some pseudo-files report nothing
// to the kernel copy, so a copy that moved no bytes at all is retried by reading.
int copyBytes(int in, int out) {
    for (bool any = false;;) {
        // Null offsets make both descriptors' positions advance, so the read/write loop below
        // picks up wherever the kernel copy stopped. Each call asks for up to 1 GiB.
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
        if (n > 0) {
            any = true;
            continue;
        }
        // End of input after some bytes ends the copy; end before any byte falls through to
        // reading, for the pseudo-files described above.
        if (n == 0 && any) return 0;
        if (n == 0) break;
        if (errno == EINTR) continue;
        // These errors mean the kernel copy cannot serve this pair of descriptors, so reading
        // takes over; any other error is the answer.
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) break;
        return errno;
    }
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        // write may accept fewer bytes than given; the inner loop pushes the rest.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            done += w;
        }
    }
}

Status copyContent(const fs::path& from, const fs::path& to, std::string_view toName) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errorFromErrnoValue(errno, from.string());
    struct stat st{};
    ::fstat(in, &st);
    // The temporary file sits in the target's folder, so the final rename stays on one file system
    // and replaces the target in one step; "/d/a.txt" gives "/d/.a.txt.XXXXXX", whose X's mkstemp
    // fills while creating the file exclusively.
    std::string temp = (to.parent_path() / ("." + to.filename().string() + ".XXXXXX")).string();
    int out = ::mkstemp(temp.data());
    if (out < 0) {
        int e = errno;
        ::close(in);
        return errorFromErrnoValue(e, toName);
    }
    // Each failure after mkstemp closes both descriptors and removes the temporary file, so a
    // failed copy leaves the target as it was.
    auto fail = [&](int e) -> Status {
        ::close(in);
        ::close(out);
        ::unlink(temp.c_str());
        return errorFromErrnoValue(e, toName);
    };
    if (int e = copyBytes(in, out); e != 0) return fail(e);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    // Permission bits (mode masked to 07777) and the access and write times are taken from the
    // source.
    if (::fchmod(out, st.st_mode & 07777) != 0 || ::futimens(out, times) != 0) return fail(errno);
    // close can report a deferred write error, so it is checked before the rename publishes the
    // file.
    if (::close(out) != 0) {
        int e = errno;
        ::close(in);
        ::unlink(temp.c_str());
        return errorFromErrnoValue(e, toName);
    }
    ::close(in);
    if (::rename(temp.c_str(), to.c_str()) != 0) {
        int e = errno;
        ::unlink(temp.c_str());
        return errorFromErrnoValue(e, toName);
    }
    return {};
}

Result<std::vector<std::string>> listFolder(const Machine& machine, std::string_view path,
                                            bool foldersOnly) {
    auto host = machine.hostPath(path);
    if (!host) return host.error();
    std::error_code ec;
    // A missing path and a path naming a file both answer PathNotFound.
    if (!fs::is_directory(*host, ec)) return makeError(err::PathNotFound, path);
    std::vector<std::string> names;
    // Iteration stops at the first error, which becomes the answer instead of a partial list.
    for (fs::directory_iterator it(*host, ec), end; !ec && it != end; it.increment(ec)) {
        if (foldersOnly && !it->is_directory()) continue;
        names.push_back(it->path().filename().string());
    }
    if (ec) return errorFromErrnoValue(ec.value(), path);
    // Names sort without regard to case; names equal but for case fall back to byte order, so
    // {"b", "a", "A"} always becomes "A", "a", "b".
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        if (detail::lessNoCase(a, b)) return true;
        if (detail::lessNoCase(b, a)) return false;
        return a < b;
    });
    return names;
}

}  // namespace

FileTime toFileTime(fs::file_time_type t) {
    // file_clock is converted through the system clock; nanoseconds then become 100-ns ticks,
    // clamped at 0 below 1601.
    auto ns = duration_cast<nanoseconds>(file_clock::to_sys(t).time_since_epoch()).count();
    int64_t ticks = ns / 100 + kUnixEpochTicks;
    return {ticks < 0 ? 0 : uint64_t(ticks)};
}

fs::file_time_type fromFileTime(FileTime t) {
    // Zero cannot go through toTimespec, which would turn it into the omit marker; it maps to the
    // seconds of kUnixEpochTicks, negated, that is the tick count's own start.
    struct timespec ts = t.ticks == 0 ? timespec{-11644473600LL, 0} : toTimespec(t);
    sys_time<nanoseconds> sys{seconds(ts.tv_sec) + nanoseconds(ts.tv_nsec)};
    return file_clock::from_sys(sys);
}

Result<fs::path> Files::changing(std::string_view path) const {
    // Under MachineDrives, writes go through changeablePath; otherwise the plain host path serves,
    // as it does for reads.
    return scope_ == WriteScope::MachineDrives ? machine_.changeablePath(path) : machine_.hostPath(path);
}

Result<Machine::ChangeableEntry> Files::changingEntry(std::string_view path) const {
    if (scope_ == WriteScope::MachineDrives) return machine_.changeableEntry(path);
    auto host = machine_.hostPath(path);
    if (!host) return host.error();
    std::error_code ec;
    // symlink_status reports a link as a link, not as what it points to.
    const auto type = fs::symlink_status(*host, ec).type();
    return Machine::ChangeableEntry{*host, type};
}

bool Files::exists(std::string_view path) const {
    auto host = machine_.hostPath(path);
    std::error_code ec;
    // A path that does not resolve, or whose check fails, counts as absent.
    return host && fs::exists(*host, ec);
}

bool Files::isFolder(std::string_view path) const {
    auto host = machine_.hostPath(path);
    std::error_code ec;
    return host && fs::is_directory(*host, ec);
}

Result<uint64_t> Files::length(std::string_view path) const {
    auto host = machine_.hostPath(path);
    if (!host) return host.error();
    struct stat st{};
    if (::stat(host->c_str(), &st) != 0) {
        if (errno == ENOENT) return missing(*host, path);
        return errorFromErrnoValue(errno, path);
    }
    // A folder has no length here: it answers AccessDenied.
    if (S_ISDIR(st.st_mode)) return makeError(err::AccessDenied, path);
    return uint64_t(st.st_size);
}

Result<FileTimes> Files::times(std::string_view path) const {
    auto host = machine_.hostPath(path);
    if (!host) return host.error();
    struct statx sx{};
    // STATX_BTIME asks for the creation time, which the file system may not supply.
    if (::statx(AT_FDCWD, host->c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        if (errno == ENOENT) return missing(*host, path);
        return errorFromErrnoValue(errno, path);
    }
    auto ts = [](const struct statx_timestamp& t) { return timespec{time_t(t.tv_sec), long(t.tv_nsec)}; };
    FileTimes out;
    out.lastWrite = fromTimespec(ts(sx.stx_mtime));
    out.lastAccess = fromTimespec(ts(sx.stx_atime));
    // Without a birth time, creation is reported as the last write time.
    out.creation = (sx.stx_mask & STATX_BTIME) ? fromTimespec(ts(sx.stx_btime)) : out.lastWrite;
    return out;
}

Status Files::setTimes(std::string_view path, const FileTimes& times) const {
    auto host = changing(path);
    if (!host) return host.error();
    // Setting a file's times opens it for writing, as on Windows.
    if (Status s = checkFault(machine_, FaultKind::OpenFile, path); !s) return s;
    struct timespec ts[2] = {toTimespec(times.lastAccess), toTimespec(times.lastWrite)};
    // Flags 0: a link is followed and the times of its target are set.
    if (::utimensat(AT_FDCWD, host->c_str(), ts, 0) != 0) {
        if (errno == ENOENT) return missing(*host, path);
        return errorFromErrnoValue(errno, path);
    }
    return {};
}

Status Files::copy(std::string_view from, std::string_view to) const {
    // Both opens consult OpenFile faults, so a fault injected on either path fails the copy.
    auto source = openForRead(from);
    if (!source) return source.error();
    auto target = openForWrite(to);
    if (!target) return target.error();
    std::error_code ec;
    // A source and target that are the same file succeed without copying.
    if (fs::equivalent(*source, *target, ec)) return {};
    return copyContent(*source, *target, to);
}

Status Files::move(std::string_view from, std::string_view to) const {
    auto source = changing(from);
    if (!source) return source.error();
    auto target = changing(to);
    if (!target) return target.error();
    std::error_code ec;
    // symlink_status: a dangling link still counts as present and is moved as a link.
    if (!fs::exists(fs::symlink_status(*source, ec))) return missing(*source, from);
    if (fs::exists(fs::symlink_status(*target, ec))) {
        // Only a change of case of the same entry may "move onto" itself.
        if (!fs::equivalent(*source, *target, ec)) return makeError(err::AlreadyExists, to);
    }
    if (!fs::is_directory(target->parent_path(), ec)) return makeError(err::PathNotFound, to);
    // Only files are probed for another holder's lock; a folder moves whatever is open inside it.
    if (!fs::is_directory(*source, ec) && lockedByOther(*source))
        return makeError(err::SharingViolation, from);
    if (::rename(source->c_str(), target->c_str()) == 0) return {};
    // Only a move across file systems (EXDEV) falls back to copying; any other rename error
    // answers at once.
    if (errno != EXDEV) return errorFromErrnoValue(errno, from);
    // A folder is not copied across file systems; such a move is refused.
    if (fs::is_directory(*source, ec)) return makeError(err::AccessDenied, from);
    // The copy lands whole before the source is unlinked, so a failure in between leaves the
    // source in place.
    if (Status s = copyContent(*source, *target, to); !s) return s;
    if (::unlink(source->c_str()) != 0) return errorFromErrnoValue(errno, from);
    return {};
}

Status Files::replace(std::string_view from, std::string_view to) const {
    auto source = changingEntry(from);
    if (!source) return source.error();
    auto target = changingEntry(to);
    if (!target) return target.error();
    if (source->type == fs::file_type::not_found) return missing(source->host, from);
    if (source->type == fs::file_type::directory) return makeError(err::AccessDenied, from);
    if (target->type == fs::file_type::directory) return makeError(err::AccessDenied, to);
    std::error_code ec;
    if (!fs::is_directory(target->host.parent_path(), ec)) return makeError(err::PathNotFound, to);
    // The source is always probed for a lock; the target only when it is a regular file.
    if (lockedByOther(source->host)) return makeError(err::SharingViolation, from);
    if (target->type == fs::file_type::regular && lockedByOther(target->host)) return makeError(err::SharingViolation, to);
    // The fault is checked as an open of the target, after every other check has passed.
    if (Status s = checkFault(machine_, FaultKind::OpenFile, to); !s) return s;
    // No copy and delete where a rename cannot reach: the file at `to` is never gone half way.
    if (::rename(source->host.c_str(), target->host.c_str()) != 0) return errorFromErrnoValue(errno, from);
    return {};
}

Status Files::remove(std::string_view path) const {
    const bool confined = scope_ == WriteScope::MachineDrives;
    // Under MachineDrives, changeableEntry is asked with false; a type of none sends the removal
    // through the exact-name branch below.
    auto entry = confined ? machine_.changeableEntry(path, false) : changingEntry(path);
    if (!entry) return entry.error();
    if (confined && entry->type == fs::file_type::none) {
        // The exact name, opened without following a link, shows what stands there and holds the
        // in-use probe's lock while the name goes, so no other holder can take it in between.
        const int fd = ::open(entry->host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            // A busy file is not unlinked; failed stays 0 when the file was unlinked or is busy,
            // and holds errno otherwise.
            const int failed = busy || ::unlink(entry->host.c_str()) == 0 ? 0 : errno;
            ::close(fd);
            if (busy) return makeError(err::SharingViolation, path);
            if (failed) return errorFromErrnoValue(failed, path);  // a folder: EISDIR, access denied
            return {};
        }
        // Another spelling, a link, nothing there or nothing to read: looked at as any path is.
        entry = changingEntry(path);
        if (!entry) return entry.error();
    }
    const fs::path& host = entry->host;
    if (entry->type == fs::file_type::not_found) return missing(host, path);
    if (entry->type == fs::file_type::directory) return makeError(err::AccessDenied, path);
    // A file held by another descriptor's flock answers SharingViolation and stays.
    if (lockedByOther(host)) return makeError(err::SharingViolation, path);
    if (::unlink(host.c_str()) != 0) return errorFromErrnoValue(errno, path);
    return {};
}

Status Files::createFolder(std::string_view path) const {
    auto host = changing(path);
    if (!host) return host.error();
    if (Status s = checkFault(machine_, FaultKind::CreateFolder, path); !s) return s;
    // Only the last level is created; a missing parent gives ENOENT, answered as PathNotFound.
    if (::mkdir(host->c_str(), 0755) != 0) {
        if (errno == ENOENT) return makeError(err::PathNotFound, path);
        return errorFromErrnoValue(errno, path);
    }
    // Made here below a checked folder, it is a real folder: known without looking at it again.
    if (scope_ == WriteScope::MachineDrives) {
        auto& known = detail::KnownFolders::instance();
        const fs::path parent = host->parent_path();
        // Only a folder made directly under drive_c of the machine root, or under a folder already
        // known, is added.
        if (parent == machine_.root() / "drive_c" || known.contains(parent)) known.add(*host);
    }
    return {};
}

Status Files::removeFolder(std::string_view path) const {
    auto host = changing(path);
    if (!host) return host.error();
    if (::rmdir(host->c_str()) != 0) {
        if (errno == ENOENT) return missing(*host, path);
        if (errno == ENOTDIR) return makeError(267, path);
        return errorFromErrnoValue(errno, path);
    }
    return {};
}

Result<std::vector<std::string>> Files::subfolders(std::string_view path) const {
    return listFolder(machine_, path, true);
}

Result<std::vector<std::string>> Files::entries(std::string_view path) const {
    return listFolder(machine_, path, false);
}

Result<std::string> Files::tempFileName(std::string_view folder, std::string_view prefix, uint16_t unique) const {
    auto host = changing(folder);
    if (!host) return host.error();
    std::error_code ec;
    if (!fs::is_directory(*host, ec)) return makeError(err::PathNotFound, folder);
    // At most three characters of the prefix are used: "abcd" gives "abc".
    std::string_view pre = prefix.substr(0, 3);
    std::string base(folder);
    while (base.size() > 1 && (base.back() == '\\' || base.back() == '/')) base.pop_back();
    // Backslash unless the folder is written with forward slashes only: "C:\Temp", "C:/tmp" and
    // "Temp" give '\', "/tmp" gives '/'.
    char separator = base.find('\\') != std::string::npos || (base.size() >= 2 && base[1] == ':') ||
                             base.find('/') == std::string::npos
                         ? '\\'
                         : '/';
    // With a given number nothing is created or checked: folder "C:\Temp", prefix "abc" and unique
    // 0x1A give "C:\Temp\abc1A.TMP".
    if (unique != 0) {
        char name[16];
        std::snprintf(name, sizeof name, "%X.TMP", unsigned(unique));
        return base + separator + std::string(pre) + name;
    }
    // Start where the clock says, as Windows does, and walk on until a free name is found.
    uint32_t start = uint32_t(::time(nullptr) ^ (uint32_t(::getpid()) << 4) ^
                              uint32_t(steady_clock::now().time_since_epoch().count()));
    for (uint32_t i = 0; i < 0xFFFF; ++i) {
        // Numbers run from 1 to 0xFFFF, never 0, wrapping from the start, so each of the 0xFFFF
        // numbers is tried once.
        uint32_t unique = (start + i) % 0xFFFF + 1;
        char name[16];
        std::snprintf(name, sizeof name, "%X.TMP", unique);
        std::string file = std::string(pre) + name;
        // O_EXCL creates the file and so reserves the name; an existing name moves on to the next
        // number, any other error stops.
        int fd = ::open((*host / file).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return base + separator + file;
        }
        if (errno != EEXIST) return errorFromErrnoValue(errno, folder);
    }
    // Every number taken: FileExists.
    return makeError(err::FileExists, folder);
}

Status Files::createNew(std::string_view path) const {
    auto host = changing(path);
    if (!host) return host.error();
    if (Status s = checkFault(machine_, FaultKind::OpenFile, path); !s) return s;
    // O_EXCL with O_NOFOLLOW: any entry already there, a link included, answers FileExists.
    int fd = ::open(host->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return makeError(err::FileExists, path);
        if (errno == ENOENT) return makeError(err::PathNotFound, path);
        return errorFromErrnoValue(errno, path);
    }
    ::close(fd);
    return {};
}

Result<OpenFolder> Files::openFolder(std::string_view path) const {
    auto entry = changingEntry(path);
    if (!entry) return entry.error();
    // Only a folder or a link passes here; O_DIRECTORY below rejects a link to a file, answered as
    // PathNotFound.
    if (entry->type != fs::file_type::directory && entry->type != fs::file_type::symlink)
        return makeError(err::PathNotFound, path);
    OpenFolder folder;
    folder.fd_ = ::open(entry->host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder.fd_ < 0) return errno == ENOTDIR || errno == ENOENT ? makeError(err::PathNotFound, path)
                                                                    : errorFromErrnoValue(errno, path);
    if (scope_ == WriteScope::MachineDrives) {
        // Whatever the path named when it was opened, the folder that is open lies in the drive:
        // a level swapped for a link since the check cannot lead elsewhere.
        char real[4096];
        const std::string self = "/proc/self/fd/" + std::to_string(folder.fd_);
        // The descriptor's /proc link names the folder actually opened; a name that does not fit
        // the buffer, or an empty real drive, leaves inside empty and is refused.
        const ssize_t n = ::readlink(self.c_str(), real, sizeof real);
        const fs::path inside = n > 0 && size_t(n) < sizeof real && !machine_.realDrive().empty()
                                    ? fs::path(std::string(real, size_t(n))).lexically_relative(machine_.realDrive())
                                    : fs::path();
        // lexically_relative starts with ".." for a folder outside the drive: drive /m/drive_c and
        // real folder /m/other give "../other".
        if (inside.empty() || *inside.begin() == "..")
            return makeError(err::AccessDenied, std::string(path) + " lies outside this machine's drives");
    }
    folder.host_ = std::move(entry->host);
    folder.path_ = std::string(path);
    return folder;
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : fd_(other.fd_), host_(std::move(other.host_)), path_(std::move(other.path_)),
      heldFirst_(other.heldFirst_), heldLast_(other.heldLast_) {
    // The source gives up its descriptors, so only one destructor closes them.
    other.fd_ = other.heldFirst_ = other.heldLast_ = -1;
}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    if (this != &other) {
        // This object's held run and folder descriptor are closed before it takes over the
        // other's.
        closeHeld();
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        host_ = std::move(other.host_);
        path_ = std::move(other.path_);
        heldFirst_ = other.heldFirst_;
        heldLast_ = other.heldLast_;
        other.fd_ = other.heldFirst_ = other.heldLast_ = -1;
    }
    return *this;
}

OpenFolder::~OpenFolder() {
    closeHeld();
    if (fd_ >= 0) ::close(fd_);
}

void OpenFolder::hold(int fd) const {
    // Only a run of numbers that were all handed to this folder's removals: any other descriptor
    // opened meanwhile, and still open, breaks the run.
    if (heldFirst_ >= 0 && fd == heldLast_ + 1 && heldLast_ - heldFirst_ < 255) {
        heldLast_ = fd;
        return;
    }
    closeHeld();
    heldFirst_ = heldLast_ = fd;
}

void OpenFolder::closeHeld() const {
    if (heldFirst_ < 0) return;
    // close_range closes the whole run in one call; where it fails, each number is closed in turn.
    if (::close_range(unsigned(heldFirst_), unsigned(heldLast_), 0) != 0)
        for (int fd = heldFirst_; fd <= heldLast_; ++fd) ::close(fd);
    heldFirst_ = heldLast_ = -1;
}

Status OpenFolder::removeFile(std::string_view nameText) const {
    // For path_ "C:\D" and name "a.txt", errors name "C:\D\a.txt".
    const std::string where = path_ + "\\" + std::string(nameText);
    if (fd_ < 0) return makeError(err::PathNotFound, where);
    // One level as it stands, or it is for the whole path's resolution.
    if (nameText.empty() || nameText == "." || nameText == ".." ||
        nameText.find_first_of("\\/") != std::string_view::npos || nameText.back() == '.' ||
        nameText.back() == ' ' || nameText.find('\0') != std::string_view::npos)
        return makeError(err::InvalidName, where);
    std::string name(nameText);
    // At most two tries: the name as given, then the spelling that matchName finds in the folder.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Opened without following a link: the in-use probe's lock is held while the name goes,
        // so no other holder can take the file in between.
        const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        // ELOOP under O_NOFOLLOW means the name is a link; the link itself is unlinked, without a
        // lock probe.
        if (fd < 0 && errno == ELOOP) {
            if (::unlinkat(fd_, name.c_str(), 0) != 0) return errorFromErrnoValue(errno, where);
            return {};
        }
        if (fd < 0 && errno == ENOENT && attempt == 0) {
            // Another spelling of the name, as Windows finds it.
            detail::NameMatch found = detail::matchName(host_, name);
            // Nothing matching, or the same spelling again, is FileNotFound without a second try.
            if (!found.exists || found.name == name) return makeError(err::FileNotFound, where);
            name = std::move(found.name);
            continue;
        }
        if (fd < 0) return errno == ENOENT ? makeError(err::FileNotFound, where) : errorFromErrnoValue(errno, where);
        const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        const int failed = busy || ::unlinkat(fd_, name.c_str(), 0) == 0 ? 0 : errno;
        // After a removal the probe descriptor is not closed but joins the folder's held run; on a
        // busy file or a failure it is closed at once.
        if (busy || failed) ::close(fd);
        else hold(fd);
        if (busy) return makeError(err::SharingViolation, where);
        // A folder opens for reading, but unlinkat without AT_REMOVEDIR refuses it with EISDIR,
        // answered as AccessDenied.
        if (failed == EISDIR) return makeError(err::AccessDenied, where);
        if (failed) return errorFromErrnoValue(failed, where);
        return {};
    }
    return makeError(err::FileNotFound, where);
}

Result<std::optional<FixedFileVersion>> Files::fileVersion(std::string_view path) const {
    // openForRead consults OpenFile faults and locks before the whole file is read and parsed.
    auto host = openForRead(path);
    if (!host) return host.error();
    auto bytes = detail::readWholeFile(*host);
    if (!bytes) return bytes.error();
    return fixedFileVersionOf(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
}

bool Files::inUse(std::string_view path) const {
    auto host = machine_.hostPath(path);
    return host && lockedByOther(*host);
}

Result<fs::path> Files::openForRead(std::string_view path) const {
    auto host = machine_.hostPath(path);
    if (!host) return host.error();
    if (Status s = checkFault(machine_, FaultKind::OpenFile, path); !s) return s.error();
    std::error_code ec;
    // fs::status follows links, so a link is judged by its target; a dangling link reads as
    // missing.
    auto status = fs::status(*host, ec);
    if (!fs::exists(status)) return missing(*host, path);
    if (fs::is_directory(status)) return makeError(err::AccessDenied, path);
    if (lockedByOther(*host)) return makeError(err::SharingViolation, path);
    return *host;
}

Result<fs::path> Files::openForWrite(std::string_view path) const {
    auto host = changing(path);
    if (!host) return host.error();
    if (Status s = checkFault(machine_, FaultKind::OpenFile, path); !s) return s.error();
    std::error_code ec;
    // The file itself need not exist, only its parent folder.
    if (!fs::is_directory(host->parent_path(), ec)) return makeError(err::PathNotFound, path);
    auto status = fs::status(*host, ec);
    if (fs::is_directory(status)) return makeError(err::AccessDenied, path);
    // Only a file that exists is probed for a lock.
    if (fs::exists(status) && lockedByOther(*host)) return makeError(err::SharingViolation, path);
    return *host;
}

Result<FileLock> FileLock::acquire(const fs::path& hostPath) {
    // The file must already exist; acquire does not create it.
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errorFromErrnoValue(errno, hostPath.string());
    // Non-blocking: a lock held through another descriptor fails at once with EWOULDBLOCK instead
    // of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        ::close(fd);
        return errorFromErrnoValue(e == EWOULDBLOCK ? EWOULDBLOCK : e, hostPath.string());
    }
    FileLock lock;
    lock.fd_ = fd;
    return lock;
}

// The source gives up its descriptor, so the lock is released only once.
FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FileLock::~FileLock() {
    // Closing the descriptor releases the flock.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform
