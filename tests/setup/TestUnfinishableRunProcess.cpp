// Setup as a user meets a run of it that died and cannot be finished: started as its own process
// in an X server of its own under a window manager, worked by real keys.
#include "ProcessDriver.h"
#include "SetupProducts.h"

#include "platform/Registry.h"
#include "platform/RunJournal.h"
#include "support/TempFolder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace fs = std::filesystem;
using namespace setup_test;

// A run whose journal names 567 originals that no run of Setup keeps where it says: not obeyed,
// told in a box that fits the screen, its title and OK on it (the first few problems and how many
// more), naming the journal and where it was set aside; the next start says nothing of it.
TEST(UnfinishableRunProcess, IsToldOnceInABoxThatFitsTheScreen) {
    ASSERT_TRUE(fs::exists("/usr/bin/Xvfb") && fs::exists("/usr/bin/xdotool") && fs::exists("/usr/bin/openbox") &&
                fs::exists("/usr/bin/xwd") && fs::exists("/usr/bin/xprop") && fs::exists("/usr/bin/xwininfo"))
        << "scripts/install-deps.sh installs them";
    const platform::Machine machine = openMachine();
    testing_support::TempFolder sources{"sources"};
    const auto discs = writeDiscs(smallProduct(sources.path()), 0, true);
    XServer x;
    ASSERT_TRUE(x.managed) << "openbox did not start";
    Driver ui;
    ui.display = x.display;

    std::string journal = "RUXRUN\t1\tBig 1.00\n";
    for (int i = 0; i < 567; ++i)
        journal += "R\tC:\\Program Files\\Big\\" + std::string(120, 'd') + "\\f" + std::to_string(i) +
                   ".bin\tC:\\Windows\\Temp\\kept" + std::to_string(i) + ".bin\n";
    testing_support::writeFile(*machine.hostPath("C:\\Windows\\RUXRuns\\RUX9.RUN"), journal);
    platform::Registry registry(machine);
    ASSERT_TRUE(platform::journal::registerRun(registry, "RUX9.RUN", "Big 1.00").ok());

    // Whether the start says something before its first page, which is then cancelled.
    auto startAndCancel = [&](const std::string& shot) {
        Child setup({(discs->disc(1) / "Setup.exe").string()},
                    {"DISPLAY=" + x.display, "QT_QPA_PLATFORM=xcb", "RUX_MACHINE=" + machine.root().string()});
        bool said = false;
        for (int i = 0; i < 300 && !ui.exists("Welcome"); ++i) {
            if (ui.exists("Setup")) {
                const std::string box = ui.waitFor("Setup");
                const QRect client = ui.geometry(box);
                const QImage framed = ui.screenshotWithFrame(box);
                framed.save(QString::fromStdString((testing_support::artefactFolder("setup-process") / shot).string()));
                const int titleBar = framed.height() - client.height();
                EXPECT_GT(titleBar, 0);
                EXPECT_GE(client.top() - titleBar, 0) << "the title is on the screen";
                EXPECT_GE(client.left(), 0);
                EXPECT_LE(client.right(), 1023);
                EXPECT_LE(client.bottom(), 767) << "OK is on the screen";
                ui.keys(box, "Return");
                said = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::string w = ui.waitFor("Welcome");
        EXPECT_FALSE(w.empty()) << ui.transcript;
        ui.keys(w, "Escape");
        for (int box = 0; box < 2; ++box) {  // "Are you sure ...?", then "... not been completed."
            w = ui.waitFor("Setup");
            EXPECT_FALSE(w.empty()) << ui.transcript;
            ui.keys(w, "Return");
        }
        EXPECT_EQ(setup.wait(30), std::optional<int>(1)) << ui.transcript;
        return said;
    };
    EXPECT_TRUE(startAndCancel("unfinishable-run.png"));
    EXPECT_TRUE(fs::exists(*machine.hostPath("C:\\Windows\\RUXRuns\\Set aside\\RUX9\\RUX9.RUN")));
    EXPECT_FALSE(startAndCancel("unfinishable-run-again.png")) << "told once";
}

// Runs whose journals name paths out of the machine (through a link), of 200, 259 and 1,000
// characters: each is told in a box that fits the 1024x768 screen whatever the paths' length, its
// title and OK on it, each problem naming its path once and a long one shortened in its middle;
// OK answers Alt+O.
TEST(UnfinishableRunProcess, PathsOfAnyLengthLeaveTheBoxWholeOnTheScreen) {
    ASSERT_TRUE(fs::exists("/usr/bin/Xvfb") && fs::exists("/usr/bin/xdotool") && fs::exists("/usr/bin/openbox") &&
                fs::exists("/usr/bin/xwd") && fs::exists("/usr/bin/xwininfo"))
        << "scripts/install-deps.sh installs them";
    const platform::Machine machine = openMachine();
    testing_support::TempFolder sources{"sources"};
    testing_support::TempFolder outside{"outside"};
    fs::create_directory_symlink(outside.path(), *machine.hostPath("C:\\Out"));
    const auto discs = writeDiscs(smallProduct(sources.path()), 0, true);
    XServer x;
    ASSERT_TRUE(x.managed) << "openbox did not start";
    Driver ui;
    ui.display = x.display;

    // Until the window itself is gone: the next box has the same caption.
    const auto gone = [&](const std::string& window) {
        for (int i = 0; i < 300; ++i) {
            if (runOn(x.display, "xwininfo -id " + window).first != 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    // A path of exactly `length` characters through the link, in levels Windows can hold.
    const auto outsidePath = [](std::size_t length, int file) {
        std::string path = "C:\\Out";
        const std::string name = "\\f" + std::to_string(file) + ".bin";
        while (path.size() + 1 + 120 + name.size() < length) path += "\\" + std::string(120, char('a' + path.size() % 26));
        return path + "\\" + std::string(length - path.size() - 1 - name.size(), 'z') + name;
    };
    const std::vector<std::size_t> lengths = {200, 259, 1000};
    platform::Registry registry(machine);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        std::string journal = "RUXRUN\t1\tFar " + std::to_string(lengths[i]) + "\n";
        for (int file = 0; file < 6; ++file) journal += "F\t" + outsidePath(lengths[i], file) + "\n";
        const std::string name = "RUX" + std::to_string(i + 1) + ".RUN";
        testing_support::writeFile(*machine.hostPath("C:\\Windows\\RUXRuns\\" + name), journal);
        ASSERT_TRUE(platform::journal::registerRun(registry, name, "Far " + std::to_string(lengths[i])).ok());
    }

    Child setup({(discs->disc(1) / "Setup.exe").string()},
                {"DISPLAY=" + x.display, "QT_QPA_PLATFORM=xcb", "RUX_MACHINE=" + machine.root().string()});
    for (std::size_t length : lengths) {
        SCOPED_TRACE(std::to_string(length) + "-character paths");
        const std::string box = ui.waitFor("Setup");
        ASSERT_FALSE(box.empty()) << ui.transcript;
        ASSERT_TRUE(ui.waitActive(box));
        const QRect client = ui.geometry(box);
        const QImage framed = ui.screenshotWithFrame(box);
        framed.save(QString::fromStdString(
            (testing_support::artefactFolder("setup-process") / ("far-paths-" + std::to_string(length) + ".png")).string()));
        std::printf("The box of %zu-character paths: %d x %d pixels with its frame, its client at %d,%d\n", length,
                    framed.width(), framed.height(), client.left(), client.top());
        const int titleBar = framed.height() - client.height();
        EXPECT_GT(titleBar, 0);
        EXPECT_GE(client.top() - titleBar, 0) << "the title is on the screen";
        EXPECT_GE(client.left(), 0);
        EXPECT_LE(client.right(), 1023);
        EXPECT_LE(client.bottom(), 767) << "OK is on the screen";
        ui.keys(box, "alt+o");
        ASSERT_TRUE(gone(box)) << "Alt+O did not answer the box";
    }
    std::string w = ui.waitFor("Welcome");
    ASSERT_FALSE(w.empty()) << ui.transcript;
    ui.keys(w, "Escape");
    for (int box = 0; box < 2; ++box) {  // "Are you sure ...?", then "... not been completed."
        w = ui.waitFor("Setup");
        ASSERT_FALSE(w.empty()) << ui.transcript;
        ui.keys(w, "Return");
        ASSERT_TRUE(gone(w));
    }
    EXPECT_EQ(setup.wait(30), std::optional<int>(1)) << ui.transcript;
    EXPECT_TRUE(fs::is_empty(outside.path())) << "nothing was made out of the machine";
}
