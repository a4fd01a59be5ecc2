/*
 * Makes, finds and removes the work files of test runs, with an open-file-description record lock
 * as the sign that a run is alive. make creates a fresh RUT name exclusively and locks it, and the
 * object keeps that lock for as long as it holds the descriptor. removeDeadTestRunFiles deletes
 * each such file that it can lock itself. Both sides compare the open file with what the name
 * points to now, so neither acts on a file that was removed or replaced between its open and its
 * lock.
 */
#include "platform/TestRunFile.h"

#include "platform/Faults.h"
#include "platform/WindowsNames.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::journal {
namespace {

namespace fs = std::filesystem;

// A record lock over the whole file, without waiting: false while another process holds one.
bool lockWhole(int fd) {
    // Zeroed fields leave start and length at 0, which covers the whole file however it grows, and
    // l_pid at 0, as open-file-description locks require. The lock belongs to this descriptor, so
    // it lasts until that descriptor's last close.
    struct flock whole{};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
}

// Whether `host` still names the file open as `fd`: not removed or replaced meanwhile.
bool stillNames(int fd, const fs::path& host) {
    struct stat held{}, there{};
    // lstat, not stat: a link now standing at the name has its own inode and does not match.
    return ::fstat(fd, &held) == 0 && ::lstat(host.c_str(), &there) == 0 && held.st_ino == there.st_ino &&
           held.st_dev == there.st_dev;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir))
        if (isTestRunFileName(e->d_name)) names.emplace_back(e->d_name);
    ::closedir(dir);
    return names;
}

}  // namespace

Result<TestRunFile> TestRunFile::make(const Files& files, std::string_view folder) {
    const Machine& machine = files.machine();
    // The pid and the clock spread concurrent starts over different numbers; the modulo and the +1
    // keep each number within 1 to 0xFFFF, never 0.
    uint32_t start = uint32_t(::getpid()) ^ uint32_t(std::chrono::steady_clock::now().time_since_epoch().count() >> 10);
    for (uint32_t i = 0; i < 0xFFFF; ++i) {
        auto path = files.tempFileName(folder, "RUT", uint16_t((start + i) % 0xFFFF + 1));
        if (!path) return path.error();
        auto host = machine.changeablePath(*path);
        if (!host) return host.error();
        if (uint32_t code = takeFault(machine, FaultKind::OpenFile, *path)) return makeError(code, *path);
        const int fd = ::open(host->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            // The name is taken, so the next number is tried; any other failure ends the make.
            if (errno == EEXIST) continue;
            return errorFromErrnoValue(errno, *path);
        }
        // Between its making and its lock a start may have taken it for a dead run's and removed it.
        if (!lockWhole(fd) || !stillNames(fd, *host)) {
            ::close(fd);
            continue;
        }
        return TestRunFile(fd, std::move(*path), std::move(*host));
    }
    return makeError(err::FileExists, folder);
}

TestRunFile::TestRunFile(TestRunFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), host_(std::move(other.host_)) {
    // The moved-from object no longer closes the file, and so no longer unlocks it.
    other.fd_ = -1;
}

TestRunFile::~TestRunFile() {
    if (fd_ >= 0) ::close(fd_);
}

void TestRunFile::remove() {
    if (fd_ < 0) return;
    // The name is unlinked only while it is still this file, so a file made later at that name is
    // left alone; the lock is held until the close that follows.
    if (stillNames(fd_, host_)) ::unlink(host_.c_str());
    ::close(fd_);
    fd_ = -1;
}

bool isTestRunFileName(std::string_view name) {
    // "RUT", one to four hex digits and ".TMP" make 8 to 11 characters: "rut1a.tmp" passes, while
    // "RUT.TMP" and "RUT12345.TMP" fail on length alone.
    if (name.size() < 8 || name.size() > 11) return false;
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; };
    auto is = [&](std::string_view part, std::size_t at) {
        for (std::size_t i = 0; i < part.size(); ++i)
            if (upper(name[at + i]) != part[i]) return false;
        return true;
    };
    if (!is("RUT", 0) || !is(".TMP", name.size() - 4)) return false;
    for (std::size_t i = 3; i < name.size() - 4; ++i) {
        const char c = upper(name[i]);
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

std::string workFolder(const Machine& machine) {
    for (const char* name : {"TMP", "TEMP"})
        if (auto value = machine.environment(name); value && !value->empty()) return *value;
    // With neither variable set, a system folder of "C:\Windows" gives "C:\".
    return machine.systemFolder().substr(0, 1) + ":\\";
}

void removeDeadTestRunFiles(const fs::path& folder, const std::vector<std::string>& names) {
    for (const auto& name : names) {
        if (!isTestRunFileName(name)) continue;
        const fs::path host = folder / name;
        // Opened without following a link, and only a file: what else has the name is not ours.
        const int fd = ::open(host.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        // A name that was removed since it was listed, or that this start cannot open, is passed
        // over.
        if (fd < 0) continue;
        struct stat st{};
        // Held by a live run, it stays; otherwise it goes while this start holds it.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && lockWhole(fd) && stillNames(fd, host)) ::unlink(host.c_str());
        ::close(fd);
    }
}

void removeDeadTestRunFiles(const Machine& machine) {
    std::vector<fs::path> folders;
    for (const std::string& folder : {workFolder(machine), machine.tempFolder()}) {
        auto host = machine.changeablePath(folder);
        if (!host) continue;
        // When TMP names the Windows temporary folder, that folder is listed and swept once.
        if (std::find(folders.begin(), folders.end(), *host) != folders.end()) continue;
        folders.push_back(*host);
        removeDeadTestRunFiles(*host, namesIn(*host));
    }
}

}  // namespace platform::journal
