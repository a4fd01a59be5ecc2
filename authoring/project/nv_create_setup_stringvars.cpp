// Expanding string-variable references in a product's texts.
#include "authoring/project/nv_create_setup.h"

#include "authoring/core/nv_message.h"
#include "authoring/core/pakomo.h"
#include "runtime/data/Expression.h"
#include "runtime/services/RegistryFunctions.h"
#include "runtime/services/System.h"
#include "standard/u_dw_a.h"
#include "runtime/services/Text.h"
#include "standard/nv_winapi.h"

namespace pakomo {
namespace {

using runtime::Value;

std::string windows_folder(bool system) {
    std::string buffer(256, ' ');
    nv_winapi& api = nv_winapi::instance();
    if (system)
        api.getsystemdirectorya(buffer, 256);
    else
        api.getwindowsdirectorya(buffer, 256);
    return buffer;
}

// The first row meeting a condition; the texts in it are quoted with quoteForExpression, so that
// an apostrophe or tilde of a name stays a letter.
long find_row(runtime::DataStore& ds, const std::string& condition) {
    // Store::find gives a positive row number on a match; anything else, a miss or an error,
    // becomes 0 so that callers can test with row > 0.
    const long row = ds.find(condition, 1, ds.rowCount());
    return row > 0 ? row : 0;
}

}  // namespace

// A null value yields an empty string and is not scanned at all.
std::string nv_create_setup::fnv_evaluate_string(const Value& as_string) {
    return as_string.isNull() ? std::string() : fnv_evaluate_string(as_string.toText());
}

std::string nv_create_setup::fnv_evaluate_string(const std::string& as_string) {
    std::string result;
    expand_into(as_string, false, result);
    return result;
}

std::string nv_create_setup::fnv_evaluate_string_as_setup(const std::string& as_string) {
    std::string result;
    expand_into(as_string, true, result);
    return result;
}

void nv_create_setup::expand_into(std::string_view as_text, bool ab_as_setup, std::string& as_out) {
    if (ab_as_setup)
        expand_as_setup_into(as_text, as_out);
    else
        expand_plain_into(as_text, as_out);
}

// Scans one character at a time: a reference is replaced by its value expanded in turn, and
// anything that does not resolve is copied unchanged. For example, with X = "1", "a^X^b" gives
// "a1b", and with X unset it stays "a^X^b".
void nv_create_setup::expand_plain_into(std::string_view as_text, std::string& as_out) {
    const std::size_t length = as_text.size();
    for (std::size_t i = 0; i < length; ++i) {
        // Checked before each character, so the output can pass the limit only by the last value
        // appended; after that the remaining input goes out as it is.
        if (as_out.size() > max_expanded_length) {
            as_out.append(as_text.substr(i));
            return;
        }
        const char c = as_text[i];
        bool matched = false;
        if (c == '^') {
            const std::size_t p = as_text.find('^', i + 1);
            // A name needs at least one character, so "^^" is copied as two literal carets.
            if (p != std::string_view::npos && p > i + 1) {
                // Names are upper-cased before the stack check and the lookup, so ^x^ and ^X^ name
                // the same variable.
                const std::string name = runtime::upper(std::string(as_text.substr(i + 1, p - i - 1)));
                if (fnv_evaluate_string_check_circular_reference(Value(name))) {
                    as_out += "<Circular reference!>";
                    matched = true;
                    // The loop's ++i then moves past the closing '^'.
                    i = p;
                } else {
                    const Value value = fnv_get_stringtable_value(name);
                    // A null or empty value leaves the reference unmatched: only its opening '^'
                    // is copied here and the scan goes on from the next character, so its closing
                    // '^' can open another reference.
                    if (!value.isNull() && !value.toText().empty()) {
                        evaluate_nested(name, value.toText(), false, as_out);
                        matched = true;
                        i = p;
                    }
                }
            }
        }
        if (!matched) as_out += c;
    }
}

// Scanned as Setup scans, and cut off where Setup cuts off.
void nv_create_setup::expand_as_setup_into(std::string_view as_text, std::string& as_out) {
    // Unlike the plain scan, every pair of carets is consumed: text before the first '^' is
    // copied, and a '^' with no partner is dropped while the text after it is kept.
    std::string_view rest = as_text;
    while (true) {
        if (as_out.size() > max_expanded_length) {
            as_out.append(rest);
            return;
        }
        const std::size_t open = rest.find('^');
        if (open == std::string_view::npos) {
            as_out.append(rest);
            return;
        }
        as_out.append(rest.substr(0, open));
        const std::size_t close = rest.find('^', open + 1);
        if (close == std::string_view::npos) {
            as_out.append(rest.substr(open + 1));
            return;
        }
        const std::string name(rest.substr(open + 1, close - open - 1));
        Value value;
        // The prefix test is case-sensitive, so only "PATH_..." tries a component folder first. A
        // component that is missing or has an empty folder falls back to the product's own
        // variables, without components.
        if (name.starts_with(is_prefix_proggrp_stringtable)) value = stringtable_value(name, true);
        if (value.isNull() || value.toText().empty()) value = stringtable_value(name, false);
        const std::string text = value.isNull() ? std::string() : value.toText();
        // Here an empty value keeps the reference whole, and the circular check comes only after
        // the lookup, the reverse of the plain scan.
        if (text.empty())
            as_out += stringvar_delimiter + name + stringvar_delimiter;
        else if (fnv_evaluate_string_check_circular_reference(Value(runtime::upper(name))))
            as_out += "<Circular reference!>";
        else
            evaluate_nested(runtime::upper(name), text, true, as_out);
        rest = rest.substr(close + 1);
    }
}

// Uses is_evaluated_strings as a stack whose depth is ii_evaluated_strings_index. The vector only
// grows, and entries above the depth are stale but ignored. For example, with A = "^B^" and B =
// "^A^", expanding ^A^ pushes A, then B, then meets A on the stack and writes the circular marker.
void nv_create_setup::evaluate_nested(const std::string& as_name, const std::string& as_value, bool ab_as_setup,
                                      std::string& as_out) {
    ++ii_evaluated_strings_index;
    if (is_evaluated_strings.size() < static_cast<std::size_t>(ii_evaluated_strings_index))
        is_evaluated_strings.resize(static_cast<std::size_t>(ii_evaluated_strings_index));
    is_evaluated_strings[static_cast<std::size_t>(ii_evaluated_strings_index - 1)] = as_name;
    expand_into(as_value, ab_as_setup, as_out);
    --ii_evaluated_strings_index;
}

// The public lookup includes component folders.
Value nv_create_setup::fnv_get_stringtable_value(const std::string& as_variable) {
    return stringtable_value(as_variable, true);
}

Value nv_create_setup::stringtable_value(const std::string& as_name, bool ab_components) {
    // The name is upper-cased once, so reserved names, PATH_ names and the held rows are all
    // matched in upper case.
    const std::string name = runtime::upper(as_name);
    // The cases follow the order of is_reserved_stringtable_names, so reserved names win over a
    // product's own variables and components.
    switch (fnv_check_reserved_stringtable_names(Value(name))) {
    case 1: return Value(i_edited ? i_edited->prodname : fnv_get_prodname());
    case 2: return Value(i_edited ? i_edited->prodvers : fnv_get_prodvers());
    case 3: return Value(windows_folder(false));
    case 4: return Value(windows_folder(true));
    // The first character of the Windows folder, the drive letter.
    case 5: return Value(windows_folder(false).substr(0, 1));
    case 6:
        if (i_edited) return Value(i_edited->basepath);
        // The destination folder is read from the first PRODUCT row; with no row it is empty.
        return ids_product_stringtable->rowCount() >= 1 ? ids_product_stringtable->getItem(1, "basepath")
                                                         : Value(std::string());
    case 7:
        return Value(runtime::registry::getString("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion",
                                                  "ProgramFilesDir")
                         .value_or(std::string()));
    default: break;
    }
    if (ab_components && name.starts_with(is_prefix_proggrp_stringtable)) {
        const std::string rest = name.substr(is_prefix_proggrp_stringtable.size());
        // While a window's values are set, only its own component list is searched, never the held
        // rows. A miss falls through to the variables.
        if (i_edited) {
            // The edited product's components, an unsaved one included; without one of that name
            // its variables may still bear it.
            for (const auto& [component, folder] : i_edited->components)
                if (runtime::upper(runtime::trim(component)) == rest) return Value(folder);
        } else if (const long row = find_row(*ids_proggrp_stringtable, "upper(name) = " + runtime::quoteForExpression(rest));
                   row > 0) {
            return ids_proggrp_stringtable->getItem(row, "installpth");
        }
    }
    // Edited values replace the held variables completely: a name not listed there is empty.
    if (i_edited) {
        for (const auto& [variable, value] : i_edited->variables)
            if (runtime::upper(runtime::trim(variable)) == name) return Value(value);
        return Value(std::string());
    }
    // The condition compares the stored name as it is, so only a row whose name is stored in upper
    // case matches.
    if (const long row = find_row(*ids_stringtable, "name = " + runtime::quoteForExpression(name)); row > 0)
        return ids_stringtable->getItem(row, "value");
    return Value(std::string());
}

// Returns the 1-based position in the reserved list, or 0 for null or an unknown name. The match
// is case-exact, so for example "WINDOWSDRIVE" gives 5 and "windowsdrive" gives 0.
int16_t nv_create_setup::fnv_check_reserved_stringtable_names(const Value& as_string) const {
    if (as_string.isNull()) return 0;
    const std::string text = as_string.toText();
    for (std::size_t k = 0; k < is_reserved_stringtable_names.size(); ++k)
        if (is_reserved_stringtable_names[k] == text) return static_cast<int16_t>(k + 1);
    return 0;
}

bool nv_create_setup::fnv_evaluate_string_check_circular_reference(const Value& as_string) const {
    if (as_string.isNull()) return false;
    const std::string text = as_string.toText();
    // Only entries below the current depth count as being evaluated.
    for (int16_t k = 0; k < ii_evaluated_strings_index; ++k)
        if (is_evaluated_strings[static_cast<std::size_t>(k)] == text) return true;
    return false;
}

}  // namespace pakomo

namespace pakomo {

// Rows are appended in this order: the product's own variables, the reserved names, then one PATH_
// variable per component. The sort at the end orders them by the store's sort criteria.
void nv_create_setup::fnv_fill_stringvar_ds(runtime::DataStore& ads_ds) {
    auto append = [&ads_ds](const Value& name, const Value& value) {
        const long row = ads_ds.insertRow(0);
        ads_ds.setItem(row, "name", name);
        ads_ds.setItem(row, "value", value);
    };
    // The product being edited in the opener's window, as it is listed there, else the rows held.
    if (i_edited) {
        // Blank names are skipped and the others are trimmed, as the editing window shows them.
        for (const auto& [name, value] : i_edited->variables)
            if (!runtime::trim(name).empty()) append(Value(runtime::trim(name)), Value(value));
    } else {
        for (long row = 1; row <= ids_stringtable->rowCount(); ++row)
            append(ids_stringtable->getItem(row, "name"), ids_stringtable->getItem(row, "value"));
    }
    // Values go in raw, with their references left unexpanded.
    for (const std::string& name : is_reserved_stringtable_names) append(Value(name), fnv_get_stringtable_value(name));
    std::vector<std::string> components;
    if (i_edited) {
        for (const auto& component : i_edited->components) components.push_back(runtime::trim(component.first));
    } else {
        for (long row = 1; row <= ids_proggrp_stringtable->rowCount(); ++row)
            components.push_back(ids_proggrp_stringtable->getItem(row, "name").toText());
    }
    for (const std::string& component : components) {
        const std::string name = is_prefix_proggrp_stringtable + runtime::upper(component);
        append(Value(name), fnv_get_stringtable_value(name));
    }
    ads_ds.sort();
}

void nv_create_setup::fnv_fill_reserved_stringvar_dw(u_dw_a& adw_dw) {
    // Redraw stays off while the text objects are modified and is restored afterwards.
    adw_dw.fu_set_redraw(false);
    for (const std::string& name : is_reserved_stringtable_names)
        adw_dw.modify("t_" + name + ".Text = " + runtime::quoteForExpression(fnv_get_stringtable_value(name).toText()));
    adw_dw.fu_restore_redraw();
}

// Makes a typed name unique: while it equals a reserved name (case-exact) or another row's trimmed
// name, an underscore is put in front. For example, "NAME" with another NAME row becomes "_NAME".
void nv_create_setup::fnv_check_duplicate_stringtable_names(u_dw_a& adw_dw, long row, const Value& data) {
    if (data.isNull()) return;
    const std::string start = runtime::trim(data.toText());
    std::string candidate = start;
    for (;;) {
        bool clash = fnv_check_reserved_stringtable_names(Value(candidate)) > 0;
        for (long r = 1; !clash && r <= adw_dw.rowCount(); ++r)
            if (r != row && runtime::trim(adw_dw.store().getItem(r, "name").toText()) == candidate) clash = true;
        if (!clash) break;
        // A 32-character candidate first loses its last character, so the added prefix keeps it at
        // 32.
        if (candidate.size() == 32) candidate.pop_back();
        // Once the candidate has become nothing but underscores, message 5 is shown and the name
        // is replaced by digits made from the date, the time and the CPU milliseconds, and is then
        // prefixed as before.
        if (candidate == std::string(31, '_')) {
            app().gnv_message->fnv_display_message(5, app().g_str_pass.app_name);
            const runtime::DateTime when = runtime::now();
            candidate = runtime::formatDate(when, "ddmmyyyy") + runtime::formatTime(when, "hhmmssff") +
                        std::to_string(runtime::cpuMilliseconds());
        }
        candidate = "_" + candidate;
    }
    // The edit text is set only when the name had to change.
    if (candidate != start) adw_dw.setText(candidate);
}

}  // namespace pakomo
