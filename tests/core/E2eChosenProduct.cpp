// Which product a command reaches, as a publisher meets it with two products: Alpha (the example
// product) open in its project window, the chooser again beside it (Ctrl+O), Beta (its copy,
// built) chosen there, Alpha's window closed; then Del on Beta asks about Beta, and Test (F8) on
// Beta starts Beta's Setup. A product opened from the maximised chooser comes in front with the
// focus, the chooser is maximised again once the project window has closed, and the preview of a
// licence of 136 KB shows its first lines and scrolls. From Ctrl+O on, by keys alone. One run of
// the program; screenshots kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFont>
#include <QImage>
#include <QPoint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/AuthoringProcess.h"
#include "core/ChooserPlaces.h"
#include "runtime/db/Transaction.h"
#include "setup/ProcessDriver.h"

namespace {

namespace fs = std::filesystem;

const std::string Alpha = "Hello 1.00.00 Example", Beta = "Hello 1.00.00 Copy";

class ChosenProductProcess : public e2e_test::AuthoringProcess {
protected:
    ChosenProductProcess() { artefacts = "chosen-product-process"; }

    // The frame's caption: "Pakomo", followed by the maximised sheet's title in brackets.
    std::string caption() {
        std::string name = setup_test::runOn(x.display, "xdotool getwindowname " + frame).second;
        while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
        return name;
    }
    // Waits, at most ten seconds, for the frame's caption.
    bool captionIs(const std::string& expected) {
        for (int i = 0; i < 100; ++i, ::usleep(100000))
            if (caption() == expected) return true;
        return false;
    }

    // A licence of 136 KB for the example product, one clause a line, written before the start.
    void longLicence() {
        std::string text;
        for (int clause = 1; text.size() < 136 * 1024; ++clause)
            text += "Clause " + std::to_string(clause) + ": ^PRODUCTNAME^ may be used on one machine at a time.\r\n";
        ::setenv("ODBCINI", (home / ".odbc.ini").c_str(), 1);
        runtime::Transaction t;
        t.dbms = "ODBC";
        t.dbParm = "Connectstring='DSN=Pakomo'";
        ASSERT_EQ(t.connect(), 0) << t.sqlErrText;
        const std::vector<runtime::Value> values = {runtime::Value(text), runtime::Value(1)};
        ASSERT_GE(t.executeValues("UPDATE WLICAGR SET LICTEXT = ? WHERE PRODID = ?", values), 0) << t.sqlErrText;
        ASSERT_EQ(t.commit(), 0) << t.sqlErrText;
        t.disconnect();
    }

    // The command line of a Setup in test mode started from a disc, waited for up to `seconds`:
    // its program and arguments; empty when none started.
    std::vector<std::string> setupInTestMode(int seconds) {
        const std::string ownDiscs = (machine / "drive_c").string() + "/";
        for (int i = 0; i < seconds * 10; ++i, ::usleep(100000)) {
            for (const fs::directory_entry& e : fs::directory_iterator("/proc")) {
                std::ifstream in(e.path() / "cmdline", std::ios::binary);
                if (!in) continue;
                std::stringstream all;
                all << in.rdbuf();
                std::vector<std::string> args;
                std::string arg;
                for (std::istringstream parts(all.str()); std::getline(parts, arg, '\0');) args.push_back(arg);
                // This test's machine only: other tests run Setups of their own at the same time.
                if (args.size() >= 2 && args[0].starts_with(ownDiscs) && args[0].ends_with("/Disc1/Setup.exe") &&
                    args[1] == "Test")
                    return args;
            }
        }
        return {};
    }
};

TEST_F(ChosenProductProcess, EveryCommandReachesTheProductShownChosen) {
    ASSERT_NO_FATAL_FAILURE(longLicence());
    ASSERT_NO_FATAL_FAILURE(startProgram());

    // Beta: the example product's copy (Ctrl+D), built (F7).
    ui.click(frame, e2e_test::chooserItem(0));
    settle();
    ui.keys("ctrl+d");
    ASSERT_TRUE(statusShows("\"" + Alpha + "\" is copied to \"" + Beta + "\".", "01-beta-made"));
    full = Beta;
    ASSERT_NO_FATAL_FAILURE(build(e2e_test::chooserItem(1), "02-beta-built"));

    // Alpha opened, the chooser again beside it, Beta chosen there, Alpha's window closed.
    settle();
    ui.focus(frame);
    ui.click(frame, e2e_test::chooserItem(0));
    settle();
    ui.keys("Return");
    ASSERT_TRUE(statusShows("\"" + Alpha + "\" is open for editing.", "03-alpha-open"));
    ui.keys("ctrl+o");
    ASSERT_TRUE(captionIs("Pakomo - [Product selection]")) << caption();
    settle();
    ui.keys("End");  // Beta, the last
    settle();
    keep(frame, "04-beta-chosen-beside-alpha");
    ui.keys("ctrl+Tab");
    ASSERT_TRUE(captionIs("Pakomo - [Project - " + Alpha + "]")) << caption();
    ui.keys("alt+c");
    ASSERT_TRUE(statusShows("\"" + Alpha + "\" is closed. Build it before a test.", "05-alpha-closed"));
    ASSERT_TRUE(captionIs("Pakomo - [Product selection]")) << "the chooser is not maximised as it showed: " << caption();

    // Del asks about Beta; No keeps it.
    settle();
    ui.keys("Delete");
    const std::string ask = active("Delete product", "06-delete-asks-about-beta");
    ASSERT_FALSE(ask.empty());
    const QImage box = ui.screenshot(ask);
    EXPECT_FALSE(findText(box, box.rect(), "Delete the product " + Beta + "?").isNull())
        << "the question is not about Beta";
    ui.keys("alt+n");
    ASSERT_TRUE(ui.waitGone("Delete product")) << ui.transcript;
    EXPECT_EQ(query("SELECT COUNT(*) FROM PRODUCT")[0].value_or(""), "2");

    // Test (F8) on Beta: Beta's Setup, which is built, starts in test mode; Alpha is not built and
    // nothing asks to build it.
    ASSERT_TRUE(ui.waitActive(frame));
    ui.keys("F8");
    const std::vector<std::string> setup = setupInTestMode(30);
    ASSERT_FALSE(setup.empty()) << "F8 started no Setup in test mode\n" << ui.transcript;
    EXPECT_NE(setup[0].find("/Builds/" + Beta + "/Disc1/Setup.exe"), std::string::npos) << setup[0];
    EXPECT_FALSE(ui.exists("Test product")) << "F8 asked to build a product";
    const std::string welcome = ui.waitFor("Welcome", 30);
    ASSERT_FALSE(welcome.empty()) << "Beta's Setup showed no page\n" << ui.transcript;
    keep(welcome, "07-beta-setup-in-test-mode");
    ui.endProgram("Welcome");
    ASSERT_TRUE(ui.waitGone("Welcome")) << ui.transcript;

    // Alpha opened from the maximised chooser: its window in front, with the focus (its keys work
    // at once).
    ui.focus(frame);
    ASSERT_TRUE(ui.waitActive(frame));
    ASSERT_TRUE(captionIs("Pakomo - [Product selection]")) << caption();
    ui.keys("Home Right");  // past New product, Alpha
    settle();
    keep(frame, "08-alpha-chosen");
    ui.keys("Return");
    ASSERT_TRUE(captionIs("Pakomo - [Project - " + Alpha + "]")) << "Alpha's window is not in front: " << caption();
    ASSERT_TRUE(statusShows("\"" + Alpha + "\" is open for editing.", "09-alpha-in-front"));
    frameShot = ui.screenshot(frame);
    ui.keys("alt+g");
    ASSERT_TRUE(frameChanged()) << "the project window did not take the key";
    settle();
    keep(frame, "10-pages-tab");

    // The licence page's preview: the agreement's first lines, beside a scroll bar.
    screenShot = ui.screenshot(root());
    ui.keys("alt+e alt+Down");  // the list of pages
    ASSERT_TRUE(screenChanged()) << "the list of pages did not open";
    ui.keys("Home Down Return");
    settle();
    keep(frame, "11-licence-page");
    ui.keys("alt+v");  // Preview
    const std::string preview = ui.waitFor("Preview: License-agreement( \\([0-9]+% zoomed\\))?", 20);
    ASSERT_FALSE(preview.empty()) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(preview));
    settle(preview);
    QImage first = keep(preview, "12-licence-preview");
    QFont page("DejaVu Sans Condensed");
    page.setPixelSize(11);
    const QRect line = findText(first, first.rect(), "Clause 1: Hello may be used on one machine at a time.", page);
    ASSERT_FALSE(line.isNull()) << "the preview does not show the licence's first line";
    EXPECT_FALSE(findText(first, first.rect(), "Clause 2: Hello may be used on one machine at a time.", page).isNull());
    EXPECT_LT(line.top(), first.height() / 2) << "the first line is not at the agreement's top";
    ui.keys("Next");  // Page Down scrolls the agreement
    ASSERT_TRUE(changed(preview, first)) << "the agreement did not scroll";
    keep(first, "13-licence-scrolled");
    EXPECT_TRUE(findText(first, first.rect(), "Clause 1: Hello may be used on one machine at a time.", page).isNull());
    ui.keys("alt+o");
    ASSERT_TRUE(ui.waitGone("Preview: License-agreement.*")) << ui.transcript;

    // Closed, Alpha's window leaves the chooser maximised as it was.
    ASSERT_TRUE(ui.waitActive(frame));
    ui.keys("alt+c");
    ASSERT_TRUE(captionIs("Pakomo - [Product selection]")) << caption();
    settle();
    keep(frame, "14-chooser-maximised-again");
}

}  // namespace
