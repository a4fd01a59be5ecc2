// The project window: opening takes the product into editing (the chooser closes), closing gives
// it back (sheet count down, chooser asked for again); its form saves through the catalogue,
// renaming drops the old settings; unsaved edits are saved, dropped or kept as the user answers.
#include <functional>
#include <string>

#include "EditingFixture.h"
#include "authoring/windows/w_mdi_frame.h"
#include "libraries/project/uo_project_background.h"
#include "libraries/project/uo_project_files.h"
#include "libraries/project/uo_project_pages.h"
#include "libraries/project/uo_project_registry.h"
#include "libraries/project/uo_project_strings.h"
#include "runtime/services/System.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>

namespace {

using editing_test::EditingFixture;
using editing_test::Frame;
using pakomo::w_project;
using runtime::Value;
using authoring_test::kSettingsRoot;
namespace reg = runtime::registry;

class ProjectWindowTest : public EditingFixture {
protected:
    void SetUp() override {
        EditingFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::vector<std::string> sql = everyTable(1);
        sql[0] = productRow(1, "Alpha", "1.00.00", "Empty");
        sql.push_back(productRow(2, "Beta", "2", "Pro"));
        executeSql(sql);
        pakomo::nv_create_setup& s = startService();
        ASSERT_EQ(s.fnv_retrieve_product_stringtable(1), 1);
        ASSERT_EQ(settings().fnv_set_compiled(1), 1);
        frame = runtime::create<Frame>();
        frame->open();
        core_test::settle();
        ASSERT_TRUE(application().g_w_frame.isValid());
    }
    void TearDown() override {
        runtime::destroy(frame);
        EditingFixture::TearDown();
    }

    runtime::Ref<w_project> openProject(int16_t id) { return EditingFixture::openProject(*frame, id); }
    std::string text(const std::string& sql) {
        runtime::SqlRow row;
        EXPECT_EQ(application().sqlca.selectInto(sql, {}, row), 0) << application().sqlca.sqlErrText;
        return row.empty() || !row[0] ? std::string("<null>") : *row[0];
    }

    runtime::Ref<Frame> frame;
    const std::string oldKey = kSettingsRoot + "\\Products\\Alpha 1.00.00 Empty";
};

TEST_P(ProjectWindowTest, OpeningTakesTheProductAndClosingGivesItBack) {
    auto chooser = runtime::create<runtime::Window>("w_choose_product");
    chooser->open();
    auto project = openProject(1);
    EXPECT_FALSE(chooser.isValid());  // the service's ue_start_edit closed it
    EXPECT_EQ(frame->fw_number_of_open_sheets(), 1);
    EXPECT_EQ(project->sle_prodname->text(), "Alpha");
    EXPECT_EQ(project->sle_prodvers->text(), "1.00.00");
    EXPECT_EQ(project->sle_label->text(), "Empty");
    EXPECT_EQ(project->sle_basepath->text(), "C:\\App");
    EXPECT_EQ(project->title(), "Project - Alpha 1.00.00 Empty");
    EXPECT_EQ(service().ids_stringtable->rowCount(), 1);  // the product's string variables are loaded
    expectHelpTopic(*project, w_project::help_topic);
    screenshot(frame->mainWidget(), "project_window");

    project->cb_close->click();
    core_test::settle();
    EXPECT_FALSE(project.isValid());
    EXPECT_EQ(frame->fw_number_of_open_sheets(), 0);
    EXPECT_EQ(application().gi_prod_id, 0);
    EXPECT_EQ(frame->opened, std::vector<std::string>{"choose_product"});
}

TEST_P(ProjectWindowTest, SaveWritesTheRowAndDropsTheOldSettingsOnARename) {
    auto project = openProject(1);
    project->sle_basepath->setText("C:\\Apps\\Alpha");
    project->cb_save->click();
    application().sqlca.rollback();  // committed: nothing to take back
    EXPECT_EQ(text("SELECT BASEPATH FROM PRODUCT WHERE ID = 1"), "C:\\Apps\\Alpha");
    EXPECT_TRUE(reg::getNumber(oldKey, "UpToDate"));  // the full name is the same

    project->sle_prodvers->setText("1.10");
    project->cb_save->click();
    application().sqlca.rollback();
    EXPECT_EQ(text("SELECT PRODVERS FROM PRODUCT WHERE ID = 1"), "1.10");
    EXPECT_FALSE(reg::getNumber(oldKey, "UpToDate"));
    EXPECT_EQ(service().fnv_get_fullprodname(), "Alpha 1.10 Empty");
    EXPECT_EQ(project->title(), "Project - Alpha 1.10 Empty");
    EXPECT_FALSE(project->fw_is_modified());
    EXPECT_EQ(text("SELECT PRODNAME FROM PRODUCT WHERE ID = 2"), "Beta");
    project->close();
}

// Whatever tab a change is saved from, the built product is "not built" afterwards, so that Test
// offers to build first; a save with nothing changed leaves it built.
TEST_P(ProjectWindowTest, EverySavedChangeMakesTheProductNotBuiltAndNoChangeKeepsItBuilt) {
    auto project = openProject(1);
    ASSERT_TRUE(project.isValid());
    auto pane = [&project](const char* name) { return project->findControl(name); };
    auto* files = dynamic_cast<pakomo::uo_project_files*>(pane("uo_files"));
    auto* strings = dynamic_cast<pakomo::uo_project_strings*>(pane("uo_strings"));
    auto* registry = dynamic_cast<pakomo::uo_project_registry*>(pane("uo_registry"));
    auto* pages = dynamic_cast<pakomo::uo_project_pages*>(pane("uo_pages"));
    auto* background = dynamic_cast<pakomo::uo_project_background*>(pane("uo_background"));
    ASSERT_TRUE(files && strings && registry && pages && background);
    struct Case {
        const char* tab;
        std::function<void()> edit;
    };
    const std::vector<Case> cases = {
        {"nothing", nullptr},
        {"product", [&] { project->sle_basepath->setText("C:\\Apps"); }},
        {"components and files", [&] { files->ids_proggrp->setItem(1, "installpth", Value("^SETUPPATH^\\Sub")); }},
        {"string variables", [&] { strings->dw_strings->store().setItem(1, "stringvar_value", Value("other")); }},
        {"registry entries", [&] { registry->dw_regkeys->store().setItem(1, "stringvar_regdata", Value("E")); }},
        {"Setup's pages", [&] { pages->fu_field("WLICAGR.LICTEXT")->setText("Other licence"); }},
        {"background", [&] { background->fu_set_position(1, 2500, 4000); }},
        {"nothing again", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        ASSERT_EQ(settings().fnv_set_compiled(1), 1);
        if (c.edit) c.edit();
        EXPECT_EQ(project->fw_is_modified(), c.edit != nullptr);
        ASSERT_TRUE(project->fw_save());
        EXPECT_EQ(reg::getNumber(oldKey, "UpToDate"), c.edit ? 0u : 1u);
        if (c.edit) {
            EXPECT_FALSE(service().fnv_get_compiled());
        }
    }
    application().sqlca.rollback();  // committed: nothing to take back
    EXPECT_EQ(text("SELECT LICTEXT FROM WLICAGR WHERE PRODID = 1"), "Other licence");
    EXPECT_EQ(text("SELECT XPOS || ',' || YPOS FROM MAINTEXT WHERE PRODID = 1"), "2500,4000");
    EXPECT_EQ(text("SELECT REGDATA FROM REGKEYS WHERE PRODID = 1"), "E");
    project->close();
}

// The chooser loads the product it shows into the service, which may be another one by the time
// the window saves: the window's save still renames and marks its own product.
TEST_P(ProjectWindowTest, SaveMarksItsOwnProductWhateverTheServiceHeld) {
    const std::string otherKey = kSettingsRoot + "\\Products\\Beta 2 Pro";
    ASSERT_EQ(service().fnv_retrieve_product_stringtable(2), 1);
    ASSERT_EQ(settings().fnv_set_compiled(1), 1);
    ASSERT_EQ(service().fnv_retrieve_product_stringtable(1), 1);
    auto project = openProject(1);
    ASSERT_EQ(service().fnv_retrieve_product_stringtable(2), 1);  // as the chooser does
    application().gi_prod_id = 2;
    project->sle_basepath->setText("C:\\Apps");
    ASSERT_TRUE(project->fw_save());
    EXPECT_EQ(reg::getNumber(oldKey, "UpToDate"), 0u);
    EXPECT_EQ(reg::getNumber(otherKey, "UpToDate"), 1u);
    project->sle_prodname->setText("Gamma");
    ASSERT_TRUE(project->fw_save());
    EXPECT_FALSE(reg::getNumber(oldKey, "UpToDate"));
    EXPECT_EQ(reg::getNumber(otherKey, "UpToDate"), 1u);
    application().sqlca.rollback();
    EXPECT_EQ(text("SELECT PRODNAME FROM PRODUCT WHERE ID = 2"), "Beta");
    EXPECT_EQ(text("SELECT PRODNAME FROM PRODUCT WHERE ID = 1"), "Gamma");
    project->close();
}

TEST_P(ProjectWindowTest, SaveRefusesAnEmptyNameAndAnotherProductsFullName) {
    auto project = openProject(1);
    for (const auto& [name, vers, label] : {std::tuple{"", "1", "x"}, std::tuple{"BETA", "2", "pro"}}) {
        SCOPED_TRACE(name);
        project->sle_prodname->setText(name);
        project->sle_prodvers->setText(vers);
        project->sle_label->setText(label);
        boxes.answer(1);
        project->cb_save->click();
        ASSERT_EQ(boxes.unansweredCount(), 0u);
        EXPECT_EQ(boxes.shown().back().icon, runtime::MessageIcon::StopSign);
        EXPECT_EQ(text("SELECT PRODNAME || PRODVERS || LABEL FROM PRODUCT WHERE ID = 1"), "Alpha1.00.00Empty");
        EXPECT_TRUE(reg::getNumber(oldKey, "UpToDate"));
    }
    boxes.answer(2);  // No: drop the edits
    project->close();
}

// A rename that the database refuses keeps the old name's settings, where the discs go among
// them, and is told in one message; saved again once the database takes it, the rename drops them.
TEST_P(ProjectWindowTest, ARefusedRenameKeepsTheSettingsAndIsToldOnce) {
    ASSERT_EQ(settings().fnv_set_filedest("C:\\Builds"), 1);
    if (GetParam() == testing_support::DatabaseSystem::SQLite) {
        executeSql({"CREATE TRIGGER refuse BEFORE UPDATE ON PRODUCT BEGIN SELECT RAISE(ABORT, 'refused'); END"});
    } else {
        executeSql({"CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
                    "LANGUAGE plpgsql",
                    "CREATE TRIGGER refuse BEFORE UPDATE ON PRODUCT FOR EACH ROW EXECUTE FUNCTION refuse()"});
    }
    auto project = openProject(1);
    project->sle_prodname->setText("Gamma");
    boxes.answer(1);
    project->cb_save->click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].icon, runtime::MessageIcon::StopSign);
    EXPECT_NE(boxes.shown()[0].text.find("The product could not be saved"), std::string::npos) << boxes.shown()[0].text;
    EXPECT_NE(boxes.shown()[0].text.find("refused"), std::string::npos) << boxes.shown()[0].text;
    EXPECT_EQ(text("SELECT PRODNAME FROM PRODUCT WHERE ID = 1"), "Alpha");
    EXPECT_EQ(reg::getString(oldKey + "\\BuildParms", "FileDestination"), "C:\\Builds");
    EXPECT_EQ(service().fnv_get_fullprodname(), "Alpha 1.00.00 Empty");
    EXPECT_TRUE(project->fw_is_modified());  // the edit stays for another try

    executeSql({"DROP TRIGGER refuse" + std::string(GetParam() == testing_support::DatabaseSystem::SQLite ? "" : " ON PRODUCT")});
    project->cb_save->click();
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(text("SELECT PRODNAME FROM PRODUCT WHERE ID = 1"), "Gamma");
    EXPECT_FALSE(reg::getString(oldKey + "\\BuildParms", "FileDestination"));
    EXPECT_EQ(service().fnv_get_fullprodname(), "Gamma 1.00.00 Empty");
    project->close();
}

TEST_P(ProjectWindowTest, ClosingWithUnsavedEditsDoesWhatTheUserAnswers) {
    struct Case {
        int answer;  // 1 Yes, 2 No, 3 Cancel
        bool closed;
        const char* stored;
    };
    for (const Case c : {Case{3, false, "Alpha"}, Case{2, true, "Alpha"}, Case{1, true, "Omega"}}) {
        SCOPED_TRACE(c.answer);
        auto project = openProject(1);
        project->sle_prodname->setText("Omega");
        boxes.answer(c.answer);
        project->cb_close->click();
        core_test::settle();
        ASSERT_EQ(boxes.unansweredCount(), 0u);
        EXPECT_EQ(boxes.shown().back().buttons, runtime::MessageButtons::YesNoCancel);
        EXPECT_EQ(!project.isValid(), c.closed);
        EXPECT_EQ(frame->fw_number_of_open_sheets(), c.closed ? 0 : 1);
        application().sqlca.rollback();
        EXPECT_EQ(text("SELECT PRODNAME FROM PRODUCT WHERE ID = 1"), c.stored);
        if (project) {
            project->sle_prodname->setText("Alpha");
            project->close();
            core_test::settle();
        }
        EXPECT_FALSE(project.isValid());
        frame->opened.clear();
    }
}

// The status bar tells how the product was left, by its saved name and built state, whatever
// product the service held meanwhile; a close that was cancelled leaves the window's own word.
TEST_P(ProjectWindowTest, TheStatusBarTellsHowTheProductWasLeftAtClose) {
    settings().fnv_set_filedest("C:\\Out");
    writeMachineFile("C:\\Out\\Alpha 1.00.00 Empty\\Disc1\\Setup.exe");
    struct Case {
        const char* label;  // typed before the close; nullptr: nothing edited
        int answer;         // 1 Yes, 2 No, 3 Cancel
        const char* status;
    };
    const Case cases[] = {
        {nullptr, 0, "\"Alpha 1.00.00 Empty\" is closed."},
        {"Gold", 3, "\"Alpha 1.00.00 Empty\" is open for editing."},
        {"Gold", 2, "\"Alpha 1.00.00 Empty\" is closed; its changes are not saved."},
        {"Gold", 1, "\"Alpha 1.00.00 Gold\" is closed. Build it before a test."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        auto project = openProject(1);
        ASSERT_TRUE(project.isValid());
        EXPECT_EQ(frame->statusText(), "\"Alpha 1.00.00 Empty\" is open for editing.");
        ASSERT_EQ(service().fnv_retrieve_product_stringtable(2), 1);  // as the chooser does
        if (c.label) project->sle_label->setText(c.label);
        if (c.answer) boxes.answer(c.answer);
        project->cb_close->click();
        core_test::settle();
        ASSERT_EQ(boxes.unansweredCount(), 0u);
        EXPECT_EQ(frame->statusText(), c.status);
        if (project) {
            project->sle_label->setText("Empty");
            project->close();
            core_test::settle();
        }
        frame->opened.clear();
    }
}

// Every control shown on `holder` lies inside `area` (nothing clipped, nothing off the window).
void expectInside(QWidget* area, const runtime::VisualObject& holder) {
    for (const runtime::Ref<runtime::Control>& c : holder.controls()) {
        QWidget* w = c ? c->widget() : nullptr;
        if (!w || !w->isVisible()) continue;
        const QRect placed(w->mapTo(area, QPoint(0, 0)), w->size());
        EXPECT_TRUE(area->rect().contains(placed))
            << c->name() << " at " << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height()
            << " outside " << area->width() << "x" << area->height();
        expectInside(area, *c);
    }
}

// At the frame's own size and with the frame enlarged, the window fills the frame's client area,
// Save and Close stand beside the tabs, every pane has a heading and shows all it holds, and the
// panes grow with the frame.
TEST_P(ProjectWindowTest, FitsTheFrameAtItsOwnSizeAndGrowsWithIt) {
    auto project = openProject(1);
    ASSERT_TRUE(project.isValid());
    EXPECT_EQ(project->windowState(), 2);
    QWidget* client = project->clientWidget();
    QWidget* area = frame->mdiArea()->viewport();
    auto checkEveryTab = [&](const std::string& size) {
        EXPECT_GE(client->width(), area->width() - 4);
        EXPECT_GE(client->height(), area->height() - 4);
        for (int t = 1; t <= project->tab_panes->pageCount(); ++t) {
            SCOPED_TRACE(size + " " + project->tab_panes->tabText(t));
            project->tab_panes->selectTab(t);
            core_test::settle();
            expectInside(client, *project);
            expectInside(area, *project);
            // The value column takes what the name leaves of the list, less a scroll bar.
            if (auto* strings = dynamic_cast<pakomo::uo_project_strings*>(project->tab_panes->page(t))) {
                runtime::DataWindow& dw = *strings->dw_strings;
                const int columns = std::stoi(dw.describe("name.width")) + std::stoi(dw.describe("stringvar_value.width"));
                EXPECT_GT(runtime::units::toPixelsX(columns), runtime::units::toPixelsX(dw.width()) - 30);
                EXPECT_LE(columns, dw.width());
            }
            screenshot(frame->mainWidget(), "project_window_" + size + "_tab" + std::to_string(t));
        }
    };
    checkEveryTab("frame_size");
    ASSERT_EQ(project->tab_panes->pageCount(), 1 + static_cast<int>(project->i_panes.size()));
    for (const auto& pane : project->i_panes) {
        SCOPED_TRACE(pane->name());
        EXPECT_FALSE(pane->fu_get_heading().empty());
        // An access key in it shows underlined, leading to the pane's first field.
        auto* heading = qobject_cast<QLabel*>(pane->st_heading->widget());
        EXPECT_TRUE(pane->fu_get_heading().find('&') == std::string::npos || (heading && heading->buddy()))
            << pane->fu_get_heading();
        EXPECT_GT(project->tab_panes->indexOf(*pane), 1);
    }
    // Restored, the window still fits the frame's client area at the frame's own size.
    project->setWindowState(0);
    core_test::settle();
    EXPECT_EQ(project->windowState(), 0);
    EXPECT_LE(project->x() + project->width(), runtime::pixelsToUnitsX(area->width()));
    EXPECT_LE(project->y() + project->height(), runtime::pixelsToUnitsY(area->height()));
    project->setWindowState(2);
    core_test::settle();
    auto* files = dynamic_cast<pakomo::uo_project_files*>(project->findControl("uo_files"));
    ASSERT_NE(files, nullptr);
    const int paneWidth = files->width(), paneHeight = files->height();
    const int listWidth = files->lv_files->width(), treeHeight = files->tv_project->height();

    // A screen of 1280 x 1024.
    frame->resize(runtime::pixelsToUnitsX(1280), runtime::pixelsToUnitsY(1024));
    core_test::settle();
    checkEveryTab("enlarged");
    EXPECT_GT(files->width(), paneWidth + 2000);
    EXPECT_GT(files->height(), paneHeight + 1400);
    EXPECT_NEAR(files->lv_files->width() - listWidth, files->width() - paneWidth, 8);
    EXPECT_NEAR(files->tv_project->height() - treeHeight, files->height() - paneHeight, 8);
    EXPECT_GT(project->cb_save->x(), project->tab_panes->x() + project->tab_panes->width());
    project->close();
}

// Each value that Save refuses in a field of the product's tab or of Setup's pages is refused as
// the field is left by Tab, in the words Save would use: the box names the field and the rule, the
// field keeps the focus with its text chosen, and nothing reaches the database. A folder is
// quoted as Setup resolves it; a name or version is refused for a folder it would make that Setup
// cannot install into. Save refuses the same value again, also one stored before.
TEST_P(ProjectWindowTest, AFieldLeftWithWhatSaveWouldRefuseSaysWhyAndKeepsTheFocus) {
    auto project = openProject(1);
    ASSERT_TRUE(project.isValid());
    auto* files = dynamic_cast<pakomo::uo_project_files*>(project->i_panes[0].get());
    auto* pages = [&]() -> pakomo::uo_project_pages* {
        for (auto& pane : project->i_panes)
            if (auto* p = dynamic_cast<pakomo::uo_project_pages*>(pane.get())) return p;
        return nullptr;
    }();
    ASSERT_TRUE(files && pages);
    auto line = [&](const char* column) { return dynamic_cast<runtime::SingleLineEdit*>(pages->fu_field(column)); };
    auto leave = [&](runtime::SingleLineEdit& field, const std::string& typed) {
        QApplication::setActiveWindow(frame->widget());
        if (!field.lineEdit()->isVisible()) {
            if (&field == line("WUSER.REGKEY") || &field == line("WCREGRP.GROUPNAME")) {
                project->tab_panes->selectTab(project->tab_panes->indexOf(*pages));
                pages->fu_show_page(&field == line("WUSER.REGKEY") ? 2 : 3);
            } else {
                project->tab_panes->selectTab(project->tab_panes->indexOf(*project->uo_product));
            }
            core_test::settle();
        }
        field.setFocus();
        field.lineEdit()->selectAll();
        QTest::keyClick(field.lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(field.lineEdit(), QString::fromStdString(typed));
        QTest::keyClick(field.lineEdit(), Qt::Key_Tab);
        core_test::settle();
    };
    const std::string p248(248, 'p'), p240(240, 'p'), q219(219, 'q'), n32(32, 'N');
    struct Case {
        std::string label;
        runtime::SingleLineEdit* field;
        std::string typed;
        std::string says;                  // "" when kept
        std::function<void()> before = {};  // what the other fields hold
    };
    const std::vector<Case> cases = {
        {"pipe", project->sle_prodname.get(), "Tally|X",
         "The field \"Product name\" holds the character \"|\", which Windows does not allow in the names of the "
         "product's disc folder and uninstall record."},
        {"empty", project->sle_prodname.get(), "", "The field \"Product name\" is empty: every product needs a name."},
        {"lone caret", project->sle_prodname.get(), "Demo of ^P",
         "The field \"Product name\" holds a \"^\" that opens no string variable: Setup drops it and would show "
         "\"Demo of P\" (a reference is written ^NAME^)."},
        {"a reference", project->sle_prodname.get(), "Alpha ^X^", ""},
        {"version's lone caret", project->sle_prodvers.get(), "1.0^",
         "The field \"Version\" holds a \"^\" that opens no string variable: Setup drops it and would show "
         "\"1.0\" (a reference is written ^NAME^)."},
        {"full name", project->sle_label.get(), "Pro.",
         "The full product name \"Alpha ^X^ 1.00.00 Pro.\" (the fields \"Product name\", \"Version\" and "
         "\"Label\") names the folder of its discs, but it ends with a dot, which Windows does not allow in a "
         "folder name."},
        {"another product's", project->sle_label.get(), "pro",
         "Another product is called \"Beta 2 Pro\" already. Change the name, version or label.",
         [&] {
             project->sle_prodname->setText("beta");
             project->sle_prodvers->setText("2");
         }},
        {"label kept", project->sle_label.get(), "Empty", "",
         [&] {
             project->sle_prodname->setText("Alpha");
             project->sle_prodvers->setText("1.00.00");
         }},
        {"drive", project->sle_basepath.get(), "D:\\App",
         "The field \"Destination folder\" lies outside the machine's drive C:, the only one Setup installs on."},
        // Main's folder is the destination; its file "read me.txt" has 11 characters.
        {"no room", project->sle_basepath.get(), "C:\\" + p248,
         "The field \"Destination folder\" leaves too little room for component \"Main\": its folder "
         "\"^SETUPPATH^\" comes to \"C:\\" + p248 + "\", 251 characters long, and with the longest name of its "
         "files, 11 characters, Setup would write a path of 263 characters, longer than the 259 Windows takes."},
        // Main's folder below it as Setup resolves it: 250 characters, and 262 with its file.
        {"no room, resolved", project->sle_basepath.get(), "C:\\" + p240,
         "The field \"Destination folder\" leaves too little room for component \"Main\": its folder "
         "\"^SETUPPATH^\\Work\\..\\Extras\" comes to \"C:\\" + p240 + "\\Extras\", 250 characters long, and "
         "with the longest name of its files, 11 characters, Setup would write a path of 262 characters, longer "
         "than the 259 Windows takes.",
         [&] { files->ids_proggrp->setItem(1, "installpth", Value("^SETUPPATH^\\Work\\..\\Extras")); }},
        {"room", project->sle_basepath.get(), "C:\\^PRODUCTNAME^\\" + q219, ""},
        {"name makes no room", project->sle_prodname.get(), n32,
         "The field \"Product name\": with \"" + n32 + "\", the destination folder \"C:\\^PRODUCTNAME^\\" + q219 +
             "\" comes to \"C:\\" + n32 + "\\" + q219 +
             "\", 255 characters long, longer than the 254 characters Setup takes for it."},
        {"user key", line("WUSER.REGKEY"), "Maker\\\\Tool",
         "The field \"Registry key\" holds an empty key name (two backslashes in a row)."},
        {"group", line("WCREGRP.GROUPNAME"), "A:B",
         "The field \"Default group\" names a drive; a program group is a folder of the Start menu."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_NE(c.field, nullptr);
        if (c.before) c.before();
        const std::string was = c.field->text();
        const size_t shown = boxes.shown().size();
        if (!c.says.empty()) boxes.answer(1);
        leave(*c.field, c.typed);
        ASSERT_EQ(boxes.unansweredCount(), 0u);
        if (c.says.empty()) {
            EXPECT_EQ(boxes.shown().size(), shown) << boxes.shown().back().text;
            continue;
        }
        ASSERT_EQ(boxes.shown().size(), shown + 1);
        EXPECT_EQ(boxes.shown().back().text, c.says);
        EXPECT_EQ(QApplication::focusWidget(), c.field->lineEdit()) << "the field keeps the focus";
        EXPECT_EQ(c.field->selectedText(), c.typed) << "its text chosen, to be typed over";
        // Save says the same, and stores nothing.
        boxes.answer(1);
        EXPECT_FALSE(project->fw_save());
        ASSERT_EQ(boxes.unansweredCount(), 0u);
        EXPECT_EQ(boxes.shown().back().text, c.says);
        EXPECT_EQ(text("SELECT PRODNAME || BASEPATH FROM PRODUCT WHERE ID = 1"), "AlphaC:\\App");
        c.field->setText(was);  // as kept: leaving it says nothing more
    }
    boxes.answer(2);  // No: drop the edits
    project->close();
}

// A string variable's value or name typed on its tab is refused where it is typed when a folder
// that refers to it would then be one Setup cannot install into; the cell keeps what it held.
TEST_P(ProjectWindowTest, AVariableTypedIsRefusedForTheFolderItWouldMake) {
    auto project = openProject(1);
    ASSERT_TRUE(project.isValid());
    pakomo::uo_project_strings* strings = nullptr;
    for (auto& pane : project->i_panes)
        if (auto* p = dynamic_cast<pakomo::uo_project_strings*>(pane.get())) strings = p;
    ASSERT_NE(strings, nullptr);
    project->sle_basepath->setText("C:\\Apps\\^NAME^");
    runtime::DataWindow& dw = *strings->dw_strings;
    auto typeInto = [&dw](const std::string& column, const std::string& typed) {
        dw.setRow(1);
        dw.setColumn(column);
        dw.setText(typed);
        return dw.acceptText();
    };
    const std::string x250(250, 'x');
    boxes.answer(1);
    EXPECT_EQ(typeInto("stringvar_value", x250), -1);
    ASSERT_EQ(boxes.unansweredCount(), 0u);
    EXPECT_EQ(boxes.shown().back().text,
              "The field \"Value\" of string variable \"NAME\": with \"" + x250 +
                  "\", the destination folder \"C:\\Apps\\^NAME^\" comes to \"C:\\Apps\\" + x250 +
                  "\", 258 characters long, longer than the 254 characters Setup takes for it.");
    EXPECT_EQ(dw.store().getItemString(1, "stringvar_value"), "value");
    // Mended in its cell: a value that leaves the folder whole is taken.
    EXPECT_EQ(typeInto("stringvar_value", "Tools"), 1);
    EXPECT_EQ(dw.store().getItemString(1, "stringvar_value"), "Tools");
    boxes.answer(1);
    EXPECT_EQ(typeInto("name", "OTHER"), -1);
    ASSERT_EQ(boxes.unansweredCount(), 0u);
    EXPECT_EQ(boxes.shown().back().text,
              "The field \"Name\": with \"OTHER\", the destination folder \"C:\\Apps\\^NAME^\" names ^NAME^, which "
              "is no string variable of the product (or one left empty): Setup could not tell where to install "
              "it.");
    EXPECT_EQ(dw.store().getItemString(1, "name"), "NAME");
    EXPECT_EQ(typeInto("name", "NAME"), 1);
    boxes.answer(2);  // No: drop the edits
    project->close();
}

TEST_P(ProjectWindowTest, AProductThatIsGoneIsReportedAndTheChooserComesBack) {
    boxes.answer(1);
    auto project = openProject(9);
    ASSERT_EQ(boxes.unansweredCount(), 0u);
    EXPECT_FALSE(project.isValid());
    EXPECT_EQ(frame->fw_number_of_open_sheets(), 0);
    EXPECT_EQ(frame->opened, std::vector<std::string>{"choose_product"});
}

INSTANTIATE_DATABASE_TEST_SUITE_P(ProjectWindowTest);

// The program's own frame: it opens the project window by name, once, and the window's close
// hands the frame back its count and asks it for the chooser.
class ProjectWindowInFrameTest : public EditingFixture {};

TEST_P(ProjectWindowInFrameTest, TheFrameOpensItOnceAndIsAskedForTheChooserWhenItCloses) {
    executeSql({productRow(1, "Alpha")});
    startService();
    auto frame = runtime::create<pakomo::w_mdi_frame>();
    frame->open();
    core_test::settle();
    application().gi_prod_id = 1;
    for (int i = 0; i < 2; ++i) {
        application().g_str_pass.string[1] = "project";
        frame->trigger("ue_fileopen");
        core_test::settle();
    }
    auto projects = [] {
        int n = 0;
        for (runtime::Window* w : runtime::Window::openWindows()) n += w->className() == "w_project";
        return n;
    };
    EXPECT_EQ(projects(), 1);
    EXPECT_EQ(frame->fw_number_of_open_sheets(), 1);
    ASSERT_TRUE(frame->w_project.isValid());
    EXPECT_EQ(frame->w_project.as<w_project>()->sle_prodname->text(), "Alpha");

    frame->w_project->close();
    core_test::settle();
    EXPECT_EQ(projects(), 0);
    EXPECT_EQ(application().gi_prod_id, 0);
    EXPECT_EQ(application().g_str_pass.string.get(1), "choose_product");
    runtime::destroy(frame);
}

// One product is edited at a time: opening another closes the open one's window first, its
// unsaved edits saved or dropped as the user answers; kept open, it stays the product edited.
TEST_P(ProjectWindowInFrameTest, AnotherProductOpensOnceTheOpenOneHasClosed) {
    executeSql({productRow(1, "Alpha"), productRow(2, "Beta")});
    startService();
    auto frame = runtime::create<pakomo::w_mdi_frame>();
    frame->open();
    core_test::settle();
    auto open = [&](int16_t id) {
        application().gi_prod_id = id;
        application().g_str_pass.string[1] = "project";
        frame->trigger("ue_fileopen");
        core_test::settle();
    };
    auto shown = [&] {
        auto project = frame->w_project.as<w_project>();
        return project && project->isOpen() ? project->sle_prodname->text() : std::string("<none>");
    };
    auto projects = [] {
        int n = 0;
        for (runtime::Window* w : runtime::Window::openWindows()) n += w->className() == "w_project";
        return n;
    };
    open(1);
    ASSERT_EQ(shown(), "Alpha");
    frame->w_project.as<w_project>()->sle_label->setText("Edited");

    boxes.answer(3);  // Cancel: Alpha stays, and stays the product edited
    open(2);
    ASSERT_EQ(boxes.unansweredCount(), 0u);
    EXPECT_EQ(shown(), "Alpha");
    EXPECT_EQ(application().gi_prod_id, 1);

    boxes.answer(1);  // Yes: Alpha's edit is saved, then Beta opens
    open(2);
    ASSERT_EQ(boxes.unansweredCount(), 0u);
    EXPECT_EQ(shown(), "Beta");
    EXPECT_EQ(application().gi_prod_id, 2);
    EXPECT_EQ(projects(), 1);
    EXPECT_EQ(frame->fw_number_of_open_sheets(), 1);
    EXPECT_EQ(service().fnv_get_fullprodname(), "Beta 1.00.00 Empty");
    EXPECT_EQ(count("PRODUCT WHERE ID = 1 AND LABEL = 'Edited'"), 1);

    const size_t asked = boxes.shown().size();
    open(1);  // nothing to save: no question
    EXPECT_EQ(boxes.shown().size(), asked);
    EXPECT_EQ(shown(), "Alpha");
    EXPECT_EQ(projects(), 1);
    frame->w_project->close();
    core_test::settle();
    runtime::destroy(frame);
}

INSTANTIATE_DATABASE_TEST_SUITE_P(ProjectWindowInFrameTest);

}  // namespace
