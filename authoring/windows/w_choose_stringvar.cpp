/*
 * Lists the string variables that the setup service fills in and hands back the chosen one's name.
 * Opening fills ids_stringvar, shares its rows with dw_1, widens the name and value columns to fit
 * their contents and centres the window. ue_init selects row 1. A click keeps a single row
 * selected, and a double click also posts ue_ok, which copies the selected name into g_str_pass.
 * Closing destroys the row set that open made.
 */
#include "authoring/windows/w_choose_stringvar.h"

#include <QFontMetrics>
#include <QIcon>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

#include "authoring/core/pakomo.h"
#include "authoring/project/nv_create_setup.h"
#include "runtime/core/Dispatch.h"
#include "runtime/ui/Units.h"

#include <algorithm>
#include <cstdlib>

namespace pakomo {

using runtime::Args;
using runtime::Value;

namespace {
constexpr int16_t kHelpTopic = 15;

// The row comes in the third event argument; with fewer arguments it is 0, which every handler
// treats as no row.
long row_of(const Args& a) { return a.size() > 2 ? static_cast<long>(a[2].toInt()) : 0; }
}  // namespace

w_choose_stringvar::w_choose_stringvar() : w_ok_cancel("w_choose_stringvar") {
    setTitle("Stringconstants");
    resize(2011, 1196);
    mainWidget()->setWindowIcon(QIcon(QStringLiteral(":/authoring/Icon.ico")));
    cb_1->setText("&Paste");
    cb_1->move(251, 996);
    cb_2->move(869, 996);
    dw_1 = addControl<runtime::DataWindow>("dw_1");
    dw_1->move(27, 24);
    dw_1->resize(1949, 940);
    dw_1->setDataObject("d_choose_stringvar");
    cb_3 = addControl<u_cb_help>("cb_3");
    cb_3->move(1487, 996);

    dw_1->on("clicked", [this](Args a) {
        if (const long row = row_of(a); row >= 1) select_only(row);
        return Value();
    });
    dw_1->on("doubleclicked", [this](Args a) {
        const long row = row_of(a);
        if (row < 1) return Value();
        select_only(row);
        // The row is selected first because ue_ok takes the name from the first selected row.
        post("ue_ok");
        return Value();
    });
    extend("open", [this](Args) {
        runtime::Pointer::set(runtime::PointerShape::HourGlass);
        ids_stringvar = runtime::create<u_ds_choose_stringvar>();
        app().gnv_create_setup.as<nv_create_setup>()->fnv_fill_stringvar_ds(*ids_stringvar);
        // Shared rows let dw_1 show, and the fitting below measure, what was just filled in; both
        // fits run before centring so the window is centred at its final width.
        ids_stringvar->shareData(dw_1->store());
        fw_fit_names();
        fw_fit_values();
        fw_center();
        fw_set_helptopic(kHelpTopic);
        return Value();
    });
    extend("ue_init", [this](Args) {
        // Selects the first row, so that OK without a click still has a row to return.
        dw_1->selectRow(1, true);
        return Value();
    });
    extend("ue_ok", [this](Args) {
        // A result of 0 means no row is selected, and then g_str_pass keeps what it had.
        if (const long row = dw_1->getSelectedRow(0); row > 0)
            app().g_str_pass.string[1] = dw_1->store().getItemString(row, "name");
        return Value();
    });
    extend("close", [this](Args) {
        if (ids_stringvar) runtime::destroy(ids_stringvar);
        return Value();
    });
}

// A component's path variable ("PATH_" and a name of up to 32 characters) can be wider than the
// reserved names the column is made for: the column, and the window with it, grow to show it whole.
void w_choose_stringvar::fw_fit_names() {
    const QFontMetrics fm(dw_1->widget()->font());
    int widest = 0;
    for (long r = 1; r <= dw_1->rowCount(); ++r)
        widest = std::max(widest,
                          fm.horizontalAdvance(QString::fromStdString(dw_1->store().getItemString(r, "name"))));
    const int now = std::atoi(dw_1->describe("name.width").c_str());
    // Adds 8 pixels of slack around the text, and one more unit against rounding in the
    // conversion.
    const int need = runtime::units::toUnitsX(widest + 8) + 1;
    // If the width can't be read (atoi gives 0), or the column is already wide enough, nothing
    // changes.
    if (now <= 0 || need <= now) return;
    const std::string w = std::to_string(need);
    dw_1->modify("name.width=" + w + " name_t.width=" + w + " value_t.x=" + w);
    // The data window and the window grow by the same amount: a column going from 500 to 620 units
    // makes both 120 wider.
    dw_1->resize(dw_1->width() + need - now, dw_1->height());
    resize(width() + need - now, height());
}

// A value (a folder made of variables, say) shows whole where the screen has room for it: the value
// column, and the window with it, grow to the widest value, the window no wider than the screen.
void w_choose_stringvar::fw_fit_values() {
    const QFontMetrics fm(dw_1->widget()->font());
    int widest = 0;
    for (long r = 1; r <= dw_1->rowCount(); ++r)
        widest = std::max(widest,
                          fm.horizontalAdvance(QString::fromStdString(dw_1->store().getItemString(r, "value"))));
    const int now = std::atoi(dw_1->describe("value.width").c_str());
    const QScreen* screen = QGuiApplication::primaryScreen();
    // This is the room the window has left to grow: the screen's free width less 40 pixels, in
    // units, less the window's width (already grown by fw_fit_names). With no screen it is 0.
    const int room = screen ? runtime::units::toUnitsX(screen->availableGeometry().width() - 40) - width() : 0;
    // Needing 300 more units with room for 200 gives 200; no room, or a wide enough column, gives
    // nothing.
    const int grow = std::min(runtime::units::toUnitsX(widest + 8) + 1 - now, room);
    if (now <= 0 || grow <= 0) return;
    const std::string w = std::to_string(now + grow);
    dw_1->modify("value.width=" + w + " value_t.width=" + w);
    dw_1->resize(dw_1->width() + grow, dw_1->height());
    resize(width() + grow, height());
}

void w_choose_stringvar::select_only(long row) {
    // Clearing first keeps just this one row selected.
    dw_1->selectRow(0, false);
    dw_1->selectRow(row, true);
}

}  // namespace pakomo
