#pragma once
// The main frame: the only place that opens sheets. ue_fileopen opens what element 1 of
// g_str_pass.string names ("choose_product": the product chooser, "project": the project
// window), each at most once; the sheet count goes up only for a sheet not open yet and back
// down when the opening fails.
#include <string>

#include "standard/w_mdi.h"

namespace pakomo {

class w_mdi_frame : public w_mdi {
public:
    w_mdi_frame();

    runtime::Ref<runtime::Window> w_choose_product;
    runtime::Ref<runtime::Window> w_project;
    // How the product chooser showed when it last closed (2 maximised, else 0): it opens so again
    // once the project window that replaced it has closed.
    int ii_chooser_state = 0;

private:
    void ue_fileopen();
    void open_sheet(runtime::Ref<runtime::Window>& instance, const std::string& className);
    // Closes the project window when it shows another product than gi_prod_id names; when the
    // user keeps it open, gi_prod_id names its product again.
    void fw_close_other_product();
};

// Registers the program's windows with the runtime's class registry, and their layouts.
void register_windows();

}  // namespace pakomo
