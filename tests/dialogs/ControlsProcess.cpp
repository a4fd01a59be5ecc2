// The dialogs' controls in a real process under a window manager, worked by real mouse input
// (xdotool): one click on the mixer's slider bar pages once, a press on a thumb pages not at all,
// the spin arrows of the colour and copies fields step by 1 within their range, an emptied copies
// field reaches the preview as 0, Alt+Z goes to the zoom list, and a size picked from the font
// dialog's list is what OK gives back. What the program heard is read from the file its probe
// writes; each event that is waited for comes after those it is checked against, in the
// program's own order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QPoint>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/ProbeProcess.h"
#include "setup/ProcessDriver.h"
#include "support/TempFolder.h"
#include "support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

class ControlsProcess : public dialogs_test::ProbeProcess {
protected:
    ControlsProcess() : ProbeProcess("dialogs_controls_probe", "controls") {}

    // Waits, at most twenty seconds, until the probe has written `line`; the lines written after
    // `from` (an index of the lines) up to it.
    std::vector<std::string> waitLine(const std::string& line, size_t from = 0) {
        for (int i = 0; i < 200; ++i) {
            const std::vector<std::string> all = lines();
            for (size_t k = from; k < all.size(); ++k)
                if (all[k] == line) return std::vector<std::string>(all.begin() + from, all.begin() + k + 1);
            if (probe->poll()) break;
            ::usleep(100000);
        }
        ADD_FAILURE() << "the probe did not write \"" << line << "\"; it wrote:\n" << text() << ui.transcript;
        return {};
    }
    std::string text() {
        std::string all;
        for (const std::string& l : lines()) all += l + "\n";
        return all;
    }
    // The points the probe named ("spot" in the window, "screen" on the screen).
    std::map<std::string, QPoint> points(const char* kind) {
        std::map<std::string, QPoint> found;
        for (const std::string& l : lines()) {
            std::istringstream in(l);
            std::string k, name;
            int x = 0, y = 0;
            if (in >> k >> name >> x >> y && k == kind) found[name] = QPoint(x, y);
        }
        return found;
    }
    // The events that follow a click, up to the one that shows it has been handled.
    std::vector<std::string> clickUntil(const std::string& window, QPoint at, const std::string& line) {
        const size_t from = lines().size();
        ui.click(window, at);
        return waitLine(line, from);
    }
    // The whole screen, where a dropped-down list shows over its dialog.
    std::string root() {
        const std::string out = setup_test::runOn(x.display, "xwininfo -root").second;
        const auto at = out.find("0x");
        return at == std::string::npos ? "" : std::to_string(std::stoul(out.substr(at), nullptr, 16));
    }
    void keep(const std::string& window, const std::string& name) {
        ui.screenshot(window).save(
            QString::fromStdString((testing_support::artefactFolder("dialogs-process") / (name + ".png")).string()));
    }

};

TEST_F(ControlsProcess, SliderSpinArrowsCopiesZoomAndFontSizeAnswerTheMouse) {
    using Lines = std::vector<std::string>;
    // The mixer on 100, 100, 100.
    const std::string mixer = ui.waitFor("Color selection");
    ASSERT_FALSE(mixer.empty()) << "the mixer did not come";
    ASSERT_FALSE(waitLine("ready mixer").empty());
    ASSERT_TRUE(ui.waitActive(mixer));
    std::map<std::string, QPoint> at = points("spot");
    keep(mixer, "01-mixer");

    // One click on the bar, right of the thumb: one page of 64. The arrow's step comes after
    // every page the click queued.
    EXPECT_EQ(clickUntil(mixer, at["red_bar"], "part ue_red_changed 164"), Lines{"part ue_red_changed 164"});
    EXPECT_EQ(clickUntil(mixer, at["blue_up"], "part ue_blue_changed 101"), Lines{"part ue_blue_changed 101"})
        << "a click on the bar paged more than once";

    // A press on the green thumb, let go where it was: no page, no move.
    const QPoint thumb = ui.geometry(mixer).topLeft() + at["green_thumb"];
    const size_t before = lines().size();
    setup_test::runOn(x.display, "xdotool mousemove --sync " + std::to_string(thumb.x()) + " " +
                                     std::to_string(thumb.y()) + " mousedown 1");
    keep(mixer, "02-thumb-pressed");
    setup_test::runOn(x.display, "xdotool mouseup 1");
    EXPECT_EQ(clickUntil(mixer, at["blue_up"], "part ue_blue_changed 102"), Lines{"part ue_blue_changed 102"})
        << "the press on the thumb moved it";
    EXPECT_EQ(lines().size(), before + 1);
    EXPECT_EQ(clickUntil(mixer, at["blue_down"], "part ue_blue_changed 101"), Lines{"part ue_blue_changed 101"});
    keep(mixer, "03-mixer-after");
    ui.keys("alt+o");
    EXPECT_FALSE(waitLine("mixed 1 " + std::to_string(164 + 256 * 100 + 65536 * 101)).empty());

    // The print dialog: its copies by the arrows, within 1 to 9999, then emptied.
    const std::string print = ui.waitFor("Afdrukken");
    ASSERT_FALSE(print.empty()) << "the print dialog did not come";
    ASSERT_FALSE(waitLine("ready print").empty());
    ASSERT_FALSE(waitLine("copies 1").empty()) << "the dialog's own first report";
    ASSERT_TRUE(ui.waitActive(print));
    at = points("spot");
    keep(print, "04-print");
    size_t from = lines().size();
    ui.click(print, at["copies_down"]);  // already at 1: nothing
    ui.click(print, at["copies_up"]);
    EXPECT_EQ(waitLine("copies 2", from), Lines{"copies 2"}) << "the arrow stepped below 1";
    EXPECT_EQ(clickUntil(print, at["copies_up"], "copies 3"), Lines{"copies 3"});
    EXPECT_EQ(clickUntil(print, at["copies_down"], "copies 2"), Lines{"copies 2"});
    keep(print, "05-copies-by-arrows");
    from = lines().size();
    ui.click(print, at["copies_field"]);
    ui.keys("ctrl+a BackSpace Tab");
    EXPECT_EQ(waitLine("copies 0", from), Lines{"copies 0"});
    // Alt+Z: the zoom list, whose next entry the Down key picks.
    ui.keys("alt+z Down");
    keep(print, "06-emptied-and-zoomed");
    from = lines().size();
    ui.keys("Escape");
    const Lines closed = waitLine("preview copies 0 zoom 40 field  focus zoom", from);
    EXPECT_FALSE(closed.empty()) << "the preview's copies, zoom or focus differ";

    // The font dialog on 12 points: 16 picked from the size list with the mouse.
    const std::string font = ui.waitFor("Font selection");
    ASSERT_FALSE(font.empty()) << "the font dialog did not come";
    ASSERT_FALSE(waitLine("ready font").empty());
    ASSERT_TRUE(ui.waitActive(font));
    at = points("spot");
    from = lines().size();
    ui.click(font, at["size_arrow"]);
    ASSERT_FALSE(waitLine("screen shown", from).empty()) << "the size list did not drop down";
    const std::map<std::string, QPoint> entries = points("screen");
    ASSERT_TRUE(entries.count("16")) << text();
    // The screen once the list has painted itself (two shots alike).
    QImage list = ui.screenshot(root()), last;
    for (int i = 0; i < 25 && list != last; ++i) {
        last = list;
        ::usleep(200000);
        list = ui.screenshot(root());
    }
    list.save(QString::fromStdString((testing_support::artefactFolder("dialogs-process") / "07-size-list.png").string()));
    setup_test::runOn(x.display, "xdotool mousemove --sync " + std::to_string(entries.at("16").x()) + " " +
                                     std::to_string(entries.at("16").y()) + " click 1");
    EXPECT_FALSE(waitLine("pass 16", from).empty()) << "the size picked did not reach the sample";
    keep(font, "08-size-picked");
    ui.keys("alt+o");
    EXPECT_FALSE(waitLine("font 1 16").empty()) << "OK gave back another size";
    EXPECT_EQ(probe->wait(30), std::optional<int>(0));
}

}  // namespace
