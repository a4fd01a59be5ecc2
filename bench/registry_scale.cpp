// Registry entries, shared counts and small files at the scale of real products: each product is
// built by the build's writer, installed by Setup's engine (no dialogs) into a machine folder of
// its own and removed again by the uninstaller, RUXUninst /S started as its own process on the
// registered command line, as a user's script would. Prints a table of the times and
//   registry_install_ratio = install of 10,000 registry values / install of 1,000 (linear: ~10)
//   uninstall_ratio        = uninstall / install of 50,000 small files in one folder
//   uninstall_over_rm_ratio = uninstall of those 50,000 files / `rm -rf` of a copy of the same tree,
//                            made beside it in the work folder (so on the same file system), while
//                            another product is registered whose record lists 50,000 entries of its
//                            own, which the uninstall reads to keep what that product still uses
// and, when strace is there, the file-status calls (every stat variant, readlink) that the install
// and RUXUninst make per file of 50,000, counted over one more install and uninstall each run
// under `strace -f -c` as its own process (the install by this program with --install).
// Usage: bench_registry_scale [work folder] (default: a new folder below $TMPDIR, removed after).
#include "bench/BenchUi.h"
#include "installer/logic/CInstallEngine.h"
#include "installer/logic/CSetupApp.h"
#include "libraries/build/SetupWriter.h"
#include "libraries/decompress/ruxdecompress.h"
#include "platform/Process.h"
#include "platform/Registry.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {


double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

enum class Kind { Values, SharedFiles, SmallFiles };

struct Case {
    Kind kind;
    unsigned count;
    std::string label;
    double install = 0, uninstall = 0;
    double rm = 0;  // rm -rf of a copy of the installed tree; 0 when not measured
    std::string productName = {};  // its display name, once built
};

// A few distinct 1 KB sources that the product's files take in turn.
std::vector<fs::path> makeSources(const fs::path& folder) {
    fs::create_directories(folder);
    std::vector<fs::path> out;
    uint64_t state = 88172645463325252ull;
    for (int i = 0; i < 64; ++i) {
        std::string bytes(1024, '\0');
        for (char& c : bytes) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            c = char('a' + state % 26);
        }
        out.push_back(folder / ("s" + std::to_string(i) + ".txt"));
        std::ofstream(out.back(), std::ios::binary) << bytes;
    }
    return out;
}

build::Product makeProduct(const Case& c, unsigned index, const std::vector<fs::path>& sources) {
    build::Product p;
    p.name = "Bench" + std::to_string(index);
    p.version = "1";
    p.defaultDestination = "^PROGRAMFILESDIR^\\Bench" + std::to_string(index);
    p.components = {{.id = 1, .name = "Main", .description = {}, .destination = "^SETUPPATH^"}};
    auto file = [&](unsigned n, bool shared) {
        char name[32];
        std::snprintf(name, sizeof name, "f%05u.txt", n);
        p.files.push_back({.componentId = 1, .name = name, .linkText = {}, .shared = shared,
                           .source = sources[n % sources.size()]});
    };
    switch (c.kind) {
    case Kind::Values:
        file(0, false);
        // A hundred values a key, in the kinds a product registers: texts, paths and numbers.
        for (unsigned i = 0; i < c.count; ++i) {
            std::string key = "Software\\Bench\\Values\\K" + std::to_string(i / 100);
            std::string name = "V" + std::to_string(i);
            if (i % 4 == 3)
                p.registryEntries.push_back({1, 3, key, name, 4, build::encodeDwordData(i)});
            else if (i % 4 == 2)
                p.registryEntries.push_back({1, 3, key, name, 1, "^SETUPPATH^\\f" + std::to_string(i)});
            else
                p.registryEntries.push_back({1, 3, key, name, 1, "value " + std::to_string(i)});
        }
        break;
    case Kind::SharedFiles:
        for (unsigned i = 0; i < c.count; ++i) file(i, true);
        break;
    case Kind::SmallFiles:
        for (unsigned i = 0; i < c.count; ++i) file(i, false);
        break;
    }
    return p;
}

// Setup's engine without dialogs, as the user's choices would drive it; the record's path on success.
bool install(const platform::Machine& machine, const fs::path& discs, std::string& recordPath) {
    BenchUi ui;
    setup::CSetupApp app(machine, ui);
    app.InitRun({}, machine.windowsPath(discs / "Disc1" / "Setup.exe"));
    if (app.CheckDisc() != 0 || !app.ReadSetupInfo() || !app.BuildVariableTable() || !app.LoadUninstallRecord())
        return false;
    for (const auto& comp : app.info().components) app.componentSelection.push_back({1, comp.destination});
    app.userKey = "Software\\Bench";
    app.userName = "Bench";
    app.decompress = &ruxdecompress;
    const int result = app.StartInstallation();
    if (result != setup::result::Complete || !app.WriteUninstallRecord() || ui.failed) {
        std::fprintf(stderr, "install ended with %d\n", result);
        return false;
    }
    recordPath = app.uninstallRecordPath;
    return true;
}

// The registered uninstall command line with the switch that keeps the uninstaller from asking.
std::optional<std::string> silentUninstallCommand(const platform::Machine& machine, const std::string& productName) {
    platform::Registry registry(machine);
    const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + productName;
    auto registered = registry.queryValue(platform::RegRoot::LocalMachine, key, "UninstallString");
    if (!registered || registered->data.empty()) return std::nullopt;
    std::string commandLine(registered->data.begin(), registered->data.end() - 1);
    commandLine.insert(commandLine.find(' '), " /S");
    return commandLine;
}

// Runs a program with arguments and waits; its exit code, or -1.
int runProgram(const std::vector<std::string>& command) {
    std::vector<std::string> args = command;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Another product as Setup leaves it registered: its record lists `entries` files of a folder of
// its own (and that folder), none of which the measured product installs.
bool registerOtherProduct(const platform::Machine& machine, unsigned entries) {
    const std::string display = "Other 1";
    std::string bytes;
    auto u32 = [&](uint32_t v) {
        const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        bytes.append(b, 4);
    };
    u32(uint32_t(display.size() + 1));
    bytes += display;
    bytes += '\0';
    u32(entries + 1);
    auto entry = [&](char type, std::string_view name) {
        const std::size_t at = bytes.size();
        bytes.resize(at + 521, '\0');
        bytes[at] = type;
        bytes.replace(at + 1, name.size(), name);
    };
    entry(1, "C:\\Program Files\\Other");
    for (unsigned i = 0; i < entries; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "C:\\Program Files\\Other\\f%05u.txt", i);
        entry(0, name);
    }
    const std::string record = "C:\\Windows\\UninstOther1.RUX";
    auto host = machine.hostPath(record);
    if (!host) return false;
    std::ofstream(*host, std::ios::binary) << bytes;
    platform::Registry registry(machine);
    const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + display;
    return registry.createKey(platform::RegRoot::LocalMachine, key).ok() &&
           registry.setString(platform::RegRoot::LocalMachine, key, "DisplayName", display).ok() &&
           registry.setString(platform::RegRoot::LocalMachine, key, "UninstallString",
                              "C:\\Windows\\RUXUninst " + record).ok();
}

bool runCase(Case& c, unsigned index, const fs::path& work, const std::vector<fs::path>& sources) {
    const fs::path discs = work / ("discs" + std::to_string(index));
    const build::Product product = makeProduct(c, index, sources);
    c.productName = product.name + " " + product.version;
    auto built = build::writeSetup(product, {.outputFolder = discs});
    if (!built.ok()) {
        std::fprintf(stderr, "%s: build failed: %s\n", c.label.c_str(), built.error.c_str());
        return false;
    }
    auto machine = platform::Machine::openAt(work / ("machine" + std::to_string(index)));
    if (!machine) {
        std::fprintf(stderr, "no machine: %s\n", machine.error().text.c_str());
        return false;
    }
    std::string recordPath;
    {
        const auto start = std::chrono::steady_clock::now();
        if (!install(*machine, discs, recordPath)) {
            std::fprintf(stderr, "%s: install failed\n", c.label.c_str());
            return false;
        }
        c.install = since(start);
    }
    const auto command = silentUninstallCommand(*machine, c.productName);
    if (!command) {
        std::fprintf(stderr, "%s: no UninstallString\n", c.label.c_str());
        return false;
    }
    const std::string& commandLine = *command;
    if (c.kind == Kind::SmallFiles && c.count == 50000) {
        // rm -rf of a copy of the same tree, made beside the machine, as the floor of an uninstall.
        const fs::path installed = machine->hostPath("C:\\Program Files\\Bench" + std::to_string(index)).valueOr(fs::path());
        const fs::path copy = work / ("rm-copy" + std::to_string(index));
        if (!registerOtherProduct(*machine, c.count) || runProgram({"cp", "-a", installed.string(), copy.string()}) != 0) {
            std::fprintf(stderr, "%s: the copy for rm -rf failed\n", c.label.c_str());
            return false;
        }
        // Both removals start from trees already on the disk, not one still in the cache.
        ::sync();
        const auto rmStart = std::chrono::steady_clock::now();
        const int removed = runProgram({"rm", "-rf", copy.string()});
        c.rm = since(rmStart);
        if (removed != 0) {
            std::fprintf(stderr, "%s: rm -rf failed\n", c.label.c_str());
            return false;
        }
    }
    ::sync();
    const auto start = std::chrono::steady_clock::now();
    const auto rc = platform::runCommandLine(*machine, commandLine, true);
    c.uninstall = since(start);
    if (!rc || *rc != 0) {
        std::fprintf(stderr, "%s: %s ended with %d\n", c.label.c_str(), commandLine.c_str(), rc ? *rc : -1);
        return false;
    }
    if (fs::exists(machine->hostPath(recordPath).valueOr(fs::path()))) {
        std::fprintf(stderr, "%s: the record is still there\n", c.label.c_str());
        return false;
    }
    return true;
}

// The calls one run made, by kind, from `strace -c`.
struct Calls {
    uint64_t stat = 0, readlink = 0, open = 0, flock = 0;
};

// Runs `command` under `strace -f -c` tracing the file-status calls and the opens and locks beside
// them; nullopt when strace cannot run or the command fails.
std::optional<Calls> countCalls(const std::vector<std::string>& command, const fs::path& summary,
                                const std::string& machineRoot) {
    std::vector<std::string> args = {"strace", "-f", "--seccomp-bpf", "-c", "-o", summary.string(),
                                     "-e", "trace=%%stat,readlink,readlinkat,open,openat,openat2,flock", "--"};
    args.insert(args.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "RUX_MACHINE=", 12) != 0) envStrings.emplace_back(*e);
    envStrings.push_back("RUX_MACHINE=" + machineRoot);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "strace", nullptr, nullptr, argv.data(), envp.data()) != 0) return std::nullopt;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    // "% time  seconds  usecs/call  calls  [errors]  syscall": the calls are the fourth column.
    std::ifstream in(summary);
    Calls calls;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string w; fields >> w;) f.push_back(w);
        if (f.size() < 5 || f.back() == "total" || f[3].find_first_not_of("0123456789") != std::string::npos) continue;
        const uint64_t n = std::stoull(f[3]);
        const std::string& name = f.back();
        if (name.find("readlink") != std::string::npos) calls.readlink += n;
        else if (name.starts_with("open")) calls.open += n;
        else if (name == "flock") calls.flock += n;
        else calls.stat += n;
    }
    return calls;
}

// Installs the product on `discs` into a new machine and uninstalls it again, each counted.
bool countCase(const Case& c, unsigned index, const fs::path& work, std::optional<Calls>& install,
               std::optional<Calls>& uninstall) {
    const fs::path discs = work / ("discs" + std::to_string(index));
    auto machine = platform::Machine::openAt(work / ("machine-counted" + std::to_string(index)));
    if (!machine) return false;
    install = countCalls({platform::ownExecutablePath().string(), "--install", machine->root().string(), discs.string()},
                         work / "install-calls.txt", machine->root().string());
    if (!install) return false;
    const auto command = silentUninstallCommand(*machine, c.productName);
    if (!command) return false;
    std::vector<std::string> args = platform::splitCommandLine(*command);
    auto program = machine->hostPath(args.at(0));
    if (!program) return false;
    args[0] = program->string();
    uninstall = countCalls(args, work / "uninstall-calls.txt", machine->root().string());
    return uninstall.has_value();
}

void printCalls(const char* what, const std::optional<Calls>& calls, unsigned files) {
    if (!calls) {
        std::printf("%s_calls_per_file: not counted (strace missing or failed)\n", what);
        return;
    }
    const double n = files;
    std::printf("%s_calls_per_file: %.2f (stat %.2f, readlink %.2f; beside them open %.2f, flock %.2f)\n", what,
                double(calls->stat + calls->readlink) / n, double(calls->stat) / n, double(calls->readlink) / n,
                double(calls->open) / n, double(calls->flock) / n);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--install") {
        // The counted install, as a process of its own under strace.
        auto machine = platform::Machine::openAt(argv[2]);
        std::string recordPath;
        return machine && install(*machine, argv[3], recordPath) ? 0 : 1;
    }
    fs::path work;
    bool own = argc < 2;
    if (own) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = (fs::path(tmp && *tmp ? tmp : "/tmp") / "rux-registry-scale-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return 1;
        work = pattern;
    } else {
        work = argv[1];
        fs::create_directories(work);
    }
    const auto sources = makeSources(work / "sources");
    std::vector<Case> cases = {
        {Kind::Values, 100, "100 registry values"},       {Kind::Values, 1000, "1,000 registry values"},
        {Kind::Values, 10000, "10,000 registry values"},  {Kind::Values, 50000, "50,000 registry values"},
        {Kind::SharedFiles, 1000, "1,000 shared files"},   {Kind::SharedFiles, 10000, "10,000 shared files"},
        {Kind::SmallFiles, 10000, "10,000 small files (1 KB)"}, {Kind::SmallFiles, 20000, "20,000 small files (1 KB)"},
        {Kind::SmallFiles, 50000, "50,000 small files (1 KB)"},
    };
    // Every machine folder is seeded with the uninstaller in its Windows folder.
    if (!std::getenv("RUX_MACHINE_SEED")) ::setenv("RUX_MACHINE_SEED", RUX_MACHINE_SEED_FOLDER, 1);
    // The largest product of small files first and nothing deleted between the runs: creating files
    // just after many were deleted costs some file systems (ext4) far more, which would blur the
    // install and uninstall times of 50,000 files.
    const size_t largest = cases.size() - 1;
    bool ok = runCase(cases[largest], unsigned(largest), work, sources);
    for (unsigned i = 0; i < largest && ok; ++i) ok = runCase(cases[i], i, work, sources);
    std::optional<Calls> installCalls, uninstallCalls;
    if (ok && !countCase(cases[largest], unsigned(largest), work, installCalls, uninstallCalls))
        std::fprintf(stderr, "the calls per file were not counted\n");
    if (own) {
        std::error_code ec;
        fs::remove_all(work, ec);
    }
    if (!ok) return 1;
    std::printf("| Work in one product | Install | Uninstall |\n|---|---|---|\n");
    for (const auto& c : cases) std::printf("| %s | %.3f s | %.3f s |\n", c.label.c_str(), c.install, c.uninstall);
    std::printf("registry_install_ratio: %.2f\n", cases[2].install / cases[1].install);
    for (const auto& c : cases)
        if (c.kind == Kind::SmallFiles)
            std::printf("uninstall_ratio_%u: %.2f\n", c.count, c.uninstall / c.install);
    std::printf("uninstall_ratio: %.2f\n", cases[largest].uninstall / cases[largest].install);
    std::printf("rm -rf of the same 50,000 files: %.3f s\n", cases[largest].rm);
    std::printf("uninstall_over_rm_ratio: %.2f\n", cases[largest].uninstall / cases[largest].rm);
    printCalls("install", installCalls, cases[largest].count);
    printCalls("uninstall", uninstallCalls, cases[largest].count);
    return 0;
}
