#include "libraries/project/w_project.h"

#include <QTimer>

#include <algorithm>
#include <cctype>
#include <memory>

#include "authoring/core/layouts/core_layouts.h"
#include "authoring/core/pakomo.h"
#include "authoring/menus/m_popups.h"
#include "authoring/project/nv_create_setup.h"
#include "libraries/build/FieldRules.h"
#include "libraries/build/ProductReferences.h"
#include "libraries/project/edit_popup_field.h"
#include "libraries/project/layouts/project_layouts.h"
#include "libraries/project/reserved_values.h"
#include "libraries/project/u_ds_file.h"
#include "libraries/project/u_ds_filegrp.h"
#include "libraries/project/u_ds_product.h"
#include "libraries/project/u_ds_proggrp.h"
#include "libraries/project/uo_project_files.h"
#include "libraries/project/uo_project_pages.h"
#include "libraries/project/uo_project_registry.h"
#include "libraries/project/uo_project_strings.h"
#include "libraries/project/w_proggrp_properties.h"
#include "libraries/project/w_wmain_setuptext.h"
#include "runtime/data/QuietDatabaseErrors.h"
#include "runtime/db/Transaction.h"
#include "runtime/services/MessageBox.h"
#include "runtime/services/Text.h"
#include "runtime/ui/DataWindow.h"
#include "standard/u_sle_a.h"
#include "standard/w_mdi.h"

namespace pakomo {

using runtime::Args;
using runtime::Value;

namespace {

constexpr const char* BoxTitle = "Project";



nv_create_setup* service() { return app().gnv_create_setup.as<nv_create_setup>().get(); }

// The row fnv_prodname_changed compares with the current product.
std::shared_ptr<const runtime::DataLayout> edited_layout() {
    auto l = std::make_shared<runtime::DataLayout>();
    l->name = "d_project_product";
    l->columns = {layout_column("prodname", "", "char(32)"), layout_column("prodvers", "", "char(16)"),
                  layout_column("label", "", "char(32)"), layout_column("stringvar_basepath", "", "char(254)")};
    return l;
}

}  // namespace

w_project::w_project() : w_dw_a("w_project", runtime::WindowKind::Main) {
    // Small enough for the frame's client area at the frame's own size; it opens maximised.
    resize(3150, 1200);
    setTitle("Project");
    tab_panes = addControl<runtime::Tab>("tab_panes");
    tab_panes->move(30, 30);
    tab_panes->resize(2730, 1240);
    fw_position_set_flags(*tab_panes, align_resize);
    fw_position_set_width_marge(*tab_panes, 30 + 40 + 360 + 40);
    fw_position_set_height_marge(*tab_panes, 60);

    uo_product = tab_panes->addPage<uo_a>("uo_product", "&Product");
    st_heading = uo_product->addControl<runtime::StaticText>("st_heading");
    st_heading->move(uo_project_pane::margin, 24);
    st_heading->resize(2000, 84);
    st_heading->setFont("MS Sans Serif", 10, 700);
    st_heading->setText("Product");
    struct Field {
        runtime::Ref<runtime::StaticText>* label;
        runtime::Ref<runtime::SingleLineEdit>* edit;
        const char* name;
        const char* text;
        int width, limit;
    };
    const Field fields[] = {{&st_prodname, &sle_prodname, "prodname", "Product &name:", 1000, 32},
                            {&st_prodvers, &sle_prodvers, "prodvers", "Vers&ion:", 600, 16},
                            {&st_label, &sle_label, "label", "&Label:", 1000, 32},
                            {&st_basepath, &sle_basepath, "basepath", "&Destination folder:", 1400, 254}};
    int y = uo_project_pane::content_top;
    for (const Field& f : fields) {
        *f.label = uo_product->addControl<runtime::StaticText>(std::string("st_") + f.name);
        (*f.label)->move(uo_project_pane::margin, y + 8);
        (*f.label)->resize(620, 72);
        (*f.label)->setText(f.text);
        runtime::Ref<u_sle_a> edit = uo_product->addControl<u_sle_a>(std::string("sle_") + f.name);
        edit->set_autohscroll(true);
        fu_edit_popup_field(*edit);  // a right click offers the string variables
        *f.edit = edit;
        (*f.edit)->move(680, y);
        (*f.edit)->resize(f.width, 88);
        (*f.edit)->setLimit(f.limit);
        (*f.edit)->on("modified", [this](Args) {
            fw_show_fullname();
            fw_show_reserved();
            return Value();
        });
        y += 100;
    }
    st_fullname = uo_product->addControl<runtime::StaticText>("st_fullname");
    st_fullname->move(uo_project_pane::margin, y + 20);
    st_fullname->resize(2400, 72);
    uo_product->fu_position_set_flags(*st_fullname, align_hresize);
    uo_product->fu_position_set_width_marge(*st_fullname, 2 * uo_project_pane::margin);

    // Short tab texts, so that every tab shows beside Save and Close at the frame's own size; the
    // panes' headings say the whole.
    add_pane<uo_project_files>("uo_files", "Co&mponents");
    add_pane<uo_project_strings>("uo_strings", "String v&ariables");
    add_pane<uo_project_registry>("uo_registry", "&Registry");
    add_pane<uo_project_pages>("uo_pages", "Setup's pa&ges");
    i_background = add_pane<uo_project_background>("uo_background", "&Background");
    // The background shows the title as the pages tab holds it now; each tab has its help.
    tab_panes->on("selectionchanged", [this](Args a) {
        const int shown = a.size() > 1 ? static_cast<int>(a[1].toInt()) : tab_panes->selectedTab();
        runtime::Control* page = tab_panes->page(shown);
        int16_t topic = help_topic;
        if (dynamic_cast<uo_project_pages*>(page)) topic = pages_help_topic;
        if (dynamic_cast<uo_project_files*>(page)) topic = components_help_topic;
        if (dynamic_cast<uo_project_strings*>(page)) topic = strings_help_topic;
        if (dynamic_cast<uo_project_registry*>(page)) topic = registry_help_topic;
        if (page && page == i_background.get()) {
            topic = background_help_topic;
            i_background->fu_refresh();
        }
        fw_set_helptopic(topic);
        return Value();
    });

    // Beside the tabs, so that they are there whichever tab is shown.
    cb_save = addControl<runtime::CommandButton>("cb_save");
    cb_save->move(2800, 70);
    cb_save->resize(360, 100);
    cb_save->setText("&Save");
    cb_save->setDefault(true);
    cb_save->on("clicked", [this](Args) {
        fw_save();
        return Value();
    });
    cb_close = addControl<runtime::CommandButton>("cb_close");
    cb_close->move(2800, 200);
    cb_close->resize(360, 100);
    cb_close->setText("&Close");
    cb_close->on("clicked", [this](Args) {
        post("ue_close");
        return Value();
    });
    for (runtime::CommandButton* b : {cb_save.get(), cb_close.get()}) {
        fw_position_set_right_marge(*b, 40);
        FieldGuard::markCommand(*b);  // each checks the fields itself
    }
    // The product's fields are refused where they are typed, by the rules Save keeps.
    for (runtime::SingleLineEdit* field : {sle_prodname.get(), sle_prodvers.get(), sle_label.get(), sle_basepath.get()}) {
        const ::pakomo::Field rule = field == sle_prodname.get()   ? ::pakomo::Field::ProductName
                                     : field == sle_prodvers.get() ? ::pakomo::Field::ProductVersion
                                     : field == sle_label.get()    ? ::pakomo::Field::ProductLabel
                                                                   : ::pakomo::Field::DefaultDestination;
        FieldGuard::Setup setup;
        setup.label = field_rule(rule).label;
        setup.rule = [this, field] { return fw_field_refusal(*field); };
        setup.show = [this] { tab_panes->selectTab(tab_panes->indexOf(*uo_product)); };
        i_field_guards.push_back(std::make_unique<FieldGuard>(*field, std::move(setup)));
    }

    // The context menus' events go to the pane that showed the menu.
    for (const char* event : {"ue_popup_insert", "ue_popup_insert_between", "ue_popup_delete", "ue_popup_expand_all",
                              "ue_add_proggrp", "ue_add_filegrp", "ue_popup_cut", "ue_popup_paste", "ue_popup_add_file",
                              "ue_popup_delete_file", "ue_popup_all_shared", "ue_popup_all_not_shared",
                              "ue_popup_file_property"}) {
        const std::string name = event;
        on(name, [this, name](Args) {
            if (uo_project_pane* pane = i_popup_source.get()) pane->fu_popup(name);
            return Value();
        });
    }

    // The background's menus: the window does what they ask through the background tab.
    on("ue_wmain_edit_setuptext", [this](Args) {
        fw_edit_setuptext();
        return Value();
    });
    on("ue_wmain_newtext", [this](Args) {
        if (i_background) i_background->fu_new_text();
        return Value();
    });
    on("ue_wmain_edittext", [this](Args) {
        if (i_background) i_background->fu_edit_text();
        return Value();
    });
    on("ue_wmain_delete_text", [this](Args) {
        if (i_background) i_background->fu_delete_text();
        return Value();
    });
    on("ue_wmain_edit_backgroundcolor", [this](Args) {
        if (i_background) i_background->fu_edit_backgroundcolor();
        return Value();
    });

    // The registry browser hands the values it pastes to the window that opened it.
    on("ue_paste_from_regview", [this](Args a) {
        for (auto& pane : i_panes)
            if (auto* registry = dynamic_cast<uo_project_registry*>(pane.get()); registry && a.size() >= 5)
                registry->fu_paste_from_regview(static_cast<int16_t>(a[0].toInt()), a[1].toText(),
                                                a[2].toText(), a[3].toText(),
                                                static_cast<int16_t>(a[4].toInt()));
        return Value();
    });

    extend("open", [this](Args) {
        move(0, 0);
        setWindowState(2);
        fw_set_helptopic(help_topic);
        if (!fw_open_product()) {
            post("ue_close");
            return Value();
        }
        // What the status bar said of the product before (built, saved) is no longer the point.
        if (w_mdi* frame = app().g_w_frame.get()) frame->setStatusText("\"" + fw_edited_fullname() + "\" is open for editing.");
        // From then on it says when the window holds edits that are not saved, whichever tab or
        // menu made them, and when it holds none again.
        auto* watch = new QTimer(widget());
        watch->setInterval(300);
        runtime::Ref<w_project> self(this);
        QObject::connect(watch, &QTimer::timeout, widget(), [self] {
            if (self) self->fw_show_modified();
        });
        watch->start();
        return Value();
    });
    // The string-constant picker opened here lists this product as it stands in the window.
    on("ue_edited_values", [this](Args a) {
        if (nv_create_setup* s = service())
            s->fnv_set_edited_values(!a.empty() && a[0].toBool() ? std::optional(fw_edited_values()) : std::nullopt);
        return Value();
    });
    // The chooser asks before it deletes a product, which must not vanish under this window.
    on("fw_get_prod_id", [this](Args) { return Value(int{ii_prod_id}); });
    // Unsaved edits are saved, dropped or kept open, as the user says.
    on("closequery", [this](Args) {
        // The text being typed is an edit like any other: taken, or the window stays to mend it.
        if (runtime::acceptPendingEdits(*this)) return Value(1);
        if (!fw_is_modified()) return Value(0);
        const std::string closing_for = ii_closing_for > 0 ? "This project window closes to open " +
                                                                 fw_listed_fullname(ii_closing_for) + ".\n\n"
                                                           : std::string();
        // A save cannot store the changes any more: the question is whether to drop them.
        if (!is_unsaveable.empty()) {
            const int answer = runtime::messageBox(
                BoxTitle, closing_for + is_unsaveable + "\n\nClose the window and lose the changes?",
                runtime::MessageIcon::Question, runtime::MessageButtons::YesNo);
            return Value(answer == 1 ? 0 : 1);
        }
        // Closed to open another product, the window says so, and what each answer does.
        const std::string question =
            ii_closing_for > 0
                ? "This project window closes to open " + fw_listed_fullname(ii_closing_for) +
                      ".\n\nSave the changes to " + fw_edited_fullname() +
                      " first?\n\nNo throws the changes away; Cancel keeps this window open with them."
                : "Save the changes to " + fw_edited_fullname() + "?";
        const int answer = runtime::messageBox(BoxTitle, question, runtime::MessageIcon::Question,
                                               runtime::MessageButtons::YesNoCancel);
        if (answer == 3) return Value(1);
        if (answer == 1 && !fw_save()) return Value(1);
        return Value(0);
    });
    // Before a build of this product: true when the build may go on.
    // The frame closes the window to open another product (its id): 1 when it closed.
    on("fw_close_for", [this](Args a) {
        runtime::Ref<w_project> self(this);
        ii_closing_for = a.empty() ? int16_t{0} : static_cast<int16_t>(a[0].toInt());
        const int closed = close();
        if (self) ii_closing_for = 0;
        return Value(closed);
    });
    // Before a build, a test or a copy of this product: true when the command may go on.
    on("fw_save_before_build", [this](Args a) {
        return Value(fw_save_before_build(a.empty() ? std::string("build") : a[0].toText()));
    });
    extend("close", [this](Args) {
        // The bar told that the product was open for editing: it now tells how it was left.
        if (w_mdi* frame = app().g_w_frame.get(); frame && ib_editing)
            if (const std::string left = fw_closed_text(); !left.empty()) frame->setStatusText(left);
        if (ids_products) {
            ids_products->shareDataOff();
            runtime::destroy(ids_products);
        }
        if (w_mdi* frame = app().g_w_frame.get()) frame->fw_dec_open_sheets();
        if (ib_editing) {
            ib_editing = false;
            if (nv_a* s = app().gnv_create_setup.get()) s->trigger("ue_end_edit");
        }
        return Value();
    });
}

void w_project::fw_show_modified() {
    if (!ib_editing || !isOpen()) return;
    const bool modified = fw_is_modified();
    if (modified == ib_told_modified) return;
    ib_told_modified = modified;
    if (w_mdi* frame = app().g_w_frame.get(); frame && product_row() >= 1)
        frame->setStatusText("\"" + fw_saved_fullname() + (modified ? "\" has changes that are not saved." : "\" is open for editing."));
}

std::string w_project::fw_saved_fullname() {
    nv_create_setup* s = service();
    const long row = product_row();
    if (!s || row < 1) return {};
    return s->fnv_get_trimmed(runtime::trim(ids_products->getItemString(row, "prodname")),
                              runtime::trim(ids_products->getItemString(row, "prodvers")),
                              runtime::trim(ids_products->getItemString(row, "label")));
}

std::string w_project::fw_closed_text() {
    nv_create_setup* s = service();
    const long row = product_row();
    if (!s || row < 1 || !ib_opened) return {};
    std::string text = "\"" + fw_saved_fullname() + "\" is closed" + (fw_is_modified() ? "; its changes are not saved." : ".");
    // The service may hold another product by now; unread, its built state goes untold.
    runtime::QuietDatabaseErrors quiet;
    if (s->fnv_retrieve_product_stringtable(ii_prod_id) >= 1 && !s->fnv_get_compiled()) text += " Build it before a test.";
    return text;
}

std::string w_project::fw_listed_fullname(int16_t ai_prod_id) const {
    nv_create_setup* s = service();
    for (long r = 1; s && ids_products && r <= ids_products->rowCount(); ++r)
        if (ids_products->getItem(r, "id").toInt() == ai_prod_id)
            return s->fnv_get_trimmed(runtime::trim(ids_products->getItemString(r, "prodname")),
                                      runtime::trim(ids_products->getItemString(r, "prodvers")),
                                      runtime::trim(ids_products->getItemString(r, "label")));
    return "another product";
}

std::string w_project::fw_edited_fullname() const {
    return runtime::trim(runtime::trim(runtime::trim(sle_prodname->text()) + " " + runtime::trim(sle_prodvers->text())) +
                         " " + runtime::trim(sle_label->text()));
}

std::string w_project::without_mnemonic(const std::string& as_text) {
    std::string out;
    for (size_t i = 0; i < as_text.size(); ++i) {
        if (as_text[i] == '&' && i + 1 < as_text.size()) ++i;  // "&&" stands for one "&"
        out += as_text[i];
    }
    return out;
}

void w_project::fw_show_popup(uo_project_pane& source, const std::string& as_popup) {
    i_popup_source = runtime::Ref<uo_project_pane>(&source);
    runtime::Ref<m_popups> menu = runtime::createByName("m_popups").as<m_popups>();
    if (!menu) return;
    menu->fm_set_parent(runtime::Ref<runtime::Object>(this));
    menu->setParentWindow(this);
    // The chosen entry has queued its event or done its work when the menu returns.
    menu->item_named(as_popup).popMenu(pointerX(), pointerY());
    runtime::destroy(menu);
}

std::string w_project::fw_get_setuptext() const {
    for (const auto& pane : i_panes)
        if (auto* pages = dynamic_cast<uo_project_pages*>(pane.get()))
            if (runtime::Control* title = pages->fu_field("WMAIN.TITLE")) return title->text();
    return {};
}

void w_project::fw_set_setuptext(const std::string& as_text) {
    for (const auto& pane : i_panes)
        if (auto* pages = dynamic_cast<uo_project_pages*>(pane.get()))
            if (runtime::Control* title = pages->fu_field("WMAIN.TITLE")) title->setText(as_text);
    if (i_background) i_background->fu_refresh();
}

bool w_project::fw_edit_setuptext() {
    s_pass& pass = app().g_str_pass;
    pass.string[1] = fw_get_setuptext();
    pass.button_clicked = 0;
    // A child of this window, whose product its string-constant picker lists.
    runtime::Ref<runtime::Window> w = runtime::createByName("w_wmain_setuptext", this).as<runtime::Window>();
    if (!w) return false;
    w->open();  // returns once the dialog has closed
    if (pass.button_clicked != 1) return false;
    fw_set_setuptext(pass.string.get(1));
    return true;
}

bool w_project::report(const std::string& text) {
    runtime::messageBox(BoxTitle, text, runtime::MessageIcon::StopSign);
    return false;
}

long w_project::product_row() const {
    if (!ids_products) return 0;
    for (long r = 1; r <= ids_products->rowCount(); ++r)
        if (ids_products->getItem(r, "id").toInt() == ii_prod_id) return r;
    return 0;
}

bool w_project::fw_open_product() {
    pakomo& a = app();
    nv_create_setup* s = service();
    ii_prod_id = a.gi_prod_id;
    if (!s) return report("The project service is not running.");
    s->trigger("ue_start_edit");
    ib_editing = true;
    ids_products = runtime::create<runtime::DataStore>();
    ids_products->setDataObject("d_all_products");
    s->fnv_share_all_products(*ids_products);
    const long row = ii_prod_id > 0 ? product_row() : 0;
    if (row < 1) return report("The product cannot be found: it may have been deleted.");
    {
        // Another program may have deleted it since the list was read: nothing that is not
        // there is taken into editing.
        runtime::QuietDatabaseErrors quiet;
        const long found = s->fnv_retrieve_product_stringtable(ii_prod_id);
        const std::string named = "\"" + fw_listed_fullname(ii_prod_id) + "\"";
        if (found == 0) {
            if (w_mdi* frame = a.g_w_frame.get())
                frame->setStatusText("Nothing was opened: " + named +
                                     " is no longer in the project database.");
            return report(named +
                          " is no longer in the project database; another program may have deleted it. "
                          "Nothing was opened.\n\nThe list of products is read anew: choose a product "
                          "from it.");
        }
        if (found < 0)
            return report(named + " could not be read from the project database: " + quiet.firstError() +
                          "\n\nNothing was opened. Check the database, then open the product again.");
    }
    s->fnv_retrieve_stringtable(ii_prod_id);
    sle_prodname->setText(ids_products->getItemString(row, "prodname"));
    sle_prodvers->setText(ids_products->getItemString(row, "prodvers"));
    sle_label->setText(ids_products->getItemString(row, "label"));
    sle_basepath->setText(ids_products->getItemString(row, "basepath"));
    for (auto& guard : i_field_guards) guard->accept();
    fw_show_fullname();
    for (auto& pane : i_panes)
        if (!pane->fu_load(ii_prod_id)) return false;
    fw_show_reserved();
    ib_opened = true;
    return true;
}

nv_create_setup::str_edited_values w_project::fw_product_values() const {
    nv_create_setup::str_edited_values values;
    values.prodname = runtime::trim(sle_prodname->text());
    values.prodvers = runtime::trim(sle_prodvers->text());
    values.basepath = runtime::trim(sle_basepath->text());
    return values;
}

nv_create_setup::str_edited_values w_project::fw_edited_values() const {
    nv_create_setup::str_edited_values values = fw_product_values();
    for (const auto& pane : i_panes) {
        if (auto* strings = dynamic_cast<uo_project_strings*>(pane.get()))
            values.variables = fu_listed_variables(*strings->dw_strings);
        // Added or renamed here, saved or not: Setup will know them so once the product is built.
        if (auto* files = dynamic_cast<uo_project_files*>(pane.get()); files && files->ids_proggrp)
            for (long r = 1; r <= files->ids_proggrp->rowCount(); ++r)
                values.components.emplace_back(files->ids_proggrp->getItemString(r, "name"),
                                               files->ids_proggrp->getItemString(r, "installpth"));
    }
    return values;
}

void w_project::fw_show_reserved() {
    const nv_create_setup::str_edited_values values = fw_product_values();
    for (auto& pane : i_panes)
        if (auto* strings = dynamic_cast<uo_project_strings*>(pane.get())) strings->fu_show_reserved(values);
}

void w_project::fw_show_fullname() {
    nv_create_setup* s = service();
    if (!s) return;
    const std::string full =
        s->fnv_get_trimmed(runtime::trim(sle_prodname->text()), runtime::trim(sle_prodvers->text()), runtime::trim(sle_label->text()));
    st_fullname->setText("Full product name: " + full);
    setTitle("Project - " + full);
}

bool w_project::fw_is_modified() const {
    const long row = product_row();
    if (row < 1 || !ib_opened) return false;
    for (const auto& pane : i_panes)
        if (pane->fu_is_modified()) return true;
    return runtime::trim(sle_prodname->text()) != runtime::trim(ids_products->getItemString(row, "prodname")) ||
           runtime::trim(sle_prodvers->text()) != runtime::trim(ids_products->getItemString(row, "prodvers")) ||
           runtime::trim(sle_label->text()) != runtime::trim(ids_products->getItemString(row, "label")) ||
           runtime::trim(sle_basepath->text()) != runtime::trim(ids_products->getItemString(row, "basepath"));
}

bool w_project::fw_save_before_build(const std::string& as_command) {
    // The text being typed is an edit like any other: taken, or it is mended before a build.
    if (runtime::acceptPendingEdits(*this)) return false;
    if (!fw_is_modified()) return true;
    const std::string before = as_command == "test"        ? " before it is tested?\n\nNo tests it as it was last built."
                               : as_command == "duplicate" ? " before it is copied?\n\nNo copies it as it was last saved."
                                                           : " before it is built?\n\nNo builds it as it was last saved.";
    const int answer = runtime::messageBox(BoxTitle, "Save the changes to " + fw_edited_fullname() + before,
                                           runtime::MessageIcon::Question, runtime::MessageButtons::YesNoCancel);
    if (answer == 3) return false;
    return answer != 1 || fw_save();
}

bool w_project::fw_save() {
    pakomo& a = app();
    nv_create_setup* s = service();
    const long row = product_row();
    if (!s || row < 1) return report("The product cannot be found: it may have been deleted.");
    // The text being typed is saved too; one that its field refuses keeps the focus there.
    if (runtime::acceptPendingEdits(*this)) return false;
    if (!fw_check_product()) return false;
    const std::string name = runtime::trim(sle_prodname->text());
    const std::string vers = runtime::trim(sle_prodvers->text());
    const std::string label = runtime::trim(sle_label->text());
    const std::string basepath = runtime::trim(sle_basepath->text());
    ib_destination_refused = false;
    for (auto& pane : i_panes)
        if (!pane->fu_validate()) {
            // The pane's tab shows what it refused, or the product's tab its destination folder.
            if (!ib_destination_refused) tab_panes->selectTab(tab_panes->indexOf(*pane));
            return false;
        }
    // What is about to be written makes the last build outdated; a save without changes keeps it.
    const bool changed = fw_is_modified();
    const char* const product_columns[] = {"prodname", "prodvers", "label", "basepath", "readme"};
    std::vector<Value> saved_values;
    for (const char* column : product_columns) saved_values.push_back(ids_products->getItem(row, column));
    const runtime::ItemStatus saved_status = ids_products->getItemStatus(row, 0);
    bool ok, gone;
    std::string error, refused;  // the transaction's error, and the reason of what refused first
    {
        // A refused statement is told once, below, with what to do; not also by the row set. The
        // first one refused ends the save: each further one would wait out the database's timeout
        // again for the same lock.
        runtime::QuietDatabaseErrors quiet;
        // The service may hold another product since this window opened (the chooser loads the
        // one it shows): the rename and the built state below are this product's. No row is
        // written for a product that another program deleted meanwhile.
        const long found = s->fnv_retrieve_product_stringtable(ii_prod_id);
        gone = found == 0;
        ok = found > 0;
        if (ok) {
            ids_products->setItem(row, "prodname", Value(name));
            ids_products->setItem(row, "prodvers", Value(vers));
            ids_products->setItem(row, "label", Value(label));
            ids_products->setItem(row, "basepath", Value(basepath));
            // With its readme file deleted the product offers none: Setup would offer a file it has not.
            for (auto& pane : i_panes)
                if (auto* files = dynamic_cast<uo_project_files*>(pane.get()); files && files->fu_readme_deleted())
                    ids_products->setItem(row, "readme", Value(0));
            ok = s->fnv_update_all_products() == 1;
            for (auto& pane : i_panes) ok = ok && pane->fu_save();
            // Deleted while the rows were written (a wait for a lock is long enough): none of
            // them is committed.
            if (ok) {
                const long still = fw_product_found();
                gone = still == 0;
                ok = still > 0;
            }
        }
        error = a.sqlca.sqlErrText;
        refused = quiet.firstError();
        if (ok && a.sqlca.commit() < 0) {
            ok = false;
            error = a.sqlca.sqlErrText;
        }
    }
    if (!ok) {
        a.sqlca.rollback();
        // The catalogue shows the product as saved again, without reading it anew: the database
        // may still be held. The edits stay in this window for the next save.
        for (size_t i = 0; i < saved_values.size(); ++i) ids_products->setItem(row, product_columns[i], saved_values[i]);
        ids_products->setItemStatus(row, 0, runtime::Buffer::Primary, saved_status);
        if ((error + refused).find(runtime::Transaction::busyAdvice) != std::string::npos) {
            report("The product could not be saved. " + std::string(runtime::Transaction::busyAdvice) +
                   "\nYour changes stay in this window: save them again then.");
            return false;
        }
        // Why, in the user's words: another program deleted the product, or changed rows that
        // this window would write. Saving again cannot help either.
        if (!gone) gone = fw_product_found() == 0;
        const std::string named = "\"" + fw_saved_fullname() + "\"";
        const std::string kept =
            "\n\nYour changes stay in this window until you close it, so that you can still read or "
            "copy them; ";
        if (gone) {
            is_unsaveable = named + " cannot be saved: another program deleted it from the project database.";
            report(named +
                   " could not be saved: another program deleted it from the project database after this "
                   "window opened it. Nothing was saved." +
                   kept + "they cannot be saved, as the product is gone.");
            return false;
        }
        if (refused == runtime::DataStore::rowChangedError) {
            is_unsaveable = named +
                            " cannot be saved: another program changed or deleted some of its rows in the "
                            "project database after this window read them.";
            report(named +
                   " could not be saved: another program changed or deleted some of its rows (components, "
                   "files, string variables or others) in the project database after this window read "
                   "them. Nothing was saved." +
                   kept +
                   "they cannot be saved over the other program's changes. To go on, close this window and "
                   "open the product again: it then shows the product as it is now.");
            return false;
        }
        const std::string why = refused.empty() ? error : refused;
        report("The product could not be saved" + (why.empty() ? std::string(".") : ": " + why) +
               "\nCheck the database, then save again.");
        return false;
    }
    is_unsaveable.clear();
    // Only a committed rename drops the settings of the old name (build folder, built state).
    auto edited = runtime::create<runtime::DataStore>(edited_layout());
    edited->insertRow(0);
    edited->setItem(1, "prodname", Value(name));
    edited->setItem(1, "prodvers", Value(vers));
    edited->setItem(1, "label", Value(label));
    edited->setItem(1, "stringvar_basepath", Value(basepath));
    s->fnv_prodname_changed(*edited);
    runtime::destroy(edited);
    // Setup's pages, its background and the string variables are written without the project
    // row sets: the window tells the service itself, under the name just saved.
    if (changed) s->fnv_set_compiled(Value(false));
    for (auto& pane : i_panes) pane->fu_saved();
    for (auto& guard : i_field_guards) guard->accept();
    ib_told_modified = false;  // the bar tells of the save below
    fw_show_fullname();
    if (w_mdi* frame = a.g_w_frame.get())
        frame->setStatusText("\"" + s->fnv_get_trimmed(name, vers, label) + "\" is saved." +
                             (s->fnv_get_compiled() ? "" : " Build it before a test."));
    return true;
}

// Read without the service's row, which holds the saved name that a rename compares with.
long w_project::fw_product_found() {
    runtime::SqlRow found;
    const Value id[] = {Value(int{ii_prod_id})};
    const long code = app().sqlca.selectIntoValues("SELECT ID FROM PRODUCT WHERE ID = ?", id, found);
    return code == 0 ? 1 : code == 100 ? 0 : -1;
}

bool w_project::fw_refuse_destination(const std::string& as_message) {
    ib_destination_refused = true;
    tab_panes->selectTab(tab_panes->indexOf(*uo_product));
    sle_basepath->setFocus();
    sle_basepath->selectText(1, static_cast<int>(sle_basepath->text().size()));
    return report(as_message);
}

bool w_project::fw_check_product() {
    for (auto& guard : i_field_guards)
        if (!guard->check()) return false;
    return true;
}

uo_project_files* w_project::fw_files_pane() const {
    for (const auto& pane : i_panes)
        if (auto* files = dynamic_cast<uo_project_files*>(pane.get())) return files;
    return nullptr;
}

std::string w_project::fw_placement_problem(const build::Product& product) {
    const build::ProductReferences references(product);
    const std::string destination = "the destination folder \"" + product.defaultDestination + "\" ";
    if (std::string why = references.destinationWhy(); !why.empty()) return destination + why;
    if (std::string why = references.destinationRoomWhy(); !why.empty()) return destination + why;
    for (const build::Component& c : product.components)
        if (std::string why = references.folderWhy(c); !why.empty())
            return "the folder \"" + c.destination + "\" of component \"" + c.name + "\" " + why;
    return {};
}

std::string w_project::fw_variable_refusal(long al_row, bool ab_name, const std::string& as_text) {
    uo_project_files* files = fw_files_pane();
    if (!files) return {};
    // The cell being judged still holds what it held before.
    const build::Product kept = files->fu_product();
    if (al_row < 1 || static_cast<size_t>(al_row) > kept.variables.size()) return {};
    build::Product typed = kept;
    build::StringVariable& variable = typed.variables[static_cast<size_t>(al_row - 1)];
    const std::string name = variable.name;
    (ab_name ? variable.name : variable.value) = runtime::trim(as_text);
    const std::string problem = fw_placement_problem(typed);
    if (problem.empty() || !fw_placement_problem(kept).empty()) return {};
    return (ab_name ? std::string("The field \"Name\"") : "The field \"Value\" of string variable \"" + name + "\"") +
           ": with \"" + runtime::trim(as_text) + "\", " + problem + ".";
}

std::string w_project::fw_field_refusal(const runtime::SingleLineEdit& field) {
    using ::pakomo::Field;
    nv_create_setup* s = service();
    const std::string name = runtime::trim(sle_prodname->text());
    const std::string vers = runtime::trim(sle_prodvers->text());
    const std::string label = runtime::trim(sle_label->text());
    const std::string basepath = runtime::trim(sle_basepath->text());
    uo_project_files* files = fw_files_pane();
    auto kept_text = [this](const runtime::SingleLineEdit* of) {
        for (const auto& guard : i_field_guards)
            if (guard->field() == of) return runtime::trim(guard->kept());
        return runtime::trim(of->text());
    };
    // What the files need is read only for a text typed since it was last kept: at Save the
    // components' tab judges the room for them, once, whatever the product holds.
    const bool typed_since = runtime::trim(field.text()) != kept_text(&field);
    if (&field == sle_basepath.get()) {
        if (std::string message = field_message(Field::DefaultDestination, basepath); !message.empty()) return message;
        // The folder as Setup will expand it, from the string variables as the window lists them,
        // and the room it leaves the files below it.
        if (!files) return {};
        const build::Product product = files->fu_product(typed_since);
        const build::ProductReferences references(product);
        for (const std::string& why :
             {references.destinationWhy(), typed_since ? references.destinationRoomWhy() : std::string()})
            if (!why.empty()) return field_sentence(Field::DefaultDestination, why);
        return {};
    }
    const Field which = &field == sle_prodname.get()   ? Field::ProductName
                        : &field == sle_prodvers.get() ? Field::ProductVersion
                                                       : Field::ProductLabel;
    const std::string value = runtime::trim(field.text());
    if (std::string message = field_message(which, value); !message.empty()) return message;
    // The full name they make names the folder of the discs, and the product's settings: no two
    // products share one. Another field's own refusal is that field's to tell.
    if (field_message(Field::ProductName, name).empty() && field_message(Field::ProductVersion, vers).empty() &&
        field_message(Field::ProductLabel, label).empty())
        if (std::string message = product_name_message(name, vers, label); !message.empty()) return message;
    const long row = product_row();
    const std::string full = s ? runtime::lower(s->fnv_get_trimmed(name, vers, label)) : std::string();
    for (long r = 1; s && r <= ids_products->rowCount(); ++r) {
        if (r == row) continue;
        const std::string other = s->fnv_get_trimmed(runtime::trim(ids_products->getItemString(r, "prodname")),
                                                     runtime::trim(ids_products->getItemString(r, "prodvers")),
                                                     runtime::trim(ids_products->getItemString(r, "label")));
        if (runtime::lower(other) == full)
            return "Another product is called \"" + other + "\" already. Change the name, version or label.";
    }
    if (which == Field::ProductLabel || !files || !typed_since) return {};
    // Name and version stand in folders as ^PRODUCTNAME^ and ^PRODUCTVERSION^: a folder that this
    // one makes, with the others as last kept, that Setup cannot install into is refused here,
    // where it was typed. A folder refused already is its own field's to tell.
    build::Product kept = files->fu_product();
    kept.name = kept_text(sle_prodname.get());
    kept.version = kept_text(sle_prodvers.get());
    kept.defaultDestination = kept_text(sle_basepath.get());
    build::Product typed = kept;
    (which == Field::ProductName ? typed.name : typed.version) = value;
    const std::string problem = fw_placement_problem(typed);
    if (problem.empty() || !fw_placement_problem(kept).empty()) return {};
    return "The field \"" + std::string(field_rule(which).label) + "\": with \"" + value + "\", " + problem + ".";
}

void register_project_library() {
    register_project_layouts();
    runtime::registerClass<w_project>("w_project");
    runtime::registerClass<w_proggrp_properties>("w_proggrp_properties");
    runtime::registerClass<w_wmain_setuptext>("w_wmain_setuptext");
    runtime::registerClass<u_ds_product>("u_ds_product");
    runtime::registerClass<u_ds_proggrp>("u_ds_proggrp");
    runtime::registerClass<u_ds_filegrp>("u_ds_filegrp");
    runtime::registerClass<u_ds_file>("u_ds_file");
}

}  // namespace pakomo
