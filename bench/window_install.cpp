// Many small files installed through Setup's window against Setup's engine alone, in one run:
//   window_install_seconds   Setup started from its disc as its own process, in an X server of its
//                            own (Xvfb) under a window manager (openbox), its pages answered with
//                            keys as a user answers them: from Enter on "ready to install" until
//                            the last file is in its place
//   engine_install_seconds   the engine installing the same product in this process, no dialogs
//   window_install_ratio     the first over the second, each the best of the rounds
// Usage: bench_window_install [files] [rounds] (default 2,000 files of 1 KB, 3 rounds). Needs Xvfb,
// openbox and xdotool.
#include "bench/BenchUi.h"
#include "installer/logic/CInstallEngine.h"
#include "installer/logic/CSetupApp.h"
#include "libraries/build/SetupWriter.h"
#include "libraries/decompress/ruxdecompress.h"
#include "process/ProcessStart.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using process_test::Child;
using process_test::Output;
using process_test::runOn;
using process_test::XServer;

namespace {

// Prints the reason and exits with 1, so a round never returns a partial or made-up time.
[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "bench_window_install: %s\n", what.c_str());
    std::exit(1);
}

// Seconds since `start` on the steady clock, as a double, so system clock changes cannot skew a
// round.
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Setup's windows, found by their exact captions on the benchmark's own X server.
std::string waitFor(const XServer& x, const std::string& caption) {
    // Tries up to 600 times, 50 ms apart and the first try at once, so about 30 s plus each
    // xdotool run; the caption is anchored with ^ and $ so that "Setup" does not also match longer
    // captions.
    for (int i = 0; i < 600; ++i, pause(50)) {
        const std::string out =
            runOn(x.display, "xdotool search --onlyvisible --name '^" + caption + "$'").second;
        // xdotool prints one window id a line; when several windows match, the first id is used.
        if (!out.empty()) return out.substr(0, out.find('\n'));
    }
    // Reached only when every try found nothing; die does not return, so no value is needed after
    // it.
    die("the window " + caption + " did not come");
}
// A single search with no waiting: true while a visible window with exactly this caption is there.
bool exists(const XServer& x, const std::string& caption) {
    return !runOn(x.display, "xdotool search --onlyvisible --name '^" + caption + "$'").second.empty();
}
void key(const XServer& x, const std::string& window, const std::string& key) {
    // --sync waits until the window has the focus before the key is sent, so the key reaches that
    // window and not the one focused before.
    runOn(x.display, "xdotool windowfocus --sync " + window + " key " + key);
}

// Writes `count` files of 1 KB of lowercase letters from one xorshift state carried across files,
// so the files differ from each other but come out the same in every run.
void makeSources(const fs::path& folder, unsigned count) {
    fs::create_directories(folder);
    uint64_t state = 88172645463325252ull;
    std::string bytes(1024, '\0');
    for (unsigned i = 0; i < count; ++i) {
        for (char& c : bytes) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            c = char('a' + state % 26);
        }
        char name[32];
        // The same "f%05u.txt" names that makeProduct lists and that main uses for the last file.
        std::snprintf(name, sizeof name, "f%05u.txt", i);
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
}

// The product as users get it: its destination page, the file line of the progress dialog shown.
build::Product makeProduct(const fs::path& sources, unsigned count) {
    build::Product p;
    p.name = "Bench";
    p.version = "1";
    p.defaultDestination = "^PROGRAMFILESDIR^\\Bench";
    p.progressText = "Installing Bench ...";
    // Shows each file's name in the progress dialog, so the window run also pays for updating that
    // line.
    p.showFileName = true;
    p.components = {{.id = 1, .name = "Main", .setupTypes = 1, .description = {}, .destination = "^SETUPPATH^"}};
    for (unsigned i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%05u.txt", i);
        // Each file's source has the same name in the sources folder, so makeSources must first
        // have written at least `count` files.
        p.files.push_back({.componentId = 1, .name = name, .linkText = {}, .source = sources / name});
    }
    return p;
}

double engineInstall(const fs::path& disc1, const fs::path& machineFolder) {
    auto machine = platform::Machine::openAt(machineFolder);
    if (!machine) die("no machine: " + machine.error().text);
    BenchUi ui;
    // The clock starts before the app is made, so this time also covers reading the setup,
    // building the variable table and loading the record.
    const auto start = Clock::now();
    setup::CSetupApp app(*machine, ui);
    app.InitRun({}, machine->windowsPath(disc1 / "Setup.exe"));
    if (app.CheckDisc() != 0 || !app.ReadSetupInfo() || !app.BuildVariableTable() || !app.LoadUninstallRecord())
        die("the engine cannot read the setup");
    for (const auto& c : app.info().components) app.componentSelection.push_back({1, c.destination});
    // The user key is "Software\\" followed by the key from the setup's own info.
    app.userKey = "Software\\" + app.info().user.key;  // as the wizard's start makes it
    app.decompress = &ruxdecompress;
    const int result = app.StartInstallation();
    const double took = since(start);
    if (result != setup::result::Complete || ui.failed) die("the engine's install ended with " + std::to_string(result));
    return took;
}

double windowInstall(XServer& x, const fs::path& disc1, const fs::path& machineFolder, const fs::path& lastFile) {
    // The machine folder is opened first, and the run stops if that fails, before Setup starts
    // with RUX_MACHINE pointing at it.
    if (!platform::Machine::openAt(machineFolder)) die("no machine");
    Child setup({(disc1 / "Setup.exe").string()},
                {"DISPLAY=" + x.display, "QT_QPA_PLATFORM=xcb", "RUX_MACHINE=" + machineFolder.string()},
                Output::Discarded);
    // Enter on the first page takes the default destination.
    key(x, waitFor(x, "Destination folder"), "Return");
    const std::string ready = waitFor(x, "Setup");
    // Timing starts just before Enter on the ready page, whose caption is "Setup".
    const auto start = Clock::now();
    key(x, ready, "Return");
    std::error_code ec;
    // Polls every 0.5 ms for the file with the highest number, and gives up after 600 s or once
    // setup.poll() returns true.
    while (!fs::exists(lastFile, ec)) {
        if (since(start) > 600 || setup.poll()) die("the last file never came");
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Taken before the progress dialog is closed, so closing it is not counted.
    const double took = since(start);
    const std::string progress = waitFor(x, "Progress");
    // Presses Enter on the progress window up to 300 times, 100 ms apart, for as long as it is
    // still visible.
    for (int i = 0; i < 300 && exists(x, "Progress"); ++i, pause(100)) key(x, progress, "Return");
    if (setup.wait(60) != std::optional<int>(0)) die("Setup did not end with 0");
    return took;
}

}  // namespace

int main(int argc, char** argv) {
    const unsigned files = argc > 1 ? unsigned(std::stoul(argv[1])) : 2000;
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 3;
    // Stops at once when one of the four tools is not at its fixed path.
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/openbox", "/usr/bin/xdotool", "/usr/bin/xprop"})
        if (!fs::exists(tool)) die(std::string(tool) + " is missing (scripts/install-deps.sh installs it)");
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces XXXXXX with a unique name below TMPDIR, or below /tmp when TMPDIR is unset
    // or empty.
    std::string pattern = (fs::path(tmp && *tmp ? tmp : "/tmp") / "rux-window-install-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) die("no work folder");
    const fs::path work = pattern;

    makeSources(work / "sources", files);
    auto built = build::writeSetup(makeProduct(work / "sources", files),
                                   {.outputFolder = work / "discs", .setupProgram = RUX_SETUP_PROGRAM,
                                    .decompressor = RUX_DECOMPRESSOR});
    if (!built.ok()) die("build failed: " + built.error);
    const fs::path disc1 = work / "discs" / "Disc1";
    char last[32];
    // The name of the last file, e.g. 2,000 files give f01999.txt, which windowInstall waits for.
    std::snprintf(last, sizeof last, "f%05u.txt", files - 1);

    XServer x(true, Output::Discarded);
    if (!x.managed) die("Xvfb or openbox did not start");
    // Starting at 1e9 lets the first round's time replace it; each best is taken on its own, so
    // the two bests can come from different rounds.
    double engine = 1e9, window = 1e9;
    for (int r = 0; r < rounds; ++r) {
        // Each round installs into new machine folders, removed at its end, so no round installs
        // over files left by an earlier one.
        const fs::path engineMachine = work / ("engine" + std::to_string(r));
        const fs::path windowMachine = work / ("window" + std::to_string(r));
        engine = std::min(engine, engineInstall(disc1, engineMachine));
        // The path on the host at which windowInstall waits for the last file.
        window = std::min(window, windowInstall(x, disc1, windowMachine,
                                                windowMachine / "drive_c" / "Program Files" / "Bench" / last));
        fs::remove_all(engineMachine);
        fs::remove_all(windowMachine);
    }
    fs::remove_all(work);
    std::printf("files: %u of 1 KB, best of %d rounds\n", files, rounds);
    std::printf("window_install_seconds: %.3f\n", window);
    std::printf("engine_install_seconds: %.3f\n", engine);
    // E.g. a window time of 3.0 s and an engine time of 2.0 s give 1.50.
    std::printf("window_install_ratio: %.2f\n", window / engine);
    return 0;
}
