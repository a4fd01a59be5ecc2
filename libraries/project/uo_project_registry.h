#pragma once
// The product's registry entries in the project window: one row per value that Setup writes
// (component, root, key, value name, type, data), added, inserted and deleted through the
// registry context menu, or pasted from the machine's registry through the registry browser.
// Keys and value names the registry cannot hold are refused as they are typed and again before
// the save, a type that does not take the entry's data as the entry's type and data are left. A
// new entry takes the current entry's component, or the first; a product without components gets
// "Program" with it. The row logic is shared with the wizard's registry page.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "libraries/project/RowGuard.h"
#include "libraries/project/uo_project_pane.h"
#include "runtime/ui/Controls.h"
#include "standard/u_dw_create_setup_a.h"

namespace pakomo {

class uo_project_registry : public uo_project_pane {
public:
    uo_project_registry();

    bool fu_load(int16_t ai_prod_id) override;
    bool fu_is_modified() const override;
    bool fu_validate() override;
    bool fu_save() override;
    void fu_saved() override;
    void fu_popup(const std::string& as_event) override;

    // Opens the registry browser for the window holding this pane, which hands each value it
    // pastes to fu_paste_from_regview.
    void fu_open_registry_view();
    // One pasted value: root code, key below the root, value name, data, type code.
    bool fu_paste_from_regview(int16_t ai_root, const std::string& as_key, const std::string& as_name,
                               const std::string& as_data, int16_t ai_type);
    // Offers the product's components, as the project window holds them now, in the component
    // column; an entry whose component is gone belongs to none. True when the columns were fitted
    // again (the components changed).
    bool fu_refresh_components();

    runtime::Ref<u_dw_create_setup_a> dw_regkeys;
    runtime::Ref<runtime::CommandButton> cb_registry;
    runtime::Ref<runtime::StaticText> st_component;  // says which component new entries take
    int16_t ii_prod_id = 0;

    // What the project window's pane and the wizard's registry page share.
    // The component that the entries of a product without components get (Setup writes an entry
    // with its component's files), made for them in the destination folder.
    static constexpr const char* entries_component_name = "Program";
    // The component a new entry takes: the current entry's, unless that belongs to none; else the
    // first one the component column offers; 0 when it offers none.
    static long fu_new_entry_component(u_dw_a& adw);
    // Adds an entry before row `al_before` (0: at the end) of the component `al_component`, and
    // puts the cursor into its key; the new row, or 0 while the text being typed is refused.
    static long fu_insert_entry(u_dw_a& adw, int16_t ai_prod_id, long al_before, long al_component);
    // A pasted value as an entry; empty, or why it cannot be pasted (naming the value).
    static std::string fu_insert_pasted(u_dw_a& adw, int16_t ai_prod_id, long al_component, int16_t ai_root,
                                        const std::string& as_key, const std::string& as_name,
                                        const std::string& as_data, int16_t ai_type);
    // A notice when a pasted value holds "^", which Setup takes as the start of a string variable;
    // empty when it holds none.
    static std::string fu_caret_notice(int16_t ai_root, const std::string& as_key, const std::string& as_name,
                                       const std::string& as_data, int16_t ai_type);
    // "Registry entry <row> (<root>\\<key>, value <name>)", as messages name an entry.
    static std::string fu_entry_name(const runtime::DataStore& ads, long al_row);
    // Why row `al_row`'s entry cannot be written; empty when it can.
    static std::string fu_entry_problem(const runtime::DataStore& ads, long al_row);
    // Why row `al_row`'s type does not take its data, naming both; empty when it does.
    static std::string fu_type_problem(const runtime::DataStore& ads, long al_row);
    // Holds the grid's entries to that as their type and data are left (the guard lives as long as
    // the grid is so held); `a_show` brings the grid into view.
    static std::unique_ptr<RowGuard> fu_guard_entries(u_dw_a& adw, const std::string& as_title,
                                                      std::function<void()> a_show);
    // Why `as_text`, typed into column `as_column` of row `al_row`, is refused; empty when not.
    static std::string fu_typed_problem(const runtime::DataStore& ads, long al_row,
                                        const std::string& as_column, const std::string& as_text);
    // Checks every row; on a problem puts the cursor on it, shows the message and answers false.
    static bool fu_check_entries(u_dw_a& adw, const std::string& as_title);
    // Fills the component column's list: (none) and the components of `ads_proggrp`; true when it
    // changed, and with it the columns' fit.
    static bool fu_fill_components(u_dw_a& adw, const runtime::DataStore* ads_proggrp);
    // Fits the columns into the list's width: the component, root and type as wide as their
    // texts, the key, value name and data sharing the rest.
    static void fu_fit_columns(u_dw_a& adw);
    // Refuses a typed key, value name or data at once (itemchanged), the message shown after.
    static void fu_refuse_typed_names(u_dw_a& adw, runtime::Object& message_target,
                                      const std::string& as_title);

private:
    // A new entry of row `al_row` left without a component, as the product has none, gets
    // "Program", which the window's components get with it.
    void fu_give_component(long al_row);
    // Shows what st_component says while the window holds no component.
    void fu_show_component_note();
    runtime::Ref<runtime::DataStore> ids_components;  // read when the window holds no component pane
    std::unique_ptr<RowGuard> i_guard;                  // an entry's type and data judged as they are left
};

}  // namespace pakomo
