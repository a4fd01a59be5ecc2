// Every value the project window's Save refuses in a field of its own is refused where it is
// typed, by real keys: left by Tab, the field says why in a box that names it and the rule, and
// takes the focus back with its text chosen, so that what is typed next replaces it. The table:
// the product's name (a character Windows refuses, empty, a "^" that opens no variable, a name
// that would make the destination too long for a component's files), version and label (the full
// name they make), the destination folder (off drive C:, too long for a component's files), and on
// Setup's pages the user's registry key and the default program group; a registry entry's type
// picked by its letters over data it does not take, as its type and data are left; a string
// variable left without a name. Two lines pasted into the product name say what the field kept. A
// refused value left by Save's click or key is told once, by Save. Save then stores the values as
// mended.
#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <string>
#include <vector>

#include "core/AuthoringProcess.h"
#include "setup/ProcessDriver.h"

namespace {

class LeftFieldsProcess : public e2e_test::AuthoringProcess {
protected:
    LeftFieldsProcess() { artefacts = "left-fields-process"; }

    // The box of that caption: its first words read, answered with Return and gone, the frame
    // active again.
    void told(const std::string& firstWords, const std::string& shot) {
        const std::string box = boxOver(frame, "Project", 15);
        ASSERT_FALSE(box.empty()) << "nothing was told: " << shot << "\n" << ui.transcript;
        const QImage seen = keep(box, shot);
        EXPECT_FALSE(findText(seen, seen.rect(), firstWords).isNull()) << shot << ": the box does not say " << firstWords;
        ui.keys("Return");
        ASSERT_TRUE(ui.waitGone("Project")) << shot << "\n" << ui.transcript;
        ASSERT_TRUE(ui.waitActive(frame));
        settle();
    }
};

struct Left {
    std::string reach;  // the keys that reach the field; "" for the field refused just before
    std::string typed;
    std::string says;   // the first words of the box; "" when the value is kept
    std::string shot;
};

TEST_F(LeftFieldsProcess, WhatSaveWouldRefuseIsRefusedWhereTypedAndWhatIsMendedIsSaved) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(openProduct());
    keep(frame, "01-product");

    // Two lines typed into the licence text on Setup's pages, copied, pasted into the name.
    ui.keys("alt+g");
    settle();
    ui.keys("alt+e Down");
    settle();
    ui.keys("alt+t ctrl+a");
    ui.type("Tally Accounts Professional");
    ui.keys("Return");
    ui.type("Edition for small offices");
    ui.keys("ctrl+a ctrl+c");
    keep(frame, "02-two-lines-copied");
    ui.keys("alt+p");
    settle();
    ui.keys("alt+n ctrl+a ctrl+v");
    ASSERT_NO_FATAL_FAILURE(told("The field \"Product name\" takes at most 32", "03-paste-cut"));
    keep(frame, "04-paste-kept");

    const std::string room(200, 'd');
    const std::vector<Left> table = {
        {"alt+n ctrl+a", "Tally|X", "The field \"Product name\" holds the character", "05-name-pipe"},
        {"", "", "The field \"Product name\" is empty", "06-name-empty"},
        {"", "Demo of ^P", "The field \"Product name\" holds a \"^\"", "07-name-lone-caret"},
        {"", "Tally", "", ""},
        {"alt+i ctrl+a", "1|2", "The field \"Version\" holds the character", "08-version-pipe"},
        {"", "2.0", "", ""},
        {"alt+l ctrl+a", "Pro.", "The full product name \"Tally 2.0 Pro.\"", "09-label-dot"},
        {"", "Pro", "", ""},
        {"alt+d ctrl+a", "D:\\Tools", "The field \"Destination folder\" lies outside", "10-destination-drive"},
        // 253 characters: with the component Program's settings.ini a path of 266.
        {"", "C:\\" + std::string(250, 'd'), "The field \"Destination folder\" leaves too little",
         "11-destination-no-room"},
        {"", "^PROGRAMFILESDIR^\\^PRODUCTNAME^\\" + room, "", ""},
        // The name of 32 characters makes that folder 250 characters: the path of settings.ini 263.
        {"alt+n ctrl+a", "Tally Accounts Professional Edit", "The field \"Product name\": with",
         "12-name-no-room"},
        {"", "Tally", "", ""},
        {"alt+g alt+e Down alt+k ctrl+a", "Maker\\\\Tool", "The field \"Registry key\" holds an empty",
         "13-user-key-empty-level"},
        {"", "Maker\\Tool", "", ""},
        {"alt+e Down alt+o ctrl+a", "A:B", "The field \"Default group\" names a drive", "14-group-drive"},
        {"", "Tally", "", ""},
    };
    for (const Left& l : table) {
        SCOPED_TRACE(l.typed);
        if (!l.reach.empty()) {
            ui.keys(l.reach);
            settle();
        }
        if (l.typed.empty())
            ui.keys("BackSpace");
        else
            ui.type(l.typed);
        ui.keys("Tab");
        if (!l.says.empty()) {
            ASSERT_NO_FATAL_FAILURE(told(l.says, l.shot));
        }
    }
    settle();
    keep(frame, "15-all-mended");
    EXPECT_FALSE(ui.exists("Project")) << "a mended value was refused";

    // The registry's entry: REG_DWORD picked by its first letters over the data "^GREETING^", no
    // pick on the way refused; Shift+Tab away from the type is refused, Tab on to the data is not;
    // the data mended, the list is left by Tab without a word.
    ui.keys("alt+r");
    settle();
    ui.keys("alt+e");  // the entry's component
    ui.keys("Tab Tab Tab Tab");  // its type
    ui.type("REG_D");
    ui.keys("shift+Tab");
    ASSERT_NO_FATAL_FAILURE(told("Registry entry 1 (HKEY_CURRENT_USER\\Software\\Example\\Hello, value",
                                 "15a-type-left"));
    ui.keys("Tab");
    settle();
    keep(frame, "15b-on-to-the-data");
    EXPECT_FALSE(ui.exists("Project")) << "going on from the type to its data was refused";
    ui.type("0x0000002a");
    ui.keys("Tab");
    settle();
    keep(frame, "15c-data-mended");
    EXPECT_FALSE(ui.exists("Project")) << "the mended entry was refused";

    // A string variable added and left without a name, its value typed first: refused as the list
    // is left; named, it is left.
    ui.keys("alt+a");
    settle();
    ui.keys("Tab shift+F10");
    settle();
    ui.keys("a");  // Add
    settle();
    ui.keys("Tab");
    ui.type("kept");
    ui.keys("Tab");
    ASSERT_NO_FATAL_FAILURE(told("The field \"Name\" is empty", "15d-variable-without-name"));
    ui.keys("shift+Tab");
    ui.type("LEFT");
    ui.keys("Tab Tab");
    settle();
    keep(frame, "15e-variable-named");
    EXPECT_FALSE(ui.exists("Project")) << "the named variable was refused";

    // A refused value left by a click on Save, and by Save's key: told once each, by Save.
    ui.keys("alt+p");
    settle();
    ui.keys("alt+n ctrl+a");
    ui.type("Tally|X");
    ui.click(frame, QPoint(673, 48));  // Save
    ASSERT_NO_FATAL_FAILURE(told("The field \"Product name\" holds the character", "16-save-clicked"));
    EXPECT_FALSE(ui.exists("Project")) << "told twice";
    ui.keys("alt+s");
    ASSERT_NO_FATAL_FAILURE(told("The field \"Product name\" holds the character", "17-save-key"));
    EXPECT_FALSE(ui.exists("Project")) << "told twice";
    EXPECT_EQ(queried("SELECT PRODNAME FROM PRODUCT WHERE ID = 1", "Hello"), "Hello");
    ui.type("Tally");

    ui.keys("alt+s");
    EXPECT_EQ(queried("SELECT PRODNAME FROM PRODUCT WHERE ID = 1", "Tally"), "Tally");
    EXPECT_EQ(queried("SELECT PRODVERS FROM PRODUCT WHERE ID = 1", "2.0"), "2.0");
    EXPECT_EQ(queried("SELECT LABEL FROM PRODUCT WHERE ID = 1", "Pro"), "Pro");
    EXPECT_EQ(queried("SELECT BASEPATH FROM PRODUCT WHERE ID = 1", "^PROGRAMFILESDIR^\\^PRODUCTNAME^\\" + room),
              "^PROGRAMFILESDIR^\\^PRODUCTNAME^\\" + room);
    EXPECT_EQ(queried("SELECT REGKEY FROM WUSER WHERE PRODID = 1", "Maker\\Tool"), "Maker\\Tool");
    EXPECT_EQ(queried("SELECT GROUPNAME FROM WCREGRP WHERE PRODID = 1", "Tally"), "Tally");
    EXPECT_EQ(queried("SELECT VALUETYPE || ' ' || REGDATA FROM REGKEYS WHERE PRODID = 1", "4 0x0000002a"),
              "4 0x0000002a");
    EXPECT_EQ(queried("SELECT VALUE FROM STRINGS WHERE PRODID = 1 AND NAME = 'LEFT'", "kept"), "kept");
    keep(frame, "18-saved");
}

}  // namespace
