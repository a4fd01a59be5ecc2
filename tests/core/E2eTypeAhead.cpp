// Keys typed ahead of a busy program: while the program is stopped (SIGSTOP), Shift+F10, the menu's
// "Add", a name, Tab and a value are typed into a grid; once it goes on (SIGCONT) every key must
// have reached its place in the order typed: the menu its entry, the new row's cells their text,
// no other row anything. On the project window's string and registry grids and on the wizard's
// string grid.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/AuthoringProcess.h"
#include "setup/ProcessDriver.h"

namespace {

using e2e_test::AuthoringProcess;

class TypeAheadProcess : public AuthoringProcess {
protected:
    TypeAheadProcess() { artefacts = "type-ahead-process"; }

    // Whether the process is stopped, as the kernel says ("T" in its status line).
    bool stopped() {
        std::ifstream in("/proc/" + std::to_string(pakomo->pid()) + "/stat");
        std::string line;
        std::getline(in, line);
        const auto close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
    }
    // `steps` (keys, or text after "type ") sent while the program is stopped, so that they all
    // wait for it at once, as they do for a program that is busy; then it goes on.
    void typeWhileStopped(const std::vector<std::string>& steps) {
        ASSERT_EQ(::kill(pakomo->pid(), SIGSTOP), 0);
        bool isStopped = false;
        for (int i = 0; i < 100 && !(isStopped = stopped()); ++i) ::usleep(50000);
        ASSERT_TRUE(isStopped) << "the program did not stop";
        for (const std::string& step : steps) {
            if (step.rfind("type ", 0) == 0) ui.type(step.substr(5));
            else ui.keys(step);
        }
        ASSERT_EQ(::kill(pakomo->pid(), SIGCONT), 0);
    }
    // Every row of a query, each as one text ("<none>" for an empty answer).
    std::vector<std::string> rows(const std::string& sql) {
        ::setenv("ODBCINI", (home / ".odbc.ini").c_str(), 1);
        runtime::Transaction t;
        t.dbms = "ODBC";
        t.dbParm = "Connectstring='DSN=Pakomo'";
        EXPECT_EQ(t.connect(), 0) << t.sqlErrText;
        std::vector<std::string> all;
        t.query(sql, {}, [&all](runtime::SqlRow&& row) { all.push_back(row.empty() ? "" : row[0].value_or("<null>")); });
        t.disconnect();
        return all;
    }
    // The rows once they are `expected`, waited for up to ten seconds.
    std::vector<std::string> rowsOnce(const std::string& sql, const std::vector<std::string>& expected) {
        std::vector<std::string> now;
        for (int i = 0; i < 100; ++i, ::usleep(100000))
            if ((now = rows(sql)) == expected) break;
        return now;
    }
    // The focused grid's menu, shown and closed again: the keys that follow start from its cell.
    void gridHasTheKeyboard() {
        ui.keys("shift+F10");
        ASSERT_TRUE(waitForMenu()) << "the grid does not have the keyboard\n" << ui.transcript;
        ui.keys("Escape");
        ASSERT_TRUE(menuGone());
    }
    static constexpr const char* Strings = "SELECT NAME || '=' || VALUE FROM STRINGS WHERE PRODID = 1 ORDER BY ID";
    static constexpr const char* Registry =
        "SELECT REGKEY || '|' || VALUENAME || '|' || REGDATA FROM REGKEYS WHERE PRODID = 1 ORDER BY ID";
};

TEST_F(TypeAheadProcess, KeysTypedWhileTheProgramIsBusyReachTheMenuAndTheNewRowInOrder) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(openProduct());

    // The string grid, on its first variable: its tab, then Tab from the tabs into it.
    std::vector<std::string> strings = rows(Strings);
    ASSERT_FALSE(strings.empty()) << "the example product has no string variables";
    ui.keys("alt+a");
    settle();
    ui.keys("Tab");
    settle();
    ASSERT_NO_FATAL_FAILURE(gridHasTheKeyboard());
    keep(frame, "01-strings");
    ASSERT_NO_FATAL_FAILURE(typeWhileStopped({"shift+F10", "a", "type ahead1", "Tab", "type value1"}));
    settle();
    keep(frame, "02-strings-typed-ahead");
    ui.keys("alt+s");
    strings.push_back("AHEAD1=value1");
    EXPECT_EQ(rowsOnce(Strings, strings), strings) << ui.transcript;
    keep(frame, "03-strings-saved");

    // The registry grid, on its first entry (its tab takes the keyboard from the string grid that
    // it hides): Add, then the key, the value's name and its data.
    std::vector<std::string> registry = rows(Registry);
    ui.keys("alt+r");
    settle();
    ASSERT_NO_FATAL_FAILURE(gridHasTheKeyboard());
    keep(frame, "04-registry");
    // Save's access key typed ahead too: it saves what was typed before it.
    ASSERT_NO_FATAL_FAILURE(typeWhileStopped(
        {"shift+F10", "a", "type Software\\Ahead", "Tab", "type sv01", "Tab Tab", "type data01", "Tab", "alt+s"}));
    settle();
    keep(frame, "05-registry-typed-ahead");
    registry.push_back("Software\\Ahead|sv01|data01");
    EXPECT_EQ(rowsOnce(Registry, registry), registry) << ui.transcript;
    keep(frame, "06-registry-saved");

    // The wizard's string grid, which has the focus when its page comes.
    frameShot = ui.screenshot(frame);
    ui.keys("alt+c");
    ASSERT_TRUE(frameChanged()) << "the project window did not close";
    settle();
    const std::string wizard = newProductWizard("Ahead");
    ASSERT_FALSE(wizard.empty());
    QImage page = ui.screenshot(wizard);
    for (int n = 2; n <= 5; ++n) ASSERT_NO_FATAL_FAILURE(nextPage(wizard, page));
    ASSERT_NO_FATAL_FAILURE(gridHasTheKeyboard());
    keep(wizard, "07-wizard-strings");
    ASSERT_NO_FATAL_FAILURE(typeWhileStopped({"shift+F10", "a", "type ahead2", "Tab", "type value2", "Tab"}));
    settle(wizard);
    keep(wizard, "08-wizard-strings-typed-ahead");
    ui.keys("alt+f");
    ASSERT_TRUE(ui.waitGone("New product")) << "Alt+F did not finish\n" << ui.transcript;
    const std::string product = "SELECT NAME || '=' || VALUE FROM STRINGS WHERE PRODID = "
                                "(SELECT ID FROM PRODUCT WHERE PRODNAME = 'Ahead') ORDER BY ID";
    EXPECT_EQ(rowsOnce(product, {"AHEAD2=value2"}), std::vector<std::string>{"AHEAD2=value2"}) << ui.transcript;
}

}  // namespace
