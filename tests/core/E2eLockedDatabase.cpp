// Another program holds the project database while the publisher saves: the program run as the
// run command starts it, worked by real keys and clicks. The save waits as long as the data
// source says (Timeout 5000 in the profile), once, and then says so in one box; the edit stays in
// the window, and a save once the other program has let go stores it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QPoint>
#include <chrono>
#include <string>

#include "core/AuthoringProcess.h"
#include "core/ChooserPlaces.h"
#include "setup/ProcessDriver.h"

namespace {

namespace fs = std::filesystem;

class LockedDatabaseProcess : public e2e_test::AuthoringProcess {
protected:
    LockedDatabaseProcess() { artefacts = "locked-database-process"; }

    // The windows of that caption on the screen.
    int count(const std::string& caption) {
        int n = 0;
        for (unsigned long w : ui.stacking()) n += ui.name(w) == caption;
        return n;
    }
};

TEST_F(LockedDatabaseProcess, ASaveAgainstAnotherProgramsLockIsToldOnceAndStoredLater) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(openProduct());

    // The destination folder edited: "\Edited" at its end.
    const std::string basepath = "SELECT BASEPATH FROM PRODUCT WHERE ID = 1";
    const std::string edited = "^PROGRAMFILESDIR^\\^PRODUCTNAME^\\Edited";
    ui.click(frame, QPoint(310, 169));
    ui.keys("End");
    ui.type("\\Edited");
    settle();
    keep(frame, "01-edited");

    // Another program takes the whole database, reads included.
    ::setenv("ODBCINI", (home / ".odbc.ini").c_str(), 1);
    runtime::Transaction other;
    other.dbms = "ODBC";
    other.dbParm = "Connectstring='DSN=Pakomo'";
    other.autoCommit = true;  // SQLite's own BEGIN opens the transaction
    ASSERT_EQ(other.connect(), 0) << other.sqlErrText;
    ASSERT_EQ(other.executeImmediate("BEGIN EXCLUSIVE"), 0) << other.sqlErrText;

    ui.keys("alt+s");
    const auto saved = std::chrono::steady_clock::now();
    const std::string box = ui.waitFor("Project", 10);
    ASSERT_FALSE(box.empty()) << "no box came within 10 s\n" << ui.transcript;
    EXPECT_LT(std::chrono::steady_clock::now() - saved, std::chrono::seconds(10));
    ASSERT_TRUE(ui.waitActive(box));
    settle(box);
    keep(box, "02-held-by-another-program");
    EXPECT_EQ(count("Project"), 1);
    ui.keys("Return");
    ASSERT_TRUE(ui.waitGone("Project")) << ui.transcript;
    // No second box follows for a further statement's wait (the profile's Timeout is five seconds).
    EXPECT_TRUE(ui.waitFor("Project", 7).empty()) << "a second box came";
    settle();
    keep(frame, "03-edit-kept");

    // The other program has finished: the same window saves its edit.
    ASSERT_EQ(other.disconnect(), 0) << other.sqlErrText;
    ui.focus(frame);
    ui.keys("alt+s");
    EXPECT_EQ(queried(basepath, edited), edited) << "the edit was not kept for the next save";
    EXPECT_FALSE(ui.exists("Project")) << "the second save was refused";
    settle();
    keep(frame, "04-saved");
}

}  // namespace
