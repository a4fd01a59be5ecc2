/*
 * Runs the product wizard's registry page: a grid of one product's registry entries, a button that
 * opens the registry browser, and a line naming the component that Finish adds. Entries come in
 * through the grid's context menu, which reaches this window's ue_popup_* events, or from the
 * browser, which is handed this window and sends ue_paste_from_regview back. fw_load must run
 * first. It sets the product id that inserts use, reads the entries and the components, and marks
 * the loaded rows unmodified. fw_validate then checks only the rows changed since the load.
 * fw_save writes the added component, when an entry uses it, ahead of the entries, and fw_saved
 * clears the change marks again.
 */
#include "libraries/wizard/w_regkey_wizard.h"

#include <QAbstractScrollArea>

#include "authoring/core/pakomo.h"
#include "libraries/project/uo_project_files.h"
#include "libraries/project/uo_project_registry.h"
#include "libraries/wizard/w_product_wizard.h"
#include "libraries/wizard/wizard_page.h"
#include "runtime/services/MessageBox.h"
#include "runtime/services/Text.h"

namespace pakomo {

using runtime::Args;
using runtime::Value;

w_regkey_wizard::w_regkey_wizard() : w_dw_a("w_regkey_wizard", runtime::WindowKind::Child) {
    // The height 1100 holds the label (0 to 72), the grid (80 to 980) and the button row (1000 to
    // 1100).
    resize(w_product_wizard::page_width, 1100);
    st_regkeys = addControl<runtime::StaticText>("st_regkeys");
    st_regkeys->resize(w_product_wizard::page_width, 72);
    st_regkeys->setText("Registry &entries Setup writes:");
    dw_regkeys = add_wizard_grid(*this, "dw_regkeys", "d_project_regkeys", w_product_wizard::page_width, 900);
    dw_regkeys->move(0, 80);
    extend("open", [this](Args) {
        // 50 + 5 = 55, the topic of page 5, the wizard's last page.
        fw_set_helptopic(w_product_wizard::first_page_help_topic + 5);
        return Value();
    });
    // Scroll bars are set only when the grid's widget is a scroll area; otherwise they are left as
    // they are.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(dw_regkeys->widget())) {
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    cb_registry = addControl<runtime::CommandButton>("cb_registry");
    cb_registry->move(0, 1000);
    cb_registry->resize(420, 100);
    cb_registry->setText("Reg&istry...");
    st_component = addControl<runtime::StaticText>("st_component");
    st_component->move(460, 1000);
    st_component->resize(w_product_wizard::page_width - 460, 100);
    // Hidden until fw_load finds a product without components.
    st_component->setVisible(false);
    // This window opens the browser and receives what it pastes.
    cb_registry->on("clicked", [this](Args) {
        // When no class is registered under that name, the button does nothing.
        if (!runtime::isClassRegistered("w_registry_view")) return Value();
        // Stored before the browser is created, in slot 1 of the shared pass structure, as the
        // window its paste comes back to.
        app().g_str_pass.window[1] = runtime::Ref<runtime::Window>(this);
        runtime::Ref<runtime::Window> browser =
            runtime::createByName("w_registry_view").as<runtime::Window>();
        if (browser) browser->open();
        return Value();
    });
    on("ue_paste_from_regview", [this](Args a) {
        // A call with fewer than five arguments is ignored; a[0] and a[4] are read as int16 and
        // a[1] to a[3] as texts, both for the insert and for the notice.
        if (a.size() < 5) return Value();
        const std::string problem = uo_project_registry::fu_insert_pasted(
            *dw_regkeys, ii_prod_id, uo_project_registry::fu_new_entry_component(*dw_regkeys),
            static_cast<int16_t>(a[0].toInt()), a[1].toText(), a[2].toText(), a[3].toText(),
            static_cast<int16_t>(a[4].toInt()));
        // A refused paste shows only the stop message; the notice is asked for only when the
        // insert succeeded.
        if (!problem.empty()) {
            runtime::messageBox(wizard_box_title, problem, runtime::MessageIcon::StopSign);
        } else if (std::string notice = uo_project_registry::fu_caret_notice(
                       static_cast<int16_t>(a[0].toInt()), a[1].toText(), a[2].toText(), a[3].toText(),
                       static_cast<int16_t>(a[4].toInt()));
                   !notice.empty()) {
            runtime::messageBox(wizard_box_title, notice, runtime::MessageIcon::Information);
        }
        return Value();
    });

    // Every cell has the registry menu (its Paste offers the string variables for the texts), whose
    // entries reach this window once it is their parent.
    dw_regkeys->extend("rbuttondown", [this](Args a) {
        // A right click that selects no row opens no menu.
        if (!select_clicked_row(*dw_regkeys, a)) return Value();
        show_wizard_popup(*this, "m_popup_registry_wizard");
        return Value();
    });
    on("ue_popup_insert", [this](Args) {
        // Passes row 0, the same value the between-insert uses when no current row is in range.
        uo_project_registry::fu_insert_entry(*dw_regkeys, ii_prod_id, 0,
                                             uo_project_registry::fu_new_entry_component(*dw_regkeys));
        return Value();
    });
    on("ue_popup_insert_between", [this](Args) {
        const long row = dw_regkeys->getRow();
        // With row 3 of 5 current, 3 is passed; a current row of 0, or one past rowCount, passes
        // 0.
        uo_project_registry::fu_insert_entry(*dw_regkeys, ii_prod_id,
                                             row >= 1 && row <= dw_regkeys->rowCount() ? row : 0,
                                             uo_project_registry::fu_new_entry_component(*dw_regkeys));
        return Value();
    });
    on("ue_popup_delete", [this](Args) {
        delete_current_row(*dw_regkeys);
        return Value();
    });
    uo_project_registry::fu_refuse_typed_names(*dw_regkeys, *this, wizard_box_title);
    // Both guards are held by members, so they stay alive for as long as the window does.
    i_guard = uo_project_registry::fu_guard_entries(*dw_regkeys, wizard_box_title, {});
    // An entry added or changed is left with a component, as Finish takes it.
    RowGuard::Setup component;
    component.columns = {"proggrpid", "rootkey", "stringvar_regkey", "stringvar_valuename", "valuetype",
                         "stringvar_regdata"};
    // The same rule fw_validate applies, so a row with proggrpid 0 gets the same message either
    // way.
    component.rule = [this](long row) { return fw_component_problem(row); };
    component.title = wizard_box_title;
    i_component_guard = std::make_unique<RowGuard>(*dw_regkeys, std::move(component));
    // As on the project window's registry tab: a text taken into a cell may be wider than its
    // column, and the columns are fitted again once the data window has it.
    dw_regkeys->on("itemchanged", [this, refuse = dw_regkeys->handler("itemchanged")](Args a) {
        const Value answer = refuse ? refuse(a) : Value(0);
        if (answer.toInt() == 0) post("ue_fit_columns");
        return answer;
    });
    on("ue_fit_columns", [this](Args) {
        uo_project_registry::fu_fit_columns(*dw_regkeys);
        return Value();
    });
    extend("close", [this](Args) {
        // ids_components exists only after fw_load has run.
        if (ids_components) runtime::destroy(ids_components);
        return Value();
    });
}

bool w_regkey_wizard::fw_load(int16_t ai_prod_id) {
    ii_prod_id = ai_prod_id;
    const Value arg(ai_prod_id);
    // Created on the first load and reused by later ones.
    if (!ids_components) {
        ids_components = runtime::create<runtime::DataStore>();
        ids_components->setDataObject("d_proggrps");
        ids_components->setTransObject(&app().sqlca);
    }
    std::string error;
    // Entries are read first, and a failure there skips the component read, so only the first
    // error is shown.
    if (dw_regkeys->store().retrieve({&arg, 1}) < 0)
        error = dw_regkeys->store().lastError();
    else if (ids_components->retrieve({&arg, 1}) < 0)
        error = ids_components->lastError();
    if (!error.empty()) {
        runtime::messageBox(wizard_box_title, "The registry entries could not be read: " + error,
                            runtime::MessageIcon::StopSign);
        return false;
    }
    // Setup writes an entry with its component: a product without one (a new product) gets one
    // from Finish, and its entries belong to it, as this page says.
    ib_adds_component = ids_components->rowCount() == 0;
    if (ib_adds_component) {
        const long row = ids_components->insertRow(0);
        ids_components->setItem(row, "id", Value(added_component_id));
        ids_components->setItem(row, "name", Value(added_component_name));
        st_component->setText(std::string("No components yet: these entries belong to \"") + added_component_name +
                              "\", which Finish adds in the destination folder.");
    }
    st_component->setVisible(ib_adds_component);
    uo_project_registry::fu_fill_components(*dw_regkeys, ids_components.get());
    // Marks the loaded rows NotModified, so fw_validate skips them and checks only rows touched
    // afterwards.
    dw_regkeys->store().resetUpdate();
    return true;
}

bool w_regkey_wizard::fw_validate() {
    if (!uo_project_registry::fu_check_entries(*dw_regkeys, wizard_box_title)) return false;
    runtime::DataStore& ds = dw_regkeys->store();
    // Kept alive for the whole loop, across the row, column and focus moves below.
    const RowGuard::ProgramMoves moves(*dw_regkeys);
    for (long r = 1; r <= ds.rowCount(); ++r) {
        // Column 0 gives the row's own status.
        if (ds.getItemStatus(r, 0) == runtime::ItemStatus::NotModified) continue;
        const std::string problem = fw_component_problem(r);
        if (problem.empty()) continue;
        dw_regkeys->setRow(r);
        dw_regkeys->scrollToRow(r);
        dw_regkeys->setColumn("proggrpid");
        dw_regkeys->setFocus();
        runtime::messageBox(wizard_box_title, problem, runtime::MessageIcon::StopSign);
        return false;
    }
    return true;
}

std::string w_regkey_wizard::fw_component_problem(long al_row) const {
    // An entry typed or changed here without a component would be left out of the build.
    const runtime::DataStore& ds = dw_regkeys->store();
    // A proggrpid of 0 means no component was chosen.
    if (ds.getItemNumber(al_row, "proggrpid") != 0) return {};
    return uo_project_registry::fu_entry_name(ds, al_row) +
           " belongs to no component, so the build would leave it out: Setup writes an entry with its "
           "component's files. Choose its component in the column \"Component\".";
}

bool w_regkey_wizard::fw_save(int16_t ai_prod_id) {
    runtime::DataStore& ds = dw_regkeys->store();
    bool used = false;
    // Stops at the first row whose component is id 1.
    for (long r = 1; r <= ds.rowCount() && !used; ++r)
        used = static_cast<long>(ds.getItemNumber(r, "proggrpid")) == added_component_id;
    // When the product already has components, id 1 may be one of its own, so nothing is added.
    if (ib_adds_component && used) {
        // Made as the project window makes a component.
        auto components = runtime::create<runtime::DataStore>();
        components->setDataObject("d_project_proggrps");
        components->setTransObject(&app().sqlca);
        const long row = components->insertRow(0);
        components->setItem(row, "id", Value(added_component_id));
        components->setItem(row, "prodid", Value(ai_prod_id));
        components->setItem(row, "name", Value(added_component_name));
        components->setItem(row, "descript", Value(""));
        uo_project_files::fu_set_new_component(*components, row, 0);
        // update(false) returns 1 on success. The store is destroyed either way, and a failure
        // returns false before any entry is saved.
        const bool written = components->update(false) == 1;
        runtime::destroy(components);
        if (!written) return false;
    }
    // Runs after the component row is written, so the entries that name id 1 come after it.
    return save_product_rows(ds, ai_prod_id);
}

// Clears the change marks, so fw_validate's check then sees only rows changed after this point.
void w_regkey_wizard::fw_saved() { dw_regkeys->store().resetUpdate(); }

}  // namespace pakomo
