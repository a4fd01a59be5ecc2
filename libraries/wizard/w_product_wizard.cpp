/*
 * The product wizard's window holds six pages in one popup. Pages 0 to 3 are controls, each tagged
 * with its page number in i_page_controls, and pages 4 and 5 are the string-table and
 * registry-entry windows opened inside it. fw_show_page shows one page at a time and sets the
 * heading, help topic, buttons and focus. Back, Next, Finish and Cancel first take any pending
 * list edit, then leave the checking, saving and ending to the owning nv_wizard. fw_edited_values
 * collects what is typed for the previews, the string-table page and the project service's
 * string-constant picker.
 */
#include "libraries/wizard/w_product_wizard.h"

#include <QMainWindow>
#include <QPlainTextEdit>

#include "authoring/core/pakomo.h"
#include "authoring/core/u_ds_a.h"
#include "authoring/project/nv_create_setup.h"
#include "libraries/preview/preview_library.h"
#include "libraries/project/reserved_values.h"
#include "libraries/wizard/nv_wizard.h"
#include "libraries/wizard/w_regkey_wizard.h"
#include "libraries/wizard/w_stringtable_wizard.h"
#include "libraries/wizard/wizard_page.h"
#include "runtime/services/Text.h"
#include "runtime/ui/DataWindow.h"
#include "standard/nv_dialogs.h"

namespace pakomo {

using runtime::Args;
using runtime::Value;

namespace {

// Layout units: labels start at x 40, fields at x 700, and rows are 100 apart, so kFieldWidth is
// whatever the page width leaves right of the field column.
constexpr int kLabelX = 40, kFieldX = 700, kRow = 100;
// Wide enough that the registry entries' six columns show a key and a name beside the root and type.
constexpr int kPageWidth = w_product_wizard::page_width, kFieldWidth = kPageWidth - kFieldX;

// The heading and explanation shown above a page; kPages is indexed by page number, and
// fw_show_page rejects numbers outside 0..page_count-1 before indexing it.
struct PageText {
    const char* heading;
    const char* explain;
};
constexpr PageText kPages[w_product_wizard::page_count] = {
    {"Product", "Name the product and choose the setup types the installer offers."},
    {"Welcome, licence and user", "Choose the first pages of the installer and type their texts."},
    {"Program group and end", "Choose the program group page and what the installer says when it is done."},
    {"Readme, progress and background",
     "How the readme file is offered, the text while copying, and the background window."},
    {"String variables",
     "Texts that other texts use as ^NAME^. Right-click the list (or press Shift+F10) to add or delete one."},
    {"Registry entries",
     "Right-click the list (or press Shift+F10) to add an entry; Registry... copies values from this computer."},
};

}  // namespace

// Creates a control, places it, gives it a caption only when text is non-empty, and records it
// against its page so fw_show_page shows it only there. Creation order matters: the FieldGuard
// loop pairs each field with the control created just before it, and fw_show_page focuses the
// first non-label control made for a page.
template <class T>
runtime::Ref<T> w_product_wizard::page_control(int page, const std::string& name, int x, int y, int width,
                                               int height, const std::string& text) {
    runtime::Ref<T> c = addControl<T>(name);
    c->move(x, y);
    c->resize(width, height);
    if (!text.empty()) c->setText(text);
    i_page_controls.emplace_back(page, runtime::Ref<runtime::Control>(c));
    return c;
}

void w_product_wizard::label(int page, const std::string& name, int y, const std::string& text) {
    // The label sits 8 below the field's top so its text lines up with the field's, and it stops
    // 20 short of the field column (700 - 40 - 20 = 640 wide).
    page_control<runtime::StaticText>(page, name, kLabelX, y + 8, kFieldX - kLabelX - 20, 72, text);
}

w_product_wizard::w_product_wizard(nv_wizard& owner)
    : w_a("w_product_wizard", runtime::WindowKind::Popup), inv_owner(owner) {
    // The height leaves room for the navigation buttons, which sit at y 1400 with a height of 100.
    resize(kPageWidth + 100, 1560);
    setTitleBarBoxes(true, false, false);
    setResizable(false);
    // Modal without a loop of its own: the chooser cannot start a second wizard meanwhile, and the
    // wizard's creator gets control back at once.
    mainWidget()->setWindowModality(Qt::ApplicationModal);
    // The heading and explanation are not page controls, so they show on every page; fw_show_page
    // sets their text.
    st_heading = addControl<runtime::StaticText>("st_heading");
    st_heading->move(kLabelX, 30);
    st_heading->resize(kPageWidth, 90);
    st_heading->setFont("MS Sans Serif", 12, 700);
    st_explain = addControl<runtime::StaticText>("st_explain");
    st_explain->move(kLabelX, 130);
    st_explain->resize(kPageWidth, 80);

    // Page 0.
    int y = 260;
    // Each label call advances y with y += kRow, so a label and the field made right after it
    // share one row. The setLimit lengths also decide which fields get a FieldGuard further down.
    label(0, "st_prodname", y, "&Product name:");
    sle_prodname = page_control<runtime::SingleLineEdit>(0, "sle_prodname", kFieldX, y, kFieldWidth, 88);
    sle_prodname->setLimit(32);
    label(0, "st_prodvers", y += kRow, "&Version:");
    sle_prodvers = page_control<runtime::SingleLineEdit>(0, "sle_prodvers", kFieldX, y, 600, 88);
    sle_prodvers->setLimit(16);
    label(0, "st_label", y += kRow, "&Label:");
    sle_label = page_control<runtime::SingleLineEdit>(0, "sle_label", kFieldX, y, 900, 88);
    sle_label->setLimit(32);
    label(0, "st_basepath", y += kRow, "&Destination folder:");
    sle_basepath = page_control<runtime::SingleLineEdit>(0, "sle_basepath", kFieldX, y, kFieldWidth, 88);
    sle_basepath->setLimit(254);
    // An extra 40 separates the setup types from the text fields; the three boxes stand 520 apart
    // on one row.
    label(0, "st_setuptypes", y += kRow + 40, "Setup types:");
    cbx_setupnorm = page_control<runtime::CheckBox>(0, "cbx_setupnorm", kFieldX, y, 500, 80, "Norm&al");
    cbx_setupmin = page_control<runtime::CheckBox>(0, "cbx_setupmin", kFieldX + 520, y, 500, 80, "&Minimal");
    cbx_setupcust = page_control<runtime::CheckBox>(0, "cbx_setupcust", kFieldX + 1040, y, 500, 80, "C&ustom");
    cbx_readme = page_control<runtime::CheckBox>(0, "cbx_readme", kFieldX, y += kRow + 20, kFieldWidth, 80,
                                                 "The installer may show a &readme file");

    // Page 1.
    y = 260;
    cbx_welcome = page_control<runtime::CheckBox>(1, "cbx_welcome", kLabelX, y, 1000, 80, "Show the &welcome page");
    cbx_protect = page_control<runtime::CheckBox>(1, "cbx_protect", kFieldX + 400, y, 900, 80,
                                                  "with the co&pyright warning");
    cbx_license = page_control<runtime::CheckBox>(1, "cbx_license", kLabelX, y += kRow, 1400, 80,
                                                  "Show the &licence agreement:");
    label(1, "st_lictext", y += kRow - 10, "Licence &text:");
    // After the 330-high licence text, y moves on by 350 to leave a 20 gap before the next
    // checkbox.
    mle_lictext = page_control<runtime::MultiLineEdit>(1, "mle_lictext", kFieldX, y, kFieldWidth, 330);
    cbx_userinfo = page_control<runtime::CheckBox>(1, "cbx_userinfo", kLabelX, y += 350, 1400, 80,
                                                   "Ask for the &user's name and company:");
    label(1, "st_userkey", y += kRow - 10, "Registry &key:");
    sle_userkey = page_control<runtime::SingleLineEdit>(1, "sle_userkey", kFieldX, y, kFieldWidth, 88);
    sle_userkey->setLimit(254);
    label(1, "st_usertext", y += kRow, "Page te&xt:");
    mle_usertext = page_control<runtime::MultiLineEdit>(1, "mle_usertext", kFieldX, y, kFieldWidth, 220);

    // Page 2.
    y = 260;
    cbx_proggroup = page_control<runtime::CheckBox>(2, "cbx_proggroup", kLabelX, y, 1400, 80,
                                                    "Let the user choose the &program group:");
    label(2, "st_groupname", y += kRow - 10, "Default gr&oup:");
    sle_groupname = page_control<runtime::SingleLineEdit>(2, "sle_groupname", kFieldX, y, 1000, 88);
    sle_groupname->setLimit(32);
    label(2, "st_grouptext", y += kRow, "Page te&xt:");
    mle_grouptext = page_control<runtime::MultiLineEdit>(2, "mle_grouptext", kFieldX, y, kFieldWidth, 200);
    cbx_finished = page_control<runtime::CheckBox>(2, "cbx_finished", kLabelX, y += 230, 1400, 80,
                                                   "Show the finishe&d page:");
    label(2, "st_finaltext", y += kRow - 10, "Final &text:");
    mle_finaltext = page_control<runtime::MultiLineEdit>(2, "mle_finaltext", kFieldX, y, kFieldWidth, 200);
    cbx_restart = page_control<runtime::CheckBox>(2, "cbx_restart", kLabelX, y += 230, 1400, 80,
                                                  "Offer to &restart the computer:");
    label(2, "st_choice1", y += kRow - 10, "First c&hoice:");
    sle_choice1 = page_control<runtime::SingleLineEdit>(2, "sle_choice1", kFieldX, y, kFieldWidth, 88);
    sle_choice1->setLimit(64);
    label(2, "st_choice2", y += kRow, "Second cho&ice:");
    sle_choice2 = page_control<runtime::SingleLineEdit>(2, "sle_choice2", kFieldX, y, kFieldWidth, 88);
    sle_choice2->setLimit(64);
    // Tab goes on from the texts Setup shows: a tab in them has no use, and one typed by the key
    // that was meant to move on would be shown by Setup.
    for (runtime::MultiLineEdit* text : {mle_lictext.get(), mle_usertext.get(), mle_grouptext.get(), mle_finaltext.get()})
        text->editor()->setTabChangesFocus(true);

    // Page 3.
    y = 260;
    label(3, "st_readmemode", y, "&Readme file:");
    ddlb_readmemode = page_control<runtime::DropDownListBox>(3, "ddlb_readmemode", kFieldX, y, 1200, 88);
    ddlb_readmemode->addItem("Never show it");
    ddlb_readmemode->addItem("Show it after the installation");
    ddlb_readmemode->addItem("Ask whether to show it");
    label(3, "st_checktext", y += kRow, "&Question text:");
    sle_checktext = page_control<runtime::SingleLineEdit>(3, "sle_checktext", kFieldX, y, kFieldWidth, 88);
    sle_checktext->setLimit(64);
    label(3, "st_progtext", y += kRow + 40, "&Progress text:");
    sle_progtext = page_control<runtime::SingleLineEdit>(3, "sle_progtext", kFieldX, y, kFieldWidth, 88);
    sle_progtext->setLimit(254);
    cbx_showfile = page_control<runtime::CheckBox>(3, "cbx_showfile", kFieldX, y += kRow, kFieldWidth, 80,
                                                   "Show the na&me of the file being copied");
    label(3, "st_title", y += kRow + 40, "Background &title:");
    sle_title = page_control<runtime::SingleLineEdit>(3, "sle_title", kFieldX, y, kFieldWidth, 88);
    sle_title->setLimit(64);
    label(3, "st_bgcolor", y += kRow, "Background c&olour:");
    // The colour is kept as a decimal number; the hint below gives the formula, and fw_preview
    // reads it with atol.
    sle_bgcolor = page_control<runtime::SingleLineEdit>(3, "sle_bgcolor", kFieldX, y, 500, 88);
    cb_bgcolor =
        page_control<runtime::CommandButton>(3, "cb_bgcolor", kFieldX + 520, y - 6, 320, 100, "Co&lour...");
    page_control<runtime::StaticText>(3, "st_bgcolor_hint", kFieldX, y + kRow + 8, kFieldWidth, 72,
                                      "red + 256 x green + 65536 x blue");
    // A colour typed or picked from the fixed colours (whose RGB... mixes one).
    cb_bgcolor->on("clicked", [this](Args) {
        // The dialog starts from the typed colour, but text that is not a number gives 0 through
        // atol, and anything outside 0..16777215 (the largest value with 8 bits per channel) also
        // starts from 0. The field is rewritten only when the dialog returns true, and the dialog
        // object is destroyed either way.
        const std::string typed = runtime::trim(sle_bgcolor->text());
        int32_t color = static_cast<int32_t>(std::atol(typed.c_str()));
        if (color < 0 || color > 16777215) color = 0;
        auto dialogs = runtime::create<nv_dialogs>();
        if (dialogs->fnv_get_color(color)) sle_bgcolor->setText(std::to_string(color));
        runtime::destroy(dialogs);
        return Value();
    });

    // A text pasted into a one-line field that it cannot hold whole says what the field kept; the
    // field is named by the label before it.
    for (size_t i = 1; i < i_page_controls.size(); ++i) {
        // A guard is added only where a single-line field with a limit follows directly after a
        // label, which gives it a name for its message. sle_bgcolor has no limit, so it gets no
        // guard, and the preview buttons are created after this loop, so they cannot break a
        // pairing.
        auto* line = dynamic_cast<runtime::SingleLineEdit*>(i_page_controls[i].second.get());
        auto* label = dynamic_cast<runtime::StaticText*>(i_page_controls[i - 1].second.get());
        if (line && label && line->limit() > 0)
            i_guards.push_back(std::make_unique<FieldGuard>(
                *line, FieldGuard::Setup{FieldGuard::labelName(label->text()), {}, {}, wizard_box_title}));
    }

    // Pages 4 and 5, opened inside this window with it.
    iw_stringtable = runtime::adopt(std::make_unique<w_stringtable_wizard>(), this);
    // Both list pages are owned by this window but are opened only by the open handler, which also
    // places them below the heading.
    iw_regkey = runtime::adopt(std::make_unique<w_regkey_wizard>(), this);
    // The string-constant picker opened in the wizard, its lists' pages included, lists the
    // product as typed here, not the rows the project service holds.
    on("ue_edited_values", [this](Args a) {
        // An argument of true hands the service the values typed here; false or no argument hands
        // it nullopt. Nothing happens when the service object is absent.
        if (auto* s = app().gnv_create_setup.as<nv_create_setup>().get())
            s->fnv_set_edited_values(!a.empty() && a[0].toBool() ? std::optional(fw_edited_values()) : std::nullopt);
        return Value();
    });
    // The list pages' own ue_edited_values events are forwarded, with their arguments, to the
    // handler above.
    for (runtime::Window* page : {static_cast<runtime::Window*>(iw_stringtable.get()),
                                  static_cast<runtime::Window*>(iw_regkey.get())})
        page->on("ue_edited_values", [this](Args a) { return trigger("ue_edited_values", {a.begin(), a.end()}); });

    // Each preview button gets its page, position, control name, the preview window it opens, and
    // a caption whose shortcut differs from the other buttons on the same page.
    const struct {
        runtime::Ref<runtime::CommandButton>* button;
        int page, x, y;
        const char* name;
        const char* window;
        const char* text;  // the buttons of one page each have their own key
    } previews[] = {
        {&cb_preview_welcome, 1, 2040, 260, "cb_preview_welcome", "w_wwelcome_preview", "Pr&eview"},
        {&cb_preview_license, 1, 2040, 360, "cb_preview_license", "w_licagr_preview", "Pre&view"},
        {&cb_preview_userinfo, 1, 2040, 800, "cb_preview_userinfo", "w_userinfo_preview", "Prev&iew"},
        {&cb_preview_proggroup, 2, 2040, 260, "cb_preview_proggroup", "w_cregrp_preview", "Pr&eview"},
        {&cb_preview_finished, 2, 2040, 680, "cb_preview_finished", "w_finished_preview", "Pre&view"},
        {&cb_preview_background, 3, kFieldX + 860, y - 6, "cb_preview_background", "w_wmain_preview", "Pr&eview"}};
    // The background button takes its y from page 3's layout as left at the colour row, so it
    // lines up with cb_bgcolor: 700 + 860 = 1560 lies just past that button's right edge at 1540.
    for (const auto& p : previews) {
        *p.button = page_control<runtime::CommandButton>(p.page, p.name, p.x, p.y, 300, 88, p.text);
        // The window name is copied into a string held by the lambda, so the handler does not
        // depend on the local table.
        const std::string window = p.window;
        (*p.button)->on("clicked", [this, window](Args) {
            fw_preview(window);
            return Value();
        });
    }

    // The navigation buttons are not page controls, so they stay visible on every page, and
    // fw_show_page only enables them or makes them the default.
    cb_back = addControl<runtime::CommandButton>("cb_back");
    cb_next = addControl<runtime::CommandButton>("cb_next");
    cb_finish = addControl<runtime::CommandButton>("cb_finish");
    cb_cancel = addControl<runtime::CommandButton>("cb_cancel");
    const char* texts[] = {"< &Back", "&Next >", "&Finish", "&Cancel"};
    runtime::Ref<runtime::CommandButton>* buttons[] = {&cb_back, &cb_next, &cb_finish, &cb_cancel};
    // The four buttons stand 340 apart on one row at y 1400, ending 100 left of the page's right
    // edge (40 + page width - 1340 + 3 x 340 + 320).
    for (int i = 0; i < 4; ++i) {
        (*buttons[i])->move(kLabelX + kPageWidth - 1340 + 340 * i, 1400);
        (*buttons[i])->resize(320, 100);
        (*buttons[i])->setText(texts[i]);
    }
    // A click on one judges the pages' lists itself (Next, Finish) or takes them as they are (Back,
    // Cancel): their rows are not judged as the lists are left for it.
    for (runtime::CommandButton* b : {cb_back.get(), cb_next.get(), cb_finish.get(), cb_cancel.get()})
        FieldGuard::markCommand(*b);
    // These are only the starting defaults: fw_show_page moves the default button to Finish on the
    // last page.
    cb_next->setDefault(true);
    cb_cancel->setCancel(true);
    // A value still being typed in a list is taken before the page changes or the wizard ends;
    // one its field refuses keeps the page, with the focus in the field.
    cb_back->on("clicked", [this](Args) {
        // Back skips the owner's page check, so a page left with wrong input is still judged later
        // by Next or Finish.
        if (ii_page > 0 && fw_accept_edits()) fw_show_page(ii_page - 1);
        return Value();
    });
    // What a page holds is checked before the next one shows.
    cb_next->on("clicked", [this](Args) {
        // fnv_check_page shows its own message and page when it fails, so nothing more is done
        // here in that case.
        if (ii_page + 1 < page_count && fw_accept_edits() && inv_owner.fnv_check_page(ii_page))
            fw_show_page(ii_page + 1);
        return Value();
    });
    cb_finish->on("clicked", [this](Args) {
        // fnv_finish leaves the window open and says why whenever it saves nothing.
        if (fw_accept_edits()) inv_owner.fnv_finish();
        return Value();
    });
    cb_cancel->on("clicked", [this](Args) {
        // The result is not needed here: when the user declines, the wizard simply stays open.
        inv_owner.fnv_cancel();
        return Value();
    });
    // Closing by the title bar is Cancel; a close the wizard asks for itself goes through.
    on("closequery", [this](Args) {
        // Returning 1 keeps the window open. When ib_ending is set, the close goes through without
        // asking; otherwise the close box behaves as Cancel and stays only if fnv_cancel returns
        // false.
        if (!ib_ending && !inv_owner.fnv_cancel()) return Value(1);
        return Value(0);
    });
    // The list pages are closed along with this window, but only those that are still open.
    extend("close", [this](Args) {
        for (runtime::Window* page : {static_cast<runtime::Window*>(iw_stringtable.get()),
                                      static_cast<runtime::Window*>(iw_regkey.get())})
            if (page && page->isOpen()) page->close();
        return Value();
    });
    // The list pages are placed at (40, 240), below the explanation, and opened as children before
    // page 0 is shown, so fw_show_page can hide them until their own page.
    extend("open", [this](Args) {
        fw_center();
        fw_set_helptopic(help_topic);
        for (runtime::Window* page : {static_cast<runtime::Window*>(iw_stringtable.get()),
                                      static_cast<runtime::Window*>(iw_regkey.get())}) {
            page->move(kLabelX, 240);
            page->open(this);
        }
        fw_show_page(0);
        return Value();
    });
}

// Only a visible list page is asked, so on pages 0 to 3 this always returns true. A true result
// from acceptPendingEdits means an edit was refused, and that stops the caller.
bool w_product_wizard::fw_accept_edits() {
    for (runtime::Window* page : {static_cast<runtime::Window*>(iw_stringtable.get()),
                                  static_cast<runtime::Window*>(iw_regkey.get())})
        if (page && page->visible() && runtime::acceptPendingEdits(*page)) return false;
    return true;
}

// Out-of-range page numbers are ignored, which keeps kPages indexing and the help topic sum in
// range. For example, page 2 shows "Program group and end (3 of 6)" and help topic
// first_page_help_topic + 2.
void w_product_wizard::fw_show_page(int ai_page) {
    if (ai_page < 0 || ai_page >= page_count) return;
    ii_page = ai_page;
    for (auto& [page, control] : i_page_controls)
        if (control) control->setVisible(page == ai_page);
    if (iw_stringtable) iw_stringtable->setVisible(ai_page == 4);
    if (iw_regkey) iw_regkey->setVisible(ai_page == 5);
    st_heading->setText(std::string(kPages[ai_page].heading) + " (" + std::to_string(ai_page + 1) + " of " +
                        std::to_string(page_count) + ")");
    st_explain->setText(kPages[ai_page].explain);
    fw_set_helptopic(static_cast<int16_t>(first_page_help_topic + ai_page));
    cb_back->setEnabled(ai_page > 0);
    const bool last = ai_page + 1 == page_count;
    cb_next->setEnabled(!last);
    // Enter goes on to the next page, and on the last one finishes.
    cb_next->setDefault(!last);
    cb_finish->setDefault(last);
    if (ai_page == 4 && iw_stringtable) {
        // The name, version and folder may have changed on the first page since it last showed.
        iw_stringtable->fw_show_reserved(fw_edited_values());
        iw_stringtable->dw_strings->setFocus();
    }
    if (ai_page == 5 && iw_regkey) iw_regkey->dw_regkeys->setFocus();
    // Pages 4 and 5 have no page controls, so this loop finds nothing there and the list keeps the
    // focus set above. On page 1, the first focusable control is cbx_welcome.
    for (auto& [page, control] : i_page_controls) {
        if (page == ai_page && control && !dynamic_cast<runtime::StaticText*>(control.get())) {
            control->setFocus();
            // Typing replaces a proposed value such as "<Your productname>".
            if (auto* edit = dynamic_cast<runtime::SingleLineEdit*>(control.get()))
                edit->selectText(0, static_cast<int>(edit->text().size()));
            break;
        }
    }
}

// Builds a one-row store from the window's current fields and a store of background texts, opens
// the named preview window with both, and destroys both stores afterwards.
void w_product_wizard::fw_preview(const std::string& as_window) {
    auto rows = runtime::create<u_ds_a>();
    rows->setDataObject("d_page_preview");
    rows->insertRow(0);
    const std::pair<const char*, Value> values[] = {
        {"prodname", Value(runtime::trim(sle_prodname->text()))},
        {"prodvers", Value(runtime::trim(sle_prodvers->text()))},
        {"protect", Value(cbx_protect->checked() ? 1 : 0)},
        {"lictext", Value(mle_lictext->text())},
        {"usertext", Value(mle_usertext->text())},
        {"groupname", Value(runtime::trim(sle_groupname->text()))},
        {"grouptext", Value(mle_grouptext->text())},
        {"finaltext", Value(mle_finaltext->text())},
        {"restart", Value(cbx_restart->checked() ? 1 : 0)},
        {"choice1", Value(sle_choice1->text())},
        {"choice2", Value(sle_choice2->text())},
        {"title", Value(sle_title->text())},
        {"bgcolor", Value(std::atol(runtime::trim(sle_bgcolor->text()).c_str()))},
    };
    // Row 1 is the only row, the one just inserted into the empty store.
    for (const auto& [column, value] : values) rows->setItem(1, column, value);
    // The background texts are edited in the project window: a product that exists shows its own.
    auto texts = runtime::create<u_ds_a>();
    texts->setDataObject("d_project_maintext");
    texts->setTransObject(&app().sqlca);
    // Only a saved product (existing, with an id above 0) reads its texts from the database
    // through the app's transaction.
    if (inv_owner.is_action == "existing" && inv_owner.ii_prod_id > 0) {
        const Value id(inv_owner.ii_prod_id);
        texts->retrieve({&id, 1});
    } else {
        // A new product shows the text it starts with, as its Background tab will.
        const long row = texts->insertRow(0);
        for (const auto& [column, value] : nv_wizard::fnv_default_text()) texts->setItem(row, column, value);
    }
    // The preview expands string variables from what is typed here, not from the saved product.
    const edited_values_scope edited(fw_edited_values());
    // The edited-values scope made on the line above lasts until this function returns, so it
    // covers the preview's whole opening.
    fw_open_preview(as_window, *rows, texts.get());
    runtime::destroy(texts);
    runtime::destroy(rows);
}

// Name, version and folder are trimmed as the previews use them. The components come from the
// owner unchanged, and the variables come from the string-table list only once that list exists.
nv_create_setup::str_edited_values w_product_wizard::fw_edited_values() const {
    nv_create_setup::str_edited_values values;
    values.prodname = runtime::trim(sle_prodname->text());
    values.prodvers = runtime::trim(sle_prodvers->text());
    values.basepath = runtime::trim(sle_basepath->text());
    values.components = inv_owner.i_components;
    if (iw_stringtable && iw_stringtable->dw_strings) values.variables = fu_listed_variables(*iw_stringtable->dw_strings);
    return values;
}

}  // namespace pakomo
