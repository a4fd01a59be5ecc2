// Components form a tree, made and moved by real keys and mouse: in the example product a component
// is made under Program through the tree's menu, and Documents (which requires Program) is dragged
// onto it, the move agreed to in its question; saved, closed and opened again the tree is the same,
// and the built Setup shows it on its component page, a subcomponent's page opened by Options.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QPoint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/AuthoringProcess.h"
#include "setup/ProcessDriver.h"

namespace {

namespace fs = std::filesystem;

class ComponentTreeProcess : public e2e_test::AuthoringProcess {
protected:
    ComponentTreeProcess() { artefacts = "component-tree-process"; }

    // Presses the left button on one point of the frame and lets it go on another, moving in small
    // steps as a hand does.
    void drag(QPoint from, QPoint to) {
        const QPoint origin = ui.geometry(frame).topLeft();
        auto at = [&](QPoint p) {
            const QPoint s = origin + p;
            return std::to_string(s.x()) + " " + std::to_string(s.y());
        };
        setup_test::runOn(x.display, "xdotool mousemove --sync " + at(from) + " mousedown 1");
        for (int step = 1; step <= 8; ++step)
            setup_test::runOn(x.display, "xdotool mousemove --sync " + at(from + (to - from) * step / 8));
        setup_test::runOn(x.display, "xdotool mousemove --sync " + at(to + QPoint(1, 0)) + " mousemove --sync " +
                                         at(to) + " mouseup 1");
    }

    // Setup from the built disc: Custom, the component page and the pages its Options open, then on
    // to the end with what each page proposes.
    void runSetupCustom() {
        std::set<std::string> seen;
        ASSERT_NO_FATAL_FAILURE(runSetup(
            20,
            [&](const std::string& which, const std::string& w, int& n) {
                if (which == "Setup-type") {
                    ui.click(w, QPoint(175, 208));  // Custom
                    ui.keys("Return");
                } else if (which == "Components") {
                    // Program, the only component on top, holds the new one, which holds Documents.
                    ui.click(w, QPoint(200, 37));
                    settle(w);
                    keep(w, std::to_string(n++) + "-setup-components-program-chosen");
                    ui.keys("alt+o");
                    const std::string program = active("Components - Program", std::to_string(n++) + "-setup-program");
                    ASSERT_FALSE(program.empty());
                    ui.click(program, QPoint(200, 50));  // Programgroup, below Program itself
                    settle(program);
                    keep(program, std::to_string(n++) + "-setup-programgroup-chosen");
                    ui.keys("alt+o");
                    const std::string group =
                        active("Components - Programgroup", std::to_string(n++) + "-setup-programgroup");
                    ASSERT_FALSE(group.empty());
                    ui.keys("Return");
                    ASSERT_TRUE(ui.waitGone("Components - Programgroup")) << ui.transcript;
                    ASSERT_TRUE(ui.waitActive(program));
                    ui.keys("Return");
                    ASSERT_TRUE(ui.waitGone("Components - Program")) << ui.transcript;
                    ASSERT_TRUE(ui.waitActive(w));
                    ui.click(w, QPoint(315, 299));  // Next
                } else {
                    takeProposal(which);
                }
            },
            &seen));
        for (const char* page : {"Setup-type", "Components", "Progress"})
            EXPECT_TRUE(seen.count(page)) << page << " never came\n" << ui.transcript;
    }
};

TEST_F(ComponentTreeProcess, ASubcomponentMadeAndAComponentDraggedAreSavedBuiltAndInstalled) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // The tree: Program (its group Program files), Documents (its group Guide), one line each.
    ASSERT_NO_FATAL_FAILURE(openComponents("01-components"));

    // A component under Program, through the menu of Program: New, Programgroup.
    rightClick(frame, QPoint(60, 93));
    ASSERT_TRUE(frameChanged()) << "no menu came";
    keep(root(), "02-menu-of-program");  // the menu is a window of its own
    ui.keys("n");
    ui.keys("p");
    ASSERT_TRUE(frameChanged()) << "no component was added";
    settle();
    keep(frame, "03-subcomponent");
    const runtime::SqlRow none = query("SELECT COUNT(*) FROM PROGGRP WHERE PRODID = 1");
    EXPECT_EQ(none[0].value_or(""), "2") << "nothing is saved before Save";

    // Documents, now the fourth line, dragged onto the new component (the second line); it
    // requires Program, which the move would break: the question names it, OK moves it.
    drag(QPoint(60, 150), QPoint(90, 112));
    ASSERT_FALSE(active("Move programgroup", "04-move-question").empty()) << "the drag moved nothing";
    ui.keys("Return");
    ASSERT_TRUE(ui.waitGone("Move programgroup")) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(frame));
    settle();
    keep(frame, "05-moved");

    ui.keys("alt+s");
    runtime::SqlRow moved;
    for (int i = 0; i < 100 && moved.empty(); ++i, ::usleep(100000))
        moved = query("SELECT PROGGRPID, REQPROGID FROM PROGGRP WHERE PRODID = 1 AND ID = 2 AND PROGGRPID = 3");
    ASSERT_EQ(moved.size(), 2u) << "Save did not write Documents under the new component";
    EXPECT_EQ(moved[1].value_or(""), "0") << "the requirement agreed away stays";
    const runtime::SqlRow made = query("SELECT NAME, PROGGRPID FROM PROGGRP WHERE PRODID = 1 AND ID = 3");
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].value_or(""), "Programgroup");
    EXPECT_EQ(made[1].value_or(""), "1");
    keep(frame, "06-saved");

    // Closed and opened again, the tree stands as it was saved.
    frameShot = ui.screenshot(frame);
    ui.keys("alt+c");
    ASSERT_TRUE(frameChanged()) << "the project window did not close";
    ASSERT_NO_FATAL_FAILURE(openComponents("07-reopened"));
    frameShot = ui.screenshot(frame);
    ui.keys("alt+c");
    ASSERT_TRUE(frameChanged()) << "the project window did not close";

    ASSERT_NO_FATAL_FAILURE(build(e2e_test::chooserItem(0), "08-built"));
    ASSERT_NO_FATAL_FAILURE(runSetupCustom());
    const fs::path installed = machine / "drive_c" / "Program Files" / "Hello";
    EXPECT_TRUE(fs::exists(installed / "hello.exe"));
    EXPECT_TRUE(fs::exists(installed / "Docs" / "guide.txt")) << "Documents, two levels down, was not installed";
}

}  // namespace
