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

// A reference to no variable is named in the text where it stands: a destination folder that
// names one is told as the product's, not as each component's that uses it; the folders that use
// it cannot be placed, and say which value holds the reference.
TEST(UnknownReferences, AreNamedWhereTheyStand) {
    build::Product p = product();
    p.defaultDestination = "^NOPE^\\Tool";
    p.components = {{.id = 1, .name = "Data", .destination = "^SETUPPATH^\\Data"}};
    const build::ProductReferences refs(p);
    EXPECT_EQ(refs.unknownReferences(), std::vector<std::string>{"The product's destination folder: ^NOPE^"});
    EXPECT_EQ(refs.folderProblem(p.components[0]),
              "Component \"Data\": its folder \"^SETUPPATH^\\Data\" uses the product's destination folder "
              "\"^NOPE^\\Tool\", which names ^NOPE^, which is no string variable of the product (or one left "
              "empty): Setup could not tell where to install it");
    EXPECT_EQ(refs.destinationProblem(),
              "The product's destination folder \"^NOPE^\\Tool\" names ^NOPE^, which is no string variable of "
              "the product (or one left empty): Setup could not tell where to install it");
}

// A variable whose value leads back to itself is named for the build's question; a folder that
// uses one is refused, since Setup would make a folder of the circle's text.
TEST(CircularReferences, AreNamedAndRefusedInFolders) {
    build::Product p = product();
    p.variables.push_back({"A", "a^B^"});
    p.variables.push_back({"B", "b^A^"});
    p.variables.push_back({"USESLOOP", "x^LOOP^"});
    p.components = {{.id = 1, .name = "Main", .destination = "C:\\^USESLOOP^"}};
    const build::ProductReferences refs(p);
    EXPECT_EQ(refs.circularVariables(), (std::vector<std::string>{"String variable \"LOOP\": a^LOOP^",
                                                                  "String variable \"A\": a^B^",
                                                                  "String variable \"B\": b^A^"}));
    EXPECT_EQ(refs.folderProblem(p.components[0]),
              "Component \"Main\": its folder \"C:\\^USESLOOP^\" uses string variable \"LOOP\" (\"a^LOOP^\"), "
              "which refers to ^LOOP^, and that value leads back to itself: Setup would make a folder of "
              "\"<Circular reference!>\"");
    // A component folder that names itself.
    p.components[0].destination = "^PATH_Main^\\x";
    EXPECT_NE(build::ProductReferences(p).folderProblem(p.components[0]).find("leads back to itself"),
              std::string::npos);
}

// Setup writes a file at its component's folder, a backslash and its name: the longest name of a
// component's files with the folder as expanded takes at most 259 characters, as Windows does.
TEST(ComponentFolders, WithTheLongestFileFitWhatSetupWrites) {
    build::Product p = product();
    p.defaultDestination = "C:\\" + std::string(200, 'p');  // 203 characters
    p.components = {{.id = 1, .name = "Main", .destination = "^SETUPPATH^\\" + std::string(40, 'm')},
                    {.id = 2, .name = "Empty", .destination = "^SETUPPATH^\\" + std::string(60, 'e')}};
    // 203 + 1 + 40 = 244 characters of folder; a file of 14 makes 259, one of 15 260.
    p.files = {{.componentId = 1, .name = std::string(14, 'f')}};
    EXPECT_EQ(build::ProductReferences(p).folderWhy(p.components[0]), "");
    p.files.push_back({.componentId = 1, .name = std::string(15, 'g')});
    EXPECT_EQ(build::ProductReferences(p).folderWhy(p.components[0]),
              "comes to \"C:\\" + std::string(200, 'p') + "\\" + std::string(40, 'm') +
                  "\", 244 characters long, and with the longest name of its files, 15 characters, Setup would "
                  "write a path of 260 characters, longer than the 259 Windows takes");
    // Without files the folder alone counts: 264 characters.
    EXPECT_NE(build::ProductReferences(p).folderWhy(p.components[1]).find("264 characters long, longer than the 259 characters of a path Windows takes"),
              std::string::npos);
}

// Setup resolves a folder's "." and ".." levels before it makes it: its length is that of the
// resolved path, which a message quotes, and a folder that climbs out of its drive is refused.
TEST(ComponentFolders, AreMeasuredAndQuotedAsSetupResolvesThem) {
    build::Product p = product();
    p.defaultDestination = "C:\\" + std::string(235, 'p');  // 238 characters
    p.components = {{.id = 1, .name = "Main", .destination = "^SETUPPATH^\\Work\\..\\Extras"}};
    // 245 characters resolved, 253 as written: with a name of 14 a path of 259 or 267.
    p.files = {{.componentId = 1, .name = std::string(13, 'f')}};
    EXPECT_EQ(build::ProductReferences(p).folderWhy(p.components[0]), "");
    p.files[0].name += 'g';
    EXPECT_EQ(build::ProductReferences(p).folderWhy(p.components[0]),
              "comes to \"C:\\" + std::string(235, 'p') +
                  "\\Extras\", 245 characters long, and with the longest name of its files, 14 characters, Setup "
                  "would write a path of 260 characters, longer than the 259 Windows takes");
    p.components[0].destination = "C:\\Tools\\..\\..\\Other";
    EXPECT_EQ(build::ProductReferences(p).folderWhy(p.components[0]),
              "climbs out of its drive with its \"..\" levels: Setup could not tell where to install it");
}

}  // namespace

// A registry key is judged as Setup resolves it once its references are expanded: one that comes
// to its root itself or above it is refused, naming the variables that brought its "." and ".."
// levels (all of them when none did); a key that does so as typed is its field's to refuse.
TEST(RegistryKeys, ThatVariablesBringToTheirRootAreRefusedNamingTheVariable) {
    build::Product p = product();
    p.variables = {{"UP", "Software\\.."}, {"TWO", "..\\.."}, {"SOFT", "Software"}, {"DOTS", ".."}};
    const build::ProductReferences refs(p);
    const std::string root = ", which Windows resolves to the root key itself: a value cannot be written there";
    const std::string climbs = ", and its \"..\" levels climb above the root key";
    const struct {
        std::string key, above, says;
    } cases[] = {
        {"^UP^", "", "comes to \"Software\\..\" through string variable \"UP\" (\"Software\\..\")" + root},
        {"^SOFT^\\..", "", "comes to \"Software\\..\" through string variable \"SOFT\" (\"Software\")" + root},
        {"^SOFT^\\^DOTS^", "", "comes to \"Software\\..\" through string variable \"DOTS\" (\"..\")" + root},
        {"Software\\^TWO^\\x", "", "comes to \"Software\\..\\..\\x\" through string variable \"TWO\" (\"..\\..\")" + climbs},
        {"^SETUPPATH^\\..\\..\\..", "",
         "comes to \"C:\\Program Files\\Tool\\..\\..\\..\" through the product's destination folder "
         "\"^PROGRAMFILESDIR^\\Tool\"" + root},
        {"^DOTS^", "Software\\", "comes to \"Software\\..\" through string variable \"DOTS\" (\"..\")" + root},
        {"Software\\^SOFT^\\..", "", ""},
        {"Software\\..", "", ""},  // as typed: the field's rule
        {"^NOPE^\\..", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(refs.keyWhy(c.key, c.above), c.says);
    }
    p.registryEntries = {{1, 3, "Software\\Maker", "V", 1, "x"}, {1, 3, "^UP^", "", 1, "x"}};
    p.userKey = "^TWO^";
    const build::ProductReferences built(p);
    EXPECT_EQ(built.registryKeyProblem(0), "");
    EXPECT_EQ(built.registryKeyProblem(1), "Registry entry 2 of component \"Main\" (HKEY_LOCAL_MACHINE, key \"^UP^\", value "
                                           "(default)): its key comes to \"Software\\..\" through string variable \"UP\" "
                                           "(\"Software\\..\")" + root);
    EXPECT_EQ(built.userKeyProblem(), "The user information key \"^TWO^\" comes to \"Software\\..\\..\" through string "
                                      "variable \"TWO\" (\"..\\..\")" + climbs);
}
