// Starts of Setup and RUXUninst that meet journals, as each calls platform::journal::
// finishUnfinishedRuns before anything else, against the plain work of the same changes:
//   journal_value_ratio_8mb   a registered run's journal whose one line holds the old value of
//   journal_value_ratio_32mb  8 MB (32 MB) of HKEY_LOCAL_MACHINE, which the rollback puts back,
//                             over one Registry::setValue of that value on a like machine
//   journal_files_ratio       a registered run's journal of 200,000 new files in 200 new folders,
//                             which the rollback removes, over unlink of each file and rmdir of
//                             each folder
//   journal_absent_ratio      the same journal with none of the files there (the run died before
//                             it made them), over unlink of each absent file
//   planted_files_ratio       20,000 files named like journals in Windows\Temp, which no run
//                             wrote and the start sets aside, over listing the folder and renaming
//                             each file into another folder
// and the time of a start that meets nothing. Each time is the best of three rounds (two for the
// 200,000 files), the start and its baseline in turns.
// Usage: bench_journal_start [work folder] (default: a new folder below $TMPDIR, removed after).
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/RunJournal.h"
#include "platform/RunRecovery.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using platform::RegRoot;
namespace journal = platform::journal;

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "bench_journal_start: %s\n", what.c_str());
    std::exit(1);
}

double timed(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

platform::Machine machineAt(const fs::path& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    auto machine = platform::Machine::openAt(folder);
    if (!machine) die("no machine at " + folder.string() + ": " + machine.error().text);
    return *machine;
}

fs::path host(const platform::Machine& machine, const std::string& path) {
    auto h = machine.hostPath(path);
    if (!h) die(path + ": " + h.error().text);
    return *h;
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) die("cannot write " + path.string());
}

// Plants a registered run's journal of `lines` (each with its line break).
void plantRun(const platform::Machine& machine, const std::string& name, const std::string& lines) {
    const std::string folder = journal::journalFolder(machine);
    fs::create_directories(host(machine, folder));
    writeText(host(machine, folder + "\\" + name), journal::encodeHeader("Bench 1.00") + lines);
    platform::Registry registry(machine);
    if (auto s = journal::registerRun(registry, name, "Bench 1.00"); !s) die("register: " + s.error().text);
}

// One start; every run it met must have been rolled back whole (or set aside, for `foreign`).
void start(const platform::Machine& machine, std::size_t expected, bool foreign = false) {
    const auto runs = journal::finishUnfinishedRuns(machine);
    if (runs.size() != expected) die("the start met " + std::to_string(runs.size()) + " runs, not " + std::to_string(expected));
    for (const auto& run : runs) {
        if (foreign ? !run.foreign || run.setAside.empty() : !run.undone())
            die("a run was not finished: " + (run.problems.empty() ? run.journal : run.problems.front()));
    }
}

constexpr const char* ValueKey = "Software\\Bench";

std::vector<uint8_t> valueBytes(std::size_t size) {
    std::vector<uint8_t> data(size);
    uint64_t state = 88172645463325252ull;
    for (auto& b : data) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        b = uint8_t(state);
    }
    return data;
}

// The key with the small value that the run set, over the hive's usual keys.
void smallValue(const platform::Machine& machine) {
    platform::Registry registry(machine);
    if (!registry.createKey(RegRoot::LocalMachine, ValueKey) ||
        !registry.setValue(RegRoot::LocalMachine, ValueKey, "Big", platform::regtype::Binary, std::vector<uint8_t>{1}))
        die("cannot set the small value");
}

double valueRatio(const fs::path& work, std::size_t size, const char* name) {
    const auto data = valueBytes(size);
    const auto line = journal::encodeChange(
        journal::oldValueChange(RegRoot::LocalMachine, ValueKey, platform::RegValue{"Big", platform::regtype::Binary, data}));
    const platform::Machine started = machineAt(work / "value-start");
    const platform::Machine plain = machineAt(work / "value-plain");
    double best = 1e9, floor = 1e9;
    for (int round = 0; round < 3; ++round) {
        smallValue(started);
        plantRun(started, "RUX1.RUN", line);
        ::sync();  // the journal on the disk, as a start finds it
        best = std::min(best, timed([&] { start(started, 1); }));
        platform::Registry registry(started);
        auto back = registry.queryValue(RegRoot::LocalMachine, ValueKey, "Big");
        if (!back || back->data != data) die("the old value did not come back");

        smallValue(plain);
        ::sync();
        platform::Registry plainRegistry(plain);
        floor = std::min(floor, timed([&] {
                             if (!plainRegistry.setValue(RegRoot::LocalMachine, ValueKey, "Big", platform::regtype::Binary, data))
                                 die("cannot set the value");
                         }));
    }
    std::printf("%-44s start %8.3f s   one write of the value %8.3f s\n", name, best, floor);
    return best / floor;
}

constexpr int Folders = 200, FilesPerFolder = 1000;

std::string benchFolder(int folder) { return "C:\\Program Files\\Bench\\d" + std::to_string(folder); }
std::string benchFile(int folder, int file) { return benchFolder(folder) + "\\f" + std::to_string(file) + ".txt"; }

// The journal of a run that made the folders and their files, in the order it made them.
std::string filesJournal() {
    std::string lines = journal::encodeChange(journal::pathChange(journal::change::NewFolder, "C:\\Program Files\\Bench"));
    for (int d = 0; d < Folders; ++d) {
        lines += journal::encodeChange(journal::pathChange(journal::change::NewFolder, benchFolder(d)));
        for (int f = 0; f < FilesPerFolder; ++f)
            lines += journal::encodeChange(journal::pathChange(journal::change::NewFile, benchFile(d, f)));
    }
    return lines;
}

// The folders, with their files when `withFiles`; the host paths of the files.
std::vector<fs::path> makeFiles(const platform::Machine& machine, bool withFiles) {
    std::vector<fs::path> paths;
    paths.reserve(std::size_t(Folders) * FilesPerFolder);
    for (int d = 0; d < Folders; ++d) {
        const fs::path folder = host(machine, benchFolder(d));
        fs::create_directories(folder);
        for (int f = 0; f < FilesPerFolder; ++f) {
            paths.push_back(folder / ("f" + std::to_string(f) + ".txt"));
            if (!withFiles) continue;
            const int fd = ::open(paths.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) die("cannot make " + paths.back().string());
            ::close(fd);
        }
    }
    return paths;
}

double filesRatio(const fs::path& work, bool present, const char* name) {
    const std::string lines = filesJournal();
    const platform::Machine started = machineAt(work / "files-start");
    const platform::Machine plain = machineAt(work / "files-plain");
    double best = 1e9, floor = 1e9;
    for (int round = 0; round < 2; ++round) {
        makeFiles(started, present);
        plantRun(started, "RUX2.RUN", lines);
        ::sync();
        best = std::min(best, timed([&] { start(started, 1); }));
        if (fs::exists(host(started, "C:\\Program Files\\Bench"))) die("the files' folders are still there");

        const auto paths = makeFiles(plain, present);
        ::sync();
        floor = std::min(floor, timed([&] {
                             for (const auto& p : paths)
                                 if (::unlink(p.c_str()) != 0 && (present || errno != ENOENT)) die("cannot remove " + p.string());
                             for (int d = 0; d < Folders; ++d) ::rmdir(host(plain, benchFolder(d)).c_str());
                             ::rmdir(host(plain, "C:\\Program Files\\Bench").c_str());
                         }));
    }
    std::printf("%-44s start %8.3f s   unlink and rmdir each %8.3f s\n", name, best, floor);
    return best / floor;
}

constexpr int Planted = 20000;

void plantFiles(const fs::path& folder) {
    const std::string text = "RUXRUN\t1\tEvil 1.0\nF\tC:\\Windows\\System32\\kernel32.dll\n";
    for (int i = 0; i < Planted; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "RUX%X.RUN", unsigned(i + 1));
        writeText(folder / name, text);
    }
}

double plantedRatio(const fs::path& work, double& emptyStart) {
    const platform::Machine started = machineAt(work / "planted-start");
    const platform::Machine plain = machineAt(work / "planted-plain");
    const fs::path temp = host(started, started.tempFolder());
    const fs::path plainTemp = host(plain, plain.tempFolder());
    const fs::path aside = plainTemp.parent_path() / "aside";
    emptyStart = 1e9;
    double best = 1e9, floor = 1e9;
    for (int round = 0; round < 3; ++round) {
        emptyStart = std::min(emptyStart, timed([&] { start(started, 0); }));
        fs::remove_all(host(started, journal::setAsideFolder(started)));
        plantFiles(temp);
        ::sync();
        best = std::min(best, timed([&] { start(started, Planted, true); }));

        fs::remove_all(aside);
        fs::create_directories(aside);
        plantFiles(plainTemp);
        ::sync();
        floor = std::min(floor, timed([&] {
                             DIR* dir = ::opendir(plainTemp.c_str());
                             if (!dir) die("cannot list " + plainTemp.string());
                             std::vector<std::string> names;
                             while (const dirent* e = ::readdir(dir))
                                 if (e->d_name[0] != '.') names.emplace_back(e->d_name);
                             ::closedir(dir);
                             std::sort(names.begin(), names.end());
                             for (const auto& n : names)
                                 if (::rename((plainTemp / n).c_str(), (aside / n).c_str()) != 0) die("cannot move " + n);
                         }));
    }
    std::printf("%-44s start %8.3f s   list and move each %8.3f s\n", "20,000 files named like journals in Temp", best,
                floor);
    return best / floor;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path work;
    const bool own = argc < 2;
    if (own) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = (fs::path(tmp && *tmp ? tmp : "/tmp") / "rux-journal-start-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) die("cannot make a work folder");
        work = pattern;
    } else {
        work = argv[1];
        fs::create_directories(work);
    }
    const double value8 = valueRatio(work, std::size_t(8) << 20, "a journal holding an old value of 8 MB");
    const double value32 = valueRatio(work, std::size_t(32) << 20, "a journal holding an old value of 32 MB");
    const double files = filesRatio(work, true, "a journal of 200,000 new files");
    const double absent = filesRatio(work, false, "a journal of 200,000 new files, none there");
    double emptyStart = 0;
    const double planted = plantedRatio(work, emptyStart);
    std::printf("%-44s start %8.3f s\n", "nothing planted", emptyStart);
    std::printf("\njournal_value_ratio_8mb: %.2f\n", value8);
    std::printf("journal_value_ratio_32mb: %.2f\n", value32);
    std::printf("journal_files_ratio: %.2f\n", files);
    std::printf("journal_absent_ratio: %.2f\n", absent);
    std::printf("planted_files_ratio: %.2f\n", planted);
    std::printf("empty_start_seconds: %.4f\n", emptyStart);
    if (own) {
        std::error_code ec;
        fs::remove_all(work, ec);
    }
    return 0;
}
