// The product wizard: a new product with a row in every page table, saved at once; an existing
// product renamed (its old settings dropped) or only moved; Cancel, Back and wrong input; a save
// that fails half way leaves nothing behind.
#include <QAbstractButton>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "EditingFixture.h"
#include "authoring/windows/w_datawindow_zoom.h"
#include "libraries/preview/preview_library.h"
#include "support/runtime/UiDoubles.h"

namespace {

using authoring_test::kSettingsRoot;
using editing_test::Chooser;
using editing_test::EditingFixture;
using pakomo::w_product_wizard;
namespace reg = runtime::registry;

// Fixture for the product wizard tests; it runs once per database system, and GetParam tells
// SQLite apart from PostgreSQL where the SQL must differ. It adds a prepared two-product catalogue
// and a single-value query helper to the EditingFixture helpers.
class ProductWizardTest : public EditingFixture {
protected:
    // Reaches the wizard window through the chooser's inv_wizard. It dereferences without a check,
    // so it is used only while the wizard is open, after startWizard.
    w_product_wizard& window(const runtime::Ref<Chooser>& chooser) { return *chooser->inv_wizard->iw_wizard; }

    // Product 1 with its page rows and product 2; product 1's settings say it is built.
    void existingProducts() {
        // Builds one row of product 1 in every table, then overwrites the first statement with the
        // PRODUCT row, giving the full name "Alpha 1.00.00 Empty" that the settings key and the
        // message texts below use.
        std::vector<std::string> sql = everyTable(1);
        sql[0] = productRow(1, "Alpha", "1.00.00", "Empty");
        // Beta 2 Pro exists only so the wrong-input test can collide with it by typing "beta",
        // "2", "PRO".
        sql.push_back(productRow(2, "Beta", "2", "Pro"));
        executeSql(sql);
        // The string table is loaded before the product is marked built, and fnv_set_compiled(1)
        // is what sets the UpToDate value to 1 under the Alpha settings key, which later tests
        // read back.
        pakomo::nv_create_setup& s = startService();
        ASSERT_EQ(s.fnv_retrieve_product_stringtable(1), 1);
        ASSERT_EQ(settings().fnv_set_compiled(1), 1);
        // Picks the product an "existing" wizard opens; a test that sets 7 instead gets a product
        // that is not there.
        application().gi_prod_id = 1;
    }
    // Returns the first column of the first row, or "<null>" when there is no row or the value is
    // SQL NULL, so a missing value fails the comparison with a readable string rather than
    // crashing. A failed query is reported with its SQL and error text.
    std::string text(const std::string& sql) {
        runtime::SqlRow row;
        EXPECT_EQ(application().sqlca.selectInto(sql, {}, row), 0)
            << sql << ": " << application().sqlca.sqlErrText;
        return row.empty() || !row[0] ? std::string("<null>") : *row[0];
    }
};

// Alt and a letter must reach one control of the page: "&Next >" and a check box on the same page
// never share theirs.
TEST_P(ProductWizardTest, NoTwoControlsOfAPageShareAnAccessKey) {
    startService();
    auto chooser = startWizard("new");
    ASSERT_TRUE(chooser->inv_wizard.isValid());
    w_product_wizard& w = window(chooser);
    // Every page is shown in turn, because only the visible controls can take Alt+letter at that
    // moment.
    for (int page = 0; page < w_product_wizard::page_count; ++page) {
        w.fw_show_page(page);
        std::map<QChar, QString> keys;
        // findChildren returns the buttons of every page, since they share one main widget, hence
        // the visibility filter on the next line.
        for (QAbstractButton* b : w.mainWidget()->findChildren<QAbstractButton*>()) {
            if (!b->isVisibleTo(w.mainWidget())) continue;
            const QString t = b->text();
            // The first '&' marks the access key. A text with no '&', or one ending in '&', has no
            // key and is skipped.
            const qsizetype at = t.indexOf('&');
            if (at < 0 || at + 1 >= t.size()) continue;
            // Lowercased because Alt+N and Alt+n are the same key; for "&Next >" the key is 'n'.
            const QChar key = t[at + 1].toLower();
            EXPECT_FALSE(keys.contains(key)) << "page " << page << ": \"" << t.toStdString() << "\" and \""
                                             << keys[key].toStdString() << "\"";
            keys[key] = t;
        }
        // Every page but the last must offer Next's 'n'.
        EXPECT_TRUE(keys.contains('n') || page + 1 == w_product_wizard::page_count) << page;
    }
    // Nothing was typed, so Cancel ends the wizard without asking (see
    // CancelWithoutChangesAsksNothing).
    w.cb_cancel->click();
    core_test::settle();
}

TEST_P(ProductWizardTest, NewProductIsSavedWithEveryPageAndEndsTheWizard) {
    startService();
    auto chooser = startWizard("new");
    ASSERT_TRUE(chooser->inv_wizard.isValid());
    w_product_wizard& w = window(chooser);
    EXPECT_EQ(w.sle_prodname->text(), "<Your productname>");          // the catalogue's initial values
    EXPECT_EQ(w.sle_prodname->selectedText(), "<Your productname>");  // typing replaces it
    EXPECT_EQ(w.sle_basepath->text(), "^PROGRAMFILESDIR^\\^PRODUCTNAME^");
    // F1 gives the help of the page shown.
    expectHelpTopic(w, w_product_wizard::first_page_help_topic);
    // Modal: the chooser cannot start a second wizard while this one runs.
    EXPECT_EQ(w.mainWidget()->windowModality(), Qt::ApplicationModal);
    screenshot(w.mainWidget(), "wizard_page1_product");
    type(*w.sle_prodname, "Alpha");
    type(*w.sle_prodvers, "2.0");
    type(*w.sle_label, "Home");
    // Starts at page 1 because the wizard opens on page 0. Each Next moves one page, and the help
    // topic follows the page, e.g. page 3 expects first_page_help_topic + 3.
    for (int page = 1; page < w_product_wizard::page_count; ++page) {
        w.cb_next->click();
        EXPECT_EQ(w.fw_get_page(), page);
        expectHelpTopic(w, w_product_wizard::first_page_help_topic + page);
        screenshot(w.mainWidget(), "wizard_page" + std::to_string(page + 1));
    }
    // Only the minimal type is ticked here, yet all three setup types are expected as 1 below, so
    // the normal and custom types must start ticked.
    w.cbx_setupmin->setChecked(true);
    w.cb_finish->click();
    core_test::settle();

    // ends counts how often the chooser was told the wizard ended; one Finish must end it exactly
    // once.
    EXPECT_EQ(chooser->ends, 1);
    EXPECT_FALSE(chooser->inv_wizard.isValid());
    // The window itself must be gone, not only the chooser's reference to it.
    for (runtime::Window* open : runtime::Window::openWindows())
        EXPECT_NE(open->className(), "w_product_wizard");
    // Everything is committed: a rollback takes nothing back.
    application().sqlca.rollback();
    EXPECT_EQ(text("SELECT PRODNAME || '|' || PRODVERS || '|' || LABEL FROM PRODUCT WHERE ID = 1"),
              "Alpha|2.0|Home");
    EXPECT_EQ(
        count("PRODUCT WHERE ID = 1 AND SETUPNORM = 1 AND SETUPMIN = 1 AND SETUPCUST = 1 AND README = 0"), 1);
    // One row for product 1 in each of the ten page tables.
    EXPECT_EQ(pageRowCounts(1), std::vector<long>(10, 1));
    EXPECT_EQ(text("SELECT TITLE FROM WMAIN WHERE PRODID = 1"), "^PRODUCTNAME^ Setup");
    EXPECT_EQ(text("SELECT PROGTEXT FROM PROGRESS WHERE PRODID = 1"), "Installing ^PRODUCTNAME^ ...");
    EXPECT_EQ(
        count(
            "WINDOWS WHERE WELCOME = 1 AND LICENSE = 1 AND USERINFO = 1 AND FINISHED = 1 AND PROGGROUP = 1"),
        1);
    // The service's catalogue holds the product: the chooser's next refresh shows it.
    EXPECT_EQ(service().ids_all_products->rowCount(), 1);
    EXPECT_EQ(service().ids_all_products->getItemString(1, "prodname"), "Alpha");
}

// Products 1 and 2 exist, so the new one must get id 3.
TEST_P(ProductWizardTest, ANewProductTakesTheNextIdAfterTheOthers) {
    existingProducts();
    auto chooser = startWizard("new");
    type(*window(chooser).sle_prodname, "Gamma");
    window(chooser).cb_finish->click();
    core_test::settle();
    EXPECT_EQ(text("SELECT PRODNAME FROM PRODUCT WHERE ID = 3"), "Gamma");
    EXPECT_EQ(pageRowCounts(3), std::vector<long>(10, 1));
    // Product 1's page rows are still one per table.
    EXPECT_EQ(pageRowCounts(1), std::vector<long>(10, 1));  // the others' pages are untouched
}

TEST_P(ProductWizardTest, BackAndNextKeepWhatWasTyped) {
    startService();
    auto chooser = startWizard("new");
    w_product_wizard& w = window(chooser);
    // Back is disabled on the first page.
    EXPECT_FALSE(w.cb_back->enabled());
    type(*w.sle_prodname, "Kept");
    w.cb_next->click();
    // Unticking the licence page still keeps its text, which is saved below with LICENSE = 0.
    w.cbx_license->setChecked(false);
    type(*w.mle_lictext, "Only for testing.");
    w.cb_next->click();
    // Two more Nexts from page 1 reach page 3, where the title and readme controls live.
    w.cb_next->click();
    EXPECT_EQ(w.fw_get_page(), 3);
    EXPECT_TRUE(w.sle_title->visible());
    EXPECT_FALSE(w.sle_prodname->visible());
    type(*w.sle_title, "Kept's setup");
    // Item 2 is saved as READMEMODE 1 (checked at the end of the test).
    w.ddlb_readmemode->selectItem(2);  // show it after the installation
    w.cb_next->click();
    EXPECT_TRUE(w.iw_stringtable->visible());
    EXPECT_FALSE(w.sle_title->visible());
    w.cb_next->click();
    // Page 5 is the last: Next is disabled and Finish becomes the default button.
    EXPECT_EQ(w.fw_get_page(), 5);
    EXPECT_FALSE(w.iw_stringtable->visible());
    EXPECT_TRUE(w.iw_regkey->visible());
    EXPECT_FALSE(w.cb_next->enabled());
    EXPECT_EQ(w.defaultButton(), w.cb_finish.get());  // Enter finishes on the last page
    // Five Backs from page 5 return to page 0.
    for (int i = 0; i < 5; ++i) w.cb_back->click();
    EXPECT_EQ(w.fw_get_page(), 0);
    EXPECT_EQ(w.defaultButton(), w.cb_next.get());
    EXPECT_TRUE(w.sle_prodname->visible());
    EXPECT_FALSE(w.sle_title->visible());
    EXPECT_EQ(w.sle_prodname->text(), "Kept");
    w.cb_next->click();
    // One Next returns to the licence page; its text survived the round trip.
    EXPECT_EQ(w.mle_lictext->text(), "Only for testing.");
    w.cb_finish->click();
    core_test::settle();
    EXPECT_EQ(text("SELECT PRODNAME FROM PRODUCT WHERE ID = 1"), "Kept");
    EXPECT_EQ(text("SELECT LICTEXT FROM WLICAGR WHERE PRODID = 1"), "Only for testing.");
    EXPECT_EQ(count("WINDOWS WHERE PRODID = 1 AND LICENSE = 0 AND WELCOME = 1"), 1);
    EXPECT_EQ(text("SELECT TITLE FROM WMAIN WHERE PRODID = 1"), "Kept's setup");
    EXPECT_EQ(count("README WHERE PRODID = 1 AND READMEMODE = 1"), 1);
}

TEST_P(ProductWizardTest, CancelSavesNothing) {
    struct Case {
        const char* action;
        bool byTitleBar;
    };
    // Each action is ended once by Cancel and once by closing the window, so both paths must ask
    // before discarding.
    for (const Case c : {Case{"new", false}, Case{"new", true}, Case{"existing", false}, Case{"existing", true}}) {
        SCOPED_TRACE(std::string(c.action) + (c.byTitleBar ? " closed" : " cancelled"));
        // Starts each case from an empty catalogue; the existing cases then rebuild products 1 and
        // 2 with their built state.
        clearProducts();
        if (std::string(c.action) == "existing")
            existingProducts();
        else
            startService();
        // The baseline is 0 for a new product and 2 for an existing one. Nothing may change it.
        const long products = count("PRODUCT");
        auto chooser = startWizard(c.action);
        w_product_wizard& w = window(chooser);
        // Edits on two pages, so a discard must drop both.
        type(*w.sle_prodname, "Changed");
        w.cb_next->click();
        type(*w.mle_lictext, "Changed");
        // End is tried twice: first answered No, then Yes. settle lets the close and the message
        // box run.
        const auto end = [&] {
            if (c.byTitleBar)
                w.close();
            else
                w.cb_cancel->click();
            core_test::settle();
        };
        runtime::ScriptedMessageBoxes boxes;
        // Reworking a product as making a new one, what was typed goes only once the user agrees.
        boxes.answer(2);
        end();
        ASSERT_EQ(boxes.shown().size(), 1u) << "what was typed was thrown away without a question";
        // An existing product is named by its saved full name, not the typed "Changed". A new one
        // is named by what was typed plus the version 1.00.00 and label Empty it started with.
        EXPECT_EQ(boxes.shown()[0].text, std::string(c.action) == "existing"
                                             ? "Discard your changes to the product Alpha 1.00.00 Empty?"
                                             : "Discard the new product Changed 1.00.00 Empty and everything typed for it?");
        EXPECT_EQ(boxes.shown()[0].buttons, runtime::MessageButtons::YesNo);
        EXPECT_EQ(boxes.shown()[0].defaultButton, 2);
        EXPECT_EQ(chooser->ends, 0);
        EXPECT_TRUE(w.isOpen());
        EXPECT_EQ(w.sle_prodname->text(), "Changed");
        // Answer 1 is Yes: the second try must end the wizard.
        boxes.answer(1);
        end();
        // Both scripted answers were used, so exactly two questions were shown.
        EXPECT_EQ(boxes.unansweredCount(), 0u);
        EXPECT_EQ(chooser->ends, 1);
        EXPECT_FALSE(chooser->inv_wizard.isValid());
        // The rollback proves nothing was left pending in the transaction either.
        application().sqlca.rollback();
        EXPECT_EQ(count("PRODUCT"), products);
        EXPECT_EQ(count("PRODUCT WHERE PRODNAME = 'Changed'"), 0);
        EXPECT_EQ(count("WLICAGR WHERE LICTEXT = 'Changed'"), 0);
        EXPECT_EQ(service().ids_all_products->rowCount(), products);
        // Only the existing cases have the Alpha settings key. Discarding must leave its built
        // flag set.
        if (products) {
            EXPECT_TRUE(reg::getNumber(kSettingsRoot + "\\Products\\Alpha 1.00.00 Empty", "UpToDate"));
        }
        // Destroyed so the next case starts a fresh chooser.
        runtime::destroy(chooser);
    }
}

// Without an edit, or with edits undone, there is nothing to lose: the wizard ends at once, a new
// product's as a reworked one's.
TEST_P(ProductWizardTest, CancelWithoutChangesAsksNothing) {
    existingProducts();
    struct Case {
        const char* action;
        bool undone;
    };
    for (const Case c : {Case{"existing", false}, Case{"existing", true}, Case{"new", false}, Case{"new", true}}) {
        SCOPED_TRACE(std::string(c.action) + (c.undone ? " undone" : ""));
        auto chooser = startWizard(c.action);
        w_product_wizard& w = window(chooser);
        if (c.undone) {
            // Typing another name and then the original leaves the text as it started. The wizard
            // must compare values, not merely notice that edits happened.
            const std::string was = w.sle_prodname->text();
            type(*w.sle_prodname, "Other");
            type(*w.sle_prodname, was);
        }
        runtime::ScriptedMessageBoxes boxes;  // a question would end the test
        w.cb_cancel->click();
        core_test::settle();
        // Ended after one Cancel with no box answered.
        EXPECT_EQ(chooser->ends, 1);
        runtime::destroy(chooser);
    }
}

TEST_P(ProductWizardTest, ExistingProductDropsItsOldSettingsOnlyWhenItsFullNameChanges) {
    struct Case {
        const char* label;
        const char* basepath;
        bool dropped;
    };
    // Label Pro changes the full name, so the old settings are dropped. Label Empty with only a
    // new base path keeps the name, so they stay. EMPTY differs only in case, yet still counts as
    // a rename.
    for (const Case c : {Case{"Pro", "C:\\App", true}, Case{"Empty", "C:\\Elsewhere", false},
                         Case{"EMPTY", "C:\\App", true}}) {
        SCOPED_TRACE(c.label);
        clearProducts();
        existingProducts();
        const std::string oldKey = kSettingsRoot + "\\Products\\Alpha 1.00.00 Empty";
        ASSERT_TRUE(reg::getNumber(oldKey, "UpToDate"));
        // A disc folder is stored under the old name's BuildParms so its removal can be observed.
        ASSERT_EQ(settings().fnv_set_filedest("C:\\Builds"), 1);

        auto chooser = startWizard("existing");
        w_product_wizard& w = window(chooser);
        // The wizard shows what the database holds.
        EXPECT_EQ(w.sle_prodname->text(), "Alpha");
        EXPECT_EQ(w.sle_label->text(), "Empty");
        EXPECT_EQ(w.mle_lictext->text(), "Licence");
        EXPECT_EQ(w.sle_title->text(), "Title");
        EXPECT_EQ(w.sle_bgcolor->text(), "255");
        EXPECT_TRUE(w.cbx_restart->checked());
        EXPECT_FALSE(w.cbx_userinfo->checked());
        EXPECT_EQ(w.ddlb_readmemode->selectedIndex(), 3);
        type(*w.sle_label, c.label);
        type(*w.sle_basepath, c.basepath);
        type(*w.sle_title, "New title");
        w.cb_finish->click();
        core_test::settle();

        EXPECT_EQ(chooser->ends, 1);
        // A rename drops the old name's settings (the disc folder among them); what was saved is
        // not built, renamed or not.
        EXPECT_EQ(!reg::getString(oldKey + "\\BuildParms", "FileDestination").has_value(), c.dropped);
        // Read from the old key: in the kept case it is the product's key; in the dropped cases
        // the value is gone, and value_or(0) treats that as 0.
        EXPECT_EQ(reg::getNumber(oldKey, "UpToDate").value_or(0), 0u) << "saved changes are not built";
        application().sqlca.rollback();
        EXPECT_EQ(text("SELECT LABEL FROM PRODUCT WHERE ID = 1"), c.label);
        EXPECT_EQ(text("SELECT BASEPATH FROM PRODUCT WHERE ID = 1"), c.basepath);
        EXPECT_EQ(text("SELECT TITLE FROM WMAIN WHERE PRODID = 1"), "New title");
        // Page rows are replaced, not added; the other product's stay; the background texts stay.
        EXPECT_EQ(pageRowCounts(1), std::vector<long>(10, 1));
        // MAINTEXT and FILE are not page tables, so Finish leaves their rows as they were.
        EXPECT_EQ(text("SELECT TEXTLINE FROM MAINTEXT WHERE PRODID = 1"), "Text");
        EXPECT_EQ(count("FILE WHERE PRODID = 1"), 1);
        // The service's current product follows the new values.
        EXPECT_EQ(service().fnv_get_fullprodname(), std::string("Alpha 1.00.00 ") + c.label);
        runtime::destroy(chooser);
    }
}

// Finish writes every page again: a change on any page makes the built product "not built", so
// that Test offers to build first; a Finish that changes nothing leaves it built.
TEST_P(ProductWizardTest, AChangeOnAnyPageMakesTheProductNotBuiltAndNoChangeKeepsItBuilt) {
    struct Case {
        const char* what;
        std::function<void(w_product_wizard&)> edit;
    };
    // Each case edits one page or a page's data store. The nullptr case clicks Finish with no edit
    // at all.
    const std::vector<Case> cases = {
        {"nothing", nullptr},
        {"destination folder", [](w_product_wizard& w) { w.sle_basepath->setText("C:\\Elsewhere"); }},
        {"setup types", [](w_product_wizard& w) { w.cbx_setupmin->setChecked(!w.cbx_setupmin->checked()); }},
        {"licence", [](w_product_wizard& w) { w.mle_lictext->setText("Other licence"); }},
        {"user information", [](w_product_wizard& w) { w.sle_userkey->setText("Other key"); }},
        {"program group", [](w_product_wizard& w) { w.sle_groupname->setText("Other group"); }},
        {"finish", [](w_product_wizard& w) { w.sle_choice1->setText("At once"); }},
        {"readme", [](w_product_wizard& w) { w.sle_checktext->setText("Read it"); }},
        {"progress", [](w_product_wizard& w) { w.sle_progtext->setText("Copying"); }},
        {"background", [](w_product_wizard& w) { w.sle_bgcolor->setText("65280"); }},
        {"string variable",
         [](w_product_wizard& w) { w.iw_stringtable->dw_strings->store().setItem(1, "stringvar_value", "other"); }},
        {"registry entry",
         [](w_product_wizard& w) { w.iw_regkey->dw_regkeys->store().setItem(1, "stringvar_regdata", "E"); }},
    };
    // The name never changes in these cases, so one key serves for all of them.
    const std::string key = kSettingsRoot + "\\Products\\Alpha 1.00.00 Empty";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearProducts();
        existingProducts();
        auto chooser = startWizard("existing");
        if (c.edit) c.edit(window(chooser));
        window(chooser).cb_finish->click();
        core_test::settle();
        ASSERT_EQ(chooser->ends, 1);
        // Only the unedited Finish may keep UpToDate at 1.
        EXPECT_EQ(reg::getNumber(key, "UpToDate"), c.edit ? 0u : 1u);
        runtime::destroy(chooser);
    }
}

// A rename whose save the database refuses part way keeps everything as it was: the old name's
// settings, the name the service holds and the wizard with every edit; one box says what failed.
TEST_P(ProductWizardTest, ARenameThatFailsKeepsTheSettingsTheNameAndTheEdits) {
    existingProducts();
    ASSERT_EQ(settings().fnv_set_filedest("C:\\Builds"), 1);
    // The refusing trigger and the DROP TRIGGER syntax differ between SQLite and PostgreSQL.
    const bool sqlite = GetParam() == testing_support::DatabaseSystem::SQLite;
    // The PRODUCT row is written first: the refusal comes after the rename has been sent.
    if (sqlite) {
        // SQLite aborts the whole statement with the message 'refused' before any WLICAGR row is
        // inserted.
        executeSql({"CREATE TRIGGER refuse BEFORE INSERT ON WLICAGR BEGIN SELECT RAISE(ABORT, 'refused'); END"});
    } else {
        // PostgreSQL needs a trigger function in plpgsql before the trigger can call it for each
        // row.
        executeSql({"CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
                    "LANGUAGE plpgsql",
                    "CREATE TRIGGER refuse BEFORE INSERT ON WLICAGR FOR EACH ROW EXECUTE FUNCTION refuse()"});
    }
    const std::string oldKey = kSettingsRoot + "\\Products\\Alpha 1.00.00 Empty";
    auto chooser = startWizard("existing");
    w_product_wizard& w = window(chooser);
    type(*w.sle_prodname, "Gamma");
    type(*w.mle_lictext, "New licence");
    // The one answer acknowledges the error box; the stop-sign box is asserted below.
    boxes.answer(1);
    w.cb_finish->click();
    core_test::settle();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].icon, runtime::MessageIcon::StopSign);
    EXPECT_NE(boxes.shown()[0].text.find("could not be saved"), std::string::npos) << boxes.shown()[0].text;
    EXPECT_NE(boxes.shown()[0].text.find("refused"), std::string::npos) << boxes.shown()[0].text;
    EXPECT_EQ(chooser->ends, 0);
    // The PRODUCT update already sent is gone too, so the whole save was rolled back.
    EXPECT_EQ(text("SELECT PRODNAME FROM PRODUCT WHERE ID = 1"), "Alpha");
    EXPECT_EQ(text("SELECT LICTEXT FROM WLICAGR WHERE PRODID = 1"), "Licence");
    // The old name's settings were neither dropped nor marked not built.
    EXPECT_EQ(reg::getString(oldKey + "\\BuildParms", "FileDestination"), "C:\\Builds");
    EXPECT_EQ(reg::getNumber(oldKey, "UpToDate"), 1u);
    EXPECT_EQ(service().fnv_get_fullprodname(), "Alpha 1.00.00 Empty");
    EXPECT_EQ(w.sle_prodname->text(), "Gamma");
    EXPECT_EQ(w.mle_lictext->text(), "New licence");

    // PostgreSQL's DROP TRIGGER needs the table name; SQLite's does not take it.
    executeSql({"DROP TRIGGER refuse" + std::string(sqlite ? "" : " ON WLICAGR")});
    // The second Finish saves the same edits, which the wizard kept, and shows no new box.
    w.cb_finish->click();
    core_test::settle();
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(chooser->ends, 1);
    application().sqlca.rollback();
    EXPECT_EQ(text("SELECT PRODNAME FROM PRODUCT WHERE ID = 1"), "Gamma");
    EXPECT_EQ(text("SELECT LICTEXT FROM WLICAGR WHERE PRODID = 1"), "New licence");
    // Only after a save that succeeds are the old name's settings removed.
    EXPECT_FALSE(reg::getString(oldKey + "\\BuildParms", "FileDestination"));
    EXPECT_EQ(service().fnv_get_fullprodname(), "Gamma 1.00.00 Empty");
    // The renamed product's settings say it is not built.
    EXPECT_EQ(reg::getNumber(kSettingsRoot + "\\Products\\Gamma 1.00.00 Empty", "UpToDate"), 0u);
    runtime::destroy(chooser);
}

TEST_P(ProductWizardTest, WrongInputIsReportedOnItsPageAndNothingIsSaved) {
    struct Case {
        const char* what;
        const char* name;
        const char* version;
        const char* label;
        const char* color;
        bool anySetupType;
        int page;
    };
    // Page is where the wizard must jump to report the fault. The name "   " is blank after
    // spaces, "beta 2 PRO" matches Beta 2 Pro regardless of case, and 16777216 is one past the
    // largest 24-bit colour, 16777215.
    const Case cases[] = {
        {"empty name", "   ", "1", "", "0", true, 0},
        {"no setup type", "Gamma", "1", "", "0", false, 0},
        {"another product's full name", "beta", "2", "PRO", "0", true, 0},
        {"colour not a number", "Gamma", "1", "", "blue", true, 3},
        {"colour too large", "Gamma", "1", "", "16777216", true, 3},
    };
    existingProducts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto chooser = startWizard("new");
        w_product_wizard& w = window(chooser);
        type(*w.sle_prodname, c.name);
        type(*w.sle_prodvers, c.version);
        type(*w.sle_label, c.label);
        type(*w.sle_bgcolor, c.color);
        // All three setup types are set alike; false clears every one.
        for (auto* box : {&w.cbx_setupnorm, &w.cbx_setupmin, &w.cbx_setupcust})
            (*box)->setChecked(c.anySetupType);
        // Another page is shown before Finish, so the jump to the faulty page is visible: page 2
        // for page-0 faults, page 0 for the colour faults.
        w.fw_show_page(c.page == 0 ? 2 : 0);
        boxes.answer(1);
        w.cb_finish->click();
        core_test::settle();
        // Exactly the one scripted answer was used, so the stop box appeared.
        ASSERT_EQ(boxes.unansweredCount(), 0u);
        EXPECT_EQ(boxes.shown().back().icon, runtime::MessageIcon::StopSign);
        EXPECT_EQ(w.fw_get_page(), c.page);
        EXPECT_EQ(chooser->ends, 0);
        // Still only Alpha and Beta, in the database and in the service's catalogue.
        EXPECT_EQ(count("PRODUCT"), 2);
        EXPECT_EQ(service().ids_all_products->rowCount(), 2);
        // Closes the wizard that was left open, so the next case starts clean.
        discardWizard(w);
        core_test::settle();
        runtime::destroy(chooser);
    }
}

TEST_P(ProductWizardTest, ASaveThatFailsHalfWayLeavesNothingAndTheWizardOpen) {
    startService();
    // Dropping the last page table makes the save fail after the PRODUCT and other page inserts
    // have been sent.
    executeSql({"DROP TABLE PROGRESS"});  // the last page table written
    auto chooser = startWizard("new");
    w_product_wizard& w = window(chooser);
    type(*w.sle_prodname, "Alpha");
    boxes.answer(1);
    w.cb_finish->click();
    core_test::settle();
    ASSERT_EQ(boxes.unansweredCount(), 0u);
    EXPECT_NE(boxes.shown().back().text.find("could not be saved"), std::string::npos);
    EXPECT_EQ(chooser->ends, 0);
    ASSERT_TRUE(chooser->inv_wizard.isValid());
    // Those earlier inserts were rolled back: no product, window or licence row remains.
    EXPECT_EQ(count("PRODUCT"), 0);
    EXPECT_EQ(count("WINDOWS"), 0);
    EXPECT_EQ(count("WLICAGR"), 0);
    EXPECT_EQ(service().ids_all_products->rowCount(), 0);
    // The failed wizard can still be discarded, which ends it once and saves nothing.
    discardWizard(window(chooser));
    core_test::settle();
    EXPECT_EQ(chooser->ends, 1);
    EXPECT_EQ(count("PRODUCT"), 0);
}

TEST_P(ProductWizardTest, AProductThatIsGoneIsReportedAndTheWizardEnds) {
    existingProducts();
    // No product 7 exists, so opening it must report that and end at once.
    application().gi_prod_id = 7;
    // Acknowledges the report box before the wizard opens.
    boxes.answer(1);
    auto chooser = startWizard("existing");
    core_test::settle();
    ASSERT_EQ(boxes.unansweredCount(), 0u);
    EXPECT_EQ(chooser->ends, 1);
    EXPECT_FALSE(chooser->inv_wizard.isValid());
    // Neither product was touched.
    EXPECT_EQ(count("PRODUCT"), 2);
}

// Each page's Preview opens its page over what is typed, before anything is saved.
TEST_P(ProductWizardTest, PreviewShowsThePageAsTyped) {
    existingProducts();
    // Loads product 1's string table, from which ^NAME^ expands to "value" in the texts below.
    service().fnv_retrieve_stringtable(1);
    // Registered so the preview windows can be created by their class names.
    pakomo::register_preview_library();
    application().gnv_win32api = runtime::createByName("nv_winapi");
    auto chooser = startWizard("existing");
    w_product_wizard& w = window(chooser);
    type(*w.sle_prodname, "Typed");
    type(*w.sle_prodvers, "2.5");
    type(*w.mle_lictext, "Licence of ^PRODUCTNAME^ ^PRODUCTVERSION^");
    type(*w.mle_finaltext, "^PRODUCTNAME^ is in place.");
    type(*w.mle_usertext, "Who uses ^NAME^?");
    type(*w.sle_title, "^NAME^ setup");
    // For each Preview button: the window it opens, the text object read and the expected text.
    // For example "Licence of ^PRODUCTNAME^ ^PRODUCTVERSION^" with the typed name Typed and
    // version 2.5 gives "Licence of Typed 2.5", although nothing is saved yet.
    const struct {
        runtime::Ref<runtime::CommandButton>& button;
        const char* window;
        const char* object;
        const char* shown;
    } cases[] = {{w.cb_preview_welcome, "w_wwelcome_preview", "t_heading", "Typed"},
                 {w.cb_preview_license, "w_licagr_preview", "t_lictext", "Licence of Typed 2.5"},
                 {w.cb_preview_finished, "w_finished_preview", "t_finaltext", "Typed is in place."},
                 {w.cb_preview_userinfo, "w_userinfo_preview", "t_pagetext", "Who uses value?"},
                 {w.cb_preview_background, "w_wmain_preview", "t_caption", "value setup"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        std::string shown;
        // The handler runs while the preview is open: it reads the text, then clicks cb_1 to close
        // it, so the trigger below returns.
        runtime::whenWindowOpen(c.window, [&](runtime::Window& open) {
            auto& z = dynamic_cast<pakomo::w_datawindow_zoom&>(open);
            shown = z.dw_1->describe(std::string(c.object) + ".text");
            z.cb_1->trigger("clicked");
        });
        c.button->trigger("clicked");
        // shown is read after trigger returns, so the handler must have run during the click.
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
    }
    // A string variable changed on its own page is what the next preview shows.
    pakomo::u_dw_create_setup_a& variables = *w.iw_stringtable->dw_strings;
    ASSERT_GE(variables.rowCount(), 1);
    // An unsaved string variable edit in the page's store must reach the next preview: "^NAME^
    // setup" becomes "edited setup".
    variables.store().setItem(1, "stringvar_value", runtime::Value("edited"));
    std::string caption;
    runtime::whenWindowOpen("w_wmain_preview", [&](runtime::Window& open) {
        auto& z = dynamic_cast<pakomo::w_datawindow_zoom&>(open);
        caption = z.dw_1->describe("t_caption.text");
        z.cb_1->trigger("clicked");
    });
    w.cb_preview_background->trigger("clicked");
    EXPECT_NE(caption.find("edited setup"), std::string::npos) << caption;
    // The saved product expands as before once the preview is closed.
    EXPECT_EQ(service().fnv_evaluate_string(std::string("^NAME^")), "value");
    EXPECT_EQ(text("SELECT PRODNAME FROM PRODUCT WHERE ID = 1"), "Alpha");  // nothing saved
    runtime::ScriptedMessageBoxes boxes;
    // Yes to the discard question, since edits were typed.
    boxes.answer(1);  // the edits are discarded
    discardWizard(w);
    core_test::settle();
    runtime::destroy(chooser);
    // Removes the API object created at the start of the test.
    runtime::destroy(application().gnv_win32api);
}

// A new product's background preview draws what its Background tab will once it is saved: the
// title, the colour and the large product name, each as the tab has it.
TEST_P(ProductWizardTest, ANewProductsBackgroundPreviewShowsWhatItsBackgroundTabShows) {
    startService();
    pakomo::register_preview_library();
    auto chooser = startWizard("new");
    w_product_wizard& w = window(chooser);
    type(*w.sle_prodname, "Multi");
    // 32768 is the background colour both drawings must show.
    type(*w.sle_bgcolor, "32768");
    // The texts drawn: name -> text, place, height and font.
    using Drawn = std::map<std::string, std::string>;
    // Reduces a layout to comparable strings: each caption or t_text_ text with its position,
    // height and font face, size, bold and colour, plus the t_width background colour.
    auto drawn = [](const runtime::DataLayout& l) {
        Drawn out;
        for (const runtime::TextLayout& t : l.texts) {
            // rfind with position 0 tests a prefix: only t_caption and names starting with t_text_
            // are kept.
            if (t.name != "t_caption" && t.name.rfind("t_text_", 0) != 0) continue;
            const auto style = l.textStyles.find(t.name);
            std::string font;
            if (style != l.textStyles.end())
                font = style->second.fontFace + " " + std::to_string(style->second.fontSize) +
                       (style->second.bold ? " bold " : " ") + std::to_string(style->second.color);
            out[t.name] = t.text + " @" + std::to_string(t.x) + "," + std::to_string(t.y) + " h" +
                          std::to_string(t.height) + " " + font;
        }
        const auto back = l.textStyles.find("t_width");
        // A missing t_width style gives "?" rather than an error, so the map comparison shows the
        // difference.
        out["background"] = back == l.textStyles.end() ? "?" : std::to_string(back->second.background);
        return out;
    };
    Drawn previewed;
    runtime::whenWindowOpen("w_wmain_preview", [&](runtime::Window& open) {
        auto& z = dynamic_cast<pakomo::w_datawindow_zoom&>(open);
        previewed = drawn(z.dw_1->store().layout());
        z.cb_1->trigger("clicked");
    });
    w.cb_preview_background->trigger("clicked");
    ASSERT_EQ(previewed.count("t_text_1"), 1u) << "no product name drawn";
    // The large product name is the typed "Multi", so its entry starts with "Multi @".
    EXPECT_EQ(previewed["t_text_1"].rfind("Multi @", 0), 0u) << previewed["t_text_1"];
    w.cb_finish->click();
    core_test::settle();
    ASSERT_EQ(count("PRODUCT WHERE PRODNAME = 'Multi'"), 1);

    auto frame = runtime::create<editing_test::Frame>();
    frame->open();
    core_test::settle();
    // The catalogue was empty, so the saved product has id 1.
    auto project = openProject(*frame, 1);
    ASSERT_TRUE(project.isValid());
    ASSERT_TRUE(project->i_background.isValid());
    Drawn tab = drawn(project->i_background->dw_background->store().layout());
    // The whole maps must match: the same texts, places, fonts and background colour.
    EXPECT_EQ(tab, previewed);
    runtime::destroy(project);
    runtime::destroy(frame);
    runtime::destroy(chooser);
}

// A new product's texts speak of the buttons Setup's pages show: Next and Cancel, never Yes or No.
TEST(ProductWizardDefaults, TextsNameTheButtonsSetupShows) {
    // Takes the default page texts directly, with no database or wizard.
    const pakomo::str_wizard_pages p = pakomo::nv_wizard::fnv_default_pages();
    // The licence text must name the Next button.
    EXPECT_NE(p.lictext.find("<Next>"), std::string::npos) << p.lictext;
    for (const std::string* text : {&p.lictext, &p.usertext, &p.grouptext, &p.finaltext, &p.progtext, &p.checktext})
        for (const char* word : {"Yes", "No "}) EXPECT_EQ(text->find(word), std::string::npos) << *text;
}

// Runs every ProductWizardTest once per supported database system.
INSTANTIATE_DATABASE_TEST_SUITE_P(ProductWizardTest);

}  // namespace
