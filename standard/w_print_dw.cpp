/*
 * A print dialog with a preview. The options panel uo_1 sits on the left and the sunken uo_dw
 * preview to its right. Orientation and copies events pass on to the preview, and ue_print prints
 * the preview's dw_1.
 */
#include "standard/w_print_dw.h"

#include "runtime/services/MessageBox.h"
#include "runtime/ui/PrintFailure.h"

namespace pakomo {

using runtime::Args;
using runtime::Value;

w_print_dw::w_print_dw(std::string className) : w_print(std::move(className)) {
    resize(2770, 1500);
    uo_dw = addControl<uo_dw_preview>("uo_dw");
    uo_dw->move(832, 0);
    uo_dw->resize(1902, 1380);
    sink_panel(*uo_dw);
    uo_dw->setTabOrder(2);
    uo_1->move(9, 0);
    uo_1->setTabOrder(10);
    cb_1->move(59, 1056);
    cb_1->setTabOrder(20);
    cb_2->move(443, 1056);
    cb_2->setTabOrder(30);
    extend("ue_init", [this](Args) {
        // The options start at orientation 0.
        uo_1->fu_set_orientation(0);
        return Value();
    });
    extend("ue_orientation_changed", [this](Args a) {
        // An event without an argument sets orientation 0.
        uo_dw->fu_set_orientation(static_cast<int16_t>(a.empty() ? 0 : a[0].toInt()));
        return Value();
    });
    extend("ue_copies_changed", [this](Args a) {
        uo_dw->fu_set_copies(static_cast<int16_t>(a.empty() ? 0 : a[0].toInt()));
        return Value();
    });
    // A print that could not start is told, with what to do; the printer is ready for the next.
    extend("ue_print", [this](Args) {
        // A result of 1 counts as printed. On any other result, the failure text is shown when
        // there is one; an empty text shows nothing.
        if (uo_dw->dw_1->print(true) == 1) return Value();
        const std::string why = runtime::lastPrintFailure();
        if (!why.empty())
            runtime::messageBox("Print", "Nothing was printed: " + why, runtime::MessageIcon::StopSign);
        return Value();
    });
}

}  // namespace pakomo
