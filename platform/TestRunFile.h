#pragma once
// A work file of a Setup run in test mode. Such a run changes nothing on the machine but its own
// work files in the temporary folder, so it keeps no journal: its work files are named apart from
// those of runs that do ("RUT<hex>.TMP"), and each is held with a record lock while its process
// lives (a lock of its own kind, which no test of a file's being in use sees). Any later start,
// of any kind and beside any live run, removes those that no process holds: a killed test run's.
#include "platform/Files.h"
#include "platform/Machine.h"
#include "platform/Result.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform::journal {

class TestRunFile {
public:
    // Makes an empty one in `folder` where nothing stands, and holds it.
    static Result<TestRunFile> make(const Files& files, std::string_view folder);
    TestRunFile(TestRunFile&& other) noexcept;
    TestRunFile& operator=(TestRunFile&&) = delete;
    ~TestRunFile();  // lets go of it; the file stays

    const std::string& path() const { return path_; }
    // Removes it while it is still held, then lets go of it.
    void remove();

private:
    TestRunFile(int fd, std::string path, std::filesystem::path host)
        : fd_(fd), path_(std::move(path)), host_(std::move(host)) {}
    int fd_ = -1;
    std::string path_;
    std::filesystem::path host_;
};

// Whether a file's name is that of a test run's work file ("RUT", 1 to 4 hex digits, ".TMP", in
// any case).
bool isTestRunFileName(std::string_view name);
// The folder Setup makes its work files in: the machine's TMP, else TEMP, else the root of the
// system's drive.
std::string workFolder(const Machine& machine);
// Removes the test runs' work files among `names` (the entries of `folder`, a host folder) that no
// process holds.
void removeDeadTestRunFiles(const std::filesystem::path& folder, const std::vector<std::string>& names);
// The same for the work folder and the Windows temporary folder, each listed.
void removeDeadTestRunFiles(const Machine& machine);

}  // namespace platform::journal
