// Files added to a file group through the file dialog by real keys and clicks: forty files marked
// at once are refused with a message saying how many the dialog takes, and nothing is added;
// twenty are added; a folder of ten thousand files is listed and marked at once, and thirty of its
// files are added. Saved, the database holds exactly the files chosen, and the window opened again
// shows them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QPoint>
#include <cstdio>
#include <string>

#include "core/AuthoringProcess.h"
#include "setup/ProcessDriver.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using e2e_test::AuthoringProcess;

class AddFilesProcess : public AuthoringProcess {
protected:
    AddFilesProcess() { artefacts = "add-files-process"; }

    // The file dialog through the file list's menu; "" when it did not come.
    std::string openDialog(const std::string& shot) {
        frameShot = ui.screenshot(frame);
        rightClick(frame, QPoint(440, 250));
        EXPECT_TRUE(frameChanged()) << "no menu came";
        ui.keys("a");  // Add...
        const std::string dialog = ui.waitFor("Select files", 5);
        EXPECT_FALSE(dialog.empty()) << ui.transcript;
        if (dialog.empty() || !ui.waitActive(dialog)) return {};
        keep(dialog, shot);
        return dialog;
    }
    // A folder typed into the name field opens it; its list is waited for, a few seconds at most
    // (ten thousand files are listed in a fraction of one).
    void showFolder(const std::string& dialog, const std::string& folder, const std::string& shot) {
        QImage before = ui.screenshot(dialog);
        ui.type(folder);
        ui.keys("Return");
        ASSERT_TRUE(changed(dialog, before, 5)) << folder << " was not listed";
        settle(dialog);
        keep(dialog, shot);
    }
    // The first `count` files of the list marked from the keyboard: Home, then Shift+Down.
    void markFirst(const std::string& dialog, int count, const std::string& shot) {
        ui.keys("shift+Tab");  // from the name field to the list
        ui.keys("Home");
        std::string down;
        for (int i = 1; i < count; ++i) down += " shift+Down";
        if (!down.empty()) ui.keys(down.substr(1));
        settle(dialog);
        keep(dialog, shot);
    }
    // Open answered by the message that says how many files the dialog takes; OK leaves the
    // dialog open as it was.
    void expectRefused(const std::string& dialog, const std::string& shot) {
        ui.keys("alt+o");
        const std::string box = boxOver(dialog, "Select files");
        ASSERT_FALSE(box.empty()) << "Open took more files than the dialog takes\n" << ui.transcript;
        keep(box, shot);
        ui.keys("Return");
        ASSERT_TRUE(boxGone(dialog, "Select files")) << "the dialog did not stay\n" << ui.transcript;
        ASSERT_TRUE(ui.waitActive(dialog));
    }
    void expectAdded(const std::string& shot) {
        ui.keys("alt+o");
        ASSERT_TRUE(ui.waitGone("Select files", 15)) << ui.transcript;
        ASSERT_TRUE(ui.waitActive(frame));
        settle();
        keep(frame, shot);
    }
    std::string count(const std::string& where) {
        return query("SELECT COUNT(*) FROM FILE WHERE PRODID = 1" + where)[0].value_or("<null>");
    }
};

TEST_F(AddFilesProcess, PastTheMaximumNothingIsAddedBelowItEveryFileIsSaved) {
    const fs::path drive = machine / "drive_c";
    char name[16];
    for (int i = 1; i <= 40; ++i) {
        std::snprintf(name, sizeof name, "f%02d.dat", i);
        testing_support::writeFile(drive / "Forty" / name, name);
    }
    fs::create_directories(drive / "Many");
    for (int i = 0; i < 10000; ++i) {
        std::snprintf(name, sizeof name, "f%05d", i);
        testing_support::writeFile(drive / "Many" / name, "");
    }
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(openComponents("01-components"));
    const QPoint program_files(80, 110);
    ui.click(frame, program_files);
    settle();
    keep(frame, "02-program-files");

    // Forty marked: refused with the number the dialog takes, the dialog staying open.
    std::string dialog = openDialog("03-dialog");
    ASSERT_FALSE(dialog.empty());
    ASSERT_NO_FATAL_FAILURE(showFolder(dialog, "C:\\Forty", "04-forty-listed"));
    ui.keys("shift+Tab");
    ui.keys("ctrl+a");
    settle(dialog);
    keep(dialog, "05-forty-marked");
    ASSERT_NO_FATAL_FAILURE(expectRefused(dialog, "06-forty-refused"));
    keep(dialog, "07-after-refusal");

    // Twenty of them added, in the list's order.
    ASSERT_NO_FATAL_FAILURE(markFirst(dialog, 20, "08-twenty-marked"));
    ASSERT_NO_FATAL_FAILURE(expectAdded("09-twenty-added"));

    // Ten thousand files: the dialog opens on the folder last used, lists the folder typed and
    // marks them all at once; Open says how many it takes; thirty are then added.
    dialog = openDialog("10-dialog-in-last-folder");
    ASSERT_FALSE(dialog.empty());
    ASSERT_NO_FATAL_FAILURE(showFolder(dialog, "C:\\Many", "11-many-listed"));
    QImage before = ui.screenshot(dialog);
    ui.keys("shift+Tab");
    ui.keys("ctrl+a");
    ASSERT_TRUE(changed(dialog, before, 5)) << "the files were not marked";
    keep(dialog, "12-many-marked");
    ASSERT_NO_FATAL_FAILURE(expectRefused(dialog, "13-many-refused"));
    ASSERT_NO_FATAL_FAILURE(markFirst(dialog, 30, "14-thirty-marked"));
    ASSERT_NO_FATAL_FAILURE(expectAdded("15-thirty-added"));

    // Opened once more the dialog lists the large folder it was left in, and is cancelled.
    dialog = openDialog("16-dialog-in-many");
    ASSERT_FALSE(dialog.empty());
    ui.keys("Escape");
    ASSERT_TRUE(ui.waitGone("Select files", 15)) << ui.transcript;

    // Saved: the example's four files, twenty and thirty, and nothing of the forty refused.
    ui.keys("alt+s");
    for (int i = 0; i < 100 && count("") != "54"; ++i) ::usleep(100000);
    keep(frame, "17-saved");
    EXPECT_EQ(count(""), "54");
    EXPECT_EQ(count(" AND FILEGRPID = 1 AND PATH LIKE 'C:\\Forty\\f__.dat'"), "20");
    EXPECT_EQ(query("SELECT MAX(PATH) FROM FILE WHERE PRODID = 1 AND PATH LIKE 'C:\\Forty\\%'")[0].value_or(""),
              "C:\\Forty\\f20.dat");
    EXPECT_EQ(count(" AND FILEGRPID = 1 AND PATH LIKE 'C:\\Many\\f_____'"), "30");
    EXPECT_EQ(query("SELECT MAX(PATH) FROM FILE WHERE PRODID = 1 AND PATH LIKE 'C:\\Many\\%'")[0].value_or(""),
              "C:\\Many\\f00029");
    EXPECT_EQ(setting(("Products\\" + full + "\\SelectFiles").c_str(), "Path"), "C:\\Many");

    // Closed and opened again, the file group shows what was saved.
    frameShot = ui.screenshot(frame);
    ui.keys("alt+c");
    ASSERT_TRUE(frameChanged()) << "the project window did not close";
    ASSERT_NO_FATAL_FAILURE(openComponents("18-reopened"));
    ui.click(frame, program_files);
    settle();
    keep(frame, "19-reopened-program-files");
}

}  // namespace
