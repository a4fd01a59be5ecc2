// The keyboard reaches every context menu: Shift+F10 and the Menu key open the menu of the focused
// item, beside that item and not where the mouse pointer rests, in the chooser's list, the
// component tree, the file list, the registry and string grids and the wizard's two grids. Through
// those menus alone, without the mouse, a component, a file group under it, a file (named in the
// file dialog) and a registry entry are added, saved and read back from the database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QPoint>
#include <QRect>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/AuthoringProcess.h"
#include "setup/ProcessDriver.h"

namespace {

namespace fs = std::filesystem;

// The pointer rests in the screen's lower right corner, away from every list.
const QPoint Pointer(1010, 750);

class KeyboardMenusProcess : public e2e_test::AuthoringProcess {
protected:
    KeyboardMenusProcess() { artefacts = "keyboard-menus-process"; }

    // Each of the two keys opens a menu whose upper left corner lies on `item` (in the window's
    // client area), far from the pointer; it is kept with the window and closed with Escape.
    void bothKeysOpenAMenuAt(const std::string& window, QRect item, const std::string& shot) {
        for (const char* key : {"shift+F10", "Menu"}) {
            SCOPED_TRACE(shot + " " + key);
            ui.keys(key);
            const auto menu = waitForMenu();
            ASSERT_TRUE(menu) << key << " opened no menu, or one after another\n" << ui.transcript;
            const QPoint at = menu->place.topLeft() - ui.geometry(window).topLeft();
            keep(window, *menu, shot + (key[0] == 's' ? "-shift-f10" : "-menu-key"));
            EXPECT_TRUE(item.contains(at)) << "the menu is at " << at.x() << "," << at.y() << ", not at the item";
            EXPECT_GT((menu->place.topLeft() - Pointer).manhattanLength(), 200) << "the menu is at the pointer";
            ui.keys("Escape");
            ASSERT_TRUE(menuGone()) << "Escape left the menu";
        }
    }
    // The focused item's menu by Shift+F10, one of its entries then chosen by its access keys.
    void choose(const std::string& accessKeys) {
        ui.keys("shift+F10");
        ASSERT_TRUE(waitForMenu()) << "no menu for " << accessKeys << "\n" << ui.transcript;
        ui.keys(accessKeys);
        ASSERT_TRUE(menuGone()) << accessKeys << " chose nothing";
        settle();
    }
};

TEST_F(KeyboardMenusProcess, EveryListsMenuByKeysAndAComponentGroupFileAndRegistryEntryAddedByKeysAlone) {
    // A file on the machine that the product does not hold yet.
    fs::create_directories(machine / "drive_c" / "Source" / "Keys");
    std::ofstream(machine / "drive_c" / "Source" / "Keys" / "notes.txt") << "Notes typed by keys.\n";
    ASSERT_NO_FATAL_FAILURE(startProgram());
    setup_test::runOn(x.display, "xdotool mousemove --sync " + std::to_string(Pointer.x()) + " " +
                                     std::to_string(Pointer.y()));

    // The chooser: the right arrow goes from "New product" to the example product.
    ui.keys("Right");
    settle();
    const QPoint hello = e2e_test::chooserItem(0);
    ASSERT_NO_FATAL_FAILURE(bothKeysOpenAMenuAt(frame, QRect(hello - QPoint(48, 40), QSize(96, 90)), "01-chooser"));

    // Enter opens it; the components tab, and Tab into the tree, on Program.
    frameShot = ui.screenshot(frame);
    ui.keys("Return");
    ASSERT_TRUE(frameChanged()) << "no project window came";
    settle();
    ui.keys("alt+m");
    settle();
    ui.keys("Tab");
    settle();
    keep(frame, "02-tree-focused");
    ASSERT_NO_FATAL_FAILURE(bothKeysOpenAMenuAt(frame, QRect(18, 84, 140, 24), "03-tree-program"));

    // New, Programgroup: a component under Program; then New, Filegroup under that component.
    ASSERT_NO_FATAL_FAILURE(choose("n p"));
    keep(frame, "04-component-added");
    ASSERT_NO_FATAL_FAILURE(choose("n f"));
    keep(frame, "05-file-group-added");

    // Tab to the new group's (empty) file list, whose menu adds a file through the file dialog.
    ui.keys("Tab");
    settle();
    ASSERT_NO_FATAL_FAILURE(bothKeysOpenAMenuAt(frame, QRect(262, 84, 120, 30), "06-file-list-empty"));
    ui.keys("shift+F10");
    ASSERT_TRUE(waitForMenu());
    ui.keys("a");
    const std::string dialog = ui.waitFor("Select files");
    ASSERT_FALSE(dialog.empty()) << "Add... opened no file dialog\n" << ui.transcript;
    ASSERT_TRUE(ui.waitActive(dialog));
    ui.type("C:\\Source\\Keys\\notes.txt");
    keep(dialog, "07-file-named");
    ui.keys("Return");
    ASSERT_TRUE(ui.waitGone("Select files")) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(frame));
    settle();
    // The file, chosen by the arrow key, has its menu beside its line.
    ui.keys("Down");
    settle();
    keep(frame, "08-file-added");
    ASSERT_NO_FATAL_FAILURE(bothKeysOpenAMenuAt(frame, QRect(262, 96, 140, 30), "09-file-list-item"));

    // The registry grid, on its first entry's component: Add makes an entry, typed in cell by cell.
    ui.keys("alt+r");
    settle();
    ASSERT_NO_FATAL_FAILURE(bothKeysOpenAMenuAt(frame, QRect(16, 100, 120, 30), "10-registry-grid"));
    ASSERT_NO_FATAL_FAILURE(choose("a"));
    ui.type("Software\\RUX\\Keys");
    ui.keys("Tab");
    ui.type("Typed");
    ui.keys("Tab Tab");  // past the type, REG_SZ
    ui.type("by keys");
    ui.keys("Tab");
    settle();
    keep(frame, "11-registry-entry-added");

    // The string grid, on its first variable.
    ui.keys("alt+a");
    settle();
    ASSERT_NO_FATAL_FAILURE(bothKeysOpenAMenuAt(frame, QRect(16, 100, 120, 30), "12-string-grid"));

    ui.keys("alt+s");
    runtime::SqlRow file;
    for (int i = 0; i < 100 && file.empty(); ++i, ::usleep(100000))
        file = query(R"(SELECT G.NAME, C.NAME, P.NAME FROM FILE F, FILEGRP G, PROGGRP C, PROGGRP P
                        WHERE F.PRODID = 1 AND G.PRODID = 1 AND C.PRODID = 1 AND P.PRODID = 1
                          AND F.PATH = 'C:\Source\Keys\notes.txt' AND G.ID = F.FILEGRPID
                          AND C.ID = G.PROGGRPID AND P.ID = C.PROGGRPID)");
    keep(frame, "13-saved");
    ASSERT_EQ(file.size(), 3u) << "the file was not saved in a new group of a new component under Program";
    EXPECT_EQ(file[0].value_or(""), "Filegroup");
    EXPECT_EQ(file[1].value_or(""), "Programgroup");
    EXPECT_EQ(file[2].value_or(""), "Program");
    const runtime::SqlRow entry = query(
        "SELECT ROOTKEY, VALUENAME, VALUETYPE, REGDATA FROM REGKEYS WHERE PRODID = 1 AND REGKEY = 'Software\\RUX\\Keys'");
    ASSERT_EQ(entry.size(), 4u) << "the registry entry was not saved";
    EXPECT_EQ(entry[0].value_or(""), "2");  // HKEY_CURRENT_USER, as the new entry proposes
    EXPECT_EQ(entry[1].value_or(""), "Typed");
    EXPECT_EQ(entry[2].value_or(""), "1");  // REG_SZ
    EXPECT_EQ(entry[3].value_or(""), "by keys");

    // The wizard's two grids, which have the focus when their page comes.
    frameShot = ui.screenshot(frame);
    ui.keys("alt+c");
    ASSERT_TRUE(frameChanged()) << "the project window did not close";
    settle();
    ui.keys("ctrl+n");
    const std::string wizard = ui.waitFor("New product");
    ASSERT_FALSE(wizard.empty()) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(wizard));
    ui.type("Keys");
    for (int page = 2; page <= 5; ++page) {
        ui.keys("alt+n");
        settle(wizard);
    }
    keep(wizard, "14-wizard-strings");
    ASSERT_NO_FATAL_FAILURE(bothKeysOpenAMenuAt(wizard, QRect(6, 98, 150, 30), "15-wizard-strings"));
    ui.keys("shift+F10");
    const auto strings = waitForMenu();
    ASSERT_TRUE(strings);
    ui.keys("Escape");
    ASSERT_TRUE(menuGone());
    // Tab leaves the empty list for the wizard's buttons (the reserved variables are read, no stop
    // of the key): Back.
    ui.keys("Tab space");
    settle(wizard);
    keep(wizard, "16-wizard-back-by-tab");
    ui.keys("alt+n");
    settle(wizard);
    ui.keys("shift+F10");
    const auto again = waitForMenu();
    ASSERT_TRUE(again) << "the string variables' list lost the focus";
    EXPECT_EQ(again->place.size(), strings->place.size()) << "Tab, Tab and Space did not go back a page";
    ui.keys("Escape");
    ASSERT_TRUE(menuGone());
    ui.keys("alt+n");
    settle(wizard);
    keep(wizard, "17-wizard-registry");
    ASSERT_NO_FATAL_FAILURE(bothKeysOpenAMenuAt(wizard, QRect(6, 98, 150, 30), "18-wizard-registry"));
    ui.keys("Escape");
    const std::string question = ui.waitFor("Product wizard", 15);
    ASSERT_FALSE(question.empty()) << "Escape threw the typed name away without a question";
    ASSERT_TRUE(ui.waitActive(question));
    ui.keys("alt+y");
    EXPECT_TRUE(ui.waitGone("New product")) << "Escape did not cancel the new product's wizard";
}

}  // namespace
