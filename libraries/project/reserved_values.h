#pragma once
// The reserved string variables' values in a data window of the layout d_reserved_stringvars, as
// the product being edited has them: its name, version and destination folder as typed, the rest
// as this machine gives them.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "authoring/core/pakomo.h"
#include "authoring/project/nv_create_setup.h"
#include "standard/u_dw_a.h"

namespace pakomo {

inline void fu_show_reserved_values(u_dw_a& adw_dw, nv_create_setup::str_edited_values a_values);

// A product's string variables as a list of the layout d_project_stringtable holds them, the text
// being typed included.
inline std::vector<std::pair<std::string, std::string>> fu_listed_variables(u_dw_a& adw_list) {
    adw_list.acceptText();
    std::vector<std::pair<std::string, std::string>> variables;
    for (long row = 1; row <= adw_list.rowCount(); ++row)
        variables.emplace_back(adw_list.store().getItemString(row, "name"),
                               adw_list.store().getItemString(row, "stringvar_value"));
    return variables;
}

// While it lives, the service expands texts from the values being edited, not the saved product's.
class edited_values_scope {
public:
    explicit edited_values_scope(nv_create_setup::str_edited_values a_values)
        : service_(app().gnv_create_setup.as<nv_create_setup>().get()) {
        if (service_) service_->fnv_set_edited_values(std::move(a_values));
    }
    ~edited_values_scope() {
        if (service_) service_->fnv_set_edited_values(std::nullopt);
    }
    edited_values_scope(const edited_values_scope&) = delete;
    edited_values_scope& operator=(const edited_values_scope&) = delete;

private:
    nv_create_setup* service_;
};

inline void fu_show_reserved_values(u_dw_a& adw_dw, nv_create_setup::str_edited_values a_values) {
    auto* service = app().gnv_create_setup.as<nv_create_setup>().get();
    if (!service) return;
    const edited_values_scope edited(std::move(a_values));
    service->fnv_fill_reserved_stringvar_dw(adw_dw);
}

}  // namespace pakomo
