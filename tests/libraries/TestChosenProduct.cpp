// Two products, Alpha open in its project window and Beta chosen in the chooser beside it: every
// command of the chooser reads and changes Beta's rows and settings only, whatever the window did
// to the project service before (saved, closed), and Alpha's settings stay whole.
#include <QMainWindow>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <map>

#include "EditingFixture.h"
#include "authoring/ChooserFixture.h"
#include "authoring/menus/m_popups.h"
#include "authoring/windows/w_choose_stringvar.h"
#include "authoring/windows/w_datawindow_zoom.h"
#include "authoring/windows/w_summary.h"
#include "libraries/build/nv_build.h"
#include "libraries/duplicate/nv_duplicate.h"
#include "libraries/preview/preview_library.h"
#include "libraries/project/uo_project_files.h"
#include "libraries/project/uo_project_pages.h"
#include "runtime/services/RegistryFunctions.h"

namespace {

namespace fs = std::filesystem;
namespace reg = runtime::registry;
using authoring_test::ChooserFixture;
using authoring_test::kSettingsRoot;

const std::string Alpha = "Alpha 1.00.00 Empty", Beta = "Beta 1.00.00 Empty";

class ChosenProductTest : public ChooserFixture, public ::testing::WithParamInterface<testing_support::DatabaseSystem> {
protected:
    testing_support::DatabaseSystem databaseSystem() const override { return GetParam(); }
    void SetUp() override {
        ChooserFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        pakomo::register_wizard_library();
        pakomo::register_project_library();
        pakomo::register_project();
        pakomo::register_build_library();
        pakomo::register_duplicate_library();
        pakomo::register_preview_library();
        runtime::registerClass<pakomo::w_summary>("w_summary");
        application().gnv_regobjects = runtime::createByName("nv_regobjects").as<pakomo::nv_a>();
        const fs::path bin = fs::path(std::getenv("RUX_BUILD_DIR")) / "bin";
        ASSERT_EQ(settings().fnv_set_string("Redist", "Path", machine.windowsPath(bin)), 1);

        executeSql(everyTable(1, "C:\\src\\alpha readme.txt"));
        executeSql({"UPDATE PRODUCT SET PRODNAME = 'Alpha', BASEPATH = '^PROGRAMFILESDIR^\\Alpha' WHERE ID = 1"});
        ASSERT_NO_FATAL_FAILURE(productSettings(Alpha));
        ASSERT_NO_FATAL_FAILURE(freshBeta());
    }
    // Beta as at the start, whatever the last command made of it: its rows, and its settings
    // under its name only.
    void freshBeta() {
        // Nothing to delete is no failure here.
        for (const char* table : {"FILE", "FILEGRP", "PROGGRP", "PROGRESS", "README", "REGKEYS", "STRINGS",
                                  "WCREGRP", "WFINISH", "WINDOWS", "WLICAGR", "WMAIN", "MAINTEXT", "WUSER",
                                  "WWELCOME"})
            application().sqlca.executeImmediate(std::string("DELETE FROM ") + table + " WHERE PRODID <> 1");
        application().sqlca.executeImmediate("DELETE FROM PRODUCT WHERE ID <> 1");
        std::vector<std::string> sql;
        for (const std::string& s : everyTable(2, "C:\\src\\beta readme.txt")) sql.push_back(s);
        sql.push_back("UPDATE PRODUCT SET PRODNAME = 'Beta', BASEPATH = '^PROGRAMFILESDIR^\\Beta' WHERE ID = 2");
        sql.push_back("UPDATE PROGGRP SET NAME = 'BetaMain' WHERE PRODID = 2");
        executeSql(sql);
        for (const std::string& product : reg::subkeys(kSettingsRoot + "\\Products").value_or(std::vector<std::string>{}))
            if (product != Alpha) deleteTree(kSettingsRoot + "\\Products\\" + product);
        ASSERT_NO_FATAL_FAILURE(productSettings(Beta));
        fs::remove_all(machine.hostPath("C:\\Out\\Beta").value());
        writeMachineFile("C:\\Out\\Beta\\" + Beta + "\\Disc1\\Setup.exe");
    }
    // Built, with its own disc folder, built state and file dialog's folder.
    void productSettings(const std::string& full) {
        const std::string name = full.substr(0, full.find(' '));
        ASSERT_TRUE(reg::setString(key(full) + "\\BuildParms", "FileDestination", "C:\\Out\\" + name));
        ASSERT_TRUE(reg::setString(key(full) + "\\SelectFiles", "Path", "C:\\Sources\\" + name));
        ASSERT_TRUE(reg::setNumber(key(full), "UpToDate", 1));
        writeMachineFile("C:\\Out\\" + name + "\\" + full + "\\Disc1\\Setup.exe");
        writeMachineFile("C:\\src\\" + runtime::lower(name) + " readme.txt");
    }
    static void deleteTree(const std::string& path) {
        for (const std::string& sub : reg::subkeys(path).value_or(std::vector<std::string>{})) deleteTree(path + "\\" + sub);
        reg::deleteKey(path);
    }
    void TearDown() override {
        if (application().gnv_regobjects) runtime::destroy(application().gnv_regobjects);
        ChooserFixture::TearDown();
    }

    static std::string key(const std::string& full) { return kSettingsRoot + "\\Products\\" + full; }
    // Every setting of a product, "<none>" for a key that is gone.
    static std::map<std::string, std::string> settingsOf(const std::string& full) {
        std::map<std::string, std::string> out;
        if (!reg::subkeys(key(full))) return {{"key", "<none>"}};
        out["UpToDate"] = std::to_string(reg::getNumber(key(full), "UpToDate").value_or(99));
        out["FileDestination"] = reg::getString(key(full) + "\\BuildParms", "FileDestination").value_or("<none>");
        out["SelectFiles"] = reg::getString(key(full) + "\\SelectFiles", "Path").value_or("<none>");
        return out;
    }
    pakomo::w_project& project() { return *frame->w_project.as<pakomo::w_project>(); }

    // Alpha (item 2) open in its window, the chooser again beside it (File > Open), Beta (item 3)
    // chosen there by a click; then the window saves or closes.
    void alphaOpenBetaChosen(bool close) {
        if (!frame) openChooser();
        if (!frame->w_project) {
            chooser().fw_refresh();
            click("doubleclicked", 2);
            ASSERT_TRUE(frame->w_project.isValid());
        }
        application().g_str_pass.string[1] = "choose_product";
        frame->post("ue_fileopen");
        core_test::settle();
        ASSERT_TRUE(frame->w_choose_product.isValid());
        chooser().fw_refresh();
        click("clicked", 3);
        if (close) {
            project().cb_close->click();
            core_test::settle();
            ASSERT_FALSE(frame->w_project.isValid());
        } else {
            ASSERT_TRUE(project().fw_save());
        }
        ASSERT_TRUE(frame->w_choose_product.isValid());
        EXPECT_EQ(list().selectedIndex(), 3) << "Beta is shown chosen";
    }
};

INSTANTIATE_DATABASE_TEST_SUITE_P(ChosenProductTest);

TEST_P(ChosenProductTest, EveryCommandActsOnTheChosenProductAfterTheOtherOnesWindowSavedOrClosed) {
    struct Command {
        const char* name;
        const char* event;                // of the chooser's list
        std::function<void()> prepare;    // answers, acts on windows that open
        std::function<void()> expect;     // what became of Beta
    };
    const Command commands[] = {
        {"Delete", "ue_popup_delete", [&] { boxes.answer(1); },
         [&] {
             EXPECT_EQ(count("PRODUCT WHERE ID = 2"), 0);
             EXPECT_EQ(count("FILE WHERE PRODID = 2"), 0);
             EXPECT_EQ(count("PRODUCT WHERE ID = 1"), 1);
             EXPECT_EQ(settingsOf(Beta), (std::map<std::string, std::string>{{"key", "<none>"}}));
         }},
        {"Test", "ue_popup_test", [] {},
         [&] {
             EXPECT_EQ(takeRuns(), std::vector<std::string>{"\"C:\\Out\\Beta\\" + Beta +
                                                            "\\Disc1\\Setup.exe\" Test \"C:\\src\\beta readme.txt\""});
         }},
        {"Build", "ue_popup_build", [&] { boxes.answer(1); },  // Yes: into the folder named
         [&] {
             EXPECT_TRUE(fs::exists(machine.hostPath("C:\\Out\\Beta\\" + Beta + "\\Disc1\\SetupInfo.RUX").value()));
             EXPECT_FALSE(fs::exists(machine.hostPath("C:\\Out\\Alpha\\" + Alpha + "\\Disc1\\SetupInfo.RUX").value()));
             EXPECT_EQ(settingsOf(Beta)["UpToDate"], "1");
         }},
        {"Summary", "ue_popup_summary",
         [&] {
             runtime::whenWindowOpen("w_summary", [](runtime::Window& w) {
                 auto& summary = dynamic_cast<pakomo::w_summary&>(w);
                 EXPECT_EQ(summary.dw_1->store().getItemString(1, "proggrp"), "BetaMain");
                 summary.cb_1->click();
             });
         },
         [] {}},
        {"Duplicate", "ue_popup_duplicate", [] {},
         [&] {
             EXPECT_EQ(count("PRODUCT WHERE PRODNAME = 'Beta' AND LABEL = 'Copy'"), 1);
             EXPECT_EQ(count("PROGGRP WHERE NAME = 'BetaMain'"), 2);
             EXPECT_EQ(settingsOf(Beta)["UpToDate"], "1");
         }},
        {"Rework", "ue_popup_wizard", [] {},
         [&] {
             auto* wizard = chooser().inv_wizard.as<pakomo::nv_wizard>().get();
             ASSERT_NE(wizard, nullptr);
             EXPECT_EQ(wizard->iw_wizard->sle_prodname->text(), "Beta");
             wizard->iw_wizard->sle_label->setText("Gold");
             wizard->iw_wizard->cb_finish->click();
             core_test::settle();
             EXPECT_EQ(count("PRODUCT WHERE ID = 2 AND LABEL = 'Gold'"), 1);
             // The renamed product's old settings go with its old name; Alpha's stay.
             EXPECT_EQ(settingsOf(Beta), (std::map<std::string, std::string>{{"key", "<none>"}}));
         }},
    };
    for (bool close : {false, true}) {
        for (const Command& c : commands) {
            SCOPED_TRACE(std::string(c.name) + (close ? " after Alpha's window closed" : " after Alpha's window saved"));
            ASSERT_NO_FATAL_FAILURE(alphaOpenBetaChosen(close));
            const auto alpha = settingsOf(Alpha);
            c.prepare();
            list().post(c.event);
            core_test::settle();
            c.expect();
            EXPECT_EQ(boxes.unansweredCount(), 0u);
            EXPECT_EQ(settingsOf(Alpha), alpha) << "Alpha's settings changed";
            EXPECT_EQ(count("PRODUCT WHERE ID = 1 AND PRODNAME = 'Alpha'"), 1);
            ASSERT_NO_FATAL_FAILURE(freshBeta());
        }
    }
}

}  // namespace

namespace {

// The picker's rows as Alpha's window holds them, none of Beta's.
void expectAlphasOwnNames(std::map<std::string, std::string>& listed) {
    EXPECT_EQ(listed["PRODUCTNAME"], "Alpha");
    EXPECT_EQ(listed["PRODUCTVERSION"], "2.0");
    EXPECT_EQ(listed["SETUPPATH"], "^PROGRAMFILESDIR^\\Alpha");
    EXPECT_EQ(listed["ALPHAVAR"], "from Alpha");
    EXPECT_EQ(listed["PATH_MAIN"], "^SETUPPATH^");
    EXPECT_EQ(listed["PATH_EXTRA"], "^SETUPPATH^\\Extra");
    EXPECT_EQ(listed.count("BETAVAR"), 0u);
    EXPECT_EQ(listed.count("PATH_BETAMAIN"), 0u);
}


// Alpha's window after the chooser loaded Beta into the service, a component added there and not
// saved: its string-constant picker lists Alpha's values and components, the new one among them,
// and a page preview expands them as Setup will once Alpha is saved and built. Files added there
// start from Alpha's folder and leave it Alpha's.
TEST_P(ChosenProductTest, TheWindowsPickerAndPreviewsShowItsOwnProductAsEdited) {
    executeSql({"UPDATE STRINGS SET NAME = 'BETAVAR' WHERE PRODID = 2",
                "UPDATE STRINGS SET NAME = 'ALPHAVAR', VALUE = 'from Alpha' WHERE PRODID = 1"});
    ASSERT_NO_FATAL_FAILURE(alphaOpenBetaChosen(false));
    ASSERT_EQ(service().fnv_retrieve_product_stringtable(2), 1);  // as a click on Beta leaves it
    ASSERT_EQ(service().fnv_retrieve_proggrp_stringtable(2), 1);
    pakomo::w_project& w = project();
    pakomo::uo_project_files* files = nullptr;
    pakomo::uo_project_pages* pages = nullptr;
    for (auto& p : w.i_panes) {
        if (auto* f = dynamic_cast<pakomo::uo_project_files*>(p.get())) files = f;
        if (auto* g = dynamic_cast<pakomo::uo_project_pages*>(p.get())) pages = g;
    }
    ASSERT_TRUE(files && pages);
    files->fu_popup("ue_add_proggrp");
    const long added = files->ids_proggrp->rowCount();
    files->ids_proggrp->setItem(added, "name", runtime::Value("Extra"));
    files->ids_proggrp->setItem(added, "installpth", runtime::Value("^SETUPPATH^\\Extra"));
    w.sle_prodvers->setText("2.0");  // typed, not saved

    // The picker, as the context menu's string-constant entry opens it on the window.
    std::map<std::string, std::string> listed;
    runtime::whenWindowOpen("w_choose_stringvar", [&](runtime::Window& picker) {
        runtime::DataStore& rows = dynamic_cast<pakomo::w_choose_stringvar&>(picker).dw_1->store();
        for (long r = 1; r <= rows.rowCount(); ++r) listed[rows.getItemString(r, "name")] = rows.getItemString(r, "value");
        picker.trigger("ue_cancel");
    });
    runtime::Ref<pakomo::m_popups> menu = runtime::createByName("m_popups").as<pakomo::m_popups>();
    menu->fm_set_parent(runtime::Ref<runtime::Object>(&w));
    menu->fm_get_stringvar();
    runtime::destroy(menu);
    expectAlphasOwnNames(listed);
    EXPECT_EQ(service().fnv_get_prodname(), "Beta") << "the service holds what the chooser loaded";

    // Files added here: the dialog opens in Alpha's last folder, which it keeps for Alpha.
    files->fu_populate_tree();
    files->tv_project->selectItem(files->tv_project->findItem(runtime::TreeView::Navigation::Root, 0));
    files->tv_project->expandItem(files->tv_project->findItem(runtime::TreeView::Navigation::Root, 0));
    files->tv_project->selectItem(files->tv_project->findItem(
        runtime::TreeView::Navigation::Child, files->tv_project->findItem(runtime::TreeView::Navigation::Root, 0)));
    long group = 0;
    ASSERT_EQ(files->fu_selected(group), 2) << "the file group is chosen";
    writeMachineFile("C:\\Sources\\New\\added.txt");
    fileDialogs.answer({1, "C:\\Sources\\New", {"added.txt"}});
    files->fu_popup("ue_popup_add_file");
    const std::vector<runtime::FileOpenRequest> asked = fileDialogs.take();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].folder, "C:\\Sources\\Alpha");
    EXPECT_EQ(settingsOf(Alpha)["SelectFiles"], "C:\\Sources\\New");
    EXPECT_EQ(settingsOf(Beta)["SelectFiles"], "C:\\Sources\\Beta");

    // The licence page's preview.
    pages->fu_field("WLICAGR.LICTEXT")->setText("^PRODUCTNAME^ ^ALPHAVAR^ ^PATH_EXTRA^ ^PATH_BETAMAIN^ ^BETAVAR^");
    pages->ddlb_page->selectItem(2);
    pages->ddlb_page->trigger("selectionchanged", {2});
    std::string shown;
    runtime::whenWindowOpen("w_licagr_preview", [&](runtime::Window& preview) {
        auto& z = dynamic_cast<pakomo::w_datawindow_zoom&>(preview);
        shown = z.dw_1->describe("t_lictext.text");
        z.cb_1->trigger("clicked");
    });
    pages->cb_preview->trigger("clicked");
    const std::string programFiles =
        reg::getString("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir").value_or("");
    EXPECT_EQ(shown, "Alpha from Alpha " + programFiles + "\\Alpha\\Extra ^PATH_BETAMAIN^ ^BETAVAR^");
}

}  // namespace

namespace {

// The dialogs Alpha's window opens (a component's properties, a file's properties, the setup
// text) list Alpha as that window holds it in their string-constant pickers, a component added
// there and not saved included, though the chooser beside it loaded Beta.
TEST_P(ChosenProductTest, TheDialogsOfTheWindowListItsOwnProductInTheirPickers) {
    executeSql({"UPDATE STRINGS SET NAME = 'BETAVAR' WHERE PRODID = 2",
                "UPDATE STRINGS SET NAME = 'ALPHAVAR', VALUE = 'from Alpha' WHERE PRODID = 1"});
    ASSERT_NO_FATAL_FAILURE(alphaOpenBetaChosen(false));
    ASSERT_EQ(service().fnv_retrieve_product_stringtable(2), 1);  // as a click on Beta leaves it
    ASSERT_EQ(service().fnv_retrieve_proggrp_stringtable(2), 1);
    pakomo::w_project& w = project();
    pakomo::uo_project_files* files = nullptr;
    for (auto& p : w.i_panes)
        if (auto* f = dynamic_cast<pakomo::uo_project_files*>(p.get())) files = f;
    ASSERT_NE(files, nullptr);
    files->fu_popup("ue_add_proggrp");
    const long added = files->ids_proggrp->rowCount();
    files->ids_proggrp->setItem(added, "name", runtime::Value("Extra"));
    files->ids_proggrp->setItem(added, "installpth", runtime::Value("^SETUPPATH^\\Extra"));
    w.sle_prodvers->setText("2.0");  // typed, not saved

    // What the picker lists when the dialog's edit popup opens it: the menu's parent is the dialog.
    auto listedFrom = [&](runtime::Window& dialog) {
        std::map<std::string, std::string> listed;
        runtime::whenWindowOpen("w_choose_stringvar", [&](runtime::Window& picker) {
            runtime::DataStore& rows = dynamic_cast<pakomo::w_choose_stringvar&>(picker).dw_1->store();
            for (long r = 1; r <= rows.rowCount(); ++r)
                listed[rows.getItemString(r, "name")] = rows.getItemString(r, "value");
            picker.trigger("ue_cancel");
        });
        runtime::Ref<pakomo::m_popups> menu = runtime::createByName("m_popups").as<pakomo::m_popups>();
        menu->fm_set_parent(runtime::Ref<runtime::Object>(&dialog));
        menu->fm_get_stringvar();
        runtime::destroy(menu);
        return listed;
    };
    struct Dialog {
        const char* className;
        std::function<void()> open;
    };
    const Dialog dialogs[] = {
        {"w_proggrp_properties", [&] { files->fu_component_properties(1); }},
        {"w_wmain_setuptext", [&] { w.fw_edit_setuptext(); }},
        {"w_file_properties",
         [&] {
             files->fu_populate_tree();
             auto& tv = *files->tv_project;
             using Nav = runtime::TreeView::Navigation;
             const long main = tv.findItem(Nav::Root, 0);
             tv.expandItem(main);
             tv.selectItem(tv.findItem(Nav::Child, main));
             core_test::settle();
             QTreeWidget* list = files->lv_files->tree();
             ASSERT_EQ(list->topLevelItemCount(), 1);
             list->topLevelItem(0)->setSelected(true);
             w.i_popup_source = runtime::Ref<pakomo::uo_project_pane>(files);
             w.trigger("ue_popup_file_property");
         }},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.className);
        std::map<std::string, std::string> listed;
        bool opened = false;
        runtime::whenWindowOpen(d.className, [&](runtime::Window& dialog) {
            opened = true;
            listed = listedFrom(dialog);
            dialog.trigger("ue_cancel");
        });
        d.open();
        core_test::settle();
        ASSERT_TRUE(opened);
        expectAlphasOwnNames(listed);
    }
    EXPECT_EQ(service().fnv_get_prodname(), "Beta") << "the service holds what the chooser loaded";
    // A dialog the chooser's side opens (no product edited above it) lists the service's product.
    runtime::Ref<runtime::Window> alone = runtime::createByName("w_wmain_setuptext").as<runtime::Window>();
    std::map<std::string, std::string> listed;
    runtime::whenWindowOpen("w_wmain_setuptext", [&](runtime::Window& dialog) {
        listed = listedFrom(dialog);
        dialog.trigger("ue_cancel");
    });
    alone->open();
    EXPECT_EQ(listed["PRODUCTNAME"], "Beta");
    EXPECT_EQ(listed.count("PATH_BETAMAIN"), 1u);
}

// A refusing trigger on a table, for either database system.
std::vector<std::string> refuse(testing_support::DatabaseSystem system, const std::string& when, const std::string& table) {
    if (system == testing_support::DatabaseSystem::SQLite)
        return {"CREATE TRIGGER refuse " + when + " ON " + table + " BEGIN SELECT RAISE(ABORT, 'refused'); END"};
    return {"CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql",
            "CREATE TRIGGER refuse " + when + " ON " + table + " FOR EACH ROW EXECUTE FUNCTION refuse()"};
}

// The project service tells a failed load or save through its result alone; the caller that
// knows what the user was doing says it, in one box.
TEST_P(ChosenProductTest, AFailedCatalogueReadAndFileGroupSaveAreToldOnceByTheirCaller) {
    openChooser();
    ASSERT_EQ(labels().size(), 3u);
    executeSql({"ALTER TABLE PRODUCT RENAME TO PRODUCT_AWAY"});
    EXPECT_EQ(service().fnv_retrieve_all_products(), -1);
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().title;
    boxes.answer(1);
    chooser().fw_refresh();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Product selection");
    EXPECT_NE(boxes.shown()[0].text.find("The list of products could not be read"), std::string::npos)
        << boxes.shown()[0].text;
    EXPECT_EQ(labels(), (std::vector<std::string>{"New product", Alpha, Beta})) << "the list as it was";
    executeSql({"ALTER TABLE PRODUCT_AWAY RENAME TO PRODUCT"});

    click("doubleclicked", 2);
    ASSERT_TRUE(frame->w_project.isValid());
    pakomo::uo_project_files* files = nullptr;
    for (auto& p : project().i_panes)
        if (auto* f = dynamic_cast<pakomo::uo_project_files*>(p.get())) files = f;
    ASSERT_NE(files, nullptr);
    files->tv_project->selectItem(files->tv_project->findItem(runtime::TreeView::Navigation::Root, 0));
    files->fu_popup("ue_add_filegrp");
    executeSql(refuse(GetParam(), "BEFORE INSERT", "FILEGRP"));
    EXPECT_EQ(files->inv_filegrp->fnv_update_filegrp(), -1);
    application().sqlca.rollback();
    EXPECT_EQ(boxes.shown().size(), 1u) << boxes.shown().back().title << ": " << boxes.shown().back().text;
    boxes.answer(1);
    EXPECT_FALSE(project().fw_save());
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].title, "Project");
    EXPECT_NE(boxes.shown()[1].text.find("refused"), std::string::npos) << boxes.shown()[1].text;
    EXPECT_TRUE(project().fw_is_modified()) << "the new file group waits for the next save";
    boxes.answer(2);  // No: drop it
    project().cb_close->click();
    core_test::settle();
    EXPECT_EQ(boxes.unansweredCount(), 0u);
}

}  // namespace
