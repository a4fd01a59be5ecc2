/*
 * Builds one pane of the project window that holds Setup's page texts and switches. A table of
 * fields decides each control, the page it shows on, and the table column it loads from and saves
 * to. The constructor builds every field's control once, and fu_show_page shows only the chosen
 * page's fields. fu_load reads each table's row for the product and records what each control
 * shows as its saved value; fu_is_modified and fu_save compare against that. fu_saved belongs
 * after a successful fu_save, since it marks every table's row as present and takes the current
 * values as saved. fu_preview fills a page's preview from the unsaved values.
 */
#include "libraries/project/uo_project_pages.h"

#include <QPlainTextEdit>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "authoring/core/pakomo.h"
#include "authoring/core/u_ds_a.h"
#include "authoring/project/nv_create_setup.h"
#include "libraries/build/FieldRules.h"
#include "libraries/preview/preview_library.h"
#include "libraries/project/edit_popup_field.h"
#include "libraries/project/reserved_values.h"
#include "libraries/project/w_project.h"
#include "runtime/services/MessageBox.h"
#include "runtime/services/Text.h"
#include "standard/parent_window.h"
#include "standard/u_mle_a.h"
#include "standard/u_sle_a.h"
#include "standard/w_a.h"

namespace pakomo {

using runtime::Args;
using runtime::Value;

namespace {

// One field's place: the page it shows on (an index into kPages and kPreviews), the table and
// column it is stored in, its kind, and for single-line texts the maximum length (0 elsewhere).
struct FieldText {
    int page;
    const char* table;
    const char* column;
    uo_project_pages::Field::Kind kind;
    const char* text;  // the check box's text or the field's label
    int limit;
};

using K = uo_project_pages::Field;
// Order counts twice: within a page it is the order from top to bottom, and within a table it is
// the column order of the built SELECT, UPDATE and INSERT.
constexpr FieldText kFields[] = {
    {0, "WINDOWS", "WELCOME", K::Check, "Show the we&lcome page", 0},
    {0, "WWELCOME", "PROTECT", K::Check, "with the c&opyright warning", 0},
    {1, "WINDOWS", "LICENSE", K::Check, "Show the &licence agreement:", 0},
    {1, "WLICAGR", "LICTEXT", K::Text, "Licence &text:", 0},
    {2, "WINDOWS", "USERINFO", K::Check, "Ask for the &user's name and company:", 0},
    {2, "WUSER", "REGKEY", K::Line, "Registry &key:", 254},
    {2, "WUSER", "PAGETEXT", K::Text, "Page te&xt:", 0},
    {3, "WINDOWS", "PROGGROUP", K::Check, "Let the &user choose the program group:", 0},
    {3, "WCREGRP", "GROUPNAME", K::Line, "Default gr&oup:", 32},
    {3, "WCREGRP", "PAGETEXT", K::Text, "Page te&xt:", 0},
    {4, "WINDOWS", "FINISHED", K::Check, "Show the finishe&d page:", 0},
    {4, "WFINISH", "FINALTEXT", K::Text, "Final te&xt:", 0},
    {4, "WFINISH", "RESTART", K::Check, "Offer to res&tart the computer:", 0},
    {4, "WFINISH", "CHOICE1", K::Line, "First ch&oice:", 64},
    {4, "WFINISH", "CHOICE2", K::Line, "Seco&nd choice:", 64},
    {5, "README", "READMEMODE", K::Mode, "Rea&dme file:", 0},
    {5, "README", "CHECKTEXT", K::Line, "&Question text:", 64},
    {6, "PROGRESS", "PROGTEXT", K::Line, "Progress te&xt:", 254},
    {6, "PROGRESS", "SHOWFILE", K::Check, "Show the &name of the file being copied", 0},
    {7, "WMAIN", "TITLE", K::Line, "Background &title:", 64},
};
// The drop-down lists these in this order, so item n (counted from 1) is page n - 1.
constexpr const char* kPages[] = {"Welcome",      "License-agreement", "User information",
                                  "Programgroup", "Finished",          "Readme",
                                  "Progress",     "Background window"};
// The preview of each page; readme and progress have none.
constexpr const char* kPreviews[] = {"w_wwelcome_preview",
                                     "w_licagr_preview",
                                     "w_userinfo_preview",
                                     "w_cregrp_preview",
                                     "w_finished_preview",
                                     "",
                                     "",
                                     "w_wmain_preview"};
// Each table has one row per product, keyed by PRODID. Every table listed here needs at least one
// field in kFields, or fu_load would build a SELECT with no columns.
constexpr const char* kTables[] = {"WINDOWS", "WWELCOME", "WLICAGR",  "WUSER", "WCREGRP",
                                   "WFINISH", "README",   "PROGRESS", "WMAIN"};

// Below the pane's heading, inside its margin.
constexpr int kLabelX = uo_project_pane::margin, kFieldX = kLabelX + 560, kWidth = 1760;
// Labels are 540 wide and controls start 560 from the margin, leaving 20 between them.
constexpr int kTop = uo_project_pane::content_top;

// Returns false so that a caller can fail with a message in one statement, as in "return
// report(...)".
bool report(const std::string& text) {
    runtime::messageBox("Project", text, runtime::MessageIcon::StopSign);
    return false;
}

}  // namespace

uo_project_pages::uo_project_pages() : uo_project_pane("uo_project_pages") {
    st_page = addControl<runtime::StaticText>("st_page");
    st_page->move(kLabelX, kTop + 8);
    st_page->resize(540, 72);
    st_page->setText("S&etup's page:");
    ddlb_page = addControl<runtime::DropDownListBox>("ddlb_page");
    ddlb_page->move(kFieldX, kTop);
    ddlb_page->resize(800, 88);
    for (const char* page : kPages) ddlb_page->addItem(page);
    ddlb_page->on("selectionchanged", [this](Args a) {
        // The event's argument, when it is given, is the 1-based item; otherwise the drop-down's
        // own selection is read. For example, choosing "Readme", the sixth item, shows page 5.
        fu_show_page(a.empty() ? ddlb_page->selectedIndex() - 1 : static_cast<int>(a[0].toInt()) - 1);
        return Value();
    });
    cb_preview = addControl<runtime::CommandButton>("cb_preview");
    cb_preview->move(kFieldX + 840, kTop);
    cb_preview->resize(360, 88);
    cb_preview->setText("Pre&view");
    cb_preview->on("clicked", [this](Args) {
        fu_preview();
        return Value();
    });

    // Per page, the fields from the top: a text of several lines takes the room left below.
    int y[8];
    // Each page's first field starts 110 below the content top, which leaves room for the page
    // drop-down and the preview button (88 tall at kTop).
    std::fill(std::begin(y), std::end(y), kTop + 110);
    for (const FieldText& t : kFields) {
        // The control, label and saved value start empty; the switch below fills the control and
        // label, and fu_set_value fills saved.
        Field f{t.page, t.table, t.column, t.kind, {}, {}, {}};
        const std::string name = std::string(t.table) + "_" + t.column;
        int& top = y[t.page];
        switch (t.kind) {
            case Field::Check: {
                auto c = addControl<runtime::CheckBox>("cbx_" + name);
                c->move(kLabelX, top);
                c->resize(kWidth, 76);
                c->setText(t.text);
                f.control = runtime::Ref<runtime::Control>(c.get());
                // A check box is 76 tall, and the next field starts 8 below it.
                top += 84;
                break;
            }
            case Field::Line:
            case Field::Mode: {
                f.label = addControl<runtime::StaticText>("st_" + name);
                f.label->move(kLabelX, top + 8);
                f.label->resize(540, 72);
                f.label->setText(t.text);
                if (t.kind == Field::Mode) {
                    auto d = addControl<runtime::DropDownListBox>("ddlb_" + name);
                    d->addItem("Never show it");
                    d->addItem("Show it after the installation");
                    d->addItem("Ask whether to show it");
                    d->move(kFieldX, top);
                    d->resize(900, 88);
                    f.control = runtime::Ref<runtime::Control>(d.get());
                } else {
                    auto s = addControl<u_sle_a>("sle_" + name);
                    s->move(kFieldX, top);
                    s->resize(kWidth - kFieldX, 84);
                    s->setLimit(t.limit);
                    s->set_autohscroll(true);
                    // As wide as the pane, so that a long text shows as far as it can.
                    fu_position_set_flags(*s, align_hresize);
                    fu_position_set_width_marge(*s, kFieldX + margin);
                    f.control = runtime::Ref<runtime::Control>(s.get());
                }
                // A label with its field takes 92, enough for the 88-tall drop-down or the 84-tall
                // line with a little space.
                top += 92;
                break;
            }
            case Field::Text: {
                // Its label above it, whose key leads to it.
                f.label = addControl<runtime::StaticText>("st_" + name);
                f.label->move(kLabelX, top);
                f.label->resize(kWidth, 72);
                f.label->setText(t.text);
                // The label takes 76 and its multi-line text 190 below it, so a Text field uses
                // 266 of its page's height.
                top += 76;
                auto m = addControl<u_mle_a>("mle_" + name);
                m->move(kLabelX, top);
                m->resize(kWidth, 180);
                m->setFont("MS Sans Serif", 8, 400);
                m->editor()->setTabChangesFocus(true);  // as in the wizard: Tab goes on from Setup's texts
                fu_position_set_flags(*m, align_hresize);
                fu_position_set_width_marge(*m, kLabelX + margin);
                f.control = runtime::Ref<runtime::Control>(m.get());
                top += 190;
                break;
            }
        }
        // A right click on a text offers the string variables (the edit popup).
        if (auto* s = dynamic_cast<u_sle_a*>(f.control.get())) fu_edit_popup_field(*s);
        if (auto* m = dynamic_cast<u_mle_a*>(f.control.get())) fu_edit_popup_field(*m);
        i_fields.push_back(std::move(f));
    }
    // Item 1 is the welcome page, page 0; fu_show_page then hides every other page's fields and
    // sets ii_page, which fu_preview reads.
    ddlb_page->selectItem(1);
    fu_show_page(0);

    for (const Field& f : i_fields) {
        // Only single-line texts get a guard; check boxes, the readme mode and multi-line texts
        // are not checked on validation.
        auto* line = f.kind == Field::Line ? dynamic_cast<runtime::SingleLineEdit*>(f.control.get()) : nullptr;
        if (!line) continue;
        FieldGuard::Setup setup;
        const std::string column = std::string(f.table) + "." + f.column;
        // Setup keeps "User" and "Company" below the key; the group is a folder of the Start
        // menu, Setup's only while its page is shown.
        const std::optional<::pakomo::Field> rule =
            column == "WUSER.REGKEY"        ? std::optional(::pakomo::Field::UserKey)
            : column == "WCREGRP.GROUPNAME" ? std::optional(::pakomo::Field::DefaultGroup)
                                            : std::nullopt;
        // With a rule, the rule's own label names the field in messages; otherwise the name comes
        // from the label shown beside it.
        setup.label = rule ? field_rule(*rule).label : FieldGuard::labelName(f.label ? f.label->text() : std::string());
        if (rule)
            setup.rule = [this, line, rule = *rule] {
                auto* group_page = dynamic_cast<runtime::CheckBox*>(fu_field("WINDOWS.PROGGROUP"));
                // The default group is judged only while the "Let the user choose the program
                // group" box is checked; with it unchecked or not found, any text is accepted.
                if (rule == ::pakomo::Field::DefaultGroup && !(group_page && group_page->checked())) return std::string();
                return field_message(rule, runtime::trim(line->text()));
            };
        // When a guard refuses a field, this brings up the project window's tab for this pane and
        // the field's page, so that the refused field can be seen.
        setup.show = [this, page = f.page] {
            if (auto* w = dynamic_cast<w_project*>(find_parent_window(*this).get()))
                w->tab_panes->selectTab(w->tab_panes->indexOf(*this));
            fu_show_page(page);
        };
        i_guards.push_back(std::make_unique<FieldGuard>(*line, std::move(setup)));
    }
}

runtime::Control* uo_project_pages::fu_field(const std::string& as_table_column) const {
    for (const Field& f : i_fields)
        if (std::string(f.table) + "." + f.column == as_table_column) return f.control.get();
    return nullptr;
}

void uo_project_pages::fu_show_page(int ai_page) {
    // An index outside the eight pages is ignored, leaving the current page and ii_page as they
    // are.
    if (ai_page < 0 || ai_page >= static_cast<int>(std::size(kPages))) return;
    ii_page = ai_page;
    for (Field& f : i_fields) {
        f.control->setVisible(f.page == ai_page);
        if (f.label) f.label->setVisible(f.page == ai_page);
    }
    // An empty name in kPreviews means the page has no preview (Readme and Progress), so the
    // button is disabled.
    cb_preview->setEnabled(kPreviews[ai_page][0] != '\0');
    // The drop-down is set only when it shows another page, so a call made from its own change
    // leaves it untouched.
    if (ddlb_page->selectedIndex() != ai_page + 1) ddlb_page->selectItem(ai_page + 1);
}

std::string uo_project_pages::fu_value(const Field& f) const {
    switch (f.kind) {
        case Field::Check:
            return dynamic_cast<runtime::CheckBox&>(*f.control).checked() ? "1" : "0";
        case Field::Mode: {
            // The second and third entries are the modes 1 and 2; the first is never (0).
            const int index = dynamic_cast<runtime::DropDownListBox&>(*f.control).selectedIndex();
            // The index is 1-based: entry 2 gives "1" and entry 3 gives "2", and entry 1 or no
            // selection gives "0".
            return std::to_string(index == 2 || index == 3 ? index - 1 : 0);
        }
        default:
            return f.control->text();
    }
}

void uo_project_pages::fu_set_value(Field& f, const std::string& as_value) {
    switch (f.kind) {
        case Field::Check:
            // Any stored number other than zero checks the box, and an empty or non-numeric text
            // leaves it unchecked.
            dynamic_cast<runtime::CheckBox&>(*f.control).setChecked(std::atof(as_value.c_str()) != 0);
            break;
        case Field::Mode: {
            const long mode = std::atol(as_value.c_str());
            dynamic_cast<runtime::DropDownListBox&>(*f.control)
                .selectItem(mode == 1 || mode == 2 ? mode + 1 : 1);
            break;
        }
        default:
            f.control->setText(as_value);
    }
    // The saved value is read back from the control, so fu_is_modified compares what the control
    // showed after loading, not the raw stored text.
    f.saved = fu_value(f);
}

bool uo_project_pages::fu_load(int16_t ai_prod_id) {
    ii_prod_id = ai_prod_id;
    i_tables_found.clear();
    pakomo& a = app();
    const Value id(ai_prod_id);
    for (const char* table : kTables) {
        // For WINDOWS, for example, this builds "SELECT WELCOME, LICENSE, USERINFO, PROGGROUP,
        // FINISHED FROM WINDOWS WHERE PRODID = ?".
        std::string sql = "SELECT ";
        std::vector<Field*> fields;
        for (Field& f : i_fields) {
            if (std::string(f.table) != table) continue;
            sql += (fields.empty() ? "" : ", ") + std::string(f.column);
            fields.push_back(&f);
        }
        sql += std::string(" FROM ") + table + " WHERE PRODID = ?";
        runtime::SqlRow row;
        const long rc = a.sqlca.selectIntoValues(sql, std::span(&id, 1), row);
        // On a read error the load stops at this table, and the fields of the tables that follow
        // keep their previous values.
        if (rc < 0) return report("The texts of Setup's pages could not be read: " + a.sqlca.sqlErrText);
        // Only tables that returned a row are recorded; fu_save inserts a row into any table
        // missing from this list.
        if (rc == 0) i_tables_found.push_back(table);
        for (size_t i = 0; i < fields.size(); ++i)
            fu_set_value(*fields[i], rc == 0 && i < row.size() && row[i] ? *row[i] : std::string());
    }
    // The guards take the loaded texts as their accepted state.
    for (auto& guard : i_guards) guard->accept();
    return true;
}

bool uo_project_pages::fu_is_modified() const {
    return std::any_of(i_fields.begin(), i_fields.end(),
                       [this](const Field& f) { return fu_value(f) != f.saved; });
}

// The texts that become names (a registry key, a folder of the Start menu) by the rules of their
// fields, also as stored; the page that holds a refused one shows it, with the focus in it.
bool uo_project_pages::fu_validate() {
    // Guards run in the order of the single-line fields in kFields, and the first refusal stops
    // the check.
    for (auto& guard : i_guards)
        if (!guard->check()) return false;
    return true;
}

bool uo_project_pages::fu_save() {
    pakomo& a = app();
    for (const char* table : kTables) {
        std::vector<const Field*> fields;
        bool changed = false;
        for (const Field& f : i_fields) {
            if (std::string(f.table) != table) continue;
            fields.push_back(&f);
            changed = changed || fu_value(f) != f.saved;
        }
        const bool found =
            std::find(i_tables_found.begin(), i_tables_found.end(), table) != i_tables_found.end();
        // A table whose row exists and whose fields are all unchanged is not written; a missing
        // row is inserted even when nothing has changed.
        if (!changed && found) continue;
        const Value prod(int{ii_prod_id});
        std::vector<Value> values;
        // For an INSERT the product id comes first, matching the PRODID column; for an UPDATE it
        // is added last, for the WHERE.
        if (!found) values.push_back(prod);
        for (const Field* f : fields) {
            const std::string v = fu_value(*f);
            // Check boxes and the mode are stored as numbers, and the other fields as text.
            if (f->kind == Field::Check || f->kind == Field::Mode)
                values.emplace_back(std::atol(v.c_str()));
            else
                values.emplace_back(v);
        }
        std::string sql;
        if (found) {
            sql = std::string("UPDATE ") + table + " SET ";
            for (size_t i = 0; i < fields.size(); ++i)
                sql += (i ? ", " : "") + std::string(fields[i]->column) + " = ?";
            sql += " WHERE PRODID = ?";
            values.push_back(prod);
        } else {
            // A product made before a page's table had its row gets one now.
            sql = std::string("INSERT INTO ") + table + " (PRODID";
            std::string marks = "?";
            for (const Field* f : fields) {
                sql += std::string(", ") + f->column;
                marks += ", ?";
            }
            sql += ") VALUES (" + marks + ")";
        }
        // A failed statement ends the save without a message and leaves both the saved values and
        // i_tables_found unchanged.
        if (a.sqlca.executeValues(sql, values) < 0) return false;
    }
    return true;
}

void uo_project_pages::fu_saved() {
    // After a save every table has its row, either updated or inserted, so all of them count as
    // found from now on.
    i_tables_found.assign(std::begin(kTables), std::end(kTables));
    for (Field& f : i_fields) f.saved = fu_value(f);
    for (auto& guard : i_guards) guard->accept();
}

void uo_project_pages::fu_preview() {
    const char* window = kPreviews[ii_page];
    // Pages without a preview do nothing; the disabled button already keeps these pages from
    // reaching this point.
    if (window[0] == '\0') return;
    auto rows = runtime::create<u_ds_a>();
    rows->setDataObject("d_page_preview");
    // A single row holds every value the preview windows read, whichever page is shown.
    rows->insertRow(0);
    auto text = [this](const char* name) {
        runtime::Control* c = fu_field(name);
        return c ? c->text() : std::string();
    };
    auto flag = [this](const char* name) {
        auto* c = dynamic_cast<runtime::CheckBox*>(fu_field(name));
        // A check box that is missing or unchecked gives 0.
        return Value(c && c->checked() ? 1 : 0);
    };
    // The product's name and version as typed in the window above.
    runtime::Ref<w_a> w = find_parent_window(*this);
    auto product = [w](const char* control) {
        auto* c = w ? dynamic_cast<runtime::Control*>(w->findControl(control)) : nullptr;
        return c ? runtime::trim(c->text()) : std::string();
    };
    rows->setItem(1, "prodname", Value(product("sle_prodname")));
    rows->setItem(1, "prodvers", Value(product("sle_prodvers")));
    rows->setItem(1, "protect", flag("WWELCOME.PROTECT"));
    rows->setItem(1, "lictext", Value(text("WLICAGR.LICTEXT")));
    rows->setItem(1, "usertext", Value(text("WUSER.PAGETEXT")));
    rows->setItem(1, "groupname", Value(runtime::trim(text("WCREGRP.GROUPNAME"))));
    rows->setItem(1, "grouptext", Value(text("WCREGRP.PAGETEXT")));
    rows->setItem(1, "finaltext", Value(text("WFINISH.FINALTEXT")));
    rows->setItem(1, "restart", flag("WFINISH.RESTART"));
    rows->setItem(1, "choice1", Value(text("WFINISH.CHOICE1")));
    rows->setItem(1, "choice2", Value(text("WFINISH.CHOICE2")));
    rows->setItem(1, "title", Value(text("WMAIN.TITLE")));
    // The texts expand string variables as Setup will once the product is saved: from the name,
    // version, destination folder and variables as typed, not those last saved.
    auto* project = dynamic_cast<w_project*>(w.get());
    // The scope is held until the function returns, so both calls to open below run with the
    // edited values in place.
    std::optional<edited_values_scope> edited;
    if (project) edited.emplace(project->fw_edited_values());
    auto open = [&](u_ds_a* texts) { fw_open_preview(window, *rows, texts); };
    // The background's colour and texts as the background tab holds them.
    if (uo_project_background* background = project ? project->i_background.get() : nullptr) {
        // With a background pane, its colour and texts are used as currently edited, and nothing
        // is read from the database.
        rows->setItem(1, "bgcolor", Value(background->fu_get_backgroundcolor()));
        open(background->ids_texts.get());
        runtime::destroy(rows);
        return;
    }
    auto texts = runtime::create<u_ds_a>();
    texts->setDataObject("d_project_maintext");
    texts->setTransObject(&app().sqlca);
    const Value id(ii_prod_id);
    texts->retrieve({&id, 1});
    runtime::SqlRow colour;
    // Without that pane, the colour comes from the saved WMAIN row; if there is no row or no
    // value, bgcolor is left unset.
    if (app().sqlca.selectIntoValues("SELECT BGCOLOR FROM WMAIN WHERE PRODID = ?", std::span(&id, 1),
                                     colour) == 0 &&
        !colour.empty() && colour[0])
        rows->setItem(1, "bgcolor", Value(std::atol(colour[0]->c_str())));
    open(texts.get());
    runtime::destroy(texts);
    runtime::destroy(rows);
}

}  // namespace pakomo
