// The Custom setup type: the component page with its check list, required components, Options
// dialog and component folders, installed from three discs.
#include "SetupAnswerer.h"
#include "SetupProducts.h"

#include "installer/logic/StringTable.h"
#include "installer/setup/CComponentsPage.h"
#include "installer/setup/CSortedListItem.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>

namespace fs = std::filesystem;
using namespace setup_test;
using A = SetupAnswerer;

namespace {

// Maps a Windows path to its host path and returns "<missing>" when it has no host counterpart or
// no file exists there, so each test can check a file's absence with the same EXPECT_EQ it uses
// for contents.
std::string hostText(const platform::Machine& machine, const std::string& windowsPath) {
    auto host = machine.hostPath(windowsPath);
    if (!host || !fs::exists(*host)) return "<missing>";
    return testing_support::readFile(*host);
}

}  // namespace

// Components 2 to 6 join the Main component from smallProduct; the noise files add up to 125,014
// bytes, and the assert that follows checks that a disc size of 60000 spreads them over exactly
// three archives, so Setup must ask for discs 2 and 3.
TEST(ComponentPage, CustomInstallFromThreeDiscs) {
    testing_support::TempFolder sources("sources");
    auto product = smallProduct(sources.path());
    auto& p = product;
    // Docs names Help through requiredId, so checking Docs must also check Help. Its
    // folderChangeable flag lets field 1033 take a folder of its own, as C:\Manuals below.
    p.components.push_back({.id = 2, .name = "Docs", .setupTypes = 0, .requiredId = 3,
                            .description = "Manuals for ^PRODUCTNAME^.", .destination = "^SETUPPATH^\\Docs",
                            .folderChangeable = true});
    p.components.push_back({.id = 3, .name = "Help", .setupTypes = 0, .destination = "^SETUPPATH^\\Help"});
    p.components.push_back({.id = 4, .name = "Extras", .setupTypes = 1, .destination = "^SETUPPATH^\\Extras"});
    p.components.push_back({.id = 5, .parentId = 4, .name = "Samples", .setupTypes = 1,
                            .destination = "^SETUPPATH^\\Samples"});
    p.components.push_back({.id = 6, .name = "Runtime", .visible = false, .setupTypes = 1,
                            .destination = "^SETUPPATH^\\Runtime"});
    // Each file gets contents of its own size from its own second argument, so a file put in the
    // wrong folder fails its comparison.
    const std::string guide = noise(30000, 2), help = noise(30000, 3), extras = noise(10000, 4),
                      samples = noise(20000, 5), runtime = noise(5000, 6), tool = noise(30000, 1);
    // Drops smallProduct's own files, so that the product installs only the files added here.
    p.files.clear();
    addFile(p, sources.path(), 1, "tool.exe", tool);
    addFile(p, sources.path(), 1, "readme.txt", "Read me first.");
    // Marks the file just added, readme.txt, as the readme.
    p.files.back().readme = true;
    addFile(p, sources.path(), 2, "guide.txt", guide);
    addFile(p, sources.path(), 3, "help.txt", help);
    addFile(p, sources.path(), 4, "extras.dat", extras);
    addFile(p, sources.path(), 5, "sample.dat", samples);
    addFile(p, sources.path(), 6, "runtime.dll", runtime);
    auto discs = writeDiscs(product, 60000);
    ASSERT_EQ(discs->result.archiveSizes.size(), 3u);
    auto machine = openMachine();

    // Main, Docs, Help, Extras without Samples, and the hidden Runtime.
    const uint64_t chosen = tool.size() + 14 + guide.size() + help.size() + extras.size() + runtime.size();
    // The disc folders as Setup sees them, typed into and expected in field 1000 of the disc
    // prompt, page 102.
    const std::string disc2 = machine.windowsPath(discs->disc(2));
    const std::string disc3 = machine.windowsPath(discs->disc(3));
    SetupAnswerer answers("custom");
    // The two boxes and the second page-138 entry are met while the first page-138 entry runs.
    // Toggling Docs gets InstallAlsoRequired, answered Yes. Toggling Help gets SkipAlsoDependent,
    // answered No, so Help stays checked. Clicking 1030 opens the Options dialog, where Samples is
    // cleared, which leaves Extras partly checked. The size in 1034 is chosen: 105,014 bytes,
    // Samples excluded, which FormatSizeK shows as 103 K.
    answers.page(133, {A::click(1)})
        .page(134, {A::click(1)})
        .page(135, {A::type(1014, "Ann"), A::click(1)})
        .page(136, {A::click(1)})
        .page(137, {A::check(1022), A::click(1)})
        .page(139, {A::type(1035, "C:\\Apps\\Tool"), A::click(1)})
        .page(138, {A::expectLine("Main", Qt::Checked), A::expectLine("Docs", Qt::Unchecked),
                    A::expectLine("Others", Qt::Checked, false), A::expectLine("Extras", Qt::Checked),
                    A::expectNoLine("Runtime"), A::expectNoLine("Samples"),
                    // Docs needs Help: asked, then both are checked.
                    A::toggleLine("Docs"), A::expectLine("Docs", Qt::Checked), A::expectLine("Help", Qt::Checked),
                    A::expectText(1032, "Manuals for Tool."), A::expectText(1033, "C:\\Apps\\Tool\\Docs"),
                    A::type(1033, "C:\\Manuals"),
                    // Unchecking Help would drop Docs: declined, nothing changes.
                    A::toggleLine("Help"), A::expectLine("Help", Qt::Checked),
                    A::selectLine("Extras"), A::click(1030),
                    A::expectLine("Extras", Qt::PartiallyChecked),
                    A::selectLine("Docs"), A::expectText(1033, "C:\\Manuals"),
                    A::expectText(1034, setup::CComponentsPage::FormatSizeK(chosen)), A::click(1)})
        .box(setup::ids::InstallAlsoRequired, QMessageBox::Yes)
        .box(setup::ids::SkipAlsoDependent, QMessageBox::No)
        .page(138, {A::expectLine("Extras", Qt::Checked, false), A::expectHidden(1004), A::expectText(1, "O&K"),
                    A::clickCheckBox("Samples"), A::expectLine("Samples", Qt::Unchecked), A::click(1)})
        .box(setup::ids::ReadyToInstall, QMessageBox::Yes)
        .progress(false)
        .page(102, {A::type(1000, disc2), A::click(1)})
        // The picker opens at the disc named in the field, and hands back a folder without "\".
        .page(102, {A::click(1047), A::expectText(1000, disc3), A::click(1)})
        .picker(disc3, disc2, "C:\\ Z:\\ ")
        .page(142, {A::click(1)})
        .page(140, {A::check(1040), A::click(1)});
    // Exit code 0 means a finished install; the cancelled runs in the other tests return 1.
    EXPECT_EQ(runSetup(*discs), 0);

    EXPECT_EQ(hostText(machine, "C:\\Apps\\Tool\\tool.exe"), tool);
    // Docs goes to the folder typed for it, not to a folder under ^SETUPPATH^.
    EXPECT_EQ(hostText(machine, "C:\\Manuals\\guide.txt"), guide);
    EXPECT_EQ(hostText(machine, "C:\\Apps\\Tool\\Help\\help.txt"), help);
    EXPECT_EQ(hostText(machine, "C:\\Apps\\Tool\\Extras\\extras.dat"), extras);
    // Samples was cleared in the Options dialog, so its file is never written.
    EXPECT_EQ(hostText(machine, "C:\\Apps\\Tool\\Samples\\sample.dat"), "<missing>");
    // Runtime has no line of its own on the page, yet it is still installed.
    EXPECT_EQ(hostText(machine, "C:\\Apps\\Tool\\Runtime\\runtime.dll"), runtime);
    platform::Registry registry(machine);
    auto path = registry.queryValue(platform::RegRoot::CurrentUser, "Software\\Maker\\Tool", "Path");
    ASSERT_TRUE(path);
    // The string value is stored with its terminating NUL: the 12 characters of C:\Apps\Tool plus
    // one NUL make 13 bytes.
    EXPECT_EQ(std::string(path->data.begin(), path->data.end()), std::string("C:\\Apps\\Tool\0", 13));
    // valueOr(false) makes a failed query count as a missing key.
    EXPECT_TRUE(registry.keyExists(platform::RegRoot::LocalMachine,
                                   "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool 1.0")
                    .valueOr(false));
}

// A nonzero size never shows as 0 K: everything from 1 to 1535 bytes shows as 1 K, and 1536 bytes
// rounds up to 2 K. 5<<32 bytes gives 20971520 K, which shows that no 32-bit cut-off happens.
TEST(ComponentPage, SizesInWholeUnitsOf1024Bytes) {
    struct Case {
        uint64_t bytes;
        const char* text;
    } cases[] = {{0, "0 K"}, {1, "1 K"}, {300, "1 K"}, {511, "1 K"}, {512, "1 K"}, {1535, "1 K"}, {1536, "2 K"},
                 {10 * 1024 * 1024, "10240 K"}, {uint64_t(5) << 32, "20971520 K"}};
    for (const auto& c : cases) EXPECT_EQ(setup::CComponentsPage::FormatSizeK(c.bytes), c.text) << c.bytes;
}

namespace {

// With no welcome, license, user, program-group or setup-type page, Setup opens at the folder page
// (139) and goes straight on to the component page (138). The four files here weigh 32 bytes,
// "program bytes" included, which shows as "1 K".
build::Product treeProduct(const fs::path& sources) {
    auto p = smallProduct(sources);
    p.showWelcome = p.showLicense = p.showUser = false;
    p.useProgramGroup = false;
    p.minimalOffered = p.normalOffered = false;  // Custom only: no setup-type page
    p.readmeMode = 0;
    p.components.push_back({.id = 4, .name = "Extras", .setupTypes = 1, .destination = "^SETUPPATH^\\Extras"});
    p.components.push_back({.id = 5, .parentId = 4, .name = "Samples", .setupTypes = 1,
                            .destination = "^SETUPPATH^\\Samples"});
    p.components.push_back({.id = 6, .name = "Runtime", .visible = false, .setupTypes = 1,
                            .destination = "^SETUPPATH^\\Runtime"});
    addFile(p, sources, 4, "extras.dat", "extras");
    addFile(p, sources, 5, "sample.dat", "sample");
    addFile(p, sources, 6, "runtime.dll", "runtime");
    return p;
}

}  // namespace

// The Options dialog opens twice. The first time, Samples is cleared and the dialog is cancelled
// with button 2, so Extras stays fully checked. The second time, Samples shows checked again, is
// cleared and confirmed, so Extras becomes partly checked. A click on that partial box then clears
// Extras and Samples, and neither is installed.
TEST(ComponentPage, OptionsCancelDropsChangesAndAnIndeterminateBoxClears) {
    testing_support::TempFolder sources("sources");
    auto discs = writeDiscs(treeProduct(sources.path()));
    SetupAnswerer answers("tree");
    answers.page(139, {A::click(1)})
        .page(138, {A::expectText(1034, "1 K"), A::selectLine("Extras"), A::click(1030),
                    A::expectLine("Extras", Qt::Checked), A::click(1030), A::expectLine("Extras", Qt::PartiallyChecked),
                    // A click on the indeterminate box clears Extras and everything below it.
                    A::toggleLine("Extras"), A::expectLine("Extras", Qt::Unchecked),
                    // The hidden components' line cannot become the current line, not even by the keyboard.
                    A::expectLine("Others", Qt::Checked, false),
                    A::custom([](QDialog* d) {
                        // The list is found by its object name "999". End must move the current
                        // line to the last line that can be chosen, passing over Others.
                        auto* list = d->findChild<QListWidget*>(QStringLiteral("999"));
                        list->setFocus();
                        QTest::keyClick(list, Qt::Key_End);
                        ASSERT_TRUE(list->currentItem());
                        EXPECT_FALSE(list->currentItem()->text().startsWith(QStringLiteral("Others")))
                            << list->currentItem()->text().toStdString();
                    }),
                    A::click(1)})
        .page(138, {A::toggleLine("Samples"), A::expectLine("Samples", Qt::Unchecked), A::click(2)})
        .page(138, {A::expectLine("Samples", Qt::Checked), A::toggleLine("Samples"), A::click(1)})
        .box(setup::ids::ReadyToInstall, QMessageBox::Yes)
        .progress(false)
        .page(140, {A::click(1)});
    // Only Main and the hidden Runtime are left to install after Extras was cleared.
    EXPECT_EQ(runSetup(*discs), 0);
    auto machine = openMachine();
    EXPECT_EQ(hostText(machine, "C:\\Program Files\\Tool\\tool.exe"), "program bytes");
    EXPECT_EQ(hostText(machine, "C:\\Program Files\\Tool\\Runtime\\runtime.dll"), "runtime");
    EXPECT_EQ(hostText(machine, "C:\\Program Files\\Tool\\Extras\\extras.dat"), "<missing>");
    EXPECT_EQ(hostText(machine, "C:\\Program Files\\Tool\\Samples\\sample.dat"), "<missing>");
}

// Main's folder is read again from the destination each time: after Back (1004) and a new path on
// page 139, selecting Main shows C:\Elsewhere, and the files go there.
TEST(ComponentPage, LookingAtAComponentDoesNotFixItsFolder) {
    testing_support::TempFolder sources("sources");
    auto discs = writeDiscs(treeProduct(sources.path()));
    SetupAnswerer answers("folder-follows-destination");
    answers.page(139, {A::click(1)})
        .page(138, {A::selectLine("Main"), A::expectText(1033, "C:\\Program Files\\Tool"), A::click(1004)})
        .page(139, {A::type(1035, "C:\\Elsewhere"), A::click(1)})
        .page(138, {A::selectLine("Main"), A::expectText(1033, "C:\\Elsewhere"), A::click(1)})
        .box(setup::ids::ReadyToInstall, QMessageBox::Yes)
        .progress(false)
        .page(140, {A::click(1)});
    EXPECT_EQ(runSetup(*discs), 0);
    EXPECT_EQ(hostText(openMachine(), "C:\\Elsewhere\\tool.exe"), "program bytes");
}

TEST(ComponentPage, SortedListsIgnoreCase) {
    application();
    QListWidget list;
    // Sorting is on before the items are added, so each addItem places its item by
    // CSortedListItem's comparison. A case-sensitive comparison would put Others and Zeta before
    // database.
    list.setSortingEnabled(true);
    for (const char* text : {"Zeta", "database", "Others", "tools", "Alpha"})
        list.addItem(new setup::CSortedListItem(QString::fromLatin1(text)));
    QStringList order;
    for (int i = 0; i < list.count(); ++i) order << list.item(i)->text();
    EXPECT_EQ(order.join(','), QStringLiteral("Alpha,database,Others,tools,Zeta"));
}
