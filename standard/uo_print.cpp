/*
 * Lays out the print options: the orientation chooser on top, the copies counter below it, and the
 * printer-setup button at the foot.
 */
#include "standard/uo_print.h"

#include <QFrame>

namespace pakomo {

uo_print::uo_print(std::string className) : uo_a(std::move(className)) {
    resize(791, 800);
    uo_orientation = addControl<uo_print_orientation>("uo_orientation");
    uo_orientation->move(27, 0);
    // Only the width changes; the orientation panel keeps its own height.
    uo_orientation->resize(667, uo_orientation->height());
    uo_orientation->setTabOrder(10);
    uo_oplage = addControl<uo_print_copies>("uo_oplage");
    uo_oplage->move(27, 408);
    uo_oplage->setTabOrder(20);
    cb_1 = addControl<u_cb_printsetup>("cb_1");
    cb_1->move(210, 688);
    // 21 comes right after the copies panel's 20.
    cb_1->setTabOrder(21);
}

}  // namespace pakomo
