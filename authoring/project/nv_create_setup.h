#pragma once
// The project service (gnv_create_setup): the product catalogue shared with the chooser, the rows
// of the current product (its PRODUCT row, components and string variables), the full product
// name, deleting and renaming a product, its built state and its test run.
//
// The three row sets of the current product are one-line descendants of u_ds_create_setup_a and
// are used only here, so they are declared in this file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "authoring/core/nv_a.h"
#include "authoring/core/u_ds_all_products.h"
#include "authoring/core/u_ds_create_setup_a.h"

namespace runtime {
class DataWindow;
}

namespace pakomo {
class u_dw_a;
}

namespace pakomo {

class u_ds_product_stringtable : public u_ds_create_setup_a {
public:
    u_ds_product_stringtable() : u_ds_create_setup_a("u_ds_product_stringtable") { setDataObject("d_product_stringtable"); }
};

class u_ds_proggrp_stringtable : public u_ds_create_setup_a {
public:
    u_ds_proggrp_stringtable() : u_ds_create_setup_a("u_ds_proggrp_stringtable") { setDataObject("d_proggrp_stringtable"); }
};

class u_ds_stringtable_z : public u_ds_create_setup_a {
public:
    u_ds_stringtable_z() : u_ds_create_setup_a("u_ds_stringtable_z") { setDataObject("d_stringtabel_z"); }
};

class nv_create_setup : public nv_a {
public:
    nv_create_setup();
    ~nv_create_setup() override;

    const std::string stringvar_delimiter = "^";

    runtime::Ref<u_ds_all_products> ids_all_products;
    runtime::Ref<u_ds_stringtable_z> ids_stringtable;
    runtime::Ref<u_ds_proggrp_stringtable> ids_proggrp_stringtable;
    runtime::Ref<u_ds_product_stringtable> ids_product_stringtable;

    // The catalogue.
    long fnv_retrieve_all_products();
    bool fnv_share_all_products(runtime::DataStore& ads_ds);
    int16_t fnv_update_all_products();
    int16_t fnv_insert_product();

    // The current product.
    long fnv_retrieve_product_stringtable(int16_t ai_prod_id);
    long fnv_retrieve_proggrp_stringtable(int16_t ai_prod_id);
    long fnv_retrieve_stringtable(int16_t ai_prod_id);
    std::string fnv_get_prodname();
    std::string fnv_get_prodvers();
    std::string fnv_get_label();
    std::string fnv_get_trimmed(const std::string& as_str1, const std::string& as_str2, const std::string& as_str3);
    std::string fnv_get_fullprodname();

    // A reference to a string variable, as it is pasted into texts.
    std::string fnv_make_stringvar_string(const std::string& as_name) const {
        return stringvar_delimiter + as_name + stringvar_delimiter;
    }

    // Deleting and renaming.
    bool fnv_delete_product(runtime::Value ai_prod_id);
    void fnv_prodname_changed(runtime::DataStore& ads_ds);

    // Built state and test run.
    void fnv_set_compiled(runtime::Value ab_compiled);
    bool fnv_get_compiled();
    std::string fnv_get_setup_filename();
    void fnv_test_product(int16_t ai_prod_id);

    // String variables: "^NAME^" references expanded, reserved and component path variables
    // included, circular references marked.
    const std::vector<std::string> is_reserved_stringtable_names = {
        "PRODUCTNAME", "PRODUCTVERSION", "WINDOWSDIR", "WINDOWSSYSTEMDIR", "WINDOWSDRIVE", "SETUPPATH", "PROGRAMFILESDIR"};
    const std::string is_prefix_proggrp_stringtable = "PATH_";
    std::string fnv_evaluate_string(const runtime::Value& as_string);
    std::string fnv_evaluate_string(const std::string& as_string);
    // The text as Setup will show it, for the previews: the same values, scanned as Setup scans
    // (an unresolved reference is kept whole, a lone "^" is dropped, only an upper-case PATH_
    // names a component's folder, and a component without one leaves the name to the variables).
    std::string fnv_evaluate_string_as_setup(const std::string& as_string);
    // Hostile products can nest references so that a text doubles at every level: past this
    // length the rest is appended unexpanded, as Setup does, so a preview can neither hang nor
    // exhaust the program.
    static constexpr std::size_t max_expanded_length = std::size_t{1} << 20;
    // The raw value; null when a stored value is null.
    runtime::Value fnv_get_stringtable_value(const std::string& as_variable);
    int16_t fnv_check_reserved_stringtable_names(const runtime::Value& as_string) const;
    bool fnv_evaluate_string_check_circular_reference(const runtime::Value& as_string) const;

    // What the window that edits a product lists and expands in place of the rows the service
    // holds (which may be another product's, the one the chooser shows): its name, version and
    // destination folder as typed, its own string variables and its components as listed there.
    struct str_edited_values {
        std::string prodname, prodvers, basepath;
        std::vector<std::pair<std::string, std::string>> variables;   // name, value
        std::vector<std::pair<std::string, std::string>> components;  // name, destination folder
    };
    // Set while a preview or the string-constant picker of that window shows; nullopt: the rows
    // the service holds again.
    void fnv_set_edited_values(std::optional<str_edited_values> values) { i_edited = std::move(values); }

    // Lists of string variables: the picker's list, the reserved values shown in a page's text
    // objects, and a typed name kept unique and clear of the reserved names.
    void fnv_fill_stringvar_ds(runtime::DataStore& ads_ds);
    void fnv_fill_reserved_stringvar_dw(u_dw_a& adw_dw);
    void fnv_check_duplicate_stringtable_names(u_dw_a& adw_dw, long row, const runtime::Value& data);

    // Preview zoom: whether the control's page layout must be reduced to fit the control, the
    // zoom that makes it fit, the reduced size and a title suffix telling the reduction.
    bool fnv_get_zoom_args(const runtime::DataWindow& adw_dw, int16_t& ai_dw_w, int16_t& ai_dw_h, int16_t& ai_zoom,
                           std::string& as_title);

private:
    std::optional<str_edited_values> i_edited;
    std::vector<std::string> is_evaluated_strings;
    int16_t ii_evaluated_strings_index = 0;

    // The raw value of a reserved name or a product's own variable; a component's folder only
    // when ab_components.
    runtime::Value stringtable_value(const std::string& as_name, bool ab_components);
    // The text expanded onto as_out by the one scan or the other.
    void expand_into(std::string_view as_text, bool ab_as_setup, std::string& as_out);
    void expand_plain_into(std::string_view as_text, std::string& as_out);
    void expand_as_setup_into(std::string_view as_text, std::string& as_out);
    // A value expanded with its name on the evaluation stack.
    void evaluate_nested(const std::string& as_name, const std::string& as_value, bool ab_as_setup,
                         std::string& as_out);
    void ue_start_edit();
    void ue_end_edit();
    std::string product_text(const char* column);
};

// Registers the project service's classes with the runtime's class registry.
void register_project();

}  // namespace pakomo
