// What the pages refuse and keep before the start question: earlier user values whole, program
// groups and destinations Setup cannot use, the welcome page's protection warning; one Setup at a
// time; the readme offered whenever it is in place after the run.
#include "SetupAnswerer.h"
#include "SetupProducts.h"

#include "installer/logic/StringTable.h"
#include "platform/Files.h"
#include "platform/InstallerLock.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

namespace fs = std::filesystem;
using namespace setup_test;
using A = SetupAnswerer;
using setup::ids::InstallationNotCompleted;
using setup::ids::ReadyToInstall;

namespace {

const std::string UserKey = "Software\\Maker\\Tool";

std::string text(const platform::Registry& registry, const std::string& name) {
    auto v = registry.queryValue(platform::RegRoot::CurrentUser, UserKey, name);
    if (!v || v->data.empty()) return "<none>";
    return std::string(v->data.begin(), v->data.end() - 1);
}

bool contains(const std::string& all, const std::string& part) { return all.find(part) != std::string::npos; }

int countLines(const std::vector<std::string>& lines, const std::string& part) {
    return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return contains(l, part); }));
}

// Every file below the machine folder with its bytes, but the journal and the lock files (which
// say what holds them).
std::map<std::string, std::string> snapshot(const platform::Machine& machine) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(machine.root())) {
        auto rel = fs::relative(e.path(), machine.root()).generic_string();
        if (rel == "journal.log" || rel.ends_with(".lock")) continue;
        out[rel] = e.is_directory() ? std::string("<dir>") : testing_support::readFile(e.path());
    }
    return out;
}

// Keys pressed in a field, at its end.
A::Action keysAtEnd(int id, std::vector<Qt::Key> keys, const std::string& typed = {}) {
    return [id, keys, typed](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>(QString::number(id));
        ASSERT_TRUE(edit);
        edit->setFocus();
        edit->end(false);
        for (Qt::Key key : keys) QTest::keyClick(edit, key);
        QTest::keyClicks(edit, QString::fromStdString(typed));
    };
}

A::Action paste(int id, const std::string& text) {
    return [id, text](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>(QString::number(id));
        ASSERT_TRUE(edit);
        edit->end(false);
        edit->insert(QString::fromStdString(text));
    };
}

struct PageChecks : ::testing::Test {
    testing_support::TempFolder sources{"sources"};
    build::Product product = smallProduct(sources.path());
    platform::Machine machine = openMachine();
    platform::Registry registry{machine};
    platform::Files files{machine};
};

}  // namespace

// The name and company of an earlier installation are shown and stored whole, whatever their
// length; 64 characters is the limit of what is typed or pasted. The welcome page shows its
// protection warning for a product that asks for it.
TEST_F(PageChecks, EarlierLongValuesAreKeptWholeAndTypingIsLimited) {
    std::string name;
    for (int i = 0; i < 10; ++i) name += "Name" + std::to_string(i) + "-abcd";  // 100 characters
    ASSERT_EQ(name.size(), 100u);
    ASSERT_TRUE(registry.createKey(platform::RegRoot::CurrentUser, UserKey));
    ASSERT_TRUE(registry.setString(platform::RegRoot::CurrentUser, UserKey, "User", name));
    ASSERT_TRUE(registry.setString(platform::RegRoot::CurrentUser, UserKey, "Company", "Earlier"));
    product.minimalOffered = product.customOffered = false;
    auto discs = writeDiscs(product);
    const std::string typed(70, 'c');
    SetupAnswerer answers("long-user");
    answers
        .page(133, {A::expectShown(1007),
                    A::expectText(1007, "Warning: this program is protected by copyright law. Copying or passing it "
                                        "on, in whole or in part, without the publisher's permission is not allowed."),
                    A::click(1)})
        .page(134, {A::click(1)})
        .page(135, {A::expectText(1014, name), A::expectText(1013, "Earlier"),
                    // Nothing more can be typed into the longer name, nor pasted; it stays whole.
                    keysAtEnd(1014, {}, "xy"), paste(1014, "more"), A::expectText(1014, name),
                    // Shortened, it takes no more than it holds then.
                    keysAtEnd(1014, {Qt::Key_Backspace, Qt::Key_Backspace}, "cd"),
                    A::expectText(1014, name.substr(0, 98)),
                    // A typed company is cut at 64 characters, and so is a pasted one.
                    A::type(1013, typed), A::expectText(1013, std::string(64, 'c')), A::type(1013, "Maker "),
                    paste(1013, std::string(70, 'p')), A::expectText(1013, "Maker " + std::string(58, 'p')),
                    A::type(1013, "Maker Ltd"), A::type(1014, ""), keysAtEnd(1014, {}, "Ann"),
                    A::click(1004)})
        .page(134, {A::click(1004)})
        .page(133, {A::click(1)})
        .page(134, {A::click(1)})
        // What was typed and left with Back is shown again.
        .page(135, {A::expectText(1014, "Ann"), A::expectText(1013, "Maker Ltd"), A::click(2)})
        .box(setup::ids::ConfirmCancel, QMessageBox::Yes)
        .box(InstallationNotCompleted, QMessageBox::Ok);
    EXPECT_EQ(runSetup(*discs), 1);
    EXPECT_EQ(text(registry, "User"), name) << "untouched by a cancelled run";

    // Left as it was, the long name is stored whole.
    SetupAnswerer second("long-user-kept");
    second.page(133, {A::click(1)})
        .page(134, {A::click(1)})
        .page(135, {A::expectText(1014, name), A::click(1)})
        .page(136, {A::click(1)})
        .page(139, {A::click(1)})
        .box(ReadyToInstall, QMessageBox::Yes)
        .progress(false)
        .page(142, {A::click(1)})
        .page(140, {A::check(1040), A::click(1)});
    EXPECT_EQ(runSetup(*discs), 0);
    EXPECT_EQ(text(registry, "User"), name);
    EXPECT_EQ(text(registry, "Company"), "Earlier");
}

TEST_F(PageChecks, TheProtectionWarningIsHiddenWhenTheProductDoesNotAskForIt) {
    product.protectionWarning = false;
    auto discs = writeDiscs(product);
    SetupAnswerer answers("no-warning");
    answers.page(133, {A::expectHidden(1007), A::click(2)})
        .box(setup::ids::ConfirmCancel, QMessageBox::Yes)
        .box(InstallationNotCompleted, QMessageBox::Ok);
    EXPECT_EQ(runSetup(*discs), 1);
}

// A program group Windows cannot hold and a destination Setup may not write are refused on their
// pages with a message, the field keeping what was typed; "." and ".." levels are resolved as
// Windows resolves them.
TEST_F(PageChecks, GroupsAndDestinationsThatCannotBeUsedAreRefusedWhereTyped) {
    product.showWelcome = product.showLicense = product.showUser = product.showFinished = false;
    product.minimalOffered = product.customOffered = false;
    product.readmeMode = 0;
    auto discs = writeDiscs(product);
    const auto stillThere = [](int id, std::string typed) {
        return A::custom([id, typed](QDialog* d) {
            auto* edit = d->findChild<QLineEdit*>(QString::number(id));
            ASSERT_TRUE(edit);
            EXPECT_EQ(edit->text().toStdString(), typed);
            EXPECT_EQ(d->focusWidget(), edit) << "the focus is back in the field";
        });
    };
    SetupAnswerer answers("refused-where-typed");
    answers
        .page(136, {A::type(1015, "A:B"), A::click(1), stillThere(1015, "A:B"), A::type(1015, "..\\Tools"),
                    A::click(1), A::type(1015, "Outer\\..\\Tools"), A::click(1)})
        .box(setup::ids::ProgramGroupRefused, QMessageBox::Ok)
        .box(setup::ids::ProgramGroupRefused, QMessageBox::Ok)
        .page(139, {A::type(1035, "D:\\"), A::click(1), stillThere(1035, "D:\\"), A::type(1035, "Tools"), A::click(1),
                    A::type(1035, "C:\\..\\Tools"), A::click(1), A::type(1035, "C:\\Apps\\..\\Tools2\\."),
                    A::click(1)})
        .box(setup::ids::DestinationRefused, QMessageBox::Ok)
        .box(setup::ids::DestinationRefused, QMessageBox::Ok)
        .box(setup::ids::DestinationRefused, QMessageBox::Ok)
        .box(ReadyToInstall, QMessageBox::Yes)
        .progress(false);
    EXPECT_EQ(runSetup(*discs), 0);
    const std::string transcript = answers.transcriptText();
    EXPECT_TRUE(contains(transcript, "The programgroup \"A:B\" cannot be created:\\n\"A:B\" holds the character \":\"."))
        << transcript;
    EXPECT_TRUE(contains(transcript, "\"..\\Tools\" does not lie inside the Programs folder")) << transcript;
    EXPECT_TRUE(contains(transcript, "Setup cannot install into the folder \"D:\\\":\\nSetup cannot write to the drive D:."))
        << transcript;
    EXPECT_TRUE(contains(transcript, "Setup cannot install into the folder \"Tools\":\\nIt is not a full path")) << transcript;
    EXPECT_TRUE(contains(transcript, "Its \"..\" levels climb out of its drive")) << transcript;
    EXPECT_TRUE(files.exists("C:\\Tools2\\tool.exe"));
    EXPECT_FALSE(files.exists("C:\\Apps"));
    EXPECT_TRUE(files.exists(machine.programsFolder() + "\\Tools\\Tool.lnk"));
    EXPECT_FALSE(files.exists(machine.programsFolder() + "\\Outer"));
    // The destination as Windows names it is what SETUPPATH gives, in the registry too.
    EXPECT_EQ(text(registry, "Path"), "C:\\Tools2");
}

// While one Setup runs, another says so, naming the product the first installs, and ends, having
// changed nothing; a Setup in test mode, which changes nothing, runs all the same.
TEST_F(PageChecks, ASecondSetupSaysSoAndEnds) {
    auto discs = writeDiscs(product);
    const auto before = snapshot(machine);
    {
        auto running = platform::InstallerLock::tryAcquire(machine);
        ASSERT_TRUE(running) << running.error().text;
        running->tell("Setup is installing Other 2.0");
        SetupAnswerer answers("second-setup");
        answers.box(setup::ids::SetupAlreadyRunning, QMessageBox::Ok);
        EXPECT_EQ(runSetup(*discs), 1);
        EXPECT_EQ(answers.windowsSeen(), 1) << answers.transcriptText();
        EXPECT_TRUE(contains(answers.transcriptText(), "Another Setup or an uninstall is running on this computer."));
        EXPECT_TRUE(contains(answers.transcriptText(), "Setup is installing Other 2.0.")) << answers.transcriptText();
        EXPECT_EQ(snapshot(machine), before);

        SetupAnswerer test("second-setup-test-mode");
        test.page(133, {A::click(2)})
            .box(setup::ids::ConfirmCancel, QMessageBox::Yes)
            .box(InstallationNotCompleted, QMessageBox::Ok);
        EXPECT_EQ(runSetup(*discs, {"Test"}), 1);
    }
    // Once the other has ended, Setup runs.
    SetupAnswerer after("after-second-setup");
    after.page(133, {A::click(2)})
        .box(setup::ids::ConfirmCancel, QMessageBox::Yes)
        .box(InstallationNotCompleted, QMessageBox::Ok);
    EXPECT_EQ(runSetup(*discs), 1);
    EXPECT_EQ(snapshot(machine), before);
}

// The readme is offered and shown when it is in its place after the run, copied or kept (a second
// installation keeps it, as it is not newer); it is not offered when it was not installed.
TEST_F(PageChecks, TheReadmeIsOfferedWhenItIsInPlace) {
    product.showWelcome = product.showLicense = product.showUser = product.showFinished = false;
    product.useProgramGroup = false;
    product.customOffered = false;
    product.components.push_back({.id = 2, .name = "Docs", .setupTypes = 1, .destination = "^SETUPPATH^\\Docs"});
    product.files[1].componentId = 2;  // the readme, in a component Minimal leaves out
    auto discs = writeDiscs(product);
    const std::string readme = "notepad.exe\tC:\\Program Files\\Tool\\Docs\\readme.txt";
    for (int run = 0; run < 2; ++run) {
        SetupAnswerer answers("readme-" + std::to_string(run));
        answers.page(137, {A::click(1)})
            .page(139, {A::click(1)})
            .box(ReadyToInstall, QMessageBox::Yes)
            .progress(false)
            .page(142, {A::expectChecked(1045, true), A::click(1)});
        EXPECT_EQ(runSetup(*discs), 0);
        EXPECT_EQ(countLines(journal(machine), readme), run + 1) << "run " << run;
    }
    SetupAnswerer minimal("readme-not-installed");
    minimal.page(137, {A::check(1020), A::click(1)})
        .page(139, {A::type(1035, "C:\\Minimal"), A::click(1)})
        .box(ReadyToInstall, QMessageBox::Yes)
        .progress(false);
    EXPECT_EQ(runSetup(*discs), 0);
    EXPECT_FALSE(files.exists("C:\\Minimal\\Docs\\readme.txt"));
    EXPECT_EQ(countLines(journal(machine), "notepad.exe"), 2);
}

// A folder the installation would refuse is refused on the page where it is chosen, before the
// start question, the box naming the rule and the keyboard back in the field: on the destination
// page a file (or a folder below one) and a folder whose files' paths would pass 259 characters;
// on the component page a component's folder on another drive, without a drive, holding a name
// Windows cannot hold, or too long for its files.
TEST_F(PageChecks, FoldersTheInstallationWouldRefuseAreRefusedOnTheirPages) {
    product.showWelcome = product.showLicense = product.showUser = product.showFinished = false;
    product.useProgramGroup = false;
    product.normalOffered = product.minimalOffered = false;  // Custom alone: the component page follows
    product.readmeMode = 0;
    product.components.push_back({.id = 2, .name = "Docs", .setupTypes = 1, .destination = "^SETUPPATH^\\Docs",
                                  .folderChangeable = true});
    addFile(product, sources.path(), 2, "guide-to-every-part.txt", "guide");
    auto discs = writeDiscs(product);
    testing_support::writeFile(*machine.hostPath("C:\\Data\\notes.txt"), "a file of the user's");
    const std::string longDestination = "C:\\" + std::string(247, 'a');  // 250 characters
    const std::string longFolder = "C:\\" + std::string(235, 'b');         // 238, and "\guide..." 23 more
    const auto refusedHere = [](int id, std::string typed) {
        return A::custom([id, typed](QDialog* d) {
            auto* edit = d->findChild<QLineEdit*>(QString::number(id));
            ASSERT_TRUE(edit);
            EXPECT_EQ(edit->text().toStdString(), typed);
            EXPECT_EQ(d->focusWidget(), edit) << "the keyboard is back in the field";
        });
    };
    std::vector<A::Action> destination, components{A::selectLine("Docs")};
    for (const std::string& typed : {std::string("C:\\Data\\notes.txt"), std::string("C:\\Data\\notes.txt\\Tool"), longDestination})
        destination.insert(destination.end(), {A::type(1035, typed), A::click(1), refusedHere(1035, typed)});
    destination.insert(destination.end(), {A::type(1035, "C:\\Apps\\Tool"), A::click(1)});
    for (const std::string& typed : {std::string("D:\\Data"), std::string("Data\\Tool"), std::string("C:\\Program Files\\A:B"), longFolder})
        components.insert(components.end(), {A::type(1033, typed), A::click(1), refusedHere(1033, typed)});
    components.insert(components.end(), {A::type(1033, "C:\\Docs"), A::click(1)});
    SetupAnswerer answers("folders-refused");
    answers.page(139, destination);
    for (int i = 0; i < 3; ++i) answers.box(setup::ids::DestinationRefused, QMessageBox::Ok);
    answers.page(138, components);
    for (int i = 0; i < 4; ++i) answers.box(setup::ids::DestinationRefused, QMessageBox::Ok);
    answers.box(ReadyToInstall, QMessageBox::Yes).progress(false);
    EXPECT_EQ(runSetup(*discs), 0) << answers.transcriptText();
    const std::string transcript = answers.transcriptText();
    for (const std::string& said : {
             std::string("\"C:\\Data\\notes.txt\":\\nIt is a file, not a folder."),
             std::string("\"C:\\Data\\notes.txt\\Tool\":\\n\"C:\\Data\\notes.txt\" is a file, not a folder."),
             std::string(":\\nIts file \"readme.txt\" would have a path of 261 characters, more than the 259 that "
                         "Windows allows in a path."),
             std::string("\"D:\\Data\":\\nSetup cannot write to the drive D:."),
             std::string("\"Data\\Tool\":\\nIt is not a full path"),
             std::string("\"C:\\Program Files\\A:B\":\\n\"A:B\" holds the character \":\"."),
             std::string("Its file \"guide-to-every-part.txt\" would have a path of 262 characters")})
        EXPECT_TRUE(contains(transcript, said)) << said << "\n" << transcript;
    EXPECT_TRUE(files.exists("C:\\Apps\\Tool\\tool.exe"));
    EXPECT_TRUE(files.exists("C:\\Docs\\guide-to-every-part.txt"));
    EXPECT_EQ(testing_support::readFile(*machine.hostPath("C:\\Data\\notes.txt")), "a file of the user's");
}

// Back keeps the component page's folders as Next does, so it checks them alike: a folder on
// another drive is refused on Back too, and so is one typed for a component then left out, which
// the Normal setup type would put back in. The destination page judges every component folder
// that the destination makes, beside it as well as inside: a component at ^SETUPPATH^\..\Data
// whose file's path a long destination would bring to 266 characters is refused there, naming
// the component, its folder and the rule.
TEST_F(PageChecks, BackIsCheckedLikeNextAndTheDestinationJudgesFoldersBesideIt) {
    product.showWelcome = product.showLicense = product.showUser = product.showFinished = false;
    product.useProgramGroup = false;
    product.minimalOffered = false;
    product.readmeMode = 0;
    product.components.push_back({.id = 2, .name = "Data", .setupTypes = 1, .destination = "^SETUPPATH^\\..\\Data",
                                  .folderChangeable = true});
    const std::string dataFile = "figures-of-every-ye.dat";  // with the folder below, 266 characters
    addFile(product, sources.path(), 2, dataFile, "figures");
    auto discs = writeDiscs(product);
    const std::string above = "C:\\" + std::string(234, 'a');  // 237 characters
    const std::string longDestination = above + "\\x";          // 239
    ASSERT_EQ(above.size() + std::string("\\Data\\").size() + dataFile.size(), 266u);
    SetupAnswerer answers("back-checked");
    answers.page(137, {A::check(1022), A::click(1)})
        .page(139, {A::type(1035, longDestination), A::click(1), A::expectText(1035, longDestination),
                    A::type(1035, "C:\\Apps\\Tool"), A::click(1)})
        .box(setup::ids::DestinationRefused, QMessageBox::Ok)
        // On another drive: refused on Next and on Back alike, the field keeping it.
        .page(138, {A::selectLine("Data"), A::type(1033, "D:\\Data"), A::click(1), A::click(1004),
                    A::expectText(1033, "D:\\Data"),
                    // Left out, a typed folder is still judged.
                    A::toggleLine("Data"), A::expectLine("Data", Qt::Unchecked), A::click(1004),
                    A::type(1033, "C:\\Data"), A::click(1004)})
        .box(setup::ids::DestinationRefused, QMessageBox::Ok)
        .box(setup::ids::DestinationRefused, QMessageBox::Ok)
        .box(setup::ids::DestinationRefused, QMessageBox::Ok)
        .page(139, {A::click(1004)})
        .page(137, {A::check(1021), A::click(1)})
        .page(139, {A::click(1)})
        .box(ReadyToInstall, QMessageBox::Yes)
        .progress(false);
    EXPECT_EQ(runSetup(*discs), 0) << answers.transcriptText();
    const std::vector<std::string>& lines = answers.transcript();
    EXPECT_EQ(countLines(lines, "\"D:\\Data\":\\nSetup cannot write to the drive D:."), 3) << answers.transcriptText();
    const std::string transcript = answers.transcriptText();
    const std::string beside = "Setup cannot install into the folder \"" + longDestination +
                               "\":\\nIt makes the folder of the component \"Data\", " + above +
                               "\\Data, and its file \"" + dataFile +
                               "\" would have a path of 266 characters, more than the 259 that Windows allows in a path.";
    EXPECT_TRUE(contains(transcript, beside)) << transcript;
    // Normal took the folder Back kept, as checked.
    EXPECT_TRUE(files.exists("C:\\Data\\" + dataFile));
    EXPECT_TRUE(files.exists("C:\\Apps\\Tool\\tool.exe"));
}
