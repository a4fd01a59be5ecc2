// The program's own chooser, frame and project window over the project database, as a second
// program on the same database meets them: while the program waits for its user it holds no lock
// and no open transaction, and a product open in the project window is not deleted under it.
#include <QMainWindow>
#include <chrono>
#include <functional>
#include <utility>

#include "EditingFixture.h"
#include "authoring/ChooserFixture.h"
#include "libraries/project/uo_project_files.h"
#include "runtime/data/QuietDatabaseErrors.h"
#include "runtime/db/Transaction.h"
#include "runtime/ui/Menu.h"

namespace {

using authoring_test::ChooserFixture;

class ProductInUseTest : public ChooserFixture,
                         public ::testing::WithParamInterface<testing_support::DatabaseSystem> {
protected:
    testing_support::DatabaseSystem databaseSystem() const override { return GetParam(); }
    void SetUp() override {
        ChooserFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        pakomo::register_wizard_library();
        pakomo::register_project_library();
        pakomo::register_project();
        application().gnv_regobjects = runtime::createByName("nv_regobjects").as<pakomo::nv_a>();
    }
    void TearDown() override {
        if (application().gnv_regobjects) runtime::destroy(application().gnv_regobjects);
        ChooserFixture::TearDown();
    }

    // A second program writes to the database and commits at once; answers what stood in its way
    // (nothing: an empty text). On the server it also looks for a transaction left open.
    std::string secondProgramWrites() {
        runtime::Transaction other;
        other.dbms = "ODBC";
        other.dbParm = application().sqlca.dbParm;
        other.autoCommit = true;
        if (other.connect() != 0) return "connect: " + other.sqlErrText;
        std::string held;
        if (GetParam() == testing_support::DatabaseSystem::PostgreSQL) {
            other.executeImmediate("SET lock_timeout = '300ms'");
            runtime::SqlRow row;
            other.selectInto(
                "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                "AND state LIKE 'idle in transaction%'",
                {}, row);
            if (row.empty() || row[0] != "0")
                held = "open transactions: " + (row.empty() ? "?" : row[0].value_or(""));
        }
        for (const char* sql :
             {"INSERT INTO STRINGS VALUES (1, 999, 'OTHER', 'x')", "DELETE FROM STRINGS WHERE PRODID = 999"})
            if (other.executeImmediate(sql) != 0) held += std::string(sql) + ": " + other.sqlErrText;
        other.disconnect();
        return held;
    }

    // A second program's statement, committed at once.
    void secondProgramRuns(const std::string& sql) {
        runtime::Transaction other;
        other.dbms = "ODBC";
        other.dbParm = application().sqlca.dbParm;
        other.autoCommit = true;
        ASSERT_EQ(other.connect(), 0) << other.sqlErrText;
        ASSERT_EQ(other.executeImmediate(sql), 0) << sql << ": " << other.sqlErrText;
        other.disconnect();
    }
    runtime::Menu& entry(const char* name) { return *chooser().menu()->findItem(name); }

    pakomo::w_project& project() { return *frame->w_project.as<pakomo::w_project>(); }
    // Product 3 open in the project window, and the chooser again beside it (File > Open).
    void chooserBesideProject() {
        openChooser();
        click("doubleclicked", 2);
        ASSERT_TRUE(frame->w_project.isValid());
        application().g_str_pass.string[1] = "choose_product";
        frame->post("ue_fileopen");
        core_test::settle();
        ASSERT_TRUE(frame->w_choose_product.isValid());
    }

    // A second program that changes the rows of products 3 and 4 and has not committed yet: it
    // holds the lock that the program's writes need.
    void secondProgramHoldsTheLock(runtime::Transaction& other) {
        other.dbms = "ODBC";
        other.dbParm = application().sqlca.dbParm;
        ASSERT_EQ(other.connect(), 0) << other.sqlErrText;
        ASSERT_EQ(other.executeImmediate("UPDATE PRODUCT SET README = 1 WHERE ID IN (3, 4)"), 0)
            << other.sqlErrText;
    }
};

INSTANTIATE_DATABASE_TEST_SUITE_P(ProductInUseTest);

TEST_P(ProductInUseTest, TheDatabaseIsFreeWhileTheProgramWaitsForItsUser) {
    executeSql(everyTable(3));
    openChooser();
    EXPECT_EQ(secondProgramWrites(), "") << "the chooser is open";
    click("clicked", 2);
    EXPECT_EQ(secondProgramWrites(), "") << "a product is chosen";
    click("doubleclicked", 2);
    ASSERT_TRUE(frame->w_project.isValid());
    EXPECT_EQ(secondProgramWrites(), "") << "the project window is open";
    project().sle_prodvers->setText("2.0");
    EXPECT_EQ(secondProgramWrites(), "") << "an edit waits to be saved";
    EXPECT_TRUE(project().fw_save());
    EXPECT_EQ(secondProgramWrites(), "") << "the edit is saved";
    EXPECT_EQ(count("PRODUCT WHERE PRODVERS = '2.0'"), 1);
    project().cb_close->click();
    core_test::settle();
    ASSERT_TRUE(frame->w_choose_product.isValid());
    EXPECT_EQ(secondProgramWrites(), "") << "the chooser is back";
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_P(ProductInUseTest, AProductOpenInTheProjectWindowIsNotDeletedUnderIt) {
    executeSql(everyTable(3));
    executeSql({productRow(4, "Delta", "1", "Old")});
    ASSERT_NO_FATAL_FAILURE(chooserBesideProject());

    // Refused before the question whether to delete it, with the reason.
    click("clicked", 2);
    boxes.answer(1);  // OK to the refusal
    list().post("ue_popup_delete");
    core_test::settle();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Delete product");
    EXPECT_EQ(boxes.shown()[0].icon, runtime::MessageIcon::StopSign);
    EXPECT_NE(boxes.shown()[0].text.find("\"Product 3 1.00.00 Empty\" is open in the project window"),
              std::string::npos)
        << boxes.shown()[0].text;
    EXPECT_EQ(count("PRODUCT WHERE ID = 3"), 1);
    EXPECT_EQ(count("FILE WHERE PRODID = 3"), 1);
    EXPECT_EQ(labels(), (std::vector<std::string>{"New product", "Product 3 1.00.00 Empty", "Delta 1 Old"}));
    // The window's work is still saved.
    project().sle_label->setText("Kept");
    EXPECT_TRUE(project().fw_save());
    EXPECT_EQ(count("PRODUCT WHERE ID = 3 AND LABEL = 'Kept'"), 1);

    // Another product goes as before, and so does this one once its window is closed.
    click("clicked", 3);
    boxes.answer(1);
    list().post("ue_popup_delete");
    core_test::settle();
    EXPECT_EQ(count("PRODUCT WHERE ID = 4"), 0);
    project().cb_close->click();
    core_test::settle();
    click("clicked", 2);
    boxes.answer(1);
    list().post("ue_popup_delete");
    core_test::settle();
    EXPECT_EQ(count("PRODUCT WHERE ID = 3"), 0);
    EXPECT_EQ(boxes.shown().size(), 3u);
}

// A build reads the database: what the product's project window holds unsaved is saved first
// (Yes), left out (No), or the build does not start (Cancel); with nothing unsaved it starts
// without a question.
TEST_P(ProductInUseTest, ABuildAsksToSaveWhatTheProjectWindowHolds) {
    executeSql(everyTable(3));
    ASSERT_NO_FATAL_FAILURE(chooserBesideProject());
    struct Case {
        int answer;
        std::string label;
        size_t builds;
        int saved;
    };
    for (const Case& c : {Case{3, "Cancelled", 0, 0}, Case{2, "Left out", 1, 0}, Case{1, "Saved", 1, 1}}) {
        SCOPED_TRACE(c.label);
        project().sle_label->setText(c.label);
        takeCreated();
        boxes.answer(c.answer);
        click("clicked", 2);
        list().post("ue_popup_build");
        core_test::settle();
        ASSERT_FALSE(boxes.shown().empty());
        EXPECT_EQ(boxes.shown().back().title, "Project");
        EXPECT_EQ(boxes.shown().back().text, "Save the changes to Product 3 1.00.00 " + c.label +
                                                 " before it is built?\n\nNo builds it as it was last saved.");
        EXPECT_EQ(takeCreated().size(), c.builds);
        EXPECT_EQ(count("PRODUCT WHERE ID = 3 AND LABEL = '" + c.label + "'"), c.saved);
    }
    const size_t asked = boxes.shown().size();
    list().post("ue_popup_build");
    core_test::settle();
    EXPECT_EQ(takeCreated().size(), 1u);
    EXPECT_EQ(boxes.shown().size(), asked) << "nothing unsaved, nothing to ask";
}

// Duplicate and Test of a product whose project window holds unsaved edits ask as the build does:
// Cancel does nothing, No goes on with what was saved (a test with the last build), Yes saves
// first (and a saved product is one to build before it is tested).
TEST_P(ProductInUseTest, DuplicateAndTestAskToSaveWhatTheProjectWindowHolds) {
    executeSql(everyTable(3));
    ASSERT_NO_FATAL_FAILURE(chooserBesideProject());
    struct Case {
        const char* event;
        int answer;
        std::string label;
        size_t copies;  // nv_duplicate made
        bool buildAsked;  // message 15: the product is not built
        int saved;
    };
    const Case cases[] = {
        {"ue_popup_duplicate", 3, "Dup cancelled", 0, false, 0},
        {"ue_popup_duplicate", 2, "Dup left out", 1, false, 0},
        {"ue_popup_duplicate", 1, "Dup saved", 1, false, 1},
        {"ue_popup_test", 3, "Test cancelled", 0, false, 0},
        {"ue_popup_test", 2, "Test left out", 0, true, 0},
        {"ue_popup_test", 1, "Test saved", 0, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        project().sle_label->setText(c.label);
        takeCreated();
        click("clicked", 2);
        const size_t before = boxes.shown().size();
        boxes.answer(c.answer);
        if (c.buildAsked) boxes.answer(2);  // no build now
        list().post(c.event);
        core_test::settle();
        ASSERT_EQ(boxes.shown().size(), before + (c.buildAsked ? 2 : 1));
        const runtime::MessageBoxRequest& asked = boxes.shown()[before];
        EXPECT_EQ(asked.title, "Project");
        const bool test = std::string(c.event) == "ue_popup_test";
        EXPECT_EQ(asked.text, "Save the changes to Product 3 1.00.00 " + c.label +
                                  (test ? " before it is tested?\n\nNo tests it as it was last built."
                                        : " before it is copied?\n\nNo copies it as it was last saved."));
        if (c.buildAsked) {
            EXPECT_NE(boxes.shown().back().text.find("is not built yet"), std::string::npos);
        }
        EXPECT_EQ(takeCreated().size(), c.copies);
        EXPECT_EQ(count("PRODUCT WHERE ID = 3 AND LABEL = '" + c.label + "'"), c.saved);
        EXPECT_EQ(boxes.unansweredCount(), 0u);
    }
}

// A chooser command on a product that another program deleted since the list was read says so,
// naming it, does nothing with it, and shows the list as the database holds it now.
TEST_P(ProductInUseTest, ACommandOnAProductDeletedMeanwhileSaysSoAndReadsTheListAnew) {
    executeSql(everyTable(3));
    openChooser();
    for (const char* event : {"ue_popup_test", "ue_popup_build", "ue_popup_duplicate", "ue_popup_summary"}) {
        SCOPED_TRACE(event);
        executeSql({productRow(4, "Delta", "1", "Old")});
        chooser().fw_refresh();
        ASSERT_EQ(labels(), (std::vector<std::string>{"New product", "Product 3 1.00.00 Empty", "Delta 1 Old"}));
        click("clicked", 3);
        ASSERT_NO_FATAL_FAILURE(secondProgramRuns("DELETE FROM PRODUCT WHERE ID = 4"));
        takeCreated();
        takeRuns();
        const size_t before = boxes.shown().size();
        boxes.answer(1);
        list().post(event);
        core_test::settle();
        ASSERT_EQ(boxes.shown().size(), before + 1);
        EXPECT_EQ(boxes.shown().back().title, "Product selection");
        EXPECT_NE(boxes.shown().back().text.find("\"Delta 1 Old\" is no longer in the project database"),
                  std::string::npos)
            << boxes.shown().back().text;
        EXPECT_EQ(takeCreated(), std::vector<std::string>{}) << "a build, copy or summary of no product";
        EXPECT_EQ(takeRuns(), std::vector<std::string>{});
        EXPECT_EQ(labels(), (std::vector<std::string>{"New product", "Product 3 1.00.00 Empty"}));
        EXPECT_EQ(count("PRODUCT"), 1);
    }
}

// Open on a product that another program deleted since the list was read, by the button, a double
// click, the menu and the list's context menu: the chooser says so, naming it, reads the list anew
// and opens nothing; a project window beside it, holding unsaved edits, is asked nothing and keeps
// them.
TEST_P(ProductInUseTest, OpenOnAProductDeletedMeanwhileSaysSoAndOpensNothing) {
    executeSql(everyTable(3));
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"the button", [&] { chooser().cb_ok->click(); }},
        {"a double click", [&] { click("doubleclicked", 3); }},
        {"the menu's key",
         [&] { ASSERT_TRUE(entry("m_product_openen").choose(runtime::Menu::ChosenBy::Shortcut)); }},
        {"the context menu", [&] { list().post("ue_popup_open"); }},
    };
    openChooser();
    for (bool beside : {false, true}) {
        if (beside) {
            // Product 3 opened, the chooser again beside its window, which holds an edit.
            click("doubleclicked", 2);
            ASSERT_TRUE(frame->w_project.isValid());
            application().g_str_pass.string[1] = "choose_product";
            frame->post("ue_fileopen");
            core_test::settle();
            ASSERT_TRUE(frame->w_choose_product.isValid());
            project().sle_label->setText("Edited");
        }
        for (const auto& [way, open] : ways) {
            SCOPED_TRACE(std::string(way) + (beside ? ", beside an edited project window" : ""));
            executeSql({productRow(4, "Delta", "1", "Old")});
            chooser().fw_refresh();
            click("clicked", 3);
            ASSERT_NO_FATAL_FAILURE(secondProgramRuns("DELETE FROM PRODUCT WHERE ID = 4"));
            const size_t before = boxes.shown().size();
            boxes.answer(1);
            open();
            core_test::settle();
            ASSERT_EQ(boxes.shown().size(), before + 1) << "a question before the product was known gone";
            const runtime::MessageBoxRequest& told = boxes.shown().back();
            EXPECT_EQ(told.title, "Product selection");
            EXPECT_NE(told.text.find("\"Delta 1 Old\" is no longer in the project database"),
                      std::string::npos)
                << told.text;
            EXPECT_EQ(labels(), (std::vector<std::string>{"New product", "Product 3 1.00.00 Empty"}));
            if (beside) {
                ASSERT_TRUE(frame->w_project.isValid());
                EXPECT_EQ(project().trigger("fw_get_prod_id").toInt(), 3);
                EXPECT_EQ(project().sle_label->text(), "Edited");
                EXPECT_EQ(application().gi_prod_id, 3);
            } else {
                EXPECT_FALSE(frame->w_project.isValid() && frame->w_project->isOpen())
                    << "a window for no product";
                EXPECT_EQ(application().gi_prod_id, 0);
            }
            EXPECT_EQ(boxes.unansweredCount(), 0u);
        }
    }
    EXPECT_EQ(count("PRODUCT WHERE ID = 3 AND LABEL = 'Empty'"), 1);
}

// A product deleted by another program between the chooser's look and the window's opening: the
// window says so, naming it, and closes; the chooser comes back without it.
TEST_P(ProductInUseTest, AProjectWindowForAProductGoneMeanwhileSaysSoAndCloses) {
    executeSql(everyTable(3));
    executeSql({productRow(4, "Delta", "1", "Old")});
    openChooser();
    click("clicked", 3);
    ASSERT_NO_FATAL_FAILURE(secondProgramRuns("DELETE FROM PRODUCT WHERE ID = 4"));
    application().gi_prod_id = 4;
    application().g_str_pass.string[1] = "project";
    boxes.answer(1);
    frame->post("ue_fileopen");
    core_test::settle();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Project");
    EXPECT_NE(boxes.shown()[0].text.find("\"Delta 1 Old\" is no longer in the project database"),
              std::string::npos)
        << boxes.shown()[0].text;
    EXPECT_FALSE(frame->w_project.isValid() && frame->w_project->isOpen());
    ASSERT_TRUE(frame->w_choose_product.isValid());
    EXPECT_EQ(labels(), (std::vector<std::string>{"New product", "Product 3 1.00.00 Empty"}));
    EXPECT_EQ(application().gi_prod_id, 0);
}

// Save of a window whose product another program deleted, or whose rows it changed, meanwhile:
// nothing is written (no row of a product that is not there), the box says why in the user's
// words and that the changes stay in the window, and advises no Save again; the close question
// then offers no save that cannot work, and No keeps the window with its changes.
TEST_P(ProductInUseTest, ASaveRefusedBecauseAnotherProgramDeletedOrChangedTheProductSaysWhy) {
    struct Case {
        const char* label;
        const char* otherProgram;
        std::function<void(pakomo::w_project&)> edit;
        const char* why;
        std::string restore;  // what the other program took, put back for the next case
    };
    const std::vector<std::string> rows = everyTable(3);
    const Case cases[] = {
        {"product deleted, its row edited", "DELETE FROM PRODUCT WHERE ID = 3",
         [](pakomo::w_project& w) { w.sle_label->setText("Edited"); }, "another program deleted it", rows[0]},
        {"product deleted, only its pages edited", "DELETE FROM PRODUCT WHERE ID = 3",
         [](pakomo::w_project& w) { w.fw_set_setuptext("A new title"); }, "another program deleted it",
         rows[0]},
        {"a component deleted, its name edited", "DELETE FROM PROGGRP WHERE PRODID = 3",
         [](pakomo::w_project& w) {
             for (auto& pane : w.i_panes)
                 if (auto* files = dynamic_cast<pakomo::uo_project_files*>(pane.get()))
                     files->ids_proggrp->setItem(1, "name", runtime::Value("Renamed"));
         },
         "another program changed or deleted", rows[1]},
    };
    executeSql(rows);
    openChooser();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(frame->w_choose_product.isValid());
        chooser().fw_refresh();
        click("doubleclicked", 2);
        ASSERT_TRUE(frame->w_project.isValid());
        c.edit(project());
        ASSERT_TRUE(project().fw_is_modified());
        ASSERT_NO_FATAL_FAILURE(secondProgramRuns(c.otherProgram));
        const long wmain = count("WMAIN"), components = count("PROGGRP");
        const size_t before = boxes.shown().size();
        boxes.answer(1);
        EXPECT_FALSE(project().fw_save());
        ASSERT_EQ(boxes.shown().size(), before + 1);
        const runtime::MessageBoxRequest told = boxes.shown().back();
        EXPECT_EQ(told.title, "Project");
        EXPECT_NE(told.text.find("\"Product 3 1.00.00 Empty\" could not be saved"), std::string::npos)
            << told.text;
        EXPECT_NE(told.text.find(c.why), std::string::npos) << told.text;
        EXPECT_NE(told.text.find("Nothing was saved."), std::string::npos) << told.text;
        EXPECT_NE(told.text.find("Your changes stay in this window until you close it"), std::string::npos)
            << told.text;
        EXPECT_EQ(told.text.find("save again"), std::string::npos) << told.text;
        EXPECT_EQ(told.text.find("Check the database"), std::string::npos) << told.text;
        EXPECT_EQ(count("PRODUCT WHERE LABEL = 'Edited'"), 0);
        EXPECT_EQ(count("WMAIN"), wmain) << "a page row written for a product that is not there";
        EXPECT_EQ(count("PROGGRP"), components);
        EXPECT_TRUE(project().fw_is_modified()) << "the changes left the window";

        // Closing asks whether to drop the changes, not whether to save them: No keeps the window.
        boxes.answer(2);
        project().cb_close->click();
        core_test::settle();
        ASSERT_EQ(boxes.shown().size(), before + 2);
        const runtime::MessageBoxRequest asked = boxes.shown().back();
        EXPECT_EQ(asked.buttons, runtime::MessageButtons::YesNo);
        EXPECT_NE(asked.text.find("cannot be saved"), std::string::npos) << asked.text;
        EXPECT_NE(asked.text.find("Close the window and lose the changes?"), std::string::npos) << asked.text;
        ASSERT_TRUE(frame->w_project.isValid() && frame->w_project->isOpen());
        EXPECT_TRUE(project().fw_is_modified());
        boxes.answer(1);
        project().cb_close->click();
        core_test::settle();
        EXPECT_FALSE(frame->w_project.isValid() && frame->w_project->isOpen());
        EXPECT_EQ(boxes.unansweredCount(), 0u);
        executeSql({c.restore});
    }
}

// Opening another product closes the project window: its question says so, names the product it
// closes for and what No throws away. Cancel keeps the window and its edits; No opens the other.
TEST_P(ProductInUseTest, TheQuestionBeforeTheWindowClosesForAnotherProductSaysSo) {
    executeSql(everyTable(3));
    executeSql({productRow(4, "Delta", "1", "Old")});
    ASSERT_NO_FATAL_FAILURE(chooserBesideProject());
    project().sle_label->setText("Edited");
    boxes.answer(3);  // Cancel
    click("doubleclicked", 3);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              "This project window closes to open Delta 1 Old.\n\nSave the changes to Product 3 1.00.00 Edited "
              "first?\n\nNo throws the changes away; Cancel keeps this window open with them.");
    EXPECT_EQ(boxes.shown()[0].buttons, runtime::MessageButtons::YesNoCancel);
    ASSERT_TRUE(frame->w_project.isValid());
    EXPECT_EQ(project().trigger("fw_get_prod_id").toInt(), 3);
    EXPECT_EQ(project().sle_label->text(), "Edited");

    boxes.answer(2);  // No
    ASSERT_TRUE(frame->w_choose_product.isValid());
    click("doubleclicked", 3);
    ASSERT_EQ(boxes.shown().size(), 2u);
    ASSERT_TRUE(frame->w_project.isValid());
    EXPECT_EQ(project().trigger("fw_get_prod_id").toInt(), 4);
    EXPECT_EQ(count("PRODUCT WHERE ID = 3 AND LABEL = 'Empty'"), 1);
    // Closed by the user, the window asks as before.
    project().sle_label->setText("Again");
    boxes.answer(2);
    project().cb_close->click();
    core_test::settle();
    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.shown()[2].text, "Save the changes to Delta 1 Again?");
}

// The wizard reworks a product as a whole: not while its project window is open, whose save would
// undo the wizard's or be undone by it; another product's wizard starts as before.
TEST_P(ProductInUseTest, TheWizardDoesNotReworkAProductOpenInTheProjectWindow) {
    executeSql(everyTable(3));
    executeSql({productRow(4, "Delta", "1", "Old")});
    ASSERT_NO_FATAL_FAILURE(chooserBesideProject());

    click("clicked", 2);
    boxes.answer(1);
    list().post("ue_popup_wizard");
    core_test::settle();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Product wizard");
    EXPECT_NE(boxes.shown()[0].text.find("\"Product 3 1.00.00 Empty\" is open in the project window"),
              std::string::npos)
        << boxes.shown()[0].text;
    auto wizards = [] {
        int n = 0;
        for (runtime::Window* w : runtime::Window::openWindows()) n += w->className() == "w_product_wizard";
        return n;
    };
    EXPECT_EQ(wizards(), 0);
    EXPECT_EQ(project().trigger("fw_get_prod_id").toInt(), 3);

    click("clicked", 3);
    list().post("ue_popup_wizard");
    core_test::settle();
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(wizards(), 1);
    EXPECT_EQ(application().gi_prod_id, 4);
}

// Another program holds the lock: the program's work is refused after the driver's retries, with
// a message that says what to do, and nothing of the user's is lost; once the other program has
// finished, the same command succeeds.
TEST_P(ProductInUseTest, WorkThatMeetsAnotherProgramsLockIsExplainedAndKept) {
    executeSql(everyTable(3));
    executeSql({productRow(4, "Delta", "1", "Old")});
    ASSERT_NO_FATAL_FAILURE(chooserBesideProject());
    project().sle_label->setText("Edited");
    {
        runtime::Transaction other;
        secondProgramHoldsTheLock(other);
        // One message, the window's, which says what to do.
        boxes.answer(1);
        EXPECT_FALSE(project().fw_save());
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "Project");
        EXPECT_NE(boxes.shown()[0].text.find(runtime::Transaction::busyAdvice), std::string::npos)
            << boxes.shown()[0].text;
        EXPECT_EQ(project().sle_label->text(), "Edited");
        EXPECT_TRUE(project().fw_is_modified());

        // Deleting another product meets the same lock: it is said, and the product stays.
        click("clicked", 3);
        boxes.answer(1);  // yes, delete it
        boxes.answer(1);  // OK to the message
        list().post("ue_popup_delete");
        core_test::settle();
        ASSERT_EQ(boxes.shown().size(), 3u);
        EXPECT_NE(boxes.shown()[2].text.find("\"Delta 1 Old\" could not be deleted"), std::string::npos)
            << boxes.shown()[2].text;
        other.rollback();
        other.disconnect();
    }
    EXPECT_EQ(count("PRODUCT WHERE ID = 4"), 1);
    EXPECT_TRUE(project().fw_save());
    EXPECT_EQ(count("PRODUCT WHERE ID = 3 AND LABEL = 'Edited'"), 1);
}

// Another program holds the whole database, reads included (SQLite's BEGIN EXCLUSIVE, a server's
// exclusive table lock): Save waits as long as the data source says once (SQLite's Timeout, the
// server's lock timeout of five seconds), neither once per statement nor once per try of the
// driver, and says so in one box; the edits stay in the window, and a Save once the other program
// has finished stores them.
TEST_P(ProductInUseTest, ASaveAgainstAnExclusiveLockWaitsOnceAndIsToldInOneBox) {
    executeSql(everyTable(3));
    openChooser();
    click("doubleclicked", 2);
    ASSERT_TRUE(frame->w_project.isValid());
    project().sle_label->setText("Edited");
    const bool postgres = GetParam() == testing_support::DatabaseSystem::PostgreSQL;
    const std::chrono::milliseconds timeout(postgres ? 5000 : testing_support::sqliteTimeoutMs);
    {
        runtime::Transaction other;
        other.dbms = "ODBC";
        other.dbParm = application().sqlca.dbParm;
        other.autoCommit = !postgres;  // SQLite's own BEGIN opens the transaction
        ASSERT_EQ(other.connect(), 0) << other.sqlErrText;
        ASSERT_EQ(other.executeImmediate(postgres ? "LOCK TABLE PRODUCT IN ACCESS EXCLUSIVE MODE" : "BEGIN EXCLUSIVE"), 0)
            << other.sqlErrText;
        boxes.answer(1);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(project().fw_save());
        const auto waited = std::chrono::steady_clock::now() - started;
        EXPECT_GE(waited, timeout * 9 / 10);
        EXPECT_LT(waited, timeout * 17 / 10) << "waited out more than once";
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "Project");
        EXPECT_NE(boxes.shown()[0].text.find(runtime::Transaction::busyAdvice), std::string::npos)
            << boxes.shown()[0].text;
        EXPECT_EQ(project().sle_label->text(), "Edited");
        EXPECT_TRUE(project().fw_is_modified());
        if (postgres) other.rollback();
        else other.executeImmediate("ROLLBACK");
        other.disconnect();
    }
    EXPECT_TRUE(project().fw_save());
    EXPECT_EQ(count("PRODUCT WHERE ID = 3 AND LABEL = 'Edited'"), 1);
    EXPECT_FALSE(project().fw_is_modified());
}

}  // namespace
