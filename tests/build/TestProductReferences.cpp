// A product's ^NAME^ references resolved as Setup resolves them: which names Setup would leave
// standing, and whether a component's folder comes to a whole path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libraries/build/ProductReferences.h"

namespace {

build::Product product() {
    build::Product p;
    p.name = "Tool";
    p.version = "1.0";
    p.defaultDestination = "^PROGRAMFILESDIR^\\Tool";
    p.variables = {{"DOCS", "^SETUPPATH^\\Docs"}, {"LOOP", "a^LOOP^"}, {"EMPTY", ""}, {"REL", "Samples"}};
    p.components = {{.id = 1, .name = "Main", .destination = "^SETUPPATH^"}};
    return p;
}

struct ExpandCase {
    const char* label;
    std::string text, expanded;
    std::vector<std::string> unknown;
};

void PrintTo(const ExpandCase& c, std::ostream* os) { *os << c.label; }

class Expansion : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(Expansion, ResolvesAsSetupDoes) {
    const build::Product p = product();
    const build::ProductReferences refs(p);
    std::vector<std::string> unknown;
    EXPECT_EQ(refs.expand(GetParam().text, unknown), GetParam().expanded);
    EXPECT_EQ(unknown, GetParam().unknown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Expansion,
    ::testing::Values(
        ExpandCase{"nested_and_reserved_in_any_case", "^docs^ of ^productname^", "C:\\Program Files\\Tool\\Docs of Tool", {}},
        ExpandCase{"component_path_needs_PATH_in_capitals", "^PATH_main^ ^path_Main^",
                   "C:\\Program Files\\Tool ^path_Main^", {"path_Main"}},
        ExpandCase{"unknown_and_empty_named_once", "^NOPE^^EMPTY^^NOPE^", "^NOPE^^EMPTY^^NOPE^", {"NOPE", "EMPTY"}},
        ExpandCase{"lone_caret", "50^%", "50%", {}},
        ExpandCase{"empty_name", "a^^b", "a^^b", {}},
        ExpandCase{"circular", "^LOOP^", "a<Circular reference!>", {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ComponentFolders, AreRefusedWhenTheyComeToNoWholePath) {
    struct Case {
        std::string folder;
        std::string says;  // "" when Setup can place it
    };
    const Case cases[] = {
        {"^SETUPPATH^\\Bin", ""},
        {"C:\\Fixed", ""},
        {"^WINDOWSDRIVE^:\\Data", ""},
        {"^PATH_Main^\\Sub", ""},
        {"Samples", "is not a whole path"},
        {"^REL^\\x", "(it comes to \"Samples\\x\")"},
        {"^NOSUCHDIR^\\Docs", "names ^NOSUCHDIR^, which is no string variable"},
        {"", "is not a whole path"},
    };
    build::Product p = product();
    p.components.push_back({.id = 2, .name = "Extra"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        p.components[1].destination = c.folder;
        const std::string problem = build::ProductReferences(p).folderProblem(p.components[1]);
        if (c.says.empty()) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find("Component \"Extra\": its folder"), std::string::npos) << problem;
            EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
        }
    }
}

TEST(UnknownReferences, AreListedByFieldAndOnlyInTextsSetupExpands) {
    build::Product p = product();
    p.title = "Setup of ^PRODUCT^";
    p.registryEntries = {{1, 2, "Software\\^VENDOR^", "v", 1, "^NOSUCHVAR^"},
                         {1, 2, "Software\\X", "b", 3, "0a"},
                         {1, 2, "Software\\X", "n", 4, "0x0000002A"}};
    p.files = {{.componentId = 1, .name = "a.exe", .shortcut = true, .linkText = "^LINK^"},
               {.componentId = 1, .name = "b.exe", .shortcut = false, .linkText = "^UNUSED^"}};
    EXPECT_EQ(build::ProductReferences(p).unknownReferences(),
              (std::vector<std::string>{"The window title: ^PRODUCT^",
                                        "Registry entry 1 (key \"Software\\^VENDOR^\"), its key: ^VENDOR^",
                                        "Registry entry 1 (key \"Software\\^VENDOR^\"), its data: ^NOSUCHVAR^",
                                        "File \"a.exe\"'s shortcut text: ^LINK^"}));
}

}  // namespace
