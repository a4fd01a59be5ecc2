// The product chooser by keyboard: whatever moved the highlight (the arrow keys, Home, End), the
// commands act on the product shown highlighted, not on the one clicked before: F2 its summary,
// the context-menu key its menu, Return opens it, Del deletes it after asking; a click on empty
// space keeps the highlight and what the commands act on. Three products: the example, and two
// copies of it under names of their own, the second without its Documents component.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <string>
#include <vector>

#include "core/AuthoringProcess.h"
#include "core/ChooserPlaces.h"
#include "setup/ProcessDriver.h"

namespace {

using e2e_test::chooserItem;

class ChooserKeysProcess : public e2e_test::AuthoringProcess {
protected:
    ChooserKeysProcess() { artefacts = "chooser-keys-process"; }

    // Statements sent to the project database before the program starts, each committed.
    void executeSql(const std::vector<std::string>& statements) {
        ::setenv("ODBCINI", (home / ".odbc.ini").c_str(), 1);
        runtime::Transaction t;
        t.dbms = "ODBC";
        t.dbParm = "Connectstring='DSN=Pakomo'";
        t.autoCommit = true;
        ASSERT_EQ(t.connect(), 0) << t.sqlErrText;
        for (const std::string& sql : statements) EXPECT_EQ(t.executeImmediate(sql), 0) << sql << ": " << t.sqlErrText;
        t.disconnect();
    }
    // The example product's rows copied to product `id` under another name, version and label.
    void copyExample(int id, const std::string& name, const std::string& version, const std::string& label) {
        const std::string to = std::to_string(id);
        std::vector<std::string> sql{"INSERT INTO PRODUCT SELECT " + to + ", '" + name + "', '" + version +
                                     "', README, SETUPNORM, SETUPMIN, SETUPCUST, BASEPATH, '" + label +
                                     "' FROM PRODUCT WHERE ID = 1"};
        for (const std::string table : {"STRINGS", "PROGGRP", "FILEGRP", "FILE", "REGKEYS", "WINDOWS", "WMAIN",
                                        "MAINTEXT", "WWELCOME", "WLICAGR", "WUSER", "WFINISH", "WCREGRP", "README",
                                        "PROGRESS"}) {
            sql.push_back("CREATE TEMPORARY TABLE COPY_" + table + " AS SELECT * FROM " + table + " WHERE PRODID = 1");
            sql.push_back("UPDATE COPY_" + table + " SET PRODID = " + to);
            sql.push_back("INSERT INTO " + table + " SELECT * FROM COPY_" + table);
            sql.push_back("DROP TABLE COPY_" + table);
        }
        executeSql(sql);
    }

    // The summary that `keys` open, kept and closed.
    QImage summary(const std::string& keys, const std::string& shot) {
        ui.keys(keys);
        const std::string w = ui.waitFor("Summary", 15);
        EXPECT_FALSE(w.empty()) << keys << " opened no summary\n" << ui.transcript;
        if (w.empty()) return {};
        EXPECT_TRUE(ui.waitActive(w));
        settle(w);
        const QImage shown = keep(w, shot);
        ui.keys("Escape");
        EXPECT_TRUE(ui.waitGone("Summary")) << ui.transcript;
        EXPECT_TRUE(ui.waitActive(frame));
        return shown;
    }
    // The product chosen by a click on its icon.
    void clickProduct(int index) {
        settle();
        ui.focus(frame);
        ui.click(frame, chooserItem(index));
        settle();
    }
    // `keys` open the project window on the product of that full name (the frame's title says
    // which); it is kept and closed again.
    void opens(const std::string& keys, const std::string& shot, const std::string& product) {
        frameShot = ui.screenshot(frame);
        ui.keys(keys);
        ASSERT_TRUE(frameChanged()) << keys << " opened nothing";
        settle();
        keep(frame, shot);
        const std::string title = setup_test::runOn(x.display, "xdotool getwindowname " + frame).second;
        EXPECT_NE(title.find(product), std::string::npos) << keys << " opened " << title;
        frameShot = ui.screenshot(frame);
        ui.keys("alt+c");
        ASSERT_TRUE(frameChanged()) << "the project window did not close";
    }
};

TEST_F(ChooserKeysProcess, CommandsActOnTheProductShownHighlighted) {
    ASSERT_NO_FATAL_FAILURE(copyExample(2, "Second", "2.00", "Test"));
    const std::string of2 = " WHERE PRODID = 2";
    ASSERT_NO_FATAL_FAILURE(executeSql({"DELETE FROM FILE" + of2 + " AND FILEGRPID = 2",
                                        "DELETE FROM FILEGRP" + of2 + " AND ID = 2", "DELETE FROM PROGGRP" + of2 + " AND ID = 2"}));
    ASSERT_NO_FATAL_FAILURE(copyExample(3, "Third", "3.00", "Last"));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    settle();
    keep(frame, "01-chooser");

    // The summary of Second, chosen by a click, to know it; then Hello clicked and Second reached
    // by the right arrow: F2 shows Second's summary, not Hello's.
    clickProduct(1);
    const QImage second = summary("F2", "02-summary-of-second-clicked");
    clickProduct(0);
    const QImage hello = summary("F2", "03-summary-of-hello");
    ASSERT_NE(second, hello) << "the two summaries cannot tell the products apart";
    clickProduct(0);
    ui.keys("Right");
    settle();
    keep(frame, "04-second-highlighted-by-right");
    EXPECT_EQ(summary("F2", "05-summary-after-right"), second) << "F2 acted on another product";

    // The context-menu key, after the left arrow from Third: the menu's Open opens Second.
    clickProduct(2);
    ui.keys("Left");
    settle();
    const std::string screen = root();
    screenShot = ui.screenshot(screen);
    ui.keys("Menu");
    ASSERT_TRUE(screenChanged()) << "no menu came";
    settle(screen);
    ASSERT_NO_FATAL_FAILURE(opens("o", "06-second-opened", "Second 2.00 Test"));

    // End and Return: the last product opens.
    clickProduct(0);
    ui.keys("End");
    settle();
    ASSERT_NO_FATAL_FAILURE(opens("Return", "07-end-opened", "Third 3.00 Last"));

    // Home and Return: "New product" starts the wizard for a new product.
    clickProduct(1);
    ui.keys("Home");
    settle();
    ui.keys("Return");
    ASSERT_FALSE(ui.waitFor("New product", 15).empty()) << "Home and Return started no new product\n" << ui.transcript;
    ui.keys("Escape");
    ASSERT_TRUE(ui.waitGone("New product")) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(frame));

    // A click on empty space keeps Third highlighted; Del asks for it and Yes deletes it alone.
    clickProduct(2);
    const QRect list(0, e2e_test::toolbarRow, 445, 350);
    const QImage before = ui.screenshot(frame).copy(list);
    ui.click(frame, QPoint(300, 250 + e2e_test::toolbarRow));  // below the icons, in the list
    settle();
    EXPECT_EQ(keep(frame, "08-after-click-on-empty-space").copy(list), before) << "the highlight moved";
    ui.keys("Delete");
    const std::string ask = ui.waitFor("Delete product", 15);
    ASSERT_FALSE(ask.empty()) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(ask));
    keep(ask, "09-delete-third");
    ui.keys("alt+y");
    ASSERT_TRUE(ui.waitGone("Delete product")) << ui.transcript;
    EXPECT_EQ(queried("SELECT COUNT(*) FROM PRODUCT WHERE ID = 3", "0"), "0") << "Third was not deleted";
    EXPECT_EQ(queried("SELECT COUNT(*) FROM PRODUCT", "2"), "2") << "another product was deleted";
    settle();
    keep(frame, "10-third-deleted");
}

}  // namespace
