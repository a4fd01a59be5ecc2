#include "libraries/project/uo_project_registry.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <unordered_set>

#include "authoring/core/pakomo.h"
#include "libraries/build/FieldRules.h"
#include "libraries/build/RegistryNames.h"
#include "libraries/project/RowGuard.h"
#include "libraries/project/uo_project_files.h"
#include "libraries/project/w_project.h"
#include "runtime/services/MessageBox.h"
#include "runtime/services/Text.h"
#include "runtime/ui/Units.h"
#include "runtime/ui/WidestText.h"
#include "standard/parent_window.h"

namespace pakomo {

using runtime::Args;
using runtime::Value;

namespace {

constexpr const char* BoxTitle = "Project";
constexpr int16_t reg_sz = 1, reg_expand_sz = 2;

const char* root_name(long code) {
    switch (code) {
        case 1:
            return "HKEY_CLASSES_ROOT";
        case 2:
            return "HKEY_CURRENT_USER";
        case 3:
            return "HKEY_LOCAL_MACHINE";
        case 4:
            return "HKEY_USERS";
        default:
            return "";
    }
}

// As the type column's list names them.
const char* type_name(long code) {
    static const char* const names[] = {"REG_NONE", "REG_SZ", "REG_EXPAND_SZ", "REG_BINARY", "REG_DWORD",
                                        "REG_DWORD_BIG_ENDIAN", "REG_LINK", "REG_MULTI_SZ", "REG_RESOURCE_LIST",
                                        "REG_FULL_RESOURCE_DESCRIPTOR", "REG_RESOURCE_REQUIREMENTS_LIST"};
    return code >= 0 && code <= 10 ? names[code] : nullptr;
}

// The entry as the user knows it: its place in the list, its key and value name.
std::string entry_name(const runtime::DataStore& ds, long row) {
    const std::string key = ds.getItemString(row, "stringvar_regkey");
    const std::string name = ds.getItemString(row, "stringvar_valuename");
    std::string root = root_name(static_cast<long>(ds.getItemNumber(row, "rootkey")));
    std::string path = root.empty() ? key : key.empty() ? root : root + "\\" + key;
    return "Registry entry " + std::to_string(row) + " (" + path + ", value " +
           (name.empty() ? std::string("(default)") : "\"" + name + "\"") + ")";
}

// Why `data` is no data of type `type`, as the installer reads it; empty when it is.
std::string data_problem(long type, const std::string& data) { return registry_data_problem(type, data); }

bool report(const std::string& text) {
    runtime::messageBox(BoxTitle, text, runtime::MessageIcon::StopSign);
    return false;
}

}  // namespace

uo_project_registry::uo_project_registry() : uo_project_pane("uo_project_registry") {
    fu_set_heading("Registry &entries");  // its key leads to the list
    dw_regkeys = addControl<u_dw_create_setup_a>("dw_regkeys", "u_dw_create_setup_a", "d_project_regkeys");
    dw_regkeys->move(margin, content_top);
    dw_regkeys->resize(3600, 700);
    dw_regkeys->store().setTransObject(&app().sqlca);
    // A product may have more entries, and wider ones, than the pane shows at once.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(dw_regkeys->widget())) {
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    cb_registry = addControl<runtime::CommandButton>("cb_registry");
    cb_registry->move(margin, content_top + 720);
    cb_registry->resize(420, 100);
    // The list takes the pane's room above the button, which keeps to the bottom.
    fu_position_set_flags(*dw_regkeys, align_resize);
    fu_position_set_width_marge(*dw_regkeys, 2 * margin);
    fu_position_set_height_marge(*dw_regkeys, content_top + margin + 120);
    fu_position_set_bottom_marge(*cb_registry, margin);
    cb_registry->setText("Reg&istry...");
    st_component = addControl<runtime::StaticText>("st_component");
    st_component->move(margin + 460, content_top + 720);
    st_component->resize(3140, 100);
    fu_position_set_flags(*st_component, align_hresize);
    fu_position_set_width_marge(*st_component, 2 * margin + 460);
    fu_position_set_bottom_marge(*st_component, margin);
    st_component->setText(std::string("No components yet: new entries get \"") + entries_component_name +
                          "\", made in the destination folder.");
    st_component->setVisible(false);
    cb_registry->on("clicked", [this](Args) {
        fu_open_registry_view();
        return Value();
    });

    // Every cell has the registry menu, as the string grid's cells have theirs: its Paste offers
    // the string variables for the texts.
    dw_regkeys->extend("rbuttondown", [this](Args a) {
        const long row = a.size() > 2 ? a[2].toInt() : 0;
        // The entry left is refused: no menu acts on another meanwhile.
        if (row > 0 && row <= dw_regkeys->rowCount() && dw_regkeys->setRow(row) != 1) return Value();
        fu_refresh_components();
        fu_show_popup("m_popup_registry_wizard");
        return Value();
    });
    dw_regkeys->on("getfocus", [this](Args) {
        fu_refresh_components();
        return Value();
    });
    fu_refuse_typed_names(*dw_regkeys, *this, BoxTitle);
    // A type chosen over data it does not take is refused as the entry's type and data are left.
    i_guard = fu_guard_entries(*dw_regkeys, BoxTitle, [this] {
        if (auto* window = dynamic_cast<w_project*>(find_parent_window(*this).get()))
            window->tab_panes->selectTab(window->tab_panes->indexOf(*this));
    });
    // A text taken into a cell may be wider than its column: the columns are fitted again once the
    // data window has it.
    dw_regkeys->on("itemchanged", [this, refuse = dw_regkeys->handler("itemchanged")](Args a) {
        const Value answer = refuse ? refuse(a) : Value(0);
        if (answer.toInt() == 0) post("ue_fit_columns");
        return answer;
    });
    // The columns follow the list's width, which follows the pane's.
    extend("resize", [this](Args) {
        fu_fit_columns(*dw_regkeys);
        return Value();
    });
    on("ue_fit_columns", [this](Args) {
        fu_fit_columns(*dw_regkeys);
        return Value();
    });
    on("destructor", [this](Args) {
        if (ids_components) runtime::destroy(ids_components);
        return Value();
    });
}

void uo_project_registry::fu_fit_columns(u_dw_a& adw) {
    auto* area = qobject_cast<QAbstractScrollArea*>(adw.widget());
    if (!area) return;
    runtime::DataWindow& dw = adw;
    const QFontMetrics plain(area->font());
    QFont bold_font = area->font();
    bold_font.setBold(true);
    const QFontMetrics bold(bold_font);
    // A cell draws its text 3 pixels in from either side; one more each for its grid line and
    // for the rounding of units to pixels.
    auto need = [&](const QFontMetrics& fm, const std::string& text) {
        return runtime::units::toUnitsX(fm.horizontalAdvance(QString::fromStdString(text)) + 8);
    };
    // A drop-down column's cell, while edited, shows its name beside the list's arrow, inside the
    // list's frame; and one more pixel each side for the cell's border.
    QStyleOptionComboBox box;
    box.initFrom(area);
    const QSize sample(plain.horizontalAdvance(QStringLiteral("X")), plain.height());
    const int arrow =
        area->style()->sizeFromContents(QStyle::CT_ComboBox, &box, sample, area).width() - sample.width() + 2;
    // Thousands of entries: only the texts that may be the widest are measured.
    const runtime::WidestText plain_widths(area->font());
    // The widest of a column's heading and of the texts it shows, each with `pad` pixels beside
    // it.
    auto widest = [&](const char* heading, const std::vector<std::string>& texts, int pad) {
        const int w = need(bold, heading);
        return texts.empty() ? w : std::max(w, runtime::units::toUnitsX(plain_widths.widest(texts) + pad));
    };
    std::vector<std::string> components, types{"REG_SZ"};  // a new entry's type
    if (runtime::DataStore* list = dw.getChild("proggrpid"))
        for (long r = 1; r <= list->rowCount(); ++r) components.push_back(list->getItemString(r, "name"));
    // Each type measured once, however many entries share it.
    bool shown[11] = {};
    const int valuetype = dw.store().columnNumber("valuetype");
    for (long r = 1; r <= dw.rowCount(); ++r) {
        const long code = static_cast<long>(dw.store().getItemNumber(r, valuetype));
        if (code >= 0 && code <= 10) shown[code] = true;
    }
    for (long code = 0; code <= 10; ++code)
        if (shown[code]) types.push_back(type_name(code));
    const std::vector<std::string> roots{"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                         "HKEY_USERS"};
    // The room left of a vertical scroll bar, shown or not, so that a growing list keeps its fit.
    // The control's own width: a list on a page not yet shown has no size of its own in Qt.
    const int room =
        runtime::units::toUnitsX(runtime::units::toPixelsX(adw.width()) - 2 * area->frameWidth() -
                                 area->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 2);
    // Key, value name and data are never narrower than their headings and the texts their rows
    // hold (a long binary's first 254 characters): where the list has not the room, it scrolls
    // sideways rather than cutting them.
    auto shown_width = [&](const char* column, const char* heading) {
        std::vector<std::string> texts;
        texts.reserve(static_cast<size_t>(dw.rowCount()));
        const int c = dw.store().columnNumber(column);
        for (long r = 1; r <= dw.rowCount(); ++r) {
            std::string text = dw.store().getItemString(r, c);
            if (text.size() > 254) text.resize(254);
            texts.push_back(std::move(text));
        }
        return widest(heading, texts, 8);
    };
    const int name_least = shown_width("stringvar_valuename", "Value name"),
              key_least = shown_width("stringvar_regkey", "Key"),
              data_least = shown_width("stringvar_regdata", "Data");
    const int headings = name_least + key_least + data_least;
    // Each name beside the list's arrow (and a pixel for the grid line and the rounding); where
    // the list is too narrow for that, the texts whole come first and a name stands alone.
    auto component_width = [&](int pad) { return std::min(widest("Component", components, pad), 900); };
    const int beside = arrow + 2;
    const int with_arrows =
        component_width(beside) + widest("Root", roots, beside) + widest("Type", types, beside);
    const int pad = room - with_arrows - headings >= 0 ? beside : 8;
    int component = component_width(pad);
    int root = widest("Root", roots, pad);
    int type = widest("Type", types, pad);
    // Room for the common wider type too, where there is some, so that choosing it keeps the fit.
    types.push_back("REG_EXPAND_SZ");
    const int type_room = widest("Type", types, pad);
    // Room for a usual key and for a folder's variable as data, where the list has it.
    int name = name_least, key = std::max(key_least, need(plain, "Software\\Maker")),
        data = std::max({data_least, need(bold, "Data") * 2, need(plain, "^SETUPPATH^")});
    if (room - component - root - type_room - headings >= 0) type = type_room;
    const int least = component + root + type + name + key + data;
    // Key and data may give up that room down to what they show.
    const int fixed = component + root + type;
    const int give = name + key + data - headings;
    const int spare = room - fixed - headings;
    if (room < least && spare >= 0) {
        key = key_least + (key - key_least) * spare / give;
        data = data_least + (data - data_least) * spare / give;
    } else if (room < least) {
        key = key_least;
        data = data_least;
    } else {
        const int more = room - least;
        name += more / 5;
        key += more * 2 / 5;
        data += more - more / 5 - more * 2 / 5;
    }
    // Widths as they are change nothing: a change places the cell's field anew, which would lose
    // the text chosen in it.
    const std::pair<const char*, int> widths[] = {{"proggrpid", component},       {"rootkey", root},
                                                  {"stringvar_regkey", key},      {"stringvar_valuename", name},
                                                  {"valuetype", type},            {"stringvar_regdata", data}};
    std::string change;
    for (const auto& [column, width] : widths)
        if (dw.describe(std::string(column) + ".width") != std::to_string(width))
            change += std::string(change.empty() ? "" : " ") + column + ".width=" + std::to_string(width);
    if (!change.empty()) dw.modify(change);
}

void uo_project_registry::fu_refuse_typed_names(u_dw_a& adw, runtime::Object& message_target,
                                                const std::string& as_title) {
    runtime::Ref<runtime::Object> target(&message_target);
    // The same text refused again before its box was read (a save right after the focus left the
    // field) is told once.
    auto pending = std::make_shared<std::set<std::string>>();
    adw.on("itemchanged", [&adw, target, as_title, pending](Args a) {
        const long row = a.empty() ? 0 : a[0].toInt();
        if (row < 1 || a.size() < 3) return Value(0);
        const std::string problem = fu_typed_problem(adw.store(), row, adw.getColumnName(), a[2].toText());
        if (problem.empty()) return Value(0);
        // The box comes once the data window has finished with the edit.
        if (target && pending->insert(problem).second)
            target->post("ue_refuse_typed", {Value(as_title), Value(problem)});
        return Value(1);
    });
    message_target.on("ue_refuse_typed", [pending](Args a) {
        const std::string problem = a.size() > 1 ? a[1].toText() : "";
        runtime::messageBox(a.empty() ? "" : a[0].toText(), problem, runtime::MessageIcon::StopSign);
        pending->erase(problem);
        return Value();
    });
}

std::string uo_project_registry::fu_typed_problem(const runtime::DataStore& ads, long al_row,
                                                  const std::string& as_column, const std::string& as_text) {
    std::string problem;
    if (as_column == "stringvar_regkey") {
        problem = field_problem(Field::RegistryKey, as_text);
        if (!problem.empty()) problem = "the key " + problem;
    } else if (as_column == "stringvar_valuename") {
        problem = field_problem(Field::RegistryValueName, as_text);
        if (!problem.empty()) problem = "the value name " + problem;
    } else if (as_column == "stringvar_regdata") {
        problem = data_problem(static_cast<long>(ads.getItemNumber(al_row, "valuetype")), as_text);
    }
    return problem.empty() ? problem : entry_name(ads, al_row) + ": " + problem + ".";
}

namespace {

// The columns an entry's check reads, found once for all the rows of a save.
struct EntryColumns {
    explicit EntryColumns(const runtime::DataStore& ds)
        : root(ds.columnNumber("rootkey")),
          key(ds.columnNumber("stringvar_regkey")),
          name(ds.columnNumber("stringvar_valuename")),
          type(ds.columnNumber("valuetype")),
          data(ds.columnNumber("stringvar_regdata")) {}
    int root, key, name, type, data;
};

// A cell's text, in place where the cell holds one (a save reads every entry of the product).
const std::string& cell_text(const runtime::DataStore& ds, long row, int column, std::string& scratch) {
    if (const auto* text = std::get_if<std::string>(&ds.itemRef(row, column).storage())) return *text;
    return scratch = ds.getItemString(row, column);
}

// Why an entry's type does not take its data `data`; "" when it does.
std::string type_problem(const runtime::DataStore& ads, long al_row, const EntryColumns& c, const std::string& data) {
    if (ads.itemRef(al_row, c.type).isNull()) return entry_name(ads, al_row) + ": choose its type.";
    const long type = static_cast<long>(ads.getItemNumber(al_row, c.type));
    const std::string why = data_problem(type, data);
    if (why.empty()) return {};
    const char* name = type_name(type);
    const std::string shown = data.size() > 40 ? data.substr(0, 37) + "..." : data;
    return entry_name(ads, al_row) + ": its type " + (name ? std::string(name) : std::to_string(type)) +
           " does not take " + (data.empty() ? std::string("empty data") : "its data \"" + shown + "\"") + ": " + why +
           ". Mend the data, or choose another type.";
}

std::string entry_problem(const runtime::DataStore& ads, long al_row, const EntryColumns& c) {
    const long root = static_cast<long>(ads.getItemNumber(al_row, c.root));
    if (root < 1 || root > 4) return entry_name(ads, al_row) + ": choose its root.";
    static const std::string key = "stringvar_regkey", name = "stringvar_valuename", data = "stringvar_regdata";
    std::string scratch;
    for (const auto& [column, number] : {std::pair<const std::string&, int>{key, c.key}, {name, c.name}}) {
        std::string problem =
            uo_project_registry::fu_typed_problem(ads, al_row, column, cell_text(ads, al_row, number, scratch));
        if (!problem.empty()) return problem;
    }
    return type_problem(ads, al_row, c, cell_text(ads, al_row, c.data, scratch));
}

}  // namespace

std::string uo_project_registry::fu_entry_problem(const runtime::DataStore& ads, long al_row) {
    return entry_problem(ads, al_row, EntryColumns(ads));
}

std::string uo_project_registry::fu_type_problem(const runtime::DataStore& ads, long al_row) {
    std::string scratch;
    const EntryColumns columns(ads);
    return type_problem(ads, al_row, columns, cell_text(ads, al_row, columns.data, scratch));
}

std::unique_ptr<RowGuard> uo_project_registry::fu_guard_entries(u_dw_a& adw, const std::string& as_title,
                                                                std::function<void()> a_show) {
    RowGuard::Setup setup;
    setup.columns = {"valuetype", "stringvar_regdata"};
    setup.rule = [&adw](long row) { return fu_type_problem(adw.store(), row); };
    setup.show = std::move(a_show);
    setup.title = as_title;
    return std::make_unique<RowGuard>(adw, std::move(setup));
}

std::string uo_project_registry::fu_entry_name(const runtime::DataStore& ads, long al_row) {
    return entry_name(ads, al_row);
}

bool uo_project_registry::fu_check_entries(u_dw_a& adw, const std::string& as_title) {
    if (adw.acceptText() != 1) return false;
    const RowGuard::ProgramMoves moves(adw);  // every entry is judged here
    runtime::DataStore& ds = adw.store();
    const EntryColumns columns(ds);
    for (long r = 1, rows = ds.rowCount(); r <= rows; ++r) {
        // The key is kept without separators at its ends, as the build takes it.
        std::string scratch;
        const std::string_view key = cell_text(ds, r, columns.key, scratch);
        const size_t b = key.find_first_not_of(" \\"), e = key.find_last_not_of(" \\");
        const std::string_view trimmed = b == std::string_view::npos ? std::string_view() : key.substr(b, e - b + 1);
        if (trimmed.size() != key.size()) ds.setItem(r, columns.key, Value(std::string(trimmed)));
        const std::string problem = entry_problem(ds, r, columns);
        if (problem.empty()) continue;
        adw.setRow(r);
        adw.scrollToRow(r);
        adw.setColumn("stringvar_regkey");
        runtime::messageBox(as_title, problem, runtime::MessageIcon::StopSign);
        return false;
    }
    return true;
}

long uo_project_registry::fu_insert_entry(u_dw_a& adw, int16_t ai_prod_id, long al_before,
                                          long al_component) {
    // A text being typed that the list refuses is mended first: told once, its cell keeps the focus;
    // so is the entry left, as leaving it for another would be.
    if (adw.acceptText() != 1 || !RowGuard::checkCurrent(adw)) return 0;
    const RowGuard::ProgramMoves moves(adw);
    runtime::DataStore& ds = adw.store();
    const Value max_id = ds.rowCount() + ds.deletedCount() > 0 ? ds.getItem(1, "c_max_id") : Value();
    const long row = ds.insertRow(al_before > ds.rowCount() ? 0 : al_before);
    ds.setItem(row, "id", Value((max_id.isNull() ? 0 : max_id.toInt()) + 1));
    ds.setItem(row, "prodid", Value(ai_prod_id));
    ds.setItem(row, "proggrpid", Value(al_component));
    adw.setRow(row);
    adw.scrollToRow(row);
    adw.setColumn("stringvar_regkey");
    adw.setFocus();
    return row;
}

std::string uo_project_registry::fu_insert_pasted(u_dw_a& adw, int16_t ai_prod_id, long al_component,
                                                  int16_t ai_root, const std::string& as_key,
                                                  const std::string& as_name, const std::string& as_data,
                                                  int16_t ai_type) {
    std::string path = std::string(root_name(ai_root)) + (as_key.empty() ? "" : "\\" + as_key);
    const std::string what = "The value " +
                             (as_name.empty() ? std::string("(default)") : "\"" + as_name + "\"") + " of " +
                             path + " cannot be pasted: ";
    if (std::string p = registry_key_problem(as_key); !p.empty()) return what + "its key " + p + ".";
    if (std::string p = registry_value_name_problem(as_name); !p.empty()) return what + "its name " + p + ".";
    if (as_key.size() > 254 || as_name.size() > 254)
        return what + "a registry entry's key and value name hold at most 254 characters.";
    // A double word of another length has no form Setup could write back.
    if (std::string p = data_problem(ai_type, as_data); !p.empty()) return what + p + ".";
    runtime::DataStore& ds = adw.store();
    const long row = fu_insert_entry(adw, ai_prod_id, 0, al_component);
    if (row < 1) return what + "the entry being edited in the list is refused; mend it first.";
    ds.setItem(row, "rootkey", Value(ai_root));
    ds.setItem(row, "stringvar_regkey", Value(as_key));
    ds.setItem(row, "stringvar_valuename", Value(as_name));
    ds.setItem(row, "valuetype", Value(ai_type));
    ds.setItem(row, "stringvar_regdata", Value(as_data));
    fu_fit_columns(adw);  // its type may be wider than those shown so far
    return {};
}

std::string uo_project_registry::fu_caret_notice(int16_t ai_root, const std::string& as_key,
                                                 const std::string& as_name, const std::string& as_data,
                                                 int16_t ai_type) {
    const bool text = ai_type == reg_sz || ai_type == reg_expand_sz;
    if (as_key.find('^') == std::string::npos && as_name.find('^') == std::string::npos &&
        (!text || as_data.find('^') == std::string::npos))
        return {};
    return "The value " + (as_name.empty() ? std::string("(default)") : "\"" + as_name + "\"") + " of " +
           root_name(ai_root) + (as_key.empty() ? "" : "\\" + as_key) +
           " holds \"^\": Setup reads the text between two \"^\" as a string variable and drops a \"^\" on "
           "its "
           "own. Check the entry before you build the product.";
}

bool uo_project_registry::fu_fill_components(u_dw_a& adw, const runtime::DataStore* ads_proggrp) {
    runtime::DataStore* list = adw.getChild("proggrpid");
    if (!list) return false;
    // Asked again with the same components (each time the list gets the focus, also back from its
    // own drop-down) it is left as it is, the cell being edited with it.
    std::vector<std::pair<long, std::string>> wanted{{0, "(none)"}};
    for (long r = 1; ads_proggrp && r <= ads_proggrp->rowCount(); ++r)
        wanted.emplace_back(static_cast<long>(ads_proggrp->getItemNumber(r, "id")),
                            runtime::trim(ads_proggrp->getItemString(r, "name")));
    bool same = list->rowCount() == static_cast<long>(wanted.size());
    for (long r = 1; same && r <= list->rowCount(); ++r)
        same = static_cast<long>(list->getItemNumber(r, "id")) == wanted[static_cast<size_t>(r - 1)].first &&
               list->getItemString(r, "name") == wanted[static_cast<size_t>(r - 1)].second;
    if (!same) {
        list->reset();
        for (const auto& [id, name] : wanted) {
            const long r = list->insertRow(0);
            list->setItem(r, "id", Value(id));
            list->setItem(r, "name", Value(name));
        }
    }
    if (ads_proggrp) {
        // An entry whose component was deleted belongs to none, as the build will take it.
        std::unordered_set<long> components;
        for (const auto& entry : wanted) components.insert(entry.first);
        runtime::DataStore& ds = adw.store();
        const int proggrpid = ds.columnNumber("proggrpid");
        for (long r = 1; r <= ds.rowCount(); ++r)
            if (!components.count(static_cast<long>(ds.getItemNumber(r, proggrpid))))
                ds.setItem(r, proggrpid, Value(0));
    }
    if (!same) fu_fit_columns(adw);
    return !same;
}

namespace {

uo_project_files* files_pane(uo_project_registry& pane) {
    if (auto* window = dynamic_cast<w_project*>(find_parent_window(pane).get()))
        for (auto& other : window->i_panes)
            if (auto* files = dynamic_cast<uo_project_files*>(other.get())) return files;
    return nullptr;
}

}  // namespace

bool uo_project_registry::fu_refresh_components() {
    const runtime::DataStore* components = ids_components.get();
    if (uo_project_files* files = files_pane(*this)) components = files->ids_proggrp.get();
    const bool changed = fu_fill_components(*dw_regkeys, components);
    fu_show_component_note();
    return changed;
}

void uo_project_registry::fu_show_component_note() {
    const runtime::DataStore* list = dw_regkeys->getChild("proggrpid");
    st_component->setVisible(list && list->rowCount() <= 1);  // "(none)" alone
}

long uo_project_registry::fu_new_entry_component(u_dw_a& adw) {
    const long row = adw.getRow();
    if (row >= 1 && row <= adw.rowCount())
        if (const long component = static_cast<long>(adw.store().getItemNumber(row, "proggrpid")))
            return component;
    // After "(none)", the first component.
    const runtime::DataStore* list = adw.getChild("proggrpid");
    for (long r = 1; list && r <= list->rowCount(); ++r)
        if (const long component = static_cast<long>(list->getItemNumber(r, "id"))) return component;
    return 0;
}

void uo_project_registry::fu_give_component(long al_row) {
    runtime::DataStore& ds = dw_regkeys->store();
    if (al_row < 1 || al_row > ds.rowCount() || ds.getItemNumber(al_row, "proggrpid") != 0) return;
    uo_project_files* files = files_pane(*this);
    if (!files || files->ids_proggrp->rowCount() > 0) return;
    const long component = files->fu_add_component(entries_component_name);
    fu_refresh_components();
    ds.setItem(al_row, "proggrpid", Value(component));
}

bool uo_project_registry::fu_load(int16_t ai_prod_id) {
    ii_prod_id = ai_prod_id;
    const Value arg(ai_prod_id);
    if (dw_regkeys->store().retrieve({&arg, 1}) < 0)
        return report("The registry entries could not be read: " + dw_regkeys->store().lastError());
    if (!ids_components) {
        ids_components = runtime::create<runtime::DataStore>();
        ids_components->setDataObject("d_proggrps");
        ids_components->setTransObject(&app().sqlca);
    }
    if (ids_components->retrieve({&arg, 1}) < 0)
        return report("The product's components could not be read: " + ids_components->lastError());
    const bool fitted = fu_refresh_components();
    dw_regkeys->store().resetUpdate();  // entries of deleted components are not a change of the user's
    if (!fitted) fu_fit_columns(*dw_regkeys);  // fitted once, however many entries
    return true;
}

bool uo_project_registry::fu_is_modified() const {
    const runtime::DataStore& ds = dw_regkeys->store();
    return ds.deletedCount() > 0 || ds.modifiedCount() > 0;
}

bool uo_project_registry::fu_validate() {
    fu_refresh_components();
    return fu_check_entries(*dw_regkeys, BoxTitle);
}

bool uo_project_registry::fu_save() { return dw_regkeys->store().update(false) == 1; }

void uo_project_registry::fu_saved() {
    const bool changed = fu_is_modified();
    dw_regkeys->store().resetUpdate();
    if (!changed) return;  // the component pane's copy is as saved already
    // The component pane keeps the entries too, to clear the component of those whose component
    // it deletes: it must know the entries as they are saved now.
    if (auto* window = dynamic_cast<w_project*>(find_parent_window(*this).get()))
        for (auto& pane : window->i_panes)
            if (auto* files = dynamic_cast<uo_project_files*>(pane.get())) files->fu_forget_regkeys();
}

void uo_project_registry::fu_popup(const std::string& as_event) {
    runtime::DataStore& ds = dw_regkeys->store();
    const long row = dw_regkeys->getRow();
    if (as_event == "ue_popup_insert" || as_event == "ue_popup_insert_between") {
        fu_refresh_components();
        const long before = as_event == "ue_popup_insert" || row < 1 || row > ds.rowCount() ? 0 : row;
        fu_give_component(fu_insert_entry(*dw_regkeys, ii_prod_id, before, fu_new_entry_component(*dw_regkeys)));
    } else if (as_event == "ue_popup_delete") {
        if (row >= 1 && row <= ds.rowCount()) ds.deleteRow(row);
    }
}

void uo_project_registry::fu_open_registry_view() {
    runtime::Ref<runtime::Window> window = find_parent_window(*this);
    if (!window || !runtime::isClassRegistered("w_registry_view")) return;
    fu_refresh_components();
    pakomo& a = app();
    a.g_str_pass.window[1] = window;
    runtime::Ref<runtime::Window> browser = runtime::createByName("w_registry_view").as<runtime::Window>();
    if (browser) browser->open();
}

bool uo_project_registry::fu_paste_from_regview(int16_t ai_root, const std::string& as_key,
                                                const std::string& as_name, const std::string& as_data,
                                                int16_t ai_type) {
    fu_refresh_components();
    const std::string problem = fu_insert_pasted(*dw_regkeys, ii_prod_id, fu_new_entry_component(*dw_regkeys),
                                                 ai_root, as_key, as_name, as_data, ai_type);
    if (!problem.empty()) return report(problem);
    fu_give_component(dw_regkeys->getRow());
    if (std::string notice = fu_caret_notice(ai_root, as_key, as_name, as_data, ai_type); !notice.empty())
        runtime::messageBox(BoxTitle, notice, runtime::MessageIcon::Information);
    return true;
}

}  // namespace pakomo
