/*
 * Keeps one colour in the single row of a DataWindow field, where the user types a colour, picks
 * one, or mixes one through the custom colour dialog behind the RGB button. Typed text must pass
 * is_color, or it is refused with a message. Every accepted change, dialog result or fu_set_color
 * posts ue_selection_changed, so the owner hears of it after the current event. The row is
 * inserted in ue_post_constructor, and each row-1 read or write needs that to have run.
 */
#include "standard/uo_get_color.h"

#include <QAbstractScrollArea>

#include <algorithm>
#include <cctype>

#include "runtime/services/MessageBox.h"
#include "runtime/services/Text.h"
#include "standard/nv_dialogs.h"
#include "standard/parent_window.h"

namespace pakomo {

using runtime::Args;
using runtime::Value;

namespace {

// A colour is red + 256 x green + 65536 x blue, each part 0 to 255: a whole number from 0 to
// 16777215, in digits alone (leading zeros among them).
bool is_color(const std::string& typed) {
    const std::string t = runtime::trim(typed);
    // Surrounding blanks are trimmed first. An empty text, or one with any sign, inner blank or
    // other non-digit, is refused.
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); })) return false;
    // Leading zeros are dropped so the length reflects the value: "00016777215" becomes "16777215"
    // and passes. "000" finds no other digit, so the position is clamped to the size and leaves
    // "", which is 0.
    const std::string digits = t.substr(std::min(t.find_first_not_of('0'), t.size()));
    // The eight-digit cap keeps stol within range before the compare. "123456789" fails on length
    // alone.
    return digits.size() <= 8 && (digits.empty() || std::stol(digits) <= 16777215);
}

}  // namespace

uo_get_color::uo_get_color(std::string className) : uo_a(std::move(className)) {
    resize(805, 264);
    gb_color = addControl<u_gb_a>("gb_color");
    gb_color->setText("Co&lor");
    gb_color->move(0, 0);
    gb_color->resize(786, 252);
    dw_color = addControl<runtime::DataWindow>("dw_color");
    dw_color->move(37, 88);
    dw_color->resize(434, 96);
    dw_color->setTabOrder(10);
    dw_color->setPresentation(runtime::DataWindow::Presentation::FreeForm);
    dw_color->setDataObject("d_choose_font_color");
    dw_color->setLiveScroll(true);
    // No border; one field, so no scroll bars either.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(dw_color->widget())) {
        area->setFrameStyle(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    cb_rgb = addControl<u_cb_a>("cb_rgb");
    cb_rgb->setText("&RGB...");
    cb_rgb->move(512, 96);
    cb_rgb->resize(238, 80);
    cb_rgb->setTabOrder(20);

    on("ue_post_constructor", [this](Args) {
        dw_color->store().insertRow(0);
        dw_color->setRow(1);
        return Value();
    });
    on("ue_custom_color", [this](Args) {
        // ll_color starts as the stored colour, and it is what is written back once the dialog is
        // confirmed.
        int32_t ll_color = static_cast<int32_t>(dw_color->store().getItem(1, "color").toInt());
        runtime::Ref<nv_dialogs> lnv_dialogs = runtime::create<nv_dialogs>();
        bool confirmed = lnv_dialogs->fnv_get_custom_color(ll_color);
        runtime::destroy(lnv_dialogs);
        // On cancel the field keeps its colour and no change is posted.
        if (!confirmed) return Value();
        dw_color->setEditText(std::to_string(ll_color));
        // The number goes through the edit text and acceptText, so it passes the same itemchanged
        // check as typed text.
        dw_color->acceptText();
        post("ue_selection_changed");
        return Value();
    });
    cb_rgb->extend("clicked", [this](Args) {
        post("ue_custom_color");
        return Value();
    });
    // What is no colour is refused where it is typed, and stays in the field to be mended.
    dw_color->on("itemchanged", [this](Args a) {
        // Returning 1 leaves the text refused in the field. Fewer than three arguments skips the
        // check.
        if (a.size() > 2 && !is_color(a[2].toText())) {
            refuse(a[2].toText());
            return Value(1);
        }
        post("ue_selection_changed");
        return Value();
    });
    dw_color->on("itemerror", [this](Args a) {
        refuse(a.size() > 2 ? a[2].toText() : std::string());
        return Value(1);
    });
}

void uo_get_color::refuse(const std::string& typed) {
    std::string field;
    // Drops the mnemonic marker, so "Co&lor" is named "Color" in the message.
    for (char c : gb_color->text())
        if (c != '&') field += c;
    // The message takes the window's title, or the field's name when no parent window is found.
    const runtime::Ref<w_a> window = find_parent_window(*this);
    runtime::messageBox(window ? window->title() : field,
                        "\"" + field + "\" takes a colour: a number from 0 to 16777215 (red + 256 x green + "
                        "65536 x blue). \"" + typed + "\" is none: type such a number, or choose one of the list.",
                        runtime::MessageIcon::Exclamation);
}

int32_t uo_get_color::fu_get_color() const {
    return static_cast<int32_t>(dw_color->store().getItem(1, "color").toInt());
}

// True only when acceptText reports 1.
bool uo_get_color::fu_accept_color() { return dw_color->acceptText() == 1; }

void uo_get_color::fu_set_color(int32_t al_color) {
    // setItem bypasses the itemchanged check, so it notifies the owner itself.
    dw_color->store().setItem(1, "color", Value(static_cast<long>(al_color)));
    post("ue_selection_changed");
}

}  // namespace pakomo
