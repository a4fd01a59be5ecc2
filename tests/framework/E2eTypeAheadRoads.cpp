// Keys typed ahead, on every road a key can take: each road's keys are typed once slowly, each
// after the last has done its work, and once while the program is stopped (SIGSTOP), all at
// once, as they wait for a busy program; what they leave behind must be the same. The roads: a
// button's access key followed by text (Save, Close, the wizard's Next), a modal box opened by a
// key followed by keys for it (About, the question before a close), Help's contents followed by
// keys, the Menu key between other keys in a grid and in the tree, a click into another window
// after a window opened, the menu bar's items chosen by their letters (a sheet brought forward,
// the sheets arranged, the wizard opened), the chooser opening a product by Return, the tabs
// switched by their keys, a name edited in the tree, a dialog opened from a context menu, the
// registry grid's drop-downs, and a cell's refusal answered by Return. Then, on a processor
// shared with busy loops, rows added by Shift+F10 in the string and registry grids, every
// character in its cell, and a box opened and closed by keys typed right after each other; and
// the keyboard's menu in a dialog's text field and in the registry grid's texts.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <QPoint>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/AuthoringProcess.h"
#include "setup/ProcessDriver.h"

namespace {

namespace fs = std::filesystem;
using Steps = std::vector<std::string>;

// The example product's name field on the project window's first tab, near its end.
const QPoint NameField(360, 95);

class TypeAheadRoads : public e2e_test::AuthoringProcess {
protected:
    TypeAheadRoads() { artefacts = "type-ahead-roads"; }

    void SetUp() override {
        AuthoringProcess::SetUp();
        if (HasFatalFailure()) return;
        fs::copy_file(database(), folder / "pristine.db");
    }
    fs::path database() { return home / ".local" / "share" / "pakomo" / "pakomo.db"; }

    // The program started again on the database as the profile made it.
    void restart() {
        pakomo.reset();
        ASSERT_TRUE(ui.waitGone("Pakomo.*"));
        fs::copy_file(folder / "pristine.db", database(), fs::copy_options::overwrite_existing);
        ASSERT_NO_FATAL_FAILURE(startProgram());
    }

    // Lets the stopped program go on however the step ends.
    struct GoesOn {
        int pid;
        ~GoesOn() { ::kill(pid, SIGCONT); }
    };
    // Whether the process is stopped, as the kernel says ("T" in its status line).
    bool stopped() {
        std::ifstream in("/proc/" + std::to_string(pakomo->pid()) + "/stat");
        std::string line;
        std::getline(in, line);
        const auto close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
    }
    // A key, a text ("type ..."), or a click at a point of the frame ("click x y").
    void perform(const std::string& step) {
        if (step.rfind("type ", 0) == 0) {
            ui.type(step.substr(5));
        } else if (step.rfind("click ", 0) == 0) {
            std::istringstream at(step.substr(6));
            int x = 0, y = 0;
            at >> x >> y;
            ui.click(frame, QPoint(x, y));
        } else {
            ui.keys(step);
        }
    }
    // The steps typed slowly, each once what it did is on the screen; or all while the program
    // is stopped, so that they wait for it at once, as they do for a busy program.
    void send(const Steps& steps, bool whileStopped) {
        if (!whileStopped) {
            for (const std::string& step : steps) {
                perform(step);
                settle(root());
            }
            return;
        }
        ASSERT_EQ(::kill(pakomo->pid(), SIGSTOP), 0);
        GoesOn goesOn{pakomo->pid()};
        bool isStopped = false;
        for (int i = 0; i < 100 && !(isStopped = stopped()); ++i) ::usleep(50000);
        ASSERT_TRUE(isStopped) << "the program did not stop";
        for (const std::string& step : steps) perform(step);
    }

    // Every row of a query, each as one text, joined by commas.
    std::string rows(const std::string& sql) {
        ::setenv("ODBCINI", (home / ".odbc.ini").c_str(), 1);
        runtime::Transaction t;
        t.dbms = "ODBC";
        t.dbParm = "Connectstring='DSN=Pakomo'";
        EXPECT_EQ(t.connect(), 0) << t.sqlErrText;
        std::string all;
        t.query(sql, {}, [&all](runtime::SqlRow&& row) {
            all += (all.empty() ? "" : ",") + (row.empty() ? std::string() : row[0].value_or("<null>"));
        });
        t.disconnect();
        return all;
    }
    // The rows once they are `expected`, waited for up to ten seconds.
    std::string rowsOnce(const std::string& sql, const std::string& expected) {
        std::string now;
        for (const auto until = deadline(10); (now = rows(sql)) != expected && before(until);) ::usleep(100000);
        return now;
    }
    // The captions of the program's windows on the screen, in order.
    std::vector<std::string> captions() {
        const std::string ids = setup_test::runOn(x.display, "xdotool search --onlyvisible --name .").second;
        std::vector<std::string> all;
        std::istringstream in(ids);
        for (std::string id; std::getline(in, id);)
            if (!id.empty()) all.push_back(setup_test::runOn(x.display, "xdotool getwindowname " + id).second);
        for (std::string& c : all)
            while (!c.empty() && c.back() == '\n') c.pop_back();
        std::sort(all.begin(), all.end());
        return all;
    }
    std::string windows() {
        std::string all;
        for (const std::string& c : captions()) all += (all.empty() ? "" : "; ") + c;
        return all;
    }

    static constexpr const char* Name = "SELECT PRODNAME FROM PRODUCT ORDER BY ID";
    static constexpr const char* Strings = "SELECT NAME || '=' || VALUE FROM STRINGS WHERE PRODID = 1 ORDER BY ID";
    static constexpr const char* Registry =
        "SELECT REGKEY || '|' || VALUENAME FROM REGKEYS WHERE PRODID = 1 ORDER BY ID";

    static constexpr const char* RegistryWhole =
        "SELECT PROGGRPID || '|' || ROOTKEY || '|' || REGKEY || '|' || VALUETYPE || '|' || REGDATA FROM REGKEYS "
        "WHERE PRODID = 1 ORDER BY ID";

    // The registry tab, the keyboard in the first entry's cell so many Tabs past its component.
    void inRegistryCell(int tabs) {
        ASSERT_NO_FATAL_FAILURE(openProduct());
        ui.keys("alt+r");
        settle();
        ui.keys("alt+e");
        settle();
        for (int i = 0; i < tabs; ++i) ui.keys("Tab");
        settle();
    }
    // The project window of the example product, the keyboard at the end of its name.
    void inProductName() {
        ASSERT_NO_FATAL_FAILURE(openProduct());
        ui.click(frame, NameField);
        ui.keys("End");
        settle();
    }
    // Saved by Save's key, typed slowly: what was typed before it and reached the name.
    std::string savedName() {
        settle(root());
        ui.keys("alt+s");
        settle(root());
        return rows(Name);
    }
};

struct Road {
    const char* name;
    std::function<void()> prepare;
    Steps steps;
    // What the keys left behind, read once they are done (and may do more, typed slowly).
    std::function<std::string()> outcome;
    const char* expected;  // as the keys typed slowly leave it
};

TEST_F(TypeAheadRoads, KeysTypedAheadOfABusyProgramLeaveWhatTheyLeaveTypedSlowly) {
    const std::vector<Road> roads{
        {"save-access-key", [this] { inProductName(); }, {"type 1", "alt+s", "type 2"},
         [this] {
             const std::string now = rows(Name);
             return now + " then " + savedName();
         },
         "Hello1 then Hello12"},
        {"close-access-key", [this] { inProductName(); }, {"alt+c", "type zq"},
         [this] { return windows() + " | " + rows(Name); }, "Pakomo | Hello"},
        {"wizard-next-access-key",
         [this] {
             settle();
             ui.keys("ctrl+n");
             const std::string wizard = ui.waitFor("New product");
             ASSERT_FALSE(wizard.empty());
             ASSERT_TRUE(ui.waitActive(wizard));
             settle(wizard);
         },
         {"type Alpha", "alt+n", "type Q"},
         [this] {
             ui.keys("alt+f");
             EXPECT_TRUE(ui.waitGone("New product"));
             return rowsOnce(Name, "Hello,Alpha");
         },
         "Hello,Alpha"},
        {"about-by-its-key", [this] { inProductName(); },
         {"type Y", "alt+F1", "alt+s", "Return", "type Z"},
         [this] {
             const std::string now = std::string(ui.exists("About...") ? "About open" : "About closed") + " | " +
                                     rows(Name);
             return now + " then " + savedName();
         },
         "About closed | Hello then HelloYZ"},
        {"question-before-close", [this] { inProductName(); },
         {"type W", "alt+c", "alt+n", "type q"},
         [this] { return windows() + " | " + rows(Name); }, "Pakomo | Hello"},
        {"help-contents", [this] { inProductName(); }, {"alt+h", "c", "type Z", "alt+s"},
         [this] { return windows() + " | " + rows(Name); },
         "Help - Contents; Pakomo - [Project - Hello 1.00.00 Example] | Hello"},
        {"menu-key-in-the-string-grid",
         [this] {
             ASSERT_NO_FATAL_FAILURE(openProduct());
             ui.keys("alt+a");
             settle();
             ui.keys("Tab");
             settle();
         },
         {"shift+F10", "Escape", "type Q", "Menu", "Escape", "type R"},
         [this] {
             savedName();
             return rows(Strings);
         },
         "QR=Hello from ^PRODUCTNAME^"},
        {"menu-key-in-the-tree",
         [this] {
             ASSERT_NO_FATAL_FAILURE(openProduct());
             ui.keys("alt+m");
             settle();
             ui.keys("Tab");
             settle();
         },
         {"Menu", "Escape", "Down", "Down", "Menu", "n", "f"},
         [this] {
             savedName();
             return rows(
                 "SELECT C.NAME || '/' || G.NAME FROM FILEGRP G, PROGGRP C WHERE G.PRODID = 1 AND C.PRODID = 1 "
                 "AND C.ID = G.PROGGRPID ORDER BY G.ID");
         },
         "Program/Program files,Documents/Guide,Documents/Filegroup"},
        {"click-into-another-window",
         [this] {
             inProductName();
             ui.keys("alt+h c");
             const std::string help = ui.waitFor("Help - Contents");
             ASSERT_FALSE(help.empty());
             ASSERT_TRUE(ui.waitActive(help));
             // Out of the way of the name, which the click reaches.
             setup_test::runOn(x.display, "xdotool windowsize --sync " + help + " 300 200 windowmove --sync " +
                                                help + " 700 520");
             settle(root());
         },
         {"type A", "click 300 95", "type Z", "alt+s"},
         [this] { return rowsOnce(Name, "HelloZ"); }, "HelloZ"},
        // The help opens over the middle of the frame; the click lands on the frame's left edge,
        // beside it, where the name keeps the keyboard.
        {"keys-for-a-window-then-a-click-beside-it", [this] { inProductName(); },
         {"alt+h", "c", "Tab", "Return", "click 20 300", "type Z", "alt+s"},
         [this] { return windows() + " | " + rowsOnce(Name, "HelloZ"); },
         "Help - Pakomo; Pakomo - [Project - HelloZ 1.00.00 Example] | HelloZ"},
        {"box-then-a-click-into-another-window",
         [this] {
             inProductName();
             ui.keys("alt+h c");
             const std::string help = ui.waitFor("Help - Contents");
             ASSERT_FALSE(help.empty());
             ASSERT_TRUE(ui.waitActive(help));
             setup_test::runOn(x.display, "xdotool windowsize --sync " + help + " 300 200 windowmove --sync " +
                                                help + " 700 520");
             ui.click(frame, NameField);
             settle(root());
         },
         {"alt+F1", "Return", "type Y", "alt+s", "click 550 620", "Tab", "Return"},
         [this] { return windows() + " | " + rowsOnce(Name, "HelloY"); },
         "Help - Pakomo; Pakomo - [Project - HelloY 1.00.00 Example] | HelloY"},
        {"menu-bar-product-selection", [this] { inProductName(); },
         {"type W", "alt+f", "o", "End", "Return", "type Q", "alt+s"},
         [this] { return windows() + " | " + rows(Name); },
         "Pakomo - [Project - HelloWQ 1.00.00 Example] | HelloWQ"},
        {"menu-bar-window-arranged", [this] { inProductName(); }, {"type 1", "alt+w", "c", "alt+n", "End", "type 2", "alt+s"},
         [this] { return rows(Name); }, "Hello12"},
        {"menu-bar-new-product", [this] { settle(); }, {"alt+p", "n", "type Alpha", "alt+f", "type q"},
         [this] { return windows() + " | " + rowsOnce(Name, "Hello,Alpha"); }, "Pakomo | Hello,Alpha"},
        {"chooser-opens-by-return", [this] { chooseProduct(); }, {"Return", "alt+n", "End", "type Z", "alt+s"},
         [this] { return windows() + " | " + rows(Name); },
         "Pakomo - [Project - HelloZ 1.00.00 Example] | HelloZ"},
        {"tabs-by-their-keys", [this] { inProductName(); },
         {"ctrl+Prior", "ctrl+Tab", "ctrl+Next", "ctrl+shift+Tab", "type Z", "alt+s"}, [this] { return rows(Name); },
         "HelloZ"},
        {"label-edit-in-the-tree",
         [this] {
             ASSERT_NO_FATAL_FAILURE(openProduct());
             ui.keys("alt+m");
             settle();
             ui.keys("Tab");
             settle();
         },
         {"Down", "F2", "ctrl+a", "type Files", "Return", "Down", "Down", "F2", "ctrl+a", "type Pages", "Return", "Up"},
         [this] {
             savedName();
             return rows(
                 "SELECT C.NAME || '/' || G.NAME FROM FILEGRP G, PROGGRP C WHERE G.PRODID = 1 AND C.PRODID = 1 "
                 "AND C.ID = G.PROGGRPID ORDER BY G.ID");
         },
         "Program/Files,Documents/Pages"},
        {"dialog-from-a-context-menu",
         [this] {
             ASSERT_NO_FATAL_FAILURE(openProduct());
             ui.keys("alt+b");
             settle();
             ui.keys("alt+k");
             settle();
             ui.keys("Right Right");
             settle();
         },
         {"shift+F10", "e", "type Welcome", "Return", "alt+l", "type 25", "Tab"},
         [this] {
             savedName();
             return rows("SELECT TEXTLINE || '@' || XPOS FROM MAINTEXT WHERE PRODID = 1 ORDER BY ID");
         },
         "Welcome@2500"},
        {"drop-downs-in-the-registry-grid", [this] { inRegistryCell(0); },
         {"alt+Down", "Down", "Return", "Tab", "F4", "Up", "Return", "Tab", "Tab", "Tab", "F4", "Down", "Down", "Down",
          "Return", "Tab", "ctrl+a", "type 0x0000002a"},
         [this] {
             savedName();
             return rows(RegistryWhole);
         },
         "2|1|Software\\Example\\Hello|4|0x0000002a"},
        {"refused-when-a-cell-is-left",
         [this] {
             inRegistryCell(4);
             ui.type("REG_D");
             settle();
             ui.keys("Tab");
             settle();
         },
         {"ctrl+a", "type 42", "Tab", "Return", "type 0x0000002b", "Tab", "alt+s"},
         [this] { return windows() + " | " + rowsOnce(RegistryWhole, "1|2|Software\\Example\\Hello|4|0x0000002b"); },
         "Pakomo - [Project - Hello 1.00.00 Example] | 1|2|Software\\Example\\Hello|4|0x0000002b"},
        {"click-behind-a-box-a-key-closes",
         [this] {
             inProductName();
             ui.type("Q");
             ui.keys("alt+F1");
             const std::string about = ui.waitFor("About...");
             ASSERT_FALSE(about.empty());
             ASSERT_TRUE(ui.waitActive(about));
             settle(root());
         },
         {"Return", "click 690 48"},
         [this] { return windows() + " | " + rowsOnce(Name, "HelloQ"); },
         "Pakomo - [Project - HelloQ 1.00.00 Example] | HelloQ"},
    };
    bool first = true;
    for (const Road& road : roads) {
        // ROAD_ONLY=<part of a road's name> runs only the roads so named.
        if (const char* only = std::getenv("ROAD_ONLY"); only && std::string(road.name).find(only) == std::string::npos)
            continue;
        SCOPED_TRACE(road.name);
        std::string slowly;
        for (bool whileStopped : {false, true}) {
            if (!first) ASSERT_NO_FATAL_FAILURE(restart());
            else ASSERT_NO_FATAL_FAILURE(startProgram());
            first = false;
            ASSERT_NO_FATAL_FAILURE(road.prepare());
            ASSERT_NO_FATAL_FAILURE(send(road.steps, whileStopped));
            settle(root());
            const std::string left = road.outcome();
            keep(root(), std::string(road.name) + (whileStopped ? "-typed-ahead" : "-typed-slowly"));
            if (!whileStopped) {
                EXPECT_EQ(left, road.expected) << "typed slowly\n" << ui.transcript;
                slowly = left;
            } else {
                EXPECT_EQ(left, slowly) << "typed ahead\n" << ui.transcript;
            }
        }
    }
}

// Three loops that keep one processor busy, and the program's every thread held to that processor
// with them; ended, and the program let go again, with the case.
class BusyProcessor {
public:
    explicit BusyProcessor(int pid) : pid_(pid) {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        sched_getaffinity(0, sizeof allowed, &allowed);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &allowed)) {
                all_ += (all_.empty() ? "" : ",") + std::to_string(c);
                cpu_ = std::to_string(c);
            }
        for (int i = 0; i < 3; ++i)
            loops_.push_back(std::make_unique<setup_test::Child>(
                std::vector<std::string>{"/usr/bin/taskset", "-c", cpu_, "/bin/sh", "-c", "while :; do :; done"},
                std::vector<std::string>{}));
        pinned_ = std::system(("taskset -apc " + cpu_ + " " + std::to_string(pid_) + " > /dev/null").c_str()) == 0;
    }
    ~BusyProcessor() {
        loops_.clear();
        std::system(("taskset -apc " + all_ + " " + std::to_string(pid_) + " > /dev/null 2>&1").c_str());
    }
    bool pinned() const { return pinned_; }

private:
    int pid_;
    std::string cpu_, all_;
    bool pinned_ = false;
    std::vector<std::unique_ptr<setup_test::Child>> loops_;
};

// While the program shares its processor with busy loops: rows added by Shift+F10 and the menu's
// Add key, then a name, Tab and a value, twenty in a row in the string grid and in the registry
// grid, every character typed in its cell; and About opened by its key, closed by Return typed
// right after, between letters typed into the product's name, six times over.
TEST_F(TypeAheadRoads, KeysOnABusyProcessorReachTheNewRowsAndTheBoxTheyOpen) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(openProduct());
    auto number = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
    struct Grid {
        const char* tab;
        std::string (*name)(const std::string& n);
        const char* query;
        std::string initial;
    };
    const Grid grids[] = {
        {"alt+a", [](const std::string& n) { return "LB" + n; }, Strings, "GREETING=Hello from ^PRODUCTNAME^"},
        {"alt+r", [](const std::string& n) { return "Software\\rl" + n; }, Registry, rows(Registry)},
    };
    for (const Grid& grid : grids) {
        SCOPED_TRACE(grid.tab);
        ui.keys(grid.tab);
        settle();
        if (std::string(grid.tab) == "alt+a") {
            ui.keys("Tab");
            settle();
        }
        std::string expected = grid.initial;
        {
            BusyProcessor busy(pakomo->pid());
            ASSERT_TRUE(busy.pinned());
            for (int n = 1; n <= 20; ++n) {
                ui.keys("shift+F10 a");
                ui.type(grid.name(number(n)));
                ui.keys("Tab");
                ui.type("v" + number(n));
                expected += (expected.empty() ? "" : ",") + grid.name(number(n)) +
                            (grid.query == Strings ? "=" : "|") + "v" + number(n);
            }
            settle();  // caught up, still on the busy processor
        }
        keep(frame, std::string("busy-") + (grid.query == Strings ? "strings" : "registry"));
        ui.keys("alt+s");
        EXPECT_EQ(rowsOnce(grid.query, expected), expected) << ui.transcript;
    }

    ui.keys("alt+p");
    settle();
    ui.click(frame, NameField);
    ui.keys("End");
    settle();
    {
        BusyProcessor busy(pakomo->pid());
        ASSERT_TRUE(busy.pinned());
        for (int n = 0; n < 6; ++n) {
            ui.type("Y");
            ui.keys("alt+F1 Return");
            ui.type("Z");
        }
        settle(root());
    }
    settle(root());
    keep(root(), "busy-about");
    EXPECT_FALSE(ui.exists("About...")) << "a Return typed right after About's key did not reach it";
    ui.keys("alt+s");
    EXPECT_EQ(rowsOnce(Name, "HelloYZYZYZYZYZYZ"), "HelloYZYZYZYZYZYZ") << ui.transcript;
}

// Shift+F10 and the Menu key in a dialog's text field open the field's menu, whose Paste reaches
// the string-constant picker; in the registry grid's texts they open the grid's menu, whose Add
// adds an entry.
TEST_F(TypeAheadRoads, TheKeysForAContextMenuReachADialogsFieldAndTheRegistryGridsTexts) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(openProduct());
    ui.keys("alt+m");
    settle();
    ui.keys("Tab");
    settle();
    ui.keys("alt+o");
    const std::string properties = ui.waitFor("Properties of Program");
    ASSERT_FALSE(properties.empty()) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(properties));
    ui.keys("alt+e");  // the destination folder
    settle(properties);
    for (const char* key : {"shift+F10", "Menu"}) {
        SCOPED_TRACE(key);
        ui.keys(key);
        const auto menu = waitForMenu();
        ASSERT_TRUE(menu) << "no menu for the field\n" << ui.transcript;
        keep(properties, *menu, std::string("field-menu-") + (key[0] == 's' ? "shift-f10" : "menu-key"));
        ui.keys("p s");
        const std::string picker = ui.waitFor("Stringconstants", 10);
        ASSERT_FALSE(picker.empty()) << "Paste, Stringconstant... opened no picker\n" << ui.transcript;
        ASSERT_TRUE(ui.waitActive(picker));
        ui.keys("Escape");
        ASSERT_TRUE(ui.waitGone("Stringconstants")) << ui.transcript;
        ASSERT_TRUE(ui.waitActive(properties));
    }
    ui.keys("Escape");
    ASSERT_TRUE(ui.waitGone("Properties of Program")) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(frame));

    // The registry grid, from its first entry's key (Tab past the component and the root).
    const std::string before = rows(Registry);
    ui.keys("alt+r");
    settle();
    ui.keys("Tab Tab");
    settle();
    std::string expected = before;
    for (const char* key : {"shift+F10", "Menu"}) {
        SCOPED_TRACE(key);
        ui.keys(key);
        ASSERT_TRUE(waitForMenu()) << "no menu for the entry's text\n" << ui.transcript;
        ui.keys("a");
        ASSERT_TRUE(menuGone());
        const std::string entry = std::string("Software\\Keyed\\") + (key[0] == 's' ? "ShiftF10" : "Menu");
        ui.type(entry);
        ui.keys("Tab");
        ui.type("Typed");
        settle();
        expected += (expected.empty() ? "" : ",") + entry + "|Typed";
    }
    keep(frame, "registry-entries-added");
    ui.keys("alt+s");
    EXPECT_EQ(rowsOnce(Registry, expected), expected) << ui.transcript;
}

}  // namespace
