// Files named like a run's journal that no run of Setup wrote, planted where anyone may write
// (Windows\Temp) or left in the journal folder without a registration: the next start of Setup,
// and of RUXUninst, obeys none of them, whatever they name, and sets each aside in one box (or
// on the error stream) that names it; a start takes a moment whatever their size or kind, and a
// journal torn in its first line, whose run changed nothing, goes without a word.
#include "SetupAnswerer.h"
#include "SetupProducts.h"

#include "installer/logic/StringTable.h"
#include "libraries/uninstaller/UninstallBoxes.h"
#include "libraries/uninstaller/UninstallRecord.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/RunJournal.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace setup_test;
using A = SetupAnswerer;
using platform::RegRoot;

namespace {

constexpr const char* App = "C:\\Program Files\\Other\\app.exe";
constexpr const char* Record = "C:\\Windows\\UninstOther100.RUX";
const std::string Registration = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other 1.00";

// Another product, installed and registered: what the planted journals name.
struct OtherProduct {
    platform::Machine m = openMachine();
    platform::Registry reg{m};

    OtherProduct() {
        testing_support::writeFile(host(App), "the other product's program");
        uninstaller::UninstallRecord record{"Other 1.00",
                                            {{1, "C:\\Program Files\\Other", ""}, {0, App, ""}, {4, "Software\\Other", ""},
                                             {4, "Software\\Other", "Path"}}};
        const auto bytes = uninstaller::encodeUninstallRecord(record);
        testing_support::writeFile(host(Record), std::string(bytes.begin(), bytes.end()));
        EXPECT_TRUE(reg.createKey(RegRoot::LocalMachine, "Software\\Other").ok());
        EXPECT_TRUE(reg.setString(RegRoot::LocalMachine, "Software\\Other", "Path", "C:\\Program Files\\Other").ok());
        EXPECT_TRUE(reg.createKey(RegRoot::LocalMachine, Registration).ok());
        EXPECT_TRUE(reg.setString(RegRoot::LocalMachine, Registration, "DisplayName", "Other 1.00").ok());
        EXPECT_TRUE(reg.setString(RegRoot::LocalMachine, Registration, "UninstallString",
                                  "C:\\Windows\\RUXUninst " + std::string(Record)).ok());
    }
    fs::path host(const std::string& path) const { return *m.hostPath(path); }
    // Its files and every hive, as they are.
    std::map<std::string, std::string> state() const {
        std::map<std::string, std::string> out;
        for (const std::string path : {App, Record}) out[path] = testing_support::readFile(host(path));
        for (const auto& e : fs::directory_iterator(m.root() / "registry")) out[e.path().filename()] = testing_support::readFile(e.path());
        return out;
    }
    // Each file named like a journal went: set aside, or removed when it held no change.
    void expectNoJournalLeft() const {
        for (const auto& folder : {m.tempFolder(), platform::journal::journalFolder(m)})
            for (const auto& e : fs::directory_iterator(host(folder)))
                EXPECT_FALSE(platform::journal::isJournalName(e.path().filename().string())) << e.path();
    }
    // What a start leaves of the planted files goes before the next case.
    void clear() const {
        for (const auto& folder : {m.tempFolder(), platform::journal::journalFolder(m)})
            for (const auto& e : fs::directory_iterator(host(folder))) fs::remove_all(e.path());
    }
};

std::string hexOf(const std::string& text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out + "00";
}

// The silent uninstaller's start, with nothing to remove: what it says on the error stream.
std::string silentStart(const platform::Machine& m, double& seconds) {
    testing_support::TempFolder place{"stderr"};
    const fs::path caught = place.path() / "stderr.txt";
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int into = ::open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(into, 2);
    ::close(into);
    const auto started = std::chrono::steady_clock::now();
    const int code = uninstaller::runUninstaller(m, {true, ""});
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    EXPECT_EQ(code, 1);
    return testing_support::readFile(caught);
}

}  // namespace

TEST(PlantedJournals, NoStartObeysAJournalThatNoRunWroteAndEachIsToldOnce) {
    OtherProduct other;
    const platform::Machine& m = other.m;
    auto plant = [&](const std::string& path, const std::string& text) { testing_support::writeFile(other.host(path), text); };
    const std::string evil = "C:\\Windows\\Temp\\evil.exe";
    const std::string naming = std::string("RUXRUN\t1\tEvil 1.0\nF\t") + App + "\nF\t" + Record + "\nV\t3\t" + Registration +
                               "\tUninstallString\n";
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::vector<std::string> told;  // the paths the box names; none: no box
    };
    const std::vector<Case> cases = {
        {"nothing planted", [] {}, {}},
        {"in Temp, naming the other product's file, record and value",
         [&] { plant("C:\\Windows\\Temp\\RUX1.RUN", naming); },
         {"C:\\Windows\\Temp\\RUX1.RUN"}},
        {"in the journal folder without a registration",
         [&] { plant("C:\\Windows\\RUXRuns\\RUX2.RUN", naming); },
         {"C:\\Windows\\RUXRuns\\RUX2.RUN"}},
        {"marked complete, its work files and copies the other product's",
         [&] {
             plant("C:\\Windows\\Temp\\RUX3.RUN", std::string("RUXRUN\t1\tEvil 1.0\nT\t") + App + "\nR\tC:\\x.dll\t" +
                                                      Record + "\nC\n");
         },
         {"C:\\Windows\\Temp\\RUX3.RUN"}},
        {"with planted copies and a value that names them",
         [&] {
             plant(evil, "evil");
             plant("C:\\Windows\\RUXRuns\\RUX4.001", "evil");
             plant("C:\\Windows\\Temp\\RUX4.RUN", std::string("RUXRUN\t1\tEvil 1.0\nR\t") + App + "\t" + evil + "\nS\t3\t" +
                                                      Registration + "\tUninstallString\t1\t" + hexOf(evil) + "\n");
             plant("C:\\Windows\\RUXRuns\\RUX4.RUN", std::string("RUXRUN\t1\tEvil 1.0\nR\t") + App +
                                                         "\tC:\\Windows\\RUXRuns\\RUX4.001\n");
         },
         {"C:\\Windows\\RUXRuns\\RUX4.RUN", "C:\\Windows\\Temp\\RUX4.RUN"}},
        {"sparse files of 200 GB",
         [&] {
             for (const char* path : {"C:\\Windows\\Temp\\RUX5.RUN", "C:\\Windows\\RUXRuns\\RUX5.RUN"}) {
                 plant(path, naming);
                 fs::resize_file(other.host(path), uintmax_t(200) << 30);
             }
         },
         {"C:\\Windows\\RUXRuns\\RUX5.RUN", "C:\\Windows\\Temp\\RUX5.RUN"}},
        {"a pipe, which no read of it may wait on",
         [&] { ASSERT_EQ(::mkfifo(other.host("C:\\Windows\\Temp\\RUX6.RUN").c_str(), 0644), 0); },
         {"C:\\Windows\\Temp\\RUX6.RUN"}},
        {"torn in its first line", [&] { plant("C:\\Windows\\Temp\\RUX7.RUN", "RUXRUN\t1\tEvi"); }, {}},
        {"a line that cannot be read",
         [&] { plant("C:\\Windows\\Temp\\RUX8.RUN", std::string("RUXRUN\t1\tEvil 1.0\nQ\t") + App + "\n"); },
         {"C:\\Windows\\Temp\\RUX8.RUN"}},
    };
    const auto discs = writeDiscs(smallProduct(testing_support::TempFolder("sources").path()));
    const auto before = other.state();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One start of Setup: a box before its first page names each file, and nothing else.
        c.plant();
        SetupAnswerer answers(std::string("planted-") + std::to_string(&c - cases.data()));
        if (!c.told.empty()) answers.box(setup::ids::JournalsSetAside, QMessageBox::Ok);
        auto started = std::chrono::steady_clock::now();
        double toFirstPage = 0;
        answers.page(133, {A::custom([&](QDialog*) {
                                toFirstPage = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
                            }),
                            A::click(2)})
            .box(setup::ids::ConfirmCancel, QMessageBox::Yes)
            .box(setup::ids::InstallationNotCompleted, QMessageBox::Ok);
        EXPECT_EQ(runSetup(*discs), 1);
        const std::string seen = answers.transcriptText();
        EXPECT_TRUE(answers.done()) << seen;
        for (const auto& path : c.told) EXPECT_NE(seen.find(path), std::string::npos) << path << "\n" << seen;
        if (&c != cases.data()) {
            EXPECT_LT(toFirstPage, 1.0) << "the start took more than a moment";
        }
        EXPECT_EQ(other.state(), before);
        other.expectNoJournalLeft();

        // One start of RUXUninst, silent: the same on the error stream.
        other.clear();
        c.plant();
        double seconds = 0;
        const std::string said = silentStart(m, seconds);
        EXPECT_LT(seconds, 1.0) << "the start took more than a moment";
        for (const auto& path : c.told) EXPECT_NE(said.find(path), std::string::npos) << path << "\n" << said;
        if (c.told.empty()) {
            EXPECT_EQ(said, "RUXUninst: No uninstall record is given.\n");
        } else {
            EXPECT_NE(said.find("no run of Setup on this computer left them"), std::string::npos) << said;
        }
        EXPECT_EQ(other.state(), before);
        other.expectNoJournalLeft();
        other.clear();
    }
}
