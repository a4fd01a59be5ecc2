#pragma once
// The product wizard's string-variable page: a window inside the wizard's window listing the
// product's string variables (name and value), added and deleted through the string-table
// context menu, checked and saved with the wizard's other pages; below them the reserved variables
// with their values.
#include <cstdint>
#include <memory>

#include "authoring/project/nv_create_setup.h"
#include "libraries/project/RowGuard.h"
#include "runtime/ui/Controls.h"
#include "standard/u_dw_a.h"
#include "standard/u_dw_create_setup_a.h"
#include "standard/w_dw_a.h"

namespace pakomo {

class w_stringtable_wizard : public w_dw_a {
public:
    w_stringtable_wizard();

    // Reads product ai_prod_id's variables (none for a new product); false when they cannot be read.
    bool fw_load(int16_t ai_prod_id);
    // Names present, in capitals, neither reserved nor used twice; false with a message.
    bool fw_validate() override;
    // Writes the variables as product ai_prod_id's, without committing; false when refused.
    bool fw_save(int16_t ai_prod_id);
    void fw_saved();
    // Shows the reserved variables' values for the product's name, version and folder as typed.
    void fw_show_reserved(const nv_create_setup::str_edited_values& a_values);

    runtime::Ref<runtime::StaticText> st_strings;  // the list's label, with its access key
    runtime::Ref<u_dw_create_setup_a> dw_strings;
    runtime::Ref<u_dw_a> dw_reserved;

private:
    std::unique_ptr<RowGuard> i_guard;  // a variable left without a name is refused
};

}  // namespace pakomo
