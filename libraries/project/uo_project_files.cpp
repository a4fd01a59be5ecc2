#include "libraries/project/uo_project_files.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QAbstractItemDelegate>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "authoring/core/nv_registry_create_setup.h"
#include "authoring/core/pakomo.h"
#include "authoring/project/nv_create_setup.h"
#include "libraries/build/FieldRules.h"
#include "libraries/build/ProductReferences.h"
#include "libraries/project/NameCheck.h"
#include "libraries/project/w_proggrp_properties.h"
#include "libraries/project/w_project.h"
#include "runtime/services/MessageBox.h"
#include "runtime/services/Text.h"
#include "runtime/ui/Units.h"
#include "runtime/ui/WidestText.h"
#include "standard/parent_window.h"
#include "standard/str_listviewsort.h"

namespace pakomo {

using runtime::Args;
using runtime::Value;

namespace {

constexpr const char* BoxTitle = "Project";

runtime::Ref<u_ds_create_setup_a> rows_of(const char* layout) {
    auto ds = runtime::create<u_ds_create_setup_a>();
    ds->setDataObject(layout);
    return ds;
}

long id_of(runtime::DataStore& ds, long row) { return static_cast<long>(ds.getItem(row, "id").toInt()); }

// A reference column's value: no value is no component.
long reference(runtime::DataStore& ds, long row, const char* column) {
    const Value v = ds.getItem(row, column);
    return v.isNull() ? 0 : static_cast<long>(v.toInt());
}

}  // namespace

uo_project_files::uo_project_files(std::string className) : uo_project_pane(std::move(className)) {
    // The heading leads to the tree, the label beside it to the file list.
    fu_set_heading("Compo&nents and files");
    st_heading->resize(1100, 84);
    fu_position_set_flags(*st_heading, 0);
    tv_project = addControl<u_tv_a>("tv_project");
    tv_project->move(margin, content_top);
    tv_project->resize(1100, 840);
    tv_project->addPicture("Custom050!");  // picture 2: a file group
    st_files = addControl<runtime::StaticText>("st_files");
    st_files->move(margin + 1140, 36);
    st_files->resize(1400, 72);
    st_files->setText("F&iles of the file group:");
    lv_files = addControl<u_lv_fileview_a>("lv_files");
    lv_files->move(margin + 1140, content_top);
    lv_files->resize(2460, 760);
    // Name, size and modified as wide as the user left them.
    std::vector<int16_t> widths{1096, 256, 528};
    if (app().gnv_registry) app().gnv_registry->fnv_get_positions_fileview(widths);
    ii_widths = widths;
    lv_files->fu_set_columns(widths[0], widths[1], widths[2]);
    if (auto* tree = lv_files->tree()) tree->header()->setStretchLastSection(false);
    lv_files->setPathColumn(1);  // a path too long keeps its drive and its file's name
    cb_properties = addControl<runtime::CommandButton>("cb_properties");
    cb_properties->move(margin, content_top + 740);
    cb_properties->resize(600, 100);
    cb_properties->setText("Pr&operties...");
    cb_properties->setEnabled(false);
    cb_duplicates = addControl<runtime::CommandButton>("cb_duplicates");
    cb_duplicates->move(margin + 1140 + 2460 - 600, content_top + 740);
    cb_duplicates->resize(600, 100);
    cb_duplicates->setText("&Duplicate files...");
    st_info = addControl<runtime::StaticText>("st_info");
    st_info->move(margin + 1140, content_top + 758);
    st_info->resize(2460 - 640, 64);
    // The tree keeps its width; the file list takes what the pane gains.
    fu_position_set_flags(*tv_project, align_vresize);
    fu_position_set_height_marge(*tv_project, content_top + margin + 130);
    fu_position_set_bottom_marge(*cb_properties, margin);
    fu_position_set_flags(*lv_files, align_resize);
    fu_position_set_width_marge(*lv_files, 2 * margin + 1140);
    fu_position_set_height_marge(*lv_files, content_top + margin + 130);
    fu_position_set_right_marge(*cb_duplicates, margin);
    fu_position_set_bottom_marge(*cb_duplicates, margin);
    fu_position_set_flags(*st_info, align_hresize);
    fu_position_set_width_marge(*st_info, 2 * margin + 1140 + 640);
    fu_position_set_bottom_marge(*st_info, margin + 18);

    ids_proggrp = rows_of("d_project_proggrps");
    ids_regkeys = rows_of("d_regkeys");
    ids_filegrp = rows_of("d_filegrps");
    ids_file = rows_of("d_files");
    inv_filegrp = runtime::create<nv_filegrp>();
    inv_filegrp->fnv_init(*ids_file, *ids_filegrp);
    inv_proggrp = runtime::create<nv_proggrp>();
    lv_files->inv_filegrp = runtime::Ref<nv_a>(inv_filegrp.get());

    tv_project->on("selectionchanged", [this](Args a) {
        long id = 0;
        const int level = a.size() > 1 ? fu_selected(id) : 0;
        show_files(level == 2 ? id : 0);
        cb_properties->setEnabled(level == 1);
        return Value();
    });
    tv_project->setEditLabels(true);
    tv_project->on("endlabeledit", [this](Args a) {
        return Value(a.size() > 1 ? label_edited(a[0].toInt(), a[1].toText()) : 1);
    });
    on("ue_edit_label_again", [this](Args a) {
        if (a.size() > 1) tv_project->editLabel(a[0].toInt(), a[1].toText());
        return Value();
    });
    tv_project->on("doubleclicked", [this](Args) {
        long id = 0;
        if (fu_selected(id) == 1) fu_component_properties(id);
        return Value();
    });
    cb_duplicates->on("clicked", [this](Args) {
        fu_find_duplicates();
        return Value();
    });
    cb_properties->on("clicked", [this](Args) {
        long id = 0;
        if (fu_selected(id) == 1) fu_component_properties(id);
        return Value();
    });
    tv_project->on("rightclicked", [this](Args a) {
        // Beside the items the menu is the whole tree's: a new component or a pasted one goes
        // to the top level.
        const long h = a.empty() ? 0 : static_cast<long>(a[0].toInt());
        if (h > 0) tv_project->selectItem(h);
        else tv_project->tree()->setCurrentItem(nullptr);
        fu_show_popup("m_popup_project");
        return Value();
    });
    // Components and file groups move by dragging them onto a component (a component also beside
    // the items, to the top level), the move made once the drag has ended; files dropped on a file
    // group move to it.
    tv_project->setDragAuto(true);
    tv_project->setDropTarget(true);
    tv_project->on("begindrag", [this](Args a) {
        runtime::TreeViewItem item;
        is_drag_item = !a.empty() && tv_project->getItem(a[0].toInt(), item) == 1 ? item.data.toText() : std::string();
        return Value(is_drag_item.size() < 2 ? 1 : 0);
    });
    // Where the item would not move (its own place, under itself) the pointer says no drop.
    tv_project->on("dragwithin", [this](Args a) {
        if (a.size() < 2) return Value(1);
        if (a[0].toInt() == lv_files->handle()) return Value(fu_drop_target(a[1].toInt()) ? 0 : 1);
        if (a[0].toInt() != tv_project->handle() || is_drag_item.size() < 2) return Value(1);
        const long parent = fu_drop_parent(is_drag_item, static_cast<long>(a[1].toInt()));
        const long id = std::stol(is_drag_item.substr(1));
        const bool component = is_drag_item[0] == 'c';
        const long row = component ? proggrp_row(id) : filegrp_row(id);
        if (parent < 0 || row < 1) return Value(1);
        if (reference(component ? *ids_proggrp : *ids_filegrp, row, "proggrpid") == parent) return Value(1);
        return Value(component && fu_is_below(id, parent) ? 1 : 0);
    });
    tv_project->on("dragdrop", [this](Args a) {
        if (a.size() < 2) return Value();
        if (a[0].toInt() == lv_files->handle()) {
            fu_move_files(a[1].toInt());
            return Value();
        }
        if (a[0].toInt() != tv_project->handle()) return Value();
        const long parent = fu_drop_parent(is_drag_item, static_cast<long>(a[1].toInt()));
        if (parent >= 0) post("ue_move_item", {Value(is_drag_item), Value(parent)});
        is_drag_item.clear();
        return Value();
    });
    on("ue_move_item", [this](Args a) {
        if (a.size() < 2) return Value();
        const std::string data = a[0].toText();
        const long id = std::stol(data.substr(1));
        if (data[0] == 'c') fu_move_proggrp(id, static_cast<long>(a[1].toInt()));
        else fu_move_filegrp(id, static_cast<long>(a[1].toInt()));
        return Value();
    });
    lv_files->on("rightclicked", [this](Args) {
        long id = 0;
        if (fu_selected(id) == 2) fu_show_popup("m_popup_file");
        return Value();
    });
    // Del does what the menus' Delete does, with its question.
    tv_project->on("key", [this](Args a) {
        if (a.empty() || a[0].toInt() != runtime::virtualKeyOf(Qt::Key_Delete)) return Value(0);
        fu_popup("ue_popup_delete");
        return Value(1);
    });
    lv_files->on("key", [this](Args a) {
        if (a.empty() || a[0].toInt() != runtime::virtualKeyOf(Qt::Key_Delete)) return Value(0);
        fu_popup("ue_popup_delete_file");
        return Value(1);
    });
    // An item that leaves the list takes its file's row with it; a list emptied to be filled
    // again does not.
    lv_files->on("deleteitem", [this](Args a) {
        if (ib_refilling || a.empty()) return Value();
        runtime::ListViewItem item;
        if (lv_files->getItem(static_cast<int>(a[0].toInt()), item) == 1)
            if (const str_listviewsort* r = item.data.toRecord<str_listviewsort>(); r && is_readme(r->l_id))
                ib_readme_deleted = true;
        lv_files->fu_delete_item(static_cast<int16_t>(a[0].toInt()));
        return Value();
    });
    // A rename that ran into a duplicate may have had the dialog delete files, this one among them:
    // the list shows the group's files again once the edit has ended.
    // The ancestor's answer stands: a path it refused keeps the item's label.
    lv_files->on("endlabeledit", [this, ancestor = lv_files->handler("endlabeledit")](Args a) {
        const Value refused = ancestor(a);
        if (lv_files->ib_update_view) post("ue_update_view");
        return refused;
    });
    on("ue_update_view", [this](Args) {
        long id = 0;
        show_files(fu_selected(id) == 2 ? id : 0);
        return Value();
    });
    lv_files->on("selectionchanged", [this](Args) {
        inv_filegrp->fnv_show_file_info(*lv_files, *st_info);
        return Value();
    });
    // The columns follow the list's width, which follows the pane's.
    extend("resize", [this](Args) {
        fu_fit_columns();
        return Value();
    });
    on("destructor", [this, widths](Args) {
        // Only widths the user changed are written: units and pixels do not convert back exactly,
        // and the fit's own widths are the list's, not the user's.
        std::vector<int16_t> now = widths;
        for (size_t c = 0; c < 3 && lv_files; ++c) {
            const int px = lv_files->tree()->columnWidth(static_cast<int>(c));
            const int set = ii_fitted.size() > c ? ii_fitted[c] : runtime::units::toPixelsX(widths[c]);
            if (px != set)
                now[c] = static_cast<int16_t>(runtime::units::toUnitsX(px));
        }
        if (app().gnv_registry && now != widths) app().gnv_registry->fnv_set_positions_fileview(now);
        for (auto* ds : {&ids_proggrp, &ids_regkeys, &ids_filegrp, &ids_file})
            if (*ds) runtime::destroy(*ds);
        if (inv_filegrp) runtime::destroy(inv_filegrp);
        if (inv_proggrp) runtime::destroy(inv_proggrp);
        return Value();
    });
}

uo_project_files::~uo_project_files() = default;

bool uo_project_files::fu_load(int16_t ai_prod_id) {
    ii_prod_id = ai_prod_id;
    inv_filegrp->fnv_init(*ids_file, *ids_filegrp, ai_prod_id);
    std::vector<Value> args{Value(ai_prod_id)};
    fu_forget_regkeys();
    for (auto* ds : {&ids_proggrp, &ids_filegrp, &ids_file}) {
        if ((*ds)->retrieve(args) < 0) {
            runtime::messageBox(BoxTitle, "The product's components and files cannot be read: " + (*ds)->lastError(),
                                runtime::MessageIcon::StopSign);
            return false;
        }
    }
    il_cut_filegrp = il_cut_proggrp = 0;
    ib_readme_deleted = false;
    fu_populate_tree();
    return true;
}

u_ds_create_setup_a* uo_project_files::fu_regkeys() {
    if (!ib_regkeys_read) {
        const Value arg(ii_prod_id);
        if (ids_regkeys->retrieve({&arg, 1}) < 0) {
            runtime::messageBox(BoxTitle, "The product's registry entries cannot be read: " + ids_regkeys->lastError(),
                                runtime::MessageIcon::StopSign);
            return nullptr;
        }
        ib_regkeys_read = true;
    }
    return ids_regkeys.get();
}

void uo_project_files::fu_forget_regkeys() {
    ids_regkeys->reset();
    ib_regkeys_read = false;
}

bool uo_project_files::fu_is_modified() const {
    for (auto* ds : {&ids_proggrp, &ids_regkeys, &ids_filegrp, &ids_file})
        if ((*ds)->modifiedCount() + (*ds)->deletedCount() > 0) return true;
    return false;
}

// Names and requirements are checked before anything is written: Setup shows a component's
// name and makes its folder variable of it, and a requirement must not point into the component.
namespace {

// A row set's rows looked up by folded name (the first two rows of each, in row order) and by id
// (the first row of each), built in one pass: checking every row then compares no pairs.
class RowIndex {
public:
    // `scope` names the column whose value must match too ("" for none).
    RowIndex(runtime::DataStore& ds, const char* scope) : scope_(scope) {
        const long rows = ds.rowCount();
        names_.reserve(static_cast<size_t>(rows));
        ids_.reserve(static_cast<size_t>(rows));
        for (long r = 1; r <= rows; ++r) {
            auto [at, added] =
                names_.try_emplace(key(ds, r, runtime::trim(ds.getItemString(r, "name"))), r, 0);
            if (!added && at->second.second == 0) at->second.second = r;
            ids_.try_emplace(id_of(ds, r), r);
        }
    }
    // The first row but `self` whose name folds as `name` does (in the same scope as `self`), or 0.
    long namesake(runtime::DataStore& ds, long self, const std::string& name) const {
        const auto at = names_.find(key(ds, self, name));
        if (at == names_.end()) return 0;
        return at->second.first != self ? at->second.first : at->second.second;
    }
    long row_of(long id) const {
        const auto at = ids_.find(id);
        return at == ids_.end() ? 0 : at->second;
    }

private:
    std::string key(runtime::DataStore& ds, long row, const std::string& name) const {
        std::string k = runtime::lower(name);
        if (*scope_) k += '\n' + std::to_string(reference(ds, row, scope_));
        return k;
    }
    const char* scope_;
    std::unordered_map<std::string, std::pair<long, long>> names_;
    std::unordered_map<long, long> ids_;
};

std::string component_error(runtime::DataStore& ads, long al_row, const std::string& as_name,
                            long al_required, const RowIndex& index) {
    const std::string name = runtime::trim(as_name);
    if (std::string error = NameCheck::error(NameKind::Component, name); !error.empty()) return error;
    // Setup finds a component's folder variable by its name without regard to case.
    if (const long other = index.namesake(ads, al_row, name))
        return "The field \"Name\": another component is called \"" +
               runtime::trim(ads.getItemString(other, "name")) +
               "\" already. Give each component a name of its own.";
    if (al_required == 0) return "";
    const long own = id_of(ads, al_row);
    if (al_required == own) return "The field \"Required component\": a component cannot require itself.";
    // Up from the required component through its parents: meeting this one makes it a subcomponent.
    long at = al_required;
    for (long steps = 0; at != 0 && steps <= ads.rowCount(); ++steps) {
        const long row = index.row_of(at);
        if (row == 0) break;
        at = reference(ads, row, "proggrpid");
        if (at == own)
            return "The field \"Required component\": \"" + runtime::trim(ads.getItemString(row, "name")) +
                   "\" is a subcomponent of \"" + name + "\", and a component cannot require its own subcomponents.";
    }
    return "";
}

std::string filegrp_error(runtime::DataStore& ads, long al_row, const std::string& as_name,
                          const RowIndex& index) {
    const std::string name = runtime::trim(as_name);
    if (std::string error = NameCheck::error(NameKind::FileGroup, name); !error.empty()) return error;
    if (const long other = index.namesake(ads, al_row, name))
        return "The field \"Name\": its component has a file group called \"" +
               runtime::trim(ads.getItemString(other, "name")) +
               "\" already. Give each file group of a component a name of its own.";
    return "";
}

}  // namespace

bool uo_project_files::fu_validate() {
    auto refuse = [this](char kind, long id, const std::string& text) {
        select_item(kind, id);  // the item the message is about
        runtime::messageBox(BoxTitle, text, runtime::MessageIcon::Exclamation);
        return false;
    };
    const RowIndex components(*ids_proggrp, "");
    for (long r = 1; r <= ids_proggrp->rowCount(); ++r) {
        const std::string name = runtime::trim(ids_proggrp->getItemString(r, "name"));
        const std::string error =
            component_error(*ids_proggrp, r, name, reference(*ids_proggrp, r, "reqprogid"), components);
        if (!error.empty())
            return refuse('c', id_of(*ids_proggrp, r),
                          (name.empty() ? std::string("A component") : "The component \"" + name + "\"") +
                              " cannot be saved.\n" + error);
    }
    // Where Setup would put each component's files, from the values the window holds now.
    const build::Product product = fu_product();
    const build::ProductReferences references(product);
    // A component below the destination folder that a shorter one would let through: the
    // destination is what to mend, in its own field.
    if (const std::string why = references.destinationRoomWhy(); !why.empty())
        if (auto* window = dynamic_cast<w_project*>(find_parent_window(*this).get()))
            return window->fw_refuse_destination(field_sentence(Field::DefaultDestination, why));
    for (const build::Component& c : product.components) {
        std::string error = field_message(Field::ComponentFolder, c.destination);
        if (error.empty())
            if (const std::string why = references.folderWhy(c); !why.empty())
                error = field_sentence(Field::ComponentFolder, why);
        if (!error.empty())
            return refuse('c', c.id, "The component \"" + c.name + "\" cannot be saved.\n" + error);
    }
    const RowIndex groups(*ids_filegrp, "proggrpid");
    for (long r = 1; r <= ids_filegrp->rowCount(); ++r) {
        const std::string name = runtime::trim(ids_filegrp->getItemString(r, "name"));
        const std::string error = filegrp_error(*ids_filegrp, r, name, groups);
        if (!error.empty())
            return refuse('g', id_of(*ids_filegrp, r),
                          (name.empty() ? std::string("A file group") : "The file group \"" + name + "\"") +
                              " cannot be saved.\n" + error);
    }
    return true;
}

std::string uo_project_files::fu_component_error(runtime::DataStore& ads, long al_row,
                                                 const std::string& as_name, long al_required) {
    return component_error(ads, al_row, as_name, al_required, RowIndex(ads, ""));
}

std::string uo_project_files::fu_filegrp_error(runtime::DataStore& ads, long al_row,
                                               const std::string& as_name) {
    return filegrp_error(ads, al_row, as_name, RowIndex(ads, "proggrpid"));
}

long uo_project_files::proggrp_row(long al_id) const {
    for (long r = 1; r <= ids_proggrp->rowCount(); ++r)
        if (id_of(*ids_proggrp, r) == al_id) return r;
    return 0;
}

int uo_project_files::label_edited(long al_handle, const std::string& as_label) {
    runtime::TreeViewItem item;
    if (tv_project->getItem(al_handle, item) != 1) return 1;
    const std::string data = item.data.toText();
    if (data.size() < 2) return 1;
    const long id = std::stol(data.substr(1));
    const bool component = data[0] == 'c';
    runtime::DataStore& ds = component ? static_cast<runtime::DataStore&>(*ids_proggrp) : *ids_filegrp;
    const long row = component ? proggrp_row(id) : filegrp_row(id);
    if (row < 1) return 1;
    const std::string name = runtime::trim(as_label);
    const std::string error = component ? fu_component_error(ds, row, name, reference(ds, row, "reqprogid"))
                                        : fu_filegrp_error(ds, row, name);
    // A requirement that is wrong already is the form's to mend: renaming still goes on.
    // A refused name is given back to be mended, chosen whole; Escape keeps the old one.
    if (!error.empty() && error.find("\"Name\"") != std::string::npos) {
        runtime::messageBox(BoxTitle, error, runtime::MessageIcon::Exclamation);
        post("ue_edit_label_again", {Value(al_handle), Value(as_label)});
        return 1;
    }
    if (runtime::trim(ds.getItemString(row, "name")) != name) ds.setItem(row, "name", Value(name));
    // The tree shows the name as stored, without the blanks typed around it.
    item.label = name;
    tv_project->setItem(al_handle, item);
    return 1;
}

bool uo_project_files::fu_component_properties(long al_id) {
    const long row = proggrp_row(al_id);
    if (row < 1) return false;
    auto snapshot = [this, row] {
        std::string all;
        for (const char* column : {"name", "descript", "installpth", "setuptypes", "reqprogid", "visible", "pathchange"})
            all += ids_proggrp->getItemString(row, column) + '\n';
        return all;
    };
    const std::string before = snapshot();
    // A child of this pane, so that what the form asks of the product (its string-constant
    // picker) reaches the window that edits it.
    auto form = runtime::createChild<w_proggrp_properties>(*this);
    form->fw_set_row(*ids_proggrp, row);
    form->fw_set_product(fu_product());
    form->open();  // returns once the form has closed
    if (form) runtime::destroy(form);
    const bool changed = snapshot() != before;
    if (!changed) return false;
    // The tree shows the new name.
    const long h = tv_project->findItem(runtime::TreeView::Navigation::Current, 0);
    runtime::TreeViewItem item;
    if (h > 0 && tv_project->getItem(h, item) == 1) {
        item.label = runtime::trim(ids_proggrp->getItemString(row, "name"));
        tv_project->setItem(h, item);
    }
    return true;
}

bool uo_project_files::fu_save() {
    for (auto* ds : {&ids_proggrp, &ids_regkeys, &ids_filegrp, &ids_file})
        if ((*ds)->update(false) < 0) return false;
    return true;
}

void uo_project_files::fu_saved() {
    for (auto* ds : {&ids_proggrp, &ids_regkeys, &ids_filegrp, &ids_file}) (*ds)->resetUpdate();
    ib_readme_deleted = false;
}

// An item's data is "c" or "g" and the id: file groups without a component stand at the top level
// beside the components.
int uo_project_files::fu_selected(long& al_id) const {
    const long h = tv_project->findItem(runtime::TreeView::Navigation::Current, 0);
    runtime::TreeViewItem item;
    if (h <= 0 || tv_project->getItem(h, item) != 1) return 0;
    const std::string data = item.data.toText();
    if (data.size() < 2) return 0;
    al_id = std::stol(data.substr(1));
    return data[0] == 'c' ? 1 : 2;
}

long uo_project_files::filegrp_row(long al_id) const {
    for (long r = 1; r <= ids_filegrp->rowCount(); ++r)
        if (id_of(*ids_filegrp, r) == al_id) return r;
    return 0;
}

void uo_project_files::show_files(long al_filegrp) {
    ib_refilling = true;
    lv_files->deleteItems();
    ib_refilling = false;
    st_info->setText("");
    if (al_filegrp > 0) inv_filegrp->fnv_populate_fileview(*lv_files, al_filegrp);
    fu_fit_columns();
}

void uo_project_files::fu_fit_columns() {
    QTreeWidget* tree = lv_files ? lv_files->tree() : nullptr;
    if (!tree || tree->columnCount() < 3) return;
    // The user's widths where they changed one since the last fit.
    for (size_t c = 0; c < 3 && ii_fitted.size() == 3; ++c)
        if (tree->columnWidth(static_cast<int>(c)) != ii_fitted[c])
            ii_widths[c] = static_cast<int16_t>(runtime::units::toUnitsX(tree->columnWidth(static_cast<int>(c))));
    const QFontMetrics fm(tree->font());
    const int pad = 2 * tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 8;
    // The widest of the heading and the texts shown (with a file's picture beside its name), and
    // of `sample` where given.
    // A group may hold a folder's thousands of files: only the texts that may be the widest are
    // measured.
    const runtime::WidestText widths(tree->font());
    // What a picture adds to a text, as the list draws them: its size (the style's small icon
    // where the list sets none) and the margins beside it.
    auto picture_room = [&](int column) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = tree->topLevelItem(i);
            if (item->icon(column).isNull()) continue;
            QStyleOptionViewItem option;
            option.initFrom(tree);
            option.font = tree->font();
            option.decorationSize = tree->iconSize().isValid()
                                        ? tree->iconSize()
                                        : QSize(tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree),
                                                tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree));
            const QModelIndex index = tree->model()->index(i, column);
            return std::max(0, tree->itemDelegate()->sizeHint(option, index).width() -
                                   fm.horizontalAdvance(item->text(column)));
        }
        return 0;
    };
    auto need = [&](int column, const char* sample) {
        int w = tree->header()->sectionSizeHint(column);
        if (sample) w = std::max(w, fm.horizontalAdvance(QString(sample)) + pad);
        std::vector<QString> plain, pictured;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = tree->topLevelItem(i);
            (item->icon(column).isNull() ? plain : pictured).push_back(item->text(column));
        }
        if (!plain.empty()) w = std::max(w, widths.widest(plain) + pad);
        if (!pictured.empty()) w = std::max(w, picture_room(column) + widths.widest(pictured) + pad);
        return w;
    };
    const int size = std::max(need(1, nullptr), runtime::units::toPixelsX(ii_widths[1]));
    const int modified = std::max(need(2, "28-12-2026 23:59:59"), runtime::units::toPixelsX(ii_widths[2]));
    // The room left of a vertical scroll bar, shown or not, so that a growing list keeps its fit.
    // The control's own width: a list on a tab not yet shown has no size of its own in Qt.
    const int room = runtime::units::toPixelsX(lv_files->width()) - 2 * tree->frameWidth() -
                     tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree) - 2;
    // The path takes the rest: a path wider than that loses its middle and shows whole as its tip,
    // and the size and date stay in view.
    const int name = std::max(tree->header()->sectionSizeHint(0), room - size - modified);
    tree->setColumnWidth(0, name);
    tree->setColumnWidth(1, size);
    tree->setColumnWidth(2, modified);
    ii_fitted = {tree->columnWidth(0), tree->columnWidth(1), tree->columnWidth(2)};
}

std::string uo_project_files::new_name(u_ds_create_setup_a& ads, const std::string& as_base) const {
    for (int n = 1;; ++n) {
        const std::string name = n == 1 ? as_base : as_base + " " + std::to_string(n);
        bool taken = false;
        for (long r = 1; r <= ads.rowCount() && !taken; ++r)
            taken = runtime::lower(runtime::trim(ads.getItemString(r, "name"))) == runtime::lower(name);
        if (!taken) return name;
    }
}

namespace {
// A flag counts as set only when it holds exactly 1.
bool readme_row(runtime::DataStore& ds, long row) {
    const Value v = ds.getItem(row, "readme");
    return v.isNumber() && v.toReal() == 1.0;
}
}  // namespace

bool uo_project_files::is_readme(long al_file_id) const {
    const long row = inv_filegrp->fnv_find_file_row(al_file_id);
    return row > 0 && readme_row(*ids_file, row);
}

long uo_project_files::readme_of_group(long al_filegrp) const {
    for (long r = 1; r <= ids_file->rowCount(); ++r)
        if (reference(*ids_file, r, "filegrpid") == al_filegrp && readme_row(*ids_file, r)) return id_of(*ids_file, r);
    return 0;
}

std::string uo_project_files::readme_note(long al_file_id) const {
    const long row = inv_filegrp->fnv_find_file_row(al_file_id);
    return "\n\n\"" + (row > 0 ? ids_file->getItemString(row, "path") : std::string()) +
           "\" is the product's readme file: once it is deleted, Setup offers no readme file.";
}

// The files just added are selected in the list, which has the focus on the first of them: the
// next command (the menu, Properties..., Delete) is theirs at once.
void uo_project_files::fu_select_added(const std::unordered_set<long>& before) {
    bool first = true;
    for (int i = 1; i <= lv_files->totalItems(); ++i) {
        runtime::ListViewItem item;
        if (lv_files->getItem(i, item) != 1) continue;
        const str_listviewsort* r = item.data.toRecord<str_listviewsort>();
        if (!r || before.count(static_cast<long>(r->l_id))) continue;
        item.selected = true;
        item.hasFocus = first;
        lv_files->setItem(i, item);
        first = false;
    }
    if (!first) lv_files->setFocus();
}

bool uo_project_files::fu_delete_files() {
    long group = 0;
    if (fu_selected(group) != 2 || lv_files->totalSelected() == 0) return false;
    std::string first;
    long readme = 0;
    for (int i = 1; i <= lv_files->totalItems(); ++i) {
        runtime::ListViewItem item;
        if (lv_files->getItem(i, item) != 1 || !item.selected) continue;
        if (first.empty()) first = item.label;
        if (const str_listviewsort* r = item.data.toRecord<str_listviewsort>(); r && !readme && is_readme(r->l_id))
            readme = r->l_id;
    }
    const long row = filegrp_row(group);
    const std::string name = row > 0 ? runtime::trim(ids_filegrp->getItemString(row, "name")) : std::string();
    const int count = lv_files->totalSelected();
    std::string what = count == 1 ? "Delete \"" + first + "\" from the file group \"" + name + "\"?"
                                  : "Delete the " + std::to_string(count) + " selected files from the file group \"" +
                                        name + "\"?";
    what += count == 1 ? "\nThe file itself stays where it is." : "\nThe files themselves stay where they are.";
    if (readme) what += readme_note(readme);
    if (runtime::messageBox(BoxTitle, what, runtime::MessageIcon::Question, runtime::MessageButtons::YesNo) != 1)
        return false;
    // Each item that leaves the list deletes its file's row (deleteitem).
    inv_filegrp->fnv_file_action(*lv_files, nv_filegrp::action_delete, group);
    inv_filegrp->fnv_show_file_info(*lv_files, *st_info);
    return true;
}

long uo_project_files::fu_drop_target(long al_item) const {
    long group = 0;
    if (fu_selected(group) != 2 || lv_files->totalSelected() == 0) return 0;
    runtime::TreeViewItem item;
    if (al_item <= 0 || tv_project->getItem(al_item, item) != 1) return 0;
    const std::string data = item.data.toText();
    if (data.size() < 2 || data[0] != 'g') return 0;  // files belong to file groups only
    const long target = std::stol(data.substr(1));
    return target != group && filegrp_row(target) > 0 ? target : 0;
}

bool uo_project_files::fu_move_files(long al_target) {
    long group = 0;
    const long target = fu_drop_target(al_target);
    if (target == 0 || fu_selected(group) != 2) return false;
    inv_filegrp->fnv_file_action(*lv_files, nv_filegrp::action_dragdrop, target);
    show_files(group);  // the moved files have left this group
    return true;
}

bool uo_project_files::fu_readme_deleted() const {
    if (!ib_readme_deleted) return false;
    for (long r = 1; r <= ids_file->rowCount(); ++r)
        if (readme_row(*ids_file, r)) return false;  // another file is the readme file now
    return true;
}

void uo_project_files::fu_set_new_component(runtime::DataStore& ads_proggrp, long al_row, long al_parent) {
    ads_proggrp.setItem(al_row, "installpth", Value("^SETUPPATH^"));
    ads_proggrp.setItem(al_row, "visible", Value(1));
    ads_proggrp.setItem(al_row, "setuptypes", Value(7));
    ads_proggrp.setItem(al_row, "pathchange", Value(0));
    ads_proggrp.setItem(al_row, "proggrpid", Value(al_parent));
}

long uo_project_files::fu_add_component(const std::string& as_name, long al_parent) {
    const long row = inv_proggrp->fnv_insert_proggrp(as_name, *ids_proggrp, ii_prod_id);
    fu_set_new_component(*ids_proggrp, row, al_parent);
    fu_populate_tree();
    return id_of(*ids_proggrp, row);
}

bool uo_project_files::fu_find_duplicates() {
    // The box is titled with this product's name, which the service may not hold (the chooser
    // loads the product it shows).
    if (auto* s = app().gnv_create_setup.as<nv_create_setup>().get()) s->fnv_retrieve_product_stringtable(ii_prod_id);
    if (!inv_filegrp->fnv_handle_duplicate_files(true)) return false;
    long id = 0;
    show_files(fu_selected(id) == 2 ? id : 0);
    return true;
}

void uo_project_files::fu_popup(const std::string& as_event) {
    long id = 0;
    const int level = fu_selected(id);
    if (as_event == "ue_popup_expand_all") {
        for (long h = tv_project->findItem(runtime::TreeView::Navigation::Root, 0); h > 0;
             h = tv_project->findItem(runtime::TreeView::Navigation::Next, h))
            tv_project->expandItem(h);
    } else if (as_event == "ue_add_proggrp") {
        // Under the chosen component, or the chosen file group's; on top with nothing chosen.
        const long parent = level == 0 ? 0 : fu_drop_parent("c0", tv_project->findItem(runtime::TreeView::Navigation::Current, 0));
        select_item('c', fu_add_component(new_name(*ids_proggrp, "Programgroup"), parent > 0 ? parent : 0));
    } else if (as_event == "ue_add_filegrp") {
        if (level == 0) {
            runtime::messageBox(BoxTitle, "Choose the component that gets the new file group.",
                                runtime::MessageIcon::Information);
            return;
        }
        long component = id;
        if (level == 2) {
            const long row = filegrp_row(id);
            component = row > 0 ? static_cast<long>(ids_filegrp->getItem(row, "proggrpid").toInt()) : 0;
        }
        const long row = inv_filegrp->fnv_insert_filegrp(new_name(*ids_filegrp, "Filegroup"), component);
        fu_populate_tree(id_of(*ids_filegrp, row));
    } else if (as_event == "ue_popup_delete") {
        if (level == 0) return;
        runtime::TreeViewItem item;
        tv_project->getItem(tv_project->findItem(runtime::TreeView::Navigation::Current, 0), item);
        // A component goes with its subcomponents.
        const bool subcomponents = level == 1 && ids_proggrp->find("proggrpid = " + std::to_string(id), 1,
                                                                   ids_proggrp->rowCount()) > 0;
        std::string what =
            level == 1 ? "Delete the component \"" + item.label + "\"?" +
                             (subcomponents ? "\nIts subcomponents are deleted with it; the file groups and registry "
                                              "entries of them all stay, without a component."
                                            : "\nIts file groups and registry entries stay, without a component.")
                       : "Delete the file group \"" + item.label + "\" with its files?";
        if (level == 1) what += requirement_note(id);
        if (level == 2)
            if (const long readme = readme_of_group(id)) what += readme_note(readme);
        if (runtime::messageBox(BoxTitle, what, runtime::MessageIcon::Question,
                                runtime::MessageButtons::YesNo) != 1)
            return;
        if (level == 1) {
            u_ds_create_setup_a* regkeys = fu_regkeys();
            if (!regkeys) return;  // its entries would keep a component that is gone
            inv_proggrp->fnv_delete_proggrp(Value(id), *ids_proggrp, *regkeys, *ids_filegrp);
        } else {
            if (readme_of_group(id)) ib_readme_deleted = true;
            inv_filegrp->fnv_delete_filegrp(id);
        }
        if (il_cut_filegrp > 0 && filegrp_row(il_cut_filegrp) == 0) il_cut_filegrp = 0;
        if (il_cut_proggrp > 0 && proggrp_row(il_cut_proggrp) == 0) il_cut_proggrp = 0;
        fu_populate_tree();
    } else if (as_event == "ue_popup_cut") {
        il_cut_proggrp = level == 1 ? id : 0;
        il_cut_filegrp = level == 2 ? id : 0;
    } else if (as_event == "ue_popup_paste") {
        const long target = level == 0 ? 0 : tv_project->findItem(runtime::TreeView::Navigation::Current, 0);
        if (il_cut_proggrp > 0) {
            const long moved = il_cut_proggrp;
            const long parent = fu_drop_parent("c0", target);
            // Pasted once: a refused move is cut again to be pasted elsewhere.
            if (parent >= 0 && fu_move_proggrp(moved, parent)) il_cut_proggrp = 0;
        } else if (il_cut_filegrp > 0 && level > 0) {
            const long parent = fu_drop_parent("g0", target);
            if (parent > 0 && fu_move_filegrp(il_cut_filegrp, parent)) il_cut_filegrp = 0;
        }
    } else if (level == 2) {
        if (as_event == "ue_popup_add_file") {
            // The folder the dialog opens in, and keeps, is this product's setting: the service
            // may hold another (the one the chooser shows).
            if (auto* s = app().gnv_create_setup.as<nv_create_setup>().get()) s->fnv_retrieve_product_stringtable(ii_prod_id);
            runtime::Ref<w_a> window = tv_project->fu_get_parent_window();
            std::unordered_set<long> before;
            for (long r = 1; r <= ids_file->rowCount(); ++r) before.insert(id_of(*ids_file, r));
            if (inv_filegrp->fnv_add_file(window ? window->handle() : 0, id)) {
                show_files(id);
                fu_select_added(before);
            }
        } else if (as_event == "ue_popup_delete_file") {
            fu_delete_files();
        } else if (as_event == "ue_popup_all_shared") {
            inv_filegrp->fnv_file_action(*lv_files, nv_filegrp::action_all_shared, id);
        } else if (as_event == "ue_popup_all_not_shared") {
            inv_filegrp->fnv_file_action(*lv_files, nv_filegrp::action_all_not_shared, id);
        } else if (as_event == "ue_popup_file_property") {
            inv_filegrp->fnv_file_action(*lv_files, nv_filegrp::action_properties, id);
        }
    }
}

}  // namespace pakomo
