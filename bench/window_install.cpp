// Many small files installed through Setup's window against Setup's engine alone, in one run:
//   window_install_seconds   Setup started from its disc as its own process, in an X server of its
//                            own (Xvfb) under a window manager (openbox), its pages answered with
//                            keys as a user answers them: from Enter on "ready to install" until
//                            the last file is in its place
//   engine_install_seconds   the engine installing the same product in this process, no dialogs
//   window_install_ratio     the first over the second, each the best of the rounds
// Usage: bench_window_install [files] [rounds] (default 2,000 files of 1 KB, 3 rounds). Needs Xvfb,
// openbox and xdotool.
#include "bench/BenchUi.h"
#include "installer/logic/CInstallEngine.h"
#include "installer/logic/CSetupApp.h"
#include "libraries/build/SetupWriter.h"
#include "libraries/decompress/ruxdecompress.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "bench_window_install: %s\n", what.c_str());
    std::exit(1);
}

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A program started with extra environment entries; ended with this one.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        for (const auto& x : extraEnv) {
            const auto name = x.substr(0, x.find('=') + 1);
            std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
            env.push_back(x);
        }
        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(127);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
    }
    ~Child() {
        if (pid_ > 0 && !code_) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool running() {
        int status = 0;
        if (!code_ && ::waitpid(pid_, &status, WNOHANG) == pid_) code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        return !code_;
    }
    std::optional<int> wait(int seconds) {
        for (int i = 0; i < seconds * 100 && !code_; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            else pause(10);
        }
        return code_;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> code_;
};

std::string run(const std::string& display, const std::string& command) {
    FILE* pipe = ::popen(("DISPLAY=" + display + " " + command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return {};
    std::string out;
    std::array<char, 4096> buffer;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) out.append(buffer.data(), n);
    ::pclose(pipe);
    return out;
}

// Xvfb on a display it picks itself, with openbox managing it.
struct XServer {
    std::unique_ptr<Child> server, windowManager;
    std::string display;

    XServer() {
        int fds[2];
        if (::pipe(fds) != 0) die("no pipe");
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        server = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]),
                                                                  "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                                         std::vector<std::string>{});
        ::close(fds[1]);
        std::string number;
        for (char c; ::read(fds[0], &c, 1) == 1 && c != '\n';) number += c;
        ::close(fds[0]);
        if (number.empty()) die("Xvfb did not start");
        display = ":" + number;
        windowManager = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
                                                std::vector<std::string>{"DISPLAY=" + display});
        for (int i = 0; i < 300; ++i, pause(100))
            if (run(display, "xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos) return;
        die("openbox did not start");
    }

    // The visible window with exactly this caption, waited for.
    std::string waitFor(const std::string& caption) {
        for (int i = 0; i < 600; ++i, pause(50)) {
            const std::string out = run(display, "xdotool search --onlyvisible --name '^" + caption + "$'");
            if (!out.empty()) return out.substr(0, out.find('\n'));
        }
        die("the window " + caption + " did not come");
    }
    bool exists(const std::string& caption) {
        return !run(display, "xdotool search --onlyvisible --name '^" + caption + "$'").empty();
    }
    void key(const std::string& window, const std::string& key) {
        run(display, "xdotool windowfocus --sync " + window + " key " + key);
    }
};

void makeSources(const fs::path& folder, unsigned count) {
    fs::create_directories(folder);
    uint64_t state = 88172645463325252ull;
    std::string bytes(1024, '\0');
    for (unsigned i = 0; i < count; ++i) {
        for (char& c : bytes) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            c = char('a' + state % 26);
        }
        char name[32];
        std::snprintf(name, sizeof name, "f%05u.txt", i);
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
}

// The product as users get it: its destination page, the file line of the progress dialog shown.
build::Product makeProduct(const fs::path& sources, unsigned count) {
    build::Product p;
    p.name = "Bench";
    p.version = "1";
    p.defaultDestination = "^PROGRAMFILESDIR^\\Bench";
    p.progressText = "Installing Bench ...";
    p.showFileName = true;
    p.components = {{.id = 1, .name = "Main", .setupTypes = 1, .description = {}, .destination = "^SETUPPATH^"}};
    for (unsigned i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%05u.txt", i);
        p.files.push_back({.componentId = 1, .name = name, .linkText = {}, .source = sources / name});
    }
    return p;
}

double engineInstall(const fs::path& disc1, const fs::path& machineFolder) {
    auto machine = platform::Machine::openAt(machineFolder);
    if (!machine) die("no machine: " + machine.error().text);
    BenchUi ui;
    const auto start = Clock::now();
    setup::CSetupApp app(*machine, ui);
    app.InitRun({}, machine->windowsPath(disc1 / "Setup.exe"));
    if (app.CheckDisc() != 0 || !app.ReadSetupInfo() || !app.BuildVariableTable() || !app.LoadUninstallRecord())
        die("the engine cannot read the setup");
    for (const auto& c : app.info().components) app.componentSelection.push_back({1, c.destination});
    app.decompress = &ruxdecompress;
    const int result = app.StartInstallation();
    const double took = since(start);
    if (result != setup::result::Complete || ui.failed) die("the engine's install ended with " + std::to_string(result));
    return took;
}

double windowInstall(XServer& x, const fs::path& disc1, const fs::path& machineFolder, const fs::path& lastFile) {
    if (!platform::Machine::openAt(machineFolder)) die("no machine");
    Child setup({(disc1 / "Setup.exe").string()},
                {"DISPLAY=" + x.display, "QT_QPA_PLATFORM=xcb", "RUX_MACHINE=" + machineFolder.string()});
    x.key(x.waitFor("Destination folder"), "Return");
    const std::string ready = x.waitFor("Setup");
    const auto start = Clock::now();
    x.key(ready, "Return");
    std::error_code ec;
    while (!fs::exists(lastFile, ec)) {
        if (since(start) > 600 || !setup.running()) die("the last file never came");
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const double took = since(start);
    const std::string progress = x.waitFor("Progress");
    for (int i = 0; i < 300 && x.exists("Progress"); ++i, pause(100)) x.key(progress, "Return");
    if (setup.wait(60) != std::optional<int>(0)) die("Setup did not end with 0");
    return took;
}

}  // namespace

int main(int argc, char** argv) {
    const unsigned files = argc > 1 ? unsigned(std::stoul(argv[1])) : 2000;
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 3;
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/openbox", "/usr/bin/xdotool", "/usr/bin/xprop"})
        if (!fs::exists(tool)) die(std::string(tool) + " is missing (scripts/install-deps.sh installs it)");
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (fs::path(tmp && *tmp ? tmp : "/tmp") / "rux-window-install-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) die("no work folder");
    const fs::path work = pattern;

    makeSources(work / "sources", files);
    auto built = build::writeSetup(makeProduct(work / "sources", files),
                                   {.outputFolder = work / "discs", .setupProgram = RUX_SETUP_PROGRAM,
                                    .decompressor = RUX_DECOMPRESSOR});
    if (!built.ok()) die("build failed: " + built.error);
    const fs::path disc1 = work / "discs" / "Disc1";
    char last[32];
    std::snprintf(last, sizeof last, "f%05u.txt", files - 1);

    XServer x;
    double engine = 1e9, window = 1e9;
    for (int r = 0; r < rounds; ++r) {
        const fs::path engineMachine = work / ("engine" + std::to_string(r));
        const fs::path windowMachine = work / ("window" + std::to_string(r));
        engine = std::min(engine, engineInstall(disc1, engineMachine));
        window = std::min(window, windowInstall(x, disc1, windowMachine,
                                                windowMachine / "drive_c" / "Program Files" / "Bench" / last));
        fs::remove_all(engineMachine);
        fs::remove_all(windowMachine);
    }
    fs::remove_all(work);
    std::printf("files: %u of 1 KB, best of %d rounds\n", files, rounds);
    std::printf("window_install_seconds: %.3f\n", window);
    std::printf("engine_install_seconds: %.3f\n", engine);
    std::printf("window_install_ratio: %.2f\n", window / engine);
    return 0;
}
