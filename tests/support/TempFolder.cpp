/*
 * Gives a test a folder of its own below the process's test folder (or the system temp folder
 * before setup), removed with its content on destruction, plus helpers that write, read and list
 * files byte for byte.
 */
#include "support/TempFolder.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace testing_support {

TempFolder::TempFolder(std::string_view hint) {
    // Shared by every instance and atomic, so each folder gets a distinct suffix, such as hint
    // "db" giving "db-0", then "db-1".
    static std::atomic<int> counter{0};
    fs::path base = processFolder().empty() ? fs::temp_directory_path() : processFolder();
    path_ = base / (std::string(hint) + "-" + std::to_string(counter++));
    // Clears a leftover of the same name, so the test starts empty.
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code form keeps the destructor from throwing.
    fs::remove_all(path_, ec);
}

void writeFile(const fs::path& path, std::string_view bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open or short write both leave the stream failed.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code form turns a folder that cannot be opened into an empty list.
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> readBytes(const fs::path& path) {
    std::string s = readFile(path);
    return {s.begin(), s.end()};
}

}  // namespace testing_support
