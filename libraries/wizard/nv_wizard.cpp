/*
 * Drives the product wizard window for a new or an existing product. On construction fnv_start
 * reads the action ("new" or "existing") from the passed string and shares the service's product
 * catalogue. It then fills the window, either from a blank catalogue row with the default pages or
 * from the stored product's catalogue row and page tables, and snapshots what is shown so
 * fnv_is_changed can compare against it. Finish runs fnv_check_page over every page in order, then
 * fnv_save writes the catalogue row, the page tables and the string and registry pages, commits
 * once and rolls back on any failure. fnv_end closes the window and either posts to the chooser or
 * frees this object itself.
 */
#include "libraries/wizard/nv_wizard.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <unordered_map>

#include "authoring/core/layouts/core_layouts.h"
#include "authoring/core/pakomo.h"
#include "authoring/project/nv_create_setup.h"
#include "libraries/build/FieldRules.h"
#include "libraries/build/ProductReferences.h"
#include "libraries/project/reserved_values.h"
#include "libraries/wizard/w_product_wizard.h"
#include "libraries/wizard/w_regkey_wizard.h"
#include "libraries/wizard/w_stringtable_wizard.h"
#include "runtime/data/QuietDatabaseErrors.h"
#include "runtime/services/MessageBox.h"
#include "runtime/services/Text.h"
#include "runtime/ui/Window.h"
#include "standard/w_mdi.h"

namespace pakomo {

using runtime::Value;

namespace {

// The title of every stop box and question the wizard shows.
constexpr const char* BoxTitle = "Product wizard";



// A null value counts as off; any nonzero integer counts as on. bit writes the flag back as 1 or
// 0.
bool flag(const Value& v) { return !v.isNull() && v.toInt() != 0; }
Value bit(bool on) { return Value(on ? 1 : 0); }

// The row fnv_prodname_changed compares with the current product: the edited name, version,
// label and base path.
std::shared_ptr<const runtime::DataLayout> renamed_layout() {
    // Each call builds a fresh layout. fnv_rename_existing addresses these columns by name, so the
    // names here must match the ones it sets.
    auto l = std::make_shared<runtime::DataLayout>();
    l->name = "d_wizard_product";
    l->columns = {layout_column("prodname", "", "char(32)"), layout_column("prodvers", "", "char(16)"),
                  layout_column("label", "", "char(32)"), layout_column("stringvar_basepath", "", "char(254)")};
    return l;
}

// fnv_start ends the wizard when this is null. The other members dereference it without checking.
nv_create_setup* service() { return app().gnv_create_setup.as<nv_create_setup>().get(); }

// The single-row page tables, each written as one INSERT of the product's row.
struct PageTable {
    const char* table;
    const char* insert;
};
// page_values picks values by position in this array, so the order here and its switch must agree.
// The first placeholder of every INSERT is PRODID. For example, index 3 is WLICAGR and gets {prod,
// lictext}.
constexpr std::array<PageTable, 9> kPageTables = {{
    {"WINDOWS", "INSERT INTO WINDOWS (PRODID, WELCOME, LICENSE, USERINFO, FINISHED, PROGGROUP) VALUES (?, ?, ?, ?, ?, ?)"},
    {"WMAIN", "INSERT INTO WMAIN (PRODID, TITLE, BGCOLOR) VALUES (?, ?, ?)"},
    {"WWELCOME", "INSERT INTO WWELCOME (PRODID, PROTECT) VALUES (?, ?)"},
    {"WLICAGR", "INSERT INTO WLICAGR (PRODID, LICTEXT) VALUES (?, ?)"},
    {"WUSER", "INSERT INTO WUSER (PRODID, REGKEY, PAGETEXT) VALUES (?, ?, ?)"},
    {"WFINISH", "INSERT INTO WFINISH (PRODID, FINALTEXT, RESTART, CHOICE1, CHOICE2) VALUES (?, ?, ?, ?, ?)"},
    {"WCREGRP", "INSERT INTO WCREGRP (PRODID, GROUPNAME, PAGETEXT) VALUES (?, ?, ?)"},
    {"README", "INSERT INTO README (PRODID, READMEMODE, CHECKTEXT) VALUES (?, ?, ?)"},
    {"PROGRESS", "INSERT INTO PROGRESS (PRODID, PROGTEXT, SHOWFILE) VALUES (?, ?, ?)"},
}};

// Returns as many values as the chosen INSERT has placeholders, the product id first. The default
// branch serves index 8 (PROGRESS) and any larger index.
std::vector<Value> page_values(size_t table, int16_t id, const str_wizard_pages& p) {
    const Value prod(int{id});
    switch (table) {
    case 0: return {prod, bit(p.welcome), bit(p.license), bit(p.userinfo), bit(p.finished), bit(p.proggroup)};
    // The colour and the readme mode are bound as 64-bit numbers; the flags are bound as 1 or 0
    // through bit.
    case 1: return {prod, Value(p.title), Value(static_cast<long long>(p.bgcolor))};
    case 2: return {prod, bit(p.protect)};
    case 3: return {prod, Value(p.lictext)};
    case 4: return {prod, Value(p.userkey), Value(p.usertext)};
    case 5: return {prod, Value(p.finaltext), bit(p.restart), Value(p.choice1), Value(p.choice2)};
    case 6: return {prod, Value(p.groupname), Value(p.grouptext)};
    case 7: return {prod, Value(static_cast<long long>(p.readmemode)), Value(p.checktext)};
    default: return {prod, Value(p.progtext), bit(p.showfile)};
    }
}

// The first row of a query as values; empty when there is none.
runtime::SqlRow first_row(const std::string& sql, int16_t id) {
    // The product id is the query's only parameter.
    runtime::SqlRow row;
    const Value prod(int{id});
    // Any nonzero result, whether no row or an error, leaves the row empty, so the cell_* readers
    // below fall back to the defaults.
    if (app().sqlca.selectIntoValues(sql, std::span(&prod, 1), row) != 0) row.clear();
    return row;
}
// An index past the row's end or a null cell gives the fallback. A missing WMAIN row, for
// instance, keeps the default title.
std::string cell_text(const runtime::SqlRow& row, size_t i, const std::string& otherwise) {
    return i < row.size() && row[i] ? *row[i] : otherwise;
}
// Parsed with atof, so "1" and "1.0" are on and "0" is off. Text that is not a number parses as 0
// and so reads as off.
bool cell_flag(const runtime::SqlRow& row, size_t i, bool otherwise) {
    return i < row.size() && row[i] ? std::atof(row[i]->c_str()) != 0 : otherwise;
}
// Parsed with atof and truncated toward zero: "2.7" gives 2.
int64_t cell_number(const runtime::SqlRow& row, size_t i, int64_t otherwise) {
    return i < row.size() && row[i] ? static_cast<int64_t>(std::atof(row[i]->c_str())) : otherwise;
}

}  // namespace

// Work is hooked onto the runtime's "constructor" and "destructor" events rather than done in the
// C++ constructor and destructor.
nv_wizard::nv_wizard() : nv_a("nv_wizard") {
    extend("constructor", [this](runtime::Args) {
        fnv_start();
        return Value();
    });
    extend("destructor", [this](runtime::Args) {
        // The window goes first. Then the catalogue store stops sharing the service's rows before
        // it is destroyed.
        close_window();
        if (ids_products) {
            ids_products->shareDataOff();
            runtime::destroy(ids_products);
        }
        return Value();
    });
}

nv_wizard::~nv_wizard() = default;

// Texts use the ^PRODUCTNAME^ placeholder. The flags keep whatever str_wizard_pages starts them
// with.
str_wizard_pages nv_wizard::fnv_default_pages() {
    str_wizard_pages p;
    p.title = "^PRODUCTNAME^ Setup";
    // Under the formula red + 256 x green + 65536 x blue used on page 3, 8388608 = 128 x 65536:
    // blue 128, red and green 0.
    p.bgcolor = 8388608;  // dark blue
    p.lictext =
        "Type the licence agreement of ^PRODUCTNAME^ here. Click <Next> to accept it and go on installing "
        "^PRODUCTNAME^, or <Cancel> to stop.";
    p.userkey = "^PRODUCTNAME^";
    p.usertext = "Type your name and the name of your company.";
    p.finaltext = "^PRODUCTNAME^ has been installed.";
    p.choice1 = "Yes, restart the computer now.";
    p.choice2 = "No, I will restart the computer later.";
    p.groupname = "^PRODUCTNAME^";
    p.grouptext = "Setup adds the program's icons to the program group below. Type a new name or choose a group.";
    // fnv_show shows mode 2 as the third entry of the readme list.
    p.readmemode = 2;
    p.checktext = "Show the readme file now";
    p.progtext = "Installing ^PRODUCTNAME^ ...";
    return p;
}

// The one MAINTEXT row a new product starts with. fnv_save_pages upper-cases each name into a
// column. Its color 16777215 is 255 + 256 x 255 + 65536 x 255, all three parts at full.
std::vector<std::pair<std::string, Value>> nv_wizard::fnv_default_text() {
    return {{"textline", Value("^PRODUCTNAME^")}, {"xpos", Value(500)}, {"ypos", Value(600)},
            {"fontsize", Value(28)},              {"bold", Value(1)},   {"italic", Value(0)},
            {"underline", Value(0)},              {"color", Value(16777215)}, {"fontface", Value("Arial")}};
}

// Always returns false, so callers can fail with "return report(...)".
bool nv_wizard::report(const std::string& text) {
    runtime::messageBox(BoxTitle, text, runtime::MessageIcon::StopSign);
    return false;
}

// Scans rows 1..rowCount in order and returns the first whose id matches, or 0 when none does.
long nv_wizard::product_row(int16_t ai_prod_id) const {
    for (long r = 1; r <= ids_products->rowCount(); ++r)
        if (ids_products->getItem(r, "id").toInt() == ai_prod_id) return r;
    return 0;
}

void nv_wizard::fnv_start() {
    pakomo& a = app();
    // Item 1 of the passed string parameter chooses the action.
    is_action = a.g_str_pass.string.get(1);
    nv_create_setup* s = service();
    // A missing service and an unknown action are both refused, and the wizard ends before any
    // window or store exists.
    if (!s || (is_action != "new" && is_action != "existing")) {
        report("The product wizard cannot start here.");
        fnv_end();
        return;
    }
    // fnv_save edits these rows and then calls the service's update, so this store is shared with
    // the service's catalogue.
    ids_products = runtime::create<runtime::DataStore>();
    ids_products->setDataObject("d_all_products");
    s->fnv_share_all_products(*ids_products);

    // The window holds a reference to this object.
    iw_wizard = runtime::adopt(std::make_unique<w_product_wizard>(*this));
    if (is_action == "new") {
        // The catalogue row is added only when the wizard saves, so Cancel leaves nothing behind.
        auto fresh = runtime::create<runtime::DataStore>();
        // A throwaway store with one blank catalogue row feeds fnv_show and is destroyed at once;
        // nothing reaches the shared catalogue.
        fresh->setDataObject("d_all_products");
        fnv_show(*fresh, fresh->insertRow(0), fnv_default_pages());
        runtime::destroy(fresh);
        iw_wizard->setTitle("New product");
    } else if (!fnv_load_existing()) {
        fnv_end();
        return;
    }
    // The window opens under the application frame.
    iw_wizard->open(a.g_w_frame.get());
    // The pages of their own read the product's rows once they are open (none for a new one).
    if (iw_wizard && iw_wizard->isOpen() &&
        (!iw_wizard->iw_stringtable->fw_load(ii_prod_id) || !iw_wizard->iw_regkey->fw_load(ii_prod_id))) {
        fnv_end();
        return;
    }
    if (!iw_wizard) return;
    // The snapshots are taken from the window after everything is shown. A snapshot taken from the
    // stored values would count differences in trimming or in readme mode mapping as edits.
    i_shown_pages = fnv_pages_from_window();
    i_shown_product = fnv_product_from_window();
}

bool nv_wizard::fnv_load_existing() {
    // The product to edit comes from the application's current product id; an id of 0 or less is
    // treated as not found.
    ii_prod_id = app().gi_prod_id;
    const long row = ii_prod_id > 0 ? product_row(ii_prod_id) : 0;
    if (row < 1) return report("The product cannot be found: it may have been deleted. Choose another product.");

    // Every field starts from its default, so a missing table row or a null cell keeps the
    // default.
    const str_wizard_pages d = fnv_default_pages();
    str_wizard_pages p = d;
    auto w = first_row("SELECT WELCOME, LICENSE, USERINFO, FINISHED, PROGGROUP FROM WINDOWS WHERE PRODID = ?", ii_prod_id);
    p.welcome = cell_flag(w, 0, d.welcome);
    p.license = cell_flag(w, 1, d.license);
    p.userinfo = cell_flag(w, 2, d.userinfo);
    p.finished = cell_flag(w, 3, d.finished);
    p.proggroup = cell_flag(w, 4, d.proggroup);
    auto m = first_row("SELECT TITLE, BGCOLOR FROM WMAIN WHERE PRODID = ?", ii_prod_id);
    p.title = cell_text(m, 0, d.title);
    p.bgcolor = cell_number(m, 1, d.bgcolor);
    p.protect = cell_flag(first_row("SELECT PROTECT FROM WWELCOME WHERE PRODID = ?", ii_prod_id), 0, d.protect);
    p.lictext = cell_text(first_row("SELECT LICTEXT FROM WLICAGR WHERE PRODID = ?", ii_prod_id), 0, d.lictext);
    auto u = first_row("SELECT REGKEY, PAGETEXT FROM WUSER WHERE PRODID = ?", ii_prod_id);
    p.userkey = cell_text(u, 0, d.userkey);
    p.usertext = cell_text(u, 1, d.usertext);
    auto f = first_row("SELECT FINALTEXT, RESTART, CHOICE1, CHOICE2 FROM WFINISH WHERE PRODID = ?", ii_prod_id);
    p.finaltext = cell_text(f, 0, d.finaltext);
    p.restart = cell_flag(f, 1, d.restart);
    p.choice1 = cell_text(f, 2, d.choice1);
    p.choice2 = cell_text(f, 3, d.choice2);
    auto g = first_row("SELECT GROUPNAME, PAGETEXT FROM WCREGRP WHERE PRODID = ?", ii_prod_id);
    p.groupname = cell_text(g, 0, d.groupname);
    p.grouptext = cell_text(g, 1, d.grouptext);
    auto r = first_row("SELECT READMEMODE, CHECKTEXT FROM README WHERE PRODID = ?", ii_prod_id);
    p.readmemode = cell_number(r, 0, d.readmemode);
    p.checktext = cell_text(r, 1, d.checktext);
    auto pr = first_row("SELECT PROGTEXT, SHOWFILE FROM PROGRESS WHERE PRODID = ?", ii_prod_id);
    p.progtext = cell_text(pr, 0, d.progtext);
    p.showfile = cell_flag(pr, 1, d.showfile);

    // The product's components, retrieved with database error boxes suppressed. A negative result
    // is reported once, with the store's own error text, after the store is freed.
    auto components = runtime::create<runtime::DataStore>();
    components->setDataObject("d_proggrp_stringtable");
    components->setTransObject(&app().sqlca);
    const Value id(int{ii_prod_id});
    {
        runtime::QuietDatabaseErrors quiet;
        if (components->retrieve({&id, 1}) < 0) {
            const std::string error = components->lastError();
            runtime::destroy(components);
            return report("The product's components cannot be read: " + error);
        }
    }
    // Each component goes into i_components untrimmed and into i_placed trimmed, for the
    // destination check. A null id becomes 0.
    for (long r = 1; r <= components->rowCount(); ++r) {
        i_components.emplace_back(components->getItemString(r, "name"), components->getItemString(r, "installpth"));
        const Value component_id = components->getItem(r, "id");
        i_placed.components.push_back({.id = static_cast<uint32_t>(component_id.isNull() ? 0 : component_id.toInt()),
                                       .name = runtime::trim(i_components.back().first),
                                       .destination = runtime::trim(i_components.back().second)});
    }
    runtime::destroy(components);
    // A failure to read the files is reported inside and ends the load before anything is shown.
    if (!fnv_load_longest_files()) return false;

    fnv_show(*ids_products, row, p);
    iw_wizard->setTitle("Product wizard - " + runtime::trim(iw_wizard->sle_prodname->text()));
    return true;
}

// Keeps, per component id, only the file name with the most characters.
bool nv_wizard::fnv_load_longest_files() {
    // Of the files only each component's longest name: what Setup's longest path below it needs.
    std::unordered_map<uint32_t, std::string> longest;
    // The same id twice, one for each PRODID placeholder.
    const Value ids[] = {Value(int{ii_prod_id}), Value(int{ii_prod_id})};
    long rc;
    {
        runtime::QuietDatabaseErrors quiet;
        rc = app().sqlca.queryValueViews(
            "SELECT FILEGRP.PROGGRPID, FILE.PATH FROM FILE, FILEGRP WHERE FILE.PRODID = ? AND FILEGRP.PRODID = ? "
            "AND FILE.FILEGRPID = FILEGRP.ID AND FILEGRP.PROGGRPID > 0",
            ids, [&longest](std::span<const runtime::SqlCellView> row) {
                // Rows with a missing or null cell are skipped.
                if (row.size() < 2 || !row[0] || !row[1]) return;
                const std::string_view name = build::installedFileName(*row[1]);
                // The component id is parsed with atof. operator[] creates an empty entry on first
                // sight, so every component with a file gets one.
                std::string& kept = longest[static_cast<uint32_t>(std::atof(std::string(*row[0]).c_str()))];
                // Only a strictly longer name replaces the kept one, so of two equal lengths the
                // first seen stays. With "a.txt" kept, "bb.txt" (6 > 5) replaces it.
                if (name.size() > kept.size()) kept = name;
            });
    }
    // On a failed query i_placed.files is left as it was and the load stops.
    if (rc < 0) return report("The product's files cannot be read: " + app().sqlca.sqlErrText);
    // The order of the files follows the hash map and is therefore unspecified. The names are
    // moved out.
    for (auto& [component, name] : longest) i_placed.files.push_back({.componentId = component, .name = std::move(name)});
    return true;
}

// The catalogue fields come from the given store's row; the page fields come from p.
void nv_wizard::fnv_show(const runtime::DataStore& products, long row, const str_wizard_pages& p) {
    w_product_wizard& w = *iw_wizard;
    w.sle_prodname->setText(products.getItemString(row, "prodname"));
    w.sle_prodvers->setText(products.getItemString(row, "prodvers"));
    w.sle_label->setText(products.getItemString(row, "label"));
    w.sle_basepath->setText(products.getItemString(row, "basepath"));
    w.cbx_setupnorm->setChecked(flag(products.getItem(row, "setupnorm")));
    w.cbx_setupmin->setChecked(flag(products.getItem(row, "setupmin")));
    w.cbx_setupcust->setChecked(flag(products.getItem(row, "setupcust")));
    w.cbx_readme->setChecked(flag(products.getItem(row, "readme")));

    w.cbx_welcome->setChecked(p.welcome);
    w.cbx_protect->setChecked(p.protect);
    w.cbx_license->setChecked(p.license);
    w.mle_lictext->setText(p.lictext);
    w.cbx_userinfo->setChecked(p.userinfo);
    w.sle_userkey->setText(p.userkey);
    w.mle_usertext->setText(p.usertext);
    w.cbx_proggroup->setChecked(p.proggroup);
    w.sle_groupname->setText(p.groupname);
    w.mle_grouptext->setText(p.grouptext);
    w.cbx_finished->setChecked(p.finished);
    w.mle_finaltext->setText(p.finaltext);
    w.cbx_restart->setChecked(p.restart);
    w.sle_choice1->setText(p.choice1);
    w.sle_choice2->setText(p.choice2);
    // Modes 1 and 2 are the second and third entries; every other mode means never.
    w.ddlb_readmemode->selectItem(p.readmemode == 1 || p.readmemode == 2 ? static_cast<int>(p.readmemode) + 1 : 1);
    w.sle_checktext->setText(p.checktext);
    w.sle_progtext->setText(p.progtext);
    w.cbx_showfile->setChecked(p.showfile);
    w.sle_title->setText(p.title);
    // The colour is shown as a decimal string. Page 3's check parses it back.
    w.sle_bgcolor->setText(std::to_string(p.bgcolor));
}

// The reverse of fnv_show. Only the single-line key, group, product and colour fields are trimmed;
// the multi-line texts are kept as typed.
str_wizard_pages nv_wizard::fnv_pages_from_window() const {
    const w_product_wizard& w = *iw_wizard;
    str_wizard_pages p;
    p.welcome = w.cbx_welcome->checked();
    p.protect = w.cbx_protect->checked();
    p.license = w.cbx_license->checked();
    p.lictext = w.mle_lictext->text();
    p.userinfo = w.cbx_userinfo->checked();
    p.userkey = runtime::trim(w.sle_userkey->text());
    p.usertext = w.mle_usertext->text();
    p.proggroup = w.cbx_proggroup->checked();
    p.groupname = runtime::trim(w.sle_groupname->text());
    p.grouptext = w.mle_grouptext->text();
    p.finished = w.cbx_finished->checked();
    p.finaltext = w.mle_finaltext->text();
    p.restart = w.cbx_restart->checked();
    p.choice1 = w.sle_choice1->text();
    p.choice2 = w.sle_choice2->text();
    const int mode = w.ddlb_readmemode->selectedIndex();
    // Entry 2 gives mode 1 and entry 3 gives mode 2. Entry 1, and any other index, gives 0. A
    // stored mode such as 5 therefore shows as entry 1 and reads back as 0.
    p.readmemode = mode == 2 || mode == 3 ? mode - 1 : 0;
    p.checktext = w.sle_checktext->text();
    p.progtext = w.sle_progtext->text();
    p.showfile = w.cbx_showfile->checked();
    p.title = w.sle_title->text();
    // Text that is not a number reads as 0. fnv_finish checks page 3 before any save, so a saved
    // colour has passed that check.
    p.bgcolor = std::atoll(runtime::trim(w.sle_bgcolor->text()).c_str());
    return p;
}

// The catalogue fields as eight strings, with the flags as "1" or "0", in the form fnv_is_changed
// compares.
std::vector<std::string> nv_wizard::fnv_product_from_window() const {
    const w_product_wizard& w = *iw_wizard;
    return {runtime::trim(w.sle_prodname->text()),    runtime::trim(w.sle_prodvers->text()),
            runtime::trim(w.sle_label->text()),       runtime::trim(w.sle_basepath->text()),
            w.cbx_setupnorm->checked() ? "1" : "0",   w.cbx_setupmin->checked() ? "1" : "0",
            w.cbx_setupcust->checked() ? "1" : "0",   w.cbx_readme->checked() ? "1" : "0"};
}

bool nv_wizard::fnv_is_changed() const {
    const w_product_wizard& w = *iw_wizard;
    auto rows_changed = [](u_dw_create_setup_a& dw) {
        // A list counts as changed when it has modified or deleted rows pending.
        return dw.store().modifiedCount() + dw.store().deletedCount() > 0;
    };
    // Any difference from the snapshots taken at start, or pending rows in either list, makes the
    // wizard changed.
    return fnv_product_from_window() != i_shown_product || fnv_pages_from_window() != i_shown_pages ||
           rows_changed(*w.iw_stringtable->dw_strings) || rows_changed(*w.iw_regkey->dw_regkeys);
}

// Wrong input sends the user to the page that holds it.
bool nv_wizard::fnv_check_input() {
    // Pages are checked from first to last and the first failure stops, so the earliest wrong page
    // is shown. With ab_all_typed true, the destination is judged even where it refers to
    // variables not yet known.
    for (int page = 0; page < w_product_wizard::page_count; ++page)
        if (!fnv_check_page(page, true)) return false;
    return true;
}

// ab_all_typed only reaches fnv_destination_message on page 0. A page number with no branch
// passes.
bool nv_wizard::fnv_check_page(int ai_page, bool ab_all_typed) {
    if (!iw_wizard) return false;
    w_product_wizard& w = *iw_wizard;
    auto refuse = [&](const std::string& text) {
        // The page is switched only when another one is showing.
        if (w.fw_get_page() != ai_page) w.fw_show_page(ai_page);
        return report(text);
    };
    // A field refused shows with the focus in it and its text chosen, to be typed over.
    auto refuse_in = [&](runtime::SingleLineEdit& field, const std::string& text) {
        if (w.fw_get_page() != ai_page) w.fw_show_page(ai_page);
        field.setFocus();
        field.selectText(1, static_cast<int>(field.text().size()));
        return report(text);
    };
    if (ai_page == 0) {
        const std::string name = runtime::trim(w.sle_prodname->text());
        if (name.empty()) return refuse("Type the product's name.");
        // The full product name names the folder the build writes the discs into; the folder
        // Setup proposes must be one it can install into.
        const std::string vers = runtime::trim(w.sle_prodvers->text());
        const std::string label = runtime::trim(w.sle_label->text());
        const std::string basepath = runtime::trim(w.sle_basepath->text());
        // Checked in this order and the first non-empty message wins. The combined name check
        // reports in the name field, and the destination's room check comes after the field's own
        // rules.
        const std::pair<runtime::SingleLineEdit*, std::string> fields[] = {
            {w.sle_prodname.get(), field_message(Field::ProductName, name)},
            {w.sle_prodvers.get(), field_message(Field::ProductVersion, vers)},
            {w.sle_label.get(), field_message(Field::ProductLabel, label)},
            {w.sle_prodname.get(), product_name_message(name, vers, label)},
            {w.sle_basepath.get(), field_message(Field::DefaultDestination, basepath)},
            {w.sle_basepath.get(), fnv_destination_message(ab_all_typed)}};
        for (const auto& [field, message] : fields)
            if (!message.empty()) return refuse_in(*field, message);
        if (!w.cbx_setupnorm->checked() && !w.cbx_setupmin->checked() && !w.cbx_setupcust->checked())
            return refuse("Choose at least one setup type.");
        // The full name names the product's settings and build folder, so no two products share one.
        const std::string full = runtime::lower(service()->fnv_get_trimmed(
            name, runtime::trim(w.sle_prodvers->text()), runtime::trim(w.sle_label->text())));
        for (long r = 1; r <= ids_products->rowCount(); ++r) {
            if (is_action == "existing" && ids_products->getItem(r, "id").toInt() == ii_prod_id) continue;
            const std::string other =
                service()->fnv_get_trimmed(runtime::trim(ids_products->getItemString(r, "prodname")),
                                           runtime::trim(ids_products->getItemString(r, "prodvers")),
                                           runtime::trim(ids_products->getItemString(r, "label")));
            if (runtime::lower(other) == full)
                return refuse("Another product is called \"" + other +
                              "\" already. Change the name, version or label.");
        }
    } else if (ai_page == 1) {
        if (std::string message = field_message(Field::UserKey, runtime::trim(w.sle_userkey->text())); !message.empty())
            return refuse_in(*w.sle_userkey, message);
    } else if (ai_page == 2) {
        // The default group is Setup's only while its page is shown.
        const std::string group = runtime::trim(w.sle_groupname->text());
        // The default group is checked only while the group page is enabled.
        if (w.cbx_proggroup->checked())
            if (std::string message = field_message(Field::DefaultGroup, group); !message.empty())
                return refuse_in(*w.sle_groupname, message);
    } else if (ai_page == 3) {
        const std::string color = runtime::trim(w.sle_bgcolor->text());
        // At most eight digits keeps atoll far from overflow. "16777216" passes the digit test but
        // exceeds the limit; "123456789" fails on its length.
        const bool digits =
            !color.empty() && color.size() <= 8 &&
            std::all_of(color.begin(), color.end(), [](unsigned char c) { return std::isdigit(c); });
        if (!digits || std::atoll(color.c_str()) > 16777215) {
            w.sle_bgcolor->setFocus();
            return refuse(
                "The background colour \"" + color +
                "\" is no colour: type a number from 0 to 16777215 (red + 256 x green + 65536 x blue), or "
                "choose one with Colour...");
        }
    } else if (ai_page == 4) {
        // The page is shown before validating, so the list's own messages appear over it.
        if (w.fw_get_page() != 4) w.fw_show_page(4);
        if (!w.iw_stringtable->fw_validate()) return false;
        // The variables are typed: the destination folder that refers to them can be judged.
        if (std::string message = fnv_destination_message(); !message.empty()) {
            w.fw_show_page(0);
            w.sle_basepath->setFocus();
            w.sle_basepath->selectText(1, static_cast<int>(w.sle_basepath->text().size()));
            return report(message);
        }
    } else if (ai_page == 5) {
        // The registry list is validated the same way over its own page.
        if (w.fw_get_page() != 5) w.fw_show_page(5);
        if (!w.iw_regkey->fw_validate()) return false;
    }
    return true;
}

// Builds a build::Product from the window's name, version and destination, the listed variables,
// and the components and longest files loaded for an existing product. For a new product those
// lists are empty.
std::string nv_wizard::fnv_destination_message(bool ab_all_typed) const {
    const w_product_wizard& w = *iw_wizard;
    build::Product p;
    p.name = runtime::trim(w.sle_prodname->text());
    p.version = runtime::trim(w.sle_prodvers->text());
    p.defaultDestination = runtime::trim(w.sle_basepath->text());
    // The variables as the wizard's page lists them, the one being typed included.
    if (w.iw_stringtable && w.iw_stringtable->dw_strings)
        for (const auto& [name, value] : fu_listed_variables(*w.iw_stringtable->dw_strings))
            p.variables.push_back({runtime::trim(name), runtime::trim(value)});
    // A reworked product's components below the folder, with their files.
    p.components = i_placed.components;
    p.files = i_placed.files;
    const build::ProductReferences references(p);
    // Until the variables' page has been typed, what a reference to none comes to is not known.
    if (!ab_all_typed && !references.expandAll(p.defaultDestination).unknown.empty()) return {};
    // The folder's own reason comes before the room reason; the first non-empty one is worded as a
    // sentence about the field.
    for (const std::string& why : {references.destinationWhy(), references.destinationRoomWhy()})
        if (!why.empty()) return field_sentence(Field::DefaultDestination, why);
    return {};
}

// A failed check or save leaves the wizard open and returns false; only success ends it.
bool nv_wizard::fnv_finish() {
    if (!iw_wizard || !fnv_check_input()) return false;
    if (!fnv_save()) return false;
    fnv_end();
    return true;
}

bool nv_wizard::fnv_cancel() {
    if (iw_wizard) {
        // A value still being typed in a list counts as much as one already taken.
        for (u_dw_create_setup_a* list :
             {iw_wizard->iw_stringtable->dw_strings.get(), iw_wizard->iw_regkey->dw_regkeys.get()})
            if (list) list->acceptText();
    }
    // Whatever was typed goes only once the user agrees: a new product's pages as much as a
    // reworked product's changes.
    if (iw_wizard && fnv_is_changed()) {
        const w_product_wizard& w = *iw_wizard;
        // An existing product is named by its stored catalogue row, the name before any edit. A
        // new one is named by what is typed.
        const long row = is_action == "existing" ? product_row(ii_prod_id) : 0;
        const std::string full =
            row > 0 ? service()->fnv_get_trimmed(runtime::trim(ids_products->getItemString(row, "prodname")),
                                                 runtime::trim(ids_products->getItemString(row, "prodvers")),
                                                 runtime::trim(ids_products->getItemString(row, "label")))
                    : service()->fnv_get_trimmed(runtime::trim(w.sle_prodname->text()),
                                                 runtime::trim(w.sle_prodvers->text()),
                                                 runtime::trim(w.sle_label->text()));
        const std::string question = is_action == "existing"
                                         ? "Discard your changes to the product " + full + "?"
                                         : "Discard the new product " + full + " and everything typed for it?";
        // Only answer 1 discards. Any other answer returns false and keeps the wizard open.
        if (runtime::messageBox(BoxTitle, question, runtime::MessageIcon::Question, runtime::MessageButtons::YesNo,
                                2) != 1)
            return false;
    }
    fnv_end();
    return true;
}

bool nv_wizard::fnv_save() {
    pakomo& a = app();
    nv_create_setup& s = *service();
    w_product_wizard& w = *iw_wizard;
    const bool is_new = is_action == "new";
    const str_wizard_pages pages = fnv_pages_from_window();
    // Taken before any write, while the lists' pending rows still count toward it.
    const bool changed = !is_new && fnv_is_changed();

    int16_t id = ii_prod_id;
    // A new product first gets an id and a catalogue row from the service; that row is then found
    // in the shared catalogue.
    if (is_new) id = s.fnv_insert_product();
    const long row = product_row(id);
    bool ok = row > 0;
    // Reads the catalogue row, so before holds the stored name and after holds the saved one. A
    // missing row gives an empty name.
    const auto full_name = [&] {
        return row > 0 ? s.fnv_get_trimmed(runtime::trim(ids_products->getItemString(row, "prodname")),
                                           runtime::trim(ids_products->getItemString(row, "prodvers")),
                                           runtime::trim(ids_products->getItemString(row, "label")))
                       : std::string();
    };
    const std::string before = full_name();
    // The error reported when the row was not found.
    std::string error = "the product is not in the catalogue any more";
    // The service holds this product under the name last saved: the settings of that name are
    // dropped only once the new name is committed.
    if (ok && !is_new && s.fnv_retrieve_product_stringtable(ii_prod_id) != 1) {
        ok = false;
        error = "the product cannot be read: " + a.sqlca.sqlErrText;
    }
    {
        // A refused row is told once, below, with what to do; not also by the row set.
        runtime::QuietDatabaseErrors quiet;
        if (ok) {
            ids_products->setItem(row, "prodname", Value(runtime::trim(w.sle_prodname->text())));
            ids_products->setItem(row, "prodvers", Value(runtime::trim(w.sle_prodvers->text())));
            ids_products->setItem(row, "label", Value(runtime::trim(w.sle_label->text())));
            ids_products->setItem(row, "basepath", Value(runtime::trim(w.sle_basepath->text())));
            ids_products->setItem(row, "setupnorm", bit(w.cbx_setupnorm->checked()));
            ids_products->setItem(row, "setupmin", bit(w.cbx_setupmin->checked()));
            ids_products->setItem(row, "setupcust", bit(w.cbx_setupcust->checked()));
            ids_products->setItem(row, "readme", bit(w.cbx_readme->checked()));
            // A result other than 1 counts as failure.
            ok = s.fnv_update_all_products() == 1;
            if (!ok) error = a.sqlca.sqlErrText;
        }
        if (ok) {
            // Pages, string variables and registry entries are written in that order; the first
            // failure skips the rest.
            ok = fnv_save_pages(id, pages, is_new) && w.iw_stringtable->fw_save(id) && w.iw_regkey->fw_save(id);
            if (!ok) error = a.sqlca.sqlErrText;
        }
        // One commit covers the catalogue row, the page tables and both lists.
        if (ok && a.sqlca.commit() < 0) {
            ok = false;
            error = a.sqlca.sqlErrText;
        }
    }
    if (!ok) {
        // After the rollback, the shared catalogue is reloaded, which drops the edited values and
        // any row inserted for a new product.
        a.sqlca.rollback();
        // The catalogue takes back what the database holds, without the row that was not saved.
        s.fnv_retrieve_all_products();
        return report("The product could not be saved: " + error + "\nCheck the database, then choose Finish again.");
    }
    // The lists are told only after the commit has succeeded.
    w.iw_stringtable->fw_saved();
    w.iw_regkey->fw_saved();
    if (!is_new) {
        fnv_rename_existing(s);
        // The pages, string variables and registry entries are written past the project row
        // sets: the wizard tells the service itself, under the name just saved.
        if (changed) s.fnv_set_compiled(Value(false));
    }
    // Whatever the status bar said of the product before (built, under its old name) is over.
    const std::string after = full_name();
    // A new product reads "X" is added. A renamed one reads "Old" is renamed to "New". Otherwise
    // it reads "X" is saved.
    if (w_mdi* frame = a.g_w_frame.get())
        frame->setStatusText(is_new            ? "\"" + after + "\" is added."
                             : before != after ? "\"" + before + "\" is renamed to \"" + after + "\"."
                                               : "\"" + after + "\" is saved.");
    return true;
}

// The page rows are replaced as a whole; the background texts (MAINTEXT) are not the wizard's,
// except for the one text a new product starts with.
bool nv_wizard::fnv_save_pages(int16_t ai_prod_id, const str_wizard_pages& pages, bool ab_new) {
    // An existing product's rows are deleted and then inserted per table; a new product only gets
    // inserts. The first failure returns false and leaves the rollback to fnv_save.
    runtime::Transaction& sqlca = app().sqlca;
    const Value prod(int{ai_prod_id});
    for (size_t i = 0; i < kPageTables.size(); ++i) {
        if (!ab_new) {
            const std::string del = std::string("DELETE FROM ") + kPageTables[i].table + " WHERE PRODID = ?";
            if (sqlca.executeValues(del, std::span(&prod, 1)) < 0) return false;
        }
        const std::vector<Value> values = page_values(i, ai_prod_id, pages);
        if (sqlca.executeValues(kPageTables[i].insert, values) < 0) return false;
    }
    // Only a new product gets the starting text: ID 1, its product, then one column per
    // fnv_default_text entry. Nine entries give eleven columns (ID, PRODID, TEXTLINE, XPOS, ...)
    // and eleven marks.
    if (ab_new) {
        std::string columns = "ID, PRODID", marks = "?, ?";
        std::vector<Value> text = {Value(1), prod};
        for (const auto& [column, value] : fnv_default_text()) {
            columns += ", " + runtime::upper(column);
            marks += ", ?";
            text.push_back(value);
        }
        if (sqlca.executeValues("INSERT INTO MAINTEXT (" + columns + ") VALUES (" + marks + ")", text) < 0)
            return false;
    }
    return true;
}

// The settings key is named after the full product name: a new name leaves the old key behind,
// so the service drops it and takes the new values. Called once the new name is committed, with
// the service still holding the old one.
void nv_wizard::fnv_rename_existing(nv_create_setup& service) {
    // One row built on renamed_layout carries the edited name, version, label and destination to
    // the service. The store is destroyed after the call.
    w_product_wizard& w = *iw_wizard;
    auto edited = runtime::create<runtime::DataStore>(renamed_layout());
    edited->insertRow(0);
    edited->setItem(1, "prodname", Value(runtime::trim(w.sle_prodname->text())));
    edited->setItem(1, "prodvers", Value(runtime::trim(w.sle_prodvers->text())));
    edited->setItem(1, "label", Value(runtime::trim(w.sle_label->text())));
    edited->setItem(1, "stringvar_basepath", Value(runtime::trim(w.sle_basepath->text())));
    service.fnv_prodname_changed(*edited);
    runtime::destroy(edited);
}

// Ends the wizard: the window closes and the chooser frees this object. Nothing here may be
// touched once the chooser has been told.
void nv_wizard::close_window() {
    // Does nothing when there is no window, so it can be called from both fnv_end and the
    // destructor handler.
    if (!iw_wizard) return;
    // The window is marked as ending before it is closed or destroyed.
    iw_wizard->ib_ending = true;
    // An open window is closed; one that never opened is destroyed directly.
    if (iw_wizard->isOpen())
        iw_wizard->close();
    else
        runtime::destroy(iw_wizard);
}

void nv_wizard::fnv_end() {
    close_window();
    // The chooser is found by class name, compared lower-cased. Only the first match is posted to,
    // and this object is left for it to free.
    for (runtime::Window* window : runtime::Window::openWindows()) {
        if (runtime::lower(window->className()) == "w_choose_product") {
            window->post("ue_end_wizard");
            return;
        }
    }
    // Without a chooser nobody frees the wizard: it frees itself.
    runtime::destroy(this);
}

// Registered under the same name the constructor passes to nv_a.
void register_wizard_library() { runtime::registerClass<nv_wizard>("nv_wizard"); }

}  // namespace pakomo
