// The right-click menu of text fields and of string-variable columns: when it is shown, which of
// its entries are enabled, and pasting a string-variable reference through it.
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <map>
#include <string>

#include "authoring/FilesFixture.h"
#include "authoring/windows/nv_stringvar_popup.h"
#include "authoring/windows/w_choose_stringvar.h"
#include "runtime/services/System.h"
#include "standard/u_checkbox_a.h"
#include "standard/u_dw_create_setup_a.h"
#include "standard/u_mle_a.h"
#include "standard/w_about.h"
#include "standard/u_sle_a.h"
#include "standard/w_dw_a.h"

namespace {

using runtime::Value;

// What a call showed: nothing, or the menu with each entry's state by its text.
struct Shown {
    // Set only when the active popup widget is a QMenu at the moment the queued check runs; a call
    // that shows no menu leaves it false and the map empty.
    bool menu = false;
    // Keyed by each action's text with its ampersand, such as "Cu&t". Submenu entries are included
    // and separators are skipped. Entries with equal text share one key, so the last one read
    // wins.
    std::map<std::string, bool> enabled;
};

// Builds an editor window holding a single-line field, a multi-line field, a checkbox and a
// file-setup datawindow with two rows, plus a popup object created by name that each test opens on
// one of those controls.
class EditPopupTest : public authoring_test::FilesFixture {
protected:
    void SetUp() override {
        FilesFixture::SetUp();
        // If the base setup skipped or failed, no controls are made; TearDown only destroys the
        // refs that were set.
        if (IsSkipped() || HasFatalFailure()) return;
        pakomo::register_menus();
        startService().fnv_retrieve_product_stringtable(1);
        application().gi_prod_id = 1;
        editor = runtime::create<pakomo::w_dw_a>("w_editor");
        sle = editor->addControl<pakomo::u_sle_a>("sle_1");
        mle = editor->addControl<pakomo::u_mle_a>("mle_1");
        check = editor->addControl<pakomo::u_checkbox_a>("cbx_1");
        dw = editor->addControl<pakomo::u_dw_create_setup_a>("dw_1", "u_dw_create_setup_a", "d_file_properties");
        dw->move(0, 400);
        dw->resize(3000, 600);
        editor->open();
        core_test::settle();
        // Two rows: the shortcut text is protected on the first (no shortcut) only.
        for (int exe : {0, 1}) {
            // Rows with exe 0 and then exe 1 are added, so row 1 has no shortcut and row 2 has
            // one. The column test relies on this order: row 2 is offered and row 1 is not.
            long row = dw->store().insertRow(0);
            dw->store().setItem(row, "exe", exe);
            dw->store().setItem(row, "path", "C:\\a.txt");
        }
        // The protect expression is evaluated per row: "exe=0" protects the link text on row 1 and
        // leaves it editable on row 2.
        dw->fu_set_protected_column("stringvar_linktext", "exe=0");
        popup = runtime::createByName("nv_stringvar_popup").as<pakomo::nv_stringvar_popup>();
        // Fails SetUp when the object created by that name cannot be used as an
        // nv_stringvar_popup.
        ASSERT_TRUE(popup);
    }
    void TearDown() override {
        // The popup is destroyed before the editor it was shown on.
        if (popup) runtime::destroy(popup);
        // Destroyed, not closed: closing the last window would end the program for later tests.
        if (editor) runtime::destroy(editor);
        FilesFixture::TearDown();
    }

    // Runs `call`, reads the menu it shows and chooses the entry of that text (or none).
    Shown run(const std::function<bool()>& call, bool expectedResult, const std::string& choose = "") {
        Shown shown;
        // Captures locals by reference. This holds because settle() below runs any still-pending
        // check before `shown` and `choose` go out of scope.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            shown.menu = true;
            QAction* chosen = nullptr;
            // Recurses into submenus so their entries are recorded and can be chosen too. If
            // several entries have the chosen text, the last one found is triggered.
            std::function<void(QMenu*)> read = [&](QMenu* m) {
                for (QAction* a : m->actions()) {
                    if (a->isSeparator()) continue;
                    shown.enabled[a->text().toStdString()] = a->isEnabled();
                    if (a->text().toStdString() == choose) chosen = a;
                    if (a->menu()) read(a->menu());
                }
            };
            read(menu);
            // The menu is closed first, so the chosen action runs with no popup open, as after a
            // real selection.
            menu->close();
            if (chosen) chosen->trigger();
        });
        // settle() lets the work started by the chosen action, such as a picker window or a paste,
        // finish before the result is returned.
        EXPECT_EQ(call(), expectedResult);
        core_test::settle();
        return shown;
    }
    bool onField(runtime::Object* control) { return popup->fnv_show_popup(*editor, control, 0, 0); }
    bool onColumn(long row, const std::string& column) {
        // Describes the clicked object as a column of the given name on the given row of the
        // file-setup datawindow.
        return popup->fnv_show_popup(*editor, *dw, 0, 0, row, pakomo::dwobject{column, "column", 10, 0});
    }

    runtime::Ref<pakomo::w_dw_a> editor;
    runtime::Ref<pakomo::u_sle_a> sle;
    runtime::Ref<pakomo::u_mle_a> mle;
    runtime::Ref<pakomo::u_checkbox_a> check;
    runtime::Ref<pakomo::u_dw_create_setup_a> dw;
    runtime::Ref<pakomo::nv_stringvar_popup> popup;
};

// Cut and Copy follow the selection, and the Clipboard entry follows whether the clipboard holds
// text. Paste and Stringconstant stay enabled in all four combinations, even with an empty
// clipboard.
TEST_F(EditPopupTest, EntriesFollowTheClipboardAndTheFieldsSelection) {
    struct Case {
        const char* clipboard;
        int selected;  // characters selected from the start
        bool cutCopy, clipboardEntry;
    };
    const Case cases[] = {
        {"x", 3, true, true},
        {"", 3, true, false},
        {"x", 0, false, true},
        {"", 0, false, false},
    };
    sle->setText("abcdef");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.clipboard) + " " + std::to_string(c.selected));
        runtime::setClipboardText(c.clipboard);
        // Selects `selected` characters from position 1. With 0, nothing is selected, so Cut and
        // Copy must be disabled.
        sle->selectText(1, c.selected);
        // ASSERT stops the loop at the first case that shows no menu, because the map checks after
        // it would be meaningless.
        Shown shown = run([&] { return onField(sle.get()); }, true);
        ASSERT_TRUE(shown.menu);
        EXPECT_EQ(shown.enabled.size(), 5u);
        EXPECT_EQ(shown.enabled["Cu&t"], c.cutCopy);
        EXPECT_EQ(shown.enabled["&Copy"], c.cutCopy);
        EXPECT_EQ(shown.enabled["C&lipboard"], c.clipboardEntry);
        EXPECT_TRUE(shown.enabled["&Paste"]);
        EXPECT_TRUE(shown.enabled["&Stringconstant..."]);
    }
}

// The multi-line field gets the menu, while the checkbox and a null control get none, and the call
// reports false for them.
TEST_F(EditPopupTest, OnlyTheFiveEditFieldsGetTheMenu) {
    runtime::setClipboardText("x");
    EXPECT_TRUE(run([&] { return onField(mle.get()); }, true).menu);
    EXPECT_FALSE(run([&] { return onField(check.get()); }, false).menu);
    EXPECT_FALSE(run([&] { return onField(nullptr); }, false).menu);
}

// Focusing the field and triggering its getfocus event makes the window remember it. Cutting "abc"
// from "abcdef" leaves "def" in the field and puts "abc" on the clipboard.
TEST_F(EditPopupTest, CutFromTheMenuActsOnTheFieldItsWindowRemembers) {
    sle->setText("abcdef");
    sle->setFocus();
    sle->trigger("getfocus");
    sle->selectText(1, 3);
    runtime::setClipboardText("");
    run([&] { return onField(sle.get()); }, true, "Cu&t");
    EXPECT_EQ(sle->text(), "def");
    EXPECT_EQ(runtime::clipboardText(), "abc");
}

// Row 2 has a shortcut (exe 1), so its link text is editable and the menu shows. Row 1 is
// protected by the exe=0 expression. Row 0 is not a data row. The "path" column is not a
// string-variable column.
TEST_F(EditPopupTest, AColumnGetsTheMenuOnlyWhenRegisteredOnARowAndNotProtectedThere) {
    runtime::setClipboardText("x");
    struct Case {
        long row;
        const char* column;
        bool shown;
    };
    const Case cases[] = {
        {2, "stringvar_linktext", true},
        {1, "stringvar_linktext", false},  // protected: no shortcut on this row
        {0, "stringvar_linktext", false},  // header or below the last row
        {2, "path", false},                // not registered for string variables
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " " + c.column);
        Shown shown = run([&] { return onColumn(c.row, c.column); }, c.shown);
        EXPECT_EQ(shown.menu, c.shown);
    }
    // Protected by a plain value, without an expression: still offered.
    ASSERT_EQ(dw->modify("stringvar_linktext.Protect=1"), "");
    EXPECT_TRUE(run([&] { return onColumn(1, "stringvar_linktext"); }, true).menu);
}

// Row 2's edit text is written into the store even though the call, aimed at row 0, shows no menu
// and returns false.
TEST_F(EditPopupTest, TheTextBeingEditedIsTakenIntoItsRowFirstEvenWithoutAMenu) {
    dw->setRow(2);
    dw->setColumn("stringvar_linktext");
    dw->setFocus();
    dw->setEditText("Start me");
    EXPECT_FALSE(run([&] { return onColumn(0, "stringvar_linktext"); }, false).menu);
    EXPECT_EQ(dw->store().getItemString(2, "stringvar_linktext"), "Start me");
}

// cb_2 cancels the picker, leaving the clipboard and the field untouched. Double-clicking a row
// pastes its name between carets, and that reference also stays on the clipboard.
TEST_F(EditPopupTest, TheStringconstantEntryPastesTheChosenReferenceAndCancelChangesNothing) {
    sle->resize(2000, 88);  // a field without scrolling takes no more than it can show
    sle->setText("Folder: ");
    sle->setFocus();
    sle->trigger("getfocus");
    core_test::settle();
    runtime::setClipboardText("before");
    // Registers what to do when a window of that name opens, before the menu action that opens it.
    whenOpen("w_choose_stringvar", [](runtime::Window& w) { dynamic_cast<pakomo::w_choose_stringvar&>(w).cb_2->click(); });
    run([&] { return onField(sle.get()); }, true, "&Stringconstant...");
    EXPECT_EQ(runtime::clipboardText(), "before");
    EXPECT_EQ(sle->text(), "Folder: ");

    whenOpen("w_choose_stringvar", [](runtime::Window& w) {
        auto& picker = dynamic_cast<pakomo::w_choose_stringvar&>(w);
        // The picker's rows are searched by 1-based row number for the one named PRODUCTNAME,
        // whose row number is passed as the third value of the double-click.
        for (long r = 1; r <= picker.dw_1->rowCount(); ++r)
            if (picker.dw_1->store().getItemString(r, "name") == "PRODUCTNAME") {
                picker.dw_1->trigger("doubleclicked", {Value(5), Value(5), Value(r)});
                return;
            }
        // If the row is missing, the picker is still cancelled, so it closes and the run returns.
        ADD_FAILURE() << "PRODUCTNAME is not offered";
        picker.cb_2->click();
    });
    run([&] { return onField(sle.get()); }, true, "&Stringconstant...");
    EXPECT_EQ(runtime::clipboardText(), "^PRODUCTNAME^");
    EXPECT_EQ(sle->text(), "Folder: ^PRODUCTNAME^");
}

// The picker closed by the window manager is cancelled: after an OK in the About box nothing is
// pasted and the clipboard keeps what it held.
TEST_F(EditPopupTest, ThePickerClosedByTheWindowManagerPastesNothingAfterAnOkElsewhere) {
    sle->resize(2000, 88);
    sle->setText("Licence: ");
    sle->setFocus();
    sle->trigger("getfocus");
    core_test::settle();
    runtime::setClipboardText("before");
    whenOpen("w_about", [](runtime::Window& w) { dynamic_cast<pakomo::w_about&>(w).cb_1->click(); });
    runtime::createByName("w_about").as<runtime::Window>()->open();
    // The About box's OK leaves 1 in the shared button value. Because of this, the later check for
    // 2 shows that closing the picker replaced it, rather than the stale 1 being read.
    ASSERT_EQ(application().g_str_pass.button_clicked, 1);
    // Closes the picker's widget directly instead of pressing any of its buttons.
    whenOpen("w_choose_stringvar", [](runtime::Window& w) { w.widget()->close(); });
    run([&] { return onField(sle.get()); }, true, "&Stringconstant...");
    EXPECT_EQ(application().g_str_pass.button_clicked, 2);
    EXPECT_EQ(runtime::clipboardText(), "before");
    EXPECT_EQ(sle->text(), "Licence: ");
}

}  // namespace
