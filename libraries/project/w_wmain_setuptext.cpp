/*
 * Builds the setup-text dialog: a label and one field for the title of Setup's background window,
 * with OK and Cancel below. On open, the field takes string[1] of the application's parameter
 * record. OK writes the typed text back there. Closing destroys the edit popup, if one was made.
 */
#include "libraries/project/w_wmain_setuptext.h"
#include "libraries/project/stringvar_field.h"


#include "authoring/core/pakomo.h"

namespace pakomo {

using runtime::Args;
using runtime::Value;

w_wmain_setuptext::w_wmain_setuptext() : w_ok_cancel("w_wmain_setuptext") {
    resize(2200, 420);
    setTitle("Setup text");
    st_title = addControl<u_st_a>("st_title");
    st_title->move(40, 48);
    st_title->resize(2100, 72);
    st_title->setText("&Title of Setup's background window:");
    st_title->setEnabled(true);  // its access key takes the focus to the field
    sle_title = addControl<u_sle_a>("sle_title");
    sle_title->move(40, 130);
    sle_title->resize(2100, 88);
    sle_title->setLimit(64);
    sle_title->set_autohscroll(true);
    sle_title->setTabOrder(10);
    cb_1->move(1320, 270);
    cb_1->setTabOrder(20);
    cb_2->move(1740, 270);
    cb_2->setTabOrder(30);

    // The field gets the string-variable popup through inv_popup, which close destroys later; the
    // guard tells of a paste longer than the 64-character limit.
    fu_stringvar_field(*this, *sle_title, inv_popup);
    i_guard = std::make_unique<FieldGuard>(*sle_title, FieldGuard::Setup{"Title of Setup's background window", {}, {}, "Setup text"});
    extend("open", [this](Args) {
        fw_center();
        fw_set_helptopic(help_topic);
        sle_title->setText(app().g_str_pass.string.get(1));
        sle_title->setFocus();
        return Value();
    });
    extend("ue_ok", [this](Args) {
        // The title is stored only when button_clicked is 1; otherwise string[1] keeps the value
        // it came in with.
        if (app().g_str_pass.button_clicked == 1) app().g_str_pass.string[1] = sle_title->text();
        return Value();
    });
    extend("close", [this](Args) {
        if (inv_popup) runtime::destroy(inv_popup);
        return Value();
    });
}

}  // namespace pakomo
