// Setup's and the uninstaller's windows as a user meets them under a window manager: the access
// keys of every page, what the fields and the component list show, the background minimised, the
// folders the pages refuse and the progress page's file line. Real keys and clicks (xdotool) on
// Setup started as its own process; screenshots kept.
#include "AccessKeys.h"
#include "ProcessDriver.h"
#include "SetupAnswerer.h"
#include "SetupProducts.h"

#include "installer/logic/StringTable.h"
#include "installer/setup/DialogUnits.h"
#include "support/TempFolder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace fs = std::filesystem;
using namespace setup_test;

namespace {

struct SetupWindows : ::testing::Test {
    testing_support::TempFolder sources{"sources"};
    platform::Machine machine = openMachine();
    XServer x;
    Driver ui;
    std::unique_ptr<Child> setup;

    void SetUp() override {
        ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
        ASSERT_TRUE(x.managed) << "openbox did not start";
        ui.display = x.display;
    }

    void start(const SetupDiscs& discs) {
        setup = std::make_unique<Child>(
            std::vector<std::string>{(discs.disc(1) / "Setup.exe").string()},
            std::vector<std::string>{"DISPLAY=" + x.display, "QT_QPA_PLATFORM=xcb", "RUX_MACHINE=" + machine.root().string()});
        ASSERT_GT(setup->pid(), 0);
    }

    QImage keep(const QImage& shot, const std::string& name) {
        shot.save(QString::fromStdString((testing_support::artefactFolder("setup-windows") / name).string()));
        return shot;
    }

    std::string state(const std::string& window) {
        return runOn(ui.display, "xprop -id " + window + " WM_STATE").second.find("Iconic") != std::string::npos
                   ? "Iconic"
                   : "Normal";
    }

    // Waits until the window is in the state, up to five seconds.
    bool becomes(const std::string& window, const std::string& wanted) {
        for (int i = 0; i < 50; ++i) {
            if (state(window) == wanted) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
};

// The share of a picture that is black: the bare screen behind every window.
double blackShare(const QImage& shot) {
    long black = 0, all = 0;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4, ++all)
            if ((shot.pixel(x, y) & 0xFFFFFF) == 0) ++black;
    return all == 0 ? 1.0 : double(black) / double(all);
}

// Every page on, the three setup types, a component with one below it (for the Options dialog),
// the readme offered and a restart; the product's own texts carry their access keys.
build::Product everyPage(const fs::path& sources) {
    build::Product p = smallProduct(sources);
    p.readmeCheckText = "Show the &readme file";
    p.restartNowText = "&Restart the computer now.";
    p.restartLaterText = "Restart &later.";
    p.components.push_back({.id = 2, .name = "Documentation and Samples", .setupTypes = 1,
                            .description = "Guides, and samples to start from.",
                            .destination = "^SETUPPATH^\\Documentation", .folderChangeable = true});
    p.components.push_back({.id = 3, .parentId = 2, .name = "Samples for the Advanced User", .setupTypes = 1,
                            .destination = "^SETUPPATH^\\Samples", .folderChangeable = true});
    addFile(p, sources, 2, "guide.dat", noise(300000, 2));
    addFile(p, sources, 3, "sample.dat", noise(1200000, 3));
    return p;
}

}  // namespace

// On each page and dialog of Setup every labelled control that shows (a button, a choice, a
// field through its label) has an access key, and no two share one.
TEST(SetupAccessKeys, EveryPageGivesEachLabelledControlAKeyOfItsOwn) {
    application();
    testing_support::TempFolder sources{"sources"};
    auto discs = writeDiscs(everyPage(sources.path()));
    std::vector<std::string> seen;
    using A = SetupAnswerer;
    const auto keysOf = [&seen](std::set<QString> fields) {
        return A::custom([&seen, fields](QDialog* d) {
            const AccessKeys keys = accessKeysOf(d, fields);
            const std::string page = d->objectName().toStdString() + " " + d->windowTitle().toStdString();
            seen.push_back(page);
            EXPECT_EQ(keys.doubles(), std::vector<std::string>{}) << page;
            EXPECT_EQ(keys.missing, std::vector<std::string>{}) << page;
        });
    };
    SetupAnswerer answers("access-keys");
    answers.page(133, {keysOf({}), A::click(1)})
        .page(134, {keysOf({}), A::click(1)})
        .page(135, {keysOf({"1014", "1013"}), A::type(1014, "Ann"), A::click(1)})
        .page(136, {keysOf({"1015"}), A::click(1)})
        .page(137, {keysOf({}), A::check(1022), A::click(1)})
        .page(139, {keysOf({"1035"}), A::click(1)})
        // Options opens the dialog of the level below, which comes next; back, Next.
        .page(138, {A::selectLine("Documentation"), keysOf({}), A::click(1030), A::click(1)})
        .page(138, {keysOf({}), A::click(1)})
        .box(setup::ids::ReadyToInstall, QMessageBox::Yes)
        .progress(false, nullptr, keysOf({}))
        .page(142, {keysOf({}), A::click(1)})
        .page(140, {keysOf({}), A::check(1040), A::click(1)});
    EXPECT_EQ(runSetup(*discs), 0) << answers.transcriptText();
    EXPECT_EQ(seen.size(), 11u) << answers.transcriptText();
}

// The background's minimise box, clicked: the background goes, its page stays on the screen and
// keeps working; a box the page opens meanwhile shows too. Activated again, the background stands
// behind the page as before.
TEST_F(SetupWindows, MinimisingTheBackgroundLeavesItsPageOnTheScreen) {
    build::Product product = smallProduct(sources.path());
    auto discs = writeDiscs(product, 0, true);
    start(*discs);
    const std::string welcome = ui.waitFor("Welcome");
    ASSERT_FALSE(welcome.empty()) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(welcome));
    const std::string background = ui.waitFor("Tool Setup");
    // The minimise box stands third from the right end of the title bar (openbox's layout: the
    // maximise box, then the close box follow it).
    const QRect client = ui.geometry(background);
    const QPoint minimise(client.right() - 42, client.top() - 10);
    keep(ui.screenshotWithFrame(background), "background-before-minimise.png");
    runOn(ui.display, "xdotool mousemove --sync " + std::to_string(minimise.x()) + " " + std::to_string(minimise.y()) +
                          " click 1");
    ASSERT_TRUE(becomes(background, "Iconic")) << "the click did not minimise the background";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(state(welcome), "Normal") << "the page went with the background";
    const QImage page = keep(ui.screenshot(welcome), "page-background-minimised.png");
    EXPECT_LT(blackShare(page), 0.05) << "the page is not drawn";
    // It still takes keys: Enter goes on to the next page.
    ASSERT_TRUE(ui.waitActive(welcome)) << "the page is not active";
    ui.keys("Return");
    std::string w = ui.waitFor("License-agreement");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    EXPECT_TRUE(becomes(w, "Normal"));
    keep(ui.screenshot(w), "next-page-background-minimised.png");
    EXPECT_LT(blackShare(ui.screenshot(w)), 0.05);
    EXPECT_EQ(state(background), "Iconic") << "the next page brought the background back";
    // Escape asks; the box stands over the page.
    ui.keys("Escape");
    const std::string box = ui.waitFor("Setup");
    ASSERT_FALSE(box.empty()) << ui.transcript;
    EXPECT_TRUE(becomes(box, "Normal"));
    keep(ui.screenshotWithFrame(box), "box-background-minimised.png");
    ui.keys(box, "alt+n");
    ASSERT_TRUE(ui.waitGone("Setup")) << ui.transcript;
    // Activated again, the background stands behind the page, which is active.
    runOn(ui.display, "xdotool windowactivate " + background);
    ASSERT_TRUE(becomes(background, "Normal"));
    ASSERT_TRUE(ui.waitActive(w)) << "the page is not active over the background\n" << ui.transcript;
    EXPECT_EQ(ui.owner(w), windowNumber(background)) << "the background owns its page again";
    const auto stack = ui.stacking();
    const auto pageAt = std::find(stack.begin(), stack.end(), windowNumber(w));
    const auto backAt = std::find(stack.begin(), stack.end(), windowNumber(background));
    EXPECT_TRUE(pageAt != stack.end() && backAt != stack.end() && pageAt > backAt) << "the page is behind the background";
    keep(ui.screenshotWithFrame(w), "page-background-restored.png");
    // And minimised again, the page stays again.
    runOn(ui.display, "xdotool mousemove --sync " + std::to_string(minimise.x()) + " " + std::to_string(minimise.y()) +
                          " click 1");
    ASSERT_TRUE(becomes(background, "Iconic"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(state(w), "Normal");
    ui.keys(w, "Escape");
    ui.keys(ui.waitFor("Setup"), "alt+y");
    w = ui.waitFor("Setup");  // "The installation has not been completed."
    ASSERT_FALSE(w.empty()) << ui.transcript;
    ui.keys(w, "Return");
    EXPECT_EQ(setup->wait(30), std::optional<int>(1)) << ui.transcript;
}
