// The dialogs' access keys in a real process under a window manager, pressed as a user presses
// them: the About box's controls stand side by side, none over another, and its frame behind what
// it frames; each dialog's keys, collected, are neither shared nor missing, and each label's,
// group's and check box's key takes the focus to its control (ticking a check box), also in the
// file properties' data window. Screenshots are kept for review.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QRect>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "setup/ProcessDriver.h"
#include "support/TempFolder.h"
#include "support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

// A key pressed with Alt, the control that then has the focus and what it holds ("" for no value).
struct Key {
    const char* key;
    const char* control;
    const char* value;
};
struct Dialog {
    const char* className;
    const char* title;
    std::vector<Key> keys;
    const char* close;
};

const std::vector<Dialog>& dialogs() {
    static const std::vector<Dialog> all = {
        {"w_about", "About...", {}, "Return"},
        {"w_choose_custom_color",
         "Color selection",
         {{"r", "uo_1.em_rood", ""}, {"g", "uo_1.em_groen", ""}, {"l", "uo_1.em_blauw", ""}, {"b", "uo_1.st_rgb", ""}},
         "Escape"},
        {"w_get_color", "Select a color", {{"l", "uo_color.dw_color.color", "10"}}, "Escape"},
        {"w_choose_font_with_text",
         "Font selection",
         {{"f", "ddplb_font", ""},
          {"p", "ddlb_size", ""},
          {"l", "uo_color.dw_color.color", "0"},
          {"b", "uo_effects.cbx_bold", "1"},
          {"u", "uo_effects.cbx_underlined", "1"},
          {"i", "uo_effects.cbx_italic", "1"},
          {"t", "sle_text", ""}},
         "Escape"},
        {"w_file_properties",
         "Properties of C:.Examples.Hello.hello.exe",
         {{"r", "dw_1.readme", "1"},
          {"s", "dw_1.exe", "1"},
          {"t", "dw_1.stringvar_linktext", ""},
          {"a", "dw_1.shared", "1"}},
         "Escape"},
    };
    return all;
}

std::vector<std::string> readLines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines of one kind for one dialog, without their kind and dialog.
std::vector<std::string> linesOf(const std::vector<std::string>& lines, const std::string& kind,
                                 const std::string& dialog) {
    std::vector<std::string> found;
    const std::string prefix = kind + "|" + dialog + "|";
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) found.push_back(l.substr(prefix.size()));
    return found;
}

TEST(AccessKeysProcess, EveryDialogsKeysAreItsOwnAndLeadToTheirControls) {
    ASSERT_TRUE(fs::exists("/usr/bin/Xvfb") && fs::exists("/usr/bin/openbox") && fs::exists("/usr/bin/xdotool"))
        << "scripts/install-deps.sh installs them";
    testing_support::TempFolder folder("access-keys");
    const fs::path result = folder / "result.txt";
    const fs::path shots = testing_support::artefactFolder("dialogs");
    setup_test::XServer x;
    ASSERT_TRUE(x.managed) << "Xvfb or openbox did not start";
    const fs::path program = fs::path(std::getenv("RUX_BUILD_DIR")) / "tests" / "dialogs_keys_probe";
    setup_test::Child probe({program.string(), result.string()},
                            {"DISPLAY=" + x.display, "QT_QPA_PLATFORM=xcb",
                             "RUX_MACHINE=" + testing_support::machineFolder().string()});
    setup_test::Driver ui{x.display, {}};
    // Waits, at most fifteen seconds, until the probe has written a line of `kind` for `dialog`
    // beyond the first `seen` of them that `accept` takes (any, without one); that line.
    auto await = [&](const std::string& kind, const std::string& dialog, size_t seen = 0,
                     const std::function<bool(const std::string&)>& accept = {}) -> std::optional<std::string> {
        for (int i = 0; i < 150; ++i) {
            const std::vector<std::string> found = linesOf(readLines(result), kind, dialog);
            for (size_t k = seen; k < found.size(); ++k)
                if (!accept || accept(found[k])) return found[k];
            if (probe.poll()) break;
            ::usleep(100000);
        }
        return std::nullopt;
    };

    for (const Dialog& d : dialogs()) {
        SCOPED_TRACE(d.className);
        ASSERT_TRUE(await("checked", d.className)) << "the dialog did not come";
        const std::string window = ui.waitFor(d.title);
        ASSERT_FALSE(window.empty()) << ui.transcript;
        ui.focus(window);
        ASSERT_TRUE(ui.waitActive(window));
        const std::vector<std::string> lines = readLines(result);
        EXPECT_EQ(linesOf(lines, "clash", d.className), std::vector<std::string>{}) << "keys shared";
        EXPECT_EQ(linesOf(lines, "missing", d.className), std::vector<std::string>{}) << "controls without a key";
        ui.screenshot(window).save(
            QString::fromStdString((shots / (std::string("access-keys-") + d.className + ".png")).string()));

        if (std::string(d.className) == "w_about") {
            // Side by side: no control over another, but for the frame round the contact block,
            // which stands behind everything and holds it whole.
            std::vector<std::pair<std::string, QRect>> rects;
            for (const std::string& r : linesOf(lines, "rect", d.className)) {
                std::vector<std::string> f;
                for (size_t at = 0, end; at <= r.size(); at = end + 1) {
                    end = std::min(r.find('|', at), r.size());
                    f.push_back(r.substr(at, end - at));
                }
                ASSERT_EQ(f.size(), 5u) << r;
                rects.emplace_back(f[0], QRect(std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4])));
            }
            ASSERT_GE(rects.size(), 7u);
            EXPECT_EQ(rects.front().first, "gb_1") << "the frame is drawn over the controls";
            for (size_t a = 0; a < rects.size(); ++a)
                for (size_t b = a + 1; b < rects.size(); ++b) {
                    const bool framed = rects[a].first == "gb_1" && rects[a].second.contains(rects[b].second);
                    EXPECT_TRUE(framed || !rects[a].second.intersects(rects[b].second))
                        << rects[a].first << " and " << rects[b].first << " overlap";
                }
        }

        for (const Key& k : d.keys) {
            SCOPED_TRACE(std::string("Alt+") + k.key);
            const size_t before = linesOf(readLines(result), "state", d.className).size();
            ui.keys(std::string("alt+") + k.key);
            const std::string expected = std::string(k.control) + "|" + k.value;
            const auto came = await("state", d.className, before, [&](const std::string& s) { return s == expected; });
            std::string told;
            for (const std::string& s : linesOf(readLines(result), "state", d.className)) told += "  " + s + "\n";
            EXPECT_TRUE(came) << "the key did not lead to " << expected << "; the focus was:\n" << told;
        }
        ui.screenshot(window).save(
            QString::fromStdString((shots / (std::string("access-keys-") + d.className + "-pressed.png")).string()));
        ui.keys(d.close);
        ASSERT_TRUE(await("closed", d.className)) << ui.transcript;
        ASSERT_TRUE(ui.waitGone(d.title)) << ui.transcript;
    }
    EXPECT_EQ(probe.wait(30), std::optional<int>(0));
}

}  // namespace
