// The product wizard's string-variable and registry pages: their context menus reach them, what
// they hold is saved with the product and shown again; a product name that cannot name a folder,
// a background colour that is no colour, and variables or registry entries that cannot be written
// are refused on the page where they are typed; a colour is picked with the colour dialogs.
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QtTest/QTest>
#include <string>
#include <vector>

#include "EditingFixture.h"
#include "libraries/build/ProjectReader.h"
#include "libraries/wizard/w_regkey_wizard.h"
#include "authoring/windows/w_mdi_frame.h"
#include "standard/w_get_color.h"
#include "support/runtime/UiDoubles.h"

namespace {

using editing_test::Chooser;
using editing_test::EditingFixture;
using pakomo::w_product_wizard;
using runtime::Value;

class WizardPagesTest : public EditingFixture {
protected:
    void SetUp() override {
        EditingFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        pakomo::register_windows();  // the edit popup and the registry browser
        startService();
    }

    w_product_wizard& window(const runtime::Ref<Chooser>& chooser) { return *chooser->inv_wizard->iw_wizard; }

    // Right-clicks row `row` of `dw` and chooses the menu's entry at `position`.
    static void chooseFromMenu(runtime::DataWindow& dw, long row, int position) {
        QTimer::singleShot(0, [position] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (int i = 0; i <= position; ++i) QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        dw.trigger("rbuttondown", {0, 0, row});
        core_test::settle();
    }
    static void typeInto(runtime::DataWindow& dw, const std::string& column, const std::string& text) {
        dw.setColumn(column);
        dw.setText(text);
        ASSERT_EQ(dw.acceptText(), 1);
    }
    std::string text(const std::string& sql) {
        runtime::SqlRow row;
        EXPECT_EQ(application().sqlca.selectInto(sql, {}, row), 0)
            << sql << ": " << application().sqlca.sqlErrText;
        return row.empty() || !row[0] ? std::string("<null>") : *row[0];
    }
};

TEST_P(WizardPagesTest, ThePagesMenusReachTheirWindows) {
    auto chooser = startWizard("new");
    w_product_wizard& w = window(chooser);
    w.fw_show_page(4);
    runtime::DataWindow& strings = *w.iw_stringtable->dw_strings;
    chooseFromMenu(strings, 0, 0);  // "&Add"
    typeInto(strings, "name", "FIRST");  // a variable is left with its name
    chooseFromMenu(strings, 1, 0);
    ASSERT_EQ(strings.rowCount(), 2);
    EXPECT_EQ(strings.store().getItem(2, "id").toInt(), 2);
    EXPECT_EQ(strings.getColumnName(), "name");
    typeInto(strings, "name", "SECOND");
    chooseFromMenu(strings, 1, 1);  // "&Delete"
    ASSERT_EQ(strings.rowCount(), 1);
    EXPECT_EQ(strings.store().getItem(1, "id").toInt(), 2);

    w.fw_show_page(5);
    runtime::DataWindow& entries = *w.iw_regkey->dw_regkeys;
    chooseFromMenu(entries, 0, 0);  // "&Add"
    typeInto(entries, "stringvar_regkey", "Software\\First");
    chooseFromMenu(entries, 1, 1);  // "&Insert" before the entry
    ASSERT_EQ(entries.rowCount(), 2);
    EXPECT_EQ(entries.getRow(), 1);
    EXPECT_EQ(entries.store().getItemString(2, "stringvar_regkey"), "Software\\First");
    chooseFromMenu(entries, 2, 2);  // "&Delete"
    ASSERT_EQ(entries.rowCount(), 1);
    EXPECT_EQ(entries.store().getItemString(1, "stringvar_regkey"), "");
    // A usual key, a folder's variable and the types a publisher meets most, each whole.
    EXPECT_EQ(editing_test::clippedGridTexts(entries, {{"rootkey", {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                                                     "HKEY_LOCAL_MACHINE", "HKEY_USERS"}},
                                                        {"stringvar_regkey", {"Software\\Maker"}},
                                                        {"stringvar_regdata", {"^SETUPPATH^"}},
                                                        {"valuetype", {"REG_SZ", "REG_DWORD"}}}),
              std::vector<std::string>{});
    // A key typed longer than its column: the column takes it whole, the list scrolling sideways.
    typeInto(entries, "stringvar_regkey", "Software\\Acme\\Installer\\Northern Region\\Settings");
    core_test::settle();
    EXPECT_EQ(editing_test::clippedGridTexts(entries, {}, true), std::vector<std::string>{});
    typeInto(entries, "stringvar_regkey", "Software\\Maker");
    core_test::settle();
    screenshot(w.mainWidget(), "wizard_registry_page");
    discardWizard(w);
    core_test::settle();
}

TEST_P(WizardPagesTest, VariablesAndEntriesAreSavedWithTheProductAndShownAgain) {
    auto chooser = startWizard("new");
    w_product_wizard& w = window(chooser);
    type(*w.sle_prodname, "Alpha");
    w.fw_show_page(4);
    w.iw_stringtable->trigger("ue_popup_insert");
    typeInto(*w.iw_stringtable->dw_strings, "name", " greeting ");
    typeInto(*w.iw_stringtable->dw_strings, "stringvar_value", "Hello");
    w.fw_show_page(5);
    // As the registry browser hands a value over.
    w.iw_regkey->trigger("ue_paste_from_regview", {3, "Software\\Maker", "Count", "0x0000002a", 4, true});
    w.iw_regkey->trigger("ue_popup_insert");
    typeInto(*w.iw_regkey->dw_regkeys, "stringvar_regkey", "Software\\^GREETING^");
    typeInto(*w.iw_regkey->dw_regkeys, "stringvar_regdata", "^PRODUCTNAME^");
    w.cb_finish->click();
    core_test::settle();
    EXPECT_EQ(chooser->ends, 1);
    application().sqlca.rollback();  // committed: nothing to take back
    EXPECT_EQ(text("SELECT NAME || '=' || VALUE FROM STRINGS WHERE PRODID = 1"), "GREETING=Hello");
    EXPECT_EQ(
        text("SELECT ROOTKEY || ' ' || REGKEY || ' ' || VALUENAME || ' ' || VALUETYPE || ' ' || REGDATA FROM "
             "REGKEYS WHERE PRODID = 1 AND ID = 1"),
        "3 Software\\Maker Count 4 0x0000002a");
    EXPECT_EQ(text("SELECT ROOTKEY || ' ' || REGKEY || ' ' || VALUETYPE || ' ' || REGDATA FROM REGKEYS WHERE "
                   "PRODID = 1 "
                   "AND ID = 2"),
              "2 Software\\^GREETING^ 1 ^PRODUCTNAME^");

    // The wizard over the saved product shows them; a change is saved in place.
    application().gi_prod_id = 1;
    runtime::destroy(chooser);
    chooser = startWizard("existing");
    w_product_wizard& again = window(chooser);
    ASSERT_EQ(again.iw_stringtable->dw_strings->rowCount(), 1);
    ASSERT_EQ(again.iw_regkey->dw_regkeys->rowCount(), 2);
    again.fw_show_page(4);
    typeInto(*again.iw_stringtable->dw_strings, "stringvar_value", "Bye");
    again.fw_show_page(5);
    again.iw_regkey->dw_regkeys->setRow(1);
    again.iw_regkey->trigger("ue_popup_delete");
    again.cb_finish->click();
    core_test::settle();
    EXPECT_EQ(chooser->ends, 1);
    application().sqlca.rollback();
    EXPECT_EQ(text("SELECT COUNT(*) || VALUE FROM STRINGS WHERE PRODID = 1 GROUP BY VALUE"), "1Bye");
    EXPECT_EQ(text("SELECT COUNT(*) FROM REGKEYS WHERE PRODID = 1"), "1");
}

// A product without components (a new one) gets one for the registry entries typed or pasted on
// the wizard's page, which says so: Finish adds it, and the build takes every entry. An entry
// typed without a component would be left out: leaving its row and Finish refuse it, naming it. A
// product with components gets none added; its new entries take its first.
TEST_P(WizardPagesTest, RegistryEntriesOfAProductWithoutComponentsGetOneThatTheBuildTakes) {
    auto chooser = startWizard("new");
    w_product_wizard& w = window(chooser);
    type(*w.sle_prodname, "Alpha");
    w.fw_show_page(5);
    pakomo::w_regkey_wizard& page = *w.iw_regkey;
    EXPECT_TRUE(page.st_component->visible());
    EXPECT_EQ(page.st_component->text(),
              "No components yet: these entries belong to \"Program\", which Finish adds in the destination folder.");
    page.trigger("ue_paste_from_regview", {3, "Software\\Maker", "Count", "0x0000002a", 4, true});
    page.trigger("ue_popup_insert");
    typeInto(*page.dw_regkeys, "stringvar_regkey", "Software\\Alpha");
    typeInto(*page.dw_regkeys, "stringvar_valuename", "Home");
    typeInto(*page.dw_regkeys, "stringvar_regdata", "^SETUPPATH^");
    runtime::DataStore& rows = page.dw_regkeys->store();
    ASSERT_EQ(rows.rowCount(), 2);
    for (long r = 1; r <= 2; ++r) EXPECT_EQ(rows.getItem(r, "proggrpid").toInt(), 1) << r;

    // Left without a component, it is refused by name as its row is left, and by Finish, the page
    // shown.
    const std::string noComponent =
        "Registry entry 2 (HKEY_CURRENT_USER\\Software\\Alpha, value \"Home\") belongs to no component, so "
        "the build would leave it out: Setup writes an entry with its component's files. Choose its "
        "component in the column \"Component\".";
    rows.setItem(2, "proggrpid", Value(0));
    boxes.answer(1);
    EXPECT_EQ(page.dw_regkeys->setRow(1), -1);
    core_test::settle();
    ASSERT_EQ(boxes.unansweredCount(), 0u);
    EXPECT_EQ(boxes.shown().back().text, noComponent);
    w.fw_show_page(0);
    boxes.answer(1);
    w.cb_finish->click();
    core_test::settle();
    ASSERT_EQ(boxes.unansweredCount(), 0u);
    EXPECT_EQ(boxes.shown().back().text, noComponent);
    EXPECT_EQ(w.fw_get_page(), 5);
    EXPECT_EQ(page.dw_regkeys->getRow(), 2);
    EXPECT_EQ(page.dw_regkeys->getColumnName(), "proggrpid");
    EXPECT_EQ(chooser->ends, 0);
    rows.setItem(2, "proggrpid", Value(1));
    w.cb_finish->click();
    core_test::settle();
    ASSERT_EQ(chooser->ends, 1);
    application().sqlca.rollback();  // committed: nothing to take back
    EXPECT_EQ(count("PROGGRP WHERE PRODID = 1 AND ID = 1 AND NAME = 'Program' AND INSTALLPTH = '^SETUPPATH^' AND "
                    "PROGGRPID = 0 AND REQPROGID = 0 AND VISIBLE = 1 AND SETUPTYPES = 7"),
              1);
    EXPECT_EQ(count("REGKEYS WHERE PRODID = 1 AND PROGGRPID = 1"), 2);
    const pakomo::ProjectProduct read = pakomo::read_project_product(application().sqlca, 1, machine);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.leftOut, std::vector<std::string>{});
    ASSERT_EQ(read.product.components.size(), 1u);
    EXPECT_EQ(read.product.registryEntries.size(), 2u);
    for (const build::RegistryEntry& e : read.product.registryEntries) EXPECT_EQ(e.componentId, 1u);
    runtime::destroy(chooser);

    // Reworked, it has its component: nothing said, nothing added; a new entry takes it.
    application().gi_prod_id = 1;
    chooser = startWizard("existing");
    w_product_wizard& again = window(chooser);
    EXPECT_FALSE(again.iw_regkey->st_component->visible());
    again.fw_show_page(5);
    again.iw_regkey->dw_regkeys->setRow(0);
    again.iw_regkey->trigger("ue_popup_insert");
    typeInto(*again.iw_regkey->dw_regkeys, "stringvar_regkey", "Software\\Third");
    again.cb_finish->click();
    core_test::settle();
    ASSERT_EQ(chooser->ends, 1);
    EXPECT_EQ(count("PROGGRP WHERE PRODID = 1"), 1);
    EXPECT_EQ(count("REGKEYS WHERE PRODID = 1 AND PROGGRPID = 1"), 3);
    runtime::destroy(chooser);

    // A new product left without entries gets no component.
    chooser = startWizard("new");
    type(*window(chooser).sle_prodname, "Beta");
    window(chooser).cb_finish->click();
    core_test::settle();
    ASSERT_EQ(chooser->ends, 1);
    EXPECT_EQ(count("PROGGRP WHERE PRODID = 2"), 0);
    runtime::destroy(chooser);
}

// Two lines pasted into a field too short for them: the field keeps what fits, on one line, and
// says what it kept and what it left out, naming itself by its label.
TEST_P(WizardPagesTest, APasteTooLongForAFieldSaysWhatItKept) {
    auto chooser = startWizard("new");
    w_product_wizard& w = window(chooser);
    w.sle_prodname->setText("");
    runtime::setClipboardText("Tally Accounts Professional\nEdition for small offices");
    w.sle_prodname->paste();
    boxes.answer(1);
    core_test::settle();
    ASSERT_EQ(boxes.unansweredCount(), 0u);
    EXPECT_EQ(boxes.shown().back().text,
              "The field \"Product name\" takes at most 32 characters: of the text pasted it kept \"Tally Accounts "
              "Professional Edit\" and left out \"ion for small offices\".");
    EXPECT_EQ(w.sle_prodname->text(), "Tally Accounts Professional Edit");
    discardWizard(w);
    runtime::destroy(chooser);
}

// A product reworked without components, whose one entry was stored with none: an entry added
// or pasted while that one is current takes "Program" as a new product's entries do, and Finish
// takes them without a word; the old entry is left as it was.
TEST_P(WizardPagesTest, EntriesAddedToAProductWithoutComponentsTakeItsComponentWhateverTheCurrentRow) {
    executeSql({productRow(1, "Alpha"), "INSERT INTO REGKEYS VALUES (1, 1, 0, 2, 'Software\\Old', 'V', 'D', 1)"});
    service().fnv_retrieve_all_products();
    application().gi_prod_id = 1;
    auto chooser = startWizard("existing");
    w_product_wizard& w = window(chooser);
    w.fw_show_page(5);
    pakomo::w_regkey_wizard& page = *w.iw_regkey;
    ASSERT_TRUE(page.ib_adds_component);
    runtime::DataStore& rows = page.dw_regkeys->store();
    ASSERT_EQ(rows.rowCount(), 1);
    page.dw_regkeys->setRow(1);
    page.trigger("ue_popup_insert");
    typeInto(*page.dw_regkeys, "stringvar_regkey", "Software\\New");
    page.dw_regkeys->setRow(1);
    page.trigger("ue_paste_from_regview", {3, "Software\\Maker", "Count", "0x0000002a", 4, true});
    ASSERT_EQ(rows.rowCount(), 3);
    for (long r = 1; r <= 3; ++r)
        EXPECT_EQ(rows.getItem(r, "proggrpid").toInt(),
                  rows.getItemString(r, "stringvar_regkey") == "Software\\Old" ? 0 : 1)
            << rows.getItemString(r, "stringvar_regkey");
    w.cb_finish->click();
    core_test::settle();
    ASSERT_EQ(chooser->ends, 1) << (boxes.shown().empty() ? "" : boxes.shown().back().text);
    EXPECT_EQ(count("PROGGRP WHERE PRODID = 1 AND ID = 1 AND NAME = 'Program'"), 1);
    EXPECT_EQ(count("REGKEYS WHERE PRODID = 1 AND PROGGRPID = 1"), 2);
    EXPECT_EQ(count("REGKEYS WHERE PRODID = 1 AND PROGGRPID = 0 AND REGKEY = 'Software\\Old'"), 1);
    runtime::destroy(chooser);
}

// A reworked product's destination is judged with its files, as the project window judges it: a
// destination that leaves its component's longest file a path longer than Setup writes is refused
// on the first page, one that leaves it room is taken.
TEST_P(WizardPagesTest, AReworkedProductsDestinationIsJudgedWithItsFiles) {
    executeSql(everyTable(1, "C:\\src\\" + std::string(60, 'f') + ".txt"));
    service().fnv_retrieve_all_products();
    application().gi_prod_id = 1;
    auto chooser = startWizard("existing");
    w_product_wizard& w = window(chooser);
    // 201 characters of folder, a backslash and 64 of name: 266.
    const std::string tooLong = "C:\\" + std::string(198, 'd');
    type(*w.sle_basepath, tooLong);
    boxes.answer(1);
    w.cb_next->click();
    core_test::settle();
    ASSERT_EQ(boxes.unansweredCount(), 0u);
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_EQ(boxes.shown().back().text,
              "The field \"Destination folder\" leaves too little room for component \"Main\": its folder "
              "\"^SETUPPATH^\" comes to \"" + tooLong + "\", 201 characters long, and with the longest name of "
              "its files, 64 characters, Setup would write a path of 266 characters, longer than the 259 Windows "
              "takes.");
    EXPECT_EQ(w.fw_get_page(), 0);
    EXPECT_EQ(w.sle_basepath->selectedText(), tooLong);
    // 194 characters of folder: 259 with the name.
    type(*w.sle_basepath, "C:\\" + std::string(191, 'd'));
    const size_t before = boxes.shown().size();
    w.cb_finish->click();
    core_test::settle();
    EXPECT_EQ(boxes.shown().size(), before);
    ASSERT_EQ(chooser->ends, 1);
    EXPECT_EQ(count("PRODUCT WHERE ID = 1 AND BASEPATH = 'C:\\" + std::string(191, 'd') + "'"), 1);
    runtime::destroy(chooser);
}

// A variable and a registry entry typed by keys alone are saved whichever key ends their page:
// the wizard's buttons by their keys, Enter (the first takes the cell, the second the default
// button), Tab and Shift+Tab on to the buttons (Tab and Space once chose the variable's name in the
// list that kept Tab, and typed a blank over it), a row changed by the arrows, an Alt+letter that
// no control owns, Escape or Cancel answered No; and on the product page a name left by Enter.
TEST_P(WizardPagesTest, WhatIsTypedIsSavedWhicheverKeyEndsThePage) {
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    struct Case {
        const char* name;
        std::vector<Key> keys;  // pressed with the value still in its cell, before Finish
        bool asked = false;     // the keys end in the wizard's question, answered No
        std::vector<Key> registryKeys = {};  // on the registry page, when they differ
    };
    const Case cases[] = {
        {"Alt+N", {{Qt::Key_N, Qt::AltModifier}}},
        {"Alt+B", {{Qt::Key_B, Qt::AltModifier}}},
        {"Alt+F", {}},
        {"Enter", {{Qt::Key_Return}}},
        {"Enter twice", {{Qt::Key_Return}, {Qt::Key_Return}}},
        {"Tab", {{Qt::Key_Tab}}},
        // Back: on the registry page Tab comes to Registry... first.
        {"Tab and Space", {{Qt::Key_Tab}, {Qt::Key_Space}}, false, {{Qt::Key_Tab}, {Qt::Key_Tab}, {Qt::Key_Space}}},
        {"Shift+Tab", {{Qt::Key_Backtab, Qt::ShiftModifier}}},
        {"Up", {{Qt::Key_Up}}},
        {"Down", {{Qt::Key_Down}}},
        {"Alt+Q", {{Qt::Key_Q, Qt::AltModifier}}},
        {"Ctrl+Tab", {{Qt::Key_Tab, Qt::ControlModifier}}},
        {"Escape", {{Qt::Key_Escape}}, true},
        {"Alt+C", {{Qt::Key_C, Qt::AltModifier}}, true},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        auto chooser = startWizard("new");
        w_product_wizard& w = window(chooser);
        QApplication::setActiveWindow(w.widget());
        auto press = [&w](Key k) {
            QApplication::setActiveWindow(w.widget());
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : w.widget(), k.key, k.modifiers);
            // A button's access key presses it as a click shown for a moment.
            if (k.modifiers & Qt::AltModifier) QTest::qWait(120);
            core_test::settle();
        };
        auto typed = [&](const std::string& text) {
            QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(text));
            core_test::settle();
        };
        const std::string product = "Keyed" + std::to_string(id);
        w.sle_prodname->setFocus();
        typed(product);
        press({Qt::Key_Return});  // Enter: the next page
        ASSERT_EQ(w.fw_get_page(), 1) << "Enter on the name did not go on";
        for (int page = 1; page < 4; ++page) w.cb_next->click();
        core_test::settle();
        ASSERT_EQ(w.fw_get_page(), 4);
        // The variable: added by its menu's event, its name, Tab, its value, then the case's keys.
        runtime::ScriptedMessageBoxes boxes;
        w.iw_stringtable->trigger("ue_popup_insert");
        core_test::settle();
        typed("var" + std::to_string(id));
        press({Qt::Key_Tab});
        typed("value " + std::to_string(id));
        if (c.asked) boxes.answer(2);
        for (const Key& k : c.keys) press(k);
        EXPECT_EQ(boxes.unansweredCount(), 0u) << "the keys did not ask as they should";
        ASSERT_TRUE(chooser->inv_wizard.isValid()) << "the wizard ended";
        // On the registry page, an entry's data typed and the same keys pressed.
        w.fw_accept_edits();
        w.fw_show_page(5);
        w.iw_regkey->trigger("ue_popup_insert");
        core_test::settle();
        runtime::DataWindow& entries = *w.iw_regkey->dw_regkeys;
        ASSERT_EQ(entries.setColumn("stringvar_regkey"), 1);
        entries.focusField();
        typed("Software\\Keyed");
        ASSERT_EQ(entries.setColumn("stringvar_regdata"), 1);
        entries.focusField();
        typed("data " + std::to_string(id));
        if (c.asked) boxes.answer(2);
        for (const Key& k : c.registryKeys.empty() ? c.keys : c.registryKeys) press(k);
        // Enter twice on the last page is Finish; else Finish is pressed now.
        if (chooser->inv_wizard.isValid()) {
            if (w.fw_get_page() != 5) w.fw_show_page(5);
            w.cb_finish->click();
            core_test::settle();
        }
        EXPECT_EQ(chooser->ends, 1) << "Finish did not save";
        application().sqlca.rollback();
        const std::string prod = "(SELECT ID FROM PRODUCT WHERE PRODNAME = '" + product + "')";
        EXPECT_EQ(text("SELECT NAME || '=' || VALUE FROM STRINGS WHERE PRODID = " + prod),
                  "VAR" + std::to_string(id) + "=value " + std::to_string(id));
        EXPECT_EQ(text("SELECT REGDATA FROM REGKEYS WHERE PRODID = " + prod), "data " + std::to_string(id));
        runtime::destroy(chooser);
    }
}

// The destination folder on the first page may refer to string variables typed only on the fifth:
// such a reference is judged once they are typed (leaving their page, or at Finish), the first
// page shown with the focus in the field. A folder longer than Setup's destination page takes,
// once expanded, is refused on its page.
TEST_P(WizardPagesTest, TheDestinationIsJudgedWhenItsVariablesAreKnown) {
    const std::string name32(32, 'N');
    const std::string unknown =
        "The field \"Destination folder\" names ^NOPE^, which is no string variable of the product (or one "
        "left empty): Setup could not tell where to install it.";
    struct Case {
        std::string label;
        std::string destination;
        std::string nope;          // the value NOPE is given on the variables' page; "": none
        bool leaveVariablesPage;   // Next on the variables' page, else Finish from the last page
        std::string refusedAt0;    // what Next on the first page says
        std::string refusedLater;  // what leaving the variables' page or Finish says
    };
    const Case cases[] = {
        {"typed later", "^PROGRAMFILESDIR^\\^NOPE^", "Tools", true, "", ""},
        {"never typed, Next", "^PROGRAMFILESDIR^\\^NOPE^", "", true, "", unknown},
        {"never typed, Finish", "^PROGRAMFILESDIR^\\^NOPE^", "", false, "", unknown},
        {"a whole path typed later", "^NOPE^\\Gamma", "C:\\Apps", false, "", ""},
        // 16 + 1 + 32 + 1 + 204 characters once expanded: Setup's field takes them.
        {"254 expanded", "^PROGRAMFILESDIR^\\^PRODUCTNAME^\\" + std::string(204, 'd'), "", false, "", ""},
        {"255 expanded", "^PROGRAMFILESDIR^\\^PRODUCTNAME^\\" + std::string(205, 'd'), "", false,
         "The field \"Destination folder\" comes to \"C:\\Program Files\\" + name32 + "\\" +
             std::string(205, 'd') + "\", 255 characters long, longer than the 254 characters Setup takes for it.",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto chooser = startWizard("new");
        w_product_wizard& w = window(chooser);
        type(*w.sle_prodname, name32);
        type(*w.sle_basepath, c.destination);
        const size_t before = boxes.shown().size();
        if (!c.refusedAt0.empty()) boxes.answer(1);
        w.cb_next->click();
        core_test::settle();
        if (!c.refusedAt0.empty()) {
            ASSERT_EQ(boxes.shown().size(), before + 1);
            EXPECT_EQ(boxes.shown().back().text, c.refusedAt0);
            EXPECT_EQ(w.fw_get_page(), 0);
            discardWizard(w);
            runtime::destroy(chooser);
            continue;
        }
        EXPECT_EQ(boxes.shown().size(), before) << "refused before its variables could be typed";
        ASSERT_EQ(w.fw_get_page(), 1);
        w.fw_show_page(4);
        if (!c.nope.empty()) {
            w.iw_stringtable->trigger("ue_popup_insert");
            w.iw_stringtable->dw_strings->store().setItem(1, "name", Value("NOPE"));
            w.iw_stringtable->dw_strings->store().setItem(1, "stringvar_value", Value(c.nope));
        }
        if (!c.refusedLater.empty()) boxes.answer(1);
        if (c.leaveVariablesPage) {
            w.cb_next->click();
        } else {
            w.fw_show_page(5);
            w.cb_finish->click();
        }
        core_test::settle();
        if (c.refusedLater.empty()) {
            if (c.leaveVariablesPage) {
                EXPECT_EQ(w.fw_get_page(), 5);
                w.cb_finish->click();
                core_test::settle();
            }
            EXPECT_EQ(boxes.shown().size(), before);
            EXPECT_EQ(chooser->ends, 1) << "Finish did not save";
            EXPECT_EQ(count("PRODUCT WHERE BASEPATH = '" + c.destination + "'"), 1);
            clearProducts();
            startService();
        } else {
            ASSERT_EQ(boxes.shown().size(), before + 1);
            EXPECT_EQ(boxes.shown().back().text, c.refusedLater);
            EXPECT_EQ(w.fw_get_page(), 0) << "the field is shown where it was typed";
            EXPECT_EQ(w.sle_basepath->selectedText(), c.destination);
            EXPECT_EQ(chooser->ends, 0);
            discardWizard(w);
        }
        runtime::destroy(chooser);
    }
}

TEST_P(WizardPagesTest, WrongInputIsRefusedOnThePageWhereItIsTyped) {
    struct Case {
        int page;
        std::function<void(w_product_wizard&)> enter;
        std::string message;
    };
    auto name = [](const char* text) {
        return [text](w_product_wizard& w) { w.sle_prodname->setText(text); };
    };
    const std::vector<Case> cases = {
        // Each field by its rule, the message naming it; the full name as the folder it names.
        {0, name("<Your productname>"),
         "The field \"Product name\" holds the character \"<\", which Windows does not allow in the names of "
         "the product's disc folder and uninstall record."},
        {0, name("A:B"),
         "The field \"Product name\" holds the character \":\", which Windows does not allow in the names of "
         "the product's disc folder and uninstall record."},
        {0,
         [](w_product_wizard& w) {
             w.sle_prodname->setText("con");
             w.sle_prodvers->setText("");
             w.sle_label->setText("");
         },
         "The full product name \"con\" (the fields \"Product name\", \"Version\" and \"Label\") names the "
         "folder of its discs, but it is the device name con, which Windows does not allow in a folder name."},
        // Setup shows the name as ^PRODUCTNAME^ expanded: a "^" that opens no reference goes.
        {0, name("Demo of ^P"),
         "The field \"Product name\" holds a \"^\" that opens no string variable: Setup drops it and would "
         "show \"Demo of P\" (a reference is written ^NAME^)."},
        {0, [](w_product_wizard& w) { w.sle_prodvers->setText("1/2"); },
         "The field \"Version\" holds the character \"/\", which Windows does not allow in the names of the "
         "product's disc folder and uninstall record."},
        {0,
         [](w_product_wizard& w) {
             w.sle_prodvers->setText("");
             w.sle_label->setText("Pro.");
         },
         "The full product name \"Gamma Pro.\" (the fields \"Product name\", \"Version\" and \"Label\") names "
         "the folder of its discs, but it ends with a dot, which Windows does not allow in a folder name."},
        {0, [](w_product_wizard& w) { w.sle_basepath->setText("C:\\Tools\\<Gamma>"); },
         "The field \"Destination folder\" has the level \"<Gamma>\" that holds the character \"<\", which "
         "Windows does not allow."},
        {0, [](w_product_wizard& w) { w.sle_basepath->setText("D:\\Gamma"); },
         "The field \"Destination folder\" lies outside the machine's drive C:, the only one Setup installs on."},
        {1, [](w_product_wizard& w) { w.sle_userkey->setText("Maker\\\\Gamma"); },
         "The field \"Registry key\" holds an empty key name (two backslashes in a row)."},
        {2,
         [](w_product_wizard& w) {
             w.cbx_proggroup->setChecked(true);
             w.sle_groupname->setText("A:B");
         },
         "The field \"Default group\" names a drive; a program group is a folder of the Start menu."},
        {2,
         [](w_product_wizard& w) {
             w.cbx_proggroup->setChecked(true);
             w.sle_groupname->setText("Multi:Tools<");
         },
         "The field \"Default group\" holds the character \":\", which Windows does not allow in a folder name."},
        {2,
         [](w_product_wizard& w) {
             w.cbx_proggroup->setChecked(true);
             w.sle_groupname->setText("Maker\\Tools|Gamma");
         },
         "The field \"Default group\" has the level \"Tools|Gamma\" that holds the character \"|\", which "
         "Windows does not allow."},
        {3, [](w_product_wizard& w) { w.sle_bgcolor->setText("blue"); },
         "The background colour \"blue\" is no colour: type a number from 0 to 16777215 (red + 256 x green + "
         "65536 x "
         "blue), or choose one with Colour..."},
        {3, [](w_product_wizard& w) { w.sle_bgcolor->setText("16777216"); },
         "The background colour \"16777216\" is no colour: type a number from 0 to 16777215 (red + 256 x "
         "green + "
         "65536 x blue), or choose one with Colour..."},
        {4,
         [](w_product_wizard& w) {
             w.iw_stringtable->trigger("ue_popup_insert");
             w.iw_stringtable->dw_strings->store().setItem(1, "name", Value("productname"));
         },
         "\"productname\" is a reserved name. Choose another name for the string variable."},
        {4,
         [](w_product_wizard& w) {
             w.iw_stringtable->trigger("ue_popup_insert");
             w.iw_stringtable->dw_strings->store().setItem(1, "name", Value("MY^VAR"));
         },
         "The field \"Name\" cannot hold \"^\": ^MY^VAR^ would not be read as one reference."},
        {5,
         [](w_product_wizard& w) {
             w.iw_regkey->trigger("ue_popup_insert");
             w.iw_regkey->dw_regkeys->store().setItem(1, "stringvar_regkey", Value("A\\\\B"));
         },
         "Registry entry 1 (HKEY_CURRENT_USER\\A\\\\B, value (default)): the key holds an empty key name "
         "(two "
         "backslashes in a row)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto chooser = startWizard("new");
        w_product_wizard& w = window(chooser);
        type(*w.sle_prodname, "Gamma");
        w.fw_show_page(c.page);
        c.enter(w);
        boxes.answer(1);
        if (c.page < 5)
            w.cb_next->click();
        else
            w.cb_finish->click();
        core_test::settle();
        ASSERT_EQ(boxes.unansweredCount(), 0u);
        EXPECT_EQ(boxes.shown().back().text, c.message);
        EXPECT_EQ(w.fw_get_page(), c.page);
        // Finish from another page comes back to it as well.
        w.fw_show_page(c.page == 0 ? 1 : 0);
        boxes.answer(1);
        w.cb_finish->click();
        core_test::settle();
        ASSERT_EQ(boxes.unansweredCount(), 0u);
        EXPECT_EQ(boxes.shown().back().text, c.message);
        EXPECT_EQ(w.fw_get_page(), c.page);
        EXPECT_EQ(chooser->ends, 0);
        EXPECT_EQ(count("PRODUCT"), 0);
        discardWizard(w);
        core_test::settle();
        runtime::destroy(chooser);
    }
}

// A variable's name is checked as it is typed: the box comes when the field is left, the text stays
// in the field to be mended and nothing of it reaches the row.
// The variable page shows the reserved variables' values for what the first page holds now.
TEST_P(WizardPagesTest, TheVariablePageShowsTheReservedValuesAsTypedOnTheFirstPage) {
    auto chooser = startWizard("new");
    w_product_wizard& w = window(chooser);
    auto value = [&w](const std::string& name) { return w.iw_stringtable->dw_reserved->describe("t_" + name + ".text"); };
    type(*w.sle_prodname, "Alpha");
    type(*w.sle_basepath, "^PROGRAMFILESDIR^\\Alpha");
    w.fw_show_page(4);
    EXPECT_EQ(value("PRODUCTNAME"), "Alpha");
    EXPECT_EQ(value("SETUPPATH"), "^PROGRAMFILESDIR^\\Alpha");
    EXPECT_EQ(value("PROGRAMFILESDIR"), service().fnv_get_stringtable_value("PROGRAMFILESDIR").toText());
    screenshot(w.widget(), "wizard-string-variables-reserved");
    w.fw_show_page(0);
    type(*w.sle_prodname, "Beta");
    type(*w.sle_prodvers, "2.0");
    w.fw_show_page(4);
    EXPECT_EQ(value("PRODUCTNAME"), "Beta");
    EXPECT_EQ(value("PRODUCTVERSION"), "2.0");
}

TEST_P(WizardPagesTest, AVariablesNameIsRefusedAsItIsTyped) {
    auto chooser = startWizard("new");
    w_product_wizard& w = window(chooser);
    w.fw_show_page(4);
    auto& dw = *w.iw_stringtable->dw_strings;
    w.iw_stringtable->trigger("ue_popup_insert");
    for (const std::string& typed : {std::string("MY^VAR"), std::string(33, 'V')}) {
        SCOPED_TRACE(typed);
        dw.setColumn("name");
        dw.setText(typed);
        boxes.answer(1);
        EXPECT_EQ(dw.acceptText(), -1);
        ASSERT_EQ(boxes.unansweredCount(), 0u);
        EXPECT_EQ(boxes.shown().back().title, "Product wizard");
        EXPECT_NE(boxes.shown().back().text.find("The field \"Name\""), std::string::npos) << boxes.shown().back().text;
        EXPECT_EQ(dw.getText(), typed);
        EXPECT_EQ(dw.store().getItemString(1, "name"), "");
    }
    dw.setText("MYVAR");
    EXPECT_EQ(dw.acceptText(), 1);
    EXPECT_EQ(dw.store().getItemString(1, "name"), "MYVAR");

    // A reserved name, or one another variable has, is refused where it is typed too, as Finish
    // would refuse it.
    w.iw_stringtable->trigger("ue_popup_insert");
    ASSERT_EQ(dw.getRow(), 2);
    for (const auto& [typed, says] :
         {std::pair<std::string, std::string>{"setuppath", "\"setuppath\" is a reserved name. Choose another name for "
                                                           "the string variable."},
          {"myvar", "There is a string variable called \"myvar\" already. Choose another name."}}) {
        SCOPED_TRACE(typed);
        dw.setColumn("name");
        dw.setText(typed);
        boxes.answer(1);
        EXPECT_EQ(dw.acceptText(), -1);
        ASSERT_EQ(boxes.unansweredCount(), 0u);
        EXPECT_EQ(boxes.shown().back().text, says);
        EXPECT_EQ(dw.store().getItemString(2, "name"), "");
    }
    // Left without a name, for another row, an added one or another control, a new variable is
    // refused and stays the current row; named, it is left.
    dw.setText("");
    ASSERT_EQ(dw.acceptText(), 1);
    typeInto(dw, "stringvar_value", "A value typed first");
    QApplication::setActiveWindow(w.widget());
    const size_t before = boxes.shown().size();
    for (int by = 0; by < 3; ++by) {
        SCOPED_TRACE(by);
        boxes.answer(1);
        if (by == 0) {
            EXPECT_EQ(dw.setRow(1), -1);
        } else if (by == 1) {
            w.iw_stringtable->trigger("ue_popup_insert");
        } else {
            dw.editField()->setFocus();
            w.cb_back->widget()->setFocus(Qt::TabFocusReason);  // Tab onto a command is leaving too
        }
        core_test::settle();
        ASSERT_EQ(boxes.unansweredCount(), 0u);
        EXPECT_EQ(boxes.shown().size(), before + by + 1);
        EXPECT_EQ(boxes.shown().back().text, "The field \"Name\" is empty: every string variable needs a name.");
        EXPECT_EQ(dw.rowCount(), 2);
        EXPECT_EQ(dw.getRow(), 2);
    }
    typeInto(dw, "name", "OTHER");
    EXPECT_EQ(dw.setRow(1), 1);
    EXPECT_EQ(boxes.shown().size(), before + 3);
    discardWizard(w);
    core_test::settle();
    runtime::destroy(chooser);
}

TEST_P(WizardPagesTest, AColourIsPickedWithTheColourDialogs) {
    auto chooser = startWizard("new");
    w_product_wizard& w = window(chooser);
    w.fw_show_page(3);
    type(*w.sle_bgcolor, "255");
    bool picked = false;
    runtime::whenWindowOpen("w_get_color", [&picked](runtime::Window& dialog) {
        auto& colors = dynamic_cast<pakomo::w_get_color&>(dialog);
        EXPECT_EQ(colors.uo_color->fu_get_color(), 255);  // it starts from the typed colour
        colors.uo_color->fu_set_color(65280);
        picked = true;
        colors.cb_1->click();
    });
    w.cb_bgcolor->click();
    core_test::settle();
    ASSERT_TRUE(picked);
    EXPECT_EQ(w.sle_bgcolor->text(), "65280");
    // Cancel keeps the colour that was there.
    runtime::whenWindowOpen("w_get_color", [](runtime::Window& dialog) {
        dynamic_cast<pakomo::w_get_color&>(dialog).cb_2->click();
    });
    w.cb_bgcolor->click();
    core_test::settle();
    EXPECT_EQ(w.sle_bgcolor->text(), "65280");
    discardWizard(w);
    core_test::settle();
}

INSTANTIATE_DATABASE_TEST_SUITE_P(WizardPagesTest);

}  // namespace
