#pragma once
// Whether each of many host paths names a regular file, following symbolic links as stat does.
// A call per path costs a system call each; where several paths share a folder, one read of the
// folder's listing answers for all of them. The work runs on helper threads while the caller goes
// on adding paths, so that the answer is mostly ready when the last path comes.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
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
    // The text of path i: asked for when the path is added, and again while firstFault runs
    // (then on helper threads too), so that the caller may move its texts in between.
    using PathOf = std::function<std::string_view(std::size_t)>;

    // A folder is listed once this many added paths lie in it; fewer are looked at one by one.
    static constexpr std::size_t ListFrom = 8;

    explicit RegularFiles(PathOf pathOf, std::size_t listFrom = ListFrom, std::size_t helpers = 0);
    ~RegularFiles();
    RegularFiles(const RegularFiles&) = delete;
    RegularFiles& operator=(const RegularFiles&) = delete;

    // About this many paths will be added.
    void reserve(std::size_t count);

    // Path i is ready; paths are added as 0, 1, 2 and so on.
    void add(std::size_t i);

    struct Fault {
        std::size_t index;
        int error;  // errno, or -1: it is no regular file
    };
    // Looks at the first count paths (each added before) and answers the first that is no regular
    // file, or nullopt. Called once, at the end.
    std::optional<Fault> firstFault(std::size_t count);

private:
    struct Folder;
    struct Task;
    Folder& folderOf(std::string_view path);
    void handOver(Folder& folder);
    void queue(Task task);
    void help();
    void run(Task& task);
    void list(Folder& folder);
    void found(std::size_t index, int error);

    PathOf pathOf_;
    const std::size_t listFrom_, maxHelpers_;
    std::vector<std::unique_ptr<Folder>> folders_;
    std::unordered_map<std::string, Folder*> byPath_;
    Folder* last_ = nullptr;             // the folder of the path added last: the next is mostly there
    std::vector<Folder*> folderOfPath_;  // per path; null: looked at alone at the end
    std::vector<uint32_t> nameAt_;       // per path: where its name starts

    std::mutex mutex_;
    std::condition_variable ready_, idle_;
    std::deque<Task> tasks_;
    std::size_t busy_ = 0;
    bool closing_ = false;
    std::vector<std::thread> pool_;
    std::optional<Fault> first_;  // the first fault the helpers met
};

}  // namespace platform
