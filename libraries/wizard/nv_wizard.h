#pragma once
// The product wizard: created by the product chooser once element 1 of g_str_pass.string holds
// "new" or "existing" (then gi_prod_id names the product). It opens its window at creation; Finish
// saves the PRODUCT row through the project service's catalogue and the rows of the setup pages,
// with one COMMIT, and Finish or Cancel end the wizard by posting the chooser's ue_end_wizard,
// which frees it.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "authoring/core/nv_a.h"
#include "libraries/build/SetupWriter.h"
#include "runtime/data/DataStore.h"
#include "runtime/Value.h"

namespace pakomo {

class nv_create_setup;
class w_product_wizard;

// What the wizard edits besides the PRODUCT row: one row of each single-row page table.
struct str_wizard_pages {
    bool welcome = true, license = true, userinfo = true, finished = true, proggroup = true;  // WINDOWS
    std::string title;                                                  // WMAIN
    int64_t bgcolor = 0;
    bool protect = true;                                                // WWELCOME
    std::string lictext;                                                // WLICAGR
    std::string userkey, usertext;                                      // WUSER
    std::string finaltext, choice1, choice2;                            // WFINISH
    bool restart = false;
    std::string groupname, grouptext;                                   // WCREGRP
    int64_t readmemode = 2;                                             // README
    std::string checktext;
    std::string progtext;                                               // PROGRESS
    bool showfile = true;

    bool operator==(const str_wizard_pages&) const = default;
};

class nv_wizard : public nv_a {
public:
    nv_wizard();
    ~nv_wizard() override;

    // The pages of a new product.
    static str_wizard_pages fnv_default_pages();
    // The background text a new product starts with (the product's name, large, in white), as
    // the columns of MAINTEXT (d_project_maintext) and their values.
    static std::vector<std::pair<std::string, runtime::Value>> fnv_default_text();

    // Finish: checks the input, saves, ends the wizard. False (with a message) when nothing was
    // saved; the wizard stays open then.
    bool fnv_finish();
    // Checks what page ai_page holds; false (with a message, the page shown) when it is wrong.
    // ab_all_typed: every page has been typed (Finish); else the string variables the product's
    // texts refer to may still come on their page.
    bool fnv_check_page(int ai_page, bool ab_all_typed = false);
    // Why the destination folder typed cannot be Setup's, as it expands it from the name,
    // version and string variables typed: the message naming the field, or "". Without
    // ab_all_typed a reference to a variable not typed yet is left to be judged later.
    std::string fnv_destination_message(bool ab_all_typed = true) const;
    // Cancel (also Escape, Alt+F4 and the close box): ends the wizard without saving. Anything
    // typed (a new product's pages, a reworked product's changes) is thrown away only once the user
    // agrees; false when the wizard stays.
    bool fnv_cancel();

    std::string is_action;  // "new" or "existing"
    int16_t ii_prod_id = 0;  // the product of "existing"
    runtime::Ref<w_product_wizard> iw_wizard;
    runtime::Ref<runtime::DataStore> ids_products;  // shares the service's catalogue
    // The components of the product reworked (none for a new one), whose folders its texts may
    // name: the wizard does not change them.
    std::vector<std::pair<std::string, std::string>> i_components;  // name, destination folder
    // The same with their ids, and the longest name of each one's files: where Setup would write
    // them below the destination folder typed.
    build::Product i_placed;

private:
    void fnv_start();
    bool fnv_load_existing();
    // Each component's longest file name, into i_placed; false (with a message) when unread.
    bool fnv_load_longest_files();
    void fnv_show(const runtime::DataStore& products, long row, const str_wizard_pages& pages);
    str_wizard_pages fnv_pages_from_window() const;
    // The PRODUCT row's fields as the window holds them, as they are written.
    std::vector<std::string> fnv_product_from_window() const;
    // Whether Finish writes anything that differs from what the window showed at its start.
    bool fnv_is_changed() const;
    bool fnv_check_input();
    bool fnv_save();
    bool fnv_save_pages(int16_t ai_prod_id, const str_wizard_pages& pages, bool ab_new);
    // After the commit: the service takes the saved name, dropping the old name's settings.
    void fnv_rename_existing(nv_create_setup& service);
    void fnv_end();
    void close_window();
    bool report(const std::string& text);
    long product_row(int16_t ai_prod_id) const;

    // What the window showed once it had opened, to tell a Finish that changes nothing.
    str_wizard_pages i_shown_pages;
    std::vector<std::string> i_shown_product;
};

// Registers the wizard library's classes with the runtime's class registry.
void register_wizard_library();

}  // namespace pakomo
