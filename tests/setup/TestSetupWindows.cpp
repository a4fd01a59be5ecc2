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
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Registry.h"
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

    // Waits, up to five seconds (on a machine at rest), until the screen shows the same twice in
    // a row 0.3 s apart.
    void screenStill() {
        QImage shown = decodeRoot();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5 * process_test::timeScale());
        while (std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            QImage now = decodeRoot();
            if (now == shown) return;
            shown = now;
        }
    }
    QImage decodeRoot() {
        const std::string out = runOn(ui.display, "xwininfo -root").second;
        const auto at = out.find("0x");
        return at == std::string::npos ? QImage() : ui.screenshot(std::to_string(std::stoul(out.substr(at), nullptr, 16)));
    }

    // Waits until the window is in the state, up to five seconds (on a machine at rest).
    bool becomes(const std::string& window, const std::string& wanted) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5 * process_test::timeScale());
        for (;;) {
            if (state(window) == wanted) return true;
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
};

// Whether the radio button placed at `control` shows its dot: the middle of its circle, at the
// control's left end, is dark.
bool radioChosen(const QImage& page, const QRect& control) {
    const QPoint middle(control.left() + 7, control.center().y());
    int dark = 0;
    for (int y = middle.y() - 2; y <= middle.y() + 2; ++y)
        for (int x = middle.x() - 2; x <= middle.x() + 2; ++x)
            if (page.rect().contains(x, y) && qGray(page.pixel(x, y)) < 100) ++dark;
    return dark >= 6;
}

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
    // The window manager takes the page along with its owner; the page shows itself again.
    EXPECT_TRUE(becomes(welcome, "Normal")) << "the page went with the background";
    ui.settle(welcome);  // shown again, it draws itself anew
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
    // And minimised again, the page stays again: clicked once the window manager has drawn the
    // restored background to its end (a click during its restoring is not taken).
    screenStill();
    runOn(ui.display, "xdotool mousemove --sync " + std::to_string(minimise.x()) + " " + std::to_string(minimise.y()) +
                          " click 1");
    ASSERT_TRUE(becomes(background, "Iconic"));
    EXPECT_TRUE(becomes(w, "Normal"));
    ui.keys(w, "Escape");
    const std::string question = ui.waitFor("Setup");
    ASSERT_FALSE(question.empty()) << ui.transcript;
    ui.keys(question, "alt+y");
    // "The installation has not been completed.": a box of the same caption, once the question
    // has gone (a slow program still shows the question for a moment).
    w.clear();
    for (int i = 0; i < 300 && (w.empty() || w == question); ++i) {
        w = ui.waitFor("Setup");
        if (w == question) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(w.empty() || w == question) << ui.transcript;
    ui.keys(w, "Return");
    EXPECT_EQ(setup->wait(30), std::optional<int>(1)) << ui.transcript;
}

namespace {

// The share of dark pixels in an area of a picture: how much text stands there.
double inkShare(const QImage& shot, const QRect& area) {
    long dark = 0, all = 0;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x, ++all)
            if (qGray(shot.pixel(x, y)) < 110) ++dark;
    return all == 0 ? 0.0 : double(dark) / double(all);
}

// The rightmost column with text in each row of an area holding text; -1 for a row without.
int rightmostInk(const QImage& shot, const QRect& area) {
    int right = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.right(); x > right && x >= area.left(); --x)
            if (qGray(shot.pixel(x, y)) < 110) right = x;
    return right;
}

}  // namespace

// A new user's road by access keys alone, on every page: Alt+N and Alt+O take the keyboard to
// the name and the company, Alt+P to the program group, Alt+U chooses Custom, Alt+D goes to the
// destination, Alt+O opens the Options dialog and Alt+K closes it, Alt+Y starts, Alt+O closes
// the progress and readme dialogs and Alt+F finishes. The earlier company shows its start; the
// component list shows long names and their sizes whole. The uninstaller's question shows its
// details with Alt+S, hides them with Alt+H and is left with Alt+N.
TEST_F(SetupWindows, ANewUserGoesThroughEveryPageByItsAccessKeys) {
    build::Product product = everyPage(sources.path());
    auto discs = writeDiscs(product, 0, true);
    platform::Registry registry(machine);
    const std::string userKey = "Software\\Maker\\Tool";
    ASSERT_TRUE(registry.createKey(platform::RegRoot::CurrentUser, userKey).ok());
    // Its start is broad letters, its tail dots: which end shows is seen by the ink.
    const std::string company = std::string(30, 'M') + std::string(70, '.');
    ASSERT_TRUE(registry.setString(platform::RegRoot::CurrentUser, userKey, "Company", company).ok());
    start(*discs);
    std::string w = ui.waitFor("Welcome");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    ui.keys(w, "Return");
    ui.keys(ui.waitFor("License-agreement"), "Return");

    w = ui.waitFor("User information");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(w));
    const QImage user = keep(ui.screenshot(w), "user-page.png");
    const QRect companyField = setup::dlu(149, 92, 147, 14).adjusted(4, 4, -4, -4);
    EXPECT_GT(inkShare(user, companyField), 0.15) << "the company field shows the dots of its end";
    ui.keys("alt+n");
    ui.type("Ann");
    ui.keys("alt+o");
    ui.type("Maker Ltd");
    ui.keys("Return");

    w = ui.waitFor("Choose a programgroup");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    ui.keys(w, "alt+p");
    ui.type("Tools");
    ui.keys("Return");
    w = ui.waitFor("Setup-type");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    ui.keys(w, "alt+u");
    // The access key clicks Custom as the mouse would, a moment later: Enter waits until it shows
    // chosen, or it would go on with the type chosen before.
    const QRect custom = setup::dlu(97, 123, 39, 10);
    QImage type = ui.screenshot(w);
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5 * process_test::timeScale());
         !radioChosen(type, custom) && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        type = ui.screenshot(w);
    }
    keep(type, "setup-type-custom.png");
    ui.keys("Return");
    w = ui.waitFor("Destination folder");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    ui.keys(w, "alt+d");
    ui.type("C:\\Apps\\Tool");
    ui.keys("Return");

    // The component list: each line's name and size whole, left of the list's scroll bar.
    const std::string page = ui.waitFor("Components");
    ASSERT_FALSE(page.empty()) << "Alt+U did not choose Custom\n" << ui.transcript;
    ASSERT_TRUE(ui.waitActive(page));
    ui.settle(page);
    const QImage list = keep(ui.screenshot(page), "components-whole.png");
    // The lines' area, right of the check boxes, up to the list's scroll bar but the column of the
    // current line's dotted focus mark (a list 176 pixels wide ended at 311).
    const QRect lines(QPoint(137 + 16, 30), QPoint(443 - 17, 120));
    const int right = rightmostInk(list, lines);
    EXPECT_GT(right, 380) << "the sizes do not stand at the list's right";
    EXPECT_LT(right, lines.right() - 1) << "a line runs to the list's edge: cut";
    const QRect bottom(QPoint(138, 141), QPoint(420, 153));
    EXPECT_LT(inkShare(list, bottom), 0.01) << "a scroll bar to reach what is cut";
    // Options by its key, on the line below which the samples lie; OK by its key.
    ui.click(page, QPoint(200, 36));  // the first line: "Documentation and Samples"
    ui.keys("alt+o");
    w = ui.waitFor("Components - Documentation and Samples");
    ASSERT_FALSE(w.empty()) << "Alt+O did not open the Options dialog\n" << ui.transcript;
    keep(ui.screenshot(w), "options-whole.png");
    EXPECT_LT(rightmostInk(ui.screenshot(w), lines), lines.right() - 1);
    ui.keys(w, "alt+k");
    ASSERT_TRUE(ui.waitGone("Components - Documentation and Samples")) << "Alt+K did not close it";
    ui.keys(page, "Return");

    w = ui.waitFor("Setup");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    ui.keys(w, "alt+y");
    w = ui.waitFor("Progress");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    for (int i = 0; i < 300 && ui.exists("Progress"); ++i) {
        ui.keys(w, "alt+o");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    w = ui.waitFor("Readme");
    ASSERT_FALSE(w.empty()) << "Alt+O did not close the progress dialog\n" << ui.transcript;
    ui.keys(w, "alt+o");
    w = ui.waitFor("Finished");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    ui.keys(w, "alt+l");  // "Restart &later."
    ui.keys("alt+f");
    auto code = setup->wait(30);
    ASSERT_TRUE(code) << "Alt+F did not finish\n" << ui.transcript;
    EXPECT_EQ(*code, 0);
    auto value = [&](const char* name) {
        auto v = registry.queryValue(platform::RegRoot::CurrentUser, userKey, name);
        return v ? std::string(v->data.begin(), v->data.end() - 1) : std::string("<none>");
    };
    EXPECT_EQ(value("User"), "Ann");
    EXPECT_EQ(value("Company"), "Maker Ltd");
    platform::Files files(machine);
    EXPECT_TRUE(files.exists(machine.programsFolder() + "\\Tools"));
    EXPECT_TRUE(files.exists("C:\\Apps\\Tool\\Samples\\sample.dat"));
    for (const auto& line : journal(machine)) EXPECT_EQ(line.find("restart"), std::string::npos) << line;

    // The uninstaller's question: Alt+S shows what goes, Alt+N keeps it all.
    auto command = registry.queryValue(platform::RegRoot::LocalMachine,
                                       "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool 1.0", "UninstallString");
    ASSERT_TRUE(command.ok());
    const auto args = platform::splitCommandLine(std::string(command->data.begin(), command->data.end() - 1));
    ASSERT_EQ(args.size(), 2u);
    Child uninstaller({machine.hostPath(args[0])->string(), args[1]},
                      {"DISPLAY=" + x.display, "QT_QPA_PLATFORM=xcb", "RUX_MACHINE=" + machine.root().string()});
    w = ui.waitFor("Uninstall");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(w));
    const int shortHeight = ui.geometry(w).height();
    ui.keys("alt+s");
    int tallHeight = shortHeight;
    for (int i = 0; i < 30 && tallHeight == shortHeight; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        tallHeight = ui.geometry(w).height();
    }
    keep(ui.screenshotWithFrame(w), "uninstall-details.png");
    EXPECT_GT(tallHeight, shortHeight + 50) << "Alt+S did not show the details";
    ui.keys("alt+h");
    for (int i = 0; i < 30 && ui.geometry(w).height() != shortHeight; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ui.geometry(w).height(), shortHeight) << "Alt+H did not hide the details";
    ui.keys("alt+n");
    EXPECT_EQ(uninstaller.wait(30), std::optional<int>(1)) << ui.transcript;
    EXPECT_TRUE(files.exists("C:\\Apps\\Tool\\tool.exe"));
}

// Folders the installation would refuse, typed on their pages: each is refused there with a box,
// before the start question; what is typed after the box replaces the refused text. A long
// destination for the product's files, an existing file, then on the component page another
// drive, a relative folder and a name Windows cannot hold. Nothing is written until the folders
// pass; then the product goes where they say.
TEST_F(SetupWindows, ThePagesRefuseFoldersTheInstallationWouldRefuse) {
    build::Product product = everyPage(sources.path());
    product.showWelcome = product.showLicense = product.showUser = product.showFinished = false;
    product.useProgramGroup = false;
    product.normalOffered = product.minimalOffered = false;
    product.readmeMode = 0;
    auto discs = writeDiscs(product, 0, true);
    testing_support::writeFile(*machine.hostPath("C:\\Data\\notes.txt"), "a file of the user's");
    const auto before = folderContents(machine.root() / "drive_c");
    start(*discs);
    // Types into the page's field (chosen after each box), presses Enter, and answers the box.
    const auto refused = [&](const std::string& page, const std::string& typed, const std::string& shot) {
        ui.type(typed);
        ui.keys("Return");
        const std::string box = ui.waitFor("Setup");
        ASSERT_FALSE(box.empty()) << typed << " was not refused\n" << ui.transcript;
        keep(ui.screenshotWithFrame(box), shot);
        ui.keys(box, "Return");
        ASSERT_TRUE(ui.waitGone("Setup")) << ui.transcript;
        ASSERT_TRUE(ui.waitActive(page)) << ui.transcript;
        EXPECT_EQ(folderContents(machine.root() / "drive_c"), before) << typed << ": something was written";
    };
    const std::string destination = ui.waitFor("Destination folder");
    ASSERT_FALSE(destination.empty()) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(destination));
    ui.keys("ctrl+a");
    refused(destination, "C:\\" + std::string(247, 'a'), "refused-destination-long.png");
    refused(destination, "C:\\Data\\notes.txt", "refused-destination-file.png");
    ui.type("C:\\Apps\\Tool");
    ui.keys("Return");
    const std::string components = ui.waitFor("Components");
    ASSERT_FALSE(components.empty()) << ui.transcript;
    ui.click(components, QPoint(200, 36));  // "Documentation and Samples", its folder changeable
    ui.click(components, setup::dlu(91, 130, 150, 14).center());
    ui.keys("ctrl+a");
    refused(components, "D:\\Data", "refused-component-drive.png");
    refused(components, "Data\\Tool", "refused-component-relative.png");
    refused(components, "C:\\Program Files\\A:B", "refused-component-name.png");
    ui.type("C:\\Docs");
    ui.keys("Return");
    std::string w = ui.waitFor("Setup");  // "Setup is now ready ..."
    ASSERT_FALSE(w.empty()) << ui.transcript;
    keep(ui.screenshotWithFrame(w), "ready-after-refusals.png");
    ui.keys(w, "alt+y");
    w = ui.waitFor("Progress");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    for (int i = 0; i < 300 && ui.exists("Progress"); ++i) {
        ui.keys(w, "Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(setup->wait(30), std::optional<int>(0)) << ui.transcript;
    platform::Files files(machine);
    EXPECT_TRUE(files.exists("C:\\Apps\\Tool\\tool.exe"));
    EXPECT_TRUE(files.exists("C:\\Docs\\guide.dat"));
    EXPECT_TRUE(files.exists("C:\\Apps\\Tool\\Samples\\sample.dat"));
}

// With the show-file-name flag the progress page names the file being copied, as it goes on,
// under a window manager too: screenshots taken as fast as they come while files of some
// megabytes are installed see the file line change, always showing a name; at the end it is gone.
TEST_F(SetupWindows, TheProgressPageNamesEachFileBeingCopied) {
    build::Product product = smallProduct(sources.path());
    product.showWelcome = product.showLicense = product.showUser = product.showFinished = false;
    product.useProgramGroup = false;
    product.minimalOffered = product.customOffered = false;
    product.readmeMode = 0;
    product.files.front().shortcut = false;
    for (int i = 0; i < 32; ++i) addFile(product, sources.path(), 1, "part" + std::to_string(i) + ".dat", noise(6 << 20, uint32_t(i)));
    auto discs = writeDiscs(product, 0, true);
    start(*discs);
    std::string w = ui.waitFor("Destination folder");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    ui.keys(w, "Return");
    ui.keys(ui.waitFor("Setup"), "Return");
    const QRect fileLine = setup::dlu(10, 32, 330, 20);
    std::vector<QImage> lines;
    for (const QImage& shot : ui.screenshotBurst("Progress", 300)) {
        const QImage line = shot.copy(fileLine);
        // (A name may come up to 50 ms late: a picture between two names may show none.)
        if (inkShare(line, line.rect()) == 0) {
            // The bar full to its right end: the run has ended, and the line is hidden.
            if (shot.pixel(500, 97) == qRgb(0, 0, 255)) break;
            continue;
        }
        if (lines.empty() || line != lines.back()) {
            keep(shot, "file-line-" + std::to_string(lines.size()) + ".png");
            lines.push_back(line);
        }
    }
    const std::string progress = ui.waitFor("Progress");
    EXPECT_GE(lines.size(), 3u) << "the file line did not follow the files";
    for (int i = 0; i < 300 && ui.exists("Progress"); ++i) {
        ui.keys(progress, "Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(setup->wait(30), std::optional<int>(0)) << ui.transcript;
}
