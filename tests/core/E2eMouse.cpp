// The mouse over the program's controls, moved and clicked for real under a window manager: the
// help lines of buttons stay in the status bar while the pointer is over them, OK and Cancel leave
// it as it was, the window's own comes over its free part; a right click in a text field, a
// multi-line field or a data-window cell being typed in shows the edit popup once, whose Paste
// offers the string variables, and never the toolkit's own menu; the picker shows a folder's
// value whole; the colour field shows its colour, also a mixed one typed in and taken by Alt+O; the
// status bar says when the window holds unsaved edits; Del in the registry browser's key tree
// removes nothing. Screenshots are kept for review.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <string>

#include "core/AuthoringProcess.h"
#include "setup/ProcessDriver.h"

namespace {

class MouseProcess : public e2e_test::AuthoringProcess {
protected:
    MouseProcess() { artefacts = "mouse-process"; }

    // The pointer moved for real to a point of a window, the last stretch in two moves as a hand
    // makes it.
    void hover(const std::string& window, QPoint at) {
        const QPoint screen = ui.geometry(window).topLeft() + at;
        ui.transcript += "  hover " + std::to_string(at.x()) + "," + std::to_string(at.y()) + "\n";
        setup_test::runOn(x.display, "xdotool mousemove --sync " + std::to_string(screen.x() - 4) + " " +
                                         std::to_string(screen.y() - 3) + " sleep 0.1 mousemove --sync " +
                                         std::to_string(screen.x()) + " " + std::to_string(screen.y()));
    }
    // The status bar shows the text, and still does a second later (nothing wrote over it).
    bool statusKeeps(const std::string& text, const std::string& shot) {
        if (!statusShows(text, shot)) return false;
        ::usleep(1000000);
        return statusShows(text, shot + "-a-second-later", 1);
    }
    // A right click at a point of the window shows the edit popup, once: its Paste, then
    // Stringconstant, opens the string-constant picker, which Escape closes; no menu comes after.
    // The picker's window is handed to `inPicker` while it is open. A failure is told and the
    // menus left are closed, so that the walk goes on.
    void expectEditPopup(const std::string& window, QPoint at, const std::string& shot,
                         const std::function<void(const std::string&)>& inPicker = {}) {
        auto closeMenus = [&] {
            for (int i = 0; i < 5 && shownMenu(); ++i) {
                ui.keys("Escape");
                ::usleep(300000);
            }
        };
        rightClick(window, at);
        const std::optional<Menu> menu = waitForMenu();
        if (!menu) {
            ADD_FAILURE() << shot << ": no menu, or one replaced by another\n" << ui.transcript;
            return closeMenus();
        }
        keep(window, *menu, shot);
        ui.keys("p");
        settle(root());
        ui.keys("s");
        const std::string picker = ui.waitFor("Stringconstants", 10);
        if (picker.empty()) {
            ADD_FAILURE() << shot << ": the menu was not the edit popup\n" << ui.transcript;
            return closeMenus();
        }
        EXPECT_TRUE(ui.waitActive(picker));
        settle(picker);
        keep(picker, shot + "-picker");
        if (inPicker) inPicker(picker);
        ui.focus(picker);
        ui.keys("Escape");
        EXPECT_TRUE(ui.waitGone("Stringconstants")) << ui.transcript;
        // Nothing more: no second popup, no menu of the toolkit's.
        ::usleep(1500000);
        EXPECT_FALSE(shownMenu()) << shot << ": a menu came after the popup";
        keep(window, shot + "-after");
        closeMenus();
    }
    // A dialog moved below the frame, whose status bar it covers where it opens.
    void belowFrame(const std::string& window) {
        setup_test::runOn(x.display, "xdotool windowmove --sync " + window + " 0 " +
                                         std::to_string(ui.geometry(frame).bottom() + 40));
        settle(window);
    }
    // Whether a colour stands in the area of the shot, in a run of at least 20 pixels.
    static bool shows(const QImage& shot, QRect area, QRgb colour) {
        int run = 0;
        for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y)
            for (int x = area.left(); x <= area.right() && x < shot.width(); ++x)
                if ((shot.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) && ++run >= 20) return true;
        return false;
    }
    // The colour dialog of the background tab: its field, the colour typed and taken by Alt+O.
    void pickBackground(const std::string& typed, QRgb shownBefore, const std::string& shot) {
        rightClick(frame, QPoint(250, 300));
        ASSERT_TRUE(waitForMenu()) << ui.transcript;
        ui.keys("b");
        const std::string dialog = active("Select a color", shot);
        ASSERT_FALSE(dialog.empty());
        const QImage before = keep(dialog, shot);
        EXPECT_TRUE(shows(before, QRect(0, 0, before.width(), before.height() / 2), shownBefore))
            << shot << ": the field does not show its colour";
        ui.click(dialog, QPoint(40, 37));  // into the field
        ui.keys("ctrl+a");
        ui.type(typed);
        ui.keys("alt+o");
        ASSERT_TRUE(ui.waitGone("Select a color")) << ui.transcript;
        ASSERT_TRUE(ui.waitActive(frame));
        settle();
    }
};

TEST_F(MouseProcess, HelpLinesPopupsAndColoursFollowTheRealMouse) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(chooseProduct());

    // The chooser: Open's line stays while the pointer is over it; the window's own over its free
    // part beside the button.
    const QPoint open = e2e_test::chooserOpenButton().center();
    hover(frame, open);
    EXPECT_TRUE(statusKeeps("Open the selected product for editing.", "01-open-hovered"));
    hover(frame, QPoint(60, open.y()));
    EXPECT_TRUE(statusKeeps("Holvane", "02-chooser-free-part-hovered"));
    hover(frame, open + QPoint(8, 2));
    EXPECT_TRUE(statusKeeps("Open the selected product for editing.", "03-open-hovered-again"));

    ASSERT_NO_FATAL_FAILURE(openProduct());
    keep(frame, "04-product-tab");

    // An edit tells in the status bar that the window holds unsaved changes; taken back, that it
    // holds none.
    ui.click(frame, QPoint(370, 145));  // after the label's text
    ui.type("X");
    EXPECT_TRUE(statusShows("\"Hello 1.00.00 Example\" has changes that are not saved.", "05-label-edited"));
    ui.keys("BackSpace");
    EXPECT_TRUE(statusShows("\"Hello 1.00.00 Example\" is open for editing.", "06-label-as-saved"));

    // The destination folder's right click: the edit popup; the picker shows SETUPPATH's value
    // whole, and its Help's line stays while Paste and Cancel leave it.
    expectEditPopup(frame, QPoint(300, 170), "07-destination-popup", [&](const std::string& picker) {
        const QImage shot = ui.screenshot(picker);
        EXPECT_FALSE(findText(shot, shot.rect(), "^PROGRAMFILESDIR^\\^PRODUCTNAME^").isNull())
            << "the picker cuts SETUPPATH's value";
        belowFrame(picker);
        hover(picker, QPoint(364, 259));  // Help
        EXPECT_TRUE(statusKeeps("Show help", "07-picker-help-hovered"));
        hover(picker, QPoint(94, 259));  // Paste, its OK button
        EXPECT_TRUE(statusKeeps("Show help", "07-picker-paste-hovered"));
        hover(picker, QPoint(229, 259));  // Cancel
        EXPECT_TRUE(statusKeeps("Show help", "07-picker-cancel-hovered"));
    });

    // The pages tab: a multi-line field's right click.
    ui.keys("alt+g");
    settle();
    ui.click(frame, QPoint(225, 95));  // the page list
    settle(root());
    ui.keys("Down");
    ui.keys("Return");
    settle();
    keep(frame, "08-licence-page");
    expectEditPopup(frame, QPoint(200, 160), "09-licence-text-popup");

    // A version typed and not saved: the pickers of the window's dialogs list it.
    ui.keys("alt+p");
    settle();
    ui.click(frame, QPoint(200, 120));  // the version
    ui.keys("ctrl+a");
    ui.type("9.87");
    keep(frame, "09-version-typed");

    // The file properties of hello.exe: Help's line stays, Ok and Cancel leave it; a right click
    // in the shortcut text being typed in.
    ui.keys("alt+m");
    settle();
    ui.click(frame, QPoint(80, 110));  // Program files
    settle();
    rightClick(frame, QPoint(400, 111));  // hello.exe
    ASSERT_TRUE(waitForMenu()) << ui.transcript;
    ui.keys("p");
    const std::string caption = "Properties of C:.Examples.Hello.hello.exe";
    const std::string properties = active(caption, "10-file-properties");
    ASSERT_FALSE(properties.empty());
    belowFrame(properties);
    hover(properties, QPoint(150, 110));  // the dialog's free part
    EXPECT_TRUE(statusKeeps("Holvane", "10-properties-hovered"));
    hover(properties, QPoint(624, 93));  // Help
    EXPECT_TRUE(statusKeeps("Show help", "10-properties-help-hovered"));
    hover(properties, QPoint(280, 93));  // Ok
    EXPECT_TRUE(statusKeeps("Show help", "10-properties-ok-hovered"));
    hover(properties, QPoint(364, 93));  // Cancel
    EXPECT_TRUE(statusKeeps("Show help", "10-properties-cancel-hovered"));
    ui.click(properties, QPoint(500, 45));  // after the shortcut's text
    ui.type(" World");
    expectEditPopup(properties, QPoint(420, 45), "11-shortcut-text-popup", [&](const std::string& picker) {
        const QImage shot = ui.screenshot(picker);
        EXPECT_FALSE(findText(shot, shot.rect(), "9.87").isNull())
            << "the dialog's picker does not list the version as its window holds it";
    });
    ui.focus(properties);
    ui.keys("Escape");
    ASSERT_TRUE(ui.waitGone(caption)) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(frame));
    // The version as saved again, so that nothing is left to save.
    ui.keys("alt+p");
    settle();
    ui.click(frame, QPoint(200, 120));
    ui.keys("ctrl+a");
    ui.type("1.00.00");
    keep(frame, "11-version-as-saved");
    ui.keys("alt+m");
    settle();

    // The registry browser: Del in its key tree removes nothing; the browser offers a close box
    // alone, as it has a control menu but no minimise or maximise box.
    ui.keys("alt+r");
    settle();
    ui.click(frame, QPoint(60, 343));  // Registry...
    const std::string browser = ui.waitFor("Registry");
    ASSERT_FALSE(browser.empty()) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(browser));
    settle(browser);
    ui.click(browser, QPoint(100, 28));  // HKEY_CURRENT_USER
    settle(browser);
    const QImage chosen = keep(browser, "12-registry-key-chosen");
    ui.keys("Delete");
    ::usleep(500000);
    settle(browser);
    EXPECT_EQ(keep(browser, "12-registry-after-del"), chosen) << "Del changed the key tree";
    const std::string actions = ui.allowedActions(browser);
    EXPECT_EQ(actions.find("_NET_WM_ACTION_MINIMIZE"), std::string::npos) << actions;
    EXPECT_EQ(setup_test::titleBarBoxes(keep(ui.screenshotWithFrame(browser), "12-registry-browser-framed")), 1);
    ui.keys("Escape");
    ASSERT_TRUE(ui.waitGone("Registry")) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(frame));

    // The background's colour: navy in the field; yellow chosen by number, then a mixed colour
    // typed and taken by Alt+O, each shown in the field when the dialog comes again; navy again
    // at the end, as saved.
    ui.keys("alt+b");
    settle();
    keep(frame, "13-background-tab");
    ASSERT_NO_FATAL_FAILURE(pickBackground("65535", qRgb(0, 0, 128), "14-colour-navy"));
    ASSERT_NO_FATAL_FAILURE(pickBackground("1193046", qRgb(255, 255, 0), "15-colour-yellow"));
    ASSERT_NO_FATAL_FAILURE(pickBackground("8388608", qRgb(0x56, 0x34, 0x12), "16-colour-mixed"));

    // The font chooser's colour field: the text's white.
    rightClick(frame, QPoint(65, 145));  // "Hello 1.00.00"
    ASSERT_TRUE(waitForMenu()) << ui.transcript;
    ui.keys("e");
    const std::string font = active("Font selection", "17-font-chooser");
    ASSERT_FALSE(font.empty());
    const QImage fontShot = keep(font, "17-font-chooser");
    EXPECT_TRUE(shows(fontShot, QRect(410, 80, 95, 25), qRgb(255, 255, 255))) << "the colour field is not white";
    ui.keys("Escape");
    ASSERT_TRUE(ui.waitGone("Font selection")) << ui.transcript;

    // The file properties left by Escape put back what they found, as it was: nothing is left to
    // save, so the program closes without asking.
    ui.focus(frame);
    ui.keys("alt+F4");
    const bool closed = ui.waitGone("Pakomo");
    if (!closed) keep(root(), "18-close-asked");
    EXPECT_TRUE(closed) << "the close asked whether to save\n" << ui.transcript;
    // The leak check at the end of a run under the sanitizers takes its time.
    EXPECT_EQ(pakomo->wait(180), std::optional<int>(0));
}

}  // namespace
