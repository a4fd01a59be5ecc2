#pragma once
// Which names Windows can hold as the name of a file or folder (one level of a path, no
// separator): the build refuses a product with another name, and Setup refuses a setup or a
// typed name before it writes anything.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Longest name of one level that Windows creates.
inline constexpr std::size_t MaxNameLength = 255;

// Empty when Windows can hold `name`; otherwise why not, as a phrase ("holds the character
// \"?\"", "is the device name NUL"). Refused: an empty name; characters 1 to 31, NUL and
// < > : " / \ | ? *; a trailing dot or blank (Windows drops them, so another name is made); the
// device names CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 (also with the superscripts
// 1, 2 and 3 of the ANSI code page), in any case, alone or before an extension ("nul.txt",
// "Con .log"); more than 255 characters.
std::string windowsNameProblem(std::string_view name);

// A path as Windows compares paths: the letters A to Z in either case, and / and \ alike
// ("C:/A\\b" and "c:\\a\\B" fold to one text).
std::string foldPath(std::string_view path);

// A path shortened in its middle to at most `most` characters for a message, as the shell
// shortens one for a box: its beginning, "...", and its last level ("C:\\Program Files\\...\\f.txt");
// a last level too long for that is itself shortened in its middle. Shorter paths stay whole.
std::string compactPath(std::string_view path, std::size_t most = 100);

// A registry key path below its root as Windows resolves it before it makes or opens the key:
// outer backslashes dropped, "." levels dropped and each ".." taking away the level before it
// ("Software\\Maker\\..\\Tool" is "Software\\Tool"). Only "\\" separates levels: "/" is part of a
// name. Other levels stay as written. nullopt when a ".." would climb above the root.
std::optional<std::string> resolveKeyLevels(std::string_view key);
// Why nothing can be made or written under the key once Windows has resolved its levels, as
// words that follow its name: "climbs above its root with its \"..\" levels", or "comes to its
// root itself" (empty, or "." and ".." levels that end there: an uninstall record cannot name
// it); empty when it names a key below its root.
std::string keyLevelsProblem(std::string_view key);

// A path as Windows resolves it before it makes or opens anything: "/" read as "\", empty
// levels dropped, "." levels dropped and each ".." taking away the level before it. The root stays
// as written: a drive ("C:\", or "C:" before a relative rest), a share ("\\server\share\") or a
// leading "\"; a path without one is resolved within itself ("a\.." is ""). nullopt when a ".."
// would climb above the root.
std::optional<std::string> resolvePathLevels(std::string_view path);

}  // namespace platform
