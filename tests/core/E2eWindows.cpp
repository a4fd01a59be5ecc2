// The program's windows under a window manager that shows a close box on every titled window
// (openbox): the chooser's toolbar shows in the frame and its buttons do their commands; the About
// box and a message box tell it to show no minimise or maximise box, and it draws none, a minimise
// made all the same is undone, Escape closes the About box and its close is the dialog's cancel;
// neither the chooser's toolbar nor the frame's own offers a popup to a real right click.
// Screenshots are kept for review.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

#include "core/AuthoringProcess.h"
#include "setup/ProcessDriver.h"

namespace {

class WindowsProcess : public e2e_test::AuthoringProcess {
protected:
    WindowsProcess() { artefacts = "windows-process"; }

    // A right click on the toolbar's empty end, right of its last button, shows nothing.
    void expectNoPopupOnToolbar(const std::string& shot) {
        const QImage before = keep(frame, shot);
        const QPoint onToolbar(before.width() - 12, e2e_test::toolbarMiddle);
        setup_test::runOn(x.display, "xdotool mousemove --sync " +
                                         std::to_string(ui.geometry(frame).x() + onToolbar.x()) + " " +
                                         std::to_string(ui.geometry(frame).y() + onToolbar.y()));
        settle(root());
        screenShot = ui.screenshot(root());
        rightClick(frame, onToolbar);
        const bool shown = screenChanged();
        EXPECT_FALSE(shown) << "something showed on a right click on the toolbar";
        keep(root(), shot + "-after-right-click");
        if (shown) ui.keys("Escape");
    }
};

TEST_F(WindowsProcess, DialogsKeepToTheirBoxesAndTheToolbarHasNoPopup) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    settle();

    // The chooser's toolbar: Summary on the example product shows its summary.
    expectNoPopupOnToolbar("00-chooser");
    ui.click(frame, e2e_test::chooserItem(0));
    settle();
    keep(frame, "00-chooser-product-chosen");
    ui.click(frame, e2e_test::chooserButton(e2e_test::ChooserButton::Summary));
    const std::string summary = ui.waitFor("Summary", 20);
    ASSERT_FALSE(summary.empty()) << "the toolbar's Summary showed no summary\n" << ui.transcript;
    ASSERT_TRUE(ui.waitActive(summary));
    settle(summary);
    keep(summary, "00-summary-from-the-toolbar");
    ui.keys("Escape");
    ASSERT_TRUE(ui.waitGone("Summary", 20));
    ui.focus(frame);
    ASSERT_TRUE(ui.waitActive(frame));

    // The About box tells the window manager: no close, minimise or maximise function (and, when
    // it gives decorations at all, no menu, minimise or maximise box), and a fixed size.
    ui.keys("alt+F1");
    std::string about = ui.waitFor("About...", 20);
    ASSERT_FALSE(about.empty()) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(about));
    keep(about, "01-about");
    const std::vector<unsigned long> hints = motifHints(about);
    ASSERT_GE(hints.size(), 3u) << "no Motif hints on the About box";
    constexpr unsigned long hintFunctions = 0x1, hintDecorations = 0x2;
    constexpr unsigned long funcClose = 0x20, funcMinimize = 0x08, funcMaximize = 0x10, funcMove = 0x04;
    constexpr unsigned long decorMenu = 0x10, decorMinimize = 0x20, decorMaximize = 0x40;
    ASSERT_NE(hints[0] & hintFunctions, 0u) << "the functions are not given";
    EXPECT_EQ(hints[1] & (funcClose | funcMinimize | funcMaximize), 0u) << "functions " << hints[1];
    EXPECT_NE(hints[1] & funcMove, 0u);
    if (hints[0] & hintDecorations) {
        EXPECT_EQ(hints[2] & (decorMenu | decorMinimize | decorMaximize), 0u) << "decorations " << hints[2];
    }
    const std::string sizes = setup_test::runOn(x.display, "xprop -id " + about + " WM_NORMAL_HINTS").second;
    const auto sizeOf = [&](const std::string& what) {
        const std::string label = "program specified " + what + " size: ";
        const auto at = sizes.find(label);
        if (at == std::string::npos) return std::string();
        return sizes.substr(at + label.size(), sizes.find('\n', at) - at - label.size());
    };
    EXPECT_FALSE(sizeOf("minimum").empty()) << sizes;
    EXPECT_EQ(sizeOf("minimum"), sizeOf("maximum")) << sizes;
    // What openbox then offers, and draws: no minimise, no maximise and no resize. (It keeps the
    // close box on every window with a title.)
    const std::string actions = ui.allowedActions(about);
    for (const char* action : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE", "_NET_WM_ACTION_RESIZE"})
        EXPECT_EQ(actions.find(action), std::string::npos) << actions;
    EXPECT_EQ(setup_test::titleBarBoxes(keep(ui.screenshotWithFrame(about), "01-about-framed")), 1);

    // The window manager minimises it all the same: the dialog shows itself again.
    setup_test::runOn(x.display, "xdotool windowminimize " + about);
    std::string state;
    for (int i = 0; i < 50; ++i) {
        ::usleep(100000);
        state = windowState(about);
        if (state == "Normal" && ui.exists("About...")) break;
    }
    EXPECT_EQ(state, "Normal") << "the minimised About box stayed minimised";
    keep(about, "02-about-after-minimise");

    // Escape closes it, as its hidden Cancel would.
    ui.focus(about);
    ASSERT_TRUE(ui.waitActive(about));
    ui.keys("Escape");
    EXPECT_TRUE(ui.waitGone("About...", 20)) << "Escape did not close the About box";
    ASSERT_TRUE(ui.waitActive(frame));

    // Its close (Alt+F4 of the window manager) cancels it.
    ui.focus(frame);
    ui.keys("alt+F1");
    about = ui.waitFor("About...", 20);
    ASSERT_FALSE(about.empty()) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(about));
    ui.keys("alt+F4");
    EXPECT_TRUE(ui.waitGone("About...", 20)) << "Alt+F4 did not close the About box";
    ASSERT_TRUE(ui.waitActive(frame));

    // A message box: neither a minimise nor a maximise box.
    ui.click(frame, e2e_test::chooserItem(0));
    settle();
    ui.keys("Delete");
    const std::string ask = ui.waitFor("Delete product", 15);
    ASSERT_FALSE(ask.empty()) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(ask));
    const std::string boxActions = ui.allowedActions(ask);
    for (const char* action : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE"})
        EXPECT_EQ(boxActions.find(action), std::string::npos) << boxActions;
    EXPECT_EQ(setup_test::titleBarBoxes(keep(ui.screenshotWithFrame(ask), "02-message-box-framed")), 1);
    ui.keys("alt+n");
    ASSERT_TRUE(ui.waitGone("Delete product")) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(frame));

    // Without a sheet the frame's own toolbar shows; a right click on it opens nothing either.
    ui.keys("ctrl+F4");
    settle();
    expectNoPopupOnToolbar("03-frame-without-sheet");
    keep(frame, "04-frame-after-right-click");

    ui.focus(frame);
    ui.keys("alt+F4");
    EXPECT_EQ(pakomo->wait(30), std::optional<int>(0)) << ui.transcript;
}

}  // namespace
