/*
 * A pane of the project window that edits Setup's background: its colour, kept in WMAIN, and its
 * texts, rows of ids_texts read with d_project_maintext. fu_refresh rebuilds the drawing from the
 * preview layout after every change, framing the current text or the title and zooming the whole
 * screen to fit the pane. The choice lives in il_current (a text row, 0 for none) and
 * ib_title_current; clicks, Tab and the arrows move it, and the place fields are enabled only
 * while a text is chosen. fu_load must run before the rest; a save is fu_validate, then fu_save,
 * then fu_saved, which marks as stored what fu_save wrote.
 */
#include "libraries/project/uo_project_background.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "authoring/core/nv_sql.h"
#include "authoring/core/pakomo.h"
#include "libraries/preview/layouts/preview_layouts.h"
#include "libraries/project/reserved_values.h"
#include "libraries/preview/w_wmain_preview.h"
#include "libraries/project/w_project.h"
#include "runtime/services/MessageBox.h"
#include "runtime/services/System.h"
#include "runtime/services/Text.h"
#include "standard/paste_notice.h"
#include "runtime/ui/KeyboardPointer.h"
#include "standard/nv_dialogs.h"
#include "standard/parent_window.h"

namespace pakomo {

using runtime::Args;
using runtime::Value;

namespace {

constexpr int kTop = uo_project_pane::content_top;
// The drawing starts 110 units below the pane's content top, under the row of hint and place
// fields.
constexpr int kDrawingTop = kTop + 110;
// What Setup's records hold: a text of 254 characters, a face name of 39.
constexpr size_t kTextLimit = 254, kFaceLimit = 39;

// A null item reads as 0, so an unset place, size or flag counts as zero.
long number(const runtime::DataStore& ds, long row, const char* column) {
    const Value v = ds.getItem(row, column);
    return v.isNull() ? 0 : static_cast<long>(v.toInt());
}

// Stored places are percentages times 100: 1250 shows as "12.50", and the 16-byte buffer holds up
// to "100.00" with room to spare.
std::string percent(long al_edge) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", al_edge / 100.0);
    return text;
}

// A typed percentage as ten-thousandths; none when it is no number from 0 to 100.
std::optional<long> edge_of(const std::string& as_text) {
    const std::string t = runtime::trim(as_text);
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // strtod must consume the whole trimmed text: "12.5" passes, while "12.5x", "-1" and "101"
    // give none, and isfinite keeps out "nan" and "inf".
    if (end == t.c_str() || *end != '\0' || !std::isfinite(v) || v < 0 || v > 100) return std::nullopt;
    // Rounded to the nearest stored unit: 12.5 gives 1250.
    return std::lround(v * 100);
}

void report(const std::string& text) {
    runtime::messageBox("Project", text, runtime::MessageIcon::Exclamation);
}

}  // namespace

uo_project_background::uo_project_background() : uo_project_pane("uo_project_background") {
    fu_set_heading("Setup's bac&kground window");  // its key leads to the drawing
    // The keyboard comes to the drawing first, to choose a text, and then to the text's place.
    dw_background = addControl<runtime::DataWindow>("dw_background");
    st_hint = addControl<runtime::StaticText>("st_hint");
    st_hint->move(margin, kTop + 8);
    st_hint->resize(1500, 72);
    st_hint->setText("Right-click a part, or press Shift+F10.");
    struct Place {
        runtime::Ref<runtime::StaticText>* label;
        runtime::Ref<u_sle_a>* edit;
        const char* name;
        const char* text;
        int x;
    };
    // Both place fields share one setup: the label at x, the edit 270 units to its right, at most
    // six characters (enough for "100.00"), and every change applied at once.
    for (const Place& p : {Place{&st_left, &sle_left, "left", "&Left (%):", 1580},
                           Place{&st_top, &sle_top, "top", "&Top (%):", 2100}}) {
        *p.label = addControl<runtime::StaticText>(std::string("st_") + p.name);
        (*p.label)->move(p.x, kTop + 8);
        (*p.label)->resize(260, 72);
        (*p.label)->setText(p.text);
        *p.edit = addControl<u_sle_a>(std::string("sle_") + p.name);
        (*p.edit)->move(p.x + 270, kTop);
        (*p.edit)->resize(220, 84);
        (*p.edit)->setLimit(6);
        fu_tell_cut_pastes(**p.edit, {}, "Project");
        (*p.edit)->on("modified", [this](Args) {
            // An unreadable place is reported, and the fields show the stored place again.
            fu_apply_position();
            return Value();
        });
    }
    dw_background->setPresentation(runtime::DataWindow::Presentation::FreeForm);
    dw_background->move(margin, kDrawingTop);
    dw_background->resize(2600, 1000);
    // The drawing follows the pane's size, less two margins across and, down, less the rows above
    // it and one margin.
    fu_position_set_flags(*dw_background, align_resize);
    fu_position_set_width_marge(*dw_background, 2 * margin);
    fu_position_set_height_marge(*dw_background, kDrawingTop + margin);
    // Shown once the click is over, as the other panes show their menus.
    dw_background->on("rbuttondown", [this](Args a) {
        // Argument 3 is the object under the pointer; with fewer arguments x and y read as 0 and
        // nothing counts as hit.
        const runtime::DwObject* hit = a.size() > 3 ? a[3].toDwObject() : nullptr;
        fu_rbuttondown(a.size() > 0 ? static_cast<int>(a[0].toInt()) : 0,
                       a.size() > 1 ? static_cast<int>(a[1].toInt()) : 0, hit ? *hit : runtime::DwObject{});
        return Value();
    });
    dw_background->on("clicked", [this](Args a) {
        const runtime::DwObject* hit = a.size() > 3 ? a[3].toDwObject() : nullptr;
        // A click on the title makes the title current; any other click chooses its text, or
        // clears the choice where fu_text_row gives 0.
        if (hit && hit->type == "text" && hit->name == "t_caption") fu_set_title_current();
        else fu_set_current(hit ? fu_text_row(*hit) : 0);
        return Value(1);  // nothing here is edited in place
    });
    // Tab and Shift+Tab go through the title and the texts and on to the next control; the arrow
    // keys go round them.
    dw_background->on("key", [this](Args a) {
        // Windows virtual-key codes for Tab and the four arrows.
        constexpr int tab = 0x09, left = 0x25, up = 0x26, right = 0x27, down = 0x28;
        const int key = a.empty() ? 0 : static_cast<int>(a[0].toInt());
        const int flags = a.size() > 1 ? static_cast<int>(a[1].toInt()) : 0;
        // Tab without flag bit 2 steps forward, or back with bit 1 (Shift+Tab); stepping past
        // either end returns 0, so the focus moves on to the next control.
        if (key == tab && (flags & 2) == 0) return Value(fu_choose_next((flags & 1) == 0, false) ? 1 : 0);
        // Arrows count only without modifiers and wrap round: right or down go forward, left or up
        // go back.
        if (flags == 0 && (key == right || key == down || key == left || key == up))
            return Value(fu_choose_next(key == right || key == down, true) ? 1 : 0);
        return Value(0);
    });
    // A new size changes the zoom, so the drawing is rebuilt.
    extend("ue_size", [this](Args) {
        fu_refresh();
        return Value();
    });

    // ids_texts is created here and destroyed only by the destructor event below.
    ids_texts = runtime::create<u_ds_create_setup_a>();
    ids_texts->setDataObject("d_project_maintext");
    on("destructor", [this](Args) {
        if (ids_texts) runtime::destroy(ids_texts);
        return Value();
    });
    // No text is current yet, so the place fields start disabled and empty.
    fu_show_position();
}

bool uo_project_background::fu_load(int16_t ai_prod_id) {
    ii_prod_id = ai_prod_id;
    pakomo& a = app();
    const Value id(ai_prod_id);
    // A failed read leaves the pane unloaded; false tells the caller, with the store's error
    // shown.
    if (ids_texts->retrieve({&id, 1}) < 0) {
        report("The texts of Setup's background could not be read: " + ids_texts->lastError());
        return false;
    }
    il_max_id = 0;
    // il_max_id is the highest text id read: with ids 3 and 7, the next new text takes 8.
    for (long r = 1; r <= ids_texts->rowCount(); ++r)
        il_max_id = std::max(il_max_id, number(*ids_texts, r, "id"));
    runtime::SqlRow row;
    // Only rc 0 with a non-null value sets the colour; any other non-negative rc, or a null
    // BGCOLOR, leaves il_bgcolor empty.
    const long rc =
        a.sqlca.selectIntoValues("SELECT BGCOLOR FROM WMAIN WHERE PRODID = ?", std::span(&id, 1), row);
    if (rc < 0) {
        report("The colour of Setup's background could not be read: " + a.sqlca.sqlErrText);
        return false;
    }
    il_bgcolor.reset();
    if (rc == 0 && !row.empty() && row[0]) il_bgcolor = std::atol(row[0]->c_str());
    // What was read counts as saved, so a fresh load is unmodified.
    il_bgcolor_saved = il_bgcolor;
    // The choice is cleared, as row numbers from another product mean nothing here.
    il_current = 0;
    ib_title_current = false;
    fu_show_position();
    fu_refresh();
    return true;
}

bool uo_project_background::fu_is_modified() const {
    // An unread colour and a chosen one differ as optionals, so picking a colour for a product
    // without one counts as a change.
    return ids_texts->deletedCount() > 0 || ids_texts->modifiedCount() > 0 || il_bgcolor != il_bgcolor_saved;
}

bool uo_project_background::fu_validate() {
    // Never refuses the save: a bad place is reported and put back by fu_apply_position.
    fu_apply_position();  // a place typed just before the save
    return true;
}

bool uo_project_background::fu_save() {
    // The statement writer keeps the flags for a rollback and tells the project service that the
    // product must be built again.
    runtime::Ref<nv_sql> writer = runtime::createByName("nv_sql").as<nv_sql>();
    if (!writer) return false;
    // Anything other than 1 from fnv_update stops the save before the colour is written.
    const int written = writer->fnv_update(*ids_texts, false);
    runtime::destroy(writer);
    if (written != 1) return false;
    // No change of colour, or no colour at all, leaves WMAIN untouched.
    if (il_bgcolor == il_bgcolor_saved || !il_bgcolor) return true;
    pakomo& a = app();
    const Value values[] = {Value(*il_bgcolor), Value(int{ii_prod_id})};
    if (a.sqlca.executeValues("UPDATE WMAIN SET BGCOLOR = ? WHERE PRODID = ?", values) < 0) return false;
    if (a.sqlca.sqlNRows > 0) return true;
    // A product made before the background had its row gets one now.
    const Value insert[] = {Value(int{ii_prod_id}), Value(*il_bgcolor)};
    return a.sqlca.executeValues("INSERT INTO WMAIN (PRODID, BGCOLOR) VALUES (?, ?)", insert) >= 0;
}

void uo_project_background::fu_saved() {
    // Runs once the save is stored: the texts' row flags are cleared and the colour becomes the
    // saved one, so fu_is_modified gives false.
    ids_texts->resetUpdate();
    il_bgcolor_saved = il_bgcolor;
}

std::string uo_project_background::fu_title() const {
    // The title is the setup text of the enclosing project window; outside such a window it is
    // empty.
    auto* w = dynamic_cast<w_project*>(find_parent_window(*this).get());
    return w ? w->fw_get_setuptext() : std::string();
}

void uo_project_background::fu_refresh() {
    // A fresh copy of the preview layout each time, so frames and zoom of an earlier drawing do
    // not linger.
    auto l = std::make_shared<runtime::DataLayout>(d_wmain_preview());
    l->name = "d_project_background";
    {
        // The texts expand this window's product as it stands here, whatever the service holds.
        auto* w = dynamic_cast<w_project*>(find_parent_window(*this).get());
        // The scope lasts only through fw_draw; after it the service expands from its own values
        // again.
        std::optional<edited_values_scope> edited;
        if (w) edited.emplace(w->fw_edited_values());
        w_wmain_preview::fw_draw(*l, fu_title(), il_bgcolor, ids_texts.get(), true);
    }
    // The current text is framed, here only.
    if (il_current > 0) l->textStyles["t_text_" + std::to_string(il_current)].border = true;
    if (ib_title_current) l->textStyles["t_caption"].border = true;
    // The whole screen reduced to fit the drawing's area.
    const w_wmain_preview::client_area client = w_wmain_preview::fw_client_area(*l);
    // Kept at least 1 to avoid a division by zero; the height counts the area above the client
    // too.
    const int width = std::max(1, client.width), height = std::max(1, client.top + client.height);
    const int room_w = runtime::unitsToPixelsX(dw_background->width()) - 4;
    const int room_h = runtime::unitsToPixelsY(dw_background->height()) - 4;
    // The zoom is the largest percentage at which the whole screen fits both ways, clamped to
    // 1..100: a 1000 by 800 screen in 500 by 500 of room gives min(50, 62.5) = 50.
    l->zoom = std::clamp(static_cast<int>(std::min(room_w * 100.0 / width, room_h * 100.0 / height)), 1, 100);
    dw_background->store().setLayout(l);
    if (dw_background->rowCount() == 0) dw_background->store().insertRow(0);
    // The layout was replaced, so the focus frame is set again on the current object.
    fu_show_focus();
}

bool uo_project_background::fu_edges_at(int ai_x, int ai_y, long& al_left, long& al_top) const {
    const runtime::DataLayout& l = dw_background->store().layout();
    const w_wmain_preview::client_area client = w_wmain_preview::fw_client_area(l);
    const double zoom = std::max(1, l.zoom) / 100.0;
    // The mouse events give the pixel in units rounded down; this is the pixel again.
    const int pixel_x = static_cast<int>((int64_t(ai_x) * 7 + 31) / 32);
    const double x = pixel_x / zoom;
    // Measured from the client's top, so a click on the caption above it falls outside.
    const double y = runtime::unitsToPixelsY(ai_y) / zoom - client.top;
    // A point outside the client area gives false and leaves the caller's edges unchanged.
    if (x < 0 || y < 0 || x >= client.width || y >= client.height) return false;
    al_left = w_wmain_preview::fw_edge(static_cast<int>(x), client.width);
    al_top = w_wmain_preview::fw_edge(static_cast<int>(y), client.height);
    return true;
}

long uo_project_background::fu_text_row(const runtime::DwObject& adwo) {
    // Text objects named t_text_N give row N (7 is the prefix's length); others give 0, and so
    // does a name whose suffix atol cannot read.
    if (adwo.type != "text" || adwo.name.rfind("t_text_", 0) != 0) return 0;
    return std::atol(adwo.name.c_str() + 7);
}

void uo_project_background::fu_rbuttondown(int ai_x, int ai_y, const runtime::DwObject& adwo) {
    if (adwo.type == "text" && adwo.name == "t_caption") {
        fu_show_popup("m_popup_setuptext_project");
        return;
    }
    // A text whose row is out of range falls through to the background's own menu.
    if (const long row = fu_text_row(adwo); row > 0 && row <= ids_texts->rowCount()) {
        fu_set_current(row);
        fu_show_popup("m_popup_wmain_edittext");
        return;
    }
    // Asked by the keyboard, a new text goes to the middle of the window.
    if (runtime::keyboardPointer()) {
        // 5000 shows as 50.00 on the scale percent() uses.
        il_click_left = il_click_top = 5000;
    } else if (!fu_edges_at(ai_x, ai_y, il_click_left, il_click_top)) {
        // A mouse click outside the screen's client area shows no menu; inside, its place is kept
        // for a new text.
        return;
    }
    fu_show_popup("m_popup_wmain_background");
}

void uo_project_background::fu_set_current(long al_row) {
    // A row out of range clears the choice instead of failing; both this and fu_set_title_current
    // refill the place fields and redraw.
    il_current = al_row >= 1 && al_row <= ids_texts->rowCount() ? al_row : 0;
    ib_title_current = false;
    fu_show_position();
    fu_refresh();
}

void uo_project_background::fu_set_title_current() {
    il_current = 0;
    ib_title_current = true;
    fu_show_position();
    fu_refresh();
}

bool uo_project_background::fu_choose_next(bool ab_forward, bool ab_round) {
    // 0 none, 1 the title, 2... the texts.
    const long last = ids_texts->rowCount() + 1;
    // Positions run 0 none, 1 title, text row + 1: with 3 texts last is 4, and forward from text 3
    // (at 4) gives 5, past the end, so Tab returns false while an arrow wraps to 0, no choice.
    long at = ib_title_current ? 1 : il_current > 0 ? il_current + 1 : 0;
    at += ab_forward ? 1 : -1;
    if (at < 0 || at > last) {
        if (!ab_round) return false;
        at = at < 0 ? last : 0;
    }
    if (at == 1) fu_set_title_current();
    else fu_set_current(at > 1 ? at - 1 : 0);
    return true;
}

void uo_project_background::fu_show_focus() {
    // The title, the current text, or an empty name when nothing is chosen.
    dw_background->setFocusObject(ib_title_current ? "t_caption"
                                  : il_current > 0 ? "t_text_" + std::to_string(il_current)
                                                   : std::string());
}

void uo_project_background::fu_show_position() {
    // The place fields serve only a chosen text; with the title or nothing chosen they are
    // disabled and empty.
    const bool shown = il_current > 0;
    for (runtime::Control* c :
         {static_cast<runtime::Control*>(st_left.get()), static_cast<runtime::Control*>(sle_left.get()),
          static_cast<runtime::Control*>(st_top.get()), static_cast<runtime::Control*>(sle_top.get())})
        c->setEnabled(shown);
    sle_left->setText(shown ? percent(number(*ids_texts, il_current, "xpos")) : "");
    sle_top->setText(shown ? percent(number(*ids_texts, il_current, "ypos")) : "");
}

void uo_project_background::fu_apply_position() {
    // Nothing to apply without a current text.
    if (il_current < 1) return;
    const std::optional<long> left = edge_of(sle_left->text()), top = edge_of(sle_top->text());
    // One bad value rejects both: the fields are refilled from the stored row and what was typed
    // is dropped.
    if (left && top) {
        fu_set_position(il_current, *left, *top);
    } else {
        report("Type the place as a percentage from 0 to 100, such as 12.5.");
        fu_show_position();
    }
}

void uo_project_background::fu_set_position(long al_row, long al_left, long al_top) {
    if (al_row < 1 || al_row > ids_texts->rowCount()) return;
    // Only changed values are set, so retyping the same place leaves the row unmodified.
    if (number(*ids_texts, al_row, "xpos") != al_left) ids_texts->setItem(al_row, "xpos", Value(al_left));
    if (number(*ids_texts, al_row, "ypos") != al_top) ids_texts->setItem(al_row, "ypos", Value(al_top));
    if (al_row == il_current) fu_show_position();
    fu_refresh();
}

bool uo_project_background::fu_ask_text(long al_row) {
    runtime::DataStore& ds = *ids_texts;
    const runtime::DataLayout& l = ds.layout();
    // The column's initial value from the layout, used when there is no row to copy from.
    auto initial = [&](const char* column) {
        for (const runtime::ColumnLayout& c : l.columns)
            if (c.name == column) return c.initial;
        return Value();
    };
    // A new text starts from the font of the last one, as texts of one background mostly share it.
    const long from = al_row > 0 ? al_row : ds.rowCount();
    auto value = [&](const char* column) { return from > 0 ? ds.getItem(from, column) : initial(column); };
    auto as_number = [](const Value& v) { return v.isNull() ? 0 : static_cast<int32_t>(v.toInt()); };
    s_pass& p = app().g_str_pass;
    p.string.clear();
    p.number.clear();  // a third number is the sample's background: the background's own colour
    p.boolean.clear();
    p.string[1] = value("fontface").isNull() ? std::string() : value("fontface").toText();
    // A new text starts with an empty line; only the font is copied.
    p.string[2] = al_row < 1 || value("textline").isNull() ? std::string() : value("textline").toText();
    p.number[1] = as_number(value("fontsize"));
    p.number[2] = as_number(value("color"));
    p.number[3] = static_cast<int32_t>(fu_get_backgroundcolor());
    p.boolean[1] = as_number(value("bold")) != 0;
    p.boolean[2] = as_number(value("italic")) != 0;
    p.boolean[3] = as_number(value("underline")) != 0;
    p.button_clicked = 0;
    auto dialogs = runtime::create<nv_dialogs>();
    const bool confirmed = dialogs->fnv_get_font_with_text();
    runtime::destroy(dialogs);
    if (!confirmed) return false;

    // The answers come back in the same pass slots the dialog was filled through.
    const std::string text = p.string.get(2);
    // A face the list does not hold (not installed here) comes back empty: it stays as it was.
    std::string face = runtime::trim(p.string.get(1));
    // An empty face falls back to the face it started from: the row's own, or the one copied for a
    // new text.
    if (face.empty())
        face = runtime::trim(value("fontface").isNull() ? std::string() : value("fontface").toText());
    const int32_t size = p.number.get(1);
    if (text.empty()) {
        report("A background text needs a text.");
        return false;
    }
    if (text.size() > kTextLimit) {
        report("A background text holds at most " + std::to_string(kTextLimit) + " characters.");
        return false;
    }
    // Every check runs before any row changes, so a refused answer neither adds a row nor alters
    // one.
    if (size < 1) {
        report("Choose a size of at least 1 point.");
        return false;
    }
    long row = al_row;
    // A new row is only inserted once all checks passed; it takes the next id, the product, and
    // the place of the last right click (or 5000, 5000 from the keyboard).
    if (row < 1) {
        row = ds.insertRow(0);
        ds.setItem(row, "id", Value(++il_max_id));
        ds.setItem(row, "prodid", Value(int{ii_prod_id}));
        ds.setItem(row, "xpos", Value(il_click_left));
        ds.setItem(row, "ypos", Value(il_click_top));
    }
    // An over-long face is cut to kFaceLimit, while an over-long text was refused above.
    const std::pair<const char*, Value> values[] = {{"textline", Value(text)},
                                                    {"fontface", Value(face.substr(0, kFaceLimit))},
                                                    {"fontsize", Value(size)},
                                                    {"color", Value(p.number.get(2))},
                                                    {"bold", Value(p.boolean.get(1) ? 1 : 0)},
                                                    {"italic", Value(p.boolean.get(2) ? 1 : 0)},
                                                    {"underline", Value(p.boolean.get(3) ? 1 : 0)}};
    // Only what changed is written, so an unchanged text stays unmodified.
    for (const auto& [column, v] : values) {
        const Value old = ds.getItem(row, column);
        // Compared as text; a new row sets every column, and a null old value is always replaced.
        if (al_row < 1 || old.isNull() || old.toText() != v.toText()) ds.setItem(row, column, v);
    }
    // The text just edited or added becomes the current one.
    il_current = row;
    ib_title_current = false;
    fu_show_position();
    fu_refresh();
    return true;
}

// Row 0 asks for a new text.
void uo_project_background::fu_new_text() { fu_ask_text(0); }

void uo_project_background::fu_edit_text() {
    if (il_current > 0) fu_ask_text(il_current);
}

void uo_project_background::fu_delete_text() {
    if (il_current < 1 || il_current > ids_texts->rowCount()) return;
    // deletedCount then marks the pane modified; the choice is cleared because its row is gone.
    ids_texts->deleteRow(il_current);
    il_current = 0;
    fu_show_position();
    fu_refresh();
}

void uo_project_background::fu_edit_backgroundcolor() {
    // The dialog starts from what fu_get_backgroundcolor gives and changes colour in place.
    int32_t colour = static_cast<int32_t>(fu_get_backgroundcolor());
    app().g_str_pass.button_clicked = 0;
    auto dialogs = runtime::create<nv_dialogs>();
    const bool confirmed = dialogs->fnv_get_color(colour);
    runtime::destroy(dialogs);
    // Cancelling keeps il_bgcolor as it was; a confirmed colour is only stored by fu_save.
    if (!confirmed) return;
    il_bgcolor = colour;
    fu_refresh();
}

}  // namespace pakomo
