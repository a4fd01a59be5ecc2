// The slider: placement of the thumb across its range, the 16-bit reading of the position,
// paging by queued events, the drag loop that follows the pointer until the thumb's button-up,
// and the owner's ue_moved.
#include "dialogs/DialogsFixture.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QTest>

#include <functional>
#include <vector>

#include "runtime/core/EventQueue.h"
#include "runtime/ui/Units.h"
#include "standard/uo_slider.h"
#include "standard/w_a.h"

using namespace pakomo;
using runtime::Args;
using runtime::Ref;
using runtime::Value;

namespace {

// The owner records each ue_moved argument, which is the requested position, and the slider's
// position at that moment, which may be clamped. on_moved lets a test act inside the event, for
// example to move the pointer during a drag.
class w_owner : public w_a {
public:
    w_owner() : w_a("w_owner") {
        // The window is made wide enough for a slider of the default width 1047 placed at x = 40.
        resize(1400, 600);
        uo_1 = addControl<uo_slider>("uo_1");
        uo_1->move(40, 40);
        uo_1->extend("ue_moved", [this](Args a) {
            moved.push_back(a[0].toInt());
            positions.push_back(uo_1->fu_get_position());
            if (on_moved) on_moved();
            return Value();
        });
    }
    Ref<uo_slider> uo_1;
    std::vector<int64_t> moved;
    std::vector<int> positions;
    std::function<void()> on_moved;
};

class Slider : public dialogs_test::DialogsFixture {
protected:
    void SetUp() override {
        DialogsFixture::SetUp();
        w = runtime::create<w_owner>();
        w->open();
        s = w->uo_1;
    }
    void TearDown() override {
        runtime::destroy(w);
        DialogsFixture::TearDown();
    }
    Ref<w_owner> w;
    Ref<uo_slider> s;
};

TEST_F(Slider, ANewSliderShowsItsDefaultsWithTheMaximumLabelEndingWithTheBar) {
    EXPECT_EQ(s->st_min->text(), "0");
    EXPECT_EQ(s->st_max->text(), "100");
    EXPECT_EQ(s->fu_get_position(), 0);
    EXPECT_EQ(s->ii_pagesize, 25);
    EXPECT_EQ(s->p_slider->x(), 0);
    // The bar is 64 units narrower than the slider; its width of 983 is the thumb's travel that
    // the placement numbers use.
    EXPECT_EQ(s->st_bar->width(), 1047 - 64);
    // The maximum label's right edge lines up with the bar's right edge.
    EXPECT_EQ(s->st_max->x() + s->st_max->width(), s->st_bar->x() + s->st_bar->width());
    screenshot(*w, "slider");
}

// `requested` is passed to fu_set_position; `stored` is the expected il_position after clamping,
// `read` the 16-bit value from the getter, and `thumb` the expected x of the thumb.
struct Placement {
    const char* name;
    int width;
    int32_t minimum, maximum, requested;
    int32_t stored;
    int16_t read;  // fu_get_position
    int thumb;
};
void PrintTo(const Placement& p, std::ostream* os) { *os << p.name; }

class SliderPlacement : public Slider, public ::testing::WithParamInterface<Placement> {};

TEST_P(SliderPlacement, ClampsStoresAndPlacesTheThumb) {
    const Placement& c = GetParam();
    // The bar is kept 64 narrower than the slider, as in a new slider, so the travel is width -
    // 64.
    s->resize(c.width, s->height());
    s->st_bar->resize(c.width - 64, s->st_bar->height());
    s->fu_set_minposition(c.minimum);
    s->fu_set_maxposition(c.maximum);
    s->fu_set_position(c.requested);
    EXPECT_EQ(s->il_position, c.stored);
    EXPECT_EQ(s->fu_get_position(), c.read);
    EXPECT_EQ(s->p_slider->x(), c.thumb);
    EXPECT_EQ(s->st_min->text(), std::to_string(c.minimum));
    EXPECT_EQ(s->st_max->text(), std::to_string(c.maximum));
}

// The thumb x is Int((position - minimum) / (maximum - minimum) x travel + 0.5): negative_middle
// gives 101 / 200 x 983 = 496.4, so 496; the wrap case gives 0.8 x 983 = 786.4, so 786. The
// 40000-wide slider has a travel of 39936, which is beyond 32767.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, SliderPlacement,
    ::testing::Values(
        // Int(128 / 255 x 983 + 0.5) = 493
        Placement{"middle", 1047, 0, 255, 128, 128, 128, 493},
        Placement{"above_maximum", 1047, 0, 255, 300, 255, 255, 983},
        Placement{"below_minimum", 1047, 0, 255, -1, 0, 0, 0},
        Placement{"half_goes_up", 1047, 0, 1966, 1, 1, 1, 1},  // 983 / 1966 = exactly 0.5
        // A maximum below the minimum: the minimum always, thumb at the bar's start.
        Placement{"maximum_below_minimum", 1047, 10, 5, 7, 10, 10, 0},
        // A range below 0 keeps the thumb on the bar (measured from the minimum).
        Placement{"negative_minimum", 1047, -100, 100, -100, -100, -100, 0},
        Placement{"negative_middle", 1047, -100, 100, 1, 1, 1, 496},
        // The position reads back as a 16-bit integer: 40000 wraps.
        Placement{"position_wraps_at_16_bits", 1047, 0, 50000, 40000, 40000, -25536, 786},
        // A thumb x beyond 16 bits gives 0.
        Placement{"thumb_x_beyond_16_bits", 40000, 0, 100, 100, 100, 100, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Slider, TheSamePositionOrANewMaximumLeavesTheThumbWhereItIs) {
    s->fu_set_maxposition(255);
    s->fu_set_position(128);
    ASSERT_EQ(s->p_slider->x(), 493);
    // The thumb is moved by hand, so the next call shows whether anything repositions it.
    s->p_slider->move(7, 0);
    s->fu_set_position(128);
    EXPECT_EQ(s->p_slider->x(), 7) << "setting the position it has moves nothing";

    // A new maximum only updates the label; both the stored position and the thumb keep their old
    // values.
    s->fu_set_maxposition(50);
    EXPECT_EQ(s->st_max->text(), "50");
    EXPECT_EQ(s->il_position, 128) << "only the next fu_set_position clamps";
    EXPECT_EQ(s->p_slider->x(), 7);
    // The same position is now clamped to 50, which is the maximum, so the thumb goes to the bar's
    // end at 983.
    s->fu_set_position(128);
    EXPECT_EQ(s->il_position, 50);
    EXPECT_EQ(s->p_slider->x(), 983);
}

// `moved` is the expected list of ue_moved arguments, and `position` is the expected position
// afterwards.
struct Paging {
    const char* name;
    int32_t maximum, page, start;
    int dx;  // ue_page's argument
    std::vector<int64_t> moved;
    int position;
};
void PrintTo(const Paging& p, std::ostream* os) { *os << p.name; }

class SliderPaging : public Slider, public ::testing::WithParamInterface<Paging> {};

TEST_P(SliderPaging, APostedPageRequestsOnePageAndTheClampStopsAtTheEnds) {
    const Paging& c = GetParam();
    s->fu_set_maxposition(c.maximum);
    s->fu_set_pagesize(c.page);
    s->fu_set_position(c.start);
    // post queues ue_page, and paging queues its own move as well, so the owner hears nothing
    // before settle.
    s->post("ue_page", {c.dx});
    EXPECT_TRUE(w->moved.empty()) << "paging queues its move";
    core_test::settle();
    EXPECT_EQ(w->moved, c.moved);
    EXPECT_EQ(s->fu_get_position(), c.position);
    if (!c.moved.empty()) {
        // The last recorded position is read inside ue_moved, so the thumb must already be at its
        // new place when the owner hears of the move.
        EXPECT_EQ(w->positions.back(), c.position) << "the thumb moved before the owner heard";
    }
}

// Only dx's sign counts, and it moves one page each time. At 10 with a page of 25, -3 requests
// -15, which clamps to 0. At 230 with a page of 64, one page requests 294, which clamps to 255. At
// 100, -200 requests 36, not 100 - 200.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, SliderPaging,
    ::testing::Values(Paging{"up_past_minimum", 100, 25, 10, -3, {-15}, 0},
                      Paging{"down_past_maximum", 255, 64, 230, 40, {294}, 255},
                      Paging{"down_one_page", 255, 64, 100, 1, {164}, 164},
                      Paging{"up_one_page", 255, 64, 100, -200, {36}, 36},
                      Paging{"zero_does_nothing", 255, 64, 100, 0, {}, 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Slider, AClickOnTheSurfacePagesOnlyBesideTheThumbsRows) {
    s->fu_set_maxposition(255);
    s->fu_set_pagesize(64);
    // With a maximum of 255, 128 places the thumb at 493, so x = 900 lies right of it and x = 100
    // left of it.
    s->fu_set_position(128);  // thumb at 493
    struct Click {
        int x, y;
        std::vector<int64_t> moved;
    };
    // Rows up to y = 92 page, and from y = 93 on they do not: x picks the direction and y limits
    // the click to the thumb's rows.
    for (const Click& c : {Click{900, 40, {192}}, Click{100, 92, {64}}, Click{900, 93, {}}, Click{100, 140, {}}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        s->fu_set_position(128);
        w->moved.clear();
        s->trigger("ue_clicked", {0, c.x, c.y});
        core_test::settle();
        EXPECT_EQ(w->moved, c.moved);
    }
}

// Presses as the toolkit delivers them: on a child they reach the slider's surface as well.
TEST_F(Slider, AMouseClickOnTheBarPagesOnceAndOneOnTheThumbNotAtAll) {
    s->fu_set_maxposition(255);
    s->fu_set_pagesize(64);
    struct Click {
        const char* where;
        QWidget* widget;
        QPoint at;
        std::vector<int64_t> moved;
    };
    QWidget* bar = s->st_bar->widget();
    QWidget* thumb = s->p_slider->widget();
    // The surface right of the bar's end, within the thumb's rows.
    const QPoint beside(s->widget()->width() - 2, 3);
    for (const Click& c : {Click{"bar right of the thumb", bar, QPoint(bar->width() - 5, 3), {192}},
                           Click{"bar left of the thumb", bar, QPoint(3, 3), {64}},
                           Click{"thumb", thumb, thumb->rect().center(), {}},
                           Click{"surface beside the bar", s->widget(), beside, {192}},
                           Click{"maximum label", s->st_max->widget(), QPoint(3, 3), {}}}) {
        SCOPED_TRACE(c.where);
        // The queue is settled before `moved` is cleared, so nothing left over from the previous
        // click is counted.
        s->fu_set_position(128);
        core_test::settle();
        w->moved.clear();
        // The bar reads the pointer where the platform has it.
        QCursor::setPos(c.widget->mapToGlobal(c.at));
        // QTest delivers the press and the release to the child; the expected lists show that each
        // click pages at most once.
        QTest::mouseClick(c.widget, Qt::LeftButton, {}, c.at);
        core_test::settle();
        EXPECT_EQ(w->moved, c.moved);
        // ib_sliding is checked to be false after every click, so no click, not even one on the
        // thumb, leaves a drag running.
        EXPECT_FALSE(s->ib_sliding) << "a click left a drag running";
    }
}

TEST(SliderSteps, HalfAStepRoundsUpAndOverflowGivesNoStep) {
    struct Case {
        int32_t dx;
        double units_per_step;
        int16_t steps;
    };
    // The steps are dx / units_per_step with the half rounded up: 2/4 = 0.5 gives 1, -2/4 = -0.5
    // gives 0, -3/4 gives -1 and 6/4 = 1.5 gives 2. A result outside 16 bits, such as 32768 or
    // 40000, gives 0.
    for (const Case& c : {Case{2, 4.0, 1}, Case{-2, 4.0, 0}, Case{-3, 4.0, -1}, Case{1, 4.0, 0}, Case{6, 4.0, 2},
                          Case{40000, 1.0, 0}, Case{-40000, 1.0, 0}, Case{32767, 1.0, 32767}, Case{32768, 1.0, 0}}) {
        EXPECT_EQ(uo_slider::drag_steps(c.dx, c.units_per_step), c.steps) << c.dx << " / " << c.units_per_step;
    }
}

TEST_F(Slider, TheDragFollowsThePointerUntilTheButtonGoesUpOverTheThumb) {
    s->fu_set_maxposition(255);
    s->fu_set_position(100);
    QWidget* frame = w->widget();
    const int startPx = 200;
    // The drag reads the real pointer, so the test moves the platform cursor and checks that the
    // window sees it.
    QCursor::setPos(frame->mapToGlobal(QPoint(startPx, 50)));
    ASSERT_EQ(w->pointerX(), runtime::units::toUnitsX(startPx)) << "the platform moves the pointer";
    // Pixels to the right of the start, one per pass; the button goes up over the bar (ignored)
    // and then over the thumb.
    std::vector<int> path = {0, 10, 10, -40, 500};
    size_t pass = 0;
    w->on_moved = [&] {
        ++pass;
        // Each ue_moved moves the pointer to the next offset in `path`, so pass i reports the
        // pointer that pass i - 1 set.
        if (pass < path.size()) QCursor::setPos(frame->mapToGlobal(QPoint(startPx + path[pass], 50)));
        // A button-up over the bar, in the middle of the path, must not end the loop.
        if (pass == 3) s->st_bar->trigger("lbuttonup", {1, 5, 5});
        // The button-up over the thumb after the last offset ends the loop.
        if (pass == path.size()) s->p_slider->trigger("lbuttonup", {1, 5, 5});
    };
    s->p_slider->trigger("lbuttondown", {1, 5, 5});
    // The button-down only queues the loop, so no drag is running until the queue settles.
    EXPECT_FALSE(s->ib_sliding) << "the loop starts after the button-down script";
    core_test::settle();
    EXPECT_FALSE(s->ib_sliding);
    // The travel of 983 divided by a range of 255 gives the units per step.
    double ups = 983.0 / 255.0;
    std::vector<int64_t> expected;
    for (int px : path) {
        int dx = runtime::units::toUnitsX(startPx + px) - runtime::units::toUnitsX(startPx);
        // `moved` holds requested positions, which are not clamped, so the +500 pass expects 100
        // plus its raw steps.
        expected.push_back(100 + uo_slider::drag_steps(dx, ups));
    }
    EXPECT_EQ(w->moved, expected);
    EXPECT_EQ(w->moved.front(), 100) << "the first pass requests the start position";
    // The +500 pixel pass carries the position past the bar's end, and the clamp keeps it at 255.
    EXPECT_EQ(s->fu_get_position(), 255) << "a drag beyond the bar's end stops at the maximum";
    // `positions` holds clamped positions; index 3 is the pass after the -40 pixel move.
    EXPECT_EQ(w->positions[3], 100 + uo_slider::drag_steps(runtime::units::toUnitsX(startPx - 40) -
                                                               runtime::units::toUnitsX(startPx), ups));
}

TEST_F(Slider, ClosingTheWindowDuringADragEndsTheLoop) {
    s->fu_set_maxposition(255);
    int passes = 0;
    w->on_moved = [&] {
        // The close is posted during the second pass; the loop must notice it and stop.
        if (++passes == 2) w->post("ue_close");
    };
    s->post("ue_start_slide", {0});
    core_test::settle();
    // The window is destroyed and no third pass runs.
    EXPECT_FALSE(w.isValid());
    EXPECT_EQ(passes, 2);
}

}  // namespace
