// The uninstaller's question before it removes a product and its closing box, and the switch
// that keeps a scripted run silent: its real message boxes, answered as they open.
#include "AccessKeys.h"
#include "ProcessDriver.h"
#include "SetupProducts.h"

#include "libraries/uninstaller/UninstallBoxes.h"
#include "libraries/uninstaller/UninstallRecord.h"
#include "platform/Faults.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/RunJournal.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::RegRoot;
using namespace setup_test;

namespace {

// Every test points the uninstaller at this record; Installed writes it to the host file that
// hostPath gives for it, and removed() needs it gone.
constexpr const char* RecordPath = "C:\\Windows\\UninstTool10.RUX";
// The product's uninstall registration under uninstaller::UninstallKey; Installed gives it a
// DisplayName of "Tool 1.0", though removed() does not check it.
const std::string Registration = std::string(uninstaller::UninstallKey) + "\\Tool 1.0";

// Answers every message box as it opens: the question with `answer`, any other with OK; notes
// what each said, and the access keys its buttons lack or share.
struct BoxAnswerer {
    struct Seen {
        std::string name, text, informative;
        std::vector<std::string> keyFaults;
    };
    // Clicked only on the box whose objectName is "question"; every other box gets Ok.
    QMessageBox::StandardButton answer;
    std::vector<Seen> seen;
    // Polls every 10 ms, so a box is answered about one interval after it becomes visible, on
    // whatever event loop is running then; the timer is a member, so it stops when the answerer is
    // destroyed.
    QTimer timer;

    explicit BoxAnswerer(QMessageBox::StandardButton a) : answer(a) {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                // The "answered" property marks a box already handled, so a box still visible on
                // the next tick is neither recorded nor clicked twice; a box not yet visible is
                // left for a later tick.
                if (!box || !box->isVisible() || box->property("answered").toBool()) continue;
                box->setProperty("answered", true);
                const AccessKeys keys = accessKeysOf(box);
                std::vector<std::string> faults = keys.doubles();
                faults.insert(faults.end(), keys.missing.begin(), keys.missing.end());
                seen.push_back({box->objectName().toStdString(), box->text().toStdString(),
                                box->informativeText().toStdString(), faults});
                const bool question = box->objectName() == QLatin1String("question");
                // QMessageBox::button returns null when the box has no such button, and then
                // nothing is clicked and the box stays open.
                if (auto* button = box->button(question ? answer : QMessageBox::Ok)) button->click();
            }
        });
        timer.start();
    }
};

// A machine with Tool 1.0 put in place by hand: its folder, two files, a key with a Path value and
// the registration, plus a record with five entries covering the folder, both files, the key and
// its value.
struct Installed {
    platform::Machine m = openMachine();
    platform::Files files{m};
    platform::Registry reg{m};

    Installed() {
        application();
        uninstaller::UninstallRecord record{.displayName = "Tool 1.0", .entries = {}};
        EXPECT_TRUE(files.createFolder("C:\\Program Files\\Tool").ok());
        record.entries.push_back({1, "C:\\Program Files\\Tool", ""});
        for (const char* name : {"C:\\Program Files\\Tool\\tool.exe", "C:\\Program Files\\Tool\\readme.txt"}) {
            std::ofstream(*m.hostPath(name)) << "bytes";
            record.entries.push_back({0, name, ""});
        }
        EXPECT_TRUE(reg.createKey(RegRoot::LocalMachine, "Software\\Tool").ok());
        EXPECT_TRUE(reg.setString(RegRoot::LocalMachine, "Software\\Tool", "Path", "C:\\Program Files\\Tool").ok());
        record.entries.push_back({4, "Software\\Tool", ""});
        // The key and its value are two entries, which is why the question is expected to mention
        // "2 registry entries".
        record.entries.push_back({4, "Software\\Tool", "Path"});
        EXPECT_TRUE(reg.createKey(RegRoot::LocalMachine, Registration).ok());
        EXPECT_TRUE(reg.setString(RegRoot::LocalMachine, Registration, "DisplayName", "Tool 1.0").ok());
        // The encoded record is written byte for byte in binary mode, so the uninstaller reads
        // exactly what encodeUninstallRecord produced.
        const auto bytes = uninstaller::encodeUninstallRecord(record);
        std::ofstream(*m.hostPath(RecordPath), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // True only when tool.exe, the record and Software\Tool are all gone; valueOr(true) makes a
    // failed key lookup count as not removed. readme.txt and the registration are not checked.
    bool removed() const {
        return !files.exists("C:\\Program Files\\Tool\\tool.exe") && !files.exists(RecordPath) &&
               !reg.keyExists(RegRoot::LocalMachine, "Software\\Tool").valueOr(true);
    }
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// Table-driven: each case builds a fresh Installed, runs its optional prepare, answers the
// question with its button, then checks the exit code, the boxes shown and whether the product is
// gone.
TEST(UninstallBoxes, AsksFirstAndSaysWhatItDidOrWhatItKeptAndWhy) {
    struct Case {
        const char* name;
        QMessageBox::StandardButton answer;
        std::function<void(Installed&)> prepare;
        // The expected return of runUninstaller: 1 after No, 0 after a full removal, and 2 when
        // something could not be removed.
        int code;
        std::vector<std::string> outcomeParts;  // none: no closing box
        bool removed;
    };
    // The system's own access-denied text, which the closing box must give as the reason the
    // faulted key stayed.
    const std::string denied = platform::systemErrorText(platform::err::AccessDenied);
    const std::vector<Case> cases = {
        {"No removes nothing", QMessageBox::No, nullptr, 1, {}, false},
        {"Yes removes it all", QMessageBox::Yes, nullptr, 0, {"Tool 1.0 has been removed."}, true},
        {"a file the user added is named",
         QMessageBox::Yes,
         [](Installed& i) { std::ofstream(*i.m.hostPath("C:\\Program Files\\Tool\\notes.txt")) << "mine"; },
         0,
         {"Tool 1.0 has been removed.", "kept", "C:\\Program Files\\Tool: notes.txt"},
         true},
        {"what could not be removed, and why",
         QMessageBox::Yes,
         [](Installed& i) {
             // A registry-write fault on the key makes its removal fail, so the key remains,
             // removed() is false and the exit code is 2.
             ASSERT_TRUE(platform::injectFault(i.m, platform::FaultKind::RegistryWrite,
                                               "HKEY_LOCAL_MACHINE\\Software\\Tool").ok());
         },
         2,
         {"could not be removed completely", "HKEY_LOCAL_MACHINE\\Software\\Tool", denied},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Installed installed;
        if (c.prepare) c.prepare(installed);
        // A snapshot of the whole machine folder, compared after a No answer to show nothing was
        // touched.
        const auto before = folderContents(installed.m.root());
        // Made before runUninstaller so its timer is already running when the first box opens.
        BoxAnswerer boxes(c.answer);
        EXPECT_EQ(uninstaller::runUninstaller(installed.m, {false, RecordPath}), c.code);
        ASSERT_GE(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].name, "question");
        EXPECT_EQ(boxes.seen[0].text, "Do you want to remove Tool 1.0 and all of its components?");
        EXPECT_TRUE(has(boxes.seen[0].informative, "C:\\Program Files\\Tool\\tool.exe")) << boxes.seen[0].informative;
        EXPECT_TRUE(has(boxes.seen[0].informative, "2 registry entries")) << boxes.seen[0].informative;
        // Each button with an access key of its own, "Show Details..." too.
        for (const auto& box : boxes.seen) EXPECT_EQ(box.keyFaults, std::vector<std::string>{}) << box.name;
        // No outcome parts means the No case: exactly one box, and the machine matches the
        // snapshot.
        if (c.outcomeParts.empty()) {
            EXPECT_EQ(boxes.seen.size(), 1u);
            EXPECT_EQ(folderContents(installed.m.root()), before);
        } else {
            ASSERT_EQ(boxes.seen.size(), 2u);
            for (const auto& part : c.outcomeParts) EXPECT_TRUE(has(boxes.seen[1].text, part)) << boxes.seen[1].text;
        }
        EXPECT_EQ(installed.removed(), c.removed);
        // Faults are cleared so they cannot affect later cases.
        ASSERT_TRUE(platform::clearFaults(installed.m).ok());
        // Passing ec makes remove_all and remove report instead of throwing when a Yes case has
        // already removed these paths.
        std::error_code ec;
        fs::remove_all(*installed.m.hostPath("C:\\Program Files\\Tool"), ec);
        fs::remove(*installed.m.hostPath(RecordPath), ec);
    }
}

// A record that cannot be decoded returns 1 and changes nothing either way: without the switch
// only the outcome box appears, and with it no box at all.
TEST(UninstallBoxes, ADamagedRecordIsReportedInABoxOrSilentlyWithTheSwitch) {
    Installed installed;
    std::ofstream(*installed.m.hostPath(RecordPath), std::ios::binary | std::ios::trunc) << "not a record";
    const auto before = folderContents(installed.m.root());
    {
        BoxAnswerer boxes(QMessageBox::Yes);
        EXPECT_EQ(uninstaller::runUninstaller(installed.m, {false, RecordPath}), 1);
        ASSERT_EQ(boxes.seen.size(), 1u) << "no question for a record that cannot be used";
        EXPECT_EQ(boxes.seen[0].name, "outcome");
        EXPECT_TRUE(has(boxes.seen[0].text, "damaged")) << boxes.seen[0].text;
    }
    BoxAnswerer boxes(QMessageBox::Yes);
    EXPECT_EQ(uninstaller::runUninstaller(installed.m, {true, RecordPath}), 1);
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_EQ(folderContents(installed.m.root()), before);
}

// A Setup run that died is finished before the question: told in a box of its own, or with the
// switch on the error stream alone; a journal with a line that cannot be read is not obeyed, told
// once and set aside.
TEST(UninstallBoxes, ASetupRunThatDiedIsUndoneFirstAndToldInABoxOrOnTheErrorStream) {
    Installed installed;
    const platform::Machine& m = installed.m;
    // Writes a journal into RUXRuns and registers it with an empty product name, failing the test
    // if registration fails.
    auto plant = [&](const std::string& name, const std::string& text) {
        std::ofstream(*m.hostPath("C:\\Windows\\RUXRuns\\" + name), std::ios::binary) << text;
        ASSERT_TRUE(platform::journal::registerRun(installed.reg, name, "").ok());
    };
    // The exact text expected for a journal whose second line cannot be read; name is given
    // without ".RUN", e.g. "RUX2" yields "...RUXRuns\RUX2.RUN" and "Set aside\RUX2".
    auto damaged = [](const std::string& name) {
        return "Setup did not finish installing Damaged 1.0 when it last ran, and not every change it had made could "
               "be undone:\nIts journal is not obeyed, and nothing of it has been undone:\nline 2 of the journal cannot "
               "be read\n\nIts journal C:\\Windows\\RUXRuns\\" + name + ".RUN and the originals it kept have been set "
               "aside in C:\\Windows\\RUXRuns\\Set aside\\" + name + "; Setup does not ask again.";
    };
    // RUX1's only change line names C:\Half, so undoing it removes the folder; RUX2's second line,
    // "no change", is the unreadable one.
    ASSERT_TRUE(installed.files.createFolder("C:\\Half").ok());
    plant("RUX1.RUN", "RUXRUN\t1\tHalf 1.0\nD\tC:\\Half\n");
    plant("RUX2.RUN", "RUXRUN\t1\tDamaged 1.0\nno change\n");
    {
        BoxAnswerer boxes(QMessageBox::No);
        EXPECT_EQ(uninstaller::runUninstaller(m, {false, RecordPath}), 1);
        // Two boxes: "unfinished" tells both runs in one text, then comes the question, answered
        // No, so the exit code is 1.
        ASSERT_EQ(boxes.seen.size(), 2u);
        EXPECT_EQ(boxes.seen[0].name, "unfinished");
        EXPECT_EQ(boxes.seen[0].text,
                  "Setup did not finish installing Half 1.0 when it last ran.\nThe changes it had made have been undone."
                  "\n\n" + damaged("RUX2"));
        EXPECT_EQ(boxes.seen[1].name, "question");
        EXPECT_EQ(boxes.seen[0].keyFaults, std::vector<std::string>{});
    }
    EXPECT_FALSE(installed.files.exists("C:\\Half"));
    EXPECT_FALSE(installed.files.exists("C:\\Windows\\RUXRuns\\RUX1.RUN"));
    EXPECT_TRUE(installed.files.exists("C:\\Windows\\RUXRuns\\Set aside\\RUX2\\RUX2.RUN"));

    // Silent: the error stream says it, then the removal goes on; what was told is not told again.
    plant("RUX3.RUN", "RUXRUN\t1\tDamaged 1.0\nno change\n");
    testing_support::TempFolder place{"stderr"};
    const fs::path caught = place.path() / "stderr.txt";
    // Flushing before the redirect keeps earlier buffered output out of the file; fd 2 is saved
    // with dup, pointed at the file with dup2, and the extra descriptor closed.
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int into = ::open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(into, 0);
    ::dup2(into, 2);
    ::close(into);
    BoxAnswerer boxes(QMessageBox::No);
    const int code = uninstaller::runUninstaller(m, {true, RecordPath});
    // Flushed before fd 2 is restored so that buffered output reaches the file and not the
    // terminal.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // The silent run goes on to remove the product and returns 0; the stream holds exactly one
    // line, for RUX3, because RUX2 was already set aside.
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_EQ(testing_support::readFile(caught), "RUXUninst: " + damaged("RUX3") + "\n");
    EXPECT_TRUE(installed.removed());
}

// Runs that cannot be finished are told in one box, however many there are and whatever their
// journals name: it stands whole on the screen, its longest lines shortened in their middle.
TEST(UninstallBoxes, ManyRunsThatCannotBeFinishedAreToldInABoxThatFitsTheScreen) {
    Installed installed;
    const platform::Machine& m = installed.m;
    testing_support::TempFolder outside{"outside"};
    // The link leads out of the machine folder; after the run the outside folder must still be
    // empty.
    fs::create_directory_symlink(outside.path(), *m.hostPath("C:\\Out"));
    // Six runs, each naming six files through the link; each path has 411 characters (7 for
    // "C:\Out\", 200, 1, 200, then "\f" and one digit).
    for (int run = 1; run <= 6; ++run) {
        std::string journal = "RUXRUN\t1\tFar " + std::to_string(run) + "\n";
        for (int file = 0; file < 6; ++file)
            journal += "F\tC:\\Out\\" + std::string(200, 'd') + "\\" + std::string(200, 'e') + "\\f" + std::to_string(file) + "\n";
        const std::string name = "RUX" + std::to_string(run) + ".RUN";
        std::ofstream(*m.hostPath("C:\\Windows\\RUXRuns\\" + name), std::ios::binary) << journal;
        ASSERT_TRUE(platform::journal::registerRun(installed.reg, name, "").ok());
    }
    // A second, faster timer records the geometry of the visible "unfinished" box and its screen's
    // available area, keeping the last values seen before it closes.
    QRect placed, screen;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("unfinished") && w->isVisible()) {
                placed = w->geometry();
                screen = w->screen()->availableGeometry();
            }
    });
    watch.start();
    BoxAnswerer boxes(QMessageBox::No);
    EXPECT_EQ(uninstaller::runUninstaller(m, {false, RecordPath}), 1);
    ASSERT_GE(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].name, "unfinished");
    EXPECT_TRUE(has(boxes.seen[0].text, "...")) << boxes.seen[0].text;
    ASSERT_FALSE(placed.isEmpty());
    // The box must leave at least 40 pixels of the available height and sit at least 20 pixels
    // below its top.
    EXPECT_LE(placed.height(), screen.height() - 40) << placed.height();
    EXPECT_GE(placed.top() - screen.top(), 20) << "room for the title bar";
    EXPECT_TRUE(fs::is_empty(outside.path()));
}

// With the switch there is no question and no box; the product is removed with exit code 0, while
// notes.txt, which the record does not list, remains.
TEST(UninstallBoxes, TheSilentSwitchRemovesWithoutAQuestionOrBox) {
    Installed installed;
    std::ofstream(*installed.m.hostPath("C:\\Program Files\\Tool\\notes.txt")) << "mine";
    BoxAnswerer boxes(QMessageBox::No);
    EXPECT_EQ(uninstaller::runUninstaller(installed.m, {true, RecordPath}), 0);
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_TRUE(installed.removed());
    EXPECT_TRUE(installed.files.exists("C:\\Program Files\\Tool\\notes.txt"));

    // The switch comes before the record's path, which may hold blanks; any case.
    char program[] = "RUXUninst", silent[] = "/s", first[] = "C:\\My", second[] = "Record.RUX";
    char* argv[] = {program, silent, first, second, nullptr};
    const auto arguments = uninstaller::parseArguments(4, argv);
    EXPECT_TRUE(arguments.silent);
    EXPECT_EQ(arguments.recordPath, "C:\\My Record.RUX");
    char* plain[] = {program, first, second, nullptr};
    EXPECT_FALSE(uninstaller::parseArguments(3, plain).silent);
    EXPECT_EQ(uninstaller::parseArguments(3, plain).recordPath, "C:\\My Record.RUX");
}

// What another registered product's record lists is not offered for removal: the question names
// that product instead, and so does the closing box.
TEST(UninstallBoxes, TheQuestionLeavesOutWhatAnotherProductUses) {
    // Tool 1.1's record lists tool.exe and the Path value, and its registration's UninstallString
    // points at that record.
    Installed installed;
    const auto other = uninstaller::encodeUninstallRecord(
        {"Tool 1.1", {{0, "C:\\Program Files\\Tool\\tool.exe", ""}, {4, "Software\\Tool", "Path"}}});
    std::ofstream(*installed.m.hostPath("C:\\Windows\\UninstTool11.RUX"), std::ios::binary)
        .write(reinterpret_cast<const char*>(other.data()), std::streamsize(other.size()));
    const std::string key = std::string(uninstaller::UninstallKey) + "\\Tool 1.1";
    ASSERT_TRUE(installed.reg.createKey(RegRoot::LocalMachine, key).ok());
    ASSERT_TRUE(installed.reg.setString(RegRoot::LocalMachine, key, "UninstallString",
                                        "C:\\Windows\\RUXUninst C:\\Windows\\UninstTool11.RUX").ok());
    BoxAnswerer boxes(QMessageBox::Yes);
    EXPECT_EQ(uninstaller::runUninstaller(installed.m, {false, RecordPath}), 0);
    ASSERT_EQ(boxes.seen.size(), 2u);
    const std::string& question = boxes.seen[0].informative;
    EXPECT_FALSE(has(question, "tool.exe")) << question;
    EXPECT_TRUE(has(question, "C:\\Program Files\\Tool\\readme.txt")) << question;
    // Of the key and its Path value, only the key is left to offer, since Tool 1.1 lists the
    // value; the value is still there afterwards.
    EXPECT_TRUE(has(question, "and 1 registry entries")) << question;
    EXPECT_TRUE(has(question, "What Tool 1.1 uses as well stays for it.")) << question;
    EXPECT_TRUE(has(boxes.seen[1].text, "What Tool 1.1 uses as well was kept for it.")) << boxes.seen[1].text;
    EXPECT_TRUE(installed.files.exists("C:\\Program Files\\Tool\\tool.exe"));
    EXPECT_FALSE(installed.files.exists("C:\\Program Files\\Tool\\readme.txt"));
    EXPECT_TRUE(installed.reg.queryValue(RegRoot::LocalMachine, "Software\\Tool", "Path").ok());
}
