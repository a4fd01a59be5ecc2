// The folder picker on its own: which drives it offers for a folder Setup writes and for one it
// only reads, where it opens, and what OK then gives back.
#include "SetupProducts.h"

#include "installer/setup/CFolderPicker.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>

namespace fs = std::filesystem;
using namespace setup_test;
using setup::FolderScope;

namespace {

std::string drivesOf(const setup::CFolderPicker& picker) {
    std::string out;
    for (const QString& d : picker.Drives()) out += d.toStdString() + " ";
    return out;
}

// Shown in the tree, not inside a level that is closed or cannot open: the line above it is
// there (the desktop's at least).
bool inSight(const setup::CFolderPicker& picker) {
    // The desktop root is the only top line, so any line below it has a line above.
    return picker.tree()->itemAbove(picker.tree()->currentItem()) != nullptr;
}

bool okEnabled(const setup::CFolderPicker& picker) {
    // The OK button of the picker's button box.
    return picker.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
}

}  // namespace

TEST(FolderPicker, OffersOnlyWhatItMayGiveBackAndOpensAtTheFieldsOwnFolder) {
    application();
    platform::Machine machine = openMachine();
    // Both folders exist on the host side before any picker opens; "C:\\Empty" has no sub-folders.
    for (const char* folder : {"C:\\Apps", "C:\\Empty"}) fs::create_directories(*machine.hostPath(folder));
    struct Case {
        const char* name;
        FolderScope scope;
        std::string start;
        std::string drives;
        std::string marked;  // what OK gives back; "" when OK waits for a choice
    };
    const std::vector<Case> cases = {
        {"an existing folder", FolderScope::Writable, "C:\\Apps", "C:\\ ", "C:\\Apps"},
        {"spelt as the machine spells it", FolderScope::Writable, "c:\\apps\\", "C:\\ ", "C:\\Apps"},
        {"a folder not made yet", FolderScope::Writable, "C:\\Apps\\Walker", "C:\\ ", "C:\\Apps\\Walker"},
        {"levels not made yet below an empty folder", FolderScope::Writable, "C:\\Empty\\New\\Deeper", "C:\\ ",
         "C:\\Empty\\New\\Deeper"},
        {"a level that cannot be a folder", FolderScope::Writable, "C:\\Apps\\a|b\\c", "C:\\ ", "C:\\Apps"},
        {"the host's root, which Setup may not write", FolderScope::Writable, "Z:\\tmp", "C:\\ ", ""},
        {"another drive", FolderScope::Writable, "D:\\Apps", "C:\\ ", ""},
        {"no folder at all", FolderScope::Writable, "", "C:\\ ", ""},
        {"the host's root, for a disc that is only read", FolderScope::Readable, "Z:\\", "C:\\ Z:\\ ", "Z:\\"},
    };
    // Each case builds a fresh picker, and the trace names the case when a check fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setup::CFolderPicker picker(machine, QStringLiteral("Choose folder"), c.start, nullptr, c.scope);
        EXPECT_EQ(drivesOf(picker), c.drives);
        // Folder() is what OK would give back; when it is "" the next check expects OK disabled.
        EXPECT_EQ(picker.Folder(), c.marked);
        EXPECT_EQ(okEnabled(picker), !c.marked.empty());
        // Only a folder that is marked is checked for being in sight.
        if (!c.marked.empty()) {
            EXPECT_TRUE(inSight(picker));
        }
    }
}

TEST(FolderPicker, ALinkOutOfTheMachineIsNoFolderToChoose) {
    application();
    platform::Machine machine = openMachine();
    testing_support::TempFolder outside{"outside"};
    // A link under C: to a folder outside the machine.
    fs::create_directory_symlink(outside.path(), *machine.hostPath("C:\\Out"));
    fs::create_directories(*machine.hostPath("C:\\In"));
    setup::CFolderPicker picker(machine, QStringLiteral("Choose folder"), "C:\\In", nullptr, FolderScope::Writable);
    // The picker opens at C:\In, so its parent line is the drive, whose children are C:'s folders.
    QTreeWidgetItem* drive = picker.tree()->currentItem()->parent();
    ASSERT_TRUE(drive);
    std::vector<std::string> names;
    for (int i = 0; i < drive->childCount(); ++i) names.push_back(drive->child(i)->text(0).toStdString());
    EXPECT_NE(std::find(names.begin(), names.end(), "In"), names.end());
    // The real folder is listed, the link is not.
    EXPECT_EQ(std::find(names.begin(), names.end(), "Out"), names.end());
}
