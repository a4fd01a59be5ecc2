#pragma once
// The product wizard's registry page: a window inside the wizard's window listing the registry
// entries Setup writes (component, root, key, value name, type, data), added, inserted and
// deleted through the registry context menu or pasted from the registry browser, checked and
// saved with the wizard's other pages.
#include <cstdint>
#include <memory>
#include <string>

#include "libraries/project/uo_project_registry.h"
#include "runtime/data/DataStore.h"
#include "runtime/ui/Controls.h"
#include "standard/u_dw_create_setup_a.h"
#include "standard/w_dw_a.h"

namespace pakomo {

class w_regkey_wizard : public w_dw_a {
public:
    w_regkey_wizard();

    // Reads product ai_prod_id's entries and components (none for a new product).
    bool fw_load(int16_t ai_prod_id);
    // Every entry can be written; false with a message naming the entry.
    bool fw_validate() override;
    // Writes the entries as product ai_prod_id's, without committing; false when refused.
    bool fw_save(int16_t ai_prod_id);
    void fw_saved();

    // The component Finish adds to a product that has none, for its registry entries (Setup writes
    // an entry with its component's files): its name, and its id in the component column.
    static constexpr const char* added_component_name = uo_project_registry::entries_component_name;
    static constexpr long added_component_id = 1;

    runtime::Ref<runtime::StaticText> st_regkeys;  // the list's label, with its access key
    runtime::Ref<u_dw_create_setup_a> dw_regkeys;
    runtime::Ref<runtime::CommandButton> cb_registry;
    runtime::Ref<runtime::StaticText> st_component;  // says which component the entries belong to
    runtime::Ref<runtime::DataStore> ids_components;
    int16_t ii_prod_id = 0;
    bool ib_adds_component = false;  // the product has no component: Finish adds one for the entries

private:
    // Why the entry of row al_row, typed or changed here, cannot be kept so: no component; "" when it can.
    std::string fw_component_problem(long al_row) const;
    std::unique_ptr<RowGuard> i_guard;  // an entry's type and data judged as they are left
    std::unique_ptr<RowGuard> i_component_guard;  // an entry left without a component
};

}  // namespace pakomo
