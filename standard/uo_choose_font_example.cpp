#include "standard/uo_choose_font_example.h"

#include <QLabel>
#include <QScrollArea>

#include <cmath>

#include "runtime/services/System.h"
#include "standard/text_color.h"

namespace pakomo {

using runtime::Args;
using runtime::Value;

uo_choose_font_example::uo_choose_font_example(std::string className) : uo_a(std::move(className)) {
    resize(2199, 440);
    auto* frame = qobject_cast<QFrame*>(widget());
    if (frame) frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    // Transparent, so that the box's own background shows until a colour is set.
    scroll_ = new QScrollArea(widget());
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);  // a picture of the choice, not a stop of the Tab key
    scroll_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    scroll_->setWidget(content_);
    scroll_->setGeometry(frame ? frame->contentsRect() : widget()->rect());
    forwardInputEvents(scroll_->viewport(), false);
    forwardInputEvents(content_, false);
    st_1 = addControl<u_st_a>("st_1");
    st_1->setText("The quick brown fox jumps over the lazy dog.");
    st_1->move(32, 184);
    st_1->resize(2135, 72);
    st_1->setEnabled(true);  // drawn in its own colour, not greyed
    if (auto* l = qobject_cast<QLabel*>(st_1->widget())) l->setAlignment(Qt::AlignCenter);
    extend("constructor", [this](Args) {
        fu_position_set_flags(*st_1, align_hcenter + align_vcenter + align_hresize);
        fu_position_set_width_marge(*st_1, 64);
        return Value();
    });
    extend("ue_size", [this](Args) {
        auto* frame = qobject_cast<QFrame*>(widget());
        scroll_->setGeometry(frame ? frame->contentsRect() : widget()->rect());
        aligned_ = st_1->widget()->geometry();
        fit_sample();
        return Value();
    });
}

QWidget* uo_choose_font_example::clientWidget() const { return content_ ? content_ : widget(); }

void uo_choose_font_example::fit_sample() {
    QWidget* label = st_1->widget();
    const QSize view = scroll_->maximumViewportSize();
    if (!aligned_.isValid()) aligned_ = label->geometry();
    QRect at = aligned_;
    // A label of no height (a size that is no number) shows nothing and asks for no room.
    if (at.height() > 0) {
        const QFontMetrics fm(label->font());
        const auto* l = qobject_cast<QLabel*>(label);
        const int text = l ? fm.horizontalAdvance(l->text()) + 2 * fm.averageCharWidth() : 0;
        at.setSize(at.size().expandedTo(QSize(text, fm.height())));
    }
    // A line wider or higher than the box starts at its left or top edge, the rest scrolled to.
    if (at.left() < 0 || at.right() >= view.width()) at.moveLeft(0);
    if (at.top() < 0 || at.bottom() >= view.height()) at.moveTop(0);
    label->setGeometry(at);
    content_->resize(view.expandedTo(QSize(at.right() + 1, at.bottom() + 1)));
}

void uo_choose_font_example::apply_font() {
    // A size of 0 (a size that is no number) keeps the face at its smallest readable size;
    // the label's height of 0 hides it anyway.
    int points = textsize < 0 ? -textsize : 0;
    st_1->setFont(facename, points > 0 ? points : 1, weight, italic, underline);
    fit_sample();
}

void uo_choose_font_example::fu_set_facename(const std::string& as_facename) {
    facename = as_facename;
    apply_font();
}

void uo_choose_font_example::fu_set_color(int32_t al_color) {
    textcolor = al_color;
    set_text_color(*st_1, al_color);
}

void uo_choose_font_example::fu_set_pointsize(int16_t ai_pointsize) {
    textsize = static_cast<int16_t>(-ai_pointsize);
    apply_font();
    double pixels = std::trunc(ai_pointsize + ai_pointsize * 2.0 / 3.0);
    // From the width the layout service gave it, not the room an earlier, larger line took.
    if (aligned_.isValid()) st_1->widget()->setGeometry(aligned_);
    st_1->resize(st_1->width(), runtime::pixelsToUnitsY(static_cast<int>(pixels)));
    setRedraw(false);
    inv_control_position.fnv_align_controls(static_cast<int16_t>(width()), static_cast<int16_t>(height()));
    aligned_ = st_1->widget()->geometry();
    fit_sample();
    setRedraw(true);
}

void uo_choose_font_example::fu_set_bold(bool ab_bold) {
    weight = ab_bold ? 700 : 400;
    apply_font();
}

void uo_choose_font_example::fu_set_italic(bool ab_italic) {
    italic = ab_italic;
    apply_font();
}

void uo_choose_font_example::fu_set_underline(bool ab_underline) {
    underline = ab_underline;
    apply_font();
}

void uo_choose_font_example::fu_set_backgroundcolor(int32_t al_color) {
    backcolor = al_color;
    runtime::setBackgroundColor(*this, al_color);
    runtime::setBackgroundColor(*st_1, al_color);
}

}  // namespace pakomo
