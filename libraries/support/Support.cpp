// The support library's file, folder, dialog and number entries.
#include "libraries/support/support.h"

#include "libraries/support/MachineFileDialog.h"
#include "platform/Files.h"
#include "platform/Machine.h"
#include "runtime/services/External.h"
#include "runtime/services/MessageBox.h"
#include "runtime/ui/Services.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

namespace pakomo {
namespace {

// Opens the machine anew on each call. It answers nullopt when the machine cannot be opened or
// when it gives no host path for `path`.
std::optional<std::filesystem::path> hostPathOf(std::string_view path) {
    auto machine = platform::Machine::open();
    if (!machine) return std::nullopt;
    auto host = machine->hostPath(path);
    if (!host) return std::nullopt;
    return *host;
}

// The programs store Windows paths: a host folder that a dialog answered becomes one (Z:\...).
// The machine is opened once while the environment names the same one: answers given one after
// another, as when files are added 32 at a time, look at the disk for it once.
std::string windowsFolder(const std::string& folder) {
    // Only text starting with '/' is taken as a host path. A Windows path, and the empty text of a
    // cancelled dialog, come back unchanged.
    if (folder.empty() || folder.front() != '/') return folder;
    auto root = platform::Machine::defaultRoot();
    std::error_code ec;
    if (root) *root = std::filesystem::absolute(*root, ec);  // a relative one follows the current folder
    // Without a root, or when it cannot be made absolute, the host path is handed back as it was
    // rather than failing.
    if (!root || ec) return folder;
    // One opened machine per thread, kept across calls. A different root drops the old one before
    // opening the new one, so a failed open leaves nothing cached and the next call tries again.
    thread_local std::optional<std::pair<std::filesystem::path, platform::Machine>> opened;
    if (!opened || opened->first != *root) {
        opened.reset();
        auto machine = platform::Machine::openAt(*root);
        if (!machine) return folder;
        opened.emplace(*root, std::move(*machine));
    }
    return opened->second.windowsPath(folder);
}

// "C:", "C:\", "\" and "" name no folder that may be deleted.
bool isDriveRoot(std::string_view path) {
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
    // Trailing slashes are stripped first: "C:\" becomes "C:", which has size 2 with ':' second
    // and so is a root, while "C:\Data" is not.
    return path.empty() || (path.size() == 2 && path[1] == ':');
}

}  // namespace

bool GetFileInformationByName(std::string& lpstrfile, str_systemtime& writetime, uint32_t& size) {
    auto machine = platform::Machine::open();
    if (!machine) return false;
    platform::Files files(*machine);
    // A folder answers false, because only files have a length to report.
    if (files.isFolder(lpstrfile)) return false;
    auto times = files.times(lpstrfile);
    auto length = files.length(lpstrfile);
    if (!times || !length) return false;
    // FILETIME counts 100 ns from 1601; the host's clock counts seconds from 1970.
    constexpr int64_t kEpochDifference = 116444736000000000LL;
    // Shifting to the 1970 origin: a write at exactly 1970-01-01 has ticks equal to the difference
    // and gives 0 seconds.
    int64_t ticks = static_cast<int64_t>(times->lastWrite.ticks) - kEpochDifference;
    std::time_t seconds = static_cast<std::time_t>(ticks / 10000000);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return false;
    writetime.wyear = static_cast<uint16_t>(local.tm_year + 1900);
    writetime.wmonth = static_cast<uint16_t>(local.tm_mon + 1);
    writetime.wdayofweek = static_cast<uint16_t>(local.tm_wday);
    writetime.wday = static_cast<uint16_t>(local.tm_mday);
    writetime.whour = static_cast<uint16_t>(local.tm_hour);
    writetime.wminute = static_cast<uint16_t>(local.tm_min);
    writetime.wsecond = static_cast<uint16_t>(local.tm_sec);
    // The ticks left below one second become milliseconds: 12,345,678 ticks leave 2,345,678, which
    // is 234 ms.
    writetime.wmilliseconds = static_cast<uint16_t>((ticks % 10000000) / 10000);
    // Files of 4 GiB or more report UINT32_MAX instead of a wrapped length.
    size = static_cast<uint32_t>(std::min<uint64_t>(*length, UINT32_MAX));
    return true;
}

uint16_t GetOpenFileNameMulti(long, const std::string& title, std::string& path, std::vector<std::string>& files,
                              uint16_t maxfiles, const std::string& defext, const std::string& filter,
                              const std::string& initial_path) {
    runtime::FileOpenRequest request;
    request.title = title;
    request.folder = initial_path;
    request.extension = defext;
    request.filter = filter;
    request.multiple = true;
    request.maxFiles = maxfiles;
    runtime::FileOpenAnswer answer = runtime::getFileOpenName(request);
    // On Cancel, or an accepted dialog with no file, the answer is 0 and neither `path` nor
    // `files` is touched.
    if (answer.result != 1 || answer.files.empty()) return 0;
    // Keeping the first few and dropping the rest would lose the user's choice without a word.
    if (answer.files.size() > maxfiles) {
        runtime::messageBox(title, tooManyFiles(maxfiles, answer.files.size()), runtime::MessageIcon::Exclamation);
        return 0;
    }
    size_t count = answer.files.size();
    // `files` grows to hold every name but never shrinks, so entries past `count` keep what the
    // caller had there.
    if (files.size() < count) files.resize(count);
    for (size_t i = 0; i < count; ++i) files[i] = answer.files[i];
    // The folder goes back as a Windows path, through windowsFolder, even when the dialog answered
    // a host folder.
    path = windowsFolder(answer.folder);
    return static_cast<uint16_t>(count);
}

void BrowseForFolder(long, std::string& title, std::string& selectedfolder) {
    runtime::FileOpenRequest request;
    request.title = title;
    request.folderOnly = true;
    runtime::FileOpenAnswer answer = runtime::getFileOpenName(request);
    // Cleared first, so Cancel leaves the empty text the callers take as no choice.
    selectedfolder.clear();
    if (answer.result == 1) selectedfolder = windowsFolder(answer.folder);
}

bool DeleteFolder(std::string& path, long) {
    // Drive roots such as "C:\" or "Z:\" are refused before they are ever mapped to a host folder.
    if (isDriveRoot(path)) return false;
    auto host = hostPathOf(path);
    std::error_code ec;
    // Only a folder that exists is removed; a file or a missing path gives false.
    if (!host || !std::filesystem::is_directory(*host, ec)) return false;
    std::filesystem::remove_all(*host, ec);
    return !ec;
}

bool CreateFolder(std::string& path) {
    auto host = hostPathOf(path);
    if (!host) return false;
    std::error_code ec;
    std::filesystem::create_directories(*host, ec);
    // create_directories answers false for a folder that is already there, so success is judged by
    // the error code and a final check instead. An existing folder gives true.
    return !ec && std::filesystem::is_directory(*host, ec);
}

uint16_t Ex_And(uint16_t num1, uint16_t num2) { return num1 & num2; }
uint16_t Ex_Or(uint16_t num1, uint16_t num2) { return num1 | num2; }
uint16_t Ex_Xor(uint16_t num1, uint16_t num2) { return num1 ^ num2; }

// Each byte lands in its own int16 as 0..255: 0x12345678 gives b0 120, b1 86, b2 52, b3 18, and -1
// gives 255 four times.
void SplitLong(int32_t num, int16_t& b0, int16_t& b1, int16_t& b2, int16_t& b3) {
    auto u = static_cast<uint32_t>(num);
    b0 = static_cast<int16_t>(u & 0xFF);
    b1 = static_cast<int16_t>((u >> 8) & 0xFF);
    b2 = static_cast<int16_t>((u >> 16) & 0xFF);
    b3 = static_cast<int16_t>((u >> 24) & 0xFF);
}

uint32_t Percentage(uint32_t num, uint32_t total) {
    if (total == 0) return 0;
    // Widened to 64 bits so that num * 100 cannot overflow. The result is truncated: 50 of 200 is
    // 25, and 1 of 3 is 33.
    return static_cast<uint32_t>(uint64_t{num} * 100 / total);
}

uint32_t GetPercentageFromNumber(uint32_t perc, uint32_t num) {
    // The 64-bit product is clamped, not wrapped: 250 percent of 4,000,000,000 is 10,000,000,000,
    // which answers UINT32_MAX.
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{perc} * num / 100, UINT32_MAX));
}

void register_support_library() {
    // Registers a factory of name-to-entry pairs under support_library. The names are what
    // external-function calls look up, so renaming one breaks the callers that use it.
    runtime::registerExternalLibrary(support_library, [] {
        return runtime::ExternalEntries{
            {"GetOpenFileNameMulti", &GetOpenFileNameMulti},
            {"GetFileInformationByName", &GetFileInformationByName},
            {"Ex_And", &Ex_And},
            {"Ex_Or", &Ex_Or},
            {"Ex_Xor", &Ex_Xor},
            {"SplitLong", &SplitLong},
            {"GetWindowSize", &GetWindowSize},
            {"Percentage", &Percentage},
            {"GetPercentageFromNumber", &GetPercentageFromNumber},
            {"MoveControl", &MoveControl},
            {"EnumerateFonts", &EnumerateFonts},
            {"FreeFonts", &FreeFonts},
            {"GetFont", &GetFont},
            {"GetTextDimensions", &GetTextDimensions},
            {"BrowseForFolder", &BrowseForFolder},
            {"DeleteFolder", &DeleteFolder},
            {"CreateFolder", &CreateFolder},
        };
    });
}

}  // namespace pakomo
