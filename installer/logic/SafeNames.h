#pragma once
// Names from a setup or typed by the user that become parts of paths: none may lead outside the
// folder it is put into, and each level is a name Windows can hold.
#include <optional>
#include <string>
#include <string_view>

namespace setup {

// Why the relative path below a folder cannot be used, or empty when it can: not empty, no
// drive, no leading separator, and every level (backslashes and slashes separate subfolders) a
// name Windows can hold, so no level is empty, "." or "..".
std::string RelativePathProblem(std::string_view name);
bool IsSafeRelativePath(std::string_view name);
// One name inside a folder (a program group, a shortcut text): as above, and no separator at all.
bool IsSafeSingleName(std::string_view name);
// Why a folder path (absolute, or holding references that make it so) cannot be used, or empty:
// every level after the drive is a name Windows can hold. A first level that ends with ":" is
// the drive ("C:", "^WINDOWSDRIVE^:"); empty levels (a closing backslash) are passed over.
std::string FolderPathProblem(std::string_view path);

// The path as Windows resolves it before it makes or opens anything (platform::resolvePathLevels).
std::optional<std::string> ResolveDotLevels(std::string_view path);

// A program group typed by the user or given by the setup, resolved as Windows resolves the
// folder it names below the Programs folder ("Outer\..\Tools" is "Tools"), or why it cannot be
// one: empty, an empty level, a level Windows cannot hold, or not below the Programs folder.
struct ResolvedGroup {
    std::string name;     // the group, when it can be one
    std::string problem;  // a phrase ("\"A:B\" holds the character \":\""), or empty
};
ResolvedGroup ResolveProgramGroup(std::string_view name);

// Longest path (without its NUL) that Setup keeps in a 260-byte field.
inline constexpr std::size_t MaxPathText = 259;
// Longest folder that the default destination and a component's folder hold (255-byte fields).
inline constexpr std::size_t MaxFolderText = 254;

}  // namespace setup
