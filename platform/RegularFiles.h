#pragma once
// Whether each of many host paths names a regular file, following symbolic links as stat does.
// A call per path costs a system call each; where several paths share a folder, one read of the
// folder's listing answers for all of them. The work runs on helper threads while the caller goes
// on adding paths, so that the answer is mostly ready when the last path comes: the caller hands
// its paths over in batches, so that a helper is woken seldom and never takes the caller's
// processor for a path or two, and a further helper starts only while the work waits for one (a
// slow disk).
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform {

class RegularFiles {
public:
    // A folder is listed once this many added paths lie in it; fewer are looked at one by one.
    static constexpr std::size_t ListFrom = 8;

    explicit RegularFiles(std::size_t listFrom = ListFrom, std::size_t helpers = 0);
    ~RegularFiles();
    RegularFiles(const RegularFiles&) = delete;
    RegularFiles& operator=(const RegularFiles&) = delete;

    // Adds the next path (numbered 0, 1, 2 and so on); its text is copied.
    void add(std::string_view path);

    struct Fault {
        std::size_t index;
        int error;  // errno, or -1: it is no regular file
    };
    // Answers the first added path that is no regular file, or nullopt. Called once, at the end:
    // the caller works through what the helpers have not taken yet.
    std::optional<Fault> firstFault();

private:
    struct Folder;
    struct Task;
    void switchTo(std::string_view folder);
    void closeBatch();
    void handOver(bool mayStart);
    void help();
    bool take(Task& task);
    void run(Task& task);
    void list(Folder& folder);

    const std::size_t listFrom_, maxHelpers_;
    std::size_t added_ = 0;
    std::vector<std::unique_ptr<Folder>> folders_;
    std::unordered_map<std::string_view, Folder*> byPath_;  // keys are the folders' own texts
    Folder* last_ = nullptr;  // the folder of the path added last: the next is mostly there

    // The caller's: the paths of the folder it is in, then tasks not yet handed over.
    std::unique_ptr<Task> batch_, alone_;
    std::vector<Task> outbox_;
    std::size_t outboxPaths_ = 0;

    std::mutex mutex_;
    std::condition_variable ready_, done_;  // a task came; a task or a listing ended
    std::deque<Task> tasks_;
    std::size_t busy_ = 0, idle_ = 0, waiting_ = 0;  // running a task; waiting for one; for a listing
    bool closing_ = false;
    std::vector<std::thread> pool_;
    std::optional<Fault> first_;  // the first fault met
};

}  // namespace platform
