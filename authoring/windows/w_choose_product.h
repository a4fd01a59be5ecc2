#pragma once
// The product chooser: the sheet that lists every product under "New product", from which a
// product is opened, made or reworked in the wizard, built, tested, duplicated, summarised or
// deleted. It holds no product data of its own: its row set shares the project service's
// catalogue, and the list loads the product last clicked into the service.
#include <cstdint>
#include <string>

#include "authoring/core/nv_a.h"
#include "authoring/core/u_ds_all_products.h"
#include "authoring/windows/u_lv_choose_product.h"
#include "standard/u_cb_a.h"
#include "standard/w_a.h"

namespace pakomo {

class w_choose_product : public w_a {
public:
    w_choose_product();

    void fw_refresh();
    void fw_populate_treeview();
    // Whether a project window has the product open.
    bool fw_is_edited(int16_t ai_prod_id) const;
    // The project window that has the product open, if one has.
    runtime::Window* fw_edited_in(int16_t ai_prod_id) const;
    // Whether the product must not be deleted now (its project window is open); then the user
    // has been told why. Asked before the question whether to delete it.
    bool fw_refuse_delete(const runtime::Value& ai_prod_id);
    // Points the project service at the product, so that what a command reads and changes (its
    // name, settings, built state, installer) is this product's, whatever another window loaded
    // since it was chosen; false, with a message, when its row cannot be read.
    bool fw_load_product(const runtime::Value& ai_prod_id);
    // Before a command ("build", "test", "duplicate") on the product: the unsaved edits of its
    // project window saved or left out as the user answers; false when the command must not go on.
    bool fw_save_edits_before(const runtime::Value& ai_prod_id, const char* as_command);
    // Says that the product's row is gone and reads the list anew; false.
    bool fw_product_gone(const runtime::Value& ai_prod_id);

    runtime::Ref<u_lv_choose_product> lv_choice;
    runtime::Ref<u_cb_ok> cb_ok;

    runtime::Ref<u_ds_all_products> ids_all_products;
    int16_t ii_products = 0;
    runtime::Ref<nv_a> inv_wizard;

private:
    void ue_itemchanged();
    void ue_choice_made(const runtime::Value& ai_prod_id);
    void ue_start_wizard(const std::string& as_action);
    void ue_delete_product(const runtime::Value& ai_prod_id);
    void ue_test(const runtime::Value& ai_prod_id);
    void ue_build(const runtime::Value& ai_prod_id);
    // Builds, duplicates or summarises with gi_prod_id set to the product for the call only.
    std::string product_label(const runtime::Value& ai_prod_id) const;
    // How a command on a product ended, in the frame's status bar.
    void tell(const std::string& as_text);
    void with_product(const runtime::Value& ai_prod_id, const char* className);
};

}  // namespace pakomo
