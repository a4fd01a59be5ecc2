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
// when no server started, `managed` false when no window manager took over.
struct XServer {
    std::unique_ptr<Child> server;
    std::unique_ptr<Child> windowManager;
    std::string display;
    bool managed = false;  // openbox has taken over the screen

    explicit XServer(bool withWindowManager = true, Output output = Output::Shown);

private:
    void start(bool withWindowManager, Output output);
    bool ready(bool withWindowManager) const;
};

// Runs a command with DISPLAY set; its exit code and standard output.
std::pair<int, std::string> runOn(const std::string& display, const std::string& command);

}  // namespace process_test
