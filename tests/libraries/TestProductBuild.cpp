// The build library: a product read from the project database, built below its "FileDestination",
// read back by Setup's reader and installed by its engine; a failed build is reported by name and
// never left marked as built.
#include "LibraryFixture.h"
#include "e2e/E2eSupport.h"
#include "installer/logic/SetupInfo.h"
#include "libraries/build/ProjectReader.h"
#include "libraries/build/nv_build.h"
#include "libraries/build/w_build_settings.h"
#include "platform/Registry.h"
#include "runtime/ui/Units.h"
#include "standard/register_standard.h"
#include "standard/w_mdi.h"
#include "support/WidgetChecks.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QMainWindow>
#include <QTest>

namespace {

using namespace library_test;
using testing_support::readFile;

const std::string Alpha = "Alpha 1.00.00 Empty";

// Where two files' bytes first differ, for a short message; "" when they are the same.
std::string difference(const fs::path& a, const fs::path& b) {
    const std::string x = readFile(a), y = readFile(b);
    if (x == y) return {};
    size_t i = 0;
    while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
    return a.filename().string() + " differs from byte " + std::to_string(i) + " on (sizes " +
           std::to_string(x.size()) + " and " + std::to_string(y.size()) + ")";
}

// Product 3, "Alpha", with a row in every table; product 1, "Beta", lies beside it.
class ProductBuildTest : public LibraryFixture {
protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const fs::path bin = fs::path(std::getenv("RUX_BUILD_DIR")) / "bin";
        ASSERT_EQ(settings().fnv_set_string("Redist", "Path", machine.windowsPath(bin)), 1);
        pakomo::register_build_library();

        contents = {{"alpha.exe", "MZ " + e2e::randomBytes(40000, 1)},
                    {"data.bin", e2e::randomBytes(300000, 2)},
                    {"readme.txt", std::string(5000, 'r')},
                    {"rux.dll", "shared " + e2e::randomBytes(700, 3)},
                    {"loose.txt", "in no component"},
                    {"empty.txt", ""}};
        for (const auto& [name, content] : contents) source("C:\\Sources\\Alpha\\" + name, content);
        source("C:\\Sources\\Beta\\beta.exe", "beta");

        std::vector<std::string> sql = {
            "INSERT INTO PRODUCT VALUES (1, 'Beta', '2.0', 0, 1, 0, 0, 'C:\\Beta', 'Empty')",
            "INSERT INTO PROGGRP VALUES (1, 1, 'Beta', '^SETUPPATH^', 0, 0, 1, 1, '', 0)",
            "INSERT INTO FILEGRP VALUES (1, 1, 'Beta', 1)",
            "INSERT INTO FILE VALUES (1, 1, 1, 'C:\\Sources\\Beta\\beta.exe', 0, 0, '', 0)",
            "INSERT INTO STRINGS VALUES (1, 1, 'BETA', 'beta')",
            // Blanks around char columns are not part of the texts.
            "INSERT INTO PRODUCT VALUES (3, ' Alpha ', '1.00.00', 1, 1, 0, 1, '^PROGRAMFILESDIR^\\Alpha', "
            "'Empty ')",
            "INSERT INTO STRINGS VALUES (2, 3, 'DOCS', '^SETUPPATH^\\Docs')",
            "INSERT INTO STRINGS VALUES (1, 3, 'MAKER', 'Maker Ltd')",
            "INSERT INTO PROGGRP VALUES (1, 3, 'Main', '^SETUPPATH^', 0, 0, 1, 3, 'The program itself.', 1)",
            "INSERT INTO PROGGRP VALUES (2, 3, 'Docs', '^DOCS^', 1, 1, 1, 1, 'Manuals', 0)",
            "INSERT INTO FILEGRP VALUES (1, 3, 'Program', 1)",
            "INSERT INTO FILEGRP VALUES (2, 3, 'Manuals', 2)",
            "INSERT INTO FILE VALUES (1, 3, 1, 'C:\\Sources\\Alpha\\alpha.exe', 0, 1, '^PRODUCTNAME^', 0)",
            "INSERT INTO FILE VALUES (2, 3, 1, 'C:\\Sources\\Alpha\\data.bin', 0, 0, '', 0)",
            "INSERT INTO FILE VALUES (3, 3, 2, 'C:\\Sources\\Alpha\\readme.txt', 1, 0, '', 0)",
            "INSERT INTO FILE VALUES (4, 3, 1, 'C:\\Sources\\Alpha\\rux.dll', 0, 0, NULL, 1)",
            "INSERT INTO FILE VALUES (6, 3, 2, 'C:\\Sources\\Alpha\\empty.txt', 0, 0, '', 0)",
            "INSERT INTO REGKEYS VALUES (1, 3, 1, 3, 'Software\\Maker\\Alpha', 'Path', '^SETUPPATH^', 1)",
            "INSERT INTO REGKEYS VALUES (2, 3, 1, 3, 'Software\\Maker\\Alpha', 'Count', '0x0000002A', 4)",
            "INSERT INTO REGKEYS VALUES (3, 3, 2, 2, 'Software\\Maker\\Alpha', 'Docs', '0a,1b', 3)",
        };
        for (auto& s : pageRows(1, "Beta's title")) sql.push_back(s);
        for (auto& s : pageRows(3)) sql.push_back(s);
        executeSql(sql);
        hold(3, Alpha);
        application().gi_prod_id = 3;
    }

    // The same product written by hand: what the database rows must become.
    build::Product expected() {
        build::Product p;
        p.name = "Alpha";
        p.version = "1.00.00";
        p.readmeOffered = p.normalOffered = p.customOffered = true;
        p.minimalOffered = false;
        p.defaultDestination = "^PROGRAMFILESDIR^\\Alpha";
        p.showWelcome = p.showLicense = p.showFinished = p.useProgramGroup = true;
        p.showUser = false;
        p.title = "Setup of ^PRODUCTNAME^";
        p.backgroundColour = 8421376;
        p.backgroundTexts = {
            {"Welcome to ^PRODUCTNAME^", 500, 700, 24, true, false, true, 16777215, "Arial"},
            {"Version ^PRODUCTVERSION^", 500, 1500, 12, false, true, false, 255, "Times New Roman"}};
        p.protectionWarning = true;
        p.licenseText = "You may use ^PRODUCTNAME^.\r\nNothing else.";
        p.userKey = "Maker\\^PRODUCTNAME^";
        p.userText = "Who are you?";
        p.finishedText = "All done.";
        p.offerRestart = true;
        p.restartNowText = "Restart now";
        p.restartLaterText = "Restart later";
        p.defaultGroup = "^PRODUCTNAME^";
        p.groupText = "Choose a group.";
        p.readmeMode = 2;
        p.readmeCheckText = "Show the readme file";
        p.progressText = "Installing ^PRODUCTNAME^ ...";
        p.showFileName = true;
        p.registryEntries = {{1, 3, "Software\\Maker\\Alpha", "Path", 1, "^SETUPPATH^"},
                             {1, 3, "Software\\Maker\\Alpha", "Count", 4, "0x0000002A"},
                             {2, 2, "Software\\Maker\\Alpha", "Docs", 3, "0a,1b"}};
        p.variables = {{"MAKER", "Maker Ltd"}, {"DOCS", "^SETUPPATH^\\Docs"}};
        p.components = {{.id = 1,
                         .parentId = 0,
                         .name = "Main",
                         .visible = true,
                         .setupTypes = 3,
                         .requiredId = 0,
                         .description = "The program itself.",
                         .destination = "^SETUPPATH^",
                         .folderChangeable = true},
                        {.id = 2,
                         .parentId = 1,
                         .name = "Docs",
                         .visible = true,
                         .setupTypes = 1,
                         .requiredId = 1,
                         .description = "Manuals",
                         .destination = "^DOCS^",
                         .folderChangeable = false}};
        auto file = [&](uint32_t component, const std::string& name) -> build::ProductFile& {
            p.files.push_back({.componentId = component,
                               .name = name,
                               .source = machine.hostPath("C:\\Sources\\Alpha\\" + name).value()});
            return p.files.back();
        };
        file(1, "alpha.exe").shortcut = true;
        p.files.back().linkText = "^PRODUCTNAME^";
        file(1, "data.bin");
        file(2, "readme.txt").readme = true;
        file(1, "rux.dll").shared = true;
        file(2, "empty.txt");
        return p;
    }

    // A file group and a registry entry of no component, which the build leaves out and lists.
    void addLooseParts() {
        executeSql({"INSERT INTO FILEGRP VALUES (3, 3, 'Loose', 0)",
                    "INSERT INTO FILE VALUES (5, 3, 3, 'C:\\Sources\\Alpha\\loose.txt', 0, 0, '', 0)",
                    "INSERT INTO REGKEYS VALUES (4, 3, 0, 3, 'Software\\Maker\\Orphan', 'X', 'x', 1)"});
    }

    int16_t build() {
        auto b = runtime::createByName("nv_build").as<pakomo::nv_build>();
        int16_t result = b->ii_result;
        runtime::destroy(b);
        return result;
    }

    // The program's frame, as it stands behind every build: without a window left open after a
    // build, the runtime would take the program for ended and show no more windows.
    runtime::Ref<pakomo::w_mdi> openFrame() {
        pakomo::register_standard();
        runtime::Ref<pakomo::w_mdi> frame = runtime::create<pakomo::w_mdi>();
        frame->open();
        core_test::settle();
        return frame;
    }

    // The build's settings window, when it comes: `fill` acts in it, then Build is pressed (Cancel
    // when `ok` is false).
    void answerSettings(std::function<void(pakomo::w_build_settings&)> fill, bool ok = true) {
        runtime::whenWindowOpen("w_build_settings", [fill, ok](runtime::Window& w) {
            auto& form = dynamic_cast<pakomo::w_build_settings&>(w);
            if (fill) fill(form);
            if (ok)
                form.cb_ok->click();
            else
                form.cb_cancel->click();
        });
    }
    void answerSettingsWithFolder(const fs::path& host) {
        const std::string folder = machine.windowsPath(host);
        answerSettings([folder](pakomo::w_build_settings& form) { form.sle_folder->setText(folder); });
    }

    fs::path productFolder() { return out.path() / Alpha; }
    void useDestination() { ASSERT_EQ(settings().fnv_set_filedest(machine.windowsPath(out.path())), 1); }

    testing_support::TempFolder out{"builds"};
    std::map<std::string, std::string> contents;
};

class ProductBuildOnEachSystem : public ProductBuildTest,
                                 public ::testing::WithParamInterface<testing_support::DatabaseSystem> {
protected:
    testing_support::DatabaseSystem databaseSystem() const override { return GetParam(); }
};

TEST_P(ProductBuildOnEachSystem, ReadFromTheDatabaseBuiltAndInstalledFileForFile) {
    addLooseParts();
    answerSettingsWithFolder(out.path());
    boxes.answer(1);
    EXPECT_EQ(build(), 1);

    // What belongs to no component was named before the build went on.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Build");
    EXPECT_NE(boxes.shown()[0].text.find("\nFile group \"Loose\" (1 file)\nRegistry entry "
                                         "HKEY_LOCAL_MACHINE\\Software\\Maker\\Orphan, value \"X\"\n"),
              std::string::npos)
        << boxes.shown()[0].text;

    // The empty destination was asked for in the settings window and stored as the machine's path.
    EXPECT_EQ(settings().fnv_get_filedest(""), machine.windowsPath(out.path()));
    EXPECT_EQ(settings().fnv_get_compiled(0), 1u);
    EXPECT_EQ(project->loaded, std::vector<int64_t>{3});
    // Where the program looks for the built installer.
    EXPECT_TRUE(runtime::fileExists(settings().fnv_get_filedest("") + "\\" + Alpha + "\\Disc1\\Setup.exe"));
    const fs::path disc1 = productFolder() / "Disc1";
    const fs::path bin = fs::path(std::getenv("RUX_BUILD_DIR")) / "bin";
    EXPECT_EQ(difference(disc1 / "Setup.exe", bin / "Setup"), "");
    EXPECT_EQ(difference(disc1 / "libruxdecompress.so", bin / "libruxdecompress.so"), "");

    // The wait window named each file as it was packed, in archive order, and closed again.
    EXPECT_EQ(waitLog().opens, 1);
    EXPECT_EQ(waitLog().closes, 1);
    EXPECT_EQ(waitLog().texts,
              (std::vector<std::string>{"Please wait a moment...", "Packing alpha.exe (1 of 5)",
                                        "Packing data.bin (2 of 5)", "Packing rux.dll (3 of 5)",
                                        "Packing readme.txt (4 of 5)", "Packing empty.txt (5 of 5)",
                                        "Please wait a moment..."}));
    // The setup files are those the writer makes of the hand-written product.
    const build::Product want = expected();
    e2e::Built direct(want);
    EXPECT_EQ(difference(disc1 / "SetupInfo.RUX", direct.disc(1) / "SetupInfo.RUX"), "");
    EXPECT_EQ(difference(disc1 / "Setup1.RUX", direct.disc(1) / "Setup1.RUX"), "");

    auto parsed = setup::ParseSetupInfo(testing_support::readBytes(disc1 / "SetupInfo.RUX"));
    ASSERT_TRUE(parsed.info.has_value()) << parsed.detail;
    EXPECT_EQ(parsed.info->header.productName, "Alpha");
    EXPECT_EQ(parsed.info->files.size(), 5u);  // the file of no component is left out
    EXPECT_EQ(parsed.info->registryEntries.size(), 3u);

    // Installed by Setup's engine: every file byte for byte at its component's folder.
    e2e::SetupRun run;
    ASSERT_TRUE(run.prepare(disc1));
    ASSERT_EQ(run.install(), setup::result::Complete);
    const std::map<std::string, std::string> installed = {
        {"alpha.exe", "C:\\Program Files\\Alpha\\alpha.exe"},
        {"data.bin", "C:\\Program Files\\Alpha\\data.bin"},
        {"rux.dll", "C:\\Program Files\\Alpha\\rux.dll"},
        {"readme.txt", "C:\\Program Files\\Alpha\\Docs\\readme.txt"},
        {"empty.txt", "C:\\Program Files\\Alpha\\Docs\\empty.txt"}};
    for (const auto& [name, path] : installed) {
        SCOPED_TRACE(path);
        auto host = machine.hostPath(path);
        ASSERT_TRUE(host && fs::exists(*host));
        EXPECT_EQ(readFile(*host), contents.at(name));
    }
    EXPECT_FALSE(fs::exists(machine.hostPath("C:\\Program Files\\Alpha\\loose.txt").value()));
    platform::Registry registry(machine);
    EXPECT_TRUE(registry.queryValue(platform::RegRoot::LocalMachine, "Software\\Maker\\Alpha", "Count").ok());
    EXPECT_FALSE(registry.queryValue(platform::RegRoot::LocalMachine, "Software\\Maker\\Orphan", "X").ok());
}

INSTANTIATE_DATABASE_TEST_SUITE_P(ProductBuildOnEachSystem);

}  // namespace

namespace {

TEST_F(ProductBuildTest, ACancelledFolderChoiceBuildsNothingAndStoresNothing) {
    answerSettings([](pakomo::w_build_settings& form) { form.sle_folder->setText("C:\\Builds"); }, false);
    EXPECT_EQ(build(), 0);
    EXPECT_EQ(settings().fnv_get_filedest(""), "");
    EXPECT_EQ(settings().fnv_get_sizetype(7), 7u) << "nothing was stored";
    EXPECT_EQ(settings().fnv_get_compiled(0), 0u);
    EXPECT_TRUE(fs::is_empty(out.path()));
}

// The settings window shows its texts whole, its controls side by side (a drop-down as high as
// its list stood over the rows below it) and each label's access key once; F1 in it opens the
// help's section on building.
TEST_F(ProductBuildTest, TheSettingsWindowShowsItsTextsWholeAndF1OpensItsHelp) {
    answerSettings(
        [](pakomo::w_build_settings& form) {
            QTest::keyClick(form.sle_folder->widget(), Qt::Key_F1);
            EXPECT_EQ(testing_support::clippedTexts(form.mainWidget()), std::vector<std::string>{});
            EXPECT_EQ(testing_support::accessKeyClashes(form.mainWidget()), std::vector<std::string>{});
            const std::vector<runtime::Control*> controls{
                form.st_folder.get(), form.sle_folder.get(), form.cb_browse.get(), form.st_size.get(),
                form.ddlb_size.get(),  form.st_custom.get(), form.sle_custom.get(), form.st_level.get(),
                form.ddlb_level.get(), form.cb_ok.get(),     form.cb_cancel.get()};
            for (size_t i = 0; i < controls.size(); ++i)
                for (size_t j = i + 1; j < controls.size(); ++j)
                    EXPECT_FALSE(controls[i]->widget()->geometry().intersects(controls[j]->widget()->geometry()))
                        << controls[i]->name() << " and " << controls[j]->name();
            // Alt and a label's letter go to its field.
            QApplication::setActiveWindow(form.widget());
            form.sle_folder->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::AltModifier);
            EXPECT_EQ(QApplication::focusWidget(), form.ddlb_level->widget());
        },
        false);
    EXPECT_EQ(build(), 0);
    const std::vector<runtime::HelpRequest> help = takeHelp();
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].command, runtime::HelpCommand::Topic);
    EXPECT_EQ(help[0].topic, 62);
}

// A paste too long for the disc folder or for a size of one's own says what the field kept, named
// by its label, as the project window's fields say it.
TEST_F(ProductBuildTest, APasteTooLongForASettingsFieldSaysWhatItKept) {
    const std::string folder = "C:\\Builds\\" + std::string(250, 'b');
    answerSettings(
        [&](pakomo::w_build_settings& form) {
            QApplication::setActiveWindow(form.widget());
            form.ddlb_size->selectItem(6);  // a size of one's own
            form.ddlb_size->trigger("selectionchanged", {6});
            ASSERT_TRUE(form.sle_custom->enabled());
            struct Case {
                runtime::SingleLineEdit* field;
                std::string pasted, kept, told;
            };
            for (const Case& c :
                 {Case{form.sle_folder.get(), folder, folder.substr(0, 254),
                       "The field \"Disc folder\" takes at most 254 characters: of the text pasted it kept \"" +
                           folder.substr(0, 254) + "\" and left out \"bbbbbb\"."},
                  Case{form.sle_custom.get(), "1457664 kilobytes", "1457664 ki",
                       "The field \"Kilobytes a disc\" takes at most 10 characters: of the text pasted it kept "
                       "\"1457664 ki\" and left out \"lobytes\"."}}) {
                c.field->setText("");
                c.field->setFocus();
                runtime::setClipboardText(c.pasted);
                boxes.answer(1);
                c.field->paste();
                core_test::settle();
                ASSERT_EQ(boxes.unansweredCount(), 0u);
                EXPECT_EQ(boxes.shown().back().title, "Build");
                EXPECT_EQ(boxes.shown().back().text, c.told);
                EXPECT_EQ(c.field->text(), c.kept);
            }
        },
        false);
    EXPECT_EQ(build(), 0);
}

// A destination already chosen is used without asking; "Sizetype" 1 splits the archives into
// discs of "Size" kilobytes.
TEST_F(ProductBuildTest, BuildSettingsGiveTheDiscSizeAndCompression) {
    useDestination();
    // Disc 1 holds Setup and its library besides some 250 kilobytes, less than the product's.
    const fs::path bin = fs::path(std::getenv("RUX_BUILD_DIR")) / "bin";
    const uint32_t kilobytes = static_cast<uint32_t>(
        (fs::file_size(bin / "Setup") + fs::file_size(bin / "libruxdecompress.so")) / 1024 + 250);
    ASSERT_EQ(settings().fnv_set_sizetype(1), 1);
    ASSERT_EQ(settings().fnv_set_size(kilobytes), 1);
    ASSERT_EQ(settings().fnv_set_compression_level(19), 1);
    boxes.answer(1);  // Yes: the stored folder
    EXPECT_EQ(build(), 1);
    EXPECT_EQ(settings().fnv_get_compiled(0), 1u);
    for (int disc : {1, 2}) {
        const fs::path folder = productFolder() / ("Disc" + std::to_string(disc));
        EXPECT_TRUE(fs::exists(folder / ("Setup" + std::to_string(disc) + ".RUX"))) << disc;
        EXPECT_LE(fs::file_size(folder / ("Setup" + std::to_string(disc) + ".RUX")), kilobytes * 1024u);
    }
}

// The settings window takes the folder typed with its drive, the disc size and the compression
// level: what it refuses it says, what it takes reaches the build (discs of that size) and is kept,
// named in the question before the next build and shown again when the publisher changes it.
TEST_F(ProductBuildTest, TheSettingsWindowSetsTheDiscSizeAndCompressionForThisAndLaterBuilds) {
    runtime::Ref<pakomo::w_mdi> frame = openFrame();
    const fs::path bin = fs::path(std::getenv("RUX_BUILD_DIR")) / "bin";
    const uint32_t least =
        static_cast<uint32_t>((fs::file_size(bin / "Setup") + fs::file_size(bin / "libruxdecompress.so")) / 1024);
    const uint32_t kilobytes = least + 250;
    const std::string folder = machine.windowsPath(out.path());
    std::vector<std::string> refused;
    answerSettings([&](pakomo::w_build_settings& form) {
        EXPECT_EQ(form.ddlb_size->text(), "One disc of any size");
        EXPECT_EQ(form.ddlb_level->text(), "3 (usual)");
        EXPECT_FALSE(form.sle_custom->enabled());
        struct Case {
            std::string folder, size;
        };
        for (const Case& c : {Case{"Builds", "1"}, Case{folder, std::to_string(least)}, Case{folder, "7k"}}) {
            form.sle_folder->setText(c.folder);
            form.ddlb_size->selectItem("A size of my own");
            form.ddlb_size->trigger("selectionchanged", {6});
            EXPECT_TRUE(form.sle_custom->enabled());
            form.sle_custom->setText(c.size);
            boxes.answer(1);
            form.trigger("ue_ok");  // as OK does, at once
            ASSERT_EQ(boxes.unansweredCount(), 0u) << c.folder << " " << c.size;
            refused.push_back(boxes.shown().back().text);
            EXPECT_TRUE(form.isOpen());
        }
        form.sle_custom->setText(std::to_string(kilobytes));
        form.ddlb_level->selectItem(19);
    });
    EXPECT_EQ(build(), 1);
    ASSERT_EQ(refused.size(), 3u);
    EXPECT_EQ(refused[0], "The disc folder \"Builds\" is not a whole path. Type it with its drive, for example C:\\Builds.");
    EXPECT_NE(refused[1].find("A disc of " + std::to_string(least) + " kilobytes cannot hold Setup"), std::string::npos)
        << refused[1];
    EXPECT_NE(refused[2].find("as a number of kilobytes"), std::string::npos) << refused[2];
    EXPECT_EQ(settings().fnv_get_filedest(""), folder);
    EXPECT_EQ(settings().fnv_get_sizetype(0), 1u);
    EXPECT_EQ(settings().fnv_get_size(0), kilobytes);
    EXPECT_EQ(settings().fnv_get_compression_level(0), 19u);
    for (int disc : {1, 2}) {
        const fs::path archive = productFolder() / ("Disc" + std::to_string(disc)) / ("Setup" + std::to_string(disc) + ".RUX");
        ASSERT_TRUE(fs::exists(archive)) << disc;
        EXPECT_LE(fs::file_size(archive), uint64_t{kilobytes} * 1024u);
    }

    // The next build names them; No shows them again, and a 700 MB CD is chosen instead.
    const size_t asked = boxes.shown().size();
    boxes.answer(2);
    answerSettings([&](pakomo::w_build_settings& form) {
        EXPECT_EQ(form.sle_folder->text(), folder);
        EXPECT_EQ(form.ddlb_size->text(), "A size of my own");
        EXPECT_EQ(form.sle_custom->text(), std::to_string(kilobytes));
        EXPECT_EQ(form.ddlb_level->selectedIndex(), 19);
        form.ddlb_size->selectItem("700 MB CD");
        form.ddlb_size->trigger("selectionchanged", {4});
    });
    EXPECT_EQ(build(), 1);
    EXPECT_NE(boxes.shown()[asked].text.find("Disc size: discs of " + std::to_string(kilobytes) +
                                              " kilobytes. Compression level: 19."),
              std::string::npos)
        << boxes.shown()[asked].text;
    EXPECT_EQ(settings().fnv_get_size(0), 720000u);
    EXPECT_FALSE(fs::exists(productFolder() / "Disc2")) << "one CD holds it all";
    boxes.answer(3);
    EXPECT_EQ(build(), 0);
    EXPECT_NE(boxes.shown().back().text.find("Disc size: discs of a 700 MB CD."), std::string::npos)
        << boxes.shown().back().text;
    frame->close();
}

// What Setup would fail on half way is refused before the settings are asked and anything is
// written, naming the component; a reference to no variable is named, and the publisher chooses.
TEST_F(ProductBuildTest, WhatSetupWouldFailOnIsRefusedAndUnknownReferencesAreAsked) {
    struct Case {
        const char* folder;
        std::string says;
    };
    for (const Case& c :
         {Case{"Samples", "Component \"Docs\": its folder \"Samples\" is not a whole path"},
          Case{"^NOSUCHDIR^\\Docs", "Component \"Docs\": its folder \"^NOSUCHDIR^\\Docs\" names ^NOSUCHDIR^, which is "
                                    "no string variable of the product (or one left empty)"},
          Case{"^MAKER^\\Docs", "(it comes to \"Maker Ltd\\Docs\")"}}) {
        SCOPED_TRACE(c.folder);
        executeSql({std::string("UPDATE PROGGRP SET INSTALLPTH = '") + c.folder + "' WHERE PRODID = 3 AND ID = 2"});
        boxes.answer(1);
        EXPECT_EQ(build(), -1);
        EXPECT_EQ(boxes.shown().back().icon, runtime::MessageIcon::StopSign);
        EXPECT_NE(boxes.shown().back().text.find(c.says), std::string::npos) << boxes.shown().back().text;
        EXPECT_TRUE(fs::is_empty(out.path()));
        EXPECT_EQ(settings().fnv_get_filedest(""), "") << "no settings were asked";
    }
    executeSql({"UPDATE PROGGRP SET INSTALLPTH = '^DOCS^' WHERE PRODID = 3 AND ID = 2",
                "UPDATE REGKEYS SET REGDATA = '^NOSUCHVAR^' WHERE PRODID = 3 AND ID = 1"});
    useDestination();
    boxes.answer(2);  // No: stop
    EXPECT_EQ(build(), 0);
    const runtime::MessageBoxRequest& asked = boxes.shown().back();
    EXPECT_EQ(asked.buttons, runtime::MessageButtons::YesNo);
    EXPECT_EQ(asked.defaultButton, 2);
    EXPECT_NE(asked.text.find("\nRegistry entry 1 (key \"Software\\Maker\\Alpha\"), its data: ^NOSUCHVAR^\n"),
              std::string::npos)
        << asked.text;
    EXPECT_TRUE(fs::is_empty(out.path()));
    boxes.answer(1);  // Yes: build all the same
    boxes.answer(1);  // Yes: the stored settings
    EXPECT_EQ(build(), 1);
}

// A string variable whose value leads back to itself is named before anything is written, as one
// that does not exist is: Setup would show "<Circular reference!>" in its place. No stops the
// build; Yes builds all the same.
TEST_F(ProductBuildTest, AVariableThatLeadsBackToItselfIsAskedAboutBeforeTheBuild) {
    executeSql({"INSERT INTO STRINGS VALUES (3, 3, 'LOOP', 'a^LOOP^b')",
                "UPDATE WMAIN SET TITLE = 'Setup of ^LOOP^' WHERE PRODID = 3"});
    useDestination();
    boxes.answer(2);  // No: stop
    EXPECT_EQ(build(), 0);
    const runtime::MessageBoxRequest& asked = boxes.shown().back();
    EXPECT_EQ(asked.buttons, runtime::MessageButtons::YesNo);
    EXPECT_EQ(asked.defaultButton, 2);
    EXPECT_EQ(asked.text, "These string variables of \"" + Alpha +
                              "\" lead back to themselves; Setup would show \"<Circular reference!>\" in their "
                              "place:\n\nString variable \"LOOP\": a^LOOP^b\n\nBuild all the same?");
    EXPECT_TRUE(fs::is_empty(out.path()));
    boxes.answer(1);  // Yes: build all the same
    boxes.answer(1);  // Yes: the stored settings
    EXPECT_EQ(build(), 1);
}

// A reference to no variable is named in the field where it stands: in the product's destination
// folder, not in the folders of the components that use it.
TEST_F(ProductBuildTest, AnUnknownVariableIsNamedInTheFieldWhereItStands) {
    useDestination();
    executeSql({"UPDATE PRODUCT SET BASEPATH = '^NOPE^\\Alpha' WHERE ID = 3"});
    boxes.answer(1);
    EXPECT_EQ(build(), -1);
    EXPECT_EQ(boxes.shown().back().text,
              "\"" + Alpha + "\" cannot be built.\n\nThe product's destination folder \"^NOPE^\\Alpha\" names "
              "^NOPE^, which is no string variable of the product (or one left empty): Setup could not tell where "
              "to install it");
    // Brought into a text by a variable, it is asked about as the variable's, where it is mended.
    executeSql({"UPDATE PRODUCT SET BASEPATH = '^PROGRAMFILESDIR^\\Alpha' WHERE ID = 3",
                "INSERT INTO STRINGS VALUES (3, 3, 'VENDOR', '^NOPE^')",
                "UPDATE WMAIN SET TITLE = 'Setup of ^VENDOR^' WHERE PRODID = 3"});
    boxes.answer(2);
    EXPECT_EQ(build(), 0);
    const std::string asked = boxes.shown().back().text;
    EXPECT_NE(asked.find("\nString variable \"VENDOR\": ^NOPE^\n"), std::string::npos) << asked;
    EXPECT_EQ(asked.find("window title"), std::string::npos) << asked;
    EXPECT_TRUE(fs::is_empty(out.path()));
}

// A disc folder where nothing can be written is refused where it is typed and by the build, as
// the publisher typed it and with what keeps the discs from it; the folders made to find out are
// gone again.
TEST_F(ProductBuildTest, ADiscFolderThatCannotBeWrittenIsNamedAsTypedWithTheReason) {
    testing_support::writeFile(out.path() / "a file", "x");
    const std::string file = machine.windowsPath(out.path() / "a file");
    std::vector<std::string> refused;
    answerSettings(
        [&](pakomo::w_build_settings& form) {
            for (const std::string& folder : {std::string("Z:\\proc\\Builds"), file + "\\Builds"}) {
                form.sle_folder->setText(folder);
                boxes.answer(1);
                form.trigger("ue_ok");
                ASSERT_EQ(boxes.unansweredCount(), 0u);
                refused.push_back(boxes.shown().back().text);
                EXPECT_TRUE(form.isOpen());
            }
        },
        false);
    EXPECT_EQ(build(), 0);
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0], "The disc folder Z:\\proc\\Builds cannot be used: no folder can be made in Z:\\proc. Access "
                          "is denied.");
    EXPECT_EQ(refused[1], "The disc folder " + file + "\\Builds cannot be used: " + file + " is a file, not a folder.");
    // Stored before, the folder is refused by the build in the same words, nothing made.
    ASSERT_EQ(settings().fnv_set_filedest("Z:\\proc\\Builds"), 1);
    boxes.answer(1);  // Yes: the stored folder
    boxes.answer(1);
    EXPECT_EQ(build(), -1);
    EXPECT_EQ(boxes.shown().back().text, "\"" + Alpha + "\" cannot be built.\n\nThe discs cannot be written to "
                                         "Z:\\proc\\Builds\\" + Alpha + ": no folder can be made in Z:\\proc. "
                                         "Access is denied.");
    ASSERT_EQ(settings().fnv_set_filedest(machine.windowsPath(out.path()) + "\\New\\Discs"), 1);
    boxes.answer(1);
    EXPECT_EQ(build(), 1);
    EXPECT_TRUE(fs::exists(out.path() / "New" / "Discs" / Alpha / "Disc1" / "Setup.exe"));
}

// A stored folder is named before each build: Yes builds there, No chooses another, which is
// then kept, and Cancel (or a cancelled choice) builds nothing and leaves a built product so.
TEST_F(ProductBuildTest, TheStoredFolderIsNamedAndAnotherCanBeChosen) {
    runtime::Ref<pakomo::w_mdi> frame = openFrame();
    useDestination();
    boxes.answer(1);
    ASSERT_EQ(build(), 1);
    const std::string first = machine.windowsPath(out.path());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].buttons, runtime::MessageButtons::YesNoCancel);
    EXPECT_NE(boxes.shown()[0].text.find(first + "\\" + Alpha), std::string::npos) << boxes.shown()[0].text;

    runtime::ScriptedFileDialog dialog;
    struct Case {
        const char* name;
        std::vector<int> answers;
        bool changes;  // the settings window is shown and cancelled
    };
    for (const Case& c : {Case{"Cancel", {3}, false}, Case{"No, then Cancel", {2}, true}}) {
        SCOPED_TRACE(c.name);
        for (int a : c.answers) boxes.answer(a);
        bool shown = false;
        if (c.changes) answerSettings([&shown](pakomo::w_build_settings&) { shown = true; }, false);
        EXPECT_EQ(build(), 0);
        EXPECT_EQ(shown, c.changes);
        EXPECT_EQ(settings().fnv_get_filedest(""), first);
        EXPECT_EQ(settings().fnv_get_compiled(0), 1u);
    }

    // No, then another folder chosen with Browse...
    testing_support::TempFolder other{"other-builds"};
    boxes.answer(2);
    dialog.answer({.result = 1, .folder = other.path().string()});
    answerSettings([](pakomo::w_build_settings& form) { form.cb_browse->click(); });
    EXPECT_EQ(build(), 1);
    const std::vector<runtime::FileOpenRequest> asked = dialog.take();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].folderOnly);
    EXPECT_EQ(asked[0].folder, first);  // it opens on the folder used so far
    EXPECT_EQ(settings().fnv_get_filedest(""), machine.windowsPath(other.path()));
    EXPECT_TRUE(fs::exists(other.path() / Alpha / "Disc1" / "Setup.exe"));
    EXPECT_EQ(settings().fnv_get_compiled(0), 1u);
    frame->close();
}

class BuildFailure;
struct FailureCase {
    const char* name;
    std::function<void(BuildFailure&)> breakIt;
    std::vector<std::string> says;  // parts of the message
    bool foundOnReading = false;  // refused before the build's settings are named
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class BuildFailure : public ProductBuildTest, public ::testing::WithParamInterface<FailureCase> {
public:
    void execute(const std::string& sql) { executeSql({sql}); }
    void removeSource(const std::string& path) { fs::remove(machine.hostPath(path).value()); }
    void addSource(const std::string& path) { source(path, "another"); }
    pakomo::nv_registry_create_setup& productSettings() { return settings(); }
};

// After a good build, the product is changed so that it cannot be built: the message names what
// is wrong, and the product no longer counts as built.
TEST_P(BuildFailure, IsReportedByNameAndLeavesTheProductNotBuilt) {
    useDestination();
    boxes.answer(1);
    ASSERT_EQ(build(), 1);
    ASSERT_EQ(settings().fnv_get_compiled(0), 1u);

    GetParam().breakIt(*this);
    const size_t before = boxes.shown().size();
    if (!GetParam().foundOnReading) boxes.answer(1);  // Yes: the stored folder
    boxes.answer(1);
    EXPECT_EQ(build(), -1);
    // The folder question, unless the fault was found first, and one message.
    ASSERT_EQ(boxes.shown().size(), before + (GetParam().foundOnReading ? 1 : 2));
    if (!GetParam().foundOnReading) {
        EXPECT_EQ(boxes.shown()[before].buttons, runtime::MessageButtons::YesNoCancel);
    }
    const runtime::MessageBoxRequest& said = boxes.shown().back();
    EXPECT_EQ(said.title, "Build");
    EXPECT_EQ(said.icon, runtime::MessageIcon::StopSign);
    for (const std::string& part : GetParam().says)
        EXPECT_NE(said.text.find(part), std::string::npos) << part << " not in: " << said.text;
    EXPECT_EQ(settings().fnv_get_compiled(0), 0u);
    EXPECT_EQ(waitLog().opens, waitLog().closes);
}

INSTANTIATE_TEST_SUITE_P(
    Build, BuildFailure,
    ::testing::Values(
        FailureCase{"missing source file",
                    [](BuildFailure& t) { t.removeSource("C:\\Sources\\Alpha\\data.bin"); },
                    {"\"C:\\Sources\\Alpha\\data.bin\" of the file group \"Program\" (component \"Main\")",
                     "does not exist"},
                    true},
        FailureCase{"title too long for its field",
                    [](BuildFailure& t) {
                        t.execute("UPDATE WMAIN SET TITLE = '" + std::string(65, 'T') + "' WHERE PRODID = 3");
                    },
                    {"window title", "65 characters", "at most 64"},
                    true},
        FailureCase{"shortcut text too long for its field",
                    [](BuildFailure& t) {
                        t.execute("UPDATE FILE SET LINKTEXT = '" + std::string(65, 'L') +
                                  "' WHERE PRODID = 3 AND ID = 1");
                    },
                    {"alpha.exe", "shortcut text", "at most 64"},
                    true},
        FailureCase{"file group of a component that is gone",
                    [](BuildFailure& t) {
                        t.execute("UPDATE FILEGRP SET PROGGRPID = 9 WHERE PRODID = 3 AND ID = 2");
                    },
                    {"C:\\Sources\\Alpha\\readme.txt", "\"Manuals\"", "component that does not exist"},
                    true},
        FailureCase{"two files of one component with the same name",
                    [](BuildFailure& t) {
                        t.addSource("C:\\Sources\\Beta\\DATA.BIN");
                        t.execute(
                            "INSERT INTO FILE VALUES (7, 3, 1, 'C:\\Sources\\Beta\\DATA.BIN', 0, 0, '', 0)");
                    },
                    {"\"C:\\Sources\\Alpha\\data.bin\" and \"C:\\Sources\\Beta\\DATA.BIN\"", "\"Main\""},
                    true},
        FailureCase{"registry key that a variable brings to its root",
                    [](BuildFailure& t) {
                        t.execute("INSERT INTO STRINGS VALUES (3, 3, 'UP', 'Software\\..')");
                        t.execute("UPDATE REGKEYS SET REGKEY = '^UP^' WHERE PRODID = 3 AND ID = 2");
                    },
                    {"Registry entry 2 of component \"Main\"", "key \"^UP^\"", "string variable \"UP\"",
                     "resolves to the root key itself"},
                    true},
        FailureCase{"user key that a variable brings above its root",
                    [](BuildFailure& t) {
                        t.execute("INSERT INTO STRINGS VALUES (3, 3, 'UP', '..\\..\\..\\Evil')");
                        t.execute("UPDATE WUSER SET REGKEY = 'Maker\\^UP^' WHERE PRODID = 3");
                    },
                    {"The user information key \"Maker\\^UP^\"", "\"Software\\Maker\\..\\..\\..\\Evil\"",
                     "string variable \"UP\"", "climb above the root key"},
                    true},
        FailureCase{"compression level out of range",
                    [](BuildFailure& t) { t.productSettings().fnv_set_compression_level(20); },
                    {"CompressionLevel", "20"}},
        FailureCase{"discs too small for the setup files",
                    [](BuildFailure& t) {
                        t.productSettings().fnv_set_sizetype(1);
                        t.productSettings().fnv_set_size(1);
                    },
                    {"1024 bytes"}}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// A label that would lead out of the destination folder names no folder.
TEST_F(ProductBuildTest, AFullNameThatCannotNameAFolderIsRefused) {
    useDestination();
    executeSql({"UPDATE PRODUCT SET LABEL = '..\\..\\Windows' WHERE ID = 3"});
    hold(3, "Alpha 1.00.00 ..\\..\\Windows");
    boxes.answer(1);
    EXPECT_EQ(build(), -1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find("The field \"Label\" holds the character \"\\\""), std::string::npos)
        << boxes.shown()[0].text;
    EXPECT_TRUE(fs::is_empty(out.path()));
}

}  // namespace

namespace {

// A file whose name is longer than the wait window's line is shown with the start and end of its
// name, the middle left out, and its count whole: the line fits the window.
TEST_F(ProductBuildTest, AFileNameTooLongForTheWaitWindowLosesItsMiddle) {
    const std::string name = "Accounting-Suite-Professional-Edition-Northern-Region-Customers-2026-data.bin";
    source("C:\\Sources\\Alpha\\" + name, "long");
    executeSql({"UPDATE FILE SET PATH = 'C:\\Sources\\Alpha\\" + name + "' WHERE PRODID = 3 AND ID = 2"});
    useDestination();
    boxes.answer(1);
    EXPECT_EQ(build(), 1);
    std::string shown;
    for (const std::string& t : waitLog().texts)
        if (t.find("(2 of 5)") != std::string::npos) shown = t;
    const QString line = QString::fromStdString(shown);
    EXPECT_TRUE(line.startsWith("Packing Acc") && line.endsWith("data.bin (2 of 5)") && line.contains(QChar(0x2026)))
        << shown;
    QFont font("MS Sans Serif");
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(10);
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(line), runtime::units::toPixelsX(1074)) << shown;
}

// When the project service cannot hold the product to build, the settings it would reach are
// another product's: nothing is built and those settings stay as they are.
TEST_F(ProductBuildTest, AnotherProductsSettingsAreNeverTouched) {
    hold(1, "Beta 2.0 Empty");
    ASSERT_EQ(settings().fnv_set_compiled(1), 1);
    project->names.erase(3);
    boxes.answer(1);
    EXPECT_EQ(build(), -1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find("\"Alpha 1.00.00 Empty\" cannot be reached"), std::string::npos)
        << boxes.shown()[0].text;
    hold(1, "Beta 2.0 Empty");
    EXPECT_EQ(settings().fnv_get_compiled(0), 1u);
    EXPECT_EQ(settings().fnv_get_filedest(""), "");
    EXPECT_TRUE(fs::is_empty(out.path()));
}

}  // namespace

namespace {

// With the program's own wait window the build shows its progress there and closes it again.
TEST_F(ProductBuildTest, TheProgramsWaitWindowOpensAndClosesAroundTheBuild) {
    pakomo::register_standard();
    useDestination();
    boxes.answer(1);
    EXPECT_EQ(build(), 1);
    EXPECT_EQ(settings().fnv_get_compiled(0), 1u);
    EXPECT_FALSE(application().w_moment_aub.isValid());
    EXPECT_EQ(application().wait_open_count, 0);
    EXPECT_TRUE(runtime::Window::openWindows().empty());
    EXPECT_EQ(waitLog().opens, 0);  // it was the program's window, not the test's
}

}  // namespace

namespace {

// The outcome stays in the frame's status bar: where the discs are, or why nothing was built.
TEST_F(ProductBuildTest, TheFramesStatusBarTellsTheOutcome) {
    pakomo::register_standard();
    runtime::Ref<pakomo::w_mdi> frame = runtime::create<pakomo::w_mdi>();
    frame->open();
    core_test::settle();
    ASSERT_EQ(application().g_w_frame.get(), frame.get());
    answerSettings(nullptr, false);
    EXPECT_EQ(build(), 0);
    EXPECT_EQ(frame->statusText(), "Not built: no folder was chosen for the discs of " + Alpha + ".");

    useDestination();
    ASSERT_EQ(settings().fnv_set_compression_level(20), 1);
    boxes.answer(1);
    boxes.answer(1);
    EXPECT_EQ(build(), -1);
    EXPECT_NE(frame->statusText().find("Not built: \"" + Alpha + "\" cannot be built. The compression level"),
              std::string::npos)
        << frame->statusText();

    ASSERT_EQ(settings().fnv_set_compression_level(3), 1);
    boxes.answer(1);
    EXPECT_EQ(build(), 1);
    EXPECT_EQ(frame->statusText(), "\"" + Alpha + "\" is built: its discs are in " +
                                       machine.windowsPath(out.path()) + "\\" + Alpha + ".");
    frame->close();
}

}  // namespace
