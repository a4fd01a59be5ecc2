// The variable table and the expansion of ^NAME^ references.
#include "InstallerTestSupport.h"
#include "installer/logic/CVariableTable.h"
#include "platform/Registry.h"

using namespace setup;
using namespace setup_test;

namespace {

// Each test starts from a product whose component folders refer to each other and to built-in
// names, and whose string variables include self-referring ones, an empty value, a lone caret and
// a name that a built-in already uses; run.prepare loads it before every test.
struct Variables : ::testing::Test {
    SetupRun run;
    FxProduct product;
    void SetUp() override {
        product.name = "My Tool";
        product.version = "2.0";
        product.destination = "C:\\Apps\\Tool";
        // Nested reaches Program Files through Tools, Data and Beside build on the setup path, and
        // Beside and Above exercise dot levels, a forward slash and a closing backslash.
        product.components = {FxComponent{1, "Main", "^SETUPPATH^"}, FxComponent{2, "Tools", "^PROGRAMFILESDIR^\\Tools"},
                              FxComponent{3, "Nested", "^PATH_Tools^\\Sub"}, FxComponent{4, "Data", "^SETUPPATH^\\Data"},
                              FxComponent{5, "Beside", "^SETUPPATH^\\..\\.\\Common/Maker\\"},
                              FxComponent{6, "Above", "C:\\..\\..\\X"}};
        // A refers to itself and B and C to each other, so their expansions end in the
        // circular-reference marker; this PRODUCTNAME entry loses to the product's name, as the
        // first case expects.
        product.strings = {{"A", "x^A^y"},     {"B", "b^C^"},         {"C", "c^B^"}, {"EMPTY", ""},
                           {"PRODUCTNAME", "shadowed"}, {"CARET", "^"}, {"DEEP", "<^PATH_Nested^>"}};
        run.prepare(product);
    }
    std::string expand(std::string_view text) { return run.app->ExpandVariables(text); }
};

}  // namespace

TEST_F(Variables, ExpandsReferencesAsTheInstallerDoes) {
    const std::string programFiles = run.machine.programFilesFolder();
    // Traced: ^B^ gives b, C's value c^B^ then gives c, and the B inside it is already being
    // expanded, so the marker takes its place.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"^PRODUCTNAME^ ^PRODUCTVERSION^", "My Tool 2.0"},
        {"^productname^", "My Tool"},  // names compare without case
        {"^PATH_main^", "C:\\Apps\\Tool"},
        {"^path_Main^", "^path_Main^"},  // only an upper-case PATH_ names a component
        {"^NOSUCHNAME^", "^NOSUCHNAME^"},
        {"^^", "^^"},
        {"50^%", "50%"},
        {"^EMPTY^", "^EMPTY^"},
        {"^WINDOWSDRIVE^:\\", "C:\\"},
        {"^WINDOWSDIR^|^WINDOWSSYSTEMDIR^", "C:\\Windows|C:\\Windows\\System32"},
        {"^A^", "x<Circular reference!>y"},
        {"^B^", "bc<Circular reference!>"},
        {"^PATH_Nested^", programFiles + "\\Tools\\Sub"},
        {"^DEEP^", "<" + programFiles + "\\Tools\\Sub>"},
        {"^PATH_Data^", "C:\\Apps\\Tool\\Data"},
        {"^CARET^B^", "B"},  // the value's lone caret disappears in its own expansion
        // A folder is named as it is made: dot levels, slashes and a closing backslash resolved;
        // one that climbs out of its drive (refused where it is made) stays as typed.
        {"^PATH_Beside^\\x.ini", "C:\\Apps\\Common\\Maker\\x.ini"},
        {"^PATH_Above^", "C:\\..\\..\\X"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(expand(text), expected) << text;
}

TEST_F(Variables, SetupPathFollowsTheChosenDestinationAndFallsBackWhenCleared) {
    run.app->info().header.defaultDestination = "D:\\Chosen";
    EXPECT_EQ(expand("^PATH_Data^"), "D:\\Chosen\\Data");
    run.app->info().header.defaultDestination = "D:\\Chosen\\..\\Other\\";
    EXPECT_EQ(expand("^SETUPPATH^|^PATH_Data^"), "D:\\Other|D:\\Other\\Data");
    run.app->info().header.defaultDestination.clear();
    EXPECT_EQ(expand("^SETUPPATH^"), "C:\\Apps\\Tool");  // the file's value, kept in the table
    // The lookup ignores case and reports SETUPPATH as the table entry at index SetupPath.
    VariableIdentity id;
    run.app->LookupVariable("setuppath", &id);
    EXPECT_EQ(id.kind, VariableIdentity::Kind::TableEntry);
    EXPECT_EQ(id.index, std::size_t(CVariableTable::SetupPath));
}

TEST_F(Variables, MissingProgramFilesValueLeavesReferencesUnchanged) {
    platform::Registry registry(run.machine);
    // With the Program Files value removed and the table rebuilt, the reference stands for nothing
    // and is left as typed.
    ASSERT_TRUE(registry.deleteValue(platform::RegRoot::LocalMachine, CurrentVersionKey, "ProgramFilesDir"));
    ASSERT_TRUE(run.app->BuildVariableTable());
    EXPECT_EQ(expand("^PROGRAMFILESDIR^\\X"), "^PROGRAMFILESDIR^\\X");
}

TEST_F(Variables, LongChainsAndDoublingReferencesEndWithoutExhaustingMemory) {
    auto& strings = run.app->info().stringVariables;
    strings.clear();
    // V0 to V2999 each name the next, a chain 3000 deep; the test expects it to end in the
    // circular-reference marker rather than be followed to the end.
    for (int i = 0; i < 3000; ++i) strings.push_back({"V" + std::to_string(i), "^V" + std::to_string(i + 1) + "^"});
    // Each D level names the next one twice, so unchecked expansion of D0 would hold 2^40 copies
    // of the undefined ^D40^; the result must stay under 4 << 20 bytes, 4 MiB.
    for (int i = 0; i < 40; ++i) strings.push_back({"D" + std::to_string(i), "^D" + std::to_string(i + 1) + "^^D" + std::to_string(i + 1) + "^"});
    ASSERT_TRUE(run.app->BuildVariableTable());
    EXPECT_NE(expand("^V0^").find("<Circular reference!>"), std::string::npos);
    EXPECT_LT(expand("^D0^").size(), std::size_t(4) << 20);
}
