// No command opens, saves or renames what the publisher did not mean, by real keys and clicks:
// a double click on the component already chosen opens its properties and nothing else, so the
// keys typed after the dialog rename nothing; Open on a product that another program deleted
// since the list was read (by the button, a double click and the menu, alone and beside a
// project window holding an unsaved edit) says so at once, asks nothing of that window and opens
// nothing; and a Save of a window whose product another program deleted says why, and the close
// question then offers no save that cannot work. Screenshots kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <string>

#include "core/AuthoringProcess.h"
#include "core/ChooserPlaces.h"
#include "runtime/db/Transaction.h"
#include "setup/ProcessDriver.h"

namespace {

const std::string Alpha = "Hello 1.00.00 Example", Beta = "Beta 1.00.00 Empty";

class NothingUnmeantProcess : public e2e_test::AuthoringProcess {
protected:
    NothingUnmeantProcess() { artefacts = "nothing-unmeant-process"; }

    // Another program's statement on the project database, committed at once.
    void anotherProgram(const std::string& sql) {
        ::setenv("ODBCINI", (home / ".odbc.ini").c_str(), 1);
        runtime::Transaction t;
        t.dbms = "ODBC";
        t.dbParm = "Connectstring='DSN=Pakomo'";
        ASSERT_EQ(t.connect(), 0) << t.sqlErrText;
        ASSERT_GE(t.executeImmediate(sql), 0) << sql << ": " << t.sqlErrText;
        ASSERT_EQ(t.commit(), 0) << t.sqlErrText;
        t.disconnect();
    }
    void addBeta() {
        anotherProgram(
            "INSERT INTO PRODUCT VALUES (2, 'Beta', '1.00.00', 0, 1, 0, 1, "
            "'^PROGRAMFILESDIR^\\Beta', 'Empty')");
    }

    std::string caption() {
        std::string name = setup_test::runOn(x.display, "xdotool getwindowname " + frame).second;
        while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
        return name;
    }
    bool captionIs(const std::string& expected) {
        for (int i = 0; i < 100; ++i, ::usleep(100000))
            if (caption() == expected) return true;
        return false;
    }
    bool maximised() { return caption().find('[') != std::string::npos; }
    QPoint item(int index) {
        return maximised() ? e2e_test::maximisedChooserItem(index) : e2e_test::chooserItem(index);
    }
    void doubleClick(QPoint at) {
        const QPoint screen = ui.geometry(frame).topLeft() + at;
        ui.transcript += "  double click " + std::to_string(at.x()) + "," + std::to_string(at.y()) + "\n";
        setup_test::runOn(x.display, "xdotool mousemove --sync " + std::to_string(screen.x()) + " " +
                                         std::to_string(screen.y()) + " click --repeat 2 --delay 80 1");
    }
    // The middle of the chooser's "&Open" button: at the sheet's foot, in its middle; maximised,
    // the sheet's foot is the frame's client area's, above the status bar.
    QPoint openButton() {
        if (!maximised()) return e2e_test::chooserOpenButton().center();
        const QRect frameArea = ui.geometry(frame);
        return QPoint(frameArea.width() / 2, frameArea.height() - 37);
    }

    // The chooser read anew, as Ctrl+F4 (when it is the sheet in front) and Ctrl+O give it, with
    // Beta listed again and chosen by a click, then deleted by another program; Open by `way`
    // says so and opens nothing.
    void openBetaDeletedMeanwhile(const std::string& way, const std::string& shot,
                                  const std::string& expectedCaption, bool chooserInFront = true) {
        ASSERT_NO_FATAL_FAILURE(addBeta());
        ui.focus(frame);
        ASSERT_TRUE(ui.waitActive(frame));
        if (chooserInFront) {
            ui.keys("ctrl+F4");
            settle();
        }
        ui.keys("ctrl+o");
        ASSERT_TRUE(captionIs(expectedCaption)) << caption();
        settle();
        if (way != "double click") {
            ui.click(frame, item(1));
            settle();
        }
        keep(frame, shot + "-beta-listed");
        ASSERT_NO_FATAL_FAILURE(anotherProgram("DELETE FROM PRODUCT WHERE ID = 2"));
        if (way == "button")
            ui.click(frame, openButton());
        else if (way == "double click")
            doubleClick(item(1));
        else
            ui.keys("alt+p o");
        const std::string told = active("Product selection", shot + "-told");
        ASSERT_FALSE(told.empty()) << way << ": nothing said the product is gone";
        const QImage box = ui.screenshot(told);
        EXPECT_FALSE(
            findText(box, box.rect(), "\"" + Beta + "\" is no longer in the project database").isNull())
            << "the box does not name the product";
        EXPECT_FALSE(ui.exists("Project")) << "a project window asked about its edits";
        ui.keys("Return");
        ASSERT_TRUE(ui.waitGone("Product selection")) << ui.transcript;
        ASSERT_TRUE(ui.waitActive(frame));
        EXPECT_TRUE(statusShows("Nothing was done: \"" + Beta + "\" is no longer in the project database.",
                                shot + "-status"));
        EXPECT_TRUE(captionIs(expectedCaption)) << "a window opened: " << caption();
        EXPECT_FALSE(ui.exists("Project")) << "a question came after all";
    }
};

TEST_F(NothingUnmeantProcess, ADoubleClickOnTheChosenComponentRenamesNothing) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_NO_FATAL_FAILURE(openComponents("01-components"));
    // Program chosen by a click, then double-clicked once the time of a double click has passed.
    const QPoint program(85, 94);
    ui.click(frame, program);
    settle();
    keep(frame, "02-program-chosen");
    doubleClick(program);
    const std::string properties = active("Properties of Program", "03-properties");
    ASSERT_FALSE(properties.empty());
    ::usleep(1000000);  // longer than a double click: what was pending behind the dialog has come
    keep(root(), "04-properties-after-a-while");
    ui.keys("Escape");
    ASSERT_TRUE(ui.waitGone("Properties of Program")) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(frame));
    ui.type("X");
    ui.keys("Return");
    settle();
    keep(frame, "05-after-x-and-return");
    ui.keys("alt+s");
    EXPECT_TRUE(statusShows("\"" + Alpha + "\" is saved.", "06-saved")) << ui.transcript;
    EXPECT_EQ(queried("SELECT NAME FROM PROGGRP WHERE PRODID = 1 AND ID = 1", "Program"), "Program");
    EXPECT_EQ(queried("SELECT COUNT(*) FROM PROGGRP WHERE PRODID = 1 AND NAME = 'X'", "0"), "0");
}

TEST_F(NothingUnmeantProcess, OpenOnAProductDeletedMeanwhileOpensNothingAndAsksNothing) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    int n = 1;
    auto step = [&n](const std::string& what) {
        const int number = n++;
        return (number < 10 ? "0" : "") + std::to_string(number) + "-" + what;
    };
    // The chooser alone.
    for (const char* way : {"button", "double click", "menu"}) {
        SCOPED_TRACE(way);
        ASSERT_NO_FATAL_FAILURE(openBetaDeletedMeanwhile(way, step(way), "Pakomo"));
    }

    // Alpha open, holding an unsaved label; the chooser beside it, where Open asks nothing of it.
    settle();
    ui.click(frame, item(0));
    settle();
    ui.keys("Return");
    ASSERT_TRUE(statusShows("\"" + Alpha + "\" is open for editing.", step("alpha-open")));
    ui.keys("alt+l End");
    ui.type(" edited");
    ui.keys("Tab");
    ASSERT_TRUE(statusShows("\"" + Alpha + "\" has changes that are not saved.", step("alpha-edited")));
    bool first = true;
    for (const char* way : {"button", "double click", "menu"}) {
        SCOPED_TRACE(std::string(way) + " beside Alpha");
        ASSERT_NO_FATAL_FAILURE(openBetaDeletedMeanwhile(way, step(std::string(way) + "-beside"),
                                                         "Pakomo - [Product selection]", !first));
        first = false;
    }
    // Alpha's window still holds its edit: Save stores it.
    ui.keys("ctrl+Tab");
    ASSERT_TRUE(captionIs("Pakomo - [Project - Hello 1.00.00 Example edited]")) << caption();
    ui.keys("alt+s");
    EXPECT_EQ(queried("SELECT LABEL FROM PRODUCT WHERE ID = 1", "Example edited"), "Example edited");

    // Beta opened for real, then deleted by another program: Save says why and stores nothing.
    ui.keys("alt+c");
    ASSERT_TRUE(captionIs("Pakomo - [Product selection]")) << caption();
    ASSERT_NO_FATAL_FAILURE(addBeta());
    ui.keys("ctrl+F4");
    settle();
    ui.keys("ctrl+o");
    ASSERT_TRUE(captionIs("Pakomo - [Product selection]")) << caption();
    settle();
    keep(frame, step("beta-listed"));
    doubleClick(item(1));
    ASSERT_TRUE(captionIs("Pakomo - [Project - " + Beta + "]")) << caption();
    settle();
    ui.keys("alt+l End");
    ui.type(" edited");
    ui.keys("Tab");
    ASSERT_NO_FATAL_FAILURE(anotherProgram("DELETE FROM PRODUCT WHERE ID = 2"));
    ui.keys("alt+s");
    const std::string refused = active("Project", step("save-refused"));
    ASSERT_FALSE(refused.empty());
    ui.keys("Return");
    ASSERT_TRUE(ui.waitGone("Project")) << ui.transcript;
    EXPECT_EQ(queried("SELECT COUNT(*) FROM PRODUCT WHERE ID = 2", "0"), "0");
    // Closing asks whether to lose the changes: No keeps the window, Yes closes it.
    ASSERT_TRUE(ui.waitActive(frame));
    ui.keys("alt+c");
    const std::string question = active("Project", step("close-asks-to-lose"));
    ASSERT_FALSE(question.empty());
    ui.keys("alt+n");
    ASSERT_TRUE(ui.waitGone("Project")) << ui.transcript;
    EXPECT_TRUE(captionIs("Pakomo - [Project - Beta 1.00.00 Empty edited]")) << caption();
    ui.keys("alt+c");
    ASSERT_FALSE(active("Project", step("close-asks-again")).empty());
    ui.keys("alt+y");
    ASSERT_TRUE(ui.waitGone("Project")) << ui.transcript;
    EXPECT_TRUE(captionIs("Pakomo - [Product selection]")) << caption();
    settle();
    keep(frame, step("chooser-without-beta"));
}

}  // namespace
