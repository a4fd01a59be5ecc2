// The framework's and the colour, font and print dialogs in a real process under a window
// manager: Tab and Shift+Tab, pressed as a user presses them, visit the controls in the order of
// their tab-order numbers and come round to where they started.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "dialogs/TabWalk.h"
#include "setup/ProcessDriver.h"
#include "support/TempFolder.h"
#include "support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> readLines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines of one kind ("tab|", "focus|", "closed|") for one dialog, in their order.
std::vector<std::string> linesOf(const std::vector<std::string>& lines, const std::string& kind, const std::string& dialog) {
    std::vector<std::string> found;
    const std::string prefix = kind + "|" + dialog + "|";
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) found.push_back(l.substr(prefix.size()));
    return found;
}

TEST(TabWalkProcess, TabAndShiftTabVisitTheControlsByTheirNumbersUnderAWindowManager) {
    ASSERT_TRUE(fs::exists("/usr/bin/Xvfb") && fs::exists("/usr/bin/openbox")) << "scripts/install-deps.sh installs them";
    testing_support::TempFolder folder("tabwalk");
    const fs::path result = folder / "result.txt";
    const fs::path shots = testing_support::artefactFolder("dialogs");
    fs::create_directories(shots);
    setup_test::XServer x;
    ASSERT_TRUE(x.managed) << "Xvfb or openbox did not start";
    const fs::path program = fs::path(std::getenv("RUX_BUILD_DIR")) / "tests" / "dialogs_tab_probe";
    setup_test::Child probe({program.string(), result.string()},
                            {"DISPLAY=" + x.display, "QT_QPA_PLATFORM=xcb",
                             "RUX_MACHINE=" + testing_support::machineFolder().string()});
    setup_test::Driver driver{x.display, {}};
    // Waits for the probe to write the line that answers a key; false when it never came.
    auto awaitLines = [&](const std::string& kind, const std::string& dialog, size_t count) {
        for (int i = 0; i < 300 && !probe.poll(); ++i) {
            if (linesOf(readLines(result), kind, dialog).size() > count) return true;
            ::usleep(50000);
        }
        return linesOf(readLines(result), kind, dialog).size() > count;
    };

    std::string previous;
    for (const dialogs_test::DialogTabs& d : dialogs_test::dialogTabs()) {
        SCOPED_TRACE(d.className);
        // Two dialogs in a row share a title: the one closed may not have left the screen yet.
        std::string window = driver.waitFor(d.title);
        for (int i = 0; i < 100 && window == previous; ++i) window = driver.waitFor(d.title);
        ASSERT_FALSE(window.empty()) << "the dialog did not come";
        ASSERT_NE(window, previous);
        previous = window;
        driver.focus(window);
        ASSERT_TRUE(driver.waitActive(window));
        // Drawn to its end: a slow program puts the focus on its first control only then, and a
        // Tab before would start from elsewhere.
        driver.settle(window);
        const size_t n = d.walk.size();
        for (size_t i = 0; i < n; ++i) {
            driver.keys("Tab");
            ASSERT_TRUE(awaitLines("tab", d.className, i)) << driver.transcript;
        }
        driver.screenshot(window).save(QString::fromStdString((shots / (std::string("tab-walk-") + d.className + ".png")).string()));
        // The title as the window manager shows it, to be looked at.
        driver.screenshotWithFrame(window).save(
            QString::fromStdString((shots / (std::string("tab-walk-") + d.className + "-frame.png")).string()));
        for (size_t i = 0; i < n; ++i) {
            driver.keys("shift+Tab");
            ASSERT_TRUE(awaitLines("tab", d.className, n + i)) << driver.transcript;
        }
        const std::vector<std::string> lines = readLines(result);
        const std::vector<std::string> tabs = linesOf(lines, "tab", d.className);
        ASSERT_EQ(tabs.size(), 2 * n);
        // Where the focus was when the dialog had opened: where the first Tab found it.
        const std::vector<std::string> from = linesOf(lines, "from", d.className);
        ASSERT_FALSE(from.empty());
        const std::string start = from.front();
        auto at = std::find(d.walk.begin(), d.walk.end(), start);
        ASSERT_NE(at, d.walk.end()) << "the dialog opened with the focus on " << start;
        const size_t s = static_cast<size_t>(at - d.walk.begin());
        std::vector<std::string> expected;
        for (size_t i = 1; i <= n; ++i) expected.push_back(d.walk[(s + i) % n]);
        for (size_t i = 1; i <= n; ++i) expected.push_back(d.walk[(s + n - i) % n]);
        EXPECT_EQ(tabs, expected);
        // The first control by number has the focus when the dialog opens, unless the dialog
        // puts it elsewhere itself (the text field of the font chooser with text).
        std::string told;
        for (const std::string& l : lines) told += l + "\n";
        EXPECT_EQ(start, std::string(d.className) == "w_choose_font_with_text" ? "sle_text" : d.walk.front()) << told;

        // The About box has no Cancel: its one button closes it.
        driver.keys(std::string(d.className) == "w_about" ? "Return" : "Escape");
        ASSERT_TRUE(awaitLines("closed", d.className, 0)) << driver.transcript;
    }
    EXPECT_EQ(probe.wait(30), std::optional<int>(0));
}

}  // namespace
