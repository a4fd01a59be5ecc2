// The project window's component tree: components with their subcomponents and file groups, and
// moving a component or a file group to another place in it.
#include "libraries/project/uo_project_files.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "runtime/services/MessageBox.h"
#include "runtime/services/Text.h"

namespace pakomo {

using runtime::Value;

namespace {

constexpr const char* BoxTitle = "Project";

long id_of(runtime::DataStore& ds, long row) { return static_cast<long>(ds.getItem(row, "id").toInt()); }

// A reference column's value: no value is no component.
long reference(runtime::DataStore& ds, long row, const char* column) {
    const Value v = ds.getItem(row, column);
    return v.isNull() ? 0 : static_cast<long>(v.toInt());
}

}  // namespace

void uo_project_files::select_item(char kind, long al_id) {
    using Nav = runtime::TreeView::Navigation;
    const std::string data = kind + std::to_string(al_id);
    std::function<long(long)> find = [&](long first) -> long {
        for (long h = first; h > 0; h = tv_project->findItem(Nav::Next, h)) {
            runtime::TreeViewItem item;
            if (tv_project->getItem(h, item) == 1 && item.data.toText() == data) return h;
            if (const long below = find(tv_project->findItem(Nav::Child, h)); below > 0) return below;
        }
        return 0;
    };
    if (const long h = find(tv_project->findItem(Nav::Root, 0)); h > 0) tv_project->selectItem(h);
}

void uo_project_files::fu_populate_tree(long al_select_filegrp) {
    tv_project->setRedraw(false);
    tv_project->fu_delete_children(0);
    long select = 0;
    // Each component's file groups and subcomponents in row order, gathered in one pass; a group
    // whose component is not loaded stands at the top level, and so does a component whose parent
    // is not loaded or lies in a loop of parents.
    const long components_count = ids_proggrp->rowCount();
    std::unordered_map<long, long> row_of;
    for (long c = 1; c <= components_count; ++c) row_of.try_emplace(id_of(*ids_proggrp, c), c);
    std::unordered_map<long, std::vector<long>> groups_of, subcomponents_of;
    for (long g = 1; g <= ids_filegrp->rowCount(); ++g) {
        const long owner = reference(*ids_filegrp, g, "proggrpid");
        groups_of[row_of.count(owner) ? owner : 0].push_back(g);
    }
    for (long c = 1; c <= components_count; ++c) {
        const long own = id_of(*ids_proggrp, c);
        long parent = reference(*ids_proggrp, c, "proggrpid");
        // Up through the parents: one that is not loaded, or meeting this one again, places it on top.
        long at = parent;
        for (long steps = 0; at != 0; ++steps) {
            const auto found = row_of.find(at);
            if (found == row_of.end() || at == own || steps > components_count) {
                parent = 0;
                break;
            }
            at = reference(*ids_proggrp, found->second, "proggrpid");
        }
        subcomponents_of[parent].push_back(c);
    }
    // Groups sorted by name, after the subcomponents.
    auto add_groups = [&](long parent, long component) {
        const auto found = groups_of.find(component);
        if (found == groups_of.end()) return;
        std::vector<std::pair<std::string, long>> sorted;
        for (const long g : found->second) sorted.emplace_back(runtime::lower(ids_filegrp->getItemString(g, "name")), g);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [key, g] : sorted) {
            runtime::TreeViewItem item;
            item.label = ids_filegrp->getItemString(g, "name");
            item.pictureIndex = item.selectedPictureIndex = picture_filegrp;
            item.data = Value("g" + std::to_string(id_of(*ids_filegrp, g)));
            const long h = tv_project->fu_insertitemlast(parent, item);
            if (id_of(*ids_filegrp, g) == al_select_filegrp) select = h;
        }
    };
    std::unordered_set<long> placed;
    std::function<void(long, long)> add_components = [&](long parent_handle, long parent_id) {
        const auto found = subcomponents_of.find(parent_id);
        if (found == subcomponents_of.end()) return;
        for (const long c : found->second) {
            if (!placed.insert(c).second) continue;
            const long id = id_of(*ids_proggrp, c);
            runtime::TreeViewItem item;
            item.label = ids_proggrp->getItemString(c, "name");
            item.pictureIndex = item.selectedPictureIndex = picture_component;
            item.data = Value("c" + std::to_string(id));
            const long h = tv_project->fu_insertitemlast(parent_handle, item);
            // A component listed twice under one id gets its children once.
            if (row_of.at(id) == c) {
                add_components(h, id);
                add_groups(h, id);
            }
            tv_project->expandItem(h);
        }
    };
    add_components(0, 0);
    add_groups(0, 0);
    tv_project->setRedraw(true);
    if (select > 0) tv_project->selectItem(select);
    else show_files(0);
}

long uo_project_files::fu_drop_parent(const std::string& as_item, long al_handle) const {
    if (as_item.size() < 2) return -1;
    const bool component = as_item[0] == 'c';
    runtime::TreeViewItem target;
    if (al_handle <= 0 || tv_project->getItem(al_handle, target) != 1) return component ? 0 : -1;
    const std::string data = target.data.toText();
    if (data.size() < 2) return -1;
    long parent = std::stol(data.substr(1));
    if (data[0] == 'g') {
        const long row = filegrp_row(parent);
        parent = row > 0 ? reference(*ids_filegrp, row, "proggrpid") : 0;
        if (parent == 0 || proggrp_row(parent) == 0) return component ? 0 : -1;
    }
    return parent;
}

bool uo_project_files::fu_is_below(long al_id, long al_component) const {
    // Up from the component through its parents, as far as there are components.
    for (long at = al_component, steps = 0; at > 0 && steps <= ids_proggrp->rowCount(); ++steps) {
        if (at == al_id) return true;
        const long row = proggrp_row(at);
        if (row < 1) return false;
        at = reference(*ids_proggrp, row, "proggrpid");
    }
    return false;
}

bool uo_project_files::fu_move_proggrp(long al_id, long al_parent) {
    const long row = proggrp_row(al_id);
    if (row < 1 || al_parent < 0 || (al_parent > 0 && proggrp_row(al_parent) < 1)) return false;
    if (fu_is_below(al_id, al_parent)) {
        runtime::messageBox(BoxTitle,
                            "\"" + runtime::trim(ids_proggrp->getItemString(row, "name")) +
                                "\" cannot be moved under itself or one of its own subcomponents.",
                            runtime::MessageIcon::Exclamation);
        return false;
    }
    if (reference(*ids_proggrp, row, "proggrpid") == al_parent) return false;
    // No requirement is none: the check then also looks at the components that require this one.
    if (ids_proggrp->getItem(row, "reqprogid").isNull()) ids_proggrp->setItem(row, "reqprogid", Value(0));
    if (!inv_proggrp->fnv_is_proggrp_move_ok(al_id, *ids_proggrp).value_or(true)) return false;
    ids_proggrp->setItem(proggrp_row(al_id), "proggrpid", Value(al_parent));
    fu_populate_tree();
    select_item('c', al_id);
    return true;
}

bool uo_project_files::fu_move_filegrp(long al_id, long al_component) {
    const long row = filegrp_row(al_id);
    if (row < 1 || al_component <= 0 || proggrp_row(al_component) < 1) return false;
    if (reference(*ids_filegrp, row, "proggrpid") != al_component)
        ids_filegrp->setItem(row, "proggrpid", Value(al_component));
    fu_populate_tree(al_id);
    return true;
}

}  // namespace pakomo
