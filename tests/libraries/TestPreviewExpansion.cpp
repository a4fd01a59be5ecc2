// What a preview shows for a text is what Setup shows: one product, its values as the wizard edits
// them and as the project database holds them, expanded by the previews, and the same product built
// and read by Setup, whose own expansion gives the same text.
#include <string>
#include <vector>

#include "authoring/ProjectFixture.h"
#include "authoring/windows/w_datawindow_zoom.h"
#include "e2e/E2eSupport.h"
#include "libraries/build/ProjectReader.h"
#include "standard/register_standard.h"

namespace {

using runtime::Value;

class PreviewExpansionTest : public authoring_test::ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        pakomo::register_standard();
        application().gnv_win32api = runtime::createByName("nv_winapi");
        std::vector<std::string> sql = {
            "INSERT INTO PRODUCT VALUES (1, 'Delta', '2.0', 0, 1, 0, 1, " + lit(basepath) + ", 'Beta')",
            "INSERT INTO PROGGRP (ID, PRODID, NAME, INSTALLPTH, PROGGRPID, REQPROGID) VALUES "
            "(1, 1, 'Main', '^SETUPPATH^\\Main', 0, 0)",
            "INSERT INTO PROGGRP (ID, PRODID, NAME, INSTALLPTH, PROGGRPID, REQPROGID) VALUES "
            "(2, 1, 'Tools', '^PROGRAMFILESDIR^\\Tools', 0, 0)",
            "INSERT INTO WINDOWS VALUES (1, 1, 1, 0, 1, 1)",
            "INSERT INTO WMAIN VALUES (1, 'Title', 255)",
            "INSERT INTO WWELCOME VALUES (1, 1)",
            "INSERT INTO WLICAGR VALUES (1, 'Licence')",
            "INSERT INTO WUSER VALUES (1, 'Key', 'Who')",
            "INSERT INTO WFINISH VALUES (1, 'Done', 1, 'Now', 'Later')",
            "INSERT INTO WCREGRP VALUES (1, 'Group', 'Choose')",
            "INSERT INTO README VALUES (1, 0, 'Readme')",
            "INSERT INTO PROGRESS VALUES (1, 'Installing', 1)",
        };
        int id = 0;
        for (const auto& [name, value] : variables)
            sql.push_back("INSERT INTO STRINGS VALUES (" + std::to_string(++id) + ", 1, " + lit(name) + ", " +
                          lit(value) + ")");
        executeSql(sql);
        ASSERT_EQ(application().sqlca.commit(), 0);
        pakomo::nv_create_setup& s = startService();
        s.fnv_retrieve_product_stringtable(1);
        s.fnv_retrieve_proggrp_stringtable(1);
        s.fnv_retrieve_stringtable(1);
    }
    void TearDown() override {
        if (application().gnv_win32api) runtime::destroy(application().gnv_win32api);
        ProjectFixture::TearDown();
    }
    // The wizard's values: the same product as typed, not yet saved.
    pakomo::nv_create_setup::str_edited_values edited() const {
        pakomo::nv_create_setup::str_edited_values v;
        v.prodname = "Delta";
        v.prodvers = "2.0";
        v.basepath = basepath;
        v.variables = variables;
        v.components = {{"Main", "^SETUPPATH^\\Main"}, {"Tools", "^PROGRAMFILESDIR^\\Tools"}};
        return v;
    }

    const std::string basepath = "C:\\Apps\\^PRODUCTNAME^";
    const std::vector<std::pair<std::string, std::string>> variables = {
        {"MAKER", "Maker"}, {"NEST", "^MAKER^ ^PRODUCTNAME^"}, {"SELF", "^SELF^"}, {"A", "a^B^"},
        {"B", "b^A^"},      {"BLANK", ""},                      {"CARET", "^"},   {"PATH_NONE", "pv"},
        {"DIR", "^PATH_Tools^\\bin"}};
};

TEST_F(PreviewExpansionTest, PreviewsExpandEveryTextAsSetupDoes) {
    const std::string programFiles =
        runtime::registry::getString("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion",
                                     "ProgramFilesDir")
            .value_or("");
    ASSERT_FALSE(programFiles.empty()) << "the machine names its Program Files folder";
    struct Case {
        std::string text, shown;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"no reference", "no reference"},
        // The reserved names: the product's as typed, the machine's folders.
        {"^PRODUCTNAME^ ^PRODUCTVERSION^", "Delta 2.0"},
        {"^productname^", "Delta"},
        {"^SETUPPATH^", "C:\\Apps\\Delta"},
        {"^PROGRAMFILESDIR^", programFiles},
        {"^WINDOWSDRIVE^:|^WINDOWSDIR^|^WINDOWSSYSTEMDIR^", "C:|C:\\Windows|C:\\Windows\\System32"},
        // The product's own variables, in any case, nested and side by side.
        {"^MAKER^ Ltd", "Maker Ltd"},
        {"^maker^", "Maker"},
        {"^NEST^", "Maker Delta"},
        {"^MAKER^^PRODUCTNAME^", "MakerDelta"},
        {"^DIR^", programFiles + "\\Tools\\bin"},
        // Components' folders, only by an upper-case PATH_.
        {"^PATH_Main^", "C:\\Apps\\Delta\\Main"},
        {"^PATH_TOOLS^", programFiles + "\\Tools"},
        {"^path_Main^", "^path_Main^"},
        {"^PATH_NONE^", "pv"},
        {"^PATH_Zip^", "^PATH_Zip^"},
        // Unknown names and empty values stay whole; the scan goes on after their closing "^".
        {"^NOSUCH^", "^NOSUCH^"},
        {"^NOSUCH^MAKER^", "^NOSUCH^MAKER"},  // its closing "^" opens no reference: it is lone
        {"^MAKER^^NOSUCH^", "Maker^NOSUCH^"},
        {"^BLANK^", "^BLANK^"},
        {"^^", "^^"},
        // A "^" without its closing one is dropped, also one a value brings.
        {"50^%", "50%"},
        {"ends in ^", "ends in "},
        {"^CARET^MAKER^", "MAKER"},
        // Circles are cut where they close.
        {"^SELF^", "<Circular reference!>"},
        {"^A^", "ab<Circular reference!>"},
    };

    pakomo::ProjectProduct read = pakomo::read_project_product(application().sqlca, 1, machine);
    ASSERT_TRUE(read.ok()) << read.error;
    e2e::Built built(read.product);
    e2e::SetupRun setup;
    ASSERT_TRUE(setup.prepare(built.disc(1), {"Test"}));

    pakomo::nv_create_setup& s = service();
    auto preview = runtime::create<pakomo::w_datawindow_zoom>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(setup.app->ExpandVariables(c.text), c.shown) << "Setup";
        // The project window's previews, from the saved rows.
        EXPECT_EQ(s.fnv_evaluate_string_as_setup(c.text), c.shown) << "saved";
        // The wizard's, from its values being edited.
        s.fnv_set_edited_values(edited());
        EXPECT_EQ(s.fnv_evaluate_string_as_setup(c.text), c.shown) << "edited";
        if (!c.text.empty()) {
            EXPECT_EQ(preview->fw_get_toptext(Value(c.text)), c.shown) << "page text";
        }
        s.fnv_set_edited_values(std::nullopt);
    }
    runtime::destroy(preview);
}

// Each of forty variables doubles the next: a text of 2^40 characters unless the expansion stops,
// as Setup's does, a little past 1 MiB, leaving the rest of the text as it stands.
TEST_F(PreviewExpansionTest, DoublingReferencesStopWhereSetupStops) {
    constexpr int levels = 40;
    std::vector<std::pair<std::string, std::string>> doubling;
    for (int k = 0; k < levels; ++k) {
        const std::string next = "^D" + std::to_string(k + 1) + "^";
        doubling.emplace_back("D" + std::to_string(k), k + 1 < levels ? next + next : std::string("xy"));
    }
    std::vector<std::string> sql;
    for (std::size_t k = 0; k < doubling.size(); ++k)
        sql.push_back("INSERT INTO STRINGS VALUES (" + std::to_string(100 + k) + ", 1, " + lit(doubling[k].first) +
                      ", " + lit(doubling[k].second) + ")");
    executeSql(sql);
    ASSERT_EQ(application().sqlca.commit(), 0);
    pakomo::nv_create_setup& s = service();
    s.fnv_retrieve_stringtable(1);

    pakomo::ProjectProduct read = pakomo::read_project_product(application().sqlca, 1, machine);
    ASSERT_TRUE(read.ok()) << read.error;
    e2e::Built built(read.product);
    e2e::SetupRun setup;
    ASSERT_TRUE(setup.prepare(built.disc(1), {"Test"}));

    const std::string text = "[^D0^]";
    const std::string bySetup = setup.app->ExpandVariables(text);
    const std::size_t cap = pakomo::nv_create_setup::max_expanded_length;
    ASSERT_GT(bySetup.size(), cap);
    ASSERT_LT(bySetup.size(), cap + 4096);
    EXPECT_EQ(bySetup.substr(0, 5), "[xyxy");
    EXPECT_EQ(bySetup.back(), ']');

    EXPECT_EQ(s.fnv_evaluate_string_as_setup(text), bySetup) << "saved";
    pakomo::nv_create_setup::str_edited_values v = edited();
    v.variables.insert(v.variables.end(), doubling.begin(), doubling.end());
    s.fnv_set_edited_values(v);
    EXPECT_EQ(s.fnv_evaluate_string_as_setup(text), bySetup) << "edited";
    const std::string plain = s.fnv_evaluate_string(text);
    EXPECT_GT(plain.size(), cap);
    EXPECT_LT(plain.size(), cap + 4096);
    EXPECT_EQ(plain.back(), ']');
    s.fnv_set_edited_values(std::nullopt);
    // The stack is empty again: a short text expands as before.
    EXPECT_EQ(s.fnv_evaluate_string_as_setup("^MAKER^"), "Maker");
}

// A new product has no components until it is saved: a folder's variable stays as typed, while a
// variable of the product that bears such a name is found.
TEST_F(PreviewExpansionTest, ANewProductsPathVariablesAreItsOwnVariablesAlone) {
    pakomo::nv_create_setup& s = service();
    pakomo::nv_create_setup::str_edited_values v = edited();
    v.components.clear();
    s.fnv_set_edited_values(v);
    EXPECT_EQ(s.fnv_evaluate_string_as_setup("^PATH_Main^ ^PATH_NONE^"), "^PATH_Main^ pv");
    EXPECT_EQ(s.fnv_evaluate_string(std::string("^PATH_Main^ ^PATH_NONE^")), "^PATH_Main^ pv");
    s.fnv_set_edited_values(std::nullopt);
}

}  // namespace
