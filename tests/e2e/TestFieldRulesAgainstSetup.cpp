// The authoring side's field rules held against Setup, which shares none of their code: a value a
// field refuses where it is typed is one that Setup's reader refuses as a damaged setup, or that
// Setup's run fails on; a value a field takes, Setup takes.
#include <functional>

#include "E2eSupport.h"
#include "installer/logic/SetupInfo.h"
#include "libraries/build/FieldRules.h"
#include "libraries/build/ProductReferences.h"
#include "uninstaller/MachineSnapshot.h"

using namespace e2e;
using pakomo::Field;

namespace {

struct Place {
    const char* name;
    Field field;
    std::function<void(build::Product&, const std::string&)> put;
};

build::Product product(Sources& sources) {
    build::Product p;
    p.name = "Rules";
    p.version = "1";
    p.defaultDestination = "C:\\Program Files\\Rules";
    p.useProgramGroup = true;
    p.defaultGroup = "Rules";
    p.components = {{.id = 1, .name = "Main", .destination = "^SETUPPATH^"}};
    p.files = {{.componentId = 1,
                .name = "tool.exe",
                .shortcut = true,
                .linkText = "Rules",
                .source = sources.add("tool.exe", "tool")}};
    return p;
}

// Every character and name Windows refuses, and names it holds, in each place Setup's reader
// looks at: the rule of the field where it is typed and the reader agree on each.
TEST(FieldRulesAgainstSetup, WhatAFieldRefusesSetupsReaderRefusesAndWhatItTakesTheReaderTakes) {
    Sources sources;
    const build::Product good = product(sources);
    const Built built(good);
    ASSERT_TRUE(built.result.ok());
    std::vector<std::string> names = {
        "Tools",  "Caf\xE9 & Co", "a.b",  "a<b",   "a>b",       "a:b", "a\"b",    "a|b",      "a?b",
        "a*b",    "a\x01",        "a\tb", "name.", "name ",     "CON", "con.txt", "Nul .log", "COM1",
        "LPT9.x", "COM\xB9",      "COM0", "LPT",   "AUXILIARY", ".",   "..",      "^NAME^"};
    names.push_back(std::string(255, 'n'));
    std::vector<std::string> paths = {"a\\b", "a/b", "a\\\\b", "\\a", "a\\", "a\\..\\b", "a\\.\\b", "a\\CON"};
    const Place places[] = {
        {"destination", Field::DefaultDestination,
         [](build::Product& p, const std::string& v) { p.defaultDestination = "C:\\" + v; }},
        {"component folder", Field::ComponentFolder,
         [](build::Product& p, const std::string& v) { p.components[0].destination = "^SETUPPATH^\\" + v; }},
        {"default group", Field::DefaultGroup,
         [](build::Product& p, const std::string& v) { p.defaultGroup = v; }},
        {"shortcut text", Field::ShortcutText,
         [](build::Product& p, const std::string& v) { p.files[0].linkText = v; }},
    };
    int refused = 0, taken = 0;
    for (const Place& place : places) {
        for (std::vector<std::string>* list : {&names, &paths}) {
            for (const std::string& value : *list) {
                build::Product p = good;
                place.put(p, value);
                const std::string typed = place.field == Field::DefaultDestination ? p.defaultDestination
                                          : place.field == Field::ComponentFolder
                                              ? p.components[0].destination
                                              : value;
                if (typed.size() > pakomo::field_rule(place.field).most) continue;  // its field takes no more
                SCOPED_TRACE(std::string(place.name) + ": " + typed);
                const std::string rule = pakomo::field_problem(place.field, typed);
                const setup::SetupInfoParse read = setup::ParseSetupInfo(
                    build::encodeSetupInfo(p, built.result.components, built.result.files));
                EXPECT_EQ(rule.empty(), read.info.has_value())
                    << "the field says: " << rule << "\nSetup says: " << read.detail;
                ++(rule.empty() ? taken : refused);
            }
        }
    }
    // Both kinds are met in every place.
    EXPECT_GT(refused, 60);
    EXPECT_GT(taken, 20);
}

// What Setup's reader lets pass but its run fails on: a folder on another drive than C:, and a
// folder whose files would have paths longer than Windows takes. The field or the build refuses
// them; Setup, given them all the same, stops with the system's message and leaves nothing.
TEST(FieldRulesAgainstSetup, WhatSetupsRunFailsOnIsRefusedBeforeAndWhatItInstallsIsTaken) {
    Sources sources;
    const std::string file = std::string(15, 'f');
    struct Case {
        std::string folder;
        std::string fileName;
        std::string setupSays;  // the caption of Setup's system error box; "" when it installs
    };
    const std::string folder243 = "C:\\" + std::string(240, 'x');  // 243 characters
    const std::vector<Case> cases = {
        // 243 + 1 + 15 = 259: the longest path Setup writes.
        {folder243, file, ""},
        {folder243, file + "g", folder243 + "\\" + file + "g"},
        {"D:\\Rules", file, "D:\\Rules"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + "\\" + c.fileName);
        build::Product p = product(sources);
        p.components[0].destination = c.folder;
        p.files[0].name = c.fileName;
        p.files[0].source = sources.add(c.fileName, "content");
        const build::ProductReferences references(p);
        const std::string rule =
            pakomo::field_problem(Field::ComponentFolder, c.folder) + references.folderWhy(p.components[0]);
        EXPECT_EQ(rule.empty(), c.setupSays.empty()) << rule;

        // Built as the writer builds a product it takes, then given the folder as it stands.
        build::Product placed = p;
        placed.components[0].destination = "C:\\Rules";
        const Built built(placed);
        const std::vector<uint8_t> info =
            build::encodeSetupInfo(p, built.result.components, built.result.files);
        testing_support::writeFile(built.disc(1) / "SetupInfo.RUX", std::string(info.begin(), info.end()));
        SetupRun run;
        const auto before = testing_support::snapshotMachine(run.machine);
        run.ready();
        ASSERT_TRUE(run.prepare(built.disc(1)));
        if (c.setupSays.empty()) {
            EXPECT_EQ(run.install(), setup::result::Complete);
            const auto installed = run.machine.hostPath(c.folder + "\\" + c.fileName);
            EXPECT_TRUE(installed && fs::exists(*installed));
            continue;
        }
        run.ui.systemError(c.setupSays);
        EXPECT_NE(run.install(), setup::result::Complete);
        const auto after = testing_support::snapshotMachine(run.machine);
        EXPECT_EQ(testing_support::differences(before.files, after.files), std::vector<std::string>{});
    }
}

}  // namespace
