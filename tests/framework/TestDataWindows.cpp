// The data-window control ancestor and its editing window: the redraw stack with its warnings,
// row tracking under the window's and the control's locks, protected columns on exactly the
// rows where the condition holds, the click-selection rules with Shift and Ctrl, right clicks,
// acceptance and a close refused while an edit cannot be accepted; the string-variable columns.
#include "framework/FrameworkFixture.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "authoring/core/layouts/core_layouts.h"
#include "runtime/core/Dispatch.h"
#include "runtime/data/DataLayout.h"
#include "runtime/services/MessageBox.h"
#include "runtime/services/System.h"
#include "runtime/ui/Controls.h"
#include "standard/u_dw_a.h"
#include "standard/u_dw_create_setup_a.h"
#include "standard/u_dw_select_none.h"
#include "standard/u_ds_choose_stringvar.h"
#include "standard/uo_a.h"
#include "standard/w_dw_a.h"

using namespace pakomo;
using runtime::Args;
using runtime::Ref;
using runtime::Value;

namespace {

void registerTestLayout() {
    runtime::DataLayout l;
    l.name = "d_test_rows";
    auto column = [](std::string name, std::string type, std::string style = "edit") {
        runtime::ColumnLayout c;
        c.name = std::move(name);
        c.type = std::move(type);
        c.updatable = true;
        c.editStyle = std::move(style);
        return c;
    };
    l.columns = {column("id", "decimal(0)"), column("name", "char(10)"), column("code", "char(10)", "editmask"),
                 column("exe", "number", "checkbox"), column("stringvar_text", "char(20)"),
                 column("xstringvar_a", "char(5)"), column("stringvarx", "char(5)")};
    l.columns[3].attributes = {{"checkbox.on", "1"}, {"checkbox.off", "0"}};
    runtime::registerLayout(l);
}

// A data window that keeps its selection in a set, through the two hooks.
class u_dw_selecting : public u_dw_a {
public:
    u_dw_selecting() : u_dw_a("u_dw_selecting") {
        on("ue_selectrow", [this](Args a) {
            int32_t row = static_cast<int32_t>(a[0].toInt());
            int action = static_cast<int>(a[1].toInt());
            bool on = action == select_true || (action == select_invert && !selected.count(row));
            if (on)
                selected.insert(row);
            else
                selected.erase(row);
            return Value(on);
        });
        on("ue_isselected", [this](Args a) { return Value(selected.count(static_cast<int32_t>(a[0].toInt())) > 0); });
    }
    std::set<int32_t> selected;
};

class ScriptedKeys : public runtime::KeyStateProvider {
public:
    ScriptedKeys() { previous_ = runtime::setKeyStateProvider(this); }
    ~ScriptedKeys() override { runtime::setKeyStateProvider(previous_); }
    bool isDown(runtime::ModifierKey key) override {
        return key == runtime::ModifierKey::Shift ? shift : ctrl;
    }
    bool shift = false, ctrl = false;

private:
    runtime::KeyStateProvider* previous_;
};

class DataWindows : public framework_test::FrameworkFixture {
protected:
    void SetUp() override {
        FrameworkFixture::SetUp();
        registerTestLayout();
        w = runtime::create<w_dw_a>();
    }
    template <class T = u_dw_a>
    Ref<T> addRows(const char* name, int rows) {
        Ref<T> dw = w->addControl<T>(name);
        dw->setDataObject("d_test_rows");
        dw->resize(1500, 900);
        for (int i = 1; i <= rows; ++i) {
            long r = dw->store().insertRow(0);
            dw->store().setItem(r, "id", i);
            dw->store().setItem(r, "exe", i % 2);
        }
        return dw;
    }
    Ref<w_dw_a> w;
};

// The redraw switch works as a stack: each fu_set_redraw needs one fu_restore_redraw, and each
// queued boxes.answer(1) is the reply to one warning the steps below expect.
TEST_F(DataWindows, RedrawStackNestsAndWarnsAboutUnmatchedRestores) {
    Ref<u_dw_a> dw = addRows("dw_1", 1);
    w->open();
    EXPECT_TRUE(dw->fu_get_redraw());
    boxes.answer(1);
    // A restore with no set before it shows the first warning and leaves redraw on.
    dw->fu_restore_redraw();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "System warning");
    EXPECT_EQ(boxes.shown()[0].text, "No matching set_redraw");
    EXPECT_TRUE(dw->fu_get_redraw());

    // Two sets need two restores: after the first restore updates are still off, after the second
    // they are on again, and a third restore warns a second time.
    dw->fu_set_redraw(false);
    dw->fu_set_redraw(false);
    dw->fu_restore_redraw();
    EXPECT_FALSE(dw->widget()->updatesEnabled());
    dw->fu_restore_redraw();
    EXPECT_TRUE(dw->widget()->updatesEnabled());
    boxes.answer(1);
    dw->fu_restore_redraw();
    EXPECT_EQ(boxes.shown().size(), 2u);
    EXPECT_TRUE(dw->fu_get_redraw());

    // A restore undoes only the latest set, so false, true and one restore leave redraw false with
    // one set still unmatched.
    dw->fu_set_redraw(false);
    dw->fu_set_redraw(true);
    dw->fu_restore_redraw();
    EXPECT_FALSE(dw->fu_get_redraw());
    EXPECT_FALSE(dw->widget()->updatesEnabled());
    // Destroyed before its restore: one warning.
    boxes.answer(1);
    // Destroying the control while that set is still open shows the third box.
    runtime::destroy(dw);
    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.shown()[2].text, "Missing restore_redraw");
}

// Live scrolling: the data-window ancestor's, switched off again in the form's data windows; a
// plain data-window control keeps the runtime's default.
TEST_F(DataWindows, LiveScrollingIsTheAncestorsClassDefault) {
    Ref<u_dw_a> dw = addRows("dw_1", 1);
    Ref<u_dw_create_setup_a> form = w->addControl<u_dw_create_setup_a>("dw_form");
    Ref<runtime::DataWindow> plain = w->addControl<runtime::DataWindow>("dw_plain");
    w->open();
    EXPECT_TRUE(dw->liveScroll());
    EXPECT_FALSE(form->liveScroll());
    EXPECT_FALSE(plain->liveScroll());
}

// Row tracking depends on two locks: the window's fw_set_changerowallowed and the control's own
// lock, which ue_pre_delete sets and ue_post_delete lifts.
TEST_F(DataWindows, RowTrackingFollowsTheLocksAndReplacesADeletedCurrentRow) {
    Ref<u_dw_a> first = addRows("dw_1", 6);
    Ref<u_dw_a> dw = addRows("dw_2", 6);
    w->open();
    EXPECT_EQ(w->fw_get_active_datawindow().get(), dw.get()) << "the one constructed last";
    dw->setRow(2);
    EXPECT_EQ(dw->fu_get_current_row(), 0) << "the window's switch is off until ue_init";
    // Settling runs the queued initialisation, after which calls to fu_set_current_row are
    // tracked.
    core_test::settle();
    // fu_set_current_row returns the row that is current afterwards; moving from 5 to 4 makes 5
    // the previous row.
    EXPECT_EQ(dw->fu_set_current_row(5, true), 5);
    EXPECT_EQ(dw->fu_set_current_row(4, false), 4);
    EXPECT_EQ(dw->fu_get_previous_row(), 5);

    // With the window's lock off the request is refused: the call returns 4 and the previous row
    // also reads 4. The control's own row still moves to 6, so the tracked row and the control's
    // row can differ.
    w->fw_set_changerowallowed(false);
    EXPECT_EQ(dw->fu_set_current_row(6, false), 4);
    EXPECT_EQ(dw->fu_get_previous_row(), 4);
    EXPECT_EQ(dw->getRow(), 6);
    w->fw_set_changerowallowed(true);

    // The control's lock set by ue_pre_delete refuses the move to row 1, and the tracked row stays
    // 4.
    w->trigger("ue_pre_delete", {dw->handle()});
    dw->fu_set_current_row(1, false);
    EXPECT_EQ(dw->fu_get_current_row(), 4);
    // Deleting from the last row down keeps the numbers of the rows still to delete. After this,
    // row 4 no longer exists.
    dw->store().deleteRow(6);
    dw->store().deleteRow(5);
    dw->store().deleteRow(4);
    dw->fu_set_current_row(2, false);
    EXPECT_EQ(dw->fu_get_current_row(), 2) << "the remembered row is gone: replaced though locked";
    w->trigger("ue_post_delete", {dw->handle()});
    EXPECT_TRUE(dw->fu_get_changerowallowed());

    // While a range selection is in progress, row requests are ignored: the current row stays 2
    // and the previous row stays 4.
    dw->ib_select_range_in_progress = true;
    dw->fu_set_current_row(3, false);
    EXPECT_EQ(dw->fu_get_current_row(), 2);
    EXPECT_EQ(dw->fu_get_previous_row(), 4);
    dw->ib_select_range_in_progress = false;
    EXPECT_EQ(first->fu_get_parent_window().get(), w.get());
}

// fu_set_protected_column takes a condition in expression syntax. With addRows giving row n the id
// n and exe n % 2, stringvar_text is locked on the even rows and exe only on row 3.
TEST_F(DataWindows, AProtectedColumnIsLockedAndGreyExactlyWhereTheConditionHolds) {
    Ref<u_dw_a> dw = addRows("dw_1", 4);
    w->open();
    dw->fu_set_protected_column("stringvar_text", "exe=0");
    dw->fu_set_protected_column("exe", "id = 3");
    int text = dw->store().columnNumber("stringvar_text");
    int exe = dw->store().columnNumber("exe");
    for (long row = 1; row <= 4; ++row) {
        EXPECT_EQ(dw->isEditable(row, text), row % 2 == 1) << row;
        EXPECT_EQ(dw->isEditable(row, exe), row != 3) << row;
    }
    // describe returns the colour expression as text. Only the colour number is searched for, and
    // the check box gets its text colour changed instead of a background.
    EXPECT_NE(dw->describe("stringvar_text.background.color").find("12632256"), std::string::npos);
    EXPECT_EQ(dw->describe("exe.background.color").find("if("), std::string::npos) << "no background for a check box";
    EXPECT_NE(dw->describe("exe.color").find("8421504"), std::string::npos);
    // An edit-mask column takes the background too.
    dw->fu_set_protected_column("code", "id=1");
    EXPECT_NE(dw->describe("code.background.color").find("12632256"), std::string::npos);
    EXPECT_FALSE(dw->isEditable(1, dw->store().columnNumber("code")));
    // A bad column changes nothing and reports nothing.
    dw->fu_set_protected_column("nothing", "id=1");
}

// One simulated click: the row clicked and whether Shift and Ctrl are held.
struct Click {
    int32_t row;
    bool shift, ctrl;
};

// allow is passed to fu_set_select_allow. selected and anchor are the expected selection set and
// il_anchor_row after all clicks.
struct SelectionCase {
    const char* name;
    int16_t allow;
    int32_t rows;
    std::vector<Click> clicks;
    std::set<int32_t> selected;
    int32_t anchor;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class ClickSelection : public DataWindows, public ::testing::WithParamInterface<SelectionCase> {};

// Each click reaches the window as its ue_select event, with the keys read from ScriptedKeys at
// that moment.
TEST_P(ClickSelection, SelectsByModeAndKeysAndPutsTheRowsBack) {
    const SelectionCase& c = GetParam();
    Ref<u_dw_selecting> dw = addRows<u_dw_selecting>("dw_1", c.rows);
    w->open();
    core_test::settle();
    // Current row 3 and previous row 2 are set first, so the checks below show that selecting by
    // clicks moves neither of them and turns redraw back on.
    dw->fu_set_current_row(2, false);
    dw->fu_set_current_row(3, false);
    dw->fu_set_select_allow(c.allow);
    ScriptedKeys keys;
    // Baseline for the hourglass count; with selection off not even the hourglass may be shown.
    int hourglasses = runtime::Pointer::hourglassCount();
    for (const Click& k : c.clicks) {
        keys.shift = k.shift;
        keys.ctrl = k.ctrl;
        w->trigger("ue_select", {dw->handle(), k.row});
    }
    EXPECT_EQ(dw->selected, c.selected);
    EXPECT_EQ(dw->il_anchor_row, c.anchor);
    EXPECT_EQ(dw->fu_get_current_row(), 3);
    EXPECT_EQ(dw->fu_get_previous_row(), 2);
    EXPECT_EQ(dw->fu_get_redraw(), true);
    if (c.allow < 1) {
        EXPECT_EQ(runtime::Pointer::hourglassCount(), hourglasses) << "not even the hourglass";
    }
}

// Mode 1 keeps at most one row. Shift is ignored, Ctrl on the selected row clears it, and the
// anchor stays 0. In mode 2 a plain click sets the anchor, and Shift replaces the selection with
// the range from the anchor. For example, click 2, Shift 5 gives {2,3,4,5}, then Shift 1 gives
// {1,2}. Ctrl toggles a row and moves the anchor. Ctrl+Shift adds the range, and the range takes
// the anchor's state, so a deselected anchor selects nothing.
INSTANTIATE_TEST_SUITE_P(
    Framework, ClickSelection,
    ::testing::Values(
        SelectionCase{"off", 0, 3, {{1, false, false}}, {}, 0},
        SelectionCase{"one_row_click", 1, 3, {{2, false, false}, {1, false, false}}, {1}, 0},
        SelectionCase{"one_row_ctrl_on_selected_clears_all", 1, 3, {{1, false, false}, {1, false, true}}, {}, 0},
        SelectionCase{"one_row_shift_ignored", 1, 4, {{1, false, false}, {4, true, false}}, {4}, 0},
        SelectionCase{"several_click_then_shift", 2, 6, {{2, false, false}, {5, true, false}}, {2, 3, 4, 5}, 2},
        SelectionCase{"shift_back_past_anchor", 2, 6, {{2, false, false}, {5, true, false}, {1, true, false}},
                      {1, 2}, 2},
        SelectionCase{"ctrl_then_ctrl_shift", 2, 10, {{2, false, true}, {7, false, true}, {9, true, true}},
                      {2, 7, 8, 9}, 7},
        SelectionCase{"ctrl_toggles_off_and_range_follows", 2, 10,
                      {{7, false, false}, {7, false, true}, {9, true, true}}, {}, 7},
        SelectionCase{"shift_without_anchor_selects_none", 2, 5, {{3, false, true}, {3, false, true}, {4, true, false}},
                      {}, 3},
        SelectionCase{"first_shift_click_sets_anchor", 2, 5, {{4, true, false}}, {}, 4},
        SelectionCase{"ctrl_shift_without_anchor_is_ctrl", 2, 5, {{4, true, true}}, {4}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// The rows run from 1 to 6. Ranges are checked against that, and so is an anchor that deletion
// leaves past the end.
TEST_F(DataWindows, RangesOutsideTheRowsAndAnAnchorBeyondTheLastRowDoNothing) {
    Ref<u_dw_selecting> dw = addRows<u_dw_selecting>("dw_1", 6);
    w->open();
    // The bounds may come in either order: 5 to 2 selects 2 through 5.
    dw->fu_select_range(5, 2, u_dw_a::select_true);
    EXPECT_EQ(dw->selected, (std::set<int32_t>{2, 3, 4, 5}));
    // A range starting at 0, or ending at 7 beyond the six rows, is ignored whole: rows 3 and 4
    // stay selected.
    dw->fu_select_range(0, 3, u_dw_a::select_false);
    dw->fu_select_range(1, 7, u_dw_a::select_false);
    EXPECT_EQ(dw->selected.size(), 4u);
    EXPECT_TRUE(dw->fu_is_selected(3));

    dw->fu_set_select_allow(2);
    ScriptedKeys keys;
    // With no keys held, a plain click on row 6 makes it the anchor. Deleting rows 6 and 5 then
    // leaves the anchor past the last row.
    w->trigger("ue_select", {dw->handle(), 6});  // anchor 6
    dw->store().deleteRow(6);
    dw->store().deleteRow(5);
    dw->selected = {1, 2};
    keys.shift = keys.ctrl = true;
    w->trigger("ue_select", {dw->handle(), 2});
    EXPECT_EQ(dw->selected, (std::set<int32_t>{1, 2})) << "Ctrl and Shift with a lost anchor change nothing";
    keys.ctrl = false;
    w->trigger("ue_select", {dw->handle(), 2});
    EXPECT_TRUE(dw->selected.empty()) << "Shift deselects all; the range from the lost anchor does nothing";
}

TEST_F(DataWindows, ClicksReachTheWindowQueuedAndRightClicksFillTheParameterRecord) {
    Ref<u_dw_a> dw = addRows("dw_1", 4);
    w->open();
    core_test::settle();
    // The code column is made read-only and id is taken out of the tab order, yet a right click on
    // either still moves the current column to stringvar_text.
    dw->modify("code.protect='1'");
    dw->modify("id.tabsequence='0'");
    dw->setColumn("name");
    struct Row {
        const char* dwo;
        int32_t row;
        int32_t expectedRow;
        const char* expectedColumn;
    } rows[] = {{"stringvar_text", 3, 3, "stringvar_text"},
                {"code", 2, 2, "stringvar_text"},
                {"id", 1, 1, "stringvar_text"},
                {"datawindow", 0, 1, "stringvar_text"}};
    for (const Row& r : rows) {
        runtime::DataWindowObject hit;
        hit.name = r.dwo;
        hit.type = std::string(r.dwo) == "datawindow" ? "datawindow" : "column";
        hit.row = r.row;
        int column = dw->store().columnNumber(r.dwo);
        // A column other than id gets tab sequence 10. id and the non-column "datawindow" object
        // get 0.
        hit.tabSequence = column > 0 ? std::string(r.dwo) == "id" ? 0 : 10 : 0;
        hit.protect = std::string(r.dwo) == "code" ? 1 : 0;
        // The event is posted, so nothing happens until settle runs the queue. A click on row 0
        // leaves the row that the previous iteration set, which is 1.
        w->post("ue_rbuttondown", click_arguments(*dw, std::vector<Value>{10, 20, r.row}, hit));
        core_test::settle();
        EXPECT_EQ(dw->getRow(), r.expectedRow) << r.dwo;
        EXPECT_EQ(dw->getColumnName(), r.expectedColumn) << r.dwo;
        // Each right click fills the application's parameter record with the window, the data
        // window and the clicked row, including row 0.
        s_pass& pass = application().g_str_pass;
        EXPECT_EQ(pass.window.get(1).get(), w.get());
        EXPECT_EQ(pass.datawindow.get(1).get(), dw.get());
        EXPECT_EQ(pass.number.get(1), r.row);
    }
    // A click on row 0 changes nothing; a click on a row makes it current.
    w->trigger("ue_clicked", {dw->handle(), 1, 1, 0, "datawindow"});
    EXPECT_EQ(dw->getRow(), 1);
    // The control's own click reaches the window only once its event has ended.
    std::vector<int32_t> seen;
    // The extension records the row argument, which is at index 3, each time ue_clicked reaches
    // the window.
    w->extend("ue_clicked", [&](Args a) {
        seen.push_back(static_cast<int32_t>(a[3].toInt()));
        return Value();
    });
    // The control's clicked only queues the window's ue_clicked, so seen stays empty until settle.
    dw->trigger("clicked", {5, 5, 4, "name"});
    EXPECT_TRUE(seen.empty());
    core_test::settle();
    EXPECT_EQ(seen, (std::vector<int32_t>{4}));
    EXPECT_EQ(dw->getRow(), 4);
}

// Clicks of the mouse on the rows, plain, with Shift and with Ctrl: the window's ue_select applies
// the click rule with the keys held, before the click's own ue_clicked.
TEST_F(DataWindows, MouseClicksWithShiftAndCtrlSelectThroughTheWindow) {
    // Real mouse clicks with selection mode 2. The two extensions record the order in which the
    // window's events arrive.
    Ref<u_dw_selecting> dw = addRows<u_dw_selecting>("dw_1", 6);
    dw->fu_set_select_allow(2);
    std::vector<std::string> order;
    w->extend("ue_select", [&](Args) { return order.push_back("ue_select"), Value(); });
    w->extend("ue_clicked", [&](Args) { return order.push_back("ue_clicked"), Value(); });
    w->open();
    core_test::settle();
    // Mouse events go to the scroll area's viewport, not the data window's outer widget.
    QWidget* viewport = static_cast<QAbstractScrollArea*>(dw->widget())->viewport();
    // The middle of a row's line, found by what the data window says is there.
    auto at = [&](long row) {
        // Scans every pixel line at x = 20 for the first and last y showing a column of the row.
        // For example, first 40 and last 60 give y 50. With a single match, last stays -1 and
        // max(first, last) makes the point first.
        int first = -1, last = -1;
        for (int y = 0; y < viewport->height(); ++y)
            if (dw->objectAt(20, y).row == row && dw->objectAt(20, y).type == "column") (first < 0 ? first : last) = y;
        return QPoint(20, (first + std::max(first, last)) / 2);
    };
    struct Click {
        long row;
        Qt::KeyboardModifiers keys;
        std::set<int32_t> selected;
    };
    // Traced: a click on 2 gives {2} with anchor 2. Shift on 5 gives 2 to 5. Ctrl on 4 toggles 4
    // off and makes it the anchor. Ctrl+Shift on 6 takes the deselected anchor's state over 4 to 6
    // and drops 5. A plain click on 1 gives {1}.
    const Click clicks[] = {
        {2, Qt::NoModifier, {2}},
        {5, Qt::ShiftModifier, {2, 3, 4, 5}},
        {4, Qt::ControlModifier, {2, 3, 5}},
        {6, Qt::ControlModifier | Qt::ShiftModifier, {2, 3}},  // the anchor, 4, was deselected
        {1, Qt::NoModifier, {1}},
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE("row " + std::to_string(c.row) + " keys " + std::to_string(c.keys.toInt()));
        order.clear();
        QTest::mouseClick(viewport, Qt::LeftButton, c.keys, at(c.row));
        core_test::settle();
        EXPECT_EQ(dw->selected, c.selected);
        EXPECT_EQ(order, (std::vector<std::string>{"ue_select", "ue_clicked"}));
        EXPECT_EQ(dw->getRow(), c.row);
    }
    // Beside the rows nothing is selected or deselected.
    order.clear();
    // A point just above the viewport's bottom edge lies beside the rows, so only ue_clicked
    // arrives and the selection is kept.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(20, viewport->height() - 2));
    core_test::settle();
    EXPECT_EQ(dw->selected, (std::set<int32_t>{1}));
    EXPECT_EQ(order, (std::vector<std::string>{"ue_clicked"}));
}

TEST_F(DataWindows, AcceptanceSaveAndACloseRefusedWhileTheEditCannotBeAccepted) {
    Ref<u_dw_a> dw = addRows("dw_1", 2);
    w->open();
    core_test::settle();
    dw->setRow(1);
    dw->setColumn("name");
    // ue_pre_save returns 1 while the pending edit is acceptable.
    EXPECT_EQ(w->trigger("ue_pre_save", {dw->handle()}).toInt(), 1);
    // Twenty characters go into the char(10) column, so every acceptance from now on fails.
    ASSERT_EQ(dw->setEditText("far too long for ten"), 1);
    // Each refusal names the field and what it takes, the column having no itemerror script.
    for (int i = 0; i < 3; ++i) boxes.answer(1);
    EXPECT_FALSE(w->ue_accept(*dw));
    EXPECT_EQ(w->trigger("ue_pre_save", {dw->handle()}).toInt(), -1);

    // The refused close keeps the window and the pending text. The three queued answers are all
    // used: by ue_accept, by ue_pre_save and by this close.
    EXPECT_EQ(w->close(), -1) << "the pending edit would be lost";
    ASSERT_EQ(boxes.unansweredCount(), 0u);
    EXPECT_EQ(boxes.shown().back().text, "\"name\" holds at most 10 characters; \"far too long for ten\" has 20. Shorten it.");
    ASSERT_TRUE(w.isValid());
    EXPECT_EQ(w->il_closequery_retval, 1);
    EXPECT_TRUE(w->fw_get_changerowallowed());
    EXPECT_EQ(dw->getText(), "far too long for ten");

    // Once the text fits, close returns 1 and the window is destroyed.
    dw->setEditText("short");
    EXPECT_EQ(w->close(), 1);
    EXPECT_FALSE(w.isValid());
}

// A box that refuses the text runs the event loop, where the acceptance queued by the focus the
// box took asks again: the text is judged once, one box shows, and it is judged anew afterwards.
TEST_F(DataWindows, ARefusedTextIsJudgedOnceWhileItsBoxIsUp) {
    // Answers every box with 1 and counts it. While each box counts as shown, it runs meanwhile,
    // which can call back into the data window.
    struct AskedAgain : runtime::MessageBoxProvider {
        std::function<void()> meanwhile;
        int shown = 0;
        int show(const runtime::MessageBoxRequest&) override {
            ++shown;
            if (meanwhile) meanwhile();
            return 1;
        }
    } asked;
    runtime::MessageBoxProvider* before = runtime::setMessageBoxProvider(&asked);
    Ref<u_dw_a> dw = addRows("dw_1", 1);
    int judged = 0;
    // itemchanged returning 1 refuses the text, and itemerror handles the text that is too long.
    // Each counts one judgement and shows one box.
    dw->on("itemchanged", [&](Args) {
        ++judged;
        runtime::messageBox("Rows", "Not this one.");
        return Value(1);
    });
    dw->on("itemerror", [&](Args) {
        ++judged;
        runtime::messageBox("Rows", "Too long.");
        return Value();
    });
    w->open();
    core_test::settle();
    dw->setRow(1);
    dw->setColumn("name");
    std::vector<int> again;
    // acceptText is called again while the box is showing. It must return -1 without judging the
    // text a second time.
    asked.meanwhile = [&] { again.push_back(dw->acceptText()); };
    // "refused" fails through itemchanged; the twenty-character text fails the char(10) limit and
    // reaches itemerror.
    for (const char* text : {"refused", "far too long for ten"}) {
        SCOPED_TRACE(text);
        judged = asked.shown = 0;
        again.clear();
        ASSERT_EQ(dw->setEditText(text), 1);
        EXPECT_EQ(dw->acceptText(), -1);
        EXPECT_EQ(judged, 1);
        EXPECT_EQ(asked.shown, 1);
        EXPECT_EQ(again, std::vector<int>{-1}) << "asked again, the text is still pending";
        EXPECT_EQ(dw->acceptText(), -1);
        EXPECT_EQ(judged, 2) << "judged anew once its box is gone";
    }
    runtime::setMessageBoxProvider(before);
}

TEST_F(DataWindows, FocusAndEditSelectionAreReportedToTheWindow) {
    Ref<u_dw_a> dw = addRows("dw_1", 2);
    w->open();
    core_test::settle();
    dw->setRow(1);
    dw->setColumn("name");
    dw->setEditText("abcdef");
    // getfocus makes the data window the window's ipo_focus, which the clipboard functions below
    // act on.
    dw->trigger("getfocus");
    EXPECT_EQ(w->ipo_focus.get(), dw.get());
    // The edit field's selection reaches the window whenever the field repaints, and cut, copy
    // and paste act on the data window as on the other text kinds.
    auto* edit = qobject_cast<QLineEdit*>(dw->editField());
    ASSERT_NE(edit, nullptr);
    // setSelection takes a start and a length: 2 and 3 on "abcdef" select "cde".
    edit->setSelection(2, 3);
    dw->trigger("editpainted");
    EXPECT_EQ(w->i_str_selected_text.s_selected_text, "cde");
    EXPECT_EQ(w->i_str_selected_text.control.get(), dw.get());
    // "ab" is copied and then cut, leaving "cdef" with the cursor at 0, so pasting "XY" gives
    // "XYcdef".
    edit->setSelection(0, 2);
    w->fw_copy();
    EXPECT_EQ(runtime::clipboardText(), "ab");
    w->fw_cut();
    EXPECT_EQ(dw->getText(), "cdef");
    runtime::setClipboardText("XY");
    w->fw_paste();
    EXPECT_EQ(dw->getText(), "XYcdef");
    std::vector<Value> accepts;
    w->extend("ue_accept", [&](Args a) {
        accepts.push_back(a[0]);
        return Value(true);
    });
    // losefocus only queues ue_accept, with the control's handle as its argument; it runs on
    // settle.
    dw->trigger("losefocus");
    EXPECT_TRUE(accepts.empty());
    core_test::settle();
    EXPECT_EQ(accepts, (std::vector<Value>{dw->handle()}));
    // itemfocuschanged stores the field's text, which fu_get_fieldvalue returns.
    dw->trigger("itemfocuschanged", {1, "name"});
    EXPECT_EQ(dw->fu_get_fieldvalue(), dw->getText());
}

// Stands in for the object-privilege register: records what is added.
class StandInRegister : public nv_a {
public:
    // Its fnv_add_privilege handler records the three arguments joined by "|".
    StandInRegister() : nv_a("nv_regobjects") {
        on("fnv_add_privilege", [this](Args a) {
            added.push_back(a[0].toText() + "|" + a[1].toText() + "|" + a[2].toText());
            return Value();
        });
    }
    std::vector<std::string> added;
};

TEST_F(DataWindows, OnlyStringVariableColumnsAreRegisteredAndSelectionIsOff) {
    Ref<StandInRegister> reg = runtime::create<StandInRegister>();
    // Installed as the application's register before the window opens, so the registrations that
    // open makes are recorded.
    application().gnv_regobjects = Ref<nv_a>(reg.get());
    // Only dw_a has a data object, passed as addControl's third argument. Of its three columns
    // with "stringvar" in the name, only stringvar_text is registered.
    Ref<u_dw_create_setup_a> a = w->addControl<u_dw_create_setup_a>("dw_a", "u_dw_create_setup_a", "d_test_rows");
    Ref<u_dw_create_setup_a> none = w->addControl<u_dw_create_setup_a>("dw_none");
    Ref<u_dw_select_none> plain = w->addControl<u_dw_select_none>("dw_plain");
    w->open();
    EXPECT_EQ(reg->added, (std::vector<std::string>{"stringvar_text|d_test_rows|1"}));
    EXPECT_EQ(a->fu_get_select_allow(), 0);
    EXPECT_EQ(plain->fu_get_select_allow(), 0);
    // fu_select on a control that cannot select shows no hourglass.
    int hourglasses = runtime::Pointer::hourglassCount();
    plain->fu_select(1);
    EXPECT_EQ(runtime::Pointer::hourglassCount(), hourglasses);
    EXPECT_TRUE(none->dataObject().empty());
    runtime::destroy(reg);
}

TEST_F(DataWindows, TheStringVariablePickersRowsHaveNameAndValue) {
    // Registering the core layouts makes d_choose_stringvar available to the data store.
    registerCoreLayouts();
    Ref<u_ds_choose_stringvar> ds = runtime::create<u_ds_choose_stringvar>();
    EXPECT_EQ(ds->dataObject(), "d_choose_stringvar");
    EXPECT_GT(ds->columnNumber("name"), 0);
    EXPECT_GT(ds->columnNumber("value"), 0);
    EXPECT_EQ(ds->describe("name_t.text"), "Name");
    EXPECT_EQ(ds->describe("value_t.text"), "Value");
    runtime::destroy(ds);
}

}  // namespace
