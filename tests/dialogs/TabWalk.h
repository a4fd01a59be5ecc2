#pragma once
// The Tab key's way through the framework's and the colour, font and print dialogs: each
// dialog's tab-order numbers as its layout gives them and the controls Tab stops at, in order.
// Shared by the in-process checks and the process test, which walks them with real keys.
#include <QApplication>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

#include "runtime/data/DataLayout.h"
#include "runtime/ui/DataWindow.h"
#include "runtime/ui/Window.h"

namespace dialogs_test {

struct DialogTabs {
    const char* className;
    const char* title;
    // Control (dotted through the composite controls that hold it) and its number.
    std::vector<std::pair<std::string, int>> numbers;
    // The controls Tab stops at, from the first.
    std::vector<std::string> walk;
};

inline const std::vector<DialogTabs>& dialogTabs() {
    static const std::vector<std::string> printPanel = {
        "uo_1.uo_orientation.rb_standaard", "uo_1.uo_orientation.rb_liggend", "uo_1.uo_orientation.rb_staand",
        "uo_1.uo_oplage.em_copies", "uo_1.cb_1"};
    static const std::vector<std::string> fontControls = {
        "ddplb_font", "uo_effects.cbx_bold", "uo_effects.cbx_underlined", "uo_effects.cbx_italic",
        "ddlb_size", "uo_color.dw_color", "uo_color.cb_rgb"};
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    static const std::vector<DialogTabs> dialogs = {
        {"w_about", "About...", {{"gb_1", 10}, {"uo_1", 20}, {"cb_1", 20}, {"cb_2", 30}}, {"cb_1"}},
        {"w_choose_custom_color",
         "Color selection",
         {{"cb_1", 1}, {"cb_2", 2}, {"uo_1", 20}, {"uo_1.em_rood", 10}, {"uo_1.em_groen", 20}, {"uo_1.em_blauw", 30}},
         {"cb_1", "cb_2", "uo_1.em_rood", "uo_1.em_groen", "uo_1.em_blauw"}},
        {"w_get_color",
         "Select a color",
         {{"cb_1", 1}, {"cb_2", 2}, {"uo_color", 20}, {"uo_color.dw_color", 10}, {"uo_color.cb_rgb", 20}},
         {"cb_1", "cb_2", "uo_color.dw_color", "uo_color.cb_rgb"}},
        {"w_choose_font",
         "Font selection",
         {{"cb_1", 10},
          {"cb_2", 20},
          {"ddplb_font", 30},
          {"uo_effects", 40},
          {"uo_example", 40},
          {"ddlb_size", 50},
          {"uo_color", 80},
          {"uo_color.dw_color", 10},
          {"uo_color.cb_rgb", 20}},
         join({"cb_1", "cb_2"}, fontControls)},
        {"w_choose_font_with_text",
         "Font selection",
         {{"cb_1", 10}, {"sle_text", 11}, {"cb_2", 20}, {"ddplb_font", 30}, {"ddlb_size", 50}, {"uo_color", 80}},
         join({"cb_1", "sle_text", "cb_2"}, fontControls)},
        {"w_print",
         "Afdrukken",
         {{"uo_1", 1}, {"cb_1", 10}, {"cb_2", 20}, {"uo_1.uo_orientation", 10}, {"uo_1.uo_oplage", 20}, {"uo_1.cb_1", 21}},
         join(printPanel, {"cb_1", "cb_2"})},
        {"w_print_dw",
         "Afdrukken",
         {{"uo_dw", 2},
          {"uo_1", 10},
          {"cb_1", 20},
          {"cb_2", 30},
          {"uo_dw.dw_1", 10},
          {"uo_dw.ddlb_1", 20},
          {"uo_1.uo_orientation", 10},
          {"uo_1.uo_oplage", 20},
          {"uo_1.cb_1", 21}},
         join(join({"uo_dw.dw_1", "uo_dw.ddlb_1"}, printPanel), {"cb_1", "cb_2"})},
    };
    return dialogs;
}

// The control that holds `widget` most closely, dotted through its composite controls; "" for
// none.
inline std::string controlPath(const runtime::VisualObject& holder, QWidget* widget) {
    for (const runtime::Ref<runtime::Control>& r : holder.controls()) {
        runtime::Control* c = r.get();
        if (!c || !c->widget() || !(c->widget() == widget || c->widget()->isAncestorOf(widget))) continue;
        std::string inner = controlPath(*c, widget);
        return inner.empty() ? c->name() : c->name() + "." + inner;
    }
    return {};
}

// A control by its dotted path.
inline runtime::Control* controlAt(const runtime::VisualObject& holder, const std::string& path) {
    const runtime::VisualObject* at = &holder;
    runtime::Control* found = nullptr;
    size_t from = 0;
    while (at && from <= path.size()) {
        const size_t dot = path.find('.', from);
        const std::string name = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        found = nullptr;
        for (const runtime::Ref<runtime::Control>& r : at->controls())
            if (r && r->name() == name) found = r.get();
        if (!found || dot == std::string::npos) return found;
        at = found;
        from = dot + 1;
    }
    return found;
}

// The controls Tab stops at, in the order of the window's focus chain from its first stop.
inline std::vector<std::string> tabStops(runtime::Window& window) {
    QWidget* top = window.widget();
    std::vector<std::string> stops;
    for (QWidget* w = top->nextInFocusChain(); w && w != top; w = w->nextInFocusChain()) {
        if (!top->isAncestorOf(w) || !w->isVisibleTo(top) || !w->isEnabled()) continue;
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy()) continue;
        const std::string path = controlPath(window, w);
        if (!path.empty() && (stops.empty() || stops.back() != path)) stops.push_back(path);
    }
    return stops;
}

// The print preview's caller: a window with a data window of a few rows, handed over in
// element 1 of `datawindow_base`.
inline runtime::Ref<runtime::Window> openPreviewCaller(runtime::Ref<runtime::DataWindow>& rows) {
    runtime::DataLayout l;
    l.name = "d_tab_walk_rows";
    runtime::ColumnLayout c;
    c.name = "line";
    c.type = "char(40)";
    l.columns.push_back(c);
    runtime::registerLayout(l);
    runtime::Ref<runtime::Window> caller = runtime::create<runtime::Window>("w_tab_walk_caller");
    rows = caller->addControl<runtime::DataWindow>("dw_1");
    rows->setDataObject("d_tab_walk_rows");
    for (int i = 1; i <= 5; ++i)
        rows->store().setItem(rows->store().insertRow(0), "line", runtime::Value("Line " + std::to_string(i)));
    return caller;
}

}  // namespace dialogs_test
