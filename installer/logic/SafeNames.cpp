/*
 * Checks names and paths from the setup data against Windows naming, one level at a time,
 * returning a quoted reason for the first problem or an empty string. eachLevel splits on both
 * kinds of separator and stops at the first reason. Relative paths refuse empty and dot levels,
 * and folder paths allow them as well as a leading drive. Program groups allow dot levels, resolve
 * them, and refuse a result that is empty.
 */
#include "installer/logic/SafeNames.h"

#include "platform/WindowsNames.h"

#include <vector>

namespace setup {

namespace {

// Calls `level` for each level of `path` (separated by backslashes or slashes) until it answers
// a problem, which is returned.
template <class Level>
std::string eachLevel(std::string_view path, Level level) {
    std::size_t start = 0;
    while (true) {
        // "a\b/" yields "a", "b" and "", and an empty path yields one empty level.
        std::size_t end = path.find_first_of("\\/", start);
        std::string_view part = path.substr(start, end == std::string_view::npos ? path.npos : end - start);
        if (std::string why = level(part); !why.empty()) return why;
        if (end == std::string_view::npos) return {};
        start = end + 1;
    }
}

std::string quoted(std::string_view level, const std::string& why) { return "\"" + std::string(level) + "\" " + why; }

}  // namespace

std::string RelativePathProblem(std::string_view name) {
    if (name.empty()) return "is empty";
    return eachLevel(name, [](std::string_view part) -> std::string {
        if (part.empty()) return "has an empty level";
        // Refusing dot levels keeps the path inside its base folder.
        if (part == "." || part == "..") return "leaves its folder";
        std::string why = platform::windowsNameProblem(part);
        return why.empty() ? why : quoted(part, why);
    });
}

bool IsSafeRelativePath(std::string_view name) { return RelativePathProblem(name).empty(); }

bool IsSafeSingleName(std::string_view name) {
    return IsSafeRelativePath(name) && name.find_first_of("\\/") == std::string_view::npos;
}

std::string FolderPathProblem(std::string_view path) {
    bool first = true;
    return eachLevel(path, [&first](std::string_view part) -> std::string {
        // Only a first level ending in ':' counts as a drive, e.g. "C:" in "C:\Tools".
        const bool drive = first && part.ends_with(':');
        first = false;
        // Empty levels pass, so doubled or leading separators are accepted.
        if (drive || part.empty() || part == "." || part == "..") return {};
        std::string why = platform::windowsNameProblem(part);
        return why.empty() ? why : quoted(part, why);
    });
}

std::optional<std::string> ResolveDotLevels(std::string_view path) { return platform::resolvePathLevels(path); }

ResolvedGroup ResolveProgramGroup(std::string_view name) {
    if (name.empty()) return {{}, quoted(name, "is empty")};
    // Only "." and ".." are resolved: an empty level, a drive or a leading separator would name
    // something else than a folder below the Programs folder.
    std::string why = eachLevel(name, [name](std::string_view part) -> std::string {
        // Quotes the whole name, because an empty part has nothing to show.
        if (part.empty()) return quoted(name, "has an empty level");
        if (part == "." || part == "..") return {};
        std::string problem = platform::windowsNameProblem(part);
        return problem.empty() ? problem : quoted(part, problem);
    });
    if (!why.empty()) return {{}, why};
    auto resolved = ResolveDotLevels(name);
    // A name like "a\.." resolves to empty and is refused, as is one that cannot be resolved.
    if (!resolved || resolved->empty()) return {{}, quoted(name, "does not lie inside the Programs folder")};
    return {*resolved, {}};
}

}  // namespace setup
