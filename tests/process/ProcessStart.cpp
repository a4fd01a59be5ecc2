#include "process/ProcessStart.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace process_test {

namespace {

void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

}  // namespace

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
}

Child::~Child() {
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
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
    // Now and then the window manager cannot reach a display that the server has just announced
    // (a display number left behind by a server that was ending): such a start is tried again on a
    // fresh server.
    for (int attempt = 0; attempt < 3 && !ready(withWindowManager); ++attempt) {
        windowManager.reset();
        server.reset();
        display.clear();
        start(withWindowManager, output);
    }
}

bool XServer::ready(bool withWindowManager) const {
    return !display.empty() && (!withWindowManager || managed);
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
    for (int i = 0; i < 300 && !managed && !windowManager->poll(); ++i) {
        managed = runOn(display, "xprop -root _NET_SUPPORTING_WM_CHECK").second.find("window id") != std::string::npos;
        if (!managed) pause();
    }
}

std::pair<int, std::string> runOn(const std::string& display, const std::string& command) {
    std::string line = "DISPLAY=" + display + " " + command + " 2>/dev/null";
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return {-1, {}};
    std::string out;
    std::array<char, 65536> buffer;
    for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) out.append(buffer.data(), n);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace process_test
