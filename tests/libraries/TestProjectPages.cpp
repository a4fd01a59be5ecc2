// The project window's pages of Setup: every text and switch typed there is saved with the
// product's one commit, built into the setup information and read back by Setup's reader as
// typed; a product without a page's row gets one; the previews open over what is typed.
#include <functional>
#include <string>

#include "ProjectTabFixture.h"
#include "authoring/windows/w_datawindow_zoom.h"
#include "libraries/preview/preview_library.h"
#include "libraries/project/uo_project_pages.h"
#include "libraries/project/uo_project_strings.h"
#include "support/runtime/UiDoubles.h"

namespace {

using editing_test::ProjectTabFixture;
using pakomo::uo_project_pages;

// Fixture for the pages pane. SetUp registers the preview library and creates the win32 api
// object, inserts product 1's rows with everyTable(1), writes a machine file, and only then opens
// the frame and the window. The pages therefore read those rows when they open.
class ProjectPagesTest : public ProjectTabFixture<uo_project_pages> {
protected:
    ProjectPagesTest() : ProjectTabFixture("uo_pages", false) {}
    // When the base SetUp skipped the test or failed fatally, the steps below do not run, so tests
    // start only on a fully prepared fixture.
    void SetUp() override {
        EditingFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        pakomo::register_preview_library();
        application().gnv_win32api = runtime::createByName("nv_winapi");
        executeSql(everyTable(1));
        writeMachineFile("C:\\src\\read me.txt");
        openFrame();
        open();
    }
    // Windows are closed before the api object is destroyed. The object is destroyed only if it
    // exists, since a skipped SetUp returns before creating it.
    void TearDown() override {
        closeWindows();
        if (application().gnv_win32api) runtime::destroy(application().gnv_win32api);
        EditingFixture::TearDown();
    }
};

// A field, what is typed into it and where Setup's reader finds it.
struct FieldCase {
    // The name that pane->fu_field looks up.
    const char* field;  // TABLE.COLUMN
    // Compared as text with what read returns, so switches and the readme mode are compared as the
    // strings "1" and "0".
    const char* typed;  // a text, or "1"/"0" for a switch, or the readme mode
    // Turns a built SetupInfo into the string that should equal typed.
    std::function<std::string(const setup::SetupInfo&)> read;
};

// Picks the input by control type. A checkbox is checked only for "1". A drop-down list selects
// item value + 1, because the typed mode counts from 0 and the list's items from 1: "1" selects
// item 2. Any other control gets the value as its text.
void enter(runtime::Control& c, const std::string& value) {
    if (auto* box = dynamic_cast<runtime::CheckBox*>(&c))
        box->setChecked(value == "1");
    else if (auto* list = dynamic_cast<runtime::DropDownListBox*>(&c))
        list->selectItem(std::stoi(value) + 1);
    else
        c.setText(value);
}

// Every field is typed, then saved once, built, and reopened. Each typed value must first differ
// from the built one, so a pass cannot come from data that was already there.
TEST_P(ProjectPagesTest, EveryFieldIsSavedBuiltAndReadBackAsTyped) {
    // Turns numeric SetupInfo members into text, so switch cases compare like text cases.
    auto n = [](uint32_t v) { return std::to_string(v); };
    const FieldCase cases[] = {
        // everyTable(1) holds the opposite of each switch typed here.
        {"WINDOWS.WELCOME", "0", [&](const setup::SetupInfo& i) { return n(i.wizard.welcome); }},
        {"WINDOWS.LICENSE", "0", [&](const setup::SetupInfo& i) { return n(i.wizard.license); }},
        {"WINDOWS.USERINFO", "1", [&](const setup::SetupInfo& i) { return n(i.wizard.userInformation); }},
        {"WINDOWS.FINISHED", "0", [&](const setup::SetupInfo& i) { return n(i.wizard.finished); }},
        {"WINDOWS.PROGGROUP", "0", [&](const setup::SetupInfo& i) { return n(i.wizard.programGroup); }},
        {"WWELCOME.PROTECT", "0", [&](const setup::SetupInfo& i) { return n(i.welcome.protectionWarning); }},
        {"WLICAGR.LICTEXT", "Use ^NAME^ kindly.\nThat is all.",
         [](const setup::SetupInfo& i) { return i.license.text; }},
        {"WUSER.REGKEY", "Maker\\^NAME^", [](const setup::SetupInfo& i) { return i.user.key; }},
        {"WUSER.PAGETEXT", "Who uses ^NAME^?", [](const setup::SetupInfo& i) { return i.user.text; }},
        {"WCREGRP.GROUPNAME", "Tools ^NAME^",
         [](const setup::SetupInfo& i) { return i.programGroup.defaultGroup; }},
        {"WCREGRP.PAGETEXT", "Pick a group.", [](const setup::SetupInfo& i) { return i.programGroup.text; }},
        {"WFINISH.FINALTEXT", "Finished ^NAME^.", [](const setup::SetupInfo& i) { return i.finished.text; }},
        {"WFINISH.RESTART", "0", [&](const setup::SetupInfo& i) { return n(i.finished.restartOffered); }},
        {"WFINISH.CHOICE1", "Now, please", [](const setup::SetupInfo& i) { return i.finished.firstChoice; }},
        {"WFINISH.CHOICE2", "Not now", [](const setup::SetupInfo& i) { return i.finished.secondChoice; }},
        {"README.READMEMODE", "1", [&](const setup::SetupInfo& i) { return n(i.readme.mode); }},
        {"README.CHECKTEXT", "Read it", [](const setup::SetupInfo& i) { return i.readme.checkBoxText; }},
        {"PROGRESS.PROGTEXT", "Copying ^NAME^", [](const setup::SetupInfo& i) { return i.progress.text; }},
        {"PROGRESS.SHOWFILE", "0", [&](const setup::SetupInfo& i) { return n(i.progress.showFileName); }},
        {"WMAIN.TITLE", "^NAME^ setup", [](const setup::SetupInfo& i) { return i.mainWindow.title; }},
    };
    // Built from the rows as SetUp left them, before any typing.
    const setup::SetupInfo before = built();
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.field);
        runtime::Control* field = pane->fu_field(c.field);
        ASSERT_NE(field, nullptr);
        EXPECT_NE(c.read(before), c.typed) << "the test types what is there already";
        enter(*field, c.typed);
    }
    // Typing alone marks the window modified, and a successful save clears the mark.
    EXPECT_TRUE(project->fw_is_modified());
    ASSERT_TRUE(project->fw_save());
    EXPECT_FALSE(project->fw_is_modified());
    const setup::SetupInfo after = built();
    // Reading the build after the save shows each value went through the commit and Setup's reader
    // unchanged.
    for (const FieldCase& c : cases) EXPECT_EQ(c.read(after), c.typed) << c.field;

    // Opened again, the window shows what was saved.
    runtime::destroy(project);
    open();
    for (const FieldCase& c : cases) {
        runtime::Control* field = pane->fu_field(c.field);
        if (auto* box = dynamic_cast<runtime::CheckBox*>(field)) {
            EXPECT_EQ(box->checked(), std::string(c.typed) == "1") << c.field;
        } else if (!dynamic_cast<runtime::DropDownListBox*>(field)) {
            EXPECT_EQ(field->text(), c.typed) << c.field;
        }
    }
}

// The WUSER row is deleted and committed before the window opens, so the page starts with no row
// and an empty text. Saving must insert exactly one row for product 1.
TEST_P(ProjectPagesTest, APageTableWithoutTheProductsRowGetsOneWhenSaved) {
    runtime::destroy(project);
    executeSql({"DELETE FROM WUSER WHERE PRODID = 1"});
    // A zero return from commit means the deletion is stored before open() reads the tables.
    ASSERT_EQ(application().sqlca.commit(), 0);
    open();
    EXPECT_EQ(pane->fu_field("WUSER.PAGETEXT")->text(), "");
    pane->fu_field("WUSER.PAGETEXT")->setText("New text");
    ASSERT_TRUE(project->fw_save());
    EXPECT_EQ(count("WUSER WHERE PRODID = 1"), 1);
    EXPECT_EQ(built().user.text, "New text");
}

// An empty product name makes fw_save refuse. The one message box shown takes the queued answer 1,
// and the built license text is still the one stored before the edit.
TEST_P(ProjectPagesTest, UnsavedEditsAreGoneAfterARefusedSaveIsRolledBack) {
    pane->fu_field("WLICAGR.LICTEXT")->setText("Changed");
    project->sle_prodname->setText("");  // the save is refused before anything is written
    boxes.answer(1);
    EXPECT_FALSE(project->fw_save());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(built().license.text, "Licence");
}

// The texts that become names are refused by Save with their fields' rules: the page that holds
// one shows, with the focus in it; nothing is written. The default group is Setup's only while
// its page is shown.
TEST_P(ProjectPagesTest, SaveRefusesANameSetupCannotMakeShowingItsField) {
    // message is compared whole with the last message box text.
    struct Case {
        const char* field;
        const char* typed;
        bool groupPage;
        std::string message;  // "" when it is saved
    };
    const Case cases[] = {
        {"WUSER.REGKEY", "Maker\\\\Tool", true,
         "The field \"Registry key\" holds an empty key name (two backslashes in a row)."},
        {"WCREGRP.GROUPNAME", "A:B", true,
         "The field \"Default group\" names a drive; a program group is a folder of the Start menu."},
        {"WCREGRP.GROUPNAME", "Tools\\CON", true,
         "The field \"Default group\" has the level \"CON\" that is the device name CON, which Windows does "
         "not allow."},
        {"WCREGRP.GROUPNAME", "A:B", false, ""},
    };
    // Each refused case ends by typing "Key" or "Group" back, so the next case starts from a name
    // that saves. The last case saves "A:B" because the group page is off.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        // The program group switch decides whether the default group name is checked at all.
        dynamic_cast<runtime::CheckBox&>(*pane->fu_field("WINDOWS.PROGGROUP")).setChecked(c.groupPage);
        runtime::Control* field = pane->fu_field(c.field);
        field->setText(c.typed);
        // Page 0 is shown first, so the visible field after the refusal shows that Save switched
        // to the field's page.
        pane->fu_show_page(0);
        if (c.message.empty()) {
            EXPECT_TRUE(project->fw_save());
            continue;
        }
        boxes.answer(1);
        EXPECT_FALSE(project->fw_save());
        // No queued answer is left, so exactly the queued message box was shown.
        ASSERT_EQ(boxes.unansweredCount(), 0u);
        EXPECT_EQ(boxes.shown().back().text, c.message);
        EXPECT_TRUE(field->visible()) << "its page shows";
        EXPECT_EQ(project->tab_panes->selectedTab(), project->tab_panes->indexOf(*pane));
        // The stored values are still 'Key' and 'Group', so the refused save wrote nothing.
        EXPECT_EQ(count("WUSER WHERE PRODID = 1 AND REGKEY = 'Key'"), 1);
        EXPECT_EQ(count("WCREGRP WHERE PRODID = 1 AND GROUPNAME = 'Group'"), 1);
        field->setText(std::string(c.field) == "WUSER.REGKEY" ? "Key" : "Group");
    }
}

// Each page opens its preview over what is typed, the product's name included.
TEST_P(ProjectPagesTest, EachPagesPreviewShowsWhatIsTyped) {
    // The product name is typed but not saved; the welcome preview must still show it.
    project->sle_prodname->setText("Typed");
    // Each row gives a page index, the preview window, the field typed into ("" for the welcome
    // page, whose heading shows the product name) and the preview object whose text is read.
    const struct {
        int page;
        const char* window;
        const char* field;
        const char* object;
    } pages[] = {{0, "w_wwelcome_preview", "", "t_heading"},
                 {1, "w_licagr_preview", "WLICAGR.LICTEXT", "t_lictext"},
                 {2, "w_userinfo_preview", "WUSER.PAGETEXT", "t_pagetext"},
                 {3, "w_cregrp_preview", "WCREGRP.PAGETEXT", "t_pagetext"},
                 {4, "w_finished_preview", "WFINISH.FINALTEXT", "t_finaltext"},
                 {7, "w_wmain_preview", "WMAIN.TITLE", "t_caption"}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.window);
        if (*p.field) pane->fu_field(p.field)->setText("Shown ^NAME^");
        // The list counts items from 1, so page p is item p + 1. Firing selectionchanged runs the
        // page switch as a user's choice would.
        pane->ddlb_page->selectItem(p.page + 1);
        pane->ddlb_page->trigger("selectionchanged", {p.page + 1});
        EXPECT_TRUE(pane->cb_preview->enabled());
        std::string shown;
        bool seen = false;
        // The handler is registered before the click that opens the preview. It reads the text,
        // then clicks cb_1, so the click below returns and the loop goes on.
        runtime::whenWindowOpen(p.window, [&](runtime::Window& w) {
            seen = true;
            auto& z = dynamic_cast<pakomo::w_datawindow_zoom&>(w);
            shown = z.dw_1->describe(std::string(p.object) + ".text");
            z.cb_1->trigger("clicked");
        });
        pane->cb_preview->trigger("clicked");
        ASSERT_TRUE(seen);
        // "Shown ^NAME^" should show "Shown value", since the saved NAME variable expands to
        // "value". The welcome heading should show "Typed", the unsaved product name.
        EXPECT_NE(shown.find(*p.field ? "Shown value" : "Typed"), std::string::npos) << shown;
    }
    // Readme and progress have no preview.
    pane->fu_show_page(5);
    EXPECT_FALSE(pane->cb_preview->enabled());
    pane->fu_show_page(4);
    screenshot(pane->widget(), "project-pages-finished");
}

// A preview expands what the window holds typed and not yet saved: a variable's new value, a new
// variable and the destination folder, the text being typed into the variables included; the
// saved values come back for the next expansion.
TEST_P(ProjectPagesTest, APreviewExpandsTheVariablesAndFolderAsTyped) {
    // The destination folder uses ^PRODUCTNAME^, so it expands with the typed name to
    // C:\Apps\Typed.
    project->sle_prodname->setText("Typed");
    project->sle_basepath->setText("C:\\Apps\\^PRODUCTNAME^");
    pakomo::uo_project_strings* strings = nullptr;
    // Finds the strings pane among the window's panes; if several matched, the last would be kept.
    for (auto& p : project->i_panes)
        if (auto* s = dynamic_cast<pakomo::uo_project_strings*>(p.get())) strings = s;
    ASSERT_NE(strings, nullptr);
    runtime::DataWindow& list = *strings->dw_strings;
    // One saved variable row, NAME, before anything is changed.
    ASSERT_EQ(list.rowCount(), 1);
    // The value changes only in the list's store; nothing is saved.
    list.store().setItem(1, "stringvar_value", runtime::Value("new value"));
    const long added = list.store().insertRow(0);
    list.store().setItem(added, "name", runtime::Value("MAKER"));
    list.setRow(added);
    list.setColumn("stringvar_value");
    // The text stays in the edit control without being accepted into the row, and the preview must
    // still use it.
    list.setText("Maker Ltd");  // being typed: not yet taken by the list
    pane->fu_field("WLICAGR.LICTEXT")->setText("^NAME^ by ^MAKER^ into ^SETUPPATH^");
    // Item 2 is page 1, the license page.
    pane->ddlb_page->selectItem(2);
    pane->ddlb_page->trigger("selectionchanged", {2});
    std::string shown;
    runtime::whenWindowOpen("w_licagr_preview", [&](runtime::Window& w) {
        auto& z = dynamic_cast<pakomo::w_datawindow_zoom&>(w);
        shown = z.dw_1->describe("t_lictext.text");
        z.cb_1->trigger("clicked");
    });
    pane->cb_preview->trigger("clicked");
    // Traced: ^NAME^ gives "new value" from the store, ^MAKER^ gives "Maker Ltd" from the edit
    // text, and ^SETUPPATH^ gives the typed folder with ^PRODUCTNAME^ as "Typed".
    EXPECT_EQ(shown, "new value by Maker Ltd into C:\\Apps\\Typed");
    // After the preview, expansion uses the saved values again: NAME is "value" and the unsaved
    // MAKER stays unexpanded.
    EXPECT_EQ(service().fnv_evaluate_string_as_setup("^NAME^ ^MAKER^"), "value ^MAKER^") << "as saved again";
}

// Runs every test of the suite once for each database system the macro provides.
INSTANTIATE_DATABASE_TEST_SUITE_P(ProjectPagesTest);

}  // namespace
