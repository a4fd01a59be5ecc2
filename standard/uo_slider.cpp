/*
 * A slider whose thumb picture moves over a sunken bar. Its position is clamped to the minimum and
 * maximum, and it sets the thumb's x in proportion to the bar's width. A click beside the thumb
 * posts ue_page, whose sign picks page up or down; that posts ue_moved with the position moved by
 * the page size. Pressing the thumb posts ue_start_slide, whose loop follows the pointer, yielding
 * events, until ue_end_slide clears ib_sliding. Two flags drop a queued drag whose button was
 * already released.
 */
#include "standard/uo_slider.h"

#include <QLabel>

#include <cmath>

#include "authoring/core/pakomo.h"
#include "runtime/services/System.h"
#include "runtime/ui/Units.h"
#include "runtime/ui/Window.h"
#include "standard/standard_picture.h"
#include "standard/w_mdi.h"

namespace pakomo {

using runtime::Args;
using runtime::Value;

namespace {

// Int of the scripts, kept to 16 bits: the largest whole number not above v, 0 outside the range.
int16_t int16_floor(double v) {
    // NaN and infinity also give 0. These arise when the minimum equals the maximum.
    if (!std::isfinite(v)) return 0;
    double f = std::floor(v);
    if (f < -32768.0 || f > 32767.0) return 0;
    return static_cast<int16_t>(f);
}

void label_look(runtime::StaticText& st, Qt::Alignment alignment) {
    st.setFont("MS Sans Serif", 8, 400);
    if (auto* l = qobject_cast<QLabel*>(st.widget())) l->setAlignment(alignment | Qt::AlignTop);
}

}  // namespace

uo_slider::uo_slider(std::string className) : uo_a(std::move(className)) {
    resize(1047, 152);
    p_slider = addControl<u_p_a>("p_slider");
    p_slider->setOriginalSize(true);
    p_slider->setPictureName(standard_picture("SLIDER16.bmp"));
    p_slider->move(0, 0);
    p_slider->resize(55, 92);
    st_min = addControl<runtime::StaticText>("st_min");
    st_min->move(23, 92);
    st_min->resize(206, 52);
    st_min->setText("0");
    label_look(*st_min, Qt::AlignLeft);
    st_max = addControl<runtime::StaticText>("st_max");
    st_max->move(818, 92);
    st_max->resize(206, 52);
    st_max->setText("100");
    label_look(*st_max, Qt::AlignRight);
    st_bar = addControl<runtime::StaticText>("st_bar");
    st_bar->move(23, 32);
    st_bar->resize(983, 24);
    runtime::setBackgroundColor(*st_bar, 16777215);
    if (auto* l = qobject_cast<QLabel*>(st_bar->widget())) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The thumb lies in front of the bar.
    p_slider->widget()->raise();

    extend("constructor", [this](Args) {
        // The bar keeps 32 units on each side. At the designed width of 1047 it stays 983, and
        // st_max's right edge is put at the bar's end.
        st_bar->resize(width() - 64, st_bar->height());
        st_max->move(st_bar->x() + st_bar->width() - st_max->width(), st_max->y());
        // The maximum is set before the minimum. Position 0 equals the starting il_position, so
        // fu_set_position returns early and the thumb stays at x 0.
        fu_set_maxposition(100);
        fu_set_minposition(0);
        fu_set_position(0);
        fu_set_pagesize(25);
        return Value();
    });
    on("ue_moved", [this](Args a) {
        fu_set_position(static_cast<int32_t>(a.empty() ? 0 : a[0].toInt()));
        return Value();
    });
    on("ue_start_slide", [this](Args a) {
        start_slide(static_cast<int16_t>(a.empty() ? 0 : a[0].toInt()));
        return Value();
    });
    on("ue_end_slide", [this](Args) {
        ib_sliding = false;
        return Value();
    });
    on("ue_page", [this](Args a) {
        int64_t dx = a.empty() ? 0 : a[0].toInt();
        // Left of the thumb pages down in value (ue_pageup), right of it pages up (ue_pagedown).
        if (dx < 0) trigger("ue_pageup");
        else if (dx > 0) trigger("ue_pagedown");
        return Value();
    });
    on("ue_pagedown", [this](Args) {
        // fu_set_position clamps the result, so paging past the maximum stops at the maximum.
        post("ue_moved", {Value(static_cast<long>(il_position) + ii_pagesize)});
        return Value();
    });
    on("ue_pageup", [this](Args) {
        post("ue_moved", {Value(static_cast<long>(il_position) - ii_pagesize)});
        return Value();
    });
    on("ue_clicked", [this](Args a) {
        int64_t xpos = a.size() > 1 ? a[1].toInt() : 0;
        int64_t ypos = a.size() > 2 ? a[2].toInt() : 0;
        // Only a click within the thumb's vertical span pages. The x is passed relative to the
        // thumb's left edge.
        if (ypos >= p_slider->y() && ypos <= p_slider->height()) post("ue_page", {Value(xpos - p_slider->x())});
        return Value();
    });
    // The slider's own surface: a press on the thumb, the bar or a label reaches the surface too
    // (they pass it up), and is theirs alone, so the bar's click pages once and the thumb's none.
    on("lbuttondown", [this](Args a) {
        const int xpos = a.size() > 1 ? static_cast<int>(a[1].toInt()) : 0;
        const int ypos = a.size() > 2 ? static_cast<int>(a[2].toInt()) : 0;
        // Clicks are in units and childAt in pixels. A press over any child is left to that child.
        if (widget()->childAt(runtime::units::toPixelsX(xpos), runtime::units::toPixelsY(ypos))) return Value();
        return trigger("ue_clicked", {a.begin(), a.end()});
    });

    p_slider->on("lbuttondown", [this](Args a) { return p_slider->trigger("ue_lbuttondown", {a.begin(), a.end()}); });
    p_slider->on("lbuttonup", [this](Args a) { return p_slider->trigger("ue_lbuttonup", {a.begin(), a.end()}); });
    p_slider->on("ue_lbuttondown", [this](Args) {
        start_queued_ = true;
        released_before_start_ = false;
        // Posted, so the press ends before the drag loop starts. The pointer's x is taken now, as
        // the drag's origin.
        post("ue_start_slide", {Value(pointer_x_in_frame())});
        return Value();
    });
    p_slider->on("ue_lbuttonup", [this](Args) {
        // A quick click lets go before the queued drag has begun: that drag is not to start, or
        // the thumb would follow the pointer with the button up.
        if (start_queued_) released_before_start_ = true;
        trigger("ue_end_slide");
        return Value();
    });
    st_bar->on("clicked", [this](Args) {
        post("ue_page", {Value(st_bar->pointerX() - p_slider->x())});
        return Value();
    });
}

void uo_slider::fu_set_minposition(int32_t ai_minposition) {
    il_minposition = ai_minposition;
    st_min->setText(std::to_string(ai_minposition));
}

void uo_slider::fu_set_maxposition(int32_t ai_position) {
    il_maxposition = ai_position;
    st_max->setText(std::to_string(ai_position));
}

int16_t uo_slider::thumb_x(int32_t position, int32_t minimum, int32_t maximum, int32_t bar_width) {
    // Measured from the minimum, so that a range not starting at 0 keeps the thumb on its bar.
    double fraction = static_cast<double>(position - minimum) / static_cast<double>(maximum - minimum);
    // Rounds to nearest. Example: position 50 on 0..100 with a bar of 983 gives 491.5 + 0.5 = 492.
    return int16_floor(fraction * bar_width + 0.5);
}

int16_t uo_slider::drag_steps(int32_t dx, double units_per_step) {
    // Example: dx 100 at 9.83 units per step gives 10.17 + 0.5, floored to 10.
    return int16_floor(static_cast<double>(dx) / units_per_step + 0.5);
}

void uo_slider::fu_set_position(int32_t ai_position) {
    if (ai_position > il_maxposition) ai_position = il_maxposition;
    if (ai_position < il_minposition) ai_position = il_minposition;
    // An unchanged position neither stores nor moves the thumb.
    if (ai_position == il_position) return;
    il_position = ai_position;
    p_slider->move(thumb_x(il_position, il_minposition, il_maxposition, st_bar->width()), p_slider->y());
}

int uo_slider::pointer_x_in_frame() const {
    // The frame's coordinates serve both the start and each later reading, so the difference does
    // not shift as the thumb moves.
    if (w_mdi* frame = app().g_w_frame.get()) return frame->pointerX();
    if (runtime::Window* w = parentWindow()) return w->pointerX();
    return pointerX();
}

void uo_slider::start_slide(int16_t ai_xpos) {
    // Holding a reference lets the loop tell whether the slider was destroyed while events ran.
    runtime::Ref<uo_slider> self(this);
    const bool released = start_queued_ && released_before_start_;
    start_queued_ = false;
    released_before_start_ = false;
    // A release already seen for this queued start cancels the drag before ib_sliding is set.
    if (released) return;
    ib_sliding = true;
    int32_t start_x = ai_xpos;
    int32_t start_position = il_position;
    // With minimum equal to maximum this is infinite, and every drag then gives 0 steps.
    double units_per_step = static_cast<double>(st_bar->width()) / static_cast<double>(il_maxposition - il_minposition);
    while (ib_sliding) {
        int32_t steps = drag_steps(pointer_x_in_frame() - start_x, units_per_step);
        // Always measured from the start position, so rounding errors do not add up over the drag.
        trigger("ue_moved", {Value(static_cast<long>(start_position) + steps)});
        if (!self.isValid() || isDestroying()) return;
        // Running events is what lets the button-up reach ue_end_slide and end the loop.
        runtime::yieldEvents();
        // The window may have closed meanwhile (Esc with the button held down).
        if (!self.isValid() || isDestroying()) return;
    }
}

}  // namespace pakomo
