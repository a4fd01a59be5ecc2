// Files removed and moved in the project window by real keys and clicks: in the example product a
// file is deleted with Del in the file list, a file group with Del in the tree (each asked first),
// a new file group made through the tree's menu and a file dragged onto it from the list. Saved,
// closed and opened again, the window shows the same; the product is built and installed by Setup,
// and the machine holds exactly the files the window showed, where their components put them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QPoint>
#include <set>
#include <string>
#include <vector>

#include "core/AuthoringProcess.h"
#include "core/ChooserPlaces.h"
#include "platform/Machine.h"
#include "setup/ProcessDriver.h"
#include "support/TestEnvironment.h"
#include "uninstaller/MachineSnapshot.h"

namespace {

class FileEditsProcess : public e2e_test::AuthoringProcess {
protected:
    FileEditsProcess() { artefacts = "file-edits-process"; }

    // The question of the project window, kept and answered with Enter (Yes).
    void answerYes(const std::string& shot) {
        const std::string ask = ui.waitFor("Project", 15);
        ASSERT_FALSE(ask.empty()) << "nothing was asked: " << shot << "\n" << ui.transcript;
        ASSERT_TRUE(ui.waitActive(ask));
        keep(ask, shot);
        ui.keys("Return");
        ASSERT_TRUE(ui.waitGone("Project")) << ui.transcript;
        settle();
    }
    // Presses the left button at `from`, moves in steps to `to` and lets go there; the frame is
    // kept as it shows just before the button goes up.
    void drag(QPoint from, QPoint to, const std::string& shot) {
        const QPoint origin = ui.geometry(frame).topLeft();
        auto at = [&](QPoint p) {
            p += origin;
            return std::to_string(p.x()) + " " + std::to_string(p.y());
        };
        std::string command = "xdotool mousemove --sync " + at(from) + " mousedown 1";
        for (int step = 1; step <= 8; ++step)
            command += " sleep 0.05 mousemove --sync " + at(from + (to - from) * step / 8);
        ui.transcript += "  drag " + at(from) + " -> " + at(to) + "\n";
        setup_test::runOn(x.display, command);
        settle();
        keep(frame, shot);
        setup_test::runOn(x.display, "xdotool mouseup 1");
        settle();
    }
};

TEST_F(FileEditsProcess, DeletedAndDraggedFilesAreWhatSetupInstalls) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(openComponents("01-components"));

    // The tree: Program > Program files; Documents > Guide.
    const QPoint program_files(80, 110), documents(60, 127), guide(80, 144);
    // settings.ini, the third file of Program files (hello.exe, readme.txt, settings.ini), deleted
    // with Del.
    ui.click(frame, program_files);
    settle();
    keep(frame, "02-program-files");
    ui.click(frame, QPoint(400, 147));
    ui.keys("Delete");
    ASSERT_NO_FATAL_FAILURE(answerYes("03-delete-file-asked"));
    keep(frame, "04-file-deleted");

    // The group Guide deleted with Del in the tree.
    ui.click(frame, guide);
    settle();
    ui.keys("Delete");
    ASSERT_NO_FATAL_FAILURE(answerYes("05-delete-group-asked"));
    keep(frame, "06-group-deleted");

    // A new file group of Documents through the tree's menu: New, Filegroup.
    rightClick(frame, documents);
    ASSERT_TRUE(waitForMenu()) << "no menu came";
    ui.keys("n");
    settle(root());
    ui.keys("f");
    settle();
    keep(frame, "07-new-group");

    // readme.txt dragged from Program files onto the new group.
    ui.click(frame, program_files);
    settle();
    drag(QPoint(400, 129), QPoint(80, 147), "08-dragging");
    keep(frame, "09-dragged");
    EXPECT_EQ(query("SELECT COUNT(*) FROM FILE WHERE PRODID = 1")[0].value_or(""), "4") << "saved before Save";

    ui.keys("alt+s");
    for (int i = 0; i < 100 && query("SELECT COUNT(*) FROM FILE WHERE PRODID = 1")[0].value_or("") != "2"; ++i)
        ::usleep(100000);
    keep(frame, "10-saved");
    EXPECT_EQ(query("SELECT COUNT(*) FROM FILE WHERE PRODID = 1")[0].value_or(""), "2");
    EXPECT_EQ(query("SELECT COUNT(*) FROM FILEGRP WHERE PRODID = 1 AND NAME = 'Guide'")[0].value_or(""), "0");
    EXPECT_EQ(query("SELECT G.NAME FROM FILE F, FILEGRP G WHERE F.PRODID = 1 AND G.PRODID = 1 AND "
                    "G.ID = F.FILEGRPID AND F.PATH LIKE '%readme.txt'")[0]
                  .value_or(""),
              "Filegroup");
    frameShot = ui.screenshot(frame);
    ui.keys("alt+c");
    ASSERT_TRUE(frameChanged()) << "the project window did not close";

    // Opened again it shows what was saved.
    ASSERT_NO_FATAL_FAILURE(openComponents("11-reopened"));
    ui.click(frame, program_files);
    settle();
    keep(frame, "12-reopened-program-files");
    ui.click(frame, guide);
    settle();
    keep(frame, "13-reopened-new-group");
    frameShot = ui.screenshot(frame);
    ui.keys("alt+c");
    ASSERT_TRUE(frameChanged()) << "the project window did not close";

    ASSERT_NO_FATAL_FAILURE(build(e2e_test::chooserItem(0), "14-built"));
    const auto before = testing_support::snapshotMachine(platform::Machine::openAt(machine).value());
    ASSERT_NO_FATAL_FAILURE(runSetup());
    const auto after = testing_support::snapshotMachine(platform::Machine::openAt(machine).value());
    std::set<std::string> installed;
    for (const auto& [rel, content] : after.files)
        if (rel.starts_with("Program Files/Hello/") && content != "<folder>" && !before.files.count(rel))
            installed.insert(rel);
    EXPECT_EQ(installed, (std::set<std::string>{"Program Files/Hello/hello.exe", "Program Files/Hello/Docs/readme.txt"}));
}

}  // namespace
