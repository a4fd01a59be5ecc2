#pragma once
// Host folders already found to be real folders (no symbolic link), so that resolving and
// confining a path does not look at every level of it again.
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace platform::detail {

// One set per process: the kernel allows few inotify instances per user. Each folder is watched
// for being moved or deleted, the only ways to put a link (or anything else) in its place; a
// notice forgets it with every folder known below it. The kernel queues a notice before the
// changing call returns, so `refresh` sees every such change made before it.
class KnownFolders {
public:
    static KnownFolders& instance();
    ~KnownFolders();

    // Applies the notices queued since the last refresh; false when the set cannot be used
    // (no inotify, or a forked child sharing its parent's queue).
    bool refresh();
    bool contains(const std::filesystem::path& folder);
    // `folder` was just seen as a real folder, or made by this process. Not kept when it is no
    // longer one, when its file system's notices miss changes, or when too many are known.
    void add(const std::filesystem::path& folder);

private:
    KnownFolders() = default;
    bool ready();
    void drain();
    void forgetLocked(const std::string& folder);  // with every folder known below it
    void clear();

    static constexpr size_t kMaxFolders = 4096;

    std::mutex mutex_;
    int fd_ = -1;
    bool failed_ = false;
    bool shared_ = false;  // in a forked child, whose queue is its parent's
    std::map<std::string, int> byPath_;  // sorted, so a folder's subfolders follow it
    std::unordered_map<int, std::string> byWatch_;
};

}  // namespace platform::detail
