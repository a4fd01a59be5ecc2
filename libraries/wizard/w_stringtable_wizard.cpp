#include "libraries/wizard/w_stringtable_wizard.h"

#include "authoring/core/pakomo.h"
#include "authoring/project/nv_create_setup.h"
#include "libraries/project/NameCheck.h"
#include "libraries/project/layouts/project_layouts.h"
#include "libraries/project/reserved_values.h"
#include "libraries/project/uo_project_strings.h"
#include "libraries/wizard/w_product_wizard.h"
#include "libraries/wizard/wizard_page.h"
#include "runtime/services/MessageBox.h"
#include "runtime/services/Text.h"

namespace pakomo {

using runtime::Args;
using runtime::Value;

w_stringtable_wizard::w_stringtable_wizard() : w_dw_a("w_stringtable_wizard", runtime::WindowKind::Child) {
    resize(w_product_wizard::page_width, 1100);
    constexpr int reserved = reserved_stringvars_height + 16, label = 80;
    st_strings = addControl<runtime::StaticText>("st_strings");
    st_strings->resize(w_product_wizard::page_width, 72);
    st_strings->setText("String &variables of the product:");
    dw_strings = add_wizard_grid(*this, "dw_strings", "d_project_stringtable", w_product_wizard::page_width,
                                 1100 - reserved - 40 - label);
    dw_strings->move(0, label);
    dw_reserved = addControl<u_dw_a>("dw_reserved");
    dw_reserved->setDataObject("d_reserved_stringvars");
    dw_reserved->move(0, 1100 - reserved);
    dw_reserved->resize(w_product_wizard::page_width, reserved);
    // What the reserved names stand for, to be read: no stop of the Tab key.
    dw_reserved->setTabOrder(0);
    // F1 in the list: the help of the wizard's page it stands on.
    extend("open", [this](Args) {
        fw_set_helptopic(w_product_wizard::first_page_help_topic + 4);
        uo_project_strings::fu_fit_columns(*dw_strings);
        return Value();
    });
    // The menu's entries reach this window, which must be their parent before it is shown.
    dw_strings->extend("rbuttondown", [this](Args a) {
        if (!select_clicked_row(*dw_strings, a)) return Value();
        show_wizard_popup(*this, "m_popup_stringtable_wizard");
        return Value();
    });
    on("ue_popup_insert", [this](Args) {
        // A text being typed that the list refuses is mended first, and so is the variable left.
        if (dw_strings->acceptText() != 1 || !RowGuard::checkCurrent(*dw_strings)) return Value();
        const RowGuard::ProgramMoves moves(*dw_strings);
        runtime::DataStore& ds = dw_strings->store();
        const Value max_id = ds.rowCount() + ds.deletedCount() > 0 ? ds.getItem(1, "c_max_id") : Value();
        const long row = ds.insertRow(0);
        ds.setItem(row, "id", Value((max_id.isNull() ? 0 : max_id.toInt()) + 1));
        dw_strings->setRow(row);
        dw_strings->scrollToRow(row);
        dw_strings->setColumn("name");
        dw_strings->setFocus();
        return Value();
    });
    // A name is refused where it is typed, a reserved one or another variable's too; the text
    // stays in the field to be mended.
    dw_strings->on("itemchanged", [this](Args a) {
        if (dw_strings->getColumnName() != "name" || a.size() < 3) return Value(0);
        const std::string problem =
            uo_project_strings::fu_name_problem(dw_strings->store(), a[0].toInt(), a[2].toText());
        if (problem.empty()) return Value(0);
        runtime::messageBox(wizard_box_title, problem, runtime::MessageIcon::Exclamation);
        return Value(1);
    });
    // A variable added is refused as its row is left without a name.
    i_guard = uo_project_strings::fu_guard_names(*dw_strings, false, wizard_box_title, {});
    dw_strings->on("itemerror", [this](Args a) {
        if (dw_strings->getColumnName() == "name" && a.size() > 2)
            NameCheck::refused(NameKind::StringVariable, runtime::trim(a[2].toText()), wizard_box_title);
        return Value();
    });
    on("ue_popup_delete", [this](Args) {
        delete_current_row(*dw_strings);
        return Value();
    });
}

bool w_stringtable_wizard::fw_load(int16_t ai_prod_id) {
    const Value arg(ai_prod_id);
    if (dw_strings->store().retrieve({&arg, 1}) >= 0) return true;
    runtime::messageBox(wizard_box_title,
                        "The string variables could not be read: " + dw_strings->store().lastError(),
                        runtime::MessageIcon::StopSign);
    return false;
}

bool w_stringtable_wizard::fw_validate() {
    if (dw_strings->acceptText() != 1) return false;
    runtime::DataStore& ds = dw_strings->store();
    const RowGuard::ProgramMoves moves(*dw_strings);  // every variable is judged here
    for (long r = 1; r <= ds.rowCount(); ++r) {
        const std::string problem = uo_project_strings::fu_name_problem(ds, r, ds.getItemString(r, "name"), r);
        if (problem.empty()) continue;
        dw_strings->setRow(r);
        dw_strings->scrollToRow(r);
        dw_strings->setColumn("name");
        runtime::messageBox(wizard_box_title, problem, runtime::MessageIcon::StopSign);
        return false;
    }
    // References are looked up in capitals.
    for (long r = 1; r <= ds.rowCount(); ++r) {
        const std::string name = runtime::upper(runtime::trim(ds.getItemString(r, "name")));
        if (name != ds.getItemString(r, "name")) ds.setItem(r, "name", Value(name));
    }
    return true;
}

bool w_stringtable_wizard::fw_save(int16_t ai_prod_id) {
    return save_product_rows(dw_strings->store(), ai_prod_id);
}

void w_stringtable_wizard::fw_saved() { dw_strings->store().resetUpdate(); }

void w_stringtable_wizard::fw_show_reserved(const nv_create_setup::str_edited_values& a_values) {
    fu_show_reserved_values(*dw_reserved, a_values);
}

}  // namespace pakomo
