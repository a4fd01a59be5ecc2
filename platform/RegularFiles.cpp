#include "platform/RegularFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "platform/Parallel.h"

namespace platform {

namespace {

constexpr std::size_t GiveUpAfter = 4096;  // entries listed beyond 64 for each path in the folder

// errno, -1 when the path names something other than a regular file, 0 for a regular file.
int lookAt(const char* path) {
    struct stat st {};
    if (::stat(path, &st) != 0) return errno ? errno : ENOENT;
    return S_ISREG(st.st_mode) ? 0 : -1;
}

}  // namespace

struct RegularFiles::Folder {
    std::string path;
    std::atomic<std::size_t> paths{0};  // added paths that lie in it
    // The calling thread's: paths not yet handed to a helper, and whether the folder is listed.
    std::vector<uint32_t> pending;
    bool listing = false;

    // The helper's, read after every helper has ended: the listing, complete only when `listed`.
    // The names stand in one text, each with its type, found through a table by the name's hash.
    bool listed = false;
    struct Entry {
        uint32_t at, size;
        unsigned char type;
    };
    std::string names;
    std::vector<Entry> entries;
    std::vector<uint32_t> table;  // entry number + 1; 0: empty

    std::string_view nameOf(const Entry& e) const { return std::string_view(names).substr(e.at, e.size); }

    void makeTable() {
        std::size_t size = 16;
        while (size < entries.size() * 2) size *= 2;
        table.assign(size, 0);
        const std::size_t mask = size - 1;
        for (std::size_t e = 0; e < entries.size(); ++e) {
            std::size_t s = std::hash<std::string_view>{}(nameOf(entries[e])) & mask;
            while (table[s] != 0) s = (s + 1) & mask;
            table[s] = static_cast<uint32_t>(e + 1);
        }
    }

    const Entry* find(std::string_view name) const {
        const std::size_t mask = table.size() - 1;
        for (std::size_t s = std::hash<std::string_view>{}(name) & mask;; s = (s + 1) & mask) {
            if (table[s] == 0) return nullptr;
            const Entry& e = entries[table[s] - 1];
            if (nameOf(e) == name) return &e;
        }
    }
};

// A helper's work: list a folder, or look at some of its paths one by one (their names stand in
// `names`, each ended by a zero byte, so that the helper never reads the caller's texts).
struct RegularFiles::Task {
    Folder* folder;
    bool list;
    std::string names;
    std::vector<uint32_t> indices;
};

RegularFiles::RegularFiles(PathOf pathOf, std::size_t listFrom, std::size_t helpers)
    : pathOf_(std::move(pathOf)),
      listFrom_(std::max<std::size_t>(1, listFrom)),
      maxHelpers_(helpers ? helpers : std::max<std::size_t>(1, processorCount() - 1)) {}

RegularFiles::~RegularFiles() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        tasks_.clear();
    }
    ready_.notify_all();
    for (auto& t : pool_) t.join();
}

RegularFiles::Folder& RegularFiles::folderOf(std::string_view path) {
    if (last_ && last_->path == path) return *last_;
    // Leaving a folder hands its waiting paths over: mostly a folder's paths come together.
    if (last_) handOver(*last_);
    auto found = byPath_.find(std::string(path));
    if (found == byPath_.end()) {
        folders_.push_back(std::make_unique<Folder>());
        folders_.back()->path = std::string(path);
        found = byPath_.emplace(folders_.back()->path, folders_.back().get()).first;
    }
    return *(last_ = found->second);
}

void RegularFiles::handOver(Folder& folder) {
    if (folder.listing || folder.pending.empty()) return;
    Task task{&folder, false, {}, {}};
    for (uint32_t i : folder.pending) task.names.append(pathOf_(i).substr(nameAt_[i])).push_back('\0');
    task.indices = std::move(folder.pending);
    folder.pending.clear();
    queue(std::move(task));
}

void RegularFiles::reserve(std::size_t count) {
    folderOfPath_.reserve(count);
    nameAt_.reserve(count);
}

void RegularFiles::add(std::size_t i) {
    if (i >= folderOfPath_.size()) {
        folderOfPath_.resize(i + 1, nullptr);
        nameAt_.resize(i + 1, 0);
    }
    const std::string_view path = pathOf_(i);
    const std::size_t slash = path.rfind('/');
    // A path without a folder or without a name is looked at alone.
    if (slash == std::string_view::npos || slash + 1 == path.size()) return;
    Folder& folder = folderOf(slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
    folderOfPath_[i] = &folder;
    nameAt_[i] = static_cast<uint32_t>(slash + 1);
    const std::size_t paths = folder.paths.fetch_add(1, std::memory_order_relaxed) + 1;
    if (folder.listing) return;
    folder.pending.push_back(static_cast<uint32_t>(i));
    if (paths >= listFrom_) {
        // The listing answers for the waiting paths too.
        folder.listing = true;
        folder.pending.clear();
        queue(Task{&folder, true, {}, {}});
    }
}

void RegularFiles::queue(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        if (pool_.size() < maxHelpers_ && tasks_.size() > pool_.size() - std::min(pool_.size(), busy_)) {
            try {
                pool_.emplace_back([this] { help(); });
            } catch (const std::system_error&) {
                // No thread to spare: the helpers there are, or the end, do the work.
            }
        }
    }
    ready_.notify_one();
}

void RegularFiles::help() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ready_.wait(lock, [this] { return closing_ || !tasks_.empty(); });
        if (tasks_.empty()) return;
        Task task = std::move(tasks_.front());
        tasks_.pop_front();
        ++busy_;
        lock.unlock();
        run(task);
        lock.lock();
        if (--busy_ == 0 && tasks_.empty()) idle_.notify_all();
    }
}

void RegularFiles::run(Task& task) {
    if (task.list) return list(*task.folder);
    std::string path = task.folder->path;
    if (path.back() != '/') path.push_back('/');
    const std::size_t folderSize = path.size();
    std::size_t at = 0;
    for (uint32_t i : task.indices) {
        const std::string_view name(task.names.data() + at);
        at += name.size() + 1;
        path.resize(folderSize);
        path.append(name);
        if (const int error = lookAt(path.c_str())) found(i, error);
    }
}

void RegularFiles::found(std::size_t index, int error) {
    std::lock_guard lock(mutex_);
    if (!first_ || index < first_->index) first_ = Fault{index, error};
}

void RegularFiles::list(Folder& folder) {
    // A folder that can be read but not searched lists names that no call can reach.
    if (::faccessat(AT_FDCWD, folder.path.c_str(), X_OK, AT_EACCESS) != 0) return;
    DIR* dir = ::opendir(folder.path.c_str());
    if (!dir) return;
    while (const dirent* e = ::readdir(dir)) {
        // A large folder that holds few of the paths costs more to list than to look at them
        // one by one.
        if (folder.entries.size() % 1024 == 0 &&
            folder.entries.size() > GiveUpAfter + 64 * folder.paths.load(std::memory_order_relaxed)) {
            ::closedir(dir);
            return;
        }
        const std::string_view name(e->d_name);
        folder.entries.push_back({static_cast<uint32_t>(folder.names.size()), static_cast<uint32_t>(name.size()),
                                  e->d_type});
        folder.names.append(name);
    }
    ::closedir(dir);
    folder.makeTable();
    folder.listed = true;
}

std::optional<RegularFiles::Fault> RegularFiles::firstFault(std::size_t count) {
    if (last_) handOver(*last_);
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return pool_.empty() || (tasks_.empty() && busy_ == 0); });
        closing_ = true;
    }
    ready_.notify_all();
    for (auto& t : pool_) t.join();
    pool_.clear();
    // Work that found no helper is done here.
    for (Task& task : tasks_) run(task);
    tasks_.clear();

    std::mutex mutex;
    std::optional<Fault> first = first_ && first_->index < count ? first_ : std::nullopt;
    forEachInParallel(count, [&](std::size_t i) {
        const Folder* folder = i < folderOfPath_.size() ? folderOfPath_[i] : nullptr;
        // A path handed over alone has been looked at.
        if (folder && !folder->listing) return;
        const std::string_view path = pathOf_(i);
        if (folder && folder->listed) {
            // Only a regular file is answered by the listing; anything else (a link, a type the
            // file system does not tell, a name it lacks) is looked at for its exact reason.
            const Folder::Entry* e = folder->find(path.substr(nameAt_[i]));
            if (e && e->type == DT_REG) return;
        }
        const int error = lookAt(std::string(path).c_str());
        if (error == 0) return;
        std::lock_guard lock(mutex);
        if (!first || i < first->index) first = Fault{i, error};
    });
    return first;
}

}  // namespace platform
