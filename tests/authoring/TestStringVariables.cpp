// Expanding string-variable references: reserved names, component paths, the product's own
// variables, references that do not resolve, and circular ones.
#include "authoring/FilesFixture.h"
#include "authoring/project/nv_create_setup.h"
#include "runtime/services/RegistryFunctions.h"

#include <string>
#include <vector>

namespace {

using runtime::Value;

class StringVariablesTest : public authoring_test::FilesFixture {
protected:
    void SetUp() override {
        FilesFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::vector<std::string> sql = {
            "UPDATE PRODUCT SET BASEPATH = '^PROGRAMFILESDIR^\\^PRODUCTNAME^' WHERE ID = 1",
            "INSERT INTO PROGGRP (ID, PRODID, NAME, INSTALLPTH, PROGGRPID, REQPROGID) VALUES "
            "(1, 1, 'main', '^SETUPPATH^\\Main', 0, 0)",
        };
        int id = 0;
        for (auto [name, value] : std::vector<std::pair<std::string, std::string>>{
                 {"B", "x"}, {"ABC", "1"}, {"low", "L"}, {"X", "^X^"}, {"A", "a^B2^"}, {"B2", "b^A^"},
                 {"LONE", "^"}, {"PATH_NONE", "pv"}, {"EMPTY", ""}})
            sql.push_back("INSERT INTO STRINGS VALUES (" + std::to_string(++id) + ", 1, " +
                          authoring_test::sqlText(name) + ", " + authoring_test::sqlText(value) + ")");
        executeSql(sql);
        pakomo::nv_create_setup& s = startService();
        s.fnv_retrieve_product_stringtable(1);
        s.fnv_retrieve_proggrp_stringtable(1);
        s.fnv_retrieve_stringtable(1);
    }
};

TEST_F(StringVariablesTest, ReferencesExpandAsTheScanFindsThem) {
    const std::string programFiles =
        runtime::registry::getString("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir")
            .value_or("");
    ASSERT_FALSE(programFiles.empty()) << "the machine names its Program Files folder";
    const std::string setupPath = programFiles + "\\Hello";
    struct Case {
        std::string text, expected;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"^^", "^^"},
        {"a^b", "a^b"},
        {"ends in ^", "ends in ^"},
        {"^NOSUCH^", "^NOSUCH^"},
        {"^NOSUCH^B^", "^NOSUCHx"},  // the unresolved reference's closing ^ opens the next
        {"^ABC^ and ^abc^", "1 and 1"},
        {"^low^", "^low^"},  // stored in lower case: never found
        {"^X^", "<Circular reference!>"},
        {"^A^", "ab<Circular reference!>"},
        {"^LONE^B^", "^B^"},  // an expanded value is not scanned again
        {"^PATH_Main^", setupPath + "\\Main"},
        {"^PATH_None^", "pv"},
        {"^PATH_Zip^", "^PATH_Zip^"},
        {"^SETUPPATH^", setupPath},
        {"[^EMPTY^]", "[^EMPTY^]"},
        {"^O'NEIL^ stays", "^O'NEIL^ stays"},
        {"^PRODUCTNAME^ ^productversion^", "Hello 1.00.00"},
    };
    pakomo::nv_create_setup& s = service();
    for (const Case& c : cases) EXPECT_EQ(s.fnv_evaluate_string(c.text), c.expected) << c.text;
    EXPECT_EQ(s.fnv_evaluate_string(Value()), "");
    const std::string drive = s.fnv_evaluate_string(std::string("^WINDOWSDRIVE^"));
    ASSERT_EQ(drive.size(), 1u);
    EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(drive[0]))) << drive;
    EXPECT_EQ(s.fnv_evaluate_string(std::string("^WINDOWSDIR^")).substr(0, 3), drive + ":\\");
    // Raised by name, as the libraries' windows do.
    EXPECT_EQ(s.trigger("fnv_evaluate_string", {Value("^B^")}).toText(), "x");
    EXPECT_FALSE(s.fnv_evaluate_string_check_circular_reference(Value("X")));  // the stack is empty again
}

// A product being edited (the wizard's previews) expands from its typed values, not the saved
// rows; once they are dropped, the saved rows count again.
TEST_F(StringVariablesTest, EditedValuesTakeThePlaceOfTheSavedProductWhileSet) {
    pakomo::nv_create_setup& s = service();
    struct Case {
        std::string text, existing, fresh;  // expanded for the saved product's edit, and for a new product
    };
    const std::vector<Case> cases = {
        {"^PRODUCTNAME^ ^PRODUCTVERSION^", "Delta 2.0", "Delta 2.0"},
        {"^productname^", "Delta", "Delta"},
        {"^SETUPPATH^", "C:\\Apps\\Delta", "C:\\Apps\\Delta"},  // the typed folder, its own variable expanded
        {"^MAKER^ Ltd", "Maker Ltd", "Maker Ltd"},
        {"^maker^", "Maker", "Maker"},  // names are typed in capitals, references in any case
        {"^B^", "^B^", "^B^"},          // deleted from the edited list: no longer known
        {"^NEST^", "Maker Delta", "Maker Delta"},
        {"^SELF^", "<Circular reference!>", "<Circular reference!>"},
        {"^BLANK^", "^BLANK^", "^BLANK^"},
        {"^PATH_Main^", "C:\\Apps\\Delta\\Main", "^PATH_Main^"},  // a new product has no components yet
    };
    const std::string programFiles =
        runtime::registry::getString("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir")
            .value_or("");
    for (bool existing : {true, false}) {
        pakomo::nv_create_setup::str_edited_values edited;
        edited.prodname = "Delta";
        edited.prodvers = "2.0";
        edited.basepath = "C:\\Apps\\^PRODUCTNAME^";
        edited.variables = {{"MAKER", "Maker"}, {"NEST", "^MAKER^ ^PRODUCTNAME^"}, {"SELF", "^SELF^"}, {"BLANK", ""}};
        if (existing) edited.components = {{"main", "^SETUPPATH^\\Main"}};
        s.fnv_set_edited_values(edited);
        for (const Case& c : cases) {
            EXPECT_EQ(s.fnv_evaluate_string(c.text), existing ? c.existing : c.fresh) << c.text << (existing ? " (existing)" : " (new)");
        }
    }
    s.fnv_set_edited_values(std::nullopt);
    EXPECT_EQ(s.fnv_evaluate_string(std::string("^PRODUCTNAME^ ^B^ ^MAKER^")), "Hello x ^MAKER^");
    EXPECT_EQ(s.fnv_evaluate_string(std::string("^SETUPPATH^")), programFiles + "\\Hello");
}

TEST_F(StringVariablesTest, ReservedNamesAndRawValues) {
    pakomo::nv_create_setup& s = service();
    EXPECT_EQ(s.fnv_check_reserved_stringtable_names(Value("productname")), 0);
    EXPECT_EQ(s.fnv_check_reserved_stringtable_names(Value("PRODUCTNAME")), 1);
    EXPECT_EQ(s.fnv_check_reserved_stringtable_names(Value("PROGRAMFILESDIR")), 7);
    EXPECT_EQ(s.fnv_check_reserved_stringtable_names(Value()), 0);
    EXPECT_EQ(s.fnv_get_stringtable_value("a").toText(), "a^B2^");  // raw, looked up in upper case
    EXPECT_EQ(s.fnv_get_stringtable_value("SETUPPATH").toText(), "^PROGRAMFILESDIR^\\^PRODUCTNAME^");
    EXPECT_EQ(s.fnv_get_stringtable_value("NOSUCH").toText(), "");
    EXPECT_EQ(s.fnv_make_stringvar_string("Mixed Case"), "^Mixed Case^");
}

}  // namespace

#include "authoring/core/layouts/core_layouts.h"
#include "runtime/data/DataLayout.h"
#include "standard/u_dw_a.h"
#include "standard/w_dw_a.h"

namespace {

// Apostrophes, and the tilde that escapes them, in the names of a component, a variable and the
// product: the find conditions and the Modify text quote them, so each is found and shown whole.
TEST_F(StringVariablesTest, NamesWithApostrophesAreFoundExpandedAndShown) {
    executeSql({"UPDATE PRODUCT SET PRODNAME = 'Joe''s ~''best''' WHERE ID = 1",
                "INSERT INTO PROGGRP (ID, PRODID, NAME, INSTALLPTH, PROGGRPID, REQPROGID) VALUES "
                "(2, 1, 'O''Brien tools', 'C:\\OB', 0, 0)",
                "INSERT INTO STRINGS VALUES (20, 1, 'IT''S', 'it''s ~ here')",
                "INSERT INTO STRINGS VALUES (21, 1, 'T~''X', 'tilde')"});
    pakomo::nv_create_setup& s = service();
    s.fnv_retrieve_product_stringtable(1);
    s.fnv_retrieve_proggrp_stringtable(1);
    s.fnv_retrieve_stringtable(1);
    struct Case {
        std::string text, expected;
    };
    const std::vector<Case> cases = {
        {"^PATH_O'Brien tools^\\bin", "C:\\OB\\bin"},
        {"^PATH_O'BRIEN TOOLS^", "C:\\OB"},
        {"say ^it's^", "say it's ~ here"},
        {"^T~'X^", "tilde"},
        {"^PRODUCTNAME^", "Joe's ~'best'"},
        {"^O'NEIL^", "^O'NEIL^"},
    };
    for (const Case& c : cases) EXPECT_EQ(s.fnv_evaluate_string(c.text), c.expected) << c.text;

    // The picker's list shows the component's path and the variable's value.
    auto list = runtime::create<runtime::DataStore>();
    list->setDataObject("d_choose_stringvar");
    s.fnv_fill_stringvar_ds(*list);
    auto value_of = [&](const std::string& name) {
        for (long r = 1; r <= list->rowCount(); ++r)
            if (list->getItemString(r, "name") == name) return list->getItemString(r, "value");
        return std::string("<no row>");
    };
    EXPECT_EQ(value_of("PATH_O'BRIEN TOOLS"), "C:\\OB");
    EXPECT_EQ(value_of("IT'S"), "it's ~ here");
    runtime::destroy(list);

    // A page's text objects of the reserved names show their values, the product's name whole.
    runtime::DataLayout page;
    page.name = "d_reserved_texts";
    page.columns = {pakomo::layout_column("welcome", "welcome", "char(254)")};
    for (const std::string& name : s.is_reserved_stringtable_names) {
        runtime::TextLayout t;
        t.name = "t_" + name;
        t.text = "?";
        page.texts.push_back(t);
    }
    runtime::registerLayout(page);
    runtime::Ref<pakomo::w_dw_a> window = runtime::create<pakomo::w_dw_a>("w_page");
    auto dw = window->addControl<pakomo::u_dw_a>("dw_1");
    dw->setDataObject("d_reserved_texts");
    window->open();
    s.fnv_fill_reserved_stringvar_dw(*dw);
    EXPECT_EQ(dw->describe("t_PRODUCTNAME.text"), "Joe's ~'best'");
    EXPECT_EQ(dw->describe("t_PRODUCTVERSION.text"), "1.00.00");
    runtime::destroy(window);
}

}  // namespace

#include "authoring/windows/w_datawindow_zoom.h"
#include "support/WidgetChecks.h"
#include "runtime/data/DataLayout.h"
#include "runtime/ui/Units.h"

#include <QAbstractScrollArea>

namespace {

// A page layout: its full width in the t_width object, and its two bands.
void registerPage(const std::string& name, int width, int detail, int header) {
    runtime::DataLayout page;
    page.name = name;
    page.columns = {pakomo::layout_column("welcome", "welcome", "char(254)")};
    runtime::TextLayout t;
    t.name = "t_width";
    t.width = width;
    page.texts = {t};
    page.bands = {{"header", header}, {"detail", detail}, {"summary", 0}, {"footer", 0}};
    runtime::registerLayout(page);
}

TEST_F(StringVariablesTest, PreviewsFitTheirPageShrinkingOnlyWhatIsTooLarge) {
    // Another window stays open, so that the program goes on after each preview closes.
    runtime::Ref<runtime::Window> owner = runtime::create<runtime::Window>("w_owner");
    owner->open();
    struct Case {
        const char* layout;
        int width, detail, header;
        const char* title;
        const char* zoom;
        int windowW, windowH;  // the layout's size at its zoom, before the margins
    };
    const Case cases[] = {
        {"d_page_fits", 1000, 500, 100, "Welcome", "100", 1000, 600},
        {"d_page_wide", 4846, 600, 100, "Welcome (50% zoomed)", "50", 2423, 350},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        registerPage(c.layout, c.width, c.detail, c.header);
        application().g_str_pass.string[1] = c.layout;
        auto preview = runtime::create<pakomo::w_datawindow_zoom>();
        preview->setTitle("Welcome");
        bool seen = false;
        whenOpen("w_datawindow_zoom", [&](runtime::Window& w) {
            auto& p = dynamic_cast<pakomo::w_datawindow_zoom&>(w);
            seen = true;
            EXPECT_EQ(p.title(), c.title);
            EXPECT_EQ(p.dw_1->describe("datawindow.zoom"), c.zoom);
            EXPECT_EQ(p.dw_1->rowCount(), 1);
            // The window is the page with the margins round it: the page at its zoom fills dw_1,
            // which the window's margins leave their room round. (A window's size here is its
            // inside: the sums windowW + 128 and windowH + 224 + the button's height keep room for
            // a frame as well, which left a strip beside and below the page.)
            auto* area = qobject_cast<QAbstractScrollArea*>(p.dw_1->widget());
            ASSERT_NE(area, nullptr);
            core_test::settle();
            const double zoom = std::stoi(c.zoom) / 100.0;
            const QSize page(static_cast<int>(runtime::units::toPixelsX(c.width) * zoom),
                             static_cast<int>((runtime::units::toPixelsY(c.header) + runtime::units::toPixelsY(c.detail)) * zoom));
            EXPECT_EQ(area->viewport()->size(), page);
            EXPECT_NEAR(page.width(), runtime::units::toPixelsX(c.windowW), 1);
            EXPECT_NEAR(page.height(), runtime::units::toPixelsY(c.windowH), 1);
            EXPECT_NEAR(runtime::units::toPixelsX(p.width()) - p.dw_1->widget()->width(),
                        runtime::units::toPixelsX(pakomo::w_datawindow_zoom::ii_marge), 1);
            EXPECT_EQ(runtime::units::toPixelsY(p.height()) - p.dw_1->widget()->height(),
                      runtime::units::toPixelsY(p.cb_1->height() + pakomo::w_datawindow_zoom::ii_marge));
            EXPECT_FALSE(p.cb_2->visible());
            EXPECT_EQ(testing_support::clippedTexts(p.widget()), std::vector<std::string>{});
            EXPECT_EQ(testing_support::accessKeyClashes(p.widget()), std::vector<std::string>{});
            p.cb_1->click();
        });
        preview->open();
        core_test::settle();
        EXPECT_TRUE(seen);
    }
    runtime::destroy(owner);  // closing the last window would end the program for later tests
}

TEST_F(StringVariablesTest, InstructionTextsExpandAndEmptyOnesGetTheDefault) {
    const std::string defaultText =
        "<Text with instructions for the user. You can enter the exact text in one of the following Wizard-dialogs.>";
    auto preview = runtime::create<pakomo::w_datawindow_zoom>();
    EXPECT_EQ(preview->fw_get_toptext(Value()), defaultText);
    EXPECT_EQ(preview->fw_get_toptext(Value("")), defaultText);
    EXPECT_EQ(preview->fw_get_toptext(Value("   ")), defaultText);
    EXPECT_EQ(preview->fw_get_toptext(Value("  Install ^PRODUCTNAME^ with ^B^  ")), "Install Hello with x");
    runtime::destroy(preview);
}

}  // namespace

#include "standard/u_dw_a.h"
#include "standard/w_dw_a.h"

namespace {

TEST_F(StringVariablesTest, ThePickersListHoldsOwnThenReservedThenComponentVariables) {
    auto list = runtime::create<runtime::DataStore>();
    list->setDataObject("d_choose_stringvar");
    service().fnv_fill_stringvar_ds(*list);
    std::vector<std::string> names;
    for (long r = 1; r <= list->rowCount(); ++r) names.push_back(list->getItemString(r, "name"));
    EXPECT_EQ(names, (std::vector<std::string>{"B", "ABC", "low", "X", "A", "B2", "LONE", "PATH_NONE", "EMPTY",
                                               "PRODUCTNAME", "PRODUCTVERSION", "WINDOWSDIR", "WINDOWSSYSTEMDIR",
                                               "WINDOWSDRIVE", "SETUPPATH", "PROGRAMFILESDIR", "PATH_MAIN"}));
    EXPECT_EQ(list->getItemString(10, "value"), "Hello");
    EXPECT_EQ(list->getItemString(17, "value"), "^SETUPPATH^\\Main");  // raw, not expanded
    runtime::destroy(list);
}

TEST_F(StringVariablesTest, ATypedNameIsKeptUniqueAndClearOfTheReservedNames) {
    runtime::Ref<pakomo::w_dw_a> window = runtime::create<pakomo::w_dw_a>("w_strings");
    auto dw = window->addControl<pakomo::u_dw_a>("dw_1");
    dw->resize(2000, 800);
    dw->setDataObject("d_choose_stringvar");
    window->open();
    const std::string long32(32, 'L');
    struct Case {
        std::vector<std::string> others;  // the names of the other rows
        std::string typed, expected;      // expected "": the edit text is left alone
    };
    const std::vector<Case> cases = {
        {{}, "PRODUCTNAME", "_PRODUCTNAME"},
        {{}, "productname", ""},
        {{"ABC"}, "ABC", "_ABC"},
        {{"ABC", "_ABC"}, "ABC", "__ABC"},
        {{"abc"}, "ABC", ""},
        {{"ABC   "}, "ABC", "_ABC"},
        {{"XYZ"}, "  NEW  ", ""},
        {{long32}, long32, "_" + long32.substr(0, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dw->store().reset();
        const long edited = dw->store().insertRow(0);
        for (const std::string& name : c.others) dw->store().setItem(dw->store().insertRow(0), "name", Value(name));
        dw->store().setItem(edited, "name", Value(c.typed));  // the row itself never clashes
        dw->setRow(edited);
        dw->setColumn("name");
        ASSERT_EQ(dw->setEditText("untouched"), 1);
        service().fnv_check_duplicate_stringtable_names(*dw, edited, Value(c.typed));
        EXPECT_EQ(dw->getText(), c.expected.empty() ? "untouched" : c.expected);
    }
    runtime::destroy(window);
}

}  // namespace

#include "authoring/menus/m_popups.h"
#include "authoring/windows/w_choose_stringvar.h"
#include "runtime/services/System.h"
#include "standard/u_sle_a.h"
#include "standard/w_a.h"
#include "runtime/ui/Units.h"
#include "support/TestEnvironment.h"
#include "support/WidgetChecks.h"
#include <QFontMetrics>
#include <filesystem>

namespace {

class PickerTest : public StringVariablesTest {
protected:
    void SetUp() override {
        StringVariablesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The editing window stays open, so that the program goes on after each picker closes.
        editor = runtime::create<pakomo::w_a>("w_editor");
        sle = editor->addControl<pakomo::u_sle_a>("sle_1");
        // Wide enough for the references pasted: a field that cuts a paste says so in a box of
        // its own, which these tests do not look at.
        editor->resize(2400, 400);
        sle->resize(2000, 89);
        editor->open();
        core_test::settle();
    }
    void TearDown() override {
        // Destroyed, not closed: closing the program's last window would end the program for the
        // tests that follow in this process.
        if (editor) runtime::destroy(editor);
        StringVariablesTest::TearDown();
    }
    // Opens the picker, acts in it once it is shown; answers the name handed back, or "(none)".
    std::string pick(std::function<void(pakomo::w_choose_stringvar&)> act) {
        application().g_str_pass.string[1] = "(none)";
        whenOpen("w_choose_stringvar", [&](runtime::Window& w) { act(dynamic_cast<pakomo::w_choose_stringvar&>(w)); });
        auto picker = runtime::createByName("w_choose_stringvar").as<runtime::Window>();
        picker->open();
        core_test::settle();
        return application().g_str_pass.string.get(1);
    }
    static std::vector<Value> rowArgs(long row) { return {Value(5), Value(5), Value(row)}; }
    runtime::Ref<pakomo::w_a> editor;
    runtime::Ref<pakomo::u_sle_a> sle;
};

TEST_F(PickerTest, PastesTheRowLastClickedOrTheFirstAndCancelKeepsThePreviousName) {
    EXPECT_EQ(pick([](auto& w) {
                  EXPECT_EQ(w.title(), "Stringconstants");
                  EXPECT_EQ(w.dw_1->rowCount(), 17);
                  EXPECT_EQ(w.dw_1->getSelectedRow(0), 1);
                  // Every name shows whole in its column, the longest reserved one too.
                  const QFontMetrics fm(w.dw_1->widget()->font());
                  const int column = runtime::units::toPixelsX(
                      std::stoi(w.dw_1->describe("name.width")));
                  for (long r = 1; r <= w.dw_1->rowCount(); ++r)
                      EXPECT_LE(fm.horizontalAdvance(QString::fromStdString(w.dw_1->store().getItemString(r, "name"))) + 8,
                                column)
                          << w.dw_1->store().getItemString(r, "name");
                  EXPECT_LE(fm.horizontalAdvance("WINDOWSSYSTEMDIR") + 8, column);
                  EXPECT_EQ(testing_support::accessKeyClashes(w.widget()), std::vector<std::string>{});
                  std::filesystem::path folder = testing_support::artefactFolder("authoring");
                  std::filesystem::create_directories(folder);
                  w.widget()->grab().save(QString::fromStdString((folder / "w_choose_stringvar.png").string()));
                  w.cb_1->click();
              }),
              "B");
    EXPECT_EQ(application().g_str_pass.button_clicked, 1);
    EXPECT_EQ(pick([](auto& w) {
                  w.dw_1->trigger("clicked", rowArgs(17));
                  w.dw_1->trigger("clicked", rowArgs(0));  // outside the rows: the choice stays
                  EXPECT_EQ(w.dw_1->getSelectedRow(0), 17);
                  EXPECT_EQ(w.dw_1->getSelectedRow(17), 0);
                  w.cb_1->click();
              }),
              "PATH_MAIN");
    EXPECT_EQ(pick([](auto& w) { w.dw_1->trigger("doubleclicked", rowArgs(2)); }), "ABC");
    EXPECT_EQ(application().g_str_pass.button_clicked, 1);
    EXPECT_EQ(pick([](auto& w) { w.cb_2->click(); }), "(none)");
    EXPECT_EQ(application().g_str_pass.button_clicked, 2);
}

// Its Help button opens the picker's own topic and leaves the picker open for its choice.
TEST_F(PickerTest, HelpOpensItsTopic) {
    takeHelp();
    EXPECT_EQ(pick([](auto& w) {
                  EXPECT_EQ(w.cb_3->text(), "&Help");
                  w.cb_3->click();
                  core_test::settle();
                  EXPECT_TRUE(w.isOpen());
                  w.cb_2->click();
              }),
              "(none)");
    const std::vector<runtime::HelpRequest> help = takeHelp();
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].command, runtime::HelpCommand::Topic);
    EXPECT_EQ(help[0].topic, 15);
}

// A component name of 32 characters gives the longest name the service makes: the picker holds
// it whole, shows it whole and pastes its full reference.
TEST_F(PickerTest, TheLongestComponentPathNameIsShownAndPastedWhole) {
    const std::string component = "Wide Mammoth Workshop Components";
    ASSERT_EQ(component.size(), 32u);
    executeSql({"INSERT INTO PROGGRP (ID, PRODID, NAME, INSTALLPTH, PROGGRPID, REQPROGID) VALUES (2, 1, " +
                authoring_test::sqlText(component) + ", 'C:\\W', 0, 0)"});
    service().fnv_retrieve_proggrp_stringtable(1);
    const std::string name = "PATH_WIDE MAMMOTH WORKSHOP COMPONENTS";
    sle->setText("");
    sle->setFocus();
    sle->trigger("getfocus");
    core_test::settle();
    auto popups = runtime::create<pakomo::m_popups>();
    popups->fm_set_parent(runtime::Ref<runtime::Object>(editor));
    whenOpen("w_choose_stringvar", [&](runtime::Window& w) {
        auto& p = dynamic_cast<pakomo::w_choose_stringvar&>(w);
        long row = 0;
        for (long r = 1; r <= p.dw_1->rowCount(); ++r)
            if (p.dw_1->store().getItemString(r, "name") == name) row = r;
        ASSERT_GT(row, 0) << "no row for the component";
        EXPECT_EQ(p.dw_1->store().getItemString(row, "value"), "C:\\W");
        const QFontMetrics fm(p.dw_1->widget()->font());
        EXPECT_LE(fm.horizontalAdvance(QString::fromStdString(name)) + 8,
                  runtime::units::toPixelsX(std::stoi(p.dw_1->describe("name.width"))));
        EXPECT_EQ(testing_support::clippedTexts(p.widget()), std::vector<std::string>{});
        std::filesystem::path folder = testing_support::artefactFolder("authoring");
        std::filesystem::create_directories(folder);
        p.widget()->grab().save(QString::fromStdString((folder / "w_choose_stringvar_long_name.png").string()));
        p.dw_1->trigger("doubleclicked", {Value(5), Value(5), Value(row)});
    });
    popups->fm_get_stringvar();
    core_test::settle();
    EXPECT_EQ(runtime::clipboardText(), "^" + name + "^");
    runtime::destroy(popups);
}

TEST_F(PickerTest, TheContextMenusEntryPutsTheChosenReferenceOnTheClipboard) {
    sle->setText("Folder: ");
    sle->setFocus();
    sle->trigger("getfocus");  // the field tells its window, as a click into it does
    core_test::settle();
    auto popups = runtime::create<pakomo::m_popups>();
    popups->fm_set_parent(runtime::Ref<runtime::Object>(editor));
    whenOpen("w_choose_stringvar", [](runtime::Window& w) {
        auto& p = dynamic_cast<pakomo::w_choose_stringvar&>(w);
        p.dw_1->trigger("doubleclicked", {Value(5), Value(5), Value(15)});  // SETUPPATH
    });
    popups->fm_get_stringvar();
    core_test::settle();
    EXPECT_EQ(runtime::clipboardText(), "^SETUPPATH^");
    runtime::destroy(popups);
}

}  // namespace
