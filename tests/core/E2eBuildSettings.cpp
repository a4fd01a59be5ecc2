// The build's settings and checks worked by real keys and clicks, the program run as the run command
// starts it: the disc folder typed (drive C: and drive Z:, a relative one refused) is where the discs
// go, never the program's working folder; the disc size and compression level chosen reach the
// build, are named before the next one and shown again, a paste too long for the kilobytes told;
// a component folder Setup could not place
// stops the build naming the component, and a reference to no variable is asked about before
// anything is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QPoint>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/AuthoringProcess.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "setup/ProcessDriver.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using e2e_test::AuthoringProcess;

class BuildSettingsProcess : public AuthoringProcess {
protected:
    // Each case keeps its screenshots in a folder of its own.
    BuildSettingsProcess() {
        artefacts = std::string("build-settings-process/") +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    // The program starts in a folder of its own, which no build may write into.
    void start() {
        fs::create_directories(working);
        fs::current_path(working);
        ASSERT_NO_FATAL_FAILURE(startProgram());
    }
    void TearDown() override {
        std::error_code ec;
        fs::current_path(folder.path(), ec);
        EXPECT_TRUE(fs::is_empty(working, ec)) << "the program wrote into its working folder";
    }

    // Statements on the project database, before the program reads it.
    void execute(const std::vector<std::string>& statements) {
        ::setenv("ODBCINI", (home / ".odbc.ini").c_str(), 1);
        runtime::Transaction t;
        t.dbms = "ODBC";
        t.dbParm = "Connectstring='DSN=Pakomo'";
        ASSERT_EQ(t.connect(), 0) << t.sqlErrText;
        for (const std::string& s : statements) ASSERT_EQ(t.execute(s), 0) << s << ": " << t.sqlErrText;
        ASSERT_EQ(t.commit(), 0) << t.sqlErrText;
        t.disconnect();
    }

    std::string key() const { return "Software\\RUX\\Pakomo 1.0e\\Products\\" + full; }
    uint32_t number(const std::string& subkey, const std::string& value) {
        platform::Registry registry(platform::Machine::openAt(machine).value());
        auto v = registry.queryValue(platform::RegRoot::CurrentUser, key() + subkey, value);
        if (!v.ok() || v.value().data.size() < 4) return 0xFFFFFFFF;
        const auto& d = v.value().data;
        return uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24;
    }
    std::string text(const std::string& subkey, const std::string& value) {
        return setting(("Products\\" + full + subkey).c_str(), value.c_str());
    }
    bool built() { return number("", "UpToDate") == 1; }
    // Waits, at most a minute, until the discs of a build are written below `destination`.
    bool waitBuilt(const fs::path& destination) {
        auto done = [&] { return fs::exists(destination / full / "Disc1" / "Setup.exe") && built(); };
        for (int i = 0; i < 600 && !done(); ++i) ::usleep(100000);
        return done();
    }

    // F7 on the example product, chosen by a click on its icon.
    void pressBuild() {
        settle();
        ui.focus(frame);
        ui.click(frame, e2e_test::chooserItem(0));
        settle();
        ui.keys("F7");
    }
    // The build's settings window, come at once or after No to the question naming the settings.
    std::string settingsWindow(const std::string& shot) {
        const std::string w = ui.waitFor("Build settings of " + full, 30);
        EXPECT_FALSE(w.empty()) << "no build settings came\n" << ui.transcript;
        if (w.empty() || !ui.waitActive(w)) return {};
        keep(w, shot);
        return w;
    }
    // A box of the build, kept, answered with `key`, and gone.
    void answerBuildBox(const std::string& shot, const std::string& key) {
        const std::string box = ui.waitFor("Build", 30);
        ASSERT_FALSE(box.empty()) << shot << ": the build asked or said nothing\n" << ui.transcript;
        ASSERT_TRUE(ui.waitActive(box));
        keep(box, shot);
        ui.keys(key);
        ASSERT_TRUE(ui.waitGone("Build")) << shot << "\n" << ui.transcript;
    }
    // The bytes of each disc folder below the product's build folder, Disc1 first.
    static std::vector<uintmax_t> discs(const fs::path& product) {
        std::vector<uintmax_t> sizes;
        for (int n = 1; fs::is_directory(product / ("Disc" + std::to_string(n))); ++n) {
            uintmax_t bytes = 0;
            for (const auto& e : fs::directory_iterator(product / ("Disc" + std::to_string(n))))
                if (e.is_regular_file()) bytes += e.file_size();
            sizes.push_back(bytes);
        }
        return sizes;
    }
    static uintmax_t archives(const fs::path& product) {
        uintmax_t bytes = 0;
        for (const auto& e : fs::recursive_directory_iterator(product))
            if (e.is_regular_file() && e.path().filename().string().starts_with("Setup") &&
                e.path().extension() == ".RUX" && e.path().filename() != "SetupInfo.RUX")
                bytes += e.file_size();
        return bytes;
    }

    fs::path working = folder / "working";
};

// The folder typed in the settings window and in its folder dialog, on drive C: and on drive Z:
// (the host's own folders), is where the discs go; a folder without its drive is refused by both.
TEST_F(BuildSettingsProcess, TheDiscFolderTypedIsWhereTheDiscsGo) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(pressBuild());
    std::string settings = settingsWindow("01-settings");
    ASSERT_FALSE(settings.empty());

    // A relative folder is refused, the window staying.
    ui.type("Samples");
    ui.keys("Return");
    ASSERT_NO_FATAL_FAILURE(answerBuildBox("02-relative-refused", "Return"));
    ASSERT_TRUE(ui.waitActive(settings));
    EXPECT_FALSE(built());

    // Browse...: the folder dialog refuses a relative folder too, and takes one typed with its
    // drive, offering to make it.
    ui.keys("alt+r");
    const std::string browse = ui.waitFor("Choose the folder for the discs", 15);
    ASSERT_FALSE(browse.empty()) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(browse));
    keep(browse, "03-folder-dialog");
    const std::string chooser = "Choose the folder for the discs";
    ui.type("Discs");
    ui.keys("Return");
    std::string box = boxOver(browse, chooser);
    ASSERT_FALSE(box.empty()) << "the relative folder was taken\n" << ui.transcript;
    keep(box, "04-dialog-refuses-relative");
    ui.keys("Return");
    ASSERT_TRUE(boxGone(browse, chooser)) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(browse));
    ui.keys("ctrl+a");
    ui.type("C:\\Discs\\Typed");
    ui.keys("Return");
    box = boxOver(browse, chooser);  // "does not exist. Create it?"
    ASSERT_FALSE(box.empty()) << "the dialog did not offer to make the folder\n" << ui.transcript;
    keep(box, "05-make-the-folder");
    ui.keys("alt+y");
    ASSERT_TRUE(ui.waitGone(chooser)) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(settings));
    settle(settings);
    keep(settings, "06-folder-chosen");
    ui.keys("alt+b");
    ASSERT_TRUE(waitBuilt(machine / "drive_c" / "Discs" / "Typed")) << "the build did not end\n" << ui.transcript;
    keep(frame, "07-built-on-c");
    EXPECT_EQ(text("\\BuildParms", "FileDestination"), "C:\\Discs\\Typed");

    // The next build names that folder; No: another, on drive Z:, typed into the window.
    testing_support::TempFolder host("z-discs");
    const std::string z = platform::Machine::openAt(machine).value().windowsPath(host.path() / "Built here");
    ASSERT_TRUE(z.starts_with("Z:\\")) << z;
    ASSERT_NO_FATAL_FAILURE(pressBuild());
    ASSERT_NO_FATAL_FAILURE(answerBuildBox("08-folder-named", "alt+n"));
    settings = settingsWindow("09-settings-again");
    ASSERT_FALSE(settings.empty());
    ui.keys("ctrl+a");
    ui.type(z);
    keep(settings, "10-z-typed");
    ui.keys("Return");
    ASSERT_TRUE(waitBuilt(host.path() / "Built here")) << "the build did not end\n" << ui.transcript;
    keep(frame, "11-built-on-z");
    EXPECT_EQ(text("\\BuildParms", "FileDestination"), z);
}

}  // namespace

// A disc size of the publisher's own and the compression level reach the build (discs of that
// size, the first holding Setup); a size below Setup's own is refused. The next build names them
// and keeps them; shown again, a common medium and the fastest level are chosen instead.
TEST_F(BuildSettingsProcess, TheDiscSizeAndCompressionReachTheBuildAndAreKept) {
    const fs::path bin = fs::path(std::getenv("RUX_BUILD_DIR")) / "bin";
    const uint32_t least =
        static_cast<uint32_t>((fs::file_size(bin / "Setup") + fs::file_size(bin / "libruxdecompress.so")) / 1024);
    const uint32_t kilobytes = least + 300;
    // Three files of random bytes, more than the first disc holds beside Setup, and a text whose
    // packed size tells the compression level.
    std::mt19937 random(33);
    std::vector<std::string> rows;
    auto add = [&](const std::string& name, const std::string& bytes) {
        testing_support::writeFile(machine / "drive_c" / "Big" / name, bytes);
        rows.push_back("INSERT INTO FILE VALUES (" + std::to_string(10 + rows.size()) + ", 1, 2, 'C:\\Big\\" + name +
                       "', 0, 0, '', 0)");
    };
    for (int i = 1; i <= 3; ++i) {
        std::string bytes(300 * 1024, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        add("part" + std::to_string(i) + ".bin", bytes);
    }
    const char* words[] = {"alpha", "beta", "gamma", "delta", "setup", "disc", "file", "group",
                           "component", "folder", "registry", "value", "product", "version", "label", "build"};
    std::string text;
    while (text.size() < 400 * 1024) {
        for (int w = 0; w < 10; ++w) text += std::string(words[random() % 16]) + (w < 9 ? " " : "\n");
    }
    add("words.txt", text);
    ASSERT_NO_FATAL_FAILURE(execute(rows));
    ASSERT_NO_FATAL_FAILURE(start());
    const fs::path product = machine / "drive_c" / "Builds" / full;

    // A size of my own at Setup's size is refused; larger, with level 19, it is built. Fourteen
    // digits copied from the folder's field and pasted into the kilobytes first: the field keeps
    // ten and says so.
    ASSERT_NO_FATAL_FAILURE(pressBuild());
    std::string settings = settingsWindow("01-settings");
    ASSERT_FALSE(settings.empty());
    ui.type("12345678901234");
    ui.keys("ctrl+a ctrl+c ctrl+a");
    ui.type("C:\\Builds");
    ui.keys("Tab Tab");  // Browse..., then the disc size
    ui.type("A");        // A size of my own
    ui.keys("Tab");      // its kilobytes
    ui.keys("ctrl+v");
    const std::string cut = ui.waitFor("Build", 30);
    ASSERT_FALSE(cut.empty()) << "the cut paste was not told\n" << ui.transcript;
    ASSERT_TRUE(ui.waitActive(cut));
    const QImage told = keep(cut, "01-paste-cut");
    EXPECT_FALSE(findText(told, told.rect(), "The field \"Kilobytes a disc\" takes at most 10 characters").isNull());
    ui.keys("Return");
    ASSERT_TRUE(ui.waitGone("Build")) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(settings));
    settle(settings);
    keep(settings, "01-paste-kept");
    ui.keys("ctrl+a");
    ui.type(std::to_string(least));
    ui.keys("Tab End");  // the compression level: 19
    settle(settings);
    keep(settings, "02-size-of-setup");
    ui.keys("Return");
    ASSERT_NO_FATAL_FAILURE(answerBuildBox("03-below-setup-refused", "Return"));
    ASSERT_TRUE(ui.waitActive(settings));
    EXPECT_FALSE(fs::exists(product)) << "built on a disc too small";
    ui.keys("ctrl+a");
    ui.type(std::to_string(kilobytes));
    keep(settings, "04-size-typed");
    ui.keys("Return");
    ASSERT_TRUE(waitBuilt(machine / "drive_c" / "Builds")) << ui.transcript;
    keep(frame, "05-built");
    EXPECT_EQ(number("\\BuildParms", "Sizetype"), 1u);
    EXPECT_EQ(number("\\BuildParms", "Size"), kilobytes);
    EXPECT_EQ(number("\\BuildParms", "CompressionLevel"), 19u);
    const std::vector<uintmax_t> first = discs(product);
    ASSERT_GE(first.size(), 2u) << "one disc of any size was made";
    for (uintmax_t bytes : first) EXPECT_LE(bytes, uintmax_t{kilobytes} * 1024);
    EXPECT_TRUE(fs::exists(product / "Disc1" / "Setup.exe"));
    const uintmax_t packed19 = archives(product);

    // The next build names them; Yes builds so again.
    fs::remove_all(product);
    ASSERT_NO_FATAL_FAILURE(pressBuild());
    ASSERT_NO_FATAL_FAILURE(answerBuildBox("06-settings-named", "Return"));
    ASSERT_TRUE(waitBuilt(machine / "drive_c" / "Builds")) << ui.transcript;
    EXPECT_EQ(discs(product), first);

    // No shows them again; a 700 MB CD and level 1 instead: one disc, packed larger.
    fs::remove_all(product);
    ASSERT_NO_FATAL_FAILURE(pressBuild());
    ASSERT_NO_FATAL_FAILURE(answerBuildBox("07-settings-named-again", "alt+n"));
    settings = settingsWindow("08-settings-shown-again");
    ASSERT_FALSE(settings.empty());
    ui.keys("alt+s");  // the labels' access keys this time
    ui.type("7");      // 700 MB CD
    ui.keys("alt+l Home");
    settle(settings);
    keep(settings, "09-cd-and-level-1");
    ui.keys("Return");
    ASSERT_TRUE(waitBuilt(machine / "drive_c" / "Builds")) << ui.transcript;
    keep(frame, "10-built-on-a-cd");
    EXPECT_EQ(number("\\BuildParms", "Size"), 720000u);
    EXPECT_EQ(number("\\BuildParms", "CompressionLevel"), 1u);
    EXPECT_EQ(discs(product).size(), 1u);
    EXPECT_GT(archives(product), packed19 + 10 * 1024) << "level 19 packed no better than level 1";
}

// A component folder Setup could not place stops the build before anything is asked or written,
// the message naming the component; a reference to no variable is asked about: No stops, Yes
// builds all the same. The properties refuse such a folder where it is typed: it is one stored
// before, which the build meets all the same.
TEST_F(BuildSettingsProcess, WhatSetupWouldFailOnIsStoppedAtTheBuild) {
    ASSERT_NO_FATAL_FAILURE(start());
    auto documentsFolder = [&](const std::string& folder) {
        ASSERT_NO_FATAL_FAILURE(execute({"UPDATE PROGGRP SET INSTALLPTH = '" + folder + "' WHERE PRODID = 1 AND ID = 2"}));
    };
    const fs::path builds = machine / "drive_c" / "Builds";
    int step = 1;
    for (const std::string folder : {"Samples", "^NOSUCHDIR^\\Docs"}) {
        SCOPED_TRACE(folder);
        const std::string shot = "0" + std::to_string(step++);
        ASSERT_NO_FATAL_FAILURE(documentsFolder(folder));
        ASSERT_NO_FATAL_FAILURE(pressBuild());
        ASSERT_NO_FATAL_FAILURE(answerBuildBox(shot + "-refused", "Return"));
        settle();
        EXPECT_FALSE(ui.exists("Build settings of " + full)) << "the build went on to its settings";
        EXPECT_FALSE(fs::exists(builds));
        EXPECT_FALSE(built());
    }

    // The folder mended; the registry entry's data refers to no variable.
    ASSERT_NO_FATAL_FAILURE(documentsFolder("^SETUPPATH^\\Docs"));
    ASSERT_NO_FATAL_FAILURE(openComponents("04-components"));
    ui.keys("alt+r");
    settle();
    ui.click(frame, QPoint(570, 115));  // the data of the first entry
    ui.keys("ctrl+a");
    ui.type("^NOSUCHVAR^");
    ui.keys("Tab");
    settle();
    keep(frame, "04-registry-data");
    ui.keys("alt+s");
    std::string saved;
    for (int i = 0; i < 100 && saved != "^NOSUCHVAR^"; ++i, ::usleep(100000))
        saved = query("SELECT REGDATA FROM REGKEYS WHERE PRODID = 1 AND ID = 1")[0].value_or("");
    ASSERT_EQ(saved, "^NOSUCHVAR^");
    frameShot = ui.screenshot(frame);
    ui.keys("alt+c");
    ASSERT_TRUE(frameChanged()) << "the project window did not close";

    // No (also the default, Return) stops before anything is asked or written.
    ASSERT_NO_FATAL_FAILURE(pressBuild());
    ASSERT_NO_FATAL_FAILURE(answerBuildBox("05-unknown-reference-asked", "Return"));
    settle();
    EXPECT_FALSE(ui.exists("Build settings of " + full)) << "the build went on to its settings";
    EXPECT_FALSE(fs::exists(builds));
    // Yes builds all the same, with the settings then asked for.
    ASSERT_NO_FATAL_FAILURE(pressBuild());
    ASSERT_NO_FATAL_FAILURE(answerBuildBox("06-unknown-reference-yes", "alt+y"));
    const std::string settings = settingsWindow("07-settings");
    ASSERT_FALSE(settings.empty());
    ui.type("C:\\Builds");
    ui.keys("Return");
    ASSERT_TRUE(waitBuilt(builds)) << ui.transcript;
    keep(frame, "08-built");
}
