#pragma once
// The product chooser's list: "New product" (data 0) and one item per product (its id). The
// current product is the item shown selected, however it came to be so (a click, the keyboard),
// and its rows are loaded into the project service; a click beside the items keeps it. Its
// ue_popup_* events, raised by the chooser's menu and by its own context menu, hand each command
// with the current product's id to the chooser, and only while an item is shown selected.
#include <cstdint>

#include "runtime/ui/ListView.h"
#include "standard/u_lv_a.h"

namespace pakomo {

class u_lv_choose_product : public u_lv_create_setup_a {
public:
    u_lv_choose_product();

    // The current product: the item shown selected (0 for "New product").
    int16_t fu_get_prod_id();
    void fu_set_prod_id(runtime::Value index);
    // Empties the list; nothing is current until an item is chosen again.
    void fu_delete_items();

    int16_t ii_current_prod_id = 0;
    runtime::ListViewItem ilvi_item;

private:
    // Shows item `index` selected and makes it current.
    void choose(int index);
    // Makes the item shown selected current, should it not be yet; false when none is shown.
    bool follow_selection();
    int ii_current_index = 0;  // the current item's number; 0 once it is gone from the list
    void raise_on_chooser(const char* event);
    void show_popup();
};

}  // namespace pakomo
