// What the publisher types, checked and taken where it is typed, by real keys: in the project
// window a file group's name longer than its column, an empty component name, a component name
// longer than its column and a string variable called MY^VAR are refused with a box naming the
// field (a name in the tree given back in its editor to be mended, Escape keeping the old one),
// and what the window then shows is what Save stores (opened again, it shows the same); the
// wizard refuses the same names on its string-variable page. Lines pasted into a one-line field
// are stored on one line, and Return in the file properties' shortcut text presses Ok at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <string>

#include "core/AuthoringProcess.h"
#include "setup/ProcessDriver.h"

namespace {

class TypedNamesProcess : public e2e_test::AuthoringProcess {
protected:
    TypedNamesProcess() { artefacts = "typed-names-process"; }

    // The box of that caption refusing what was typed: kept, then closed by the window manager's
    // close (a box of OK alone answers OK to it).
    void refused(const std::string& caption, const std::string& shot, const std::string& back) {
        const std::string box = ui.waitFor(caption, 15);
        ASSERT_FALSE(box.empty()) << "nothing was refused: " << shot << "\n" << ui.transcript;
        ASSERT_TRUE(ui.waitActive(box)) << ui.transcript;
        keep(box, shot);
        ui.keys("alt+F4");
        ASSERT_TRUE(ui.waitGone(caption)) << "its close box did not close it\n" << ui.transcript;
        ASSERT_TRUE(ui.waitActive(back));
        settle(back);
    }
    // The name of the tree's item on that line renamed in place (F2) to `name`, Return ending it.
    void rename(QPoint line, const std::string& name) {
        ui.click(frame, line);
        settle();
        ui.keys("F2");
        settle();
        ui.keys("ctrl+a");
        if (name.empty())
            ui.keys("BackSpace");
        else
            ui.type(name);
        ui.keys("Return");
    }
};

const std::string Long33 = "A name of thirty-three characters";

TEST_F(TypedNamesProcess, NamesRefusedWhereTypedLeaveTheWindowShowingWhatIsSaved) {
    ASSERT_EQ(Long33.size(), 33u);
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(openComponents("01-components"));

    // The tree: Program, its group Program files, Documents, its group Guide.
    // A refused name comes back in the item's editor, chosen whole: what is typed next replaces
    // it, and a name that fills the column is taken.
    const QPoint program(60, 93), programFiles(90, 112);
    rename(programFiles, Long33);
    ASSERT_NO_FATAL_FAILURE(refused("Project", "02-group-name-too-long", frame));
    keep(frame, "03-group-after-refusal");
    ui.type(Long33.substr(0, 32));
    ui.keys("Return");
    settle();
    EXPECT_FALSE(ui.exists("Project")) << "the name typed over the refused one was refused";
    // Escape in the editor given back keeps the old name.
    rename(program, "");
    ASSERT_NO_FATAL_FAILURE(refused("Project", "04-component-name-empty", frame));
    ui.keys("Escape");
    settle();
    keep(frame, "05-component-after-empty");
    rename(program, Long33);
    ASSERT_NO_FATAL_FAILURE(refused("Project", "06-component-name-too-long", frame));
    ui.keys("Escape");
    settle();
    keep(frame, "07-component-after-too-long");  // Program stays chosen: a click on it would edit its name
    const QImage tree = keep(frame, "08-group-of-32");

    // A variable called MY^VAR: refused as it is typed and again by Save, which stores nothing.
    ui.keys("alt+a");
    settle();
    ui.click(frame, QPoint(60, 115));  // the name of the first variable
    ui.keys("ctrl+a");
    ui.type("MY^VAR");
    ui.keys("Tab");
    ASSERT_NO_FATAL_FAILURE(refused("Project", "09-variable-with-caret", frame));
    keep(frame, "10-variable-after-refusal");
    ui.keys("alt+s");
    ASSERT_NO_FATAL_FAILURE(refused("Project", "11-save-refuses-it-again", frame));
    EXPECT_EQ(queried("SELECT NAME FROM FILEGRP WHERE PRODID = 1 AND ID = 1", "Program files"), "Program files")
        << "Save stored the product while a name was refused";
    // Mended, it is saved with the rest.
    ui.keys("ctrl+a");
    ui.type("MY_VAR");
    ui.keys("Tab");
    settle();
    keep(frame, "12-variable-mended");
    ui.keys("alt+s");
    EXPECT_EQ(queried("SELECT NAME FROM STRINGS WHERE PRODID = 1 AND ID = 1", "MY_VAR"), "MY_VAR");
    EXPECT_EQ(queried("SELECT NAME FROM FILEGRP WHERE PRODID = 1 AND ID = 1", Long33.substr(0, 32)),
              Long33.substr(0, 32));
    EXPECT_EQ(queried("SELECT NAME FROM PROGGRP WHERE PRODID = 1 AND ID = 1", "Program"), "Program");
    settle();
    const QImage variables = keep(frame, "13-saved");

    // Opened again, the window shows what it showed before.
    frameShot = ui.screenshot(frame);
    ui.keys("alt+c");
    ASSERT_TRUE(frameChanged()) << "the project window did not close";
    ASSERT_NO_FATAL_FAILURE(openComponents("14-reopened"));
    ui.click(frame, program);
    settle();
    const QRect treeArea(18, 86, 236, 234);
    EXPECT_EQ(keep(frame, "15-reopened-tree").copy(treeArea), tree.copy(treeArea));
    ui.keys("alt+a");
    settle();
    ui.click(frame, QPoint(250, 115));  // the value, current as it was after the name's Tab
    settle();
    const QRect nameCell(18, 105, 148, 20);
    EXPECT_EQ(keep(frame, "16-reopened-variables").copy(nameCell), variables.copy(nameCell));
}

// The wizard's string-variable page refuses the same names where they are typed; the product
// it makes holds the name as mended.
TEST_F(TypedNamesProcess, TheWizardRefusesAVariableNameWhereItIsTyped) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const std::string wizard = newProductWizard("Names");
    ASSERT_FALSE(wizard.empty());
    QImage page = ui.screenshot(wizard);
    for (int i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(nextPage(wizard, page));
    keep(wizard, "20-wizard-variables");
    ASSERT_NO_FATAL_FAILURE(addRowThroughMenu(wizard, page));

    ui.type("MY^VAR");
    ui.keys("Tab");
    ASSERT_NO_FATAL_FAILURE(refused("Product wizard", "21-wizard-variable-with-caret", wizard));
    keep(wizard, "22-wizard-after-caret");
    ui.keys("ctrl+a");
    ui.type(Long33);
    ui.keys("Tab");
    ASSERT_NO_FATAL_FAILURE(refused("Product wizard", "23-wizard-variable-too-long", wizard));
    keep(wizard, "24-wizard-after-too-long");
    ui.keys("ctrl+a");
    ui.type("MY_VAR");
    ui.keys("Tab");
    ui.type("mended");
    settle(wizard);
    keep(wizard, "25-wizard-mended");
    ui.keys("alt+f");
    ASSERT_TRUE(ui.waitGone("New product")) << "Finish did not end the wizard\n" << ui.transcript;
    EXPECT_EQ(queried("SELECT NAME FROM STRINGS WHERE PRODID = 2", "MY_VAR"), "MY_VAR");
    EXPECT_EQ(queried("SELECT VALUE FROM STRINGS WHERE PRODID = 2", "mended"), "mended");
}

// Text of several lines, typed into a field that takes lines and copied from it, pasted into
// fields of one line: the user's registry key and a registry entry's key in the wizard, and a
// component's name in the project tree. Each stores it on one line.
TEST_F(TypedNamesProcess, PastedLinesAreStoredOnOneLine) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const std::string wizard = newProductWizard("Lines");
    ASSERT_FALSE(wizard.empty());
    QImage page = ui.screenshot(wizard);
    ASSERT_NO_FATAL_FAILURE(nextPage(wizard, page));
    // Two lines into the licence text, all of it copied.
    ui.click(wizard, QPoint(300, 160));
    ui.keys("ctrl+a");
    ui.type("Lines");
    ui.keys("Return");
    ui.type("Tool");
    ui.keys("ctrl+a");
    ui.keys("ctrl+c");
    keep(wizard, "30-two-lines-copied");
    ui.click(wizard, QPoint(420, 232));  // the user's registry key
    ui.keys("ctrl+a");
    ui.keys("ctrl+v");
    settle(wizard);
    keep(wizard, "31-pasted-into-the-user-key");
    page = ui.screenshot(wizard);
    for (int i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(nextPage(wizard, page));
    ASSERT_NO_FATAL_FAILURE(addRowThroughMenu(wizard, page));
    ui.keys("ctrl+v");  // the new entry's key
    ui.keys("Tab");
    ui.type("Pasted");
    settle(wizard);
    keep(wizard, "32-pasted-into-an-entry-key");
    ui.keys("alt+f");
    ASSERT_TRUE(ui.waitGone("New product")) << "Finish did not end the wizard\n" << ui.transcript;
    EXPECT_EQ(queried("SELECT REGKEY FROM WUSER WHERE PRODID = 2", "Lines Tool"), "Lines Tool");
    EXPECT_EQ(queried("SELECT REGKEY FROM REGKEYS WHERE PRODID = 2", "Lines Tool"), "Lines Tool");

    // The same lines as a component's name in the tree.
    ASSERT_NO_FATAL_FAILURE(openComponents("33-components"));
    ui.click(frame, QPoint(60, 93));  // Program
    settle();
    ui.keys("F2");
    settle();
    ui.keys("ctrl+a");
    ui.keys("ctrl+v");
    settle();
    keep(frame, "34-pasted-into-a-component-name");
    ui.keys("Return");
    settle();
    keep(frame, "35-component-renamed");
    ui.keys("alt+s");
    EXPECT_EQ(queried("SELECT NAME FROM PROGGRP WHERE PRODID = 1 AND ID = 1", "Lines Tool"), "Lines Tool");
}

// In the file-properties dialog, Return once in the shortcut text presses Ok: the dialog closes
// with the text typed, which Save stores.
TEST_F(TypedNamesProcess, ReturnInTheShortcutTextPressesOkAtOnce) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(openComponents("40-components"));
    ui.click(frame, QPoint(90, 112));  // the group Program files: its files in the list
    settle();
    rightClick(frame, QPoint(330, 147));  // settings.ini, the third file
    ASSERT_TRUE(frameChanged()) << "no menu came";
    ui.keys("p");
    const std::string caption = "Properties of C:.Examples.Hello.settings.ini";
    const std::string w = ui.waitFor(caption);
    ASSERT_FALSE(w.empty()) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(w));
    QImage shot = ui.screenshot(w);
    ui.click(w, QPoint(114, 45));  // Shortcut
    ASSERT_TRUE(changed(w, shot));
    ui.click(w, QPoint(360, 45));  // its text
    ui.type("Settings");
    keep(w, "41-shortcut-text-typed");
    ui.keys("Return");
    ASSERT_TRUE(ui.waitGone(caption, 10)) << "one Return did not press Ok\n" << ui.transcript;
    ASSERT_TRUE(ui.waitActive(frame));
    settle();
    keep(frame, "42-after-return");
    ui.keys("alt+s");
    EXPECT_EQ(queried("SELECT LINKTEXT FROM FILE WHERE PRODID = 1 AND ID = 2", "Settings"), "Settings");
    EXPECT_EQ(queried("SELECT COUNT(*) FROM FILE WHERE PRODID = 1 AND ID = 2 AND EXE = 1", "1"), "1");
}

}  // namespace
