#include "authoring/windows/u_lv_choose_product.h"

#include <QTreeWidget>

#include "authoring/core/nv_message.h"
#include "authoring/core/pakomo.h"
#include "authoring/menus/m_popups.h"
#include "authoring/windows/w_choose_product.h"
#include "standard/w_mdi.h"

namespace pakomo {

u_lv_choose_product::u_lv_choose_product() : u_lv_create_setup_a("u_lv_choose_product") {
    using runtime::Args;
    using runtime::Value;
    const std::pair<const char*, const char*> commands[] = {
        {"ue_popup_open", "ue_choice_made"},     {"ue_popup_wizard", "ue_start_wizard_existing"},
        {"ue_popup_build", "ue_build"},          {"ue_popup_summary", "ue_summary"},
        {"ue_popup_test", "ue_test"},            {"ue_popup_duplicate", "ue_duplicate"},
    };
    for (auto [event, chooserEvent] : commands)
        on(event, [this, chooserEvent](Args) { return raise_on_chooser(chooserEvent), Value(); });
    on("ue_popup_delete", [this](Args) {
        if (!follow_selection()) return Value();
        // A product that cannot be deleted now is not asked about: the reason comes first.
        if (auto* chooser = dynamic_cast<w_choose_product*>(iw_parent.get());
            chooser && chooser->fw_refuse_delete(Value(int{ii_current_prod_id})))
            return Value();
        if (app().gnv_message->fnv_display_message(1, ilvi_item.label) == 1) raise_on_chooser("ue_delete_product");
        return Value();
    });
    on("clicked", [this](Args a) {
        if (!a.empty() && !a[0].isNull()) choose(static_cast<int>(a[0].toInt()));
        return Value();
    });
    on("doubleclicked", [this](Args a) {
        const Value index = a.empty() ? Value() : a[0];
        if (index.isNull() || index.toInt() <= 0) return Value();
        choose(static_cast<int>(index.toInt()));
        raise_on_chooser("ue_choice_made");
        return Value();
    });
    on("rightclicked", [this](Args a) {
        // The menu is for the item under the pointer, shown selected before the menu comes; beside
        // the items (or from the keyboard) it is for the item shown selected.
        const Value index = a.empty() ? Value() : a[0];
        if (!index.isNull() && index.toInt() > 0)
            choose(static_cast<int>(index.toInt()));
        else
            follow_selection();
        show_popup();
        return Value();
    });
    // Whatever selects an item (a click, an arrow key, Home, End) makes it the current product; a
    // click beside the items that takes the selection away is undone, so that the item the
    // commands act on stays shown.
    on("itemchanged", [this](Args a) {
        if (a.size() < 5) return Value();
        const int index = static_cast<int>(a[0].toInt());
        if (a[4].toBool()) {
            if (index != ii_current_index) fu_set_prod_id(index);
        } else if (index == ii_current_index && selectedIndex() == 0) {
            post("ue_keep_choice");
        }
        return Value();
    });
    on("ue_keep_choice", [this](Args) {
        if (selectedIndex() == 0 && ii_current_index > 0) choose(ii_current_index);
        return Value();
    });
}

// No deleteitem script: a list that none listens to is emptied in one change, not item by item.
void u_lv_choose_product::fu_delete_items() {
    ii_current_index = 0;  // a refilled list shows no item selected until one is chosen again
    deleteItems();
}

bool u_lv_choose_product::follow_selection() {
    const int shown = selectedIndex();
    if (shown <= 0) return false;
    if (shown != ii_current_index) fu_set_prod_id(shown);
    return true;
}

int16_t u_lv_choose_product::fu_get_prod_id() {
    follow_selection();
    return ii_current_prod_id;
}

void u_lv_choose_product::choose(int index) {
    if (index < 1 || index > totalItems()) return;
    if (selectedIndex() != index) {
        // Made the view's current item as well, so that the arrow keys go on from it.
        if (QTreeWidgetItem* shown = tree()->topLevelItem(index - 1)) tree()->setCurrentItem(shown);
    }
    if (index != ii_current_index) fu_set_prod_id(index);
}

// The runtime reports a click outside the items as 0.
void u_lv_choose_product::fu_set_prod_id(runtime::Value index) {
    if (index.isNull() || index.toInt() <= 0) return;
    const int i = static_cast<int>(index.toInt());
    if (getItem(i, ilvi_item) != 1) return;
    ii_current_index = i;
    ii_current_prod_id = static_cast<int16_t>(ilvi_item.data.toInt());
    if (i != 1) {
        app().gnv_create_setup->trigger("fnv_retrieve_product_stringtable", {int{ii_current_prod_id}});
        app().gnv_create_setup->trigger("fnv_retrieve_proggrp_stringtable", {int{ii_current_prod_id}});
    }
}

void u_lv_choose_product::raise_on_chooser(const char* event) {
    // With no item shown selected there is no product the user could mean.
    if (!follow_selection()) return;
    if (!iw_parent) throw runtime::RuntimeError("Null object reference: the list has no chooser");
    iw_parent->post(event, {int{ii_current_prod_id}});
}

void u_lv_choose_product::show_popup() {
    runtime::Ref<m_popups> menu = runtime::createByName("m_popups").as<m_popups>();
    runtime::Menu& popup = menu->item_named("m_popup_treeview");
    if (ii_current_prod_id == 0 || selectedIndex() <= 0)
        for (const char* entry : {"m_verwijderen", "m_wizard", "m_dupliceren", "m_compileren", "m_samenvatting", "m_testen"})
            menu->item_named(entry).disable();
    if (selectedIndex() <= 0) menu->item_named("m_openen").disable();
    menu->fm_set_parent(runtime::Ref<runtime::Object>(this));
    int x = 0, y = 0;
    if (w_mdi* frame = app().g_w_frame.get()) x = frame->pointerX(), y = frame->pointerY();
    popup.popMenu(x, y);
    // The chosen entry has queued its event on the list: the menu is not needed any more.
    runtime::destroy(menu);
}

}  // namespace pakomo
