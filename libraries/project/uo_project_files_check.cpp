// The project window's components as Setup will meet them: each component's folder as it comes to
// once its string variables are expanded from what the window holds now (the product's name,
// version and destination folder as typed, the string variables as listed), with the files under
// it. The build judges the same with the same rules.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "authoring/core/pakomo.h"
#include "authoring/project/nv_create_setup.h"
#include "libraries/build/FieldRules.h"
#include "libraries/build/ProductReferences.h"
#include "libraries/project/uo_project_files.h"
#include "libraries/project/w_project.h"
#include "runtime/services/Text.h"
#include "standard/parent_window.h"

namespace pakomo {

using runtime::Value;

namespace {

long number(runtime::DataStore& ds, long row, const char* column) {
    const Value v = ds.getItem(row, column);
    return v.isNull() ? 0 : static_cast<long>(v.toInt());
}

}  // namespace

build::Product uo_project_files::fu_product(bool ab_files) const {
    build::Product p;
    nv_create_setup::str_edited_values typed;
    if (auto* window = dynamic_cast<w_project*>(find_parent_window(*this).get())) {
        typed = window->fw_edited_values();
    } else if (auto* s = app().gnv_create_setup.as<nv_create_setup>().get()) {
        typed.prodname = runtime::trim(s->fnv_get_prodname());
        typed.prodvers = runtime::trim(s->fnv_get_prodvers());
        typed.basepath = runtime::trim(s->fnv_get_stringtable_value("SETUPPATH").toText());
    }
    p.name = typed.prodname;
    p.version = typed.prodvers;
    p.defaultDestination = typed.basepath;
    for (const auto& [name, value] : typed.variables)
        p.variables.push_back({runtime::trim(name), runtime::trim(value)});
    runtime::DataStore& components = *ids_proggrp;
    for (long r = 1; r <= components.rowCount(); ++r)
        p.components.push_back({.id = static_cast<uint32_t>(number(components, r, "id")),
                                .name = runtime::trim(components.getItemString(r, "name")),
                                .destination = runtime::trim(components.getItemString(r, "installpth"))});
    // Of the files only what Setup's paths need: each component's longest file name (the path's
    // last part, as Setup names the file), its cells read in place, since a product may have a
    // hundred thousand files and Save asks for this.
    if (!ab_files) return p;
    std::unordered_map<long, long> component_of;
    for (long g = 1; g <= ids_filegrp->rowCount(); ++g)
        component_of[number(*ids_filegrp, g, "id")] = number(*ids_filegrp, g, "proggrpid");
    const runtime::DataStore& files = *ids_file;
    const int group_column = files.columnNumber("filegrpid"), path_column = files.columnNumber("path");
    std::unordered_map<long, std::string> longest;
    std::string converted;
    long last_group = -1;
    std::string* kept = nullptr;  // the longest name of the last group's component
    for (long f = 1, rows = files.rowCount(); f <= rows; ++f) {
        const Value& group = files.itemRef(f, group_column);
        const long group_id = group.isNull() ? 0 : static_cast<long>(group.toInt());
        if (group_id != last_group || f == 1) {
            last_group = group_id;
            const auto owner = component_of.find(group_id);
            kept = owner == component_of.end() || owner->second == 0 ? nullptr : &longest[owner->second];
        }
        if (!kept) continue;
        const Value& path = files.itemRef(f, path_column);
        if (path.isNull()) continue;
        const std::string* text = std::get_if<std::string>(&path.storage());
        if (!text) text = &(converted = path.toText());
        const std::string_view name = build::installedFileName(*text);
        if (name.size() > kept->size()) *kept = name;
    }
    for (auto& [component, name] : longest)
        p.files.push_back({.componentId = static_cast<uint32_t>(component), .name = std::move(name)});
    return p;
}

std::string uo_project_files::fu_folder_error(const build::Product& a_product, long al_id,
                                              const std::string& as_folder) {
    if (std::string message = field_message(Field::ComponentFolder, as_folder); !message.empty())
        return message;
    build::Product p = a_product;
    for (build::Component& c : p.components)
        if (c.id == static_cast<uint32_t>(al_id)) {
            c.destination = as_folder;
            const std::string why = build::ProductReferences(p).folderWhy(c);
            return why.empty() ? why : field_sentence(Field::ComponentFolder, why);
        }
    return {};
}

std::string uo_project_files::requirement_note(long al_id) const {
    runtime::DataStore& ds = *ids_proggrp;
    // The component and every component below it.
    std::unordered_map<long, std::vector<long>> children;
    for (long r = 1; r <= ds.rowCount(); ++r)
        children[number(ds, r, "proggrpid")].push_back(number(ds, r, "id"));
    std::unordered_set<long> going{al_id};
    for (std::vector<long> next{al_id}; !next.empty();) {
        const long parent = next.back();
        next.pop_back();
        for (long child : children[parent])
            if (going.insert(child).second) next.push_back(child);
    }
    std::unordered_map<long, std::string> name_of;
    for (long r = 1; r <= ds.rowCount(); ++r)
        name_of[number(ds, r, "id")] = runtime::trim(ds.getItemString(r, "name"));
    std::string list;
    size_t count = 0;
    for (long r = 1; r <= ds.rowCount(); ++r) {
        const long required = number(ds, r, "reqprogid");
        if (going.count(number(ds, r, "id")) || !going.count(required)) continue;
        list +=
            "\n\"" + runtime::trim(ds.getItemString(r, "name")) + "\" requires \"" + name_of[required] + "\"";
        ++count;
    }
    if (count == 0) return {};
    return std::string(count == 1 ? "\nThis component will require no component then:"
                                  : "\nThese components will require no component then:") +
           list;
}

}  // namespace pakomo
