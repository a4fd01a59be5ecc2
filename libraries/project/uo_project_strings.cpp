#include "libraries/project/uo_project_strings.h"

#include <QAbstractScrollArea>
#include <QStyle>
#include <algorithm>
#include <cstdlib>

#include "authoring/core/pakomo.h"
#include "authoring/project/nv_create_setup.h"
#include "libraries/project/NameCheck.h"
#include "libraries/project/layouts/project_layouts.h"
#include "libraries/project/reserved_values.h"
#include "libraries/project/w_project.h"
#include "runtime/services/MessageBox.h"
#include "runtime/services/Text.h"
#include "runtime/ui/Units.h"
#include "standard/parent_window.h"

namespace pakomo {

using runtime::Args;
using runtime::Value;

namespace {

nv_create_setup* service() { return app().gnv_create_setup.as<nv_create_setup>().get(); }

}  // namespace

void uo_project_strings::fu_fit_columns(u_dw_a& adw) {
    auto* area = qobject_cast<QAbstractScrollArea*>(adw.widget());
    if (!area) return;
    runtime::DataWindow& dw = adw;
    // The room left of a vertical scroll bar, shown or not, so that a growing list keeps its fit.
    const int room =
        runtime::units::toUnitsX(runtime::units::toPixelsX(adw.width()) - 2 * area->frameWidth() -
                                 area->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 2);
    const int name = std::atoi(dw.describe("name.width").c_str());
    constexpr int least = 1000;  // the layout's own width
    dw.modify("stringvar_value.width=" + std::to_string(std::max(least, room - name)));
}

std::string uo_project_strings::fu_name_problem(const runtime::DataStore& ads, long al_row, const std::string& as_name,
                                                long al_before) {
    const std::string name = runtime::trim(as_name);
    if (std::string error = NameCheck::error(NameKind::StringVariable, name); !error.empty()) return error;
    if (nv_create_setup* s = service(); s && s->fnv_check_reserved_stringtable_names(Value(runtime::upper(name))) > 0)
        return "\"" + name + "\" is a reserved name. Choose another name for the string variable.";
    const long last = al_before > 0 ? al_before - 1 : ads.rowCount();
    for (long o = 1; o <= last; ++o)
        if (o != al_row && runtime::upper(runtime::trim(ads.getItemString(o, "name"))) == runtime::upper(name))
            return "There is a string variable called \"" + name + "\" already. Choose another name.";
    return {};
}

std::unique_ptr<RowGuard> uo_project_strings::fu_guard_names(u_dw_a& adw, bool ab_renames, const std::string& as_title,
                                                             std::function<void()> a_show) {
    RowGuard::Setup setup;
    setup.columns = {"name", "stringvar_value"};  // the row: its value may be typed before its name
    setup.rule = [&adw, ab_renames](long row) {
        const std::string name = adw.store().getItemString(row, "name");
        return ab_renames ? NameCheck::error(NameKind::StringVariable, runtime::trim(name))
                          : fu_name_problem(adw.store(), row, name);
    };
    setup.show = std::move(a_show);
    setup.title = as_title;
    return std::make_unique<RowGuard>(adw, std::move(setup));
}

uo_project_strings::uo_project_strings() : uo_project_pane("uo_project_strings") {
    fu_set_heading("String variab&les");  // its key leads to the list
    dw_strings = addControl<u_dw_create_setup_a>("dw_strings", "u_dw_create_setup_a", "d_project_stringtable");
    dw_strings->move(margin, content_top);
    dw_strings->resize(1780, 640);
    dw_reserved = addControl<u_dw_a>("dw_reserved");
    dw_reserved->setDataObject("d_reserved_stringvars");
    dw_reserved->move(margin, content_top + 640 + margin);
    dw_reserved->resize(1780, reserved_stringvars_height + 16);
    // What the reserved names stand for, to be read: no stop of the Tab key.
    dw_reserved->setTabOrder(0);
    fu_position_set_flags(*dw_strings, align_resize);
    fu_position_set_width_marge(*dw_strings, 2 * margin);
    fu_position_set_height_marge(*dw_strings, content_top + 2 * margin + reserved_stringvars_height + 16);
    fu_position_set_flags(*dw_reserved, align_hresize);
    fu_position_set_width_marge(*dw_reserved, 2 * margin);
    fu_position_set_bottom_marge(*dw_reserved, margin);
    dw_strings->store().setTransObject(&app().sqlca);
    extend("resize", [this](Args) {
        fu_fit_columns(*dw_strings);
        return Value();
    });
    dw_strings->extend("rbuttondown", [this](Args a) {
        const long row = a.size() > 2 ? a[2].toInt() : 0;
        // The variable left is refused: no menu acts on another meanwhile.
        if (row > 0 && row <= dw_strings->rowCount() && dw_strings->setRow(row) != 1) return Value();
        fu_show_popup("m_popup_stringtable_project");
        return Value();
    });
    // References are looked up in capitals, so a name is kept trimmed and in capitals; a name
    // that clashes with another or a reserved one is renamed by the service's rule as it is typed.
    dw_strings->on("itemchanged", [this](Args a) {
        const long row = a.empty() ? 0 : a[0].toInt();
        const std::string column = dw_strings->getColumnName();
        if (row < 1 || (column != "name" && column != "stringvar_value") || a.size() < 3) return Value(0);
        const std::string typed = a[2].toText();
        // Refused where it is typed: the text stays in the field to be mended.
        if (column == "name" && NameCheck::refused(NameKind::StringVariable, runtime::trim(typed), "Project"))
            return Value(1);
        // A folder that refers to the variable is judged with what is typed, as Save would.
        if (auto* window = dynamic_cast<w_project*>(find_parent_window(*this).get()))
            if (const std::string refusal = window->fw_variable_refusal(row, column == "name", typed); !refusal.empty()) {
                runtime::messageBox("Project", refusal, runtime::MessageIcon::StopSign);
                return Value(1);
            }
        if (column != "name") return Value(0);
        dw_strings->setText(runtime::upper(runtime::trim(typed)));
        if (nv_create_setup* s = service()) s->fnv_check_duplicate_stringtable_names(*dw_strings, row, Value(dw_strings->getText()));
        const std::string fixed = dw_strings->getText();
        // The typed text is stored once this event returns, so the corrected name follows it.
        if (fixed != typed) {
            i_fixed_names.emplace_back(row, fixed);
            post("ue_name_fixed");
        }
        return Value(0);
    });
    // A variable added is refused as its row is left without a name, as Save would refuse it.
    i_guard = fu_guard_names(*dw_strings, true, "Project", [this] {
        if (auto* window = dynamic_cast<w_project*>(find_parent_window(*this).get()))
            window->tab_panes->selectTab(window->tab_panes->indexOf(*this));
    });
    // A name too long for its column never reaches itemchanged.
    dw_strings->on("itemerror", [this](Args a) {
        if (dw_strings->getColumnName() == "name" && a.size() > 2)
            NameCheck::refused(NameKind::StringVariable, runtime::trim(a[2].toText()), "Project");
        return Value();
    });
    on("ue_name_fixed", [this](Args) {
        fu_apply_fixed_names();
        return Value();
    });
}

void uo_project_strings::fu_apply_fixed_names() {
    std::vector<std::pair<long, std::string>> fixed;
    fixed.swap(i_fixed_names);
    for (const auto& [row, name] : fixed) {
        if (row > dw_strings->rowCount()) continue;
        dw_strings->store().setItem(row, "name", Value(name));
        // The field shows the corrected name already; taking it clears the pending edit.
        if (dw_strings->getRow() == row && dw_strings->getColumnName() == "name") dw_strings->acceptText();
    }
}

void uo_project_strings::fu_show_reserved(const nv_create_setup::str_edited_values& a_values) {
    fu_show_reserved_values(*dw_reserved, a_values);
}

bool uo_project_strings::report(const std::string& text) {
    runtime::messageBox("Project", text, runtime::MessageIcon::StopSign);
    return false;
}

bool uo_project_strings::fu_load(int16_t ai_prod_id) {
    ii_prod_id = ai_prod_id;
    i_fixed_names.clear();
    const Value arg(ai_prod_id);
    if (dw_strings->store().retrieve({&arg, 1}) < 0)
        return report("The string variables could not be read: " + dw_strings->store().lastError());
    return true;
}

bool uo_project_strings::fu_is_modified() const {
    const runtime::DataStore& ds = dw_strings->store();
    return ds.deletedCount() > 0 || ds.modifiedCount() > 0;
}

bool uo_project_strings::fu_validate() {
    if (dw_strings->acceptText() != 1) return false;
    fu_apply_fixed_names();  // a name typed just before the save
    runtime::DataStore& ds = dw_strings->store();
    const RowGuard::ProgramMoves moves(*dw_strings);  // every variable is judged here
    for (long r = 1; r <= ds.rowCount(); ++r) {
        const std::string problem = fu_name_problem(ds, r, ds.getItem(r, "name").toText(), r);
        if (problem.empty()) continue;
        dw_strings->setRow(r);
        dw_strings->scrollToRow(r);
        dw_strings->setColumn("name");
        return report(problem);
    }
    return true;
}

bool uo_project_strings::fu_save() { return dw_strings->store().update(false) == 1; }

void uo_project_strings::fu_saved() {
    dw_strings->store().resetUpdate();
    if (nv_create_setup* s = service()) s->fnv_retrieve_stringtable(ii_prod_id);
}

void uo_project_strings::fu_popup(const std::string& as_event) {
    runtime::DataStore& ds = dw_strings->store();
    if (as_event == "ue_popup_insert") {
        // A text being typed that the list refuses is mended first, and so is the variable left.
        if (dw_strings->acceptText() != 1 || !RowGuard::checkCurrent(*dw_strings)) return;
        const RowGuard::ProgramMoves moves(*dw_strings);
        const Value max_id = ds.rowCount() > 0 ? ds.getItem(1, "c_max_id") : Value();
        const long row = ds.insertRow(0);
        ds.setItem(row, "id", Value((max_id.isNull() ? 0 : max_id.toInt()) + 1));
        ds.setItem(row, "prodid", Value(ii_prod_id));
        dw_strings->setRow(row);
        dw_strings->scrollToRow(row);
        dw_strings->setColumn("name");
        dw_strings->setFocus();
    } else if (as_event == "ue_popup_delete") {
        const long row = dw_strings->getRow();
        if (row >= 1 && row <= ds.rowCount()) ds.deleteRow(row);
    }
}

}  // namespace pakomo
