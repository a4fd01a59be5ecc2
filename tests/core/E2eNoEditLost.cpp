// Nothing the publisher typed or owns is lost by a key: the program run as the run command starts
// it, worked by real keys and clicks. Escape and the close box answer no Yes/No question Yes
// (deleting a product, building it before a test), a Yes/No box offers the window manager no
// close and is not minimised; with Cancel they cancel (saving the changes before the project
// window closes). A text still being typed in a cell is kept by another tab, by Save, by Close
// (Yes) and by a build from the chooser beside the window (Yes, saved first).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QPoint>
#include <functional>
#include <string>

#include "core/AuthoringProcess.h"
#include "setup/ProcessDriver.h"

namespace {

namespace fs = std::filesystem;
using e2e_test::AuthoringProcess;

class NoEditLost : public AuthoringProcess {
protected:
    NoEditLost() { artefacts = "no-edit-lost"; }

    // What the box tells the window manager. A box with Cancel may be closed. A Yes/No box gives
    // no close function (as the About box gives none) and a fixed size, so no maximise or sizing
    // is offered; openbox keeps a close and a minimise box on every title bar all the same, so a
    // minimise made there is undone (the close, below, is ignored).
    void expectBoxesOf(const std::string& box, bool closes) {
        constexpr unsigned long hintFunctions = 0x1, funcAll = 0x1, funcClose = 0x20;
        const std::vector<unsigned long> hints = motifHints(box);
        const bool given = hints.size() >= 3 && (hints[0] & hintFunctions);
        if (closes) {
            EXPECT_TRUE(!given || (hints[1] & (funcAll | funcClose))) << "functions " << hints[1];
            return;
        }
        ASSERT_TRUE(given) << "the box offers the window manager every function";
        EXPECT_EQ(hints[1] & (funcAll | funcClose), 0u) << "functions " << hints[1];
        const std::string actions = ui.allowedActions(box);
        EXPECT_EQ(actions.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << actions;
        EXPECT_EQ(actions.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << actions;
        setup_test::runOn(x.display, "xdotool windowminimize " + box);
        std::string state;
        for (int i = 0; i < 50 && state != "Normal"; ++i) {
            ::usleep(100000);
            state = windowState(box);
        }
        EXPECT_EQ(state, "Normal") << "the minimised question stayed minimised";
        ui.focus(box);
        ASSERT_TRUE(ui.waitActive(box));
    }
    // The Yes/No (or Yes/No/Cancel) box `caption` comes; Escape and then the close box (Alt+F4,
    // the window manager's) are given to it. A Yes/No box stays and is then answered No by its
    // key; a box with Cancel is cancelled by each of them, `again` asking it once more for the
    // close box.
    void escapeAndCloseBox(const std::string& caption, const std::string& shot, bool hasCancel,
                           const std::function<void()>& again = {}) {
        for (const char* key : {"Escape", "alt+F4"}) {
            SCOPED_TRACE(key);
            const std::string box = ui.waitFor(caption, 15);
            ASSERT_FALSE(box.empty()) << caption << " did not come\n" << ui.transcript;
            ASSERT_TRUE(ui.waitActive(box));
            keep(box, shot + "-" + (key[0] == 'E' ? "escape" : "closebox"));
            if (key[0] == 'E') {
                keep(root(), shot + "-on-screen");
                ASSERT_NO_FATAL_FAILURE(expectBoxesOf(box, hasCancel));
            }
            ui.keys(key);
            if (hasCancel) {
                ASSERT_TRUE(ui.waitGone(caption)) << key << " did not cancel\n" << ui.transcript;
                if (again && key[0] == 'E') again();
                continue;
            }
            if (key[0] == 'E') continue;  // the same box takes the close box next
            ui.keys("alt+n");
            ASSERT_TRUE(ui.waitGone(caption)) << ui.transcript;
        }
    }
};

TEST_F(NoEditLost, EscapeAndTheCloseBoxAnswerNoQuestionYes) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const std::string products = "SELECT COUNT(*) FROM PRODUCT";
    const std::string before = queried(products, "1");

    // Deleting the product: the question stays, No keeps the product.
    ASSERT_NO_FATAL_FAILURE(chooseProduct());
    ui.keys("Delete");
    ASSERT_NO_FATAL_FAILURE(escapeAndCloseBox("Delete product", "01-delete", false));
    EXPECT_EQ(queried(products, before), before) << "the product was deleted";

    // Testing the product not built yet: "Build it now?" stays, and No starts no build.
    ASSERT_NO_FATAL_FAILURE(chooseProduct());
    ui.keys("F8");
    ASSERT_NO_FATAL_FAILURE(escapeAndCloseBox("Test product", "02-build-now", false));
    // Asked once more: a build started by the first answer would have asked for its folder first.
    ui.keys("F8");
    ASSERT_FALSE(ui.waitFor("Test product", 15).empty()) << ui.transcript;
    EXPECT_FALSE(ui.exists("Build")) << "the build started";
    ui.keys("alt+n");
    ASSERT_TRUE(ui.waitGone("Test product"));
    EXPECT_FALSE(fs::exists(disc())) << "discs were written";

    // Closing the project window with a change: Escape and the close box cancel, the window and
    // its change stay; No at last closes it without saving.
    ASSERT_NO_FATAL_FAILURE(openProduct());
    ui.click(frame, QPoint(310, 169));  // the destination folder
    ui.keys("End");
    ui.type("x");
    settle();
    ui.keys("alt+c");
    ASSERT_NO_FATAL_FAILURE(escapeAndCloseBox("Project", "03-save-changes", true, [&] {
        settle();
        ui.keys("alt+c");  // the window is still there, and asks again
    }));
    ui.keys("alt+c");
    const std::string box = ui.waitFor("Project", 15);
    ASSERT_FALSE(box.empty()) << "the window closed or saved without asking\n" << ui.transcript;
    keep(box, "03-save-changes-no");
    ui.keys("alt+n");
    ASSERT_TRUE(ui.waitGone("Project"));
    EXPECT_EQ(queried("SELECT BASEPATH FROM PRODUCT WHERE ID = 1", "^PROGRAMFILESDIR^\\^PRODUCTNAME^"),
              "^PROGRAMFILESDIR^\\^PRODUCTNAME^");
}

// A text typed into a registry cell and left by another tab, by Save, and by Close answered Yes is
// saved each time.
TEST_F(NoEditLost, ATextBeingTypedIsKeptByATabSwitchSaveAndClose) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    const std::string data = "SELECT REGDATA FROM REGKEYS WHERE PRODID = 1";
    ASSERT_NO_FATAL_FAILURE(openProduct());
    auto typeIntoData = [&](const std::string& text, const std::string& shot) {
        frameShot = ui.screenshot(frame);
        ui.keys("alt+r");
        settle();
        ui.click(frame, QPoint(570, 115));  // the data of the first entry
        ui.keys("End");
        ui.type(text);
        settle();
        keep(frame, shot);
    };

    typeIntoData("1", "10-typed-then-tab");
    ui.keys("alt+p");  // another tab
    settle();
    keep(frame, "11-other-tab");
    ui.keys("alt+s");
    EXPECT_EQ(queried(data, "^GREETING^1"), "^GREETING^1") << "lost by the tab switch";

    typeIntoData("2", "12-typed-then-save");
    ui.keys("alt+s");
    EXPECT_EQ(queried(data, "^GREETING^12"), "^GREETING^12") << "lost by Save";

    typeIntoData("3", "13-typed-then-close");
    ui.keys("alt+c");
    const std::string box = ui.waitFor("Project", 15);
    ASSERT_FALSE(box.empty()) << "Close did not ask to save the typed text\n" << ui.transcript;
    keep(box, "14-save-changes");
    ui.keys("alt+y");
    ASSERT_TRUE(ui.waitGone("Project"));
    EXPECT_EQ(queried(data, "^GREETING^123"), "^GREETING^123") << "lost by Close";
    ASSERT_NO_FATAL_FAILURE(openProduct());
    keep(frame, "15-reopened");
}

// A text typed into a registry cell, then the product built from the chooser opened beside the
// project window (F7): the build asks to save it first, and Yes saves it before the build.
TEST_F(NoEditLost, ATextBeingTypedIsSavedBeforeABuild) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(keepDiscsInBuilds());
    ASSERT_NO_FATAL_FAILURE(openProduct());
    ui.keys("alt+r");
    settle();
    ui.click(frame, QPoint(570, 115));  // the data of the first entry
    ui.keys("End");
    ui.type("4");
    settle();
    keep(frame, "20-typed-then-build");
    frameShot = ui.screenshot(frame);
    ui.keys("ctrl+o");  // the chooser beside the project window
    ASSERT_TRUE(frameChanged()) << "no chooser came";
    ASSERT_NO_FATAL_FAILURE(chooseProduct());
    keep(frame, "21-chooser-beside");
    ui.keys("F7");
    const std::string box = ui.waitFor("Project", 15);
    ASSERT_FALSE(box.empty()) << "the build did not ask to save the typed text\n" << ui.transcript;
    ASSERT_TRUE(ui.waitActive(box));
    keep(box, "22-save-before-build");
    ui.keys("alt+y");
    EXPECT_EQ(queried("SELECT REGDATA FROM REGKEYS WHERE PRODID = 1", "^GREETING^4"), "^GREETING^4")
        << "not saved before the build";
    const std::string ask = ui.waitFor("Build", 15);
    ASSERT_FALSE(ask.empty()) << "the build did not go on\n" << ui.transcript;
    ASSERT_TRUE(ui.waitActive(ask));
    ui.keys("Return");  // the folder kept
    for (int i = 0; i < 600 && !built(); ++i) ::usleep(100000);
    keep(frame, "23-built");
    EXPECT_TRUE(built()) << "the product was not built";

    // Nothing is left to save: the project window closes without asking, and opened again it
    // shows the text.
    ui.keys("ctrl+F4");  // the chooser
    settle();
    frameShot = ui.screenshot(frame);
    ui.keys("alt+c");
    ASSERT_TRUE(frameChanged()) << "the project window did not close";
    EXPECT_FALSE(ui.exists("Project")) << "it asked to save again";
    ASSERT_NO_FATAL_FAILURE(openProduct());
    ui.keys("alt+r");
    settle();
    ui.click(frame, QPoint(570, 115));  // the data, its end shown
    ui.keys("End");
    settle();
    keep(frame, "24-reopened");
}

}  // namespace
