// The colour mixer: splitting and joining colours, fields, sliders and swatch kept in step
// without running in circles, and the dialog service's mixed-colour functions.
#include "dialogs/DialogsFixture.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <string>

#include "standard/nv_dialogs.h"
#include "standard/w_choose_custom_color.h"

using namespace pakomo;
using runtime::Args;
using runtime::Ref;
using runtime::Value;

namespace {

// One colour and the red, green and blue parts it splits into; the parts are int16_t, so they can
// hold values outside 0 to 255 such as -1 or 32767.
struct Split {
    const char* name;
    int32_t color;
    int16_t red, green, blue;
};
// Names each case by its name alone in test output, so a failure reads as, for example, "mixed"
// rather than a byte dump of the struct.
void PrintTo(const Split& s, std::ostream* os) { *os << s.name; }

class ColorSplit : public ::testing::TestWithParam<Split> {};

TEST_P(ColorSplit, SplitsIntoPartsThatJoinAgain) {
    const Split& c = GetParam();
    // Each part starts at -7, a value no case expects, so a part that split_color leaves unwritten
    // fails the check below.
    int16_t r = -7, g = -7, b = -7;
    uo_choose_custom_color::split_color(c.color, r, g, b);
    EXPECT_EQ(r, c.red);
    EXPECT_EQ(g, c.green);
    EXPECT_EQ(b, c.blue);
    // Joining the split parts must give back the exact number. For "mixed", 64 + 256 * 64 + 65536
    // * 128 = 8405056, and for "largest", 255 + 255 * 256 + 32767 * 65536 = 2147483647.
    EXPECT_EQ(uo_choose_custom_color::rgb(r, g, b), c.color) << "joined again";
}

// For "minus_256", -256 % 256 is 0 for red, and -256 / 256 % 256 is -1 for green. For
// "above_white", 16777221 / 65536 is 256 for blue.
INSTANTIATE_TEST_SUITE_P(Dialogs, ColorSplit,
                         ::testing::Values(Split{"black", 0, 0, 0, 0}, Split{"white", 16777215, 255, 255, 255},
                                           Split{"red", 255, 255, 0, 0}, Split{"green", 65280, 0, 255, 0},
                                           Split{"blue", 16711680, 0, 0, 255}, Split{"mixed", 8405056, 64, 64, 128},
                                           Split{"brown", 16576, 192, 64, 0},
                                           // Outside the 24 colour bits: the remainder keeps the sign
                                           // of the number, bits above them make blue larger.
                                           Split{"minus_one", -1, -1, 0, 0}, Split{"minus_256", -256, 0, -1, 0},
                                           Split{"above_white", 16777216 + 5, 5, 0, 256},
                                           Split{"largest", 2147483647, 255, 255, 32767},
                                           Split{"smallest", -2147483647 - 1, 0, 0, -32768}),
                         [](const auto& info) { return std::string(info.param.name); });

// Fixture for tests that drive the custom colour dialog through nv_dialogs and check what its
// mixer control shows.
class ColorMixer : public dialogs_test::DialogsFixture {
protected:
    // Opens the mixer through the service on `color`, lets `act` work in it, and answers the
    // service's result.
    bool mix(int32_t& color, std::function<void(w_choose_custom_color&)> act) {
        // The act runs inside the dialog once it opens. fnv_get_custom_color opens the dialog and
        // returns only after it has closed, so the act must close it with cb_1 or cb_2.
        whenOpen("w_choose_custom_color", [act](runtime::Window& w) { act(dynamic_cast<w_choose_custom_color&>(w)); });
        nv_dialogs service;
        const bool ok = service.fnv_get_custom_color(color);
        // A nonzero count means the act registered above never ran.
        EXPECT_EQ(pendingActs(), 0) << "the dialog returned before the test acted in it";
        return ok;
    }
    // Checks that the three fields, the three sliders, the swatch and the number label all agree
    // on one colour.
    static void expectShows(uo_choose_custom_color& m, int red, int green, int blue) {
        EXPECT_EQ(m.em_rood->text(), std::to_string(red));
        EXPECT_EQ(m.em_groen->text(), std::to_string(green));
        EXPECT_EQ(m.em_blauw->text(), std::to_string(blue));
        EXPECT_EQ(m.uo_slider_red->fu_get_position(), red);
        EXPECT_EQ(m.uo_slider_green->fu_get_position(), green);
        EXPECT_EQ(m.uo_slider_blue->fu_get_position(), blue);
        // The joined colour, for example 64 + 256 * 64 + 65536 * 128 = 8405056.
        int32_t color = red + 256 * green + 65536 * blue;
        EXPECT_EQ(m.r_result->fillcolor, color);
        EXPECT_EQ(m.st_rgb->text(), std::to_string(color));
    }
};

TEST_F(ColorMixer, OpensOnTheStartingColourAndOkGivesItBackJoined) {
    struct Case {
        int32_t color;
        int red, green, blue;
        int thumb_red;
    };
    // In these cases the red slider's thumb x is 5 times the part: 64 gives 320, 192 gives 960,
    // and 255 gives 1275, which is 1339 - 64.
    const Case cases[] = {{16777215, 255, 255, 255, 1339 - 64}, {0, 0, 0, 0, 0}, {8405056, 64, 64, 128, 320},
                          {16576, 192, 64, 0, 960}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        int32_t color = c.color;
        bool ok = mix(color, [&](w_choose_custom_color& w) {
            expectShows(*w.uo_1, c.red, c.green, c.blue);
            EXPECT_EQ(w.uo_1->uo_slider_red->p_slider->x(), c.thumb_red);
            // Only the mixed colour is saved as a screenshot.
            if (c.color == 8405056) screenshot(w, "w_choose_custom_color");
            w.cb_1->click();
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(color, c.color);
        // The record's button_clicked is 1 after OK, and 2 after Cancel in the next test.
        EXPECT_EQ(application().g_str_pass.button_clicked, 1);
    }
}

TEST_F(ColorMixer, CancelLeavesTheColourAndTheRecordAsTheyWere) {
    int32_t color = 255;
    bool ok = mix(color, [](w_choose_custom_color& w) {
        w.uo_1->fu_set_color(65280);
        w.cb_2->click();
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(color, 255);
    // The colour changed in the dialog reaches neither the caller's variable nor number[1] of the
    // record.
    EXPECT_EQ(application().g_str_pass.number.get(1), 255);
    EXPECT_EQ(application().g_str_pass.button_clicked, 2);
}

TEST_F(ColorMixer, WithoutAnArgumentItStartsAtBlackAndLeavesTheColourInTheRecord) {
    // This preset must not become the starting colour: without an argument the dialog starts at
    // black, and afterwards the record holds the mixed colour.
    application().g_str_pass.number[1] = 12345;
    whenOpen("w_choose_custom_color", [](runtime::Window& w) {
        auto& d = dynamic_cast<w_choose_custom_color&>(w);
        EXPECT_EQ(d.uo_1->fu_get_color(), 0);
        d.uo_1->fu_set_color(8421504);
        d.cb_1->click();
    });
    nv_dialogs service;
    EXPECT_TRUE(service.fnv_get_custom_color());
    EXPECT_EQ(application().g_str_pass.number.get(1), 8421504);
}

// A start colour outside the 24 colour bits, with the text each field should show, the position
// each slider should stand at, and the swatch colour those positions give.
struct OutOfRange {
    const char* name;
    int32_t color;
    const char* red;  // the fields
    const char* green;
    const char* blue;
    int16_t slider_red, slider_green, slider_blue;
    int32_t swatch;
};
void PrintTo(const OutOfRange& c, std::ostream* os) { *os << c.name; }

// Reuses the mix and expectShows helpers with a parameter per case.
class ColorMixerOutOfRange : public ColorMixer, public ::testing::WithParamInterface<OutOfRange> {};

// A colour beyond the 24 colour bits: each field shows its part as split, each slider stands at
// the end of its range, the number is the colour itself and OK gives it back unchanged.
TEST_P(ColorMixerOutOfRange, ShowsThePartInTheFieldAndStopsTheSliderAtItsEnd) {
    const OutOfRange& c = GetParam();
    int32_t color = c.color;
    bool ok = mix(color, [&c](w_choose_custom_color& w) {
        uo_choose_custom_color& m = *w.uo_1;
        EXPECT_EQ(m.em_rood->text(), c.red);
        EXPECT_EQ(m.em_groen->text(), c.green);
        EXPECT_EQ(m.em_blauw->text(), c.blue);
        EXPECT_EQ(m.uo_slider_red->fu_get_position(), c.slider_red);
        EXPECT_EQ(m.uo_slider_green->fu_get_position(), c.slider_green);
        EXPECT_EQ(m.uo_slider_blue->fu_get_position(), c.slider_blue);
        // In every case the blue slider stands at 0 or at 255, so its thumb is at 0 or at 1275.
        EXPECT_EQ(m.uo_slider_blue->p_slider->x(), c.slider_blue == 255 ? 1339 - 64 : 0);
        EXPECT_EQ(m.st_rgb->text(), std::to_string(c.color));
        // For "blue_above_255" the sliders stand at 5, 0 and 255, so the swatch is 5 + 65536 *
        // 255, even though the number label shows the start colour.
        EXPECT_EQ(m.r_result->fillcolor, c.swatch) << "the swatch shows the colour the sliders stand at";
        if (std::string(c.name) == "blue_above_255") screenshot(w, "w_choose_custom_color_out_of_range");
        w.cb_1->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(color, c.color);
}

// For "system_colour", 67108864 / 65536 = 1024 for blue. For "below_minus_white", -16777217 splits
// into -1, 0 and -256, and negative parts put their sliders at 0.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, ColorMixerOutOfRange,
    ::testing::Values(OutOfRange{"blue_above_255", 16777216 + 5, "5", "0", "256", 5, 0, 255, 5 + 65536 * 255},
                      OutOfRange{"largest", 2147483647, "255", "255", "32767", 255, 255, 255, 16777215},
                      // A system colour of an earlier version: blue 1024.
                      OutOfRange{"system_colour", 67108864, "0", "0", "1024", 0, 0, 255, 65536 * 255},
                      OutOfRange{"minus_one", -1, "-1", "0", "0", 0, 0, 0, 0},
                      OutOfRange{"below_minus_white", -16777217, "-1", "0", "-256", 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A slider at its end under a part beyond it: the first move by the user takes the slider's
// position, and the field and the part follow it.
TEST_F(ColorMixer, AMoveOfASliderUnderAnOutOfRangePartSetsThePartFromTheSlider) {
    int32_t color = 16777216;  // blue 256
    bool ok = mix(color, [](w_choose_custom_color& w) {
        uo_choose_custom_color& m = *w.uo_1;
        // A page of -1 moves the slider down 64 from where it stands (255), not from the part
        // (256), which gives 191.
        m.uo_slider_blue->post("ue_page", {-1});
        core_test::settle();
        EXPECT_EQ(m.em_blauw->text(), "191") << "one page down from the end, 255";
        EXPECT_EQ(m.b, 191);
        w.cb_1->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(color, 65536 * 191);
}

// A paste of more digits than a part takes keeps the first three and says so, naming the part; the
// number kept is the part's once the field is left.
TEST_F(ColorMixer, APasteOfMoreDigitsThanAPartTakesIsTold) {
    int32_t color = 0;
    // Queues an answer for the message box that the paste below brings up.
    boxes.answer(1);
    bool ok = mix(color, [this](w_choose_custom_color& w) {
        uo_choose_custom_color& m = *w.uo_1;
        QLineEdit* e = m.em_groen->lineEdit();
        e->setFocus();
        e->selectAll();
        // Replaces the whole selected green text with four digits, one more than the field takes.
        runtime::setClipboardText("2550");
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        core_test::settle();
        // The box was shown and took the queued answer.
        ASSERT_EQ(boxes.unansweredCount(), 0u);
        EXPECT_EQ(boxes.shown().back().title, "Color selection");
        EXPECT_EQ(boxes.shown().back().text,
                  "The field \"Green\" takes at most 3 characters: of the text pasted it kept \"255\" and left out "
                  "\"0\".");
        // Commits the field, so the kept text 255 becomes the green part, and the colour becomes
        // 256 * 255.
        QTest::keyClick(e, Qt::Key_Return);
        core_test::settle();
        expectShows(m, 0, 255, 0);
        w.cb_1->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(color, 256 * 255);
}

// The first change the user makes to a colour beyond the 24 colour bits mixes into the colour
// shown: every part outside 0 to 255 takes the place its slider stands at, so the mix is a colour,
// and OK gives it back.
struct MixBeyond {
    const char* name;
    int32_t start;
    std::function<void(uo_choose_custom_color&)> change;
    int red, green, blue;  // what the fields show after it
};
void PrintTo(const MixBeyond& c, std::ostream* os) { *os << c.name; }

// Replaces the red field's text with `keys` and commits it with Return.
void typeRed(uo_choose_custom_color& m, const char* keys) {
    QLineEdit* e = m.em_rood->lineEdit();
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, keys);
    QTest::keyClick(e, Qt::Key_Return);
}

class ColorMixerMixBeyond : public ColorMixer, public ::testing::WithParamInterface<MixBeyond> {};

TEST_P(ColorMixerMixBeyond, AChangeMixesIntoTheColourShownAndGivesAColour) {
    const MixBeyond& c = GetParam();
    int32_t color = c.start;
    bool ok = mix(color, [&c](w_choose_custom_color& w) {
        uo_choose_custom_color& m = *w.uo_1;
        // For "green_paged_on_system_colour", green goes from 0 up one page to 64, and blue 1024
        // takes its slider's 255.
        c.change(m);
        core_test::settle();
        expectShows(m, c.red, c.green, c.blue);
        w.cb_1->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(color, c.red + 256 * c.green + 65536 * c.blue);
    // Whatever the start, the colour given back has no bits above the 24 colour bits.
    EXPECT_TRUE(color >= 0 && color <= 16777215) << color;
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, ColorMixerMixBeyond,
    ::testing::Values(
        MixBeyond{"red_typed_on_blue_256", 16777216, [](uo_choose_custom_color& m) { typeRed(m, "10"); }, 10, 0, 255},
        MixBeyond{"red_typed_on_system_colour", 67108864, [](uo_choose_custom_color& m) { typeRed(m, "10"); }, 10, 0, 255},
        MixBeyond{"green_paged_on_system_colour", 67108864,
                  [](uo_choose_custom_color& m) { m.uo_slider_green->post("ue_page", {1}); }, 0, 64, 255},
        MixBeyond{"green_paged_on_minus_one", -1, [](uo_choose_custom_color& m) { m.uo_slider_green->post("ue_page", {1}); },
                  0, 64, 0},
        // The same value typed again is a change too: the colour it gives is one.
        MixBeyond{"red_retyped_on_blue_256", 16777216 + 5, [](uo_choose_custom_color& m) { typeRed(m, "5"); }, 5, 0, 255}),
    [](const auto& info) { return std::string(info.param.name); });

// Counts the part events of the mixer.
struct PartEvents {
    // Hooks each part event of the mixer and records "event=value" on every call. The object must
    // outlive the mixer's use of these handlers, because they capture `this`.
    explicit PartEvents(uo_choose_custom_color& m) {
        for (const char* e : {"ue_red_changed", "ue_green_changed", "ue_blue_changed"})
            m.extend(e, [this, e](Args a) {
                seen.push_back(std::string(e) + "=" + a[0].toText());
                return Value();
            });
    }
    std::vector<std::string> seen;
};

TEST_F(ColorMixer, ATypedValueIsKeptInRangeAndReachesSliderAndSwatchOnce) {
    int32_t color = 16576;
    bool ok = mix(color, [](w_choose_custom_color& w) {
        uo_choose_custom_color& m = *w.uo_1;
        PartEvents events(m);
        struct Typed {
            const char* keys;
            const char* shown;
            int part;
        };
        // The start 16576 is red 192 and green 64. Typing 300 is capped at 255 in both field and
        // part. The text 007 stays as typed while the part becomes 7.
        for (const Typed& t : {Typed{"300", "255", 255}, Typed{"7", "7", 7}, Typed{"007", "007", 7}}) {
            SCOPED_TRACE(t.keys);
            events.seen.clear();
            QLineEdit* e = m.em_rood->lineEdit();
            e->setFocus();
            e->selectAll();
            QTest::keyClicks(e, t.keys);
            QTest::keyClick(e, Qt::Key_Return);  // commits the field; the dialog stays open
            EXPECT_EQ(m.em_rood->text(), t.shown);
            // The event arrives only after settle, and exactly once, even though the field, slider
            // and swatch all change.
            EXPECT_TRUE(events.seen.empty()) << "the field queues its part event";
            core_test::settle();
            EXPECT_EQ(events.seen, std::vector<std::string>{"ue_red_changed=" + std::to_string(t.part)});
            EXPECT_EQ(m.r, t.part);
            EXPECT_EQ(m.uo_slider_red->fu_get_position(), t.part);
            // Green stays at 64 and blue at 0 through every typed red.
            EXPECT_EQ(m.fu_get_color(), t.part + 256 * 64);
            EXPECT_EQ(m.st_rgb->text(), std::to_string(t.part + 256 * 64));
        }
        EXPECT_TRUE(w.isOpen()) << "Enter in a colour field does not press OK";
        w.cb_1->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(color, 7 + 256 * 64);
}

TEST_F(ColorMixer, ASliderMoveReachesTheFieldOnceAndAMoveToTheShownValueRaisesNothing) {
    int32_t color = 230;
    mix(color, [](w_choose_custom_color& w) {
        uo_choose_custom_color& m = *w.uo_1;
        PartEvents events(m);
        // A page up from red 230 would reach 294, but it stops at 255 and gives a single event.
        m.uo_slider_red->post("ue_page", {1});
        core_test::settle();
        EXPECT_EQ(events.seen, std::vector<std::string>{"ue_red_changed=255"}) << "230 + 64 stops at 255";
        EXPECT_EQ(m.em_rood->text(), "255");
        EXPECT_EQ(m.uo_slider_red->p_slider->x(), 1339 - 64);

        events.seen.clear();
        // Moves that end on the value already shown raise no part event.
        m.uo_slider_red->trigger("ue_moved", {400});  // clamped to 255, which the field shows
        m.uo_slider_green->trigger("ue_moved", {0});
        EXPECT_TRUE(events.seen.empty());

        // Blue is already 0 (from the start colour 230), so -20, clamped to 0, raises nothing.
        // Only the move to 100 raises an event.
        m.uo_slider_blue->trigger("ue_moved", {-20});
        m.uo_slider_blue->trigger("ue_moved", {100});
        EXPECT_EQ(events.seen, std::vector<std::string>{"ue_blue_changed=100"});
        EXPECT_EQ(m.em_blauw->text(), "100");
        EXPECT_EQ(m.fu_get_color(), 255 + 65536 * 100);
        // Cancel, so the start colour stays with the caller; the result of mix goes unchecked
        // here.
        w.cb_2->click();
    });
}

}  // namespace
