// Setup as a user runs it: the program copied to the first disc by the build, started as its own
// process in an X server of its own under a window manager, worked only by real keys and clicks
// on windows found by their captions.
#include "ProcessDriver.h"
#include "SetupProducts.h"

#include "installer/setup/CProgressDialog.h"
#include "installer/setup/DialogUnits.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "support/TempFolder.h"
#include "support/TestEnvironment.h"
#include "uninstaller/MachineSnapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

namespace fs = std::filesystem;
using namespace setup_test;

namespace {

constexpr std::size_t BigFileSize = 128u << 20;

// The centre of a control placed in dialog units.
QPoint centre(int x, int y, int width, int height) { return setup::dlu(x, y, width, height).center(); }

struct SetupProcess : ::testing::Test {
    testing_support::TempFolder sources{"sources"};
    platform::Machine machine = openMachine();
    XServer x;
    Driver ui;
    std::unique_ptr<Child> setup;

    void SetUp() override {
        ASSERT_TRUE(fs::exists("/usr/bin/Xvfb") && fs::exists("/usr/bin/xdotool") && fs::exists("/usr/bin/openbox") &&
                    fs::exists("/usr/bin/xwd") && fs::exists("/usr/bin/xprop"))
            << "scripts/install-deps.sh installs them";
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

    // Main on the first disc with a large file between two small ones; Extras, with Samples below
    // it, on the second disc.
    build::Product twoDiscProduct(bool bigFile) {
        build::Product p = smallProduct(sources.path());
        p.showLicense = false;
        p.useProgramGroup = false;
        p.files.front().shortcut = false;
        if (bigFile) {
            addFile(p, sources.path(), 1, "big.dat", noise(BigFileSize, 7));
            std::swap(p.files[1], p.files[2]);  // tool.exe, big.dat, readme.txt
        }
        p.components.push_back({.id = 2, .name = "Extras", .setupTypes = 1, .destination = "^SETUPPATH^\\Extras"});
        p.components.push_back({.id = 3, .parentId = 2, .name = "Samples", .setupTypes = 1,
                                .destination = "^SETUPPATH^\\Samples"});
        addFile(p, sources.path(), 2, "extras.dat", noise(300000, 8));
        addFile(p, sources.path(), 3, "sample.dat", "sample");
        return p;
    }

    std::unique_ptr<SetupDiscs> writeTwoDiscs(const build::Product& p, std::size_t firstDiscArchive) {
        const fs::path bin = fs::path(std::getenv("RUX_BUILD_DIR")) / "bin";
        const uint64_t capacity = fs::file_size(bin / "Setup") + fs::file_size(bin / "libruxdecompress.so") +
                                  firstDiscArchive + 100000;
        auto discs = writeDiscs(p, capacity, true);
        EXPECT_TRUE(fs::exists(discs->disc(2) / "Disc.lbl"));
        EXPECT_FALSE(fs::exists(discs->disc(3)));
        return discs;
    }

    // Presses Enter on the progress dialog until the run has ended and it closes.
    void closeProgress(const std::string& progress) {
        for (int i = 0; i < 600 && ui.exists("Progress"); ++i) {
            ui.keys(progress, "Return");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    std::string artefact(const std::string& name) {
        return (testing_support::artefactFolder("setup-process") / name).string();
    }
};

// A title bar with a close box only: the window asks for no minimise or maximise box and no
// sizing (its Motif hints), and the window manager offers closing but no minimising, maximising or
// sizing, and draws the close box alone.
void expectCloseBoxOnly(Driver& ui, const std::string& window) {
    const std::string actions = ui.allowedActions(window);
    EXPECT_TRUE(actions.find("_NET_WM_ACTION_CLOSE") != std::string::npos) << actions;
    for (const char* action : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE", "_NET_WM_ACTION_RESIZE"})
        EXPECT_TRUE(actions.find(action) == std::string::npos) << actions;
    const std::string hints = runOn(ui.display, "xprop -id " + window + " _MOTIF_WM_HINTS").second;
    std::vector<unsigned long> v;
    for (auto at = hints.find("0x"); at != std::string::npos; at = hints.find("0x", at + 2))
        v.push_back(std::stoul(hints.substr(at), nullptr, 16));
    ASSERT_GE(v.size(), 3u) << hints;
    EXPECT_EQ(v[1] & (1 | 8 | 16), 0u) << "functions: neither all, minimise nor maximise; " << hints;
    EXPECT_NE(v[1] & 32, 0u) << "functions: close; " << hints;
    EXPECT_EQ(v[2] & (1 | 32 | 64), 0u) << "decorations: neither all, minimise nor maximise box; " << hints;
    const std::string title = ui.name(windowNumber(window));
    const QImage framed = ui.screenshotWithFrame(window);
    framed.save(QString::fromStdString((testing_support::artefactFolder("setup-process") / (title + "-framed.png")).string()));
    EXPECT_EQ(titleBarBoxes(framed), 1) << title;
}

// The share of a screenshot outside `left` that is black (the bare screen behind every window).
double blackShare(const QImage& shot, const QRect& left = {}) {
    long black = 0, all = 0;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4) {
            if (left.contains(x, y)) continue;
            ++all;
            if ((shot.pixel(x, y) & 0xFFFFFF) == 0) ++black;
        }
    return all == 0 ? 1.0 : double(black) / double(all);
}

// The bar's filled width in a screenshot of the progress dialog: the blue run along a row of the
// field above the digits.
int barFill(const QImage& shot) {
    const QRect bar = setup::CProgressDialog::BarRect;
    int fill = 0;
    for (int x = bar.left() + 1; x < bar.right() && x < shot.width(); ++x)
        if (shot.pixel(x, bar.top() + 1) == qRgb(0, 0, 255)) ++fill;
    return fill;
}

// Whether an area of a screenshot is all one colour.
bool plain(const QImage& shot, const QRect& area) {
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x)
            if (shot.pixel(x, y) != shot.pixel(area.topLeft())) return false;
    return !shot.isNull();
}

}  // namespace

// The road a user takes by keys alone, with what the pages refuse on the way: a second Setup
// started meanwhile says so and ends; an earlier long user name stays whole; a group Windows
// cannot hold and a destination on another drive are refused on their pages, the refused text
// chosen so that what is typed next replaces it; a destination with a ".." level is installed as
// Windows names it, and the uninstaller then leaves the machine as it was. Each page, and a box
// over it, has a close box alone and cannot be minimised; the background window can, and
// activated again it shows the page above it. An Alt+key that no control owns types nothing.
TEST_F(SetupProcess, InstallsAProductWhenStartedFromTheFirstDisc) {
    build::Product product = smallProduct(sources.path());
    product.showLicense = product.showFinished = false;
    product.minimalOffered = product.customOffered = false;
    product.readmeMode = 0;
    auto discs = writeDiscs(product, 0, true);
    ASSERT_TRUE(fs::exists(discs->disc(1) / "Setup.exe"));
    platform::Registry registry(machine);
    const std::string userKey = "Software\\Maker\\Tool";
    std::string earlier;
    for (int i = 0; i < 10; ++i) earlier += "Earlie" + std::to_string(i) + "-ab";
    ASSERT_EQ(earlier.size(), 100u);
    ASSERT_TRUE(registry.createKey(platform::RegRoot::CurrentUser, userKey));
    ASSERT_TRUE(registry.setString(platform::RegRoot::CurrentUser, userKey, "User", earlier));
    const auto before = testing_support::snapshotMachine(machine);
    start(*discs);

    // The welcome page, with the product's protection warning below the advice.
    std::string w = ui.waitFor("Welcome");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    const std::string welcome = w;
    ASSERT_TRUE(ui.waitActive(welcome));
    ui.screenshot(welcome).save(QString::fromStdString(artefact("welcome-warning.png")));
    // A close box alone on each page.
    expectCloseBoxOnly(ui, welcome);
    // The background window: a minimise box, no maximise box.
    const std::string background = ui.waitFor("Tool Setup");
    const std::string actions = ui.allowedActions(background);
    EXPECT_NE(actions.find("_NET_WM_ACTION_MINIMIZE"), std::string::npos) << actions;
    EXPECT_EQ(actions.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << actions;
    // A page cannot be minimised; the background can, leaving its page on the screen; activated
    // again, the page stands above the background and nothing of the bare screen shows.
    runOn(ui.display, "xdotool windowminimize " + w);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const auto state = [&](const std::string& window) {
        return runOn(ui.display, "xprop -id " + window + " WM_STATE").second.find("Iconic") != std::string::npos
                   ? "Iconic" : "Normal";
    };
    EXPECT_EQ(state(w), std::string("Normal")) << "the page was minimised";
    EXPECT_EQ(state(background), std::string("Normal")) << "minimising the page minimised Setup";
    runOn(ui.display, "xdotool windowminimize " + background);
    const auto becomes = [&](const std::string& window, const std::string& wanted) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5 * process_test::timeScale());
        while (state(window) != wanted && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return state(window) == wanted;
    };
    EXPECT_TRUE(becomes(background, "Iconic"));
    // The page stands alone meanwhile; the background is activated once it does.
    EXPECT_TRUE(becomes(w, "Normal")) << "the page went with the background";
    runOn(ui.display, "xdotool windowactivate " + background);
    ASSERT_TRUE(ui.waitActive(w)) << "the page did not come back active\n" << ui.transcript;
    // Both stay shown.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(state(w), std::string("Normal"));
    EXPECT_EQ(state(background), std::string("Normal"));
    const std::vector<unsigned long> stack = ui.stacking();
    const auto page = std::find(stack.begin(), stack.end(), windowNumber(w));
    const auto behind = std::find(stack.begin(), stack.end(), windowNumber(background));
    EXPECT_TRUE(page != stack.end() && behind != stack.end() && page > behind) << "the page is not above the background";
    // The screen with both title bars, kept for review. (The screen's own picture does not hold
    // the page's drawing here: each window's own is taken to look at what they show.)
    const std::string root = runOn(ui.display, "xwininfo -root").second;
    ui.screenshot(std::to_string(std::stoul(root.substr(root.find("0x")), nullptr, 16)))
        .save(QString::fromStdString(artefact("screen-welcome-restored.png")));
    // The background's frame as the window manager draws it, kept for review (openbox draws a
    // maximise box on every window with a minimise box; it does nothing here).
    const std::string tree = runOn(ui.display, "xwininfo -tree -id " + background).second;
    const auto parentAt = tree.find("Parent window id: ");
    ASSERT_NE(parentAt, std::string::npos) << tree;
    const QImage frameShot = ui.screenshot(std::to_string(std::stoul(tree.substr(parentAt + 18), nullptr, 16)));
    frameShot.save(QString::fromStdString(artefact("background-frame.png")));
    const QImage pageShot = ui.screenshot(w), back = ui.screenshot(background);
    pageShot.save(QString::fromStdString(artefact("welcome-restored.png")));
    back.save(QString::fromStdString(artefact("background-restored.png")));
    EXPECT_LT(blackShare(pageShot), 0.05) << "the page is black";
    // (Where the page stands over it, the background's picture holds nothing.)
    const QRect pageOnBackground = ui.geometry(w).translated(-ui.geometry(background).topLeft()).adjusted(-8, -32, 8, 8);
    EXPECT_LT(blackShare(back, pageOnBackground), 0.05) << "the background window is black";
    // A second Setup meanwhile: its box, and nothing else, and it ends.
    Child second({(discs->disc(1) / "Setup.exe").string()},
                 {"DISPLAY=" + x.display, "QT_QPA_PLATFORM=xcb", "RUX_MACHINE=" + machine.root().string()});
    w = ui.waitFor("Setup");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    ui.screenshotWithFrame(w).save(QString::fromStdString(artefact("second-setup.png")));
    ui.keys(w, "Return");
    auto secondCode = second.wait(30);
    ASSERT_TRUE(secondCode) << "the second Setup did not end\n" << ui.transcript;
    EXPECT_EQ(*secondCode, 1);
    EXPECT_TRUE(ui.exists("Welcome")) << "the first Setup goes on";

    // User information: the earlier name whole; a key typed at its end adds nothing.
    ui.keys(welcome, "Return");
    w = ui.waitFor("User information");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    expectCloseBoxOnly(ui, w);
    ui.keys(w, "End");
    ui.type("x");
    ui.screenshot(w).save(QString::fromStdString(artefact("user-earlier-name.png")));
    ui.keys("Tab");
    // Alt with a key no control owns types nothing; Alt+C (Cancel) would end the page.
    ui.type("Maker");
    ui.keys("alt+z alt+shift+q alt+1");
    ui.type(" Ltd");
    ui.keys("Return");

    // Program group: "A:B" is refused; what is typed after the box replaces it.
    w = ui.waitFor("Choose a programgroup");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    expectCloseBoxOnly(ui, w);
    const std::string group = w;
    ui.keys(group, "ctrl+a");
    ui.type("A:B");
    ui.keys("Return");
    w = ui.waitFor("Setup");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    // A box over a page has a close box alone, as the page has.
    expectCloseBoxOnly(ui, w);
    ui.screenshotWithFrame(w).save(QString::fromStdString(artefact("group-refused.png")));
    ui.keys(w, "Return");
    ASSERT_TRUE(ui.waitGone("Setup")) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(group)) << ui.transcript;
    ui.type("To");
    ui.keys("alt+g");
    ui.type("ols");
    ui.keys("Return");

    // Destination: D:\ is refused the same way; a ".." level is taken as Windows takes it.
    w = ui.waitFor("Destination folder");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    expectCloseBoxOnly(ui, w);
    const std::string destination = w;
    ui.keys(destination, "ctrl+a");
    ui.type("D:\\");
    ui.keys("Return");
    w = ui.waitFor("Setup");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    ui.screenshotWithFrame(w).save(QString::fromStdString(artefact("destination-refused.png")));
    ui.keys(w, "Return");
    ASSERT_TRUE(ui.waitGone("Setup")) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(destination)) << ui.transcript;
    ui.type("C:\\Tools\\Old\\..\\Tool");
    ui.keys("Return");
    w = ui.waitFor("Setup");  // "Setup is now ready ..."
    ASSERT_FALSE(w.empty()) << ui.transcript;
    ui.screenshotWithFrame(w).save(QString::fromStdString(artefact("ready.png")));
    ui.keys(w, "Return");
    w = ui.waitFor("Progress");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    // Enter closes the progress dialog only once the run has ended.
    closeProgress(w);
    auto code = setup->wait(30);
    ASSERT_TRUE(code) << "Setup did not end\n" << ui.transcript;
    EXPECT_EQ(*code, 0) << ui.transcript;

    platform::Files files(machine);
    auto host = machine.hostPath("C:\\Tools\\Tool\\tool.exe");
    ASSERT_TRUE(host && fs::exists(*host)) << ui.transcript;
    EXPECT_EQ(testing_support::readFile(*host), "program bytes");
    EXPECT_FALSE(files.exists("C:\\Tools\\Old"));
    EXPECT_TRUE(files.exists(machine.programsFolder() + "\\Tools\\Tool.lnk"));
    auto user = registry.queryValue(platform::RegRoot::CurrentUser, userKey, "User");
    ASSERT_TRUE(user);
    EXPECT_EQ(std::string(user->data.begin(), user->data.end()), earlier + std::string(1, '\0'));
    auto company = registry.queryValue(platform::RegRoot::CurrentUser, userKey, "Company");
    ASSERT_TRUE(company);
    EXPECT_EQ(std::string(company->data.begin(), company->data.end()), std::string("Maker Ltd\0", 10));
    // Registered for removal, with its record in the Windows folder.
    auto command = registry.queryValue(platform::RegRoot::LocalMachine,
                                       "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool 1.0",
                                       "UninstallString");
    ASSERT_TRUE(command);
    EXPECT_TRUE(files.exists("C:\\Windows\\UninstTool10.RUX"));

    // The uninstaller as the registration starts it: its question and its closing box have a close
    // box alone, as Setup's have; Yes (Alt+Y) removes the product, and the machine is as it was.
    const std::vector<std::string> args = platform::splitCommandLine(std::string(command->data.begin(), command->data.end() - 1));
    ASSERT_EQ(args.size(), 2u);
    auto uninstallerPath = machine.hostPath(args[0]);
    ASSERT_TRUE(uninstallerPath);
    Child uninstaller({uninstallerPath->string(), args[1]},
                      {"DISPLAY=" + x.display, "QT_QPA_PLATFORM=xcb", "RUX_MACHINE=" + machine.root().string()});
    w = ui.waitFor("Uninstall");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(w)) << ui.transcript;
    expectCloseBoxOnly(ui, w);
    const std::string question = w;
    ui.keys(w, "alt+y");
    // The closing box ("... was removed."), once the question has gone.
    for (int i = 0; i < 300 && (w = ui.waitFor("Uninstall", 1)) == question; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(w.empty() || w == question) << ui.transcript;
    expectCloseBoxOnly(ui, w);
    ui.keys(w, "Return");
    auto removed = uninstaller.wait(30);
    ASSERT_TRUE(removed) << "the uninstaller did not end\n" << ui.transcript;
    EXPECT_EQ(*removed, 0);
    const auto after = testing_support::snapshotMachine(machine);
    EXPECT_EQ(testing_support::differences(before.files, after.files), std::vector<std::string>{});
    EXPECT_EQ(testing_support::differences(before.registry, after.registry), std::vector<std::string>{});
}

TEST_F(SetupProcess, CustomInstallByKeysAndClicksWithTheBarMovingDuringALargeFile) {
    // The first disc ends a little past the middle of the large file.
    auto discs = writeTwoDiscs(twoDiscProduct(true), BigFileSize * 11 / 20);
    start(*discs);
    std::map<std::string, QRect> at;  // each page's client area on the screen
    std::string w = ui.waitFor("Welcome");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    at["Welcome"] = ui.geometry(w);
    // Owned by the background window; a title bar with a close box only.
    EXPECT_EQ(ui.owner(w), windowNumber(ui.waitFor("Tool Setup")));
    expectCloseBoxOnly(ui, w);
    ui.keys(w, "Return");
    w = ui.waitFor("User information");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    at["User information"] = ui.geometry(w);
    ui.type("Ann Smith");
    ui.keys("Return");
    w = ui.waitFor("Setup-type");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    at["Setup-type"] = ui.geometry(w);
    ui.click(w, centre(97, 123, 39, 10));  // Custom
    ui.keys("Return");
    w = ui.waitFor("Destination folder");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    at["Destination folder"] = ui.geometry(w);
    // Browse opens the folder picker over the page, in front of it; Escape leaves the field.
    const std::string destination = w;
    ui.click(w, centre(249, 85, 50, 12));
    w = ui.waitFor("Choose folder");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    EXPECT_EQ(ui.owner(w), windowNumber(destination));
    expectCloseBoxOnly(ui, w);
    ui.screenshot(w).save(QString::fromStdString(artefact("choose-folder.png")));
    ui.keys("Escape");
    ASSERT_TRUE(ui.waitGone("Choose folder")) << ui.transcript;
    ui.click(destination, centre(89, 84, 156, 14));  // into the folder field
    ui.keys("ctrl+a");
    ui.type("C:\\Apps\\Tool");
    ui.click(destination, centre(185, 178, 50, 12));  // Next
    const std::string page = ui.waitFor("Components");
    ASSERT_FALSE(page.empty()) << ui.transcript;
    at["Components"] = ui.geometry(page);
    // Lines "Extras" and "Main": a click on the first line's name makes it current, Options
    // opens its level.
    ui.click(page, QPoint(200, 36));
    ui.click(page, centre(246, 149, 50, 14));  // Options
    w = ui.waitFor("Components - Extras");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    const QRect options = ui.geometry(w);
    // The list has the focus: its first line carries the focus mark, and the space bar unticks it.
    QImage shot = ui.screenshot(w);
    shot.save(QString::fromStdString(artefact("options-focus.png")));
    // (Extras, the level's parent, stands greyed above Samples.) The mark's dotted edges: a row
    // that turns from dark to light many times between the name and the size column.
    int dottedRows = 0;
    for (int y = 29; y < 90; ++y) {
        int turns = 0;
        for (int x = 200; x < 280; ++x)
            if (qGray(shot.pixel(x, y)) < 128 && qGray(shot.pixel(x + 1, y)) >= 128) ++turns;
        if (turns >= 20) ++dottedRows;
    }
    EXPECT_GE(dottedRows, 1) << "the focus mark on the list's current line";
    ui.keys("space");
    ui.keys("Return");
    ASSERT_TRUE(ui.waitGone("Components - Extras")) << ui.transcript;
    ui.screenshot(page).save(QString::fromStdString(artefact("components.png")));
    ui.click(page, centre(185, 178, 50, 12));  // Next

    // Every page at one place; the Options dialog 8 pixels to the right of its page.
    for (const auto& [caption, rect] : at)
        EXPECT_EQ(rect.topLeft(), at["Welcome"].topLeft()) << caption;
    EXPECT_EQ(options.topLeft(), at["Components"].topLeft() + QPoint(8, 0));

    w = ui.waitFor("Setup");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    ui.keys("Return");
    const std::string progress = ui.waitFor("Progress");
    ASSERT_FALSE(progress.empty()) << ui.transcript;
    // Screenshots as fast as they come while the large file is worked on (the bar is redrawn
    // every 50 ms at most); the second disc is asked for in the middle of it. The bar grows, and
    // once the prompt has gone the dialog shows itself again, not the prompt's image.
    std::vector<int> fills;
    bool prompted = false;
    int afterPrompt = 0;
    const int full = setup::CProgressDialog::BarRect.width() - 4;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (int n = 0; std::chrono::steady_clock::now() < until; ++n) {
        if (!prompted && ui.exists("Next disc")) {
            prompted = true;
            ui.keys("ctrl+a");
            ui.type(machine.windowsPath(discs->disc(2)));
            ui.keys("Return");
            ASSERT_TRUE(ui.waitGone("Next disc")) << ui.transcript;
        }
        shot = ui.screenshot(progress);
        shot.save(QString::fromStdString(artefact("custom-progress-" + std::to_string(n) + ".png")));
        // A prompt that came up while the shot was taken may cover the bar: it is answered first.
        if (!prompted && ui.exists("Next disc")) continue;
        fills.push_back(barFill(shot));
        if (prompted && !ui.exists("Next disc")) {
            ++afterPrompt;
            // Between the status line and the file's path the dialog is plain.
            EXPECT_TRUE(plain(shot, QRect(5, 30, 515, 20)))
                << "custom-progress-" << n << ".png shows what was over the dialog";
        }
        if (fills.back() >= full * 95 / 100) break;
    }
    EXPECT_TRUE(prompted) << ui.transcript;
    EXPECT_GE(afterPrompt, 1);
    // The bar only grows, to its end. The file now takes about a second, the prompt's answer
    // included, so a part-way bar is seen only now and then between the screenshots.
    std::vector<int> within;
    for (int fill : fills)
        if (fill > full / 20 && fill < full * 19 / 20 && (within.empty() || fill != within.back())) within.push_back(fill);
    EXPECT_TRUE(std::is_sorted(within.begin(), within.end())) << ::testing::PrintToString(fills);
    ASSERT_FALSE(fills.empty());
    EXPECT_GE(fills.back(), full * 95 / 100) << "bar widths seen: " << ::testing::PrintToString(fills);

    closeProgress(progress);
    // "Show the readme file" takes its first letter as its access key: Alt+S unticks it.
    w = ui.waitFor("Readme");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(w));
    ui.keys(w, "alt+s");
    // Until the tick has gone from the box's middle (the button clicks itself a moment later).
    const QRect box = setup::dlu(93, 79, 203, 8);
    const QRect middle(box.left() + 3, box.center().y() - 3, 7, 7);
    bool unticked = false;
    for (int i = 0; i < 100 && !unticked; ++i) {
        shot = ui.screenshot(w);
        unticked = plain(shot, middle);
        if (!unticked) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    shot.save(QString::fromStdString(artefact("readme-unticked.png")));
    EXPECT_TRUE(unticked) << "Alt+S did not untick \"Show the readme file\"";
    ui.keys("Return");
    w = ui.waitFor("Finished");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    ui.keys("Return");
    auto code = setup->wait(60);
    ASSERT_TRUE(code) << "Setup did not end\n" << ui.transcript;
    EXPECT_EQ(*code, 0) << ui.transcript;
    for (const auto& line : journal(machine)) EXPECT_EQ(line.find("notepad.exe"), std::string::npos) << line;

    auto big = machine.hostPath("C:\\Apps\\Tool\\big.dat");
    ASSERT_TRUE(big && fs::exists(*big));
    EXPECT_EQ(fs::file_size(*big), BigFileSize);
    auto extras = machine.hostPath("C:\\Apps\\Tool\\Extras\\extras.dat");
    EXPECT_TRUE(extras && fs::exists(*extras)) << "from the second disc";
    auto sample = machine.hostPath("C:\\Apps\\Tool\\Samples\\sample.dat");
    EXPECT_TRUE(sample && !fs::exists(*sample)) << "unticked in the Options dialog";
}

TEST_F(SetupProcess, CancelClickedDuringALargeFileStopsTheRunAfterIt) {
    auto discs = writeTwoDiscs(twoDiscProduct(true), BigFileSize);
    const auto before = folderContents(machine.root());
    start(*discs);
    for (const char* caption : {"Welcome", "User information", "Setup-type", "Destination folder", "Setup"}) {
        std::string w = ui.waitFor(caption);
        ASSERT_FALSE(w.empty()) << ui.transcript;
        if (std::string(caption) == "User information") ui.type("Ann");
        ui.keys("Return");
    }
    // Cancel is clicked while the large file is being read, which takes well under a second on a
    // machine at rest and many on a slow one: Setup is held still while its bar is looked at, and
    // the click is given once the bar shows the large file begun (the small file before it moves
    // the bar by less than a pixel). Setup takes the click at its next step through that file.
    const QPoint cancel = centre(150, 76, 50, 14);
    const std::string progress = ui.waitFor("Progress");
    ASSERT_FALSE(progress.empty()) << ui.transcript;
    const int full = setup::CProgressDialog::BarRect.width() - 3;
    int fillAtClick = -1;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60 * process_test::timeScale());
         fillAtClick < 0 && std::chrono::steady_clock::now() < until;) {
        ASSERT_EQ(::kill(setup->pid(), SIGSTOP), 0);
        const int fill = barFill(ui.screenshot(progress));
        if (fill > 0 && fill < full) {
            ui.click(progress, cancel);
            fillAtClick = fill;
        }
        ASSERT_EQ(::kill(setup->pid(), SIGCONT), 0);
        if (fill >= full) break;
        if (fillAtClick < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(fillAtClick, 0) << "the large file went by between two looks at the bar\n" << ui.transcript;
    ui.transcript += "  click on Cancel with the bar at " + std::to_string(fillAtClick) + "\n";
    // The large file is finished first: the bar fills (to 100% once rounded, as the files that
    // follow are small) and the run ends, its file line hidden, without asking for the second disc.
    const QRect fileLine = setup::dlu(10, 32, 330, 20);
    QImage shot;
    for (int i = 0; i < 600; ++i) {
        shot = ui.screenshot(progress);
        if (barFill(shot) == full && plain(shot, fileLine)) break;
        ASSERT_FALSE(ui.exists("Next disc")) << "Cancel did not stop the run\n" << ui.transcript;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    shot.save(QString::fromStdString(artefact("canceled-after-large-file.png")));
    EXPECT_EQ(barFill(shot), full);
    EXPECT_TRUE(plain(shot, fileLine)) << "the run has ended";
    // Then Enter closes the dialog.
    for (int i = 0; i < 600 && ui.exists("Progress"); ++i) {
        ASSERT_FALSE(ui.exists("Next disc")) << "Cancel did not stop the run\n" << ui.transcript;
        ui.keys(progress, "Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::string w = ui.waitFor("Setup");  // "The installation has not been completed."
    ASSERT_FALSE(w.empty()) << ui.transcript;
    ui.keys("Return");
    auto code = setup->wait(60);
    ASSERT_TRUE(code) << "Setup did not end\n" << ui.transcript;
    EXPECT_EQ(*code, 1) << ui.transcript;
    EXPECT_EQ(folderContents(machine.root()), before) << "the machine is as it was";
}

TEST_F(SetupProcess, CancelAtTheNextDiscPromptLeavesTheProgressDialogInFront) {
    auto discs = writeTwoDiscs(twoDiscProduct(false), 0);
    const auto before = folderContents(machine.root());
    start(*discs);
    for (const char* caption : {"Welcome", "User information", "Setup-type", "Destination folder", "Setup"}) {
        std::string w = ui.waitFor(caption);
        ASSERT_FALSE(w.empty()) << ui.transcript;
        if (std::string(caption) == "User information") ui.type("Ann");
        ui.keys("Return");
    }
    const std::string progress = ui.waitFor("Progress");
    ASSERT_FALSE(progress.empty()) << ui.transcript;
    std::string w = ui.waitFor("Next disc");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    // Each window is owned by the one it belongs to: the progress dialog by the background
    // window, the prompt by the progress dialog, the question by the prompt.
    EXPECT_EQ(ui.owner(progress), windowNumber(ui.waitFor("Tool Setup")));
    EXPECT_EQ(ui.owner(w), windowNumber(progress));
    expectCloseBoxOnly(ui, progress);
    expectCloseBoxOnly(ui, w);
    const std::string prompt = w;
    ui.click(w, centre(142, 72, 50, 14));  // Cancel
    w = ui.waitFor("Setup");               // "Are you sure ...?"
    ASSERT_FALSE(w.empty()) << ui.transcript;
    EXPECT_EQ(ui.owner(w), windowNumber(prompt));
    ui.keys("Return");
    ASSERT_TRUE(ui.waitGone("Next disc")) << ui.transcript;
    // The progress dialog, now saying "Canceled.", is the top window, not behind the background.
    unsigned long top = 0;
    for (int i = 0; i < 100 && top != windowNumber(progress); ++i) {
        auto stack = ui.stacking();
        top = stack.empty() ? 0 : stack.back();
        if (top != windowNumber(progress)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    runOn(x.display, "xwd -silent -root | cat > " + artefact("canceled-at-next-disc.xwd"));
    EXPECT_EQ(top, windowNumber(progress)) << "top window: " << ui.name(top);
    ui.screenshot(progress).save(QString::fromStdString(artefact("canceled-at-next-disc.png")));
    closeProgress(progress);
    w = ui.waitFor("Setup");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    ui.keys("Return");
    auto code = setup->wait(60);
    ASSERT_TRUE(code) << "Setup did not end\n" << ui.transcript;
    EXPECT_EQ(*code, 1) << ui.transcript;
    EXPECT_EQ(folderContents(machine.root()), before) << "the machine is as it was";
}

namespace {

constexpr int KillFiles = 2000;

// A product of 2,000 small files that also writes over a file and a value of another product
// ("Common"), last of all. Its Finished page waits after the record is written.
build::Product killProduct(const fs::path& sources, const std::string& version) {
    build::Product p;
    p.name = "Big";
    p.version = version;
    p.defaultDestination = "^PROGRAMFILESDIR^\\Big";
    p.title = "^PRODUCTNAME^ Setup";
    p.showFinished = true;
    p.finishedText = "^PRODUCTNAME^ has been installed.";
    p.userKey = "Maker\\Big";
    p.components = {{.id = 1, .name = "Main", .setupTypes = 3, .destination = "^SETUPPATH^"},
                    {.id = 2, .name = "Common", .setupTypes = 3, .destination = "^PROGRAMFILESDIR^\\Common"}};
    const fs::path folder = sources / version;
    fs::create_directories(folder);
    for (int i = 0; i < KillFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%04d.txt", i);
        const fs::path source = folder / name;
        testing_support::writeFile(source, std::string(name) + " of Big " + version);
        p.files.push_back({.componentId = 1, .name = name, .source = source.string()});
    }
    addFile(p, sources / version, 2, "common.txt", "common.txt of Big " + version);
    p.registryEntries = {{1, 2, "Software\\Big", "Version", 1, version}, {2, 3, "Software\\Common", "Shared", 1, "Big"}};
    return p;
}

// The lines of the run's journal in the journal folder so far; 0 when there is none.
std::size_t journalLines(const platform::Machine& machine, std::string* text = nullptr) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(machine.root() / "drive_c/Windows/RUXRuns", ec)) {
        if (e.path().extension() != ".RUN") continue;
        const std::string bytes = testing_support::readFile(e.path());
        if (text) *text = bytes;
        return std::size_t(std::count(bytes.begin(), bytes.end(), '\n'));
    }
    return 0;
}

}  // namespace

// kill -9 at several moments of a product of 2,000 files, and of its upgrade, over a machine that
// holds another product's file and value: the next start of Setup says that the run has been undone
// before anything else, and the machine (files, folders, hives, the temporary folder) is as before
// the killed run, the other product's file and value back. Killed after its last change, the
// installation stands whole and registered, and the next start says nothing; the uninstaller then
// removes it.
TEST_F(SetupProcess, AKilledRunIsUndoneByTheNextStartOfSetup) {
    const auto first = writeDiscs(killProduct(sources.path(), "1.00"), 0, true);
    const auto upgrade = writeDiscs(killProduct(sources.path(), "1.01"), 0, true);
    platform::Registry registry(machine);
    testing_support::writeFile(*machine.hostPath("C:\\Program Files\\Common\\common.txt"), "another product's file");
    ASSERT_TRUE(registry.createKey(platform::RegRoot::LocalMachine, "Software\\Common").ok());
    ASSERT_TRUE(registry.setString(platform::RegRoot::LocalMachine, "Software\\Common", "Shared", "another product's").ok());

    // Through the pages to the progress dialog.
    auto begin = [&](const SetupDiscs& discs) {
        start(discs);
        for (const char* caption : {"Destination folder", "Setup"}) {
            const std::string w = ui.waitFor(caption);
            ASSERT_FALSE(w.empty()) << caption << "\n" << ui.transcript;
            ui.keys(w, "Return");
        }
        ASSERT_FALSE(ui.waitFor("Progress").empty()) << ui.transcript;
    };
    // The next start: whether it says something before its first page, which is then cancelled.
    auto restart = [&](const SetupDiscs& discs, const std::string& shot) {
        start(discs);
        bool said = false;
        for (int i = 0; i < 300 && !ui.exists("Destination folder"); ++i) {
            if (ui.exists("Setup")) {
                const std::string w = ui.waitFor("Setup");
                ui.screenshotWithFrame(w).save(QString::fromStdString(artefact(shot)));
                ui.keys(w, "Return");
                said = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::string w = ui.waitFor("Destination folder");
        EXPECT_FALSE(w.empty()) << ui.transcript;
        ui.keys(w, "Escape");
        for (int box = 0; box < 2; ++box) {  // "Are you sure ...?", then "... not been completed."
            w = ui.waitFor("Setup");
            EXPECT_FALSE(w.empty()) << ui.transcript;
            ui.keys(w, "Return");
        }
        EXPECT_EQ(setup->wait(30), std::optional<int>(1)) << ui.transcript;
        return said;
    };
    auto killAt = [&](const std::string& what, const std::function<bool()>& moment) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!moment() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(moment()) << what << ": the moment never came\n" << ui.transcript;
        ::kill(setup->pid(), SIGKILL);
        ASSERT_TRUE(setup->wait(10)) << what;
        ASSERT_GT(journalLines(machine), 0u) << what << ": no unfinished run is left";
    };
    struct Moment {
        std::string name;
        std::function<bool()> reached;
    };
    auto lines = [&](std::size_t n) { return [&, n] { return journalLines(machine) >= n; }; };
    // The first change beyond the run's work files (which a start clears away without a word): the
    // product's folder is noted, its line whole.
    auto firstFolder = [&] {
        std::string text;
        journalLines(machine, &text);
        const auto folder = text.find("\nD\t");
        return folder != std::string::npos && text.find('\n', folder + 1) != std::string::npos;
    };
    // Every file is in, the last component's registry written; the progress dialog waits for OK.
    auto allIn = [&] {
        std::string text;
        journalLines(machine, &text);
        return text.find("Software\\Common") != std::string::npos;
    };
    auto killMoments = [&](const SetupDiscs& discs, const std::string& run, const std::vector<Moment>& moments) {
        const auto before = folderContents(machine.root());
        for (const auto& m : moments) {
            SCOPED_TRACE(run + ", " + m.name);
            begin(discs);
            killAt(m.name, m.reached);
            EXPECT_TRUE(restart(discs, run + "-killed-" + m.name + ".png")) << "the next start says the run was undone";
            EXPECT_EQ(folderContents(machine.root()), before) << "the machine is as before the killed run";
        }
    };
    killMoments(*first, "install", {{"the first changes", firstFolder}, {"half the files", lines(KillFiles / 2)}});

    // Killed on its Finished page, after its last change: the installation stands, registered,
    // and the next start has nothing to say.
    begin(*first);
    closeProgress(ui.waitFor("Progress"));
    ASSERT_FALSE(ui.waitFor("Finished").empty()) << ui.transcript;
    ::kill(setup->pid(), SIGKILL);
    ASSERT_TRUE(setup->wait(10));
    EXPECT_EQ(journalLines(machine), 0u);
    EXPECT_FALSE(restart(*first, "install-killed-at-the-end.png")) << "nothing to undo, nothing said";
    platform::Files files(machine);
    EXPECT_EQ(testing_support::readFile(*machine.hostPath("C:\\Program Files\\Big\\f1999.txt")), "f1999.txt of Big 1.00");
    EXPECT_TRUE(registry.keyExists(platform::RegRoot::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Big 1.00")
                    .valueOr(false));
    std::vector<std::string> temp;
    for (const char* folder : {"drive_c/Windows/Temp", "drive_c/Windows/RUXRuns"})
        for (const auto& e : fs::directory_iterator(machine.root() / folder)) temp.push_back(e.path().filename().string());
    EXPECT_EQ(temp, std::vector<std::string>{}) << "no work file of a run is left";

    // The upgrade killed: 1.00 is back whole, its files, record and registration.
    killMoments(*upgrade, "upgrade", {{"half the files", lines(KillFiles / 2)}, {"every file in", allIn}});

    // Removed by the uninstaller as the registration says.
    auto command = registry.queryValue(platform::RegRoot::LocalMachine,
                                       "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Big 1.00", "UninstallString");
    ASSERT_TRUE(command.ok());
    std::string line(command->data.begin(), command->data.end() - 1);
    line.insert(line.find(' '), " /S");
    auto code = platform::runCommandLine(machine, line, true);
    ASSERT_TRUE(code.ok());
    EXPECT_EQ(*code, 0) << line;
    EXPECT_FALSE(files.exists("C:\\Program Files\\Big"));
    EXPECT_FALSE(registry.keyExists(platform::RegRoot::CurrentUser, "Software\\Big").valueOr(true));
}
