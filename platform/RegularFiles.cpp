#include "platform/RegularFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <system_error>
#include <utility>

#include "platform/Parallel.h"

namespace platform {

namespace {

constexpr std::size_t GiveUpAfter = 4096;  // entries listed beyond 64 for each path in the folder
// The caller hands its paths over about this many at a time, and a folder's paths at the latest
// when this many wait, so that a large folder's paths are looked up while its rows still come.
constexpr std::size_t HandOverPaths = 512;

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
    bool listQueued = false;            // the caller's: its listing is handed over or waits to be

    // The lister's, read by others once `listEnded` is set (under the mutex): the listing, complete
    // only when `listed`. The names stand in one text, each with its type, found through a table by
    // the name's hash.
    bool listEnded = false;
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
        for (std::size_t s = std::hash<std::string_view>{}(name)&mask;; s = (s + 1) & mask) {
            if (table[s] == 0) return nullptr;
            const Entry& e = entries[table[s] - 1];
            if (nameOf(e) == name) return &e;
        }
    }
};

// A helper's work: list a folder, or look at some of its paths (their names stand in `names`,
// so that the helper never reads the caller's texts). A look that comes after the folder's
// listing was handed over waits for the listing and answers from it; others call stat.
struct RegularFiles::Task {
    Folder* folder = nullptr;  // null: the names are whole paths
    bool list = false;
    bool useListing = false;
    std::string names;
    struct Item {
        uint32_t index;
        uint32_t end;  // where its name ends in `names`
    };
    std::vector<Item> items;  // in the order added
};

RegularFiles::RegularFiles(std::size_t listFrom, std::size_t helpers)
    : listFrom_(std::max<std::size_t>(1, listFrom)),
      maxHelpers_(helpers ? helpers : std::max<std::size_t>(1, processorCount() - 1)) {}

RegularFiles::~RegularFiles() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        // A look that waits for a listing waits for one already running: the queue holds none
        // that a waiting helper needs.
        tasks_.clear();
    }
    ready_.notify_all();
    for (auto& t : pool_) t.join();
}

void RegularFiles::add(std::string_view path) {
    const std::size_t index = added_++;
    const std::size_t slash = path.rfind('/');
    Task* batch;
    std::string_view name;
    if (slash == std::string_view::npos || slash + 1 == path.size()) {
        // A path without a folder or without a name is looked at alone.
        if (!alone_) alone_ = std::make_unique<Task>();
        batch = alone_.get();
        name = path;
    } else {
        const std::string_view folder = slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
        if (!last_ || last_->path != folder) switchTo(folder);
        Folder& f = *last_;
        const std::size_t paths = f.paths.load(std::memory_order_relaxed) + 1;
        f.paths.store(paths, std::memory_order_relaxed);
        if (!f.listQueued && paths >= listFrom_) {
            // Ahead of the folder's looks that will wait for it.
            f.listQueued = true;
            Task listing;
            listing.folder = &f;
            listing.list = true;
            outbox_.push_back(std::move(listing));
        }
        batch = batch_.get();
        name = path.substr(slash + 1);
    }
    batch->names.append(name);
    batch->items.push_back({static_cast<uint32_t>(index), static_cast<uint32_t>(batch->names.size())});
    if (batch->items.size() >= HandOverPaths) {
        if (batch == alone_.get()) {
            outboxPaths_ += batch->items.size();
            outbox_.push_back(std::move(*alone_));
            alone_.reset();
        } else {
            closeBatch();
        }
    }
    if (outboxPaths_ >= HandOverPaths) handOver(true);
}

void RegularFiles::switchTo(std::string_view folder) {
    closeBatch();
    auto found = byPath_.find(folder);
    if (found == byPath_.end()) {
        folders_.push_back(std::make_unique<Folder>());
        folders_.back()->path = std::string(folder);
        found = byPath_.emplace(folders_.back()->path, folders_.back().get()).first;
    }
    last_ = found->second;
    if (!batch_) batch_ = std::make_unique<Task>();
    batch_->folder = last_;
}

void RegularFiles::closeBatch() {
    if (!batch_ || batch_->items.empty()) return;
    batch_->useListing = batch_->folder->listQueued;
    outboxPaths_ += batch_->items.size();
    Folder* folder = batch_->folder;
    outbox_.push_back(std::move(*batch_));
    *batch_ = Task();
    batch_->folder = folder;
}

void RegularFiles::handOver(bool mayStart) {
    if (outbox_.empty()) return;
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        // Work of the last hand-over still waiting, with no helper free and none held up by a
        // listing, means the helpers fall behind (a slow disk): one more joins them.
        const bool behind = !tasks_.empty() && idle_ == 0 && waiting_ == 0;
        for (Task& t : outbox_) tasks_.push_back(std::move(t));
        if (mayStart && pool_.size() < maxHelpers_ && (pool_.empty() || behind)) {
            try {
                pool_.emplace_back([this] { help(); });
            } catch (const std::system_error&) {
                // No thread to spare: the helpers there are, or the end, do the work.
            }
        }
        wake = idle_ > 0;
    }
    outbox_.clear();
    outboxPaths_ = 0;
    if (wake) ready_.notify_one();
}

// Under the mutex.
bool RegularFiles::take(Task& task) {
    if (tasks_.empty()) return false;
    task = std::move(tasks_.front());
    tasks_.pop_front();
    ++busy_;
    return true;
}

void RegularFiles::help() {
    std::unique_lock lock(mutex_);
    for (;;) {
        Task task;
        if (!take(task)) {
            if (closing_) return;
            ++idle_;
            ready_.wait(lock, [this] { return closing_ || !tasks_.empty(); });
            --idle_;
            continue;
        }
        lock.unlock();
        run(task);
        lock.lock();
        if (--busy_ == 0 && tasks_.empty()) done_.notify_all();
    }
}

void RegularFiles::run(Task& task) {
    Folder* folder = task.folder;
    if (task.list) {
        list(*folder);
        {
            std::lock_guard lock(mutex_);
            folder->listEnded = true;
        }
        done_.notify_all();
        return;
    }
    bool listed = false;
    if (task.useListing) {
        std::unique_lock lock(mutex_);
        ++waiting_;
        done_.wait(lock, [folder] { return folder->listEnded; });
        --waiting_;
        listed = folder->listed;
    }
    std::string path;
    if (folder) {
        path = folder->path;
        if (path.back() != '/') path.push_back('/');
    }
    const std::size_t folderSize = path.size();
    std::size_t at = 0;
    for (const Task::Item& item : task.items) {
        const std::string_view name(task.names.data() + at, item.end - at);
        at = item.end;
        if (listed) {
            // Only a regular file is answered by the listing; anything else (a link, a type the
            // file system does not tell, a name it lacks) is looked at for its exact reason.
            const Folder::Entry* e = folder->find(name);
            if (e && e->type == DT_REG) continue;
        }
        int error;
        if (name.find('\0') != std::string_view::npos) {
            error = ENOENT;  // no file has such a name
        } else {
            path.resize(folderSize);
            path.append(name);
            error = lookAt(path.c_str());
        }
        if (error == 0) continue;
        // The items come in their order: the first fault is the task's earliest.
        std::lock_guard lock(mutex_);
        if (!first_ || item.index < first_->index) first_ = Fault{item.index, error};
        return;
    }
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
        folder.entries.push_back(
            {static_cast<uint32_t>(folder.names.size()), static_cast<uint32_t>(name.size()), e->d_type});
        folder.names.append(name);
    }
    ::closedir(dir);
    folder.makeTable();
    folder.listed = true;
}

std::optional<RegularFiles::Fault> RegularFiles::firstFault() {
    closeBatch();
    if (alone_) {
        outboxPaths_ += alone_->items.size();
        outbox_.push_back(std::move(*alone_));
        alone_.reset();
    }
    // The caller does the rest with the helpers there are: a thread started now would mostly
    // cost more than the little work left.
    handOver(false);
    std::unique_lock lock(mutex_);
    // What no helper has taken yet is done here, in its order.
    for (Task task; take(task);) {
        lock.unlock();
        run(task);
        lock.lock();
        --busy_;
    }
    done_.wait(lock, [this] { return busy_ == 0; });
    closing_ = true;
    lock.unlock();
    ready_.notify_all();
    for (auto& t : pool_) t.join();
    pool_.clear();
    return first_;
}

}  // namespace platform
