#pragma once
// The product's string variables in the project window: one row each, name and value, added and
// deleted through the string-table context menu, saved with the product; below them the reserved
// variables with their values.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "authoring/project/nv_create_setup.h"
#include "libraries/project/RowGuard.h"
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
    // What the project window's list and the wizard's share.
    // Why `as_name` cannot name the variable of row `al_row`: its field's rule, a reserved name,
    // or the name of another row (of the rows before `al_before`; of every other row when 0); the
    // message, or "" when it can.
    static std::string fu_name_problem(const runtime::DataStore& ads, long al_row, const std::string& as_name,
                                       long al_before = 0);
    // Holds the grid's new and changed variables to that as their row is left (the guard lives as
    // long as the grid is so held): to the field's rule alone where a name that clashes is renamed
    // as it is typed (`ab_renames`); `a_show` brings the grid into view.
    static std::unique_ptr<RowGuard> fu_guard_names(u_dw_a& adw, bool ab_renames, const std::string& as_title,
                                                    std::function<void()> a_show);

    runtime::Ref<u_dw_create_setup_a> dw_strings;
    runtime::Ref<u_dw_a> dw_reserved;
    int16_t ii_prod_id = 0;

private:
    void fu_apply_fixed_names();
    std::vector<std::pair<long, std::string>> i_fixed_names;  // row, name as corrected while typed
    std::unique_ptr<RowGuard> i_guard;                        // a variable left without a name is refused
    bool report(const std::string& text);
};

}  // namespace pakomo
