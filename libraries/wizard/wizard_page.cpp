/*
 * Helpers shared by the wizard's grid pages: they build a page's grid over the application's
 * transaction object, make a right-clicked row current before a popup from m_popups is shown with
 * the page as parent, delete the current row, and save rows after stamping each with the product
 * id.
 */
#include "libraries/wizard/wizard_page.h"

#include "authoring/core/pakomo.h"
#include "authoring/menus/m_popups.h"

namespace pakomo {

using runtime::Value;

runtime::Ref<u_dw_create_setup_a> add_wizard_grid(w_dw_a& aw_page, const std::string& as_name,
                                                  const std::string& as_dataobject, int ai_width,
                                                  int ai_height) {
    runtime::Ref<u_dw_create_setup_a> grid =
        aw_page.addControl<u_dw_create_setup_a>(as_name, "u_dw_create_setup_a", as_dataobject);
    grid->resize(ai_width, ai_height);
    grid->store().setTransObject(&app().sqlca);
    return grid;
}

bool select_clicked_row(runtime::DataWindow& adw_grid, runtime::Args a) {
    const long row = a.size() > 2 ? a[2].toInt() : 0;
    // A click on no row (0, or beyond the last row) answers true without moving; only a setRow
    // that refuses answers false.
    return row < 1 || row > adw_grid.rowCount() || adw_grid.setRow(row) == 1;
}

void show_wizard_popup(w_a& aw_page, const std::string& as_popup) {
    runtime::Ref<m_popups> menu = runtime::createByName("m_popups").as<m_popups>();
    if (!menu) return;
    menu->fm_set_parent(runtime::Ref<runtime::Object>(&aw_page));
    menu->setParentWindow(&aw_page);
    menu->item_named(as_popup).popMenu(aw_page.pointerX(), aw_page.pointerY());
    // The menu object lives only for the popMenu call.
    runtime::destroy(menu);
}

void delete_current_row(runtime::DataWindow& adw_grid) {
    const long row = adw_grid.getRow();
    if (row >= 1 && row <= adw_grid.rowCount()) adw_grid.store().deleteRow(row);
}

bool save_product_rows(runtime::DataStore& ads_rows, int16_t ai_prod_id) {
    // Only rows whose prodid is null or different get a setItem; rows already carrying ai_prod_id
    // are left untouched.
    for (long r = 1; r <= ads_rows.rowCount(); ++r)
        if (ads_rows.getItem(r, "prodid").isNull() || ads_rows.getItem(r, "prodid").toInt() != ai_prod_id)
            ads_rows.setItem(r, "prodid", Value(ai_prod_id));
    return ads_rows.update(false) == 1;
}

}  // namespace pakomo
