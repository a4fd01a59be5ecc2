/*
 * The data window ancestor, which must stand on a w_dw_a editing window and reports to it. On its
 * constructor event it finds that window, makes itself the window's active data window, and resets
 * its row memory and redraw stack. After that, its clicks, focus changes and edits are posted to
 * that window or set on it. It keeps the current and previous row from row focus changes. It also
 * keeps a stack of redraw settings, where each fu_set_redraw must be undone by fu_restore_redraw.
 */
#include "standard/u_dw_a.h"

#include "authoring/core/pakomo.h"
#include "runtime/core/RuntimeError.h"
#include "runtime/services/MessageBox.h"
#include "runtime/services/Text.h"
#include "standard/w_dw_a.h"

namespace pakomo {

using runtime::Args;
using runtime::Value;

// Null when the handle names no object, or names one that is not a u_dw_a.
u_dw_a* datawindow_of(const Value& handle) {
    return dynamic_cast<u_dw_a*>(runtime::findByHandle(static_cast<long>(handle.toInt())));
}

// Builds the eight values the ue_ events carry: the control's handle, the first three event
// arguments padded with 0, then the clicked object's name, type, tab sequence and protect.
// dwobject_of reads the last four back from positions 4 to 7.
std::vector<Value> click_arguments(u_dw_a& control, Args args, const runtime::DataWindowObject& hit) {
    std::vector<Value> out{control.handle()};
    for (size_t i = 0; i < 3; ++i) out.push_back(i < args.size() ? args[i] : Value(0));
    out.insert(out.end(), {hit.name, hit.type, hit.tabSequence, hit.protect});
    return out;
}

// An argument list shorter than eight leaves the later fields at dwobject's defaults.
dwobject dwobject_of(Args args) {
    dwobject dwo;
    if (args.size() > 4) dwo.name = args[4].toText();
    if (args.size() > 5) dwo.type = args[5].toText();
    if (args.size() > 6) dwo.tabsequence = static_cast<int>(args[6].toInt());
    if (args.size() > 7) dwo.protect = static_cast<int>(args[7].toInt());
    return dwo;
}

u_dw_a::u_dw_a(std::string className) : runtime::DataWindow(std::move(className)) {
    resize(704, 304);
    setTabOrder(1);
    setLiveScroll(true);
    on("constructor", [this](Args) {
        fu_set_parent_window();
        // fu_set_parent_window has already thrown unless a w_dw_a was found, so window() cannot
        // fail here.
        window().fw_set_active_datawindow(runtime::Ref<u_dw_a>(this));
        il_current_row = il_previous_row = il_anchor_row = 0;
        ib_changerowallowed = true;
        ib_select_range_in_progress = false;
        // The redraw stack starts with one entry, redraw on. ii_redraw_index counts the entries in
        // use, so index 1 means nothing is pushed.
        ii_redraw_index = 1;
        ib_redraw.assign(1, true);
        return Value();
    });
    on("destructor", [this](Args) {
        // An index above 1 means some fu_set_redraw was never undone.
        if (ii_redraw_index > 1) runtime::messageBox("System warning", "Missing restore_redraw");
        return Value();
    });
    on("getfocus", [this](Args) {
        window().fw_set_focus_object(runtime::Ref<runtime::Object>(this));
        return Value();
    });
    // The pending edit is accepted once the focus change has been handled.
    on("losefocus", [this](Args) {
        iw_parent->post("ue_accept", {handle()});
        return Value();
    });
    // A click on a row selects by the window's click rule first, with the keys held for it.
    on("clicked", [this](Args a) {
        // The row is the third argument. A row of 0, or a missing argument, posts no ue_select,
        // only ue_clicked.
        const int32_t row = static_cast<int32_t>(a.size() > 2 ? a[2].toInt() : 0);
        if (row > 0) iw_parent->post("ue_select", {handle(), row});
        iw_parent->post("ue_clicked", click_arguments(*this, a, clickedObject()));
        return Value();
    });
    on("doubleclicked", [this](Args a) {
        iw_parent->post("ue_doubleclicked", click_arguments(*this, a, clickedObject()));
        return Value();
    });
    on("rbuttondown", [this](Args a) {
        iw_parent->post("ue_rbuttondown", click_arguments(*this, a, clickedObject()));
        return Value();
    });
    on("itemfocuschanged", [this](Args) {
        is_fieldvalue = getText();
        return Value();
    });
    on("rowfocuschanged", [this](Args a) {
        // Row changes during a range selection leave the remembered rows untouched.
        if (ib_select_range_in_progress) return Value();
        int32_t currentrow = static_cast<int32_t>(a.empty() ? 0 : a[0].toInt());
        // The previous row moves on even when the current row is kept, so both can then hold the
        // same row.
        il_previous_row = il_current_row;
        // A remembered row that was deleted is replaced even while row changes are locked.
        if ((ib_changerowallowed && window().fw_get_changerowallowed()) || rowCount() < il_current_row)
            il_current_row = currentrow;
        return Value();
    });
    on("editpainted", [this](Args) { return trigger("ue_ctlcolor", {0, 0, 0}); });
    on("ue_ctlcolor", [this](Args) {
        window().fw_set_selected_text(selectedText(), runtime::Ref<runtime::VisualObject>(this));
        return Value();
    });
    // In this class no row counts as selected.
    on("ue_isselected", [](Args) { return Value(false); });
}

u_dw_a::~u_dw_a() = default;

void u_dw_a::fu_set_parent_window() {
    // Walks up the parents to the nearest object of type window. If there is none, o ends null and
    // the cast below fails as well.
    runtime::Object* o = runtime::getParent(this);
    while (o && runtime::typeOf(o) != "window") o = runtime::getParent(o);
    if (!dynamic_cast<w_dw_a*>(o)) throw runtime::RuntimeError("A data window must stand on an editing window");
    iw_parent = runtime::Ref<runtime::Object>(o);
}

w_dw_a& u_dw_a::window() const {
    auto* w = dynamic_cast<w_dw_a*>(iw_parent.get());
    if (!w) throw runtime::RuntimeError("Null object reference: the data window's window");
    return *w;
}

runtime::Ref<w_dw_a> u_dw_a::fu_get_parent_window() const { return iw_parent.as<w_dw_a>(); }

// Returns il_current_row as the rowfocuschanged handler keeps it, not al_newrow, so the two can
// differ when row changes are locked.
int32_t u_dw_a::fu_set_current_row(int32_t al_newrow, bool ab_scrolltorow) {
    if (ab_scrolltorow)
        scrollToRow(al_newrow);
    else
        setRow(al_newrow);
    return il_current_row;
}

// Applies ab_redraw and pushes it on the redraw stack. Example: from the start (index 1, [true]),
// fu_set_redraw(false) gives index 2, [true, false]; fu_restore_redraw then drops to index 1 and
// applies true again. The vector only grows, so entries left from a deeper earlier stack are
// overwritten by the next push.
void u_dw_a::fu_set_redraw(bool ab_redraw) {
    setRedraw(ab_redraw);
    ++ii_redraw_index;
    if (ib_redraw.size() < static_cast<size_t>(ii_redraw_index)) ib_redraw.resize(static_cast<size_t>(ii_redraw_index));
    ib_redraw[static_cast<size_t>(ii_redraw_index - 1)] = ab_redraw;
}

void u_dw_a::fu_restore_redraw() {
    // Index 1 is the base entry, which is never popped.
    if (ii_redraw_index <= 1) {
        runtime::messageBox("System warning", "No matching set_redraw");
        return;
    }
    --ii_redraw_index;
    setRedraw(ib_redraw[static_cast<size_t>(ii_redraw_index - 1)]);
}

bool u_dw_a::fu_get_redraw() const {
    return ii_redraw_index >= 1 && ib_redraw[static_cast<size_t>(ii_redraw_index - 1)];
}

void u_dw_a::fu_set_protected_column(const std::string& as_column, const std::string& as_condition) {
    // Each colour is red + 256 x green + 65536 x blue with equal parts: 128 each gives 8421504,
    // 192 each gives 12632256, and 255 each gives 16777215.
    const std::string dark_grey = std::to_string(128 + 256 * 128 + 65536 * 128);
    const std::string light_grey = std::to_string(192 + 256 * 192 + 65536 * 192);
    const std::string white = std::to_string(255 + 256 * 255 + 65536 * 255);
    // Protect and Color get an expression on as_condition, so they vary row by row. as_condition
    // is pasted into the text as written.
    std::string text = as_column + ".Protect ='0\tif(" + as_condition + ", 1, 0)'";
    text += " " + as_column + ".Color = '0\tif(" + as_condition + ", " + dark_grey + ", 0)'";
    // Only the edit style's first four letters count, in lower case: "DropDownDW" gives "drop" and
    // "EditMask" gives "edit". Columns with other styles keep their background colour.
    std::string style = runtime::lower(runtime::left(describe(as_column + ".Edit.Style"), 4));
    if (style == "edit" || style == "drop")
        text += " " + as_column + ".Background.Color = '0\tif(" + as_condition + ", " + light_grey + ", " + white + ")'";
    modify(text);
}

}  // namespace pakomo
