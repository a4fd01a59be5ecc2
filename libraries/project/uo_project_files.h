#pragma once
// The project window's components and files: a tree of the product's components with their
// subcomponents and file groups, and the files of the file group chosen in it. The tree's context
// menu adds components (under the chosen one) and file groups, deletes them, and moves a component
// under another or a file group to another component (cut, paste), as dragging in the tree does;
// the file list's menu adds files, deletes them, marks them shared or not and shows their
// properties, and a button looks for files named more than once.
// Components and file groups are renamed in the tree itself (F2, or a click on the chosen item);
// a component's other properties are set in its properties form (a double click, or Properties).
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "authoring/core/u_ds_create_setup_a.h"
#include "authoring/project/nv_filegrp.h"
#include "authoring/project/nv_proggrp.h"
#include "libraries/build/SetupWriter.h"
#include "libraries/project/uo_project_pane.h"
#include "standard/u_lv_a.h"
#include "standard/u_tv_a.h"

namespace pakomo {

class uo_project_files : public uo_project_pane {
public:
    // Pictures of the tree.
    static constexpr int16_t picture_component = 1;
    static constexpr int16_t picture_filegrp = 2;

    explicit uo_project_files(std::string className = "uo_project_files");
    ~uo_project_files() override;

    bool fu_load(int16_t ai_prod_id) override;
    bool fu_is_modified() const override;
    bool fu_validate() override;
    bool fu_save() override;
    void fu_saved() override;
    void fu_popup(const std::string& as_event) override;

    // Fills the tree from the row sets, keeping the file group `al_select_filegrp` chosen (0: none).
    void fu_populate_tree(long al_select_filegrp = 0);
    // The component (level 1) or file group (level 2) of the chosen tree item: its level and id.
    int fu_selected(long& al_id) const;
    // Moves component `al_id` under component `al_parent` (0: to the top level) once the move
    // check agrees; never under itself or one of its subcomponents (a message says so). True
    // when it moved.
    bool fu_move_proggrp(long al_id, long al_parent);
    // Gives file group `al_id` to component `al_component`; true when it belongs to it now.
    bool fu_move_filegrp(long al_id, long al_component);
    // The component an item ("c" or "g" and its id) goes into when dropped or pasted on tree item
    // `al_handle` (0: beside the items): 0 the top level, -1 nowhere (a file group needs a component).
    long fu_drop_parent(const std::string& as_item, long al_handle) const;
    // Whether component `al_component` is `al_id` or lies below it.
    bool fu_is_below(long al_id, long al_component) const;
    // "Duplicate files...": the files named more than once, in the dialog that deletes copies, or
    // a box saying there are none; true when the dialog deleted files (the list shows what is left).
    bool fu_find_duplicates();
    // A component as the window makes one, in row `al_row`: shown, chosen in every setup type,
    // installed in the setup folder, below component `al_parent` (0: at the top level).
    static void fu_set_new_component(runtime::DataStore& ads_proggrp, long al_row, long al_parent);
    // Adds such a component named `as_name` to the window's components and the tree; its id.
    long fu_add_component(const std::string& as_name, long al_parent = 0);
    // Opens the properties form of component `al_id`; true when it changed the component.
    bool fu_component_properties(long al_id);

    // What keeps component row `al_row` from being saved as named `as_name` and requiring
    // component `al_required` (0: none): a message naming the field, or "" when nothing does.
    static std::string fu_component_error(runtime::DataStore& ads_proggrp, long al_row, const std::string& as_name,
                                          long al_required);
    // The same for file group row `al_row` of `ads_filegrp` named `as_name`.
    static std::string fu_filegrp_error(runtime::DataStore& ads_filegrp, long al_row, const std::string& as_name);
    // The product as the window holds it now, for what Setup will make of its folders: the name,
    // version, destination folder and string variables as typed, the components, and of their
    // files the longest name of each component's (none without `ab_files`: the destination folder
    // alone needs none).
    build::Product fu_product(bool ab_files = true) const;
    // What keeps component `al_id` of `a_product` from being installed in `as_folder`, as Setup
    // will expand it: a message naming the field, or "" when nothing does.
    static std::string fu_folder_error(const build::Product& a_product, long al_id, const std::string& as_folder);

    // Size and modified as wide as their texts, or as the user left them; the name (the file's
    // path) takes the rest of the list's width, so that nothing needs scrolling sideways.
    void fu_fit_columns();
    // Deletes the files selected in the list from the chosen file group, once the user agrees;
    // true when they went.
    bool fu_delete_files();
    // The file group of tree item `al_item` when the files selected in the list may move there
    // (another file group than theirs), else 0.
    long fu_drop_target(long al_item) const;
    // Moves the files selected in the list to the file group of tree item `al_target`; true when
    // it is another file group and they moved.
    bool fu_move_files(long al_target);
    // The product's readme file was deleted and no other file is one now: Setup must not offer it.
    bool fu_readme_deleted() const;
    // The product's registry entries, read when first needed (a component deleted clears theirs):
    // the registry tab shows and saves its own copy, and most opens never need this one. Null,
    // after a box saying why, when they cannot be read.
    u_ds_create_setup_a* fu_regkeys();
    // The entries as saved elsewhere since they were read: read again when next needed.
    void fu_forget_regkeys();

    runtime::Ref<u_tv_a> tv_project;
    runtime::Ref<runtime::StaticText> st_files;  // the file list's label
    runtime::Ref<u_lv_fileview_a> lv_files;
    runtime::Ref<runtime::StaticText> st_info;
    runtime::Ref<runtime::CommandButton> cb_properties, cb_duplicates;
    runtime::Ref<u_ds_create_setup_a> ids_proggrp, ids_regkeys, ids_filegrp, ids_file;
    runtime::Ref<nv_filegrp> inv_filegrp;
    runtime::Ref<nv_proggrp> inv_proggrp;
    long il_cut_filegrp = 0;  // the file group waiting to be pasted into another component
    long il_cut_proggrp = 0;  // the component waiting to be pasted under another one
    std::string is_drag_item;  // the tree item being dragged: "c" or "g" and its id
    int16_t ii_prod_id = 0;  // the product whose rows the pane holds

private:
    void show_files(long al_filegrp);
    void fu_select_added(const std::unordered_set<long>& before);
    bool is_readme(long al_file_id) const;
    long readme_of_group(long al_filegrp) const;  // the readme file among the group's files, or 0
    std::string readme_note(long al_file_id) const;  // what the question adds for it
    // What the question to delete component `al_id` adds for the components outside it that
    // require it or one of its subcomponents: deleting it leaves them requiring none.
    std::string requirement_note(long al_id) const;
    bool ib_refilling = false;       // the list is emptied to be filled again: its rows stay
    bool ib_readme_deleted = false;  // since the last load or save
    bool ib_regkeys_read = false;    // ids_regkeys holds the product's entries
    std::vector<int16_t> ii_widths;  // name, size and modified as the user left them, in units
    std::vector<int> ii_fitted;      // the pixel widths the last fit gave the first three columns
    long filegrp_row(long al_id) const;
    long proggrp_row(long al_id) const;
    void select_item(char kind, long al_id);  // 'c' a component, 'g' a file group
    // A name typed in the tree: 1 keeps the item's label (the script may have set another).
    int label_edited(long al_handle, const std::string& as_label);
    std::string new_name(u_ds_create_setup_a& ads, const std::string& as_base) const;
};

}  // namespace pakomo
