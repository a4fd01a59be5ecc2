#pragma once
// Programs started as processes of their own with extra environment entries, and an X server of
// their own (Xvfb) under a window manager (openbox), for the tests and benchmarks that work a
// program as a user does.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace process_test {

// Where a child's standard output and error go: this process's own, or nowhere (a benchmark
// that prints its figures keeps its output to them).
enum class Output { Shown, Discarded };

// A child process started with extra environment entries; ended if still running at the end, and
// with this process, also when a timeout kills it.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
          Output output = Output::Shown);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    int pid() const { return pid_; }
    // The exit code once it has ended (128 + the signal that ended it), or nullopt while it runs.
    std::optional<int> poll();
    // Waits up to `seconds` for the end.
    std::optional<int> wait(int seconds);

private:
    int pid_ = -1;
    bool exited_ = false;
    int code_ = -1;
};

// Xvfb on a display it picks itself, and openbox on it once it is ready. `display` stays empty
// when no server started, `managed` false when no window manager took over. A server or window
// manager that ends before this object does is reported on standard error when it goes, with
// how it ended: a program on the display then says its X11 connection broke.
struct XServer {
    std::unique_ptr<Child> server;
    std::unique_ptr<Child> windowManager;
    std::string display;
    bool managed = false;  // openbox has taken over the screen

    explicit XServer(bool withWindowManager = true, Output output = Output::Shown);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

private:
    void start(bool withWindowManager, Output output);
};

// Runs a command with DISPLAY set; its exit code and standard output. An xdotool command that
// starts with `mousemove --sync <x> <y>` where the pointer already stands moves it there from a
// pixel beside it: xdotool would wait 15 seconds for a move away from where it stands.
std::pair<int, std::string> runOn(const std::string& display, const std::string& command);

// How many times longer than on a machine at rest the tests' waits may take: RUX_TEST_TIME_SCALE
// (the sanitizer build sets it), at least 1.
int timeScale();

}  // namespace process_test
