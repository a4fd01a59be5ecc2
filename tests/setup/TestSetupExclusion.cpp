// Setup and RUXUninst as their users start them, each its own process in an X server of its own
// under a window manager: while one of them runs, the other (or a second RUXUninst) says so and
// ends, having changed nothing, and the one that runs leaves the machine as it would alone.
#include "ProcessDriver.h"
#include "SetupProducts.h"

#include "platform/Registry.h"
#include "support/TempFolder.h"
#include "support/TestEnvironment.h"
#include "uninstaller/MachineSnapshot.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;
using namespace setup_test;

namespace {

constexpr int GuardFiles = 2000;
const std::string Record100 = "C:\\Windows\\UninstGuard100.RUX";
const std::string Record101 = "C:\\Windows\\UninstGuard101.RUX";
const std::string Refused = "Setup or another uninstall is running on this computer, so nothing has been removed.";

// 2,000 small files of "Guard" in one folder, a value that names it, and a Finished page that
// waits after the record is written.
build::Product guardProduct(const fs::path& sources, const std::string& version) {
    build::Product p;
    p.name = "Guard";
    p.version = version;
    p.defaultDestination = "^PROGRAMFILESDIR^\\Guard";
    p.title = "^PRODUCTNAME^ Setup";
    p.showFinished = true;
    p.finishedText = "^PRODUCTNAME^ has been installed.";
    p.userKey = "Maker\\Guard";
    p.components = {{.id = 1, .name = "Main", .setupTypes = 3, .destination = "^SETUPPATH^"}};
    const fs::path folder = sources / version;
    const auto time = fs::file_time_type::clock::now() - std::chrono::hours(version == "1.00" ? 2 : 1);
    fs::create_directories(folder);
    for (int i = 0; i < GuardFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%04d.txt", i);
        testing_support::writeFile(folder / name, std::string(name) + " of Guard " + version);
        fs::last_write_time(folder / name, time);
        p.files.push_back({.componentId = 1, .name = name, .source = (folder / name).string()});
    }
    p.registryEntries = {{1, 2, "Software\\Guard", "Path", 1, "^SETUPPATH^"}, {1, 2, "Software\\Guard", "Version", 1, version}};
    return p;
}

// A process held still (SIGSTOP) for the scope, so that nothing it does changes the machine
// meanwhile; it holds what it has locked.
struct HeldStill {
    explicit HeldStill(int pid) : pid(pid) { EXPECT_EQ(::kill(pid, SIGSTOP), 0); }
    ~HeldStill() { ::kill(pid, SIGCONT); }
    HeldStill(const HeldStill&) = delete;
    HeldStill& operator=(const HeldStill&) = delete;
    int pid;
};

struct SetupExclusion : ::testing::Test {
    testing_support::TempFolder sources{"sources"};
    platform::Machine machine = openMachine();
    XServer x;
    Driver ui;

    void SetUp() override {
        ASSERT_TRUE(fs::exists("/usr/bin/Xvfb") && fs::exists("/usr/bin/xdotool") && fs::exists("/usr/bin/openbox") &&
                    fs::exists("/usr/bin/xwd") && fs::exists("/usr/bin/xprop"))
            << "scripts/install-deps.sh installs them";
        ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
        ASSERT_TRUE(x.managed) << "openbox did not start";
        ui.display = x.display;
    }

    std::vector<std::string> environment() const {
        return {"DISPLAY=" + x.display, "QT_QPA_PLATFORM=xcb", "RUX_MACHINE=" + machine.root().string()};
    }
    std::unique_ptr<Child> startSetup(const SetupDiscs& discs) {
        return std::make_unique<Child>(std::vector<std::string>{(discs.disc(1) / "Setup.exe").string()}, environment());
    }
    std::string uninstaller() const { return machine.hostPath("C:\\Windows\\RUXUninst")->string(); }
    // RUXUninst with its boxes, as the registration starts it.
    std::unique_ptr<Child> startUninstaller(const std::string& record) {
        return std::make_unique<Child>(std::vector<std::string>{uninstaller(), record}, environment());
    }
    // "RUXUninst /S" to its end: its exit code and what it wrote on its error stream. One that has
    // not ended after a minute is ended (exit code 124).
    std::pair<int, std::string> uninstallSilently(const std::string& record) {
        const std::string line = "RUX_MACHINE='" + machine.root().string() + "' timeout 60 '" + uninstaller() + "' /S '" +
                                 record + "' 2>&1";
        FILE* pipe = ::popen(line.c_str(), "r");
        if (!pipe) return {-1, {}};
        std::string out;
        std::array<char, 4096> buffer;
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) out.append(buffer.data(), n);
        const int status = ::pclose(pipe);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
    }

    std::string artefact(const std::string& name) {
        return (testing_support::artefactFolder("setup-process") / name).string();
    }
    // Answers a box with Enter once it has come, after a screenshot of it with its frame.
    void answerBox(const std::string& caption, const std::string& shot) {
        const std::string w = ui.waitFor(caption);
        ASSERT_FALSE(w.empty()) << caption << "\n" << ui.transcript;
        ui.screenshotWithFrame(w).save(QString::fromStdString(artefact(shot)));
        ui.keys(w, "Return");
    }
    // Through the pages of a Setup started on the discs, to its progress dialog.
    void toProgress() {
        for (const char* caption : {"Destination folder", "Setup"}) {
            const std::string w = ui.waitFor(caption);
            ASSERT_FALSE(w.empty()) << caption << "\n" << ui.transcript;
            ui.keys(w, "Return");
        }
        ASSERT_FALSE(ui.waitFor("Progress").empty()) << ui.transcript;
    }
    // From the progress dialog to the end of a completed run.
    void finish(Child& setup) {
        const std::string progress = ui.waitFor("Progress");
        for (int i = 0; i < 600 && ui.exists("Progress"); ++i) {
            ui.keys(progress, "Return");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const std::string w = ui.waitFor("Finished");
        ASSERT_FALSE(w.empty()) << ui.transcript;
        ui.keys(w, "Return");
        EXPECT_EQ(setup.wait(60), std::optional<int>(0)) << ui.transcript;
    }
    void install(const SetupDiscs& discs) {
        auto setup = startSetup(discs);
        toProgress();
        finish(*setup);
    }

    std::string content(const std::string& name) {
        const auto host = *machine.hostPath("C:\\Program Files\\Guard\\" + name);
        return fs::exists(host) ? testing_support::readFile(host) : std::string("<none>");
    }
    // Whether the process holds the machine's installer lock, as the system's list of locks says.
    bool holdsInstallerLock(int pid) const {
        struct stat st {};
        if (::stat((machine.root() / ".installer.lock").c_str(), &st) != 0) return false;
        std::ifstream locks("/proc/locks");
        const std::string inode = ":" + std::to_string(st.st_ino) + " ";
        for (std::string line; std::getline(locks, line);) {
            if (line.find(" FLOCK ") != std::string::npos && line.find(" " + std::to_string(pid) + " ") != std::string::npos &&
                line.find(inode) != std::string::npos)
                return true;
        }
        return false;
    }
    // Waits until `reached`; false when it never came.
    static bool waitUntil(const std::function<bool()>& reached) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!reached() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return reached();
    }
    void expectUnchanged(const testing_support::MachineSnapshot& before, const std::string& moment) {
        const auto now = testing_support::snapshotMachine(machine);
        EXPECT_EQ(testing_support::differences(before.files, now.files), std::vector<std::string>{}) << moment;
        EXPECT_EQ(testing_support::differences(before.registry, now.registry), std::vector<std::string>{}) << moment;
    }
};

}  // namespace

// RUXUninst of 1.00 started while Setup installs 1.01 over it: on Setup's first page, part-way
// through its files (Setup held still meanwhile, so that any change is RUXUninst's) and on its
// Finished page. Silent or with its boxes, it says so and ends having changed nothing; Setup then
// completes, and both versions are whole: uninstalled, they leave the machine as before.
TEST_F(SetupExclusion, AnUninstallStartedWhileSetupRunsSaysSoAndChangesNothing) {
    const auto older = writeDiscs(guardProduct(sources.path(), "1.00"), 0, true);
    const auto newer = writeDiscs(guardProduct(sources.path(), "1.01"), 0, true);
    const auto before = testing_support::snapshotMachine(machine);
    install(*older);

    auto setup = startSetup(*newer);
    ASSERT_FALSE(ui.waitFor("Destination folder").empty()) << ui.transcript;
    auto refusedAt = [&](const std::string& moment) {
        SCOPED_TRACE(moment);
        const auto now = testing_support::snapshotMachine(machine);
        const auto [code, said] = uninstallSilently(Record100);
        EXPECT_EQ(code, 1) << said;
        EXPECT_NE(said.find("RUXUninst: " + Refused), std::string::npos) << said;
        EXPECT_NE(said.find("Setup is installing Guard 1.01."), std::string::npos) << said;
        expectUnchanged(now, moment);
    };
    refusedAt("on Setup's first page");
    {
        // With its boxes: one box that says so, then the end.
        const auto now = testing_support::snapshotMachine(machine);
        auto boxes = startUninstaller(Record100);
        answerBox("Uninstall", "uninstall-while-setup-runs.png");
        EXPECT_EQ(boxes->wait(30), std::optional<int>(1)) << ui.transcript;
        expectUnchanged(now, "the uninstaller's box");
        EXPECT_TRUE(ui.exists("Destination folder")) << "Setup goes on";
    }

    toProgress();
    ASSERT_TRUE(waitUntil([&] { return content("f0500.txt") == "f0500.txt of Guard 1.01"; })) << ui.transcript;
    {
        const HeldStill still(setup->pid());
        EXPECT_EQ(content("f1999.txt"), "f1999.txt of Guard 1.00") << "the moment is part-way through the files";
        refusedAt("part-way through Setup's files");
    }

    const std::string progress = ui.waitFor("Progress");
    for (int i = 0; i < 600 && ui.exists("Progress"); ++i) {
        ui.keys(progress, "Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::string finished = ui.waitFor("Finished");
    ASSERT_FALSE(finished.empty()) << ui.transcript;
    refusedAt("on Setup's Finished page");
    ui.keys(finished, "Return");
    EXPECT_EQ(setup->wait(60), std::optional<int>(0)) << ui.transcript;

    // 1.01 stands whole over 1.00, both registered; each uninstall then removes its own.
    for (const char* name : {"f0000.txt", "f1000.txt", "f1999.txt"})
        EXPECT_EQ(content(name), std::string(name) + " of Guard 1.01");
    EXPECT_EQ(uninstallSilently(Record101).first, 0);
    EXPECT_EQ(content("f1999.txt"), "f1999.txt of Guard 1.01") << "1.00 still uses it";
    EXPECT_EQ(uninstallSilently(Record100).first, 0);
    expectUnchanged(before, "both uninstalled");
}

// Setup started while RUXUninst asks its question, and while RUXUninst /S works (held at the
// registry, which the test holds meanwhile): Setup says so and ends having changed nothing, and so
// does a second RUXUninst; the uninstall then ends as it would alone, with the machine as before
// the installation.
TEST_F(SetupExclusion, ASetupStartedWhileAnUninstallRunsSaysSoAndChangesNothing) {
    const auto discs = writeDiscs(guardProduct(sources.path(), "1.00"), 0, true);
    const auto before = testing_support::snapshotMachine(machine);
    install(*discs);

    auto refusedAt = [&](const std::string& moment, const std::string& shot) {
        SCOPED_TRACE(moment);
        const auto now = testing_support::snapshotMachine(machine);
        auto setup = startSetup(*discs);
        answerBox("Setup", shot);
        EXPECT_EQ(setup->wait(30), std::optional<int>(1)) << ui.transcript;
        const auto [code, said] = uninstallSilently(Record100);
        EXPECT_EQ(code, 1) << said;
        EXPECT_NE(said.find(Refused), std::string::npos) << said;
        EXPECT_NE(said.find("RUXUninst is removing Guard 1.00."), std::string::npos) << said;
        expectUnchanged(now, moment);
    };

    auto boxes = startUninstaller(Record100);
    const std::string question = ui.waitFor("Uninstall");
    ASSERT_FALSE(question.empty()) << ui.transcript;
    refusedAt("at the uninstaller's question", "setup-while-uninstall-asks.png");
    ui.keys(question, "alt+y");
    std::string w;
    for (int i = 0; i < 300 && (w = ui.waitFor("Uninstall", 1)) == question; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(w.empty() || w == question) << ui.transcript;
    ui.keys(w, "Return");
    EXPECT_EQ(boxes->wait(30), std::optional<int>(0)) << ui.transcript;
    expectUnchanged(before, "uninstalled");

    install(*discs);
    {
        // The registry held by this test: RUXUninst /S, once it holds the installer lock, waits for
        // it before it removes anything, and stays at work as long as the test needs.
        platform::Registry registry(machine);
        auto held = registry.beginBatch();
        ASSERT_TRUE(held) << held.error().text;
        Child silent({uninstaller(), "/S", Record100}, {"RUX_MACHINE=" + machine.root().string()});
        ASSERT_TRUE(waitUntil([&] { return holdsInstallerLock(silent.pid()); }));
        refusedAt("while the uninstaller works", "setup-while-uninstall-works.png");
        held->drop();
        EXPECT_EQ(silent.wait(60), std::optional<int>(0));
    }
    expectUnchanged(before, "uninstalled again");
}
