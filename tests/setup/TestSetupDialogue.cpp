// The dialogue's paths besides a plain install: going back, cancelling, a failing folder, test
// mode and the first disc prompt.
#include "SetupAnswerer.h"
#include "SetupProducts.h"

#include "installer/logic/StringTable.h"
#include "platform/Faults.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/RunJournal.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <QListWidget>
#include <algorithm>
#include <map>

namespace fs = std::filesystem;
using namespace setup_test;
using A = SetupAnswerer;
using setup::ids::ConfirmCancel;
using setup::ids::InstallationNotCompleted;
using setup::ids::ReadyToInstall;

namespace {

// Tab goes through the page's own controls first, then "<< Previous", "Next >>" and "Cancel".
A::Action buttonsLastInTabOrder() {
    // Walks the dialog's Tab chain once round and checks three things: at least one page control
    // comes before the buttons, nothing but buttons follows the first one, and the buttons come as
    // Previous, Next, Cancel. For example, {"1014", "1013", "1004", "1", "2"} passes: the first
    // button is at index 2, and the tail ranks 0, 1, 2.
    return A::custom([](QDialog* d) {
        std::vector<std::string> order;
        // The focus chain is circular, so stopping on reaching the dialog again ends the walk
        // after one lap. The null check ends it on a chain that is not closed.
        for (QWidget* w = d->nextInFocusChain(); w && w != d; w = w->nextInFocusChain())
            if (w->isVisibleTo(d) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                order.push_back(w->objectName().toStdString());
        // The ids "1004", "1" and "2" are the ones the tests click for Previous, Next and Cancel.
        const auto isButton = [](const std::string& id) { return id == "1004" || id == "1" || id == "2"; };
        const auto firstButton = std::find_if(order.begin(), order.end(), isButton);
        // This also fails when nothing takes Tab focus, because begin and end are then the same
        // iterator.
        EXPECT_NE(firstButton, order.begin()) << d->windowTitle().toStdString() << ": a button comes first";
        EXPECT_TRUE(std::all_of(firstButton, order.end(), isButton))
            << d->windowTitle().toStdString() << ": " << ::testing::PrintToString(order);
        std::vector<std::string> buttons(firstButton, order.end());
        // Any id other than "1004" or "1" ranks 2, so a page with only Next and Cancel still
        // passes.
        EXPECT_TRUE(std::is_sorted(buttons.begin(), buttons.end(), [](const std::string& a, const std::string& b) {
            auto rank = [](const std::string& id) { return id == "1004" ? 0 : id == "1" ? 1 : 2; };
            return rank(a) < rank(b);
        })) << ::testing::PrintToString(buttons);
    });
}

// Every file below the machine folder with its bytes, but the journal and lock files.
std::map<std::string, std::string> snapshot(const platform::Machine& machine) {
    // A std::map keeps the entries sorted by relative path, so == between two snapshots compares
    // names, kinds and bytes together. Folders are stored as "<dir>", so an empty folder left
    // behind still shows as a difference.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(machine.root())) {
        auto rel = fs::relative(e.path(), machine.root()).generic_string();
        // The journal and lock files are left out because a run may write to them while changing
        // nothing else. The journal is read separately through journal(machine). generic_string
        // gives forward slashes, so "journal.log" matches only at the machine root.
        if (rel == "journal.log" || rel.ends_with(".lock")) continue;
        out[rel] = e.is_directory() ? std::string("<dir>") : testing_support::readFile(e.path());
    }
    return out;
}

// Takes a Windows-style path and resolves it through the machine's own file layer, not the host's.
bool exists(const platform::Machine& machine, const std::string& windowsPath) {
    return platform::Files(machine).exists(windowsPath);
}

// Matches any substring of any line; an empty list gives false.
bool hasLine(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// Members are built in declaration order, so sources exists before smallProduct is given its path.
// Each test gets a fresh folder, product and machine.
struct Dialogue : ::testing::Test {
    testing_support::TempFolder sources{"sources"};
    build::Product product = smallProduct(sources.path());
    platform::Machine machine = openMachine();
};

}  // namespace

TEST_F(Dialogue, BackThroughEveryPageKeepsWhatWasEntered) {
    auto discs = writeDiscs(product);
    // Goes forward with the custom type ticked, so page 138 follows 139. It then steps back to
    // 137, switches to type 1020, and goes forward again, where 138 no longer appears.
    SetupAnswerer answers("back");
    // The first page has no Previous button to go back with.
    answers.page(133, {A::expectHidden(1004), A::click(1)})
        .page(134, {A::click(1)})
        .page(135, {A::type(1014, "Ann"), A::type(1013, "Maker Ltd"), A::click(1)})
        .page(136, {A::type(1015, "My Tools"), A::click(1)})
        .page(137, {A::check(1022), A::click(1)})
        .page(139, {A::type(1035, "C:\\Apps\\Tool"), A::click(1)})
        .page(138, {A::click(1004)})
        .page(139, {A::expectText(1035, "C:\\Apps\\Tool"), A::click(1004)})
        .page(137, {A::expectChecked(1022, true), A::check(1020), A::click(1004)})
        .page(136, {A::expectText(1015, "My Tools"), A::click(1004)})
        .page(135, {A::expectText(1014, "Ann"), A::expectText(1013, "Maker Ltd"), A::click(1004)})
        .page(134, {A::click(1004)})
        .page(133, {A::click(1)})
        .page(134, {A::click(1)})
        .page(135, {A::expectText(1014, "Ann"), A::click(1)})
        .page(136, {A::expectText(1015, "My Tools"), A::click(1)})
        // Back kept the new type; only Next applies its preselection.
        .page(137, {A::expectChecked(1020, true), A::click(1)})
        .page(139, {A::expectText(1035, "C:\\Apps\\Tool"), A::click(1)})
        .box(ReadyToInstall, QMessageBox::No)
        .box(InstallationNotCompleted, QMessageBox::Ok);
    // Answering No to ReadyToInstall ends the run unfinished with exit code 1, before the chosen
    // folder is made.
    EXPECT_EQ(runSetup(*discs), 1);
    EXPECT_FALSE(exists(machine, "C:\\Apps\\Tool"));
}

TEST_F(Dialogue, CancelAsksFirstAndOnlyYesEndsTheRun) {
    auto discs = writeDiscs(product);
    const auto before = snapshot(machine);
    SetupAnswerer answers("cancel");
    // Cancel is tried three ways on page 135: the button, Escape, and the button again. These are
    // answered by the three ConfirmCancel boxes in order: No, No, Yes.
    answers.page(133, {A::click(1)})
        .page(134, {A::click(1)})
        .page(135, {A::type(1014, "Ann"), A::click(2), A::key(Qt::Key_Escape), A::expectText(1014, "Ann"), A::click(2)})
        .box(ConfirmCancel, QMessageBox::No)
        .box(ConfirmCancel, QMessageBox::No)
        .box(ConfirmCancel, QMessageBox::Yes)
        .box(InstallationNotCompleted, QMessageBox::Ok);
    EXPECT_EQ(runSetup(*discs), 1);
    // The snapshot was taken before the run, so a cancelled dialogue must leave every file and
    // folder as it found it.
    EXPECT_EQ(snapshot(machine), before);
}

// Runs that died are finished before the first page, each told in a box of its own: one undone
// whole; one whose journal holds a line that cannot be read, which is not obeyed at all, told
// once and set aside, so that the next start (in test mode too) says nothing of it; one that had
// made nothing but its work files is not told.
TEST_F(Dialogue, RunsThatDiedAreUndoneAndToldBeforeTheFirstPage) {
    using setup::ids::UnfinishedRunNotUndone;
    using setup::ids::UnfinishedRunUndone;
    auto discs = writeDiscs(product);
    platform::Registry registry(machine);
    // Writes a journal into the machine's journal folder and registers it as a run. An ASSERT
    // inside this lambda ends only the lambda, not the test.
    auto plant = [&](const std::string& name, const std::string& text) {
        testing_support::writeFile(*machine.hostPath(platform::journal::journalFolder(machine) + "\\" + name), text);
        ASSERT_TRUE(platform::journal::registerRun(registry, name, "").ok());
    };
    // These are the files the journals claim to have made, so undoing has something real to
    // remove.
    testing_support::writeFile(*machine.hostPath("C:\\Half\\made.txt"), "half");
    testing_support::writeFile(*machine.hostPath("C:\\Damaged\\made.txt"), "half");
    // The journal starts with a header line carrying the product name, then one tagged line for
    // each folder and file made.
    plant("RUX1.RUN", "RUXRUN\t1\tHalf 1.0\nD\tC:\\Half\nF\tC:\\Half\\made.txt\n");
    plant("RUX2.RUN", "RUXRUN\t1\tDamaged 1.0\nD\tC:\\Damaged\nF\tC:\\Damaged\\made.txt\nno change\n");
    // Lists only a work file under the Windows temp folder. The test expects this run to be
    // finished without a word.
    plant("RUX3.RUN", "RUXRUN\t1\tWork only 1.0\nT\tC:\\Windows\\Temp\\RUX3.TMP\n");
    auto cancelled = [](SetupAnswerer& answers) {
        // Every run here ends on the first page: Cancel, Yes, then the not-completed box.
        answers.page(133, {A::click(2)}).box(ConfirmCancel, QMessageBox::Yes).box(InstallationNotCompleted, QMessageBox::Ok);
    };
    {
        SetupAnswerer answers("runs-that-died");
        // Exactly two run boxes are scripted, one for Half and one for Damaged. Work only gets
        // none.
        answers.box(UnfinishedRunUndone, QMessageBox::Ok).box(UnfinishedRunNotUndone, QMessageBox::Ok);
        cancelled(answers);
        EXPECT_EQ(runSetup(*discs), 1);
        const std::string seen = answers.transcriptText();
        EXPECT_TRUE(answers.done()) << seen;
        EXPECT_NE(seen.find("Setup did not finish installing Half 1.0 when it last ran."), std::string::npos) << seen;
        EXPECT_NE(seen.find("Damaged 1.0"), std::string::npos) << seen;
        EXPECT_NE(seen.find("line 4 of the journal cannot be read"), std::string::npos) << seen;
        // The damaged journal is moved to a folder named after its run, not deleted.
        EXPECT_NE(seen.find("C:\\Windows\\RUXRuns\\Set aside\\RUX2"), std::string::npos) << seen;
        EXPECT_EQ(seen.find("Work only 1.0"), std::string::npos) << seen;
    }
    EXPECT_FALSE(exists(machine, "C:\\Half"));
    // The file listed by the unreadable journal must survive, because none of that journal is
    // obeyed.
    EXPECT_TRUE(exists(machine, "C:\\Damaged\\made.txt")) << "nothing of a journal that cannot be read is undone";
    // All three registrations are finished, including the set-aside one, so none of them stays in
    // the journal folder.
    for (const char* name : {"RUX1.RUN", "RUX2.RUN", "RUX3.RUN"})
        EXPECT_FALSE(exists(machine, "C:\\Windows\\RUXRuns\\" + std::string(name))) << name;
    EXPECT_TRUE(exists(machine, "C:\\Windows\\RUXRuns\\Set aside\\RUX2\\RUX2.RUN"));

    SetupAnswerer answers("runs-that-died-test-mode");
    // This second script holds no run boxes. A box about the set-aside journal showing up in test
    // mode would leave the script out of step.
    cancelled(answers);
    EXPECT_EQ(runSetup(*discs, {"Test"}), 1);
    EXPECT_TRUE(answers.done()) << answers.transcriptText();
}

// Every page's buttons have access keys of their own; Alt+C is Cancel, wherever the focus is.
TEST_F(Dialogue, AccessKeysAreUniqueOnEachPageAndAltCCancels) {
    auto discs = writeDiscs(product);
    SetupAnswerer answers("access-keys");
    const A::Action keysOfOwn = A::custom([](QDialog* d) {
        // Maps each upper-cased access key to the button text that claimed it. A failed emplace
        // means a second button on the same page uses that key.
        std::map<QChar, std::string> taken;
        for (QAbstractButton* b : d->findChildren<QAbstractButton*>()) {
            if (!b->isVisibleTo(d)) continue;
            const QString text = b->text();
            const qsizetype at = text.indexOf('&');
            // Skips buttons with no '&', or with '&' as their last character, since they have no
            // access key.
            if (at < 0 || at + 1 >= text.size()) continue;
            // Upper-casing makes "&n" and "&N" count as the same key.
            const QChar key = text[at + 1].toUpper();
            EXPECT_TRUE(taken.emplace(key, text.toStdString()).second)
                << d->windowTitle().toStdString() << ": " << text.toStdString() << " and " << taken[key];
        }
        auto* cancel = d->findChild<QPushButton*>(QStringLiteral("2"));
        ASSERT_TRUE(cancel);
        EXPECT_EQ(cancel->text(), QStringLiteral("&Cancel"));
    });
    const A::Action altC = A::custom([](QDialog* d) {
        // Falls back to the dialog itself when nothing has focus, so the key still reaches the
        // window.
        QWidget* focus = d->focusWidget() ? d->focusWidget() : d;
        auto* cancel = d->findChild<QPushButton*>(QStringLiteral("2"));
        ASSERT_TRUE(cancel);
        QApplication::setActiveWindow(d);  // access keys belong to the active window
        QTest::keyClick(focus, Qt::Key_C, Qt::AltModifier);
        // Right after the key click the button is expected to be pressed but not yet released.
        EXPECT_TRUE(cancel->isDown()) << "Alt+C did not reach Cancel";
        // The key presses the button as a click does; the question comes once it is let go.
        QTRY_VERIFY_WITH_TIMEOUT(!cancel->isDown(), 10000);
    });
    // On page 135, Alt+C is pressed twice, answered No and then Yes. The name is checked in
    // between, so No must leave the page as it was.
    answers.page(133, {keysOfOwn, A::click(1)})
        .page(134, {keysOfOwn, A::click(1)})
        .page(135, {keysOfOwn, A::type(1014, "Ann"), altC, A::expectText(1014, "Ann"), altC})
        .box(ConfirmCancel, QMessageBox::No)
        .box(ConfirmCancel, QMessageBox::Yes)
        .box(InstallationNotCompleted, QMessageBox::Ok);
    EXPECT_EQ(runSetup(*discs), 1);
}

// Cancel pressed by the mouse takes the focus; after "No" the keyboard is not left on it, so Enter
// goes on with the page instead of asking again. Esc keeps the focus where it was.
TEST_F(Dialogue, NoToTheCancelQuestionLeavesTheFocusOffCancel) {
    auto discs = writeDiscs(product);
    SetupAnswerer answers("cancel-focus");
    // Gives Cancel the focus with the mouse reason before clicking, as a real mouse press would.
    const A::Action pressCancel = A::custom([](QDialog* d) {
        auto* cancel = d->findChild<QPushButton*>(QStringLiteral("2"));
        ASSERT_TRUE(cancel);
        cancel->setFocus(Qt::MouseFocusReason);
        cancel->click();
    });
    const A::Action focusOn = A::custom([](QDialog* d) {
        ASSERT_TRUE(d->focusWidget());
        EXPECT_EQ(d->focusWidget()->objectName(), QStringLiteral("1")) << "the default button, not Cancel";
    });
    const A::Action focusInName = A::custom([](QDialog* d) {
        ASSERT_TRUE(d->focusWidget());
        EXPECT_EQ(d->focusWidget()->objectName(), QStringLiteral("1014"));
    });
    // On page 135, after No, the focus is expected on Next (object name "1"). The focus is then
    // moved to the name field, and Escape is expected to leave it there after the second No.
    answers.page(133, {A::click(1)})
        .page(134, {A::click(1)})
        .page(135, {A::type(1014, "Ann"), pressCancel, focusOn, A::custom([](QDialog* d) {
                        d->findChild<QWidget*>(QStringLiteral("1014"))->setFocus();
                    }),
                    A::key(Qt::Key_Escape), focusInName, A::click(2)})
        .box(ConfirmCancel, QMessageBox::No)
        .box(ConfirmCancel, QMessageBox::No)
        .box(ConfirmCancel, QMessageBox::Yes)
        .box(InstallationNotCompleted, QMessageBox::Ok);
    EXPECT_EQ(runSetup(*discs), 1);
}

TEST_F(Dialogue, RequiredNameAndGroupAreAskedFor) {
    // Switching off protectionWarning keeps this run to the pages scripted below.
    product.protectionWarning = false;
    auto discs = writeDiscs(product);
    SetupAnswerer answers("required");
    answers.page(133, {A::expectShown(1005), A::click(1)})
        .page(134, {A::click(1)})
        .page(135, {A::type(1014, ""), A::click(1), A::type(1014, " "), A::click(1)})
        .box(setup::ids::EnterName, QMessageBox::Ok)
        .page(136, {A::type(1015, ""), A::click(1), A::type(1015, "Tool"), A::click(1)})
        .box(setup::ids::EnterProgramGroup, QMessageBox::Ok)
        .page(137, {A::click(2)})
        .box(ConfirmCancel, QMessageBox::Yes)
        .box(InstallationNotCompleted, QMessageBox::Ok);
    EXPECT_EQ(runSetup(*discs), 1);
}

TEST_F(Dialogue, FolderThatCannotBeMadeIsAskedAgainThenCancelled) {
    // Hiding these pages and options makes page 136 the first page shown.
    product.showWelcome = product.showLicense = product.showUser = false;
    product.minimalOffered = product.customOffered = false;
    auto discs = writeDiscs(product);
    // The fault is injected before the snapshot, so whatever the injection writes is part of the
    // "before" state.
    ASSERT_TRUE(platform::injectFault(machine, platform::FaultKind::CreateFolder, "C:\\Program Files\\Tool"));
    const auto before = snapshot(machine);
    std::string status;
    SetupAnswerer answers("folder-fault");
    answers.page(136, {A::click(1)})
        .page(139, {A::click(1)})
        .box(ReadyToInstall, QMessageBox::Yes)
        .progress(false, &status)
        .box(setup::ids::FailedCreateFolder, QMessageBox::Retry)
        .box(setup::ids::FailedCreateFolder, QMessageBox::Cancel)
        .box(InstallationNotCompleted, QMessageBox::Ok);
    // This failed run is expected to exit with 2, where the cancelled runs in this suite exit with
    // 1.
    EXPECT_EQ(runSetup(*discs), 2);
    EXPECT_EQ(status, "Canceled.");
    // The program group made before the progress dialog is taken back with the rest.
    EXPECT_EQ(snapshot(machine), before);
    // No line mentioning notepad.exe may be in the journal, so no readme was shown.
    EXPECT_FALSE(hasLine(journal(machine), "notepad.exe"));
}

TEST_F(Dialogue, TestModeRunsTheWholeDialogueAndChangesNothing) {
    // With minimalOffered false, page 137 is expected to hide 1020 and 1023 and to have 1021
    // ticked.
    product.minimalOffered = false;
    auto discs = writeDiscs(product);
    const auto before = snapshot(machine);
    // The readme is passed as the Windows form of a file in the sources folder.
    const std::string readme = machine.windowsPath(sources / "notes.txt");
    std::string status;
    SetupAnswerer answers("test-mode");
    answers.page(133, {A::click(1)})
        .page(134, {A::click(1)})
        .page(135, {A::type(1014, "Ann"), A::click(1)})
        .page(136, {A::click(1)})
        .page(137, {A::expectHidden(1020), A::expectHidden(1023), A::expectChecked(1021, true), A::click(1)})
        .page(139, {A::click(1)})
        .box(ReadyToInstall, QMessageBox::Yes)
        .progress(false, &status)
        .page(142, {A::click(1)})
        .page(140, {A::expectChecked(1039, true), A::click(1)});
    // "Test" followed by a readme path runs the whole dialogue, and it is expected to exit with 0.
    EXPECT_EQ(runSetup(*discs, {"Test", readme}), 0);
    EXPECT_EQ(status, "Complete.");
    EXPECT_EQ(snapshot(machine), before);
    auto lines = journal(machine);
    // Test mode leaves the machine's files unchanged, and its journal holds a single line, naming
    // notepad.exe and the readme passed in.
    ASSERT_EQ(lines.size(), 1u) << "only the readme is shown: no group folder, no restart";
    EXPECT_NE(lines[0].find("notepad.exe"), std::string::npos);
    EXPECT_NE(lines[0].find(readme), std::string::npos);
}

TEST_F(Dialogue, LowerCaseTestInstallsForReal) {
    product.showWelcome = product.showLicense = product.showUser = product.showFinished = false;
    product.useProgramGroup = false;
    product.minimalOffered = product.customOffered = false;
    auto discs = writeDiscs(product);
    SetupAnswerer answers("lower-case-test");
    // Back on the only page shows it again.
    answers.page(139, {A::click(1004)})
        .page(139, {A::click(1)})
        .box(ReadyToInstall, QMessageBox::Yes)
        .progress(false)
        .page(142, {A::click(1)});
    // Lower-case "test" is expected to install for real. The journal names the product's own
    // readme, not the path given after it.
    EXPECT_EQ(runSetup(*discs, {"test", "C:\\elsewhere.txt"}), 0);
    EXPECT_TRUE(exists(machine, "C:\\Program Files\\Tool\\tool.exe"));
    EXPECT_TRUE(hasLine(journal(machine), "C:\\Program Files\\Tool\\readme.txt"));
}

TEST_F(Dialogue, CancellingTheFirstDiscPromptShowsNothingElse) {
    auto discs = writeDiscs(product);
    // Without Disc.lbl, disc 1 is not accepted, and page 102 asks for it, showing its folder with
    // a trailing backslash.
    fs::remove(discs->disc(1) / "Disc.lbl");
    SetupAnswerer answers("first-disc");
    answers.page(102, {A::expectText(1000, machine.windowsPath(discs->disc(1)) + "\\"), A::click(2)})
        .box(ConfirmCancel, QMessageBox::Yes);
    EXPECT_EQ(runSetup(*discs), 1);
    // Exactly two windows are expected, the disc prompt and the ConfirmCancel box, with no
    // not-completed box after them.
    EXPECT_EQ(answers.windowsSeen(), 2) << answers.transcriptText();
}

TEST_F(Dialogue, ProgressCancelStopsBeforeTheNextFile) {
    product.showWelcome = product.showLicense = product.showUser = product.showFinished = false;
    product.minimalOffered = product.customOffered = false;
    auto discs = writeDiscs(product);
    const auto before = snapshot(machine);
    std::string status;
    SetupAnswerer answers("progress-cancel");
    answers.page(136, {A::click(1)})
        .page(139, {A::click(1)})
        .box(ReadyToInstall, QMessageBox::Yes)
        .progress(true, &status)
        .box(InstallationNotCompleted, QMessageBox::Ok);
    EXPECT_EQ(runSetup(*discs), 1);
    EXPECT_EQ(status, "Canceled.");
    EXPECT_EQ(snapshot(machine), before);
}

TEST_F(Dialogue, UnreadableSetupInformationShowsTheSystemErrorAndNoWindow) {
    auto discs = writeDiscs(product);
    // Removing SetupInfo.RUX from disc 1 makes Setup's information unreadable.
    fs::remove(discs->disc(1) / "SetupInfo.RUX");
    SetupAnswerer answers("no-setup-info");
    // The system box is matched on the missing file's name.
    answers.systemBox("SetupInfo.RUX").box(InstallationNotCompleted, QMessageBox::Ok);
    EXPECT_EQ(runSetup(*discs), 1);
    // Two windows means the system box and the not-completed box only.
    EXPECT_EQ(answers.windowsSeen(), 2) << "no background window";
}

namespace {
// One row of the after-install table. readmeMode picks the readme behaviour: in the rows below, 2
// brings page 142, 1 shows the readme without asking, and 0 shows none. readme and finished are
// the actions for pages 142 and 140. finishedCancelled adds a ConfirmCancel answer. The last two
// fields are the journal lines expected.
struct AfterCase {
    const char* name;
    uint8_t readmeMode;
    SetupAnswerer::Action readme;  // on the readme dialog, when it comes
    SetupAnswerer::Action finished;
    bool finishedCancelled;
    bool readmeShown;
    bool restart;
};
// Makes gtest print a row by its name instead of its raw bytes.
void PrintTo(const AfterCase& c, std::ostream* out) { *out << c.name; }
class AfterInstall : public ::testing::TestWithParam<AfterCase> {};
}  // namespace

TEST_P(AfterInstall, ReadmeAndRestartAsChosen) {
    const AfterCase& c = GetParam();
    testing_support::TempFolder sources("sources");
    auto product = smallProduct(sources.path());
    // Page 139 is the first page shown, and no program group is made, so the journal holds only
    // readme and restart lines.
    product.showWelcome = product.showLicense = product.showUser = false;
    product.useProgramGroup = false;
    product.minimalOffered = product.customOffered = false;
    product.readmeMode = c.readmeMode;
    auto discs = writeDiscs(product);
    auto machine = openMachine();
    SetupAnswerer answers(std::string("after-") + c.name);
    answers.page(139, {A::click(1)}).box(ReadyToInstall, QMessageBox::Yes).progress(false);
    // An empty readme action means page 142 is not scripted at all.
    if (c.readme) answers.page(142, {A::expectChecked(1045, true), c.readme});
    answers.page(140, {A::expectText(1038, "Tool has been installed."), A::expectChecked(1039, true), c.finished});
    // Escape on the Finished page asks ConfirmCancel. Yes still gives exit code 0 because the
    // installation is already done.
    if (c.finishedCancelled) answers.box(ConfirmCancel, QMessageBox::Yes);
    EXPECT_EQ(runSetup(*discs), 0);
    auto lines = journal(machine);
    // The readme line pairs notepad.exe with the installed readme, separated by a tab.
    EXPECT_EQ(hasLine(lines, "notepad.exe\tC:\\Program Files\\Tool\\readme.txt"), c.readmeShown) << ::testing::PrintToString(lines);
    EXPECT_EQ(hasLine(lines, "restart"), c.restart);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, AfterInstall,
    ::testing::Values(AfterCase{"ReadmeAskedAndTaken", 2, A::click(1), A::click(1), false, true, true},
                      AfterCase{"ReadmeAskedAndUnticked", 2, [](QWidget* w) { A::check(1045)(w); A::click(1)(w); },
                                A::click(1), false, false, true},
                      AfterCase{"ReadmeDialogEscaped", 2, A::key(Qt::Key_Escape), A::click(1), false, false, true},
                      AfterCase{"ReadmeWithoutAsking", 1, nullptr, [](QWidget* w) { A::check(1040)(w); A::click(1)(w); },
                                false, true, false},
                      AfterCase{"NoReadmeFinishedEscaped", 0, nullptr, A::key(Qt::Key_Escape), true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Dialogue, ExistingProgramGroupsAreListedAndThePickerFillsTheDestinationAndTabEndsOnTheButtons) {
    // A Games folder and a loose .lnk file are made in the programs folder. Only the folder is
    // expected in the group list.
    auto programs = machine.hostPath(machine.programsFolder() + "\\Games");
    ASSERT_TRUE(programs);
    fs::create_directories(*programs);
    testing_support::writeFile(programs->parent_path() / "loose.lnk", "not a group");
    auto discs = writeDiscs(product);
    // C:\Chosen exists beforehand, so the picker can return a folder that is already there.
    auto chosen = machine.hostPath("C:\\Chosen");
    fs::create_directories(*chosen);
    SetupAnswerer answers("group-and-picker");
    answers.page(133, {A::click(1)})
        .page(134, {buttonsLastInTabOrder(), A::click(1)})
        .page(135, {buttonsLastInTabOrder(), A::type(1014, "Ann"), A::click(1)})
        .page(136, {buttonsLastInTabOrder(), A::custom([](QDialog* d) {
                        auto* list = d->findChild<QListWidget*>(QStringLiteral("1015.list"));
                        ASSERT_TRUE(list);
                        ASSERT_EQ(list->count(), 1);
                        EXPECT_EQ(list->item(0)->text().toStdString(), "Games");
                        // Picking the row is expected to copy "Games" into field 1015.
                        list->setCurrentRow(0);
                    }),
                    A::expectText(1015, "Games"), A::click(1)})
        .page(137, {buttonsLastInTabOrder(), A::click(1)})
        .page(139, {buttonsLastInTabOrder(), A::click(1037), A::expectText(1035, "C:\\Chosen"), A::click(1)})
        // It opens at the field's own folder, though that is not made yet.
        .picker("C:\\Chosen", "C:\\Program Files\\Tool")
        .box(ReadyToInstall, QMessageBox::No)
        .box(InstallationNotCompleted, QMessageBox::Ok);
    EXPECT_EQ(runSetup(*discs), 1);
}

TEST_F(Dialogue, TestModeRefusesAReadmePathTooLongForItsField) {
    product.showWelcome = product.showLicense = product.showUser = product.showFinished = false;
    product.useProgramGroup = false;
    product.minimalOffered = product.customOffered = false;
    auto discs = writeDiscs(product);
    SetupAnswerer answers("long-readme");
    answers.page(139, {A::click(1)})
        .box(ReadyToInstall, QMessageBox::Yes)
        .progress(false)
        .page(142, {A::click(1)})
        .systemBox(std::string(20, 'x'));
    // "C:\" plus 300 characters makes a 303-character readme path. The run still exits with 0, but
    // it must not show the readme.
    EXPECT_EQ(runSetup(*discs, {"Test", "C:\\" + std::string(300, 'x')}), 0);
    EXPECT_FALSE(hasLine(journal(machine), "notepad.exe"));
}

// A folder longer than the 254 characters its field holds is shown whole and refused, never cut
// to another folder; the picker offers only drives Setup may write, opens at the field's own
// folder and gives it back when the user confirms it.
TEST_F(Dialogue, FoldersLongerThanTheirFieldsAreRefusedAndThePickerKeepsTheFieldsFolder) {
    product.showWelcome = product.showLicense = product.showUser = product.showFinished = false;
    // Two 150-character variables expand the destination to 3 + 150 + 1 + 150 = 304 characters,
    // which is over the 254 the field holds.
    product.defaultDestination = "C:\\^PARTA^\\^PARTB^";
    product.variables = {{"PARTA", std::string(150, 'a')}, {"PARTB", std::string(150, 'b')}};
    const std::string expanded = "C:\\" + std::string(150, 'a') + "\\" + std::string(150, 'b');
    ASSERT_EQ(expanded.size(), 304u);
    // Adding 9 + 250 characters gives 259, which is also over 254.
    const std::string longFolder = "C:\\Short\\" + std::string(250, 'm');
    auto discs = writeDiscs(product);
    SetupAnswerer answers("long-folders");
    answers.page(136, {A::click(1)})
        .page(137, {A::check(1022), A::click(1)})
        .page(139, {A::expectText(1035, expanded), A::click(1), A::expectText(1035, expanded),
                    A::type(1035, "C:\\Short\\Tool"), A::click(1037), A::expectText(1035, "C:\\Short\\Tool"),
                    A::click(1)})
        .systemBox("C:\\aaaaaaaaaa")
        .picker("", "C:\\Short\\Tool")
        .page(138, {A::selectLine("Main"), A::expectText(1033, "C:\\Short\\Tool"), A::type(1033, longFolder),
                    A::click(1), A::expectText(1033, longFolder), A::type(1033, "C:\\Short\\Main"), A::click(1)})
        .systemBox("C:\\Short\\mmmmm")
        .box(ReadyToInstall, QMessageBox::No)
        .box(InstallationNotCompleted, QMessageBox::Ok);
    EXPECT_EQ(runSetup(*discs), 1);
}

namespace {

// Notes the input that reaches a window, and whether the run had ended by then.
struct InputRecorder : QObject {
    // A QPointer becomes null when the label is destroyed, and a null label counts as the run
    // having ended.
    QPointer<QLabel> status;
    std::vector<std::string> seen;
    // Records only mouse presses, mouse releases and key presses, each marked "after" once the
    // status reads "Complete." or the label is gone. Returning false lets every event through
    // unchanged.
    bool eventFilter(QObject*, QEvent* event) override {
        const char* what = event->type() == QEvent::MouseButtonPress     ? "press"
                           : event->type() == QEvent::MouseButtonRelease ? "release"
                           : event->type() == QEvent::KeyPress           ? "key"
                                                                         : nullptr;
        if (what) seen.push_back(std::string(what) + (!status || status->text() == "Complete." ? " after" : " during"));
        return false;
    }
};

}  // namespace

TEST_F(Dialogue, InputForOtherWindowsDuringTheRunWaitsUntilItHasEnded) {
    product.showWelcome = product.showLicense = product.showUser = product.showFinished = false;
    product.minimalOffered = product.customOffered = false;
    // readmeMode 0 and the hidden Finished page leave no page after the progress dialog that could
    // consume the posted input.
    product.readmeMode = 0;
    auto discs = writeDiscs(product);
    InputRecorder recorder;
    std::string status;
    SetupAnswerer answers("held-input");
    answers.page(136, {A::click(1)})
        .page(139, {A::click(1)})
        .box(ReadyToInstall, QMessageBox::Yes)
        .progress(false, &status, [&](QWidget* progress) {
            // Runs while the progress dialog is up. It looks up the status label 1042 and the
            // background window named CMainWindow, then posts the input to that window.
            recorder.status = progress->findChild<QLabel*>(QStringLiteral("1042"));
            QWidget* background = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("CMainWindow")) background = w;
            ASSERT_TRUE(background);
            background->installEventFilter(&recorder);
            // The point (20, 20) inside the background window is also mapped to screen
            // coordinates, which the mouse events carry.
            const QPointF at(20, 20);
            const QPointF global = background->mapToGlobal(at);
            // Events are posted, not sent, so they sit in the queue until the application
            // dispatches them.
            QCoreApplication::postEvent(background, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(background, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
            QCoreApplication::postEvent(background,
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
        });
    EXPECT_EQ(runSetup(*discs), 0);
    EXPECT_EQ(status, "Complete.");
    // All three events are expected after the run has ended, still in the order they were posted.
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"press after", "release after", "key after"}));
}
