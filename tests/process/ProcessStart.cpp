#include "process/ProcessStart.h"

#include <algorithm>
#include <array>
#include <optional>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace process_test {

namespace {

void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

using Clock = std::chrono::steady_clock;

// The children that a Child owns and reaps; any other child of this process is an orphan of a
// program it started (a Setup that the authoring program ran), taken in as their subreaper.
std::mutex ownedLock;
std::set<int>& owned() {
    static std::set<int> pids;
    return pids;
}

// This process's children that no Child owns and that run on `display`.
std::vector<int> orphansOn(const std::string& display) {
    std::vector<int> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    const std::string self = std::to_string(getpid());
    while (dirent* e = readdir(proc)) {
        const int pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        {
            std::lock_guard lock(ownedLock);
            if (owned().count(pid)) continue;
        }
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // pid (name) state ppid ...: the name may hold blanks and brackets.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid != self || state == "Z") continue;
        std::ifstream env("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(env)), std::istreambuf_iterator<char>());
        const std::string nul(1, '\0');
        if ((nul + all).find(nul + "DISPLAY=" + display + nul) != std::string::npos) found.push_back(pid);
    }
    closedir(proc);
    return found;
}

}  // namespace

int timeScale() {
    const char* scale = std::getenv("RUX_TEST_TIME_SCALE");
    return std::max(1, scale ? std::atoi(scale) : 1);
}

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, Output output) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const auto& x : extraEnv) {
        auto name = x.substr(0, x.find('=') + 1);
        std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
        env.push_back(x);
    }
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        if (output == Output::Discarded) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
        }
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    pid_ = pid;
    if (pid_ > 0) {
        std::lock_guard lock(ownedLock);
        owned().insert(pid_);
    }
}

Child::~Child() {
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    std::lock_guard lock(ownedLock);
    owned().erase(pid_);
}

std::optional<int> Child::poll() {
    if (exited_) return code_;
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
    exited_ = true;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return code_;
}

std::optional<int> Child::wait(int seconds) {
    std::optional<int> code;
    for (int i = 0; i < seconds * 10 && !(code = poll()); ++i) pause();
    return code;
}

XServer::XServer(bool withWindowManager, Output output) {
    // A program that the program under test starts (Setup run by Test) is left to this process
    // when its parent ends, so that it is ended with the display it shows on.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Now and then (a few times in a thousand starts on a loaded machine) openbox says it cannot
    // open a display that its server has just announced, and ends: it is told, and the start is
    // made again on a fresh server.
    for (int attempt = 0; attempt < 3 && (display.empty() || (withWindowManager && !managed)); ++attempt) {
        windowManager.reset();
        server.reset();
        display.clear();
        start(withWindowManager, output);
    }
}

XServer::~XServer() {
    if (display.empty()) return;
    if (server && server->poll())
        std::cerr << "Xvfb on " << display << " ended by itself before its test did, with " << *server->poll() << "\n";
    if (windowManager && windowManager->poll())
        std::cerr << "openbox on " << display << " ended by itself before its test did, with " << *windowManager->poll()
                  << "\n";
    // The programs still on the display end first: a server that went before them would leave
    // each saying that its X11 connection broke.
    std::vector<int> orphans = orphansOn(display);
    for (int pid : orphans) kill(pid, SIGTERM);
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!orphans.empty() && Clock::now() < until) {
        std::erase_if(orphans, [](int pid) { return waitpid(pid, nullptr, WNOHANG) == pid; });
        if (!orphans.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (int pid : orphans) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

void XServer::start(bool withWindowManager, Output output) {
    int fds[2];
    if (pipe(fds) != 0) return;
    // Only the write end goes to the server.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    server = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]),
                                                              "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                                     std::vector<std::string>{}, output);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    display = ":" + number;
    if (!withWindowManager) return;
    windowManager = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
                                            std::vector<std::string>{"DISPLAY=" + display}, output);
    // Ready once it has announced itself on the root window; a window manager that has ended will
    // not announce itself any more.
    const auto until = Clock::now() + std::chrono::seconds(30 * timeScale());
    while (!managed && !windowManager->poll() && Clock::now() < until) {
        managed = runOn(display, "xprop -root _NET_SUPPORTING_WM_CHECK").second.find("window id") != std::string::npos;
        if (!managed) pause();
    }
    if (!managed) {
        const auto code = windowManager->poll();
        std::cerr << "openbox did not take over " << display
                  << (code ? " and ended with " + std::to_string(*code) : std::string(" in time")) << "\n";
    }
}

namespace {

// Where the pointer stands on the display; nullopt when that cannot be told.
std::optional<std::pair<int, int>> pointer(const std::string& display) {
    std::string line = "DISPLAY=" + display + " xdotool getmouselocation 2>/dev/null";
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::array<char, 256> buffer{};
    const std::size_t n = fread(buffer.data(), 1, buffer.size() - 1, pipe);
    pclose(pipe);
    int x = 0, y = 0;
    if (n == 0 || std::sscanf(buffer.data(), "x:%d y:%d", &x, &y) != 2) return std::nullopt;
    return std::pair{x, y};
}

// xdotool's `mousemove --sync` waits until the pointer has left where it stood, 15 seconds when
// it stands at the target already: it comes from a pixel beside it then, as a hand's would.
std::string withoutStandingMove(const std::string& display, const std::string& command) {
    static const std::regex move(R"(^xdotool mousemove --sync (-?\d+) (-?\d+)( |$))");
    std::smatch m;
    if (!std::regex_search(command, m, move)) return command;
    const int x = std::stoi(m[1]), y = std::stoi(m[2]);
    const auto at = pointer(display);
    if (!at || at->first != x || at->second != y) return command;
    return "xdotool mousemove " + std::to_string(x > 0 ? x - 1 : x + 1) + " " + std::to_string(y) + " " +
           command.substr(std::string("xdotool ").size());
}

}  // namespace

std::pair<int, std::string> runOn(const std::string& display, const std::string& command) {
    std::string line = "DISPLAY=" + display + " " + withoutStandingMove(display, command) + " 2>/dev/null";
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return {-1, {}};
    std::string out;
    std::array<char, 65536> buffer;
    for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) out.append(buffer.data(), n);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace process_test
