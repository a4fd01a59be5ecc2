/*
 * A print dialog on the OK/Cancel base: uo_1 holds the options in a sunken panel, cb_1 is
 * relabelled "&Print", and OK triggers ue_print.
 */
#include "standard/w_print.h"

#include <QFrame>

namespace pakomo {

using runtime::Args;
using runtime::Value;

w_print::w_print(std::string className) : w_ok_cancel(std::move(className)) {
    resize(1253, 1080);
    setTitle("Afdrukken");
    uo_1 = addControl<uo_print>("uo_1");
    uo_1->move(0, 0);
    uo_1->resize(805, uo_1->height());
    uo_1->setTabOrder(1);
    sink_panel(*uo_1);
    cb_1->setText("&Print");
    cb_1->move(201, 896);
    cb_1->setTabOrder(10);
    cb_2->move(818, 896);
    cb_2->setTabOrder(20);
    extend("open", [this](Args) {
        fw_center();
        fw_set_helptopic(help_topic);
        return Value();
    });
    extend_ok([this](Args) {
        trigger("ue_print");
        return Value();
    });
}

// Does nothing when the panel's widget is not a QFrame. Otherwise every child moves right and down
// by the frame width: with a width of 2, a control at (0,0) goes to (2,2). A second call would
// shift the children again.
void w_print::sink_panel(runtime::UserObject& panel) {
    auto* frame = qobject_cast<QFrame*>(panel.widget());
    if (!frame) return;
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    const QPoint edge(frame->frameWidth(), frame->frameWidth());
    for (const runtime::Ref<runtime::Control>& control : panel.controls())
        if (QWidget* w = control ? control->widget() : nullptr) w->move(w->pos() + edge);
}

}  // namespace pakomo
