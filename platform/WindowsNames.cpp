/*
 * Checks, normalises and shortens Windows names and paths as text alone. One level is judged by a
 * compile-time table of refused characters, then by its last character, its device name and its
 * length. Whole paths are folded for comparison or resolved level by level, and registry key paths
 * are resolved with only the backslash as separator. Case is compared and folded for the ASCII
 * letters only.
 */
#include "platform/WindowsNames.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// Only A to Z change; bytes above 127 compare as they are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

bool sameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The device that `name` opens instead of a file, or empty. Windows looks only at the part
// before the first dot, without the blanks that end it.
std::string_view deviceName(std::string_view name) {
    // "Con .log" gives "Con " and then "Con"; a name without a dot is taken whole. The match is
    // returned as written, not in capitals.
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    if (base.size() != 3 && base.size() != 4) return {};
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL"})
        if (sameNoCase(base, device)) return base;
    if (base.size() == 4 && (sameNoCase(base.substr(0, 3), "COM") || sameNoCase(base.substr(0, 3), "LPT"))) {
        const auto digit = static_cast<unsigned char>(base[3]);
        // '1' to '9', and the ANSI code page's superscript one, two and three.
        if ((digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3) return base;
    }
    return {};
}

// The characters no name may hold: the control characters and < > : " / \ | ? *. A build
// looks at every file's name, so this is a table rather than a search per character.
constexpr auto refused = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 32; ++c) table[c] = true;
    for (unsigned char c : std::string_view("<>:\"/\\|?*")) table[c] = true;
    return table;
}();

}  // namespace

std::string windowsNameProblem(std::string_view name) {
    if (name.empty()) return "is empty";
    // The first refused character in the name is the one reported; a tab, for instance, gives
    // "holds the control character 9".
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (!refused[u]) continue;
        if (u < 32) {
            char code[8];
            std::snprintf(code, sizeof code, "%u", u);
            return std::string("holds the control character ") + code;
        }
        return std::string("holds the character \"") + c + "\"";
    }
    // These run after the character check, so "a?." reports the "?"; a name ending in ". " reports
    // the blank.
    if (name.back() == '.') return "ends with a dot";
    if (name.back() == ' ') return "ends with a blank";
    // The device is named as written: "nul.txt" gives "is the device name nul".
    if (std::string_view device = deviceName(name); !device.empty())
        return "is the device name " + std::string(device);
    if (name.size() > MaxNameLength) return "is longer than 255 characters";
    return {};
}

std::string foldPath(std::string_view path) {
    std::string out(path);
    // A to Z are lowered and / becomes \; every other byte, including the letters of other code
    // pages, is left as it is.
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
        else if (c == '/')
            c = '\\';
    }
    return out;
}

std::optional<std::string> resolveKeyLevels(std::string_view key) {
    while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
    while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
    std::vector<std::string_view> levels;
    std::size_t start = 0;
    // An empty key, or one of backslashes only, yields an empty string rather than nullopt. A
    // doubled backslash inside the key yields an empty level, which is kept.
    while (start <= key.size() && !key.empty()) {
        std::size_t end = key.find('\\', start);
        if (end == std::string_view::npos) end = key.size();
        const std::string_view level = key.substr(start, end - start);
        // "a\..\.." empties the list at its first "..", so the second one climbs above the root.
        if (level == "..") {
            if (levels.empty()) return std::nullopt;
            levels.pop_back();
        } else if (level != ".") {
            levels.push_back(level);
        }
        start = end + 1;
    }
    std::string out;
    out.reserve(key.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (i > 0) out += '\\';
        out += levels[i];
    }
    return out;
}

std::optional<std::string> resolvePathLevels(std::string_view path) {
    auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
    // The root, as written, with backslashes.
    std::string root;
    std::size_t rest = 0;
    // For "\\srv\share\a", server is the separator after "srv" and share the one after "share":
    // the root becomes "\\srv\share\" and the levels start at that second separator.
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        // \\server\share: both names belong to the root.
        std::size_t server = path.find_first_of("\\/", 2);
        std::size_t share = server == std::string_view::npos ? server : path.find_first_of("\\/", server + 1);
        root = std::string(path.substr(0, share));
        rest = share == std::string_view::npos ? path.size() : share;
        for (char& c : root)
            if (c == '/') c = '\\';
        root += '\\';
    } else if (path.size() >= 2 && path[1] == ':') {
        root = std::string(path.substr(0, 2));
        rest = 2;
        // "C:x" keeps "C:" as its root with x relative to it; "C:\x" gives "C:\" and an empty
        // first level, which is skipped.
        if (path.size() > 2 && isSeparator(path[2])) root += '\\';
    } else if (!path.empty() && isSeparator(path[0])) {
        root = "\\";
    }
    std::vector<std::string_view> levels;
    std::size_t start = rest;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view level = path.substr(start, end - start);
        if (level == "..") {
            if (levels.empty()) return std::nullopt;
            levels.pop_back();
        } else if (!level.empty() && level != ".") {
            levels.push_back(level);
        }
        start = end + 1;
    }
    std::string out = root;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (i > 0) out += '\\';
        out += levels[i];
    }
    return out;
}

std::string compactPath(std::string_view path, std::size_t most) {
    constexpr std::string_view dots = "...";
    // Below six characters there is no room for "..." with something on each side, so the path
    // stays whole.
    if (path.size() <= most || most < 2 * dots.size()) return std::string(path);
    const std::size_t separator = path.find_last_of("\\/");
    const std::string_view last = separator == std::string_view::npos ? path : path.substr(separator);
    // The beginning says where it lies, the last level what it is.
    constexpr std::size_t leastBeginning = 6;
    // last keeps its leading separator. A 120-character path ending "\f.txt" with most 100 keeps
    // its first 91 characters, then "...", then "\f.txt": 100 in all.
    if (last.size() + dots.size() + leastBeginning <= most)
        return std::string(path.substr(0, most - dots.size() - last.size())) + std::string(dots) + std::string(last);
    // With most 20 and a last level too long to keep, 8 characters from the start and 9 from the
    // end surround the dots.
    const std::size_t head = (most - dots.size()) / 2, tail = most - dots.size() - head;
    return std::string(path.substr(0, head)) + std::string(dots) + std::string(path.substr(path.size() - tail));
}

std::string keyLevelsProblem(std::string_view key) {
    const auto resolved = resolveKeyLevels(key);
    if (!resolved) return "climbs above its root with its \"..\" levels";
    if (resolved->empty()) return "comes to its root itself";
    return {};
}

}  // namespace platform
