#pragma once
// The project window: the sheet in which a product is edited, opened by the frame for gi_prod_id.
// Opening it takes the product into editing (the chooser closes); closing it gives the product
// back, so the frame opens the chooser again. It shows the product's name, version, label and
// destination folder, saved through the project service's catalogue, and the parts (panes) that
// edit the product's other rows; one save writes them all and commits once. The product's form
// and each pane stand on a tab of their own, and the window opens maximised in the frame, so its
// tabs follow the frame's size; Save and Close stand beside the tabs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/data/DataStore.h"
#include "runtime/ui/Controls.h"
#include "runtime/ui/Tab.h"
#include "authoring/project/nv_create_setup.h"
#include "libraries/build/SetupWriter.h"
#include "libraries/project/FieldGuard.h"
#include "libraries/project/uo_project_background.h"
#include "libraries/project/uo_project_pane.h"
#include "standard/w_dw_a.h"

namespace pakomo {

class uo_project_files;

class w_project : public w_dw_a {
public:
    static constexpr int16_t help_topic = 41;
    // The help of the pages tab and of the background tab, while one of them is shown.
    static constexpr int16_t pages_help_topic = 42;
    static constexpr int16_t background_help_topic = 44;
    static constexpr int16_t components_help_topic = 46;
    static constexpr int16_t strings_help_topic = 47;
    static constexpr int16_t registry_help_topic = 48;

    w_project();

    // Saves the product's row and commits; false (with a message) when nothing was saved.
    bool fw_save();
    // Before a build of the product ("build"), a test of its last build ("test") or a copy of it
    // ("duplicate"): the text being typed is taken and unsaved changes are saved or left out, as
    // the user answers; false when the command must not go on (Cancel, a refused text, a failed
    // save).
    bool fw_save_before_build(const std::string& as_command = "build");
    // Whether the fields or a pane differ from what was saved.
    bool fw_is_modified() const;
    // Shows a popup of the context-menu object for `source`, whose entries' events this window
    // hands to it.
    void fw_show_popup(uo_project_pane& source, const std::string& as_popup);
    // The setup text (the title of Setup's background window) as the pages tab holds it.
    std::string fw_get_setuptext() const;
    void fw_set_setuptext(const std::string& as_text);
    // "&Text...": asks for the setup text; false when cancelled.
    bool fw_edit_setuptext();
    // Refuses the destination folder typed, with the message naming it: the product's tab shows
    // it with the focus in it. False.
    bool fw_refuse_destination(const std::string& as_message);
    // Why a string variable's name or value typed on its tab (row `al_row`) cannot be kept: a
    // folder that it would make one Setup cannot install into, where the product as it stands
    // can be; "" when it can.
    std::string fw_variable_refusal(long al_row, bool ab_name, const std::string& as_text);
    // What the previews expand: the name, version, destination folder and string variables as
    // typed, the text being typed in the variables included.
    nv_create_setup::str_edited_values fw_edited_values() const;

    runtime::Ref<runtime::Tab> tab_panes;
    runtime::Ref<uo_a> uo_product;  // the product's form: the first tab
    runtime::Ref<runtime::StaticText> st_heading, st_prodname, st_prodvers, st_label, st_basepath, st_fullname;
    runtime::Ref<runtime::SingleLineEdit> sle_prodname, sle_prodvers, sle_label, sle_basepath;
    runtime::Ref<runtime::CommandButton> cb_save, cb_close;

    int16_t ii_prod_id = 0;
    runtime::Ref<runtime::DataStore> ids_products;  // shares the service's catalogue
    std::vector<runtime::Ref<uo_project_pane>> i_panes;
    runtime::Ref<uo_project_pane> i_popup_source;  // the pane whose context menu was shown last
    runtime::Ref<uo_project_background> i_background;  // Setup's background window

private:
    // Places a pane of class T on a tab of its own, after the tabs already there; a pane without a
    // heading takes the tab's text.
    template <class T>
    runtime::Ref<T> add_pane(const std::string& name, const std::string& tab_text) {
        runtime::Ref<T> pane = tab_panes->addPage<T>(name, tab_text);
        if (pane->fu_get_heading().empty()) pane->fu_set_heading(without_mnemonic(tab_text));
        i_panes.push_back(runtime::Ref<uo_project_pane>(pane.get()));
        return pane;
    }
    static std::string without_mnemonic(const std::string& as_text);
    // The full name (name, version, label) as the fields hold it now.
    std::string fw_edited_fullname() const;
    // A product's full name as the catalogue lists it.
    std::string fw_listed_fullname(int16_t ai_prod_id) const;
    // How the product is left as the window closes, by its saved name; empty when it is gone.
    std::string fw_closed_text();
    std::string fw_saved_fullname();
    // Tells in the status bar that the window now holds edits not saved, or none any more.
    void fw_show_modified();
    bool fw_open_product();
    // The product's own fields by their rules, its destination folder as Setup will expand it; a
    // refused one is shown with the focus in it, and false answered.
    bool fw_check_product();
    // Why the product's field `field` cannot keep its text now, as the box says it ("" when it
    // can): its rule, the full name it makes with the others, another product's full name, the
    // destination folder as Setup will expand it with the files below it, and for the name and
    // version a folder they would make one Setup cannot install into, where the others hold what
    // they last kept.
    std::string fw_field_refusal(const runtime::SingleLineEdit& field);
    // The first folder Setup could not install into (the destination, then each component's), as
    // the words "the destination folder \"...\" is ..."; "" when none.
    static std::string fw_placement_problem(const build::Product& product);
    uo_project_files* fw_files_pane() const;
    void fw_show_fullname();
    // The name, version and folder as typed.
    nv_create_setup::str_edited_values fw_product_values() const;
    // The string-variable tab's reserved values, for the name, version and folder as typed.
    void fw_show_reserved();
    long product_row() const;
    // Whether the product's row is in the database now: 1, 0 when it is gone, -1 when it could
    // not be read (the transaction tells why).
    long fw_product_found();
    bool report(const std::string& text);
    bool ib_editing = false;  // ue_start_edit was raised: ue_end_edit is owed
    bool ib_told_modified = false;  // the status bar says the window holds unsaved edits
    int16_t ii_closing_for = 0;     // the product the window closes to open, while it closes
    bool ib_destination_refused = false;  // a pane's check refused the destination folder
    bool ib_opened = false;               // the product's rows were read for editing
    // Why no save can store the changes (another program deleted the product or changed its rows
    // meanwhile), once a save found it; empty while a save may work.
    std::string is_unsaveable;
    // The name, version, label and destination folder, each held to its rule where it is typed.
    std::vector<std::unique_ptr<FieldGuard>> i_field_guards;
};

// Registers the project library's classes with the runtime's class registry, and its layouts.
void register_project_library();

}  // namespace pakomo
