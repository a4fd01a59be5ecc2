#pragma once
// The product's string variables in the project window: one row each, name and value, added and
// deleted through the string-table context menu, saved with the product; below them the reserved
// variables with their values.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "authoring/project/nv_create_setup.h"
#include "libraries/project/uo_project_pane.h"
#include "standard/u_dw_create_setup_a.h"

namespace pakomo {

class uo_project_strings : public uo_project_pane {
public:
    uo_project_strings();

    bool fu_load(int16_t ai_prod_id) override;
    bool fu_is_modified() const override;
    bool fu_validate() override;
    bool fu_save() override;
    void fu_saved() override;
    void fu_popup(const std::string& as_event) override;
    // Shows the reserved variables' values for the product's name, version and folder as typed.
    void fu_show_reserved(const nv_create_setup::str_edited_values& a_values);
    // The value column takes the list's width beside the name, down to its own least width.
    static void fu_fit_columns(u_dw_a& adw);

    runtime::Ref<u_dw_create_setup_a> dw_strings;
    runtime::Ref<u_dw_a> dw_reserved;
    int16_t ii_prod_id = 0;

private:
    void fu_apply_fixed_names();
    std::vector<std::pair<long, std::string>> i_fixed_names;  // row, name as corrected while typed
    bool report(const std::string& text);
};

}  // namespace pakomo
