// A publisher who never touches the mouse, by real keys alone: a new product made with the wizard
// (a licence, a string variable and registry entries typed, one pasted from the registry browser),
// a component with a file group of files added through the file dialog and a shortcut set in a
// file's properties, registry entries of each common type, the background's texts edited and a
// new one placed, saved, built and tested with Setup. On the way: an Alt+letter that no control
// owns types nothing, Ctrl+PgDn in a drop-down cell changes tab and not the cell, and a refused
// value keeps its cell with the text chosen, so that what is typed next replaces it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

#include "core/AuthoringProcess.h"
#include "setup/ProcessDriver.h"

namespace {

namespace fs = std::filesystem;
using e2e_test::AuthoringProcess;

class KeyboardRoadProcess : public AuthoringProcess {
protected:
    KeyboardRoadProcess() { artefacts = "keyboard-road-process"; }

    // Keys into the active window; what they show drawn before the next ones.
    void keys(const std::string& k, const std::string& window = {}) {
        ui.keys(k);
        settle(window.empty() ? frame : window);
    }
    void type(const std::string& text, const std::string& window = {}) {
        ui.type(text);
        settle(window.empty() ? frame : window);
    }
    // The focused item's context menu by Shift+F10, then its entry by its access keys.
    void menu(const std::string& entryKeys, const std::string& window = {}) {
        ui.keys("shift+F10");
        ASSERT_TRUE(waitForMenu()) << "Shift+F10 showed no menu for " << entryKeys << "\n" << ui.transcript;
        ui.keys(entryKeys);
        ASSERT_TRUE(menuGone()) << entryKeys << " chose nothing";
        settle(window.empty() ? frame : window);
    }
    // A box over `window` with this caption: kept, answered by `answer`.
    void answerBox(const std::string& window, const std::string& caption, const std::string& shot,
                   const std::string& answer) {
        const std::string box = boxOver(window, caption);
        ASSERT_FALSE(box.empty()) << "no box \"" << caption << "\" came\n" << ui.transcript;
        keep(box, shot);
        ui.keys(answer);
        bool gone = false;
        for (int i = 0; i < 100 && !gone; ++i, ::usleep(100000)) {
            gone = true;
            for (const std::string& w : windowsNamed(caption)) gone = gone && w == window;
        }
        ASSERT_TRUE(gone) << answer << " left the box\n" << ui.transcript;
        ASSERT_TRUE(ui.waitActive(window));
    }
    std::string value(const std::string& sql) {
        const runtime::SqlRow row = query(sql);
        return row.empty() ? "<no row>" : row[0].value_or("<null>");
    }
    static constexpr const char* Product = "(SELECT ID FROM PRODUCT WHERE PRODNAME = 'Road')";
};

TEST_F(KeyboardRoadProcess, APublisherByKeysAloneMakesBuildsAndTestsAProduct) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    full = "Road 1.00.00 Empty";

    // --- The wizard, page by page. Alt+Q, which no control owns, types nothing over the name.
    ui.keys("ctrl+n");
    const std::string wizard = active("New product", "01-wizard");
    ASSERT_FALSE(wizard.empty());
    ui.type("Road");
    keys("alt+q", wizard);
    keys("Return", wizard);  // Enter: the next page
    keys("alt+t", wizard);   // the licence's text
    keys("ctrl+a", wizard);
    type("Licence of ^PRODUCTNAME^ for whoever installs it.", wizard);
    keep(wizard, "02-wizard-licence");
    keys("alt+n", wizard);
    keys("alt+n", wizard);
    keys("alt+n", wizard);
    // The variables: the empty list has the focus; its menu adds one, Tab goes from the name to
    // the value and on past the list to the wizard's buttons.
    keep(wizard, "03-wizard-variables-empty");
    ASSERT_NO_FATAL_FAILURE(menu("a", wizard));
    type("greeting", wizard);
    keys("Tab", wizard);
    type("Hello from ^PRODUCTNAME^", wizard);
    keys("Tab", wizard);
    keep(wizard, "04-wizard-variable-typed");
    keys("alt+n", wizard);
    // The registry: an entry typed, one pasted from the registry browser (Alt+I).
    keys("alt+e", wizard);
    ASSERT_NO_FATAL_FAILURE(menu("a", wizard));
    type("Software\\Road", wizard);
    keys("Tab", wizard);
    type("Greeting", wizard);
    keys("Tab Tab", wizard);  // past the type, REG_SZ
    type("^GREETING^", wizard);
    keys("Tab", wizard);
    ui.keys("alt+i");
    const std::string browser = active("Registry", "05-registry-browser");
    ASSERT_FALSE(browser.empty());
    // HKEY_CURRENT_USER\Software\RUX\Pakomo 1.0e\Db: its value Dsn.
    // A key's children come once it is opened: one key at a time.
    for (const char* k : {"Down", "Down", "Right", "Down", "Right", "Down", "Right", "Down", "Right", "Down", "Tab", "Down",
                          "space"})
        keys(k, browser);
    keep(browser, "06-registry-value-chosen");
    ui.keys("Return");
    ASSERT_TRUE(ui.waitGone("Registry")) << "Enter did not paste\n" << ui.transcript;
    ASSERT_TRUE(ui.waitActive(wizard));
    settle(wizard);
    keep(wizard, "07-wizard-registry");
    ui.keys("alt+f");
    ASSERT_TRUE(ui.waitGone("New product")) << "Alt+F did not finish\n" << ui.transcript;
    ASSERT_TRUE(ui.waitActive(frame));
    EXPECT_EQ(queried(std::string("SELECT NAME || '=' || VALUE FROM STRINGS WHERE PRODID = ") + Product,
                      "GREETING=Hello from ^PRODUCTNAME^"),
              "GREETING=Hello from ^PRODUCTNAME^");

    // --- The project window: End chooses the new product, the last; Enter opens it.
    settle();
    keys("End");
    frameShot = ui.screenshot(frame);
    ui.keys("Return");
    ASSERT_TRUE(frameChanged()) << "no project window came";
    settle();
    keep(frame, "10-project");

    // A component in the tree (Alt+N), named, its properties, a file group, files.
    keys("alt+m");
    keys("alt+n");
    ASSERT_NO_FATAL_FAILURE(menu("n p"));
    keys("F2");
    keys("ctrl+a");
    type("Main");
    keys("Return");
    ui.keys("alt+o");
    const std::string properties = active("Properties of Main", "11-component-properties");
    ASSERT_FALSE(properties.empty());
    keys("alt+d", properties);
    type("The program and its files", properties);
    ui.keys("alt+o");
    ASSERT_TRUE(ui.waitGone("Properties of Main"));
    ASSERT_TRUE(ui.waitActive(frame));
    ASSERT_NO_FATAL_FAILURE(menu("n f"));
    keys("alt+i");  // the group's empty file list
    keep(frame, "12-file-list-empty");
    ui.keys("shift+F10");
    ASSERT_TRUE(waitForMenu());
    ui.keys("a");
    const std::string files = active("Select files", "13-file-dialog");
    ASSERT_FALSE(files.empty());
    type("C:\\Examples\\Hello", files);
    keys("Return", files);
    keys("alt+l ctrl+a", files);
    keep(files, "14-files-chosen");
    ui.keys("Return");
    ASSERT_TRUE(ui.waitGone("Select files")) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(frame));
    settle();
    // hello.exe, the second file: a shortcut with its text, in its properties.
    keys("Down");
    ASSERT_NO_FATAL_FAILURE(menu("p"));
    const std::string file = active("Properties of C:.Examples.Hello.hello.exe", "15-file-properties");
    ASSERT_FALSE(file.empty());
    keys("Tab space Tab", file);
    type("Road", file);
    keep(file, "16-file-shortcut");
    ui.keys("alt+o");
    ASSERT_TRUE(ui.waitGone("Properties of C:.Examples.Hello.hello.exe"));
    ASSERT_TRUE(ui.waitActive(frame));
    // Saved, so that the registry tab offers the component.
    keys("alt+s");
    ASSERT_TRUE(statusShows("\"Road 1.00.00 Empty\" is saved. Build it before a test.", "17-saved"));

    // --- The registry: both entries of the wizard given the component (first letters), then one
    // entry of each further type added by the menu of the type column.
    keys("alt+r");
    keys("alt+e");
    type("M");
    keys("Tab Tab Down shift+Tab shift+Tab");
    type("M");
    // Ctrl+PgDn in the drop-down cell goes to the next tab and leaves the cell as it is.
    keys("ctrl+Next");
    QImage shot = keep(frame, "20-ctrl-pgdn-pages-tab");
    EXPECT_FALSE(findText(shot, shot.rect(), "with the co").isNull()) << "Ctrl+PgDn did not show Setup's pages";
    keys("ctrl+Prior");
    shot = keep(frame, "21-ctrl-pgup-registry-tab");
    EXPECT_FALSE(findText(shot, shot.rect(), "Software\\Road").isNull()) << "Ctrl+PgUp did not show the registry";
    struct Typed {
        const char* name;
        const char* type;  // the first letters of the type's entry
        const char* data;
    };
    const Typed typed[] = {{"Count", "REG_D", "0x0000002a"},
                           {"Bytes", "REG_B", "de,ad,be,ef"},
                           {"Path", "REG_E", "%SystemRoot%\\Road"},
                           {"Lines", "REG_M", "61,00,62,00,00"}};
    keys("Tab");  // the root's drop-down, where the menu is the registry's
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.name);
        ASSERT_NO_FATAL_FAILURE(menu("a"));
        type("Software\\Road");
        keys("Tab");
        type(t.name);
        keys("Tab");
        type(t.type);
        keys("Tab");
        type(t.data);
        keys("shift+Tab shift+Tab shift+Tab shift+Tab");  // back to the entry's root
    }
    keep(frame, "22-registry-typed");
    // A double word of the wrong form is refused at the tab change, and the cell keeps the focus
    // with its text chosen: the data typed next replaces it.
    keys("Tab Up Up Up");  // from the last entry's key up to the double word's
    keys("Tab Tab Tab");   // its data
    type("42");
    ui.keys("alt+b");
    ASSERT_NO_FATAL_FAILURE(answerBox(frame, "Project", "23-refused", "Return"));
    settle();
    keep(frame, "24-refused-cell-kept");
    type("0x0000002a");
    keys("alt+b");

    // --- The background: Alt+K, the arrows choose the text; Shift+F10 edits it in the font
    // chooser with text, whose text field has the focus; with no part chosen, a new text in the
    // middle, moved by its place's field.
    keys("alt+k");
    keys("Right Right");
    ASSERT_NO_FATAL_FAILURE(menu("e"));
    const std::string font = active("Font selection", "30-background-text");
    ASSERT_FALSE(font.empty());
    type("Welcome to ^PRODUCTNAME^", font);
    ui.keys("Return");
    ASSERT_TRUE(ui.waitGone("Font selection"));
    ASSERT_TRUE(ui.waitActive(frame));
    settle();
    keys("Left Left");
    ASSERT_NO_FATAL_FAILURE(menu("n"));
    const std::string added = active("Font selection", "31-background-new-text");
    ASSERT_FALSE(added.empty());
    type("Made by keys", added);
    ui.keys("Return");
    ASSERT_TRUE(ui.waitGone("Font selection"));
    ASSERT_TRUE(ui.waitActive(frame));
    settle();
    keys("alt+l");
    type("25");
    keys("Tab");
    keep(frame, "32-background");

    // --- Saved (Ctrl+Tab first to the product's tab: the name typed, kept) and closed.
    keys("ctrl+Tab");
    shot = keep(frame, "33-ctrl-tab");
    EXPECT_FALSE(findText(shot, shot.rect(), "Full product name: Road 1.00.00 Empty").isNull())
        << "Ctrl+Tab did not show the product's tab";
    keys("alt+s");
    ASSERT_TRUE(statusShows("\"Road 1.00.00 Empty\" is saved. Build it before a test.", "34-saved"));
    frameShot = ui.screenshot(frame);
    ui.keys("alt+c");
    ASSERT_TRUE(frameChanged()) << "Alt+C did not close the project window";
    settle();

    // What was typed is what the project database holds.
    EXPECT_EQ(value(std::string("SELECT COUNT(*) FROM PRODUCT WHERE PRODNAME = 'Road'")), "1") << "Alt+Q typed into the name";
    EXPECT_EQ(value(std::string("SELECT LICTEXT FROM WLICAGR WHERE PRODID = ") + Product),
              "Licence of ^PRODUCTNAME^ for whoever installs it.");
    EXPECT_EQ(value(std::string("SELECT DESCRIPT FROM PROGGRP WHERE NAME = 'Main' AND PRODID = ") + Product),
              "The program and its files");
    EXPECT_EQ(value(std::string("SELECT COUNT(*) FROM FILE WHERE PRODID = ") + Product), "4");
    EXPECT_EQ(value(std::string("SELECT LINKTEXT FROM FILE WHERE EXE = 1 AND PRODID = ") + Product), "Road");
    const std::string entries = std::string("SELECT COUNT(*) FROM REGKEYS R, PROGGRP C WHERE R.PRODID = ") + Product +
                                " AND C.PRODID = R.PRODID AND C.ID = R.PROGGRPID AND C.NAME = 'Main' AND ";
    for (const auto& [condition, what] : std::vector<std::pair<std::string, std::string>>{
             {"R.VALUENAME = 'Greeting' AND R.VALUETYPE = 1 AND R.REGDATA = '^GREETING^'", "the typed text"},
             {"R.VALUENAME = 'Dsn' AND R.REGKEY = 'Software\\RUX\\Pakomo 1.0e\\Db' AND R.REGDATA = 'Pakomo'",
              "the pasted value"},
             {"R.VALUENAME = 'Count' AND R.VALUETYPE = 4 AND R.REGDATA = '0x0000002a'", "the double word"},
             {"R.VALUENAME = 'Bytes' AND R.VALUETYPE = 3 AND R.REGDATA = 'de,ad,be,ef'", "the binary value"},
             {"R.VALUENAME = 'Path' AND R.VALUETYPE = 2", "the expandable text"},
             {"R.VALUENAME = 'Lines' AND R.VALUETYPE = 7", "the text lines"}})
        EXPECT_EQ(value(entries + condition), "1") << what;
    EXPECT_EQ(value(std::string("SELECT COUNT(*) FROM MAINTEXT WHERE TEXTLINE = 'Welcome to ^PRODUCTNAME^' AND PRODID = ") +
                    Product),
              "1");
    EXPECT_EQ(value(std::string("SELECT XPOS FROM MAINTEXT WHERE TEXTLINE = 'Made by keys' AND PRODID = ") + Product),
              "2500");

    // --- Built: F7 on the product (End), its disc folder typed in the build's settings.
    keys("End");
    ui.keys("F7");
    const std::string settings = active("Build settings of Road 1.00.00 Empty", "40-build-settings");
    ASSERT_FALSE(settings.empty());
    type("C:\\Builds", settings);
    ui.keys("Return");
    for (int i = 0; i < 600 && !built(); ++i) ::usleep(100000);
    ASSERT_TRUE(built()) << "the product was not built\n" << ui.transcript;
    ASSERT_TRUE(statusShows("\"Road 1.00.00 Empty\" is built: its discs are in C:\\Builds\\Road 1.00.00 Empty.",
                            "41-built"));
    ASSERT_TRUE(fs::exists(disc() / "Setup.exe"));

    // --- Tested: F8 runs Setup in test mode, its pages answered by Enter.
    ui.keys("F8");
    std::vector<std::string> seen;
    ASSERT_NO_FATAL_FAILURE(walkSetupPages(
        50, [&](const std::string& which, const std::string&, int&) { takeProposal(which, "Ann Keys"); },
        &seen, true));
    ASSERT_FALSE(seen.empty()) << "F8 started no Setup\n" << ui.transcript;
    EXPECT_EQ(seen.front(), "Welcome");
    EXPECT_EQ(seen.back(), "Finished") << "Setup's test did not end";
    EXPECT_NE(std::find(seen.begin(), seen.end(), "License-agreement"), seen.end());
    ASSERT_TRUE(ui.waitActive(frame));
    keep(frame, "60-after-test");
}

}  // namespace
