// The names Windows can hold as one level of a path, and the reason given for each it cannot;
// registry key paths as Windows resolves their "." and ".." levels.
#include "platform/WindowsNames.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowsNames, RefusesWhatWindowsCannotCreateAndSaysWhy) {
    struct Case {
        std::string name;
        std::string why;  // empty: held
    };
    const std::vector<Case> cases = {
        {"readme.txt", ""},
        {" leading blank", ""},
        {".profile", ""},
        {"a..b", ""},
        {"caf\xE9 \xFC", ""},  // ANSI letters
        {"100% #1 [a] {b} ~c, d;e=f+g'h`i!j@k$l^m&n(o)", ""},
        {std::string(255, 'n'), ""},
        {"CONSOLE", ""},
        {"nul_file", ""},
        {"COM10", ""},
        {"LPT0", ""},
        {"xcon.txt", ""},
        {"", "is empty"},
        {std::string("f1\x0etxt"), "holds the control character 14"},
        {std::string("a\x01", 2), "holds the control character 1"},
        {std::string("a\x1f"), "holds the control character 31"},
        {std::string("a\0b", 3), "holds the control character 0"},
        {"a\tb", "holds the control character 9"},
        {"a<b", "holds the character \"<\""},
        {"a>b", "holds the character \">\""},
        {"a:b", "holds the character \":\""},
        {"a\"b", "holds the character \"\"\""},
        {"a|b", "holds the character \"|\""},
        {"a?b", "holds the character \"?\""},
        {"a*b", "holds the character \"*\""},
        {"a/b", "holds the character \"/\""},
        {"a\\b", "holds the character \"\\\""},
        {"name.", "ends with a dot"},
        {"..", "ends with a dot"},
        {"name ", "ends with a blank"},
        {"CON", "is the device name CON"},
        {"prn", "is the device name prn"},
        {"Aux", "is the device name Aux"},
        {"nul.txt", "is the device name nul"},
        {"NUL.tar.gz", "is the device name NUL"},
        {"con .log", "is the device name con"},
        {"COM1", "is the device name COM1"},
        {"com9.dat", "is the device name com9"},
        {"LPT1", "is the device name LPT1"},
        {"lpt9", "is the device name lpt9"},
        {"COM\xB9", "is the device name COM\xB9"},
        {"LPT\xB2.x", "is the device name LPT\xB2"},
        {std::string(256, 'n'), "is longer than 255 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::windowsNameProblem(c.name), c.why);
    }
}

TEST(WindowsNames, RegistryKeysAreResolvedAsWindowsResolvesThem) {
    struct Case {
        std::string key;
        std::optional<std::string> resolved;  // nullopt: climbs above its root
    };
    const std::vector<Case> cases = {
        {"Software\\Maker\\Tool", "Software\\Maker\\Tool"},
        {"Software\\Maker\\..\\Tool", "Software\\Tool"},
        {"Software\\.\\Maker\\.", "Software\\Maker"},
        {"\\Software\\Maker\\", "Software\\Maker"},
        {"Maker\\..\\..\\Tool", std::nullopt},
        {"..", std::nullopt},
        {"\\..\\Software", std::nullopt},
        {"Software\\..", ""},
        {".", ""},
        {"Software\\a/../b", "Software\\a/../b"},  // "/" is part of a name
        {"Software\\...\\.x", "Software\\...\\.x"},
        {"Software\\\\Maker", "Software\\\\Maker"},  // left for the registry to refuse
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(platform::resolveKeyLevels(c.key), c.resolved);
        // Nothing is made or written on a key that climbs, nor on the root itself.
        const std::string why = platform::keyLevelsProblem(c.key);
        EXPECT_EQ(why.empty(), c.resolved && !c.resolved->empty()) << why;
    }
    EXPECT_EQ(platform::keyLevelsProblem("Software\\..\\.."), "climbs above its root with its \"..\" levels");
    EXPECT_EQ(platform::keyLevelsProblem("Software\\.."), "comes to its root itself");
    EXPECT_EQ(platform::keyLevelsProblem(""), "comes to its root itself");
}

// A path too long for a box loses its middle: its beginning and its last level stay, the result
// no longer than asked; a last level too long for that loses its own middle.
TEST(WindowsNames, LongPathsAreShortenedInTheirMiddle) {
    const std::string deep = "C:\\Program Files\\" + std::string(200, 'd') + "\\report.txt";
    const std::string shortened = platform::compactPath(deep, 60);
    EXPECT_EQ(shortened.size(), 60u);
    EXPECT_EQ(shortened, "C:\\Program Files\\" + std::string(29, 'd') + "...\\report.txt");
    const std::string longName = "C:\\x\\" + std::string(100, 'a') + std::string(100, 'z');
    const std::string cut = platform::compactPath(longName, 60);
    EXPECT_EQ(cut.size(), 60u);
    EXPECT_TRUE(cut.starts_with("C:\\x\\aaa") && cut.ends_with("zzz") && cut.find("...") != std::string::npos) << cut;
    EXPECT_EQ(platform::compactPath("C:\\Tool\\a.txt", 60), "C:\\Tool\\a.txt");
    EXPECT_EQ(platform::compactPath(std::string(1000, 'p')).size(), 100u);
}

}  // namespace
