#pragma once
// The reserved string variables' values in a data window of the layout d_reserved_stringvars, as
// the product being edited has them: its name, version and destination folder as typed, the rest
// as this machine gives them.
#include <optional>
#include <utility>

#include "authoring/core/pakomo.h"
#include "authoring/project/nv_create_setup.h"
#include "standard/u_dw_a.h"

namespace pakomo {

inline void fu_show_reserved_values(u_dw_a& adw_dw, nv_create_setup::str_edited_values a_values) {
    auto* service = app().gnv_create_setup.as<nv_create_setup>().get();
    if (!service) return;
    service->fnv_set_edited_values(std::move(a_values));
    service->fnv_fill_reserved_stringvar_dw(adw_dw);
    service->fnv_set_edited_values(std::nullopt);
}

}  // namespace pakomo
