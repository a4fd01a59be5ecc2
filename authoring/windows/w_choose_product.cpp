/*
 * Runs the product selection window: a large-icon list holding "New product" and one item per
 * product, an Open button and, when its class exists, a menu. From here products are opened,
 * built, tested, summarised, duplicated, deleted or reworked by the wizard. Commands arrive as
 * events carrying a product id. Each handler reads the product into the nv_create_setup service
 * through fw_load_product. If an open w_project window holds the same product, the handler either
 * refuses or has that window save first. fw_refresh rereads the catalogue into ids_all_products
 * and rebuilds the list; ue_itemchanged then enables the commands that fit the selection.
 */
#include "authoring/windows/w_choose_product.h"

#include <QIcon>
#include <QMainWindow>
#include <algorithm>
#include <variant>
#include <vector>

#include "authoring/core/nv_message.h"
#include "authoring/core/pakomo.h"
#include "authoring/project/nv_create_setup.h"
#include "authoring/windows/w_mdi_frame.h"
#include "runtime/data/Expression.h"
#include "runtime/services/MessageBox.h"
#include "runtime/services/Text.h"
#include "runtime/ui/Menu.h"
#include "standard/w_mdi.h"

namespace pakomo {
namespace {

runtime::Value arg0(runtime::Args a) { return a.empty() ? runtime::Value() : a[0]; }
// Null or below 1 counts as no product, so "New product", whose data is 0, is never loaded, built
// or deleted.
bool no_product(const runtime::Value& id) { return id.isNull() || id.toInt() < 1; }
nv_create_setup& project() { return *app().gnv_create_setup.as<nv_create_setup>(); }

}  // namespace

w_choose_product::w_choose_product() : w_a("w_choose_product") {
    using runtime::Args;
    using runtime::Value;
    setTitle("Product selection");
    mainWidget()->setWindowIcon(QIcon(QStringLiteral(":/authoring/Icon.ico")));
    lv_choice = addControl<u_lv_choose_product>("lv_choice");
    lv_choice->move(0, 0);
    lv_choice->resize(1952, 696);
    lv_choice->setTabOrder(10);
    lv_choice->setPictureMaskColor(12632256);  // light grey is the pictures' transparent colour
    lv_choice->addLargePicture(":/authoring/tv_new_prod.bmp");
    lv_choice->addLargePicture(":/authoring/tv_existing_prod.bmp");
    lv_choice->setView(runtime::ListView::View::LargeIcon);
    cb_ok = addControl<u_cb_ok>("cb_ok");
    cb_ok->move(690, 1000);
    cb_ok->resize(357, 80);
    cb_ok->setTabOrder(20);
    cb_ok->setText("&Open");
    cb_ok->setDefault(true);
    // After u_cb_ok's own constructor, which switches the button's help off.
    cb_ok->extend("constructor", [this](Args) {
        cb_ok->fu_set_microhelp(true);
        cb_ok->fu_set_microhelptext("Open the selected product for editing.");
        return Value();
    });
    fw_position_set_flags(*cb_ok, align_hcenter);
    fw_position_set_bottom_marge(*cb_ok, 16);
    fw_position_set_flags(*lv_choice, align_resize);
    fw_position_set_width_marge(*lv_choice, 8);
    // The list leaves room below it for the button plus 32.
    fw_position_set_height_marge(*lv_choice, static_cast<int16_t>(cb_ok->height() + 32));
    // The menu comes from another library: without its class the window has no menu, and
    // ue_itemchanged sets only the button.
    if (runtime::isClassRegistered("m_choose_product")) {
        runtime::Ref<runtime::Menu> menu = runtime::createByName("m_choose_product", this).as<runtime::Menu>();
        if (menu) setMenu(menu);
    }

    extend("open", [this](Args) {
        move(0, 0);
        // Maximised as the user left it, before the project window took its place.
        if (auto* frame = dynamic_cast<w_mdi_frame*>(app().g_w_frame.get()); frame && frame->ii_chooser_state == 2)
            setWindowState(2);
        // Created on open, so the store exists before ue_init shares the catalogue into it and
        // before close destroys it.
        ids_all_products = runtime::create<u_ds_all_products>();
        return Value();
    });
    extend("ue_init", [this](Args) {
        project().fnv_share_all_products(*ids_all_products);
        ii_products = static_cast<int16_t>(ids_all_products->rowCount());
        fw_refresh();
        // Queued, so the button and menu follow the selection once the list has been built.
        post("ue_itemchanged");
        return Value();
    });
    extend("close", [this](Args) {
        if (auto* frame = dynamic_cast<w_mdi_frame*>(app().g_w_frame.get()))
            frame->ii_chooser_state = windowState() == 2 ? 2 : 0;
        if (ids_all_products) runtime::destroy(ids_all_products);
        // The frame's ue_fileclose runs at once, before this close event returns.
        if (w_mdi* frame = app().g_w_frame.get()) frame->trigger("ue_fileclose");
        return Value();
    });
    // Open keeps the window: it raises the choice instead of closing.
    on("ue_ok", [this](Args) {
        // fu_get_prod_id follows the item shown selected. For "New product" it posts 0, which
        // ue_choice_made turns into the new-product wizard.
        post("ue_choice_made", {int{lv_choice->fu_get_prod_id()}});
        return Value();
    });
    on("ue_choice_made", [this](Args a) { return ue_choice_made(arg0(a)), Value(); });
    on("ue_delete_product", [this](Args a) { return ue_delete_product(arg0(a)), Value(); });
    on("ue_start_wizard", [this](Args a) { return ue_start_wizard(arg0(a).toText()), Value(); });
    on("ue_end_wizard", [this](Args) {
        // The wizard object lives until ue_end_wizard; the list is then read again from the
        // database.
        if (inv_wizard) runtime::destroy(inv_wizard);
        fw_refresh();
        post("ue_itemchanged");
        return Value();
    });
    on("ue_start_wizard_existing", [this](Args a) {
        const Value id = arg0(a);
        if (no_product(id)) return Value();
        // Reworked under its open project window, the later of the two saves would undo the other.
        if (fw_is_edited(static_cast<int16_t>(id.toInt()))) {
            const std::string name = product_label(id);
            runtime::messageBox("Product wizard",
                                (name.empty() ? std::string("The product") : "\"" + name + "\"") +
                                    " is open in the project window.\n\nSave and close the project window, "
                                    "then start the wizard.",
                                runtime::MessageIcon::StopSign);
            return Value();
        }
        if (!fw_load_product(id)) return Value();
        // The service and gi_prod_id both hold the product before the wizard starts in "existing"
        // mode.
        app().gi_prod_id = static_cast<int16_t>(id.toInt());
        post("ue_start_wizard", {"existing"});
        return Value();
    });
    on("ue_itemchanged", [this](Args) { return ue_itemchanged(), Value(); });
    on("ue_build", [this](Args a) { return ue_build(arg0(a)), Value(); });
    on("ue_summary", [this](Args a) { return with_product(arg0(a), "w_summary"), Value(); });
    on("ue_test", [this](Args a) { return ue_test(arg0(a)), Value(); });
    on("ue_duplicate", [this](Args a) {
        const Value id = arg0(a);
        if (no_product(id)) return Value();
        // If the save question stops the command, nothing is copied.
        if (!fw_save_edits_before(id, "duplicate")) return Value();
        with_product(id, "nv_duplicate");
        // The catalogue is reread so the list shows what nv_duplicate left in the database.
        fw_refresh();
        post("ue_itemchanged");
        return Value();
    });
    // The list's own script makes the selected item current first.
    lv_choice->extend("itemchanged", [this](Args) {
        post("ue_itemchanged");
        return Value();
    });
}

void w_choose_product::fw_refresh() {
    // A negative count means the read failed.
    ii_products = static_cast<int16_t>(project().fnv_retrieve_all_products());
    if (ii_products < 0) {
        // The catalogue keeps the rows it had: the list shows them, and says why it is not new.
        ii_products = static_cast<int16_t>(ids_all_products ? ids_all_products->rowCount() : 0);
        tell("The list of products could not be read anew.");
        runtime::messageBox("Product selection",
                            "The list of products could not be read from the project database: " +
                                project().ids_all_products->lastError() +
                                "\n\nThe list shows the products as they were read last. Check the database: the "
                                "list is read again when the product selection opens anew.",
                            runtime::MessageIcon::StopSign);
    }
    fw_populate_treeview();
}

void w_choose_product::fw_populate_treeview() {
    u_lv_choose_product& list = *lv_choice;
    list.setRedraw(false);
    list.fu_delete_items();
    // All items go in at once: one by one the view would update for each.
    std::vector<runtime::ListViewItem> items(static_cast<size_t>(std::max<long>(ii_products, 0)) + 1);
    // "New product" is list position 1, and product row r becomes position r + 1.
    items[0].label = "New product";
    items[0].data = 0;
    items[0].pictureIndex = 1;
    const int id = ids_all_products->columnNumber("id"),
              prodname = ids_all_products->columnNumber("prodname"),
              prodvers = ids_all_products->columnNumber("prodvers"),
              label = ids_all_products->columnNumber("label");
    // The cells read where they are: a text cell is appended as it stands, without a copy first.
    auto append = [](std::string& to, const runtime::Value& cell) {
        if (const auto* text = std::get_if<std::string>(&cell.storage())) to.append(*text);
        else to.append(runtime::expressionValueText(cell));
    };
    const runtime::DataStore& rows = *ids_all_products;
    // Each label is prodname, prodvers and label joined by single spaces and left untrimmed, so an
    // empty label leaves a trailing space.
    for (long row = 1; row <= ii_products; ++row) {
        runtime::ListViewItem& product = items[static_cast<size_t>(row)];
        product.pictureIndex = 2;
        product.data = static_cast<int>(rows.itemRef(row, id).toInt());
        const runtime::Value& name = rows.itemRef(row, prodname);
        const runtime::Value& version = rows.itemRef(row, prodvers);
        const runtime::Value& labelText = rows.itemRef(row, label);
        std::string& text = product.label;
        // 64 characters are reserved up front; a longer label still grows as needed.
        text.reserve(64);
        append(text, name);
        text.append(1, ' ');
        append(text, version);
        text.append(1, ' ');
        append(text, labelText);
    }
    list.addItems(std::move(items));
    list.setRedraw(true);
}

void w_choose_product::ue_itemchanged() {
    bool open = true, others = true;
    const int selected = lv_choice->selectedIndex();  // 0: none
    // Position 1 is "New product" and enables only Open; position 2 or higher enables every
    // command; 0 enables none. With position 3 selected, open and others both stay true.
    if (selected <= 1) others = false;
    if (selected <= 0) open = false;
    cb_ok->setEnabled(open);
    runtime::Menu* m = menu();
    if (!m) return;
    runtime::Menu* product = m->child("m_item1");
    if (!product) return;
    // Entries missing from the menu are skipped.
    if (runtime::Menu* e = product->child("m_product_openen")) e->setEnabled(open);
    for (const char* name : {"m_product_wizard", "m_product_dupliceren", "m_product_verwijderen", "m_product_compileren",
                             "m_product_testen", "m_product_samenvatting"})
        if (runtime::Menu* e = product->child(name)) e->setEnabled(others);
}

void w_choose_product::ue_choice_made(const runtime::Value& ai_prod_id) {
    if (no_product(ai_prod_id)) {
        // No product, "New product" included, starts the wizard in "new" mode.
        post("ue_start_wizard", {"new"});
        return;
    }
    // A product that another program deleted since the list was read is said so here, before a
    // project window is asked to close for it.
    if (!fw_load_product(ai_prod_id)) return;
    pakomo& a = app();
    a.gi_prod_id = static_cast<int16_t>(ai_prod_id.toInt());
    // gi_prod_id and the pass string tell the frame what to open. The event is queued, so this
    // handler finishes first.
    a.g_str_pass.string[1] = "project";
    if (w_mdi* frame = a.g_w_frame.get()) frame->post("ue_fileopen");
}

void w_choose_product::ue_start_wizard(const std::string& as_action) {
    app().g_str_pass.string[1] = as_action;
    // The wizard is an outside library: without it there is nothing to start.
    if (runtime::isClassRegistered("nv_wizard")) inv_wizard = runtime::createByName("nv_wizard").as<nv_a>();
}

void w_choose_product::ue_delete_product(const runtime::Value& ai_prod_id) {
    if (no_product(ai_prod_id)) return;
    // The open-window check comes first and reads nothing from the database; only then is the
    // product loaded.
    if (fw_refuse_delete(ai_prod_id)) return;
    // The settings key deleted is the one of the product the service holds.
    if (!fw_load_product(ai_prod_id)) return;
    // The label is taken before deleting, because fw_refresh afterwards removes the row it comes
    // from.
    const std::string deleted = product_label(ai_prod_id);
    if (!project().fnv_delete_product(ai_prod_id)) {
        // Nothing was deleted (the service rolls back); without a word the user would think it was.
        const std::string name = product_label(ai_prod_id);
        tell("Not deleted: " + (name.empty() ? std::string("the product") : "\"" + name + "\"") + " is still there.");
        runtime::messageBox(
            "Delete product",
            (name.empty() ? std::string("The product") : "\"" + name + "\"") +
                " could not be deleted; it is still there.\n\nIf another program is using the "
                "project database, wait until it has finished, then delete the product again.",
            runtime::MessageIcon::StopSign);
        return;
    }
    fw_refresh();
    post("ue_itemchanged");
    tell((deleted.empty() ? std::string("The product") : "\"" + deleted + "\"") + " is deleted.");
}

// Deleted under an open project window, the product would be lost to that window's Save.
bool w_choose_product::fw_refuse_delete(const runtime::Value& ai_prod_id) {
    // Only a product open in a w_project window is refused. The message is shown here, so callers
    // only return.
    if (no_product(ai_prod_id) || !fw_is_edited(static_cast<int16_t>(ai_prod_id.toInt()))) return false;
    const std::string name = product_label(ai_prod_id);
    runtime::messageBox("Delete product",
                        (name.empty() ? std::string("The product") : "\"" + name + "\"") +
                            " is open in the project window and cannot be deleted now.\n\nClose the project "
                            "window (saving what you want to keep), then delete the product.",
                        runtime::MessageIcon::StopSign);
    return true;
}

bool w_choose_product::fw_load_product(const runtime::Value& ai_prod_id) {
    if (no_product(ai_prod_id)) return false;
    nv_create_setup& p = project();
    const int16_t id = static_cast<int16_t>(ai_prod_id.toInt());
    std::string error;
    const long rows = p.fnv_retrieve_product_stringtable(id);
    // The product table is read first. A negative count is an error, and 0 rows means the product
    // is gone, which fw_product_gone reports on its own. Then the program group table is read.
    // Only two successful reads return true: 5 product rows followed by -1 for the groups report
    // the group store's error and return false.
    if (rows < 0) error = p.ids_product_stringtable->lastError();
    else if (rows == 0) return fw_product_gone(ai_prod_id);
    else if (p.fnv_retrieve_proggrp_stringtable(id) < 0) error = p.ids_proggrp_stringtable->lastError();
    else return true;
    const std::string name = product_label(ai_prod_id);
    tell("Nothing was done: " + (name.empty() ? std::string("the product") : "\"" + name + "\"") +
         " could not be read.");
    runtime::messageBox("Product selection",
                        (name.empty() ? std::string("The product") : "\"" + name + "\"") +
                            " could not be read from the project database: " + error +
                            "\n\nNothing was done. Check the database, then choose the command again.",
                        runtime::MessageIcon::StopSign);
    return false;
}

// Another program deleted the product since the list was read: nothing is done with an empty
// product, and the list shows what the database holds now.
bool w_choose_product::fw_product_gone(const runtime::Value& ai_prod_id) {
    // The name is read before the refresh below drops the product's row.
    const std::string name = product_label(ai_prod_id);
    const std::string named = name.empty() ? std::string("The product") : "\"" + name + "\"";
    tell("Nothing was done: " + named + " is no longer in the project database.");
    runtime::messageBox("Product selection",
                        named + " is no longer in the project database; another program may have deleted it. "
                                "Nothing was done.\n\nThe list of products is read anew: choose a product "
                                "from it.",
                        runtime::MessageIcon::StopSign);
    // The list is reread, so the gone product disappears from it.
    fw_refresh();
    post("ue_itemchanged");
    return false;
}

void w_choose_product::tell(const std::string& as_text) {
    // Without a frame, no status text is shown.
    if (w_mdi* frame = app().g_w_frame.get()) frame->setStatusText(as_text);
}

bool w_choose_product::fw_is_edited(int16_t ai_prod_id) const { return fw_edited_in(ai_prod_id) != nullptr; }

runtime::Window* w_choose_product::fw_edited_in(int16_t ai_prod_id) const {
    // Each open w_project window is asked for its product id; the first that matches is returned.
    for (runtime::Window* w : runtime::Window::openWindows())
        if (w->className() == "w_project" && w->isOpen() &&
            w->trigger("fw_get_prod_id").toInt() == ai_prod_id)
            return w;
    return nullptr;
}

void w_choose_product::ue_build(const runtime::Value& ai_prod_id) {
    if (no_product(ai_prod_id)) return;
    if (!fw_save_edits_before(ai_prod_id, "build")) return;
    with_product(ai_prod_id, "nv_build");
}

// The build and the copy read the database, and a test runs the last build: what the product's
// project window holds unsaved is saved first, or left out, as the user says.
bool w_choose_product::fw_save_edits_before(const runtime::Value& ai_prod_id, const char* as_command) {
    // With no product, or no open project window for it, there is nothing to save and the command
    // goes on.
    if (no_product(ai_prod_id)) return true;
    runtime::Window* w = fw_edited_in(static_cast<int16_t>(ai_prod_id.toInt()));
    if (!w) return true;
    runtime::Ref<runtime::Window> project(w);
    // The reference held across the trigger makes the answer count only if the project window
    // object still exists afterwards; false from the window stops the command.
    return w->trigger("fw_save_before_build", {as_command}).toBool() && project;
}

std::string w_choose_product::product_label(const runtime::Value& ai_prod_id) const {
    // A linear search of the loaded rows. It returns an empty string when the id is not found or
    // the store is missing, and callers then say "The product".
    for (long row = 1; ids_all_products && row <= ids_all_products->rowCount(); ++row)
        if (ids_all_products->getItem(row, "id").toInt() == ai_prod_id.toInt())
            return runtime::trim(ids_all_products->getItemString(row, "prodname") + " " +
                                 ids_all_products->getItemString(row, "prodvers") + " " +
                                 ids_all_products->getItemString(row, "label"));
    return {};
}

void w_choose_product::ue_test(const runtime::Value& ai_prod_id) {
    nv_create_setup& p = project();
    // Saved edits make the product one to build again, which the question below then offers.
    if (!fw_save_edits_before(ai_prod_id, "test")) return;
    // The list passes the product it shows chosen; without one the service's product is tested.
    if (!no_product(ai_prod_id) && !fw_load_product(ai_prod_id)) return;
    // An uncompiled product is not tested. Message 15 asks about it, and the answer 1 posts
    // ue_build with the same id, which saves and builds; the test itself is not run this time.
    if (!p.fnv_get_compiled()) {
        // Products may share name and version; only the full name tells them apart.
        const std::string ls_prod = p.fnv_get_fullprodname();
        if (app().gnv_message->fnv_display_message(15, ls_prod) == 1) post("ue_build", {ai_prod_id});
        return;
    }
    p.fnv_test_product(static_cast<int16_t>(ai_prod_id.toInt()));
}

void w_choose_product::with_product(const runtime::Value& ai_prod_id, const char* className) {
    if (no_product(ai_prod_id)) return;
    if (!fw_load_product(ai_prod_id)) return;
    pakomo& a = app();
    // gi_prod_id holds the product only while the object is created and opened; the previous id
    // comes back afterwards, also when creation throws.
    const int16_t previous = a.gi_prod_id;
    a.gi_prod_id = static_cast<int16_t>(ai_prod_id.toInt());
    try {
        runtime::Ref<runtime::Object> object = runtime::createByName(className);
        // A window is opened and left open. Any other object is destroyed at once, so whatever it
        // does must be done by the time createByName returns.
        if (auto* window = dynamic_cast<runtime::Window*>(object.get())) window->open();
        else runtime::destroy(object);
    } catch (...) {
        a.gi_prod_id = previous;
        throw;
    }
    a.gi_prod_id = previous;
}

}  // namespace pakomo
