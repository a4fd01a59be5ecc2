// The fixed colour picker: the colour shown on itself with its text colour rule, the fixed
// list, "&RGB..." through the mixer, the owner's notifications, and the dialog service's
// fixed-colour functions; in each dialog that holds it, the field drawn in every colour it
// takes, what is no colour refused where it is typed, and a refused OK that writes nothing.
#include "dialogs/DialogsFixture.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "standard/layouts/standard_layouts.h"
#include "standard/nv_dialogs.h"
#include "standard/w_choose_custom_color.h"
#include "standard/w_choose_font.h"
#include "standard/w_choose_font_with_text.h"
#include "standard/w_get_color.h"

using namespace pakomo;
using runtime::Args;
using runtime::Ref;
using runtime::Value;

namespace {

class FixedColorPicker : public dialogs_test::DialogsFixture {
public:
    void whenOpenMixer(std::function<void(w_choose_custom_color&)> act) {
        whenOpen("w_choose_custom_color", [act](runtime::Window& w) { act(dynamic_cast<w_choose_custom_color&>(w)); });
    }

protected:
    bool pick(int32_t& color, std::function<void(w_get_color&)> act) {
        whenOpen("w_get_color", [act](runtime::Window& w) { act(dynamic_cast<w_get_color&>(w)); });
        nv_dialogs service;
        const bool ok = service.fnv_get_color(color);
        EXPECT_EQ(pendingActs(), 0) << "the dialog returned before the test acted in it";
        return ok;
    }
    static long attribute(uo_get_color& p, const char* name) {
        runtime::DataStore& s = p.dw_color->store();
        return static_cast<long>(s.columnAttribute(1, s.columnNumber("color"), name).toInt());
    }
};

TEST_F(FixedColorPicker, TheListHoldsTheFixedColoursWithoutBlack) {
    const auto& rows = dddw_choose_color_rows();
    ASSERT_EQ(rows.size(), 27u);
    EXPECT_EQ(rows.front(), 16777215);
    EXPECT_EQ(rows[3], 16711680);
    EXPECT_EQ(rows.back(), 12648447);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), 0), 0);
}

TEST_F(FixedColorPicker, ShowsAnyColourOnItselfWithBlackTextOnlyOnWhiteAndOkGivesItBack) {
    struct Case {
        int32_t color;
        long text;
    };
    for (const Case& c : {Case{65535, 16777215}, Case{16777215, 0}, Case{0, 16777215}, Case{1234567, 16777215}}) {
        SCOPED_TRACE(c.color);
        int32_t color = c.color;
        bool ok = pick(color, [&](w_get_color& w) {
            EXPECT_EQ(w.uo_color->fu_get_color(), c.color);
            EXPECT_EQ(w.uo_color->dw_color->getText(), std::to_string(c.color));
            EXPECT_EQ(attribute(*w.uo_color, "background.color"), c.color);
            EXPECT_EQ(attribute(*w.uo_color, "color"), c.text);
            // The field itself shows the colour, whether or not the list holds it.
            QWidget* field = w.uo_color->dw_color->editField();
            ASSERT_NE(field, nullptr);
            const QColor shown(c.color & 0xFF, (c.color >> 8) & 0xFF, (c.color >> 16) & 0xFF);
            EXPECT_EQ(field->palette().color(QPalette::Base), shown);
            EXPECT_EQ(field->palette().color(QPalette::Text), c.text ? QColor(Qt::white) : QColor(Qt::black));
            EXPECT_TRUE(w.uo_color->dw_color->liveScroll());
            if (c.color == 65535) {
                // The list: every fixed colour drawn on itself, black text only on white.
                auto* list = qobject_cast<QComboBox*>(w.uo_color->dw_color->editField());
                ASSERT_NE(list, nullptr);
                ASSERT_EQ(list->count(), 27);
                for (int i = 0; i < list->count(); ++i) {
                    int32_t fixed = dddw_choose_color_rows()[static_cast<size_t>(i)];
                    EXPECT_EQ(list->itemText(i).toStdString(), std::to_string(fixed));
                    QColor back = list->itemData(i, Qt::BackgroundRole).value<QColor>();
                    QColor text = list->itemData(i, Qt::ForegroundRole).value<QColor>();
                    EXPECT_EQ(back, QColor(fixed & 0xFF, (fixed >> 8) & 0xFF, (fixed >> 16) & 0xFF)) << fixed;
                    EXPECT_EQ(text, fixed == 16777215 ? QColor(Qt::black) : QColor(Qt::white)) << fixed;
                }
                screenshot(w, "w_get_color");
            }
            w.cb_1->click();
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(color, c.color);
    }
}

TEST_F(FixedColorPicker, AnEntryPickedFromTheListIsReturnedAndTheOwnerHearsAfterItWasStored) {
    int32_t color = 255;
    bool ok = pick(color, [](w_get_color& w) {
        uo_get_color& p = *w.uo_color;
        std::vector<int32_t> heard;
        p.extend("ue_selection_changed", [&heard, &p](Args) {
            heard.push_back(p.fu_get_color());
            return Value();
        });
        p.dw_color->setEditText("16711680");
        EXPECT_EQ(p.dw_color->acceptText(), 1);
        EXPECT_TRUE(heard.empty()) << "the notification is queued";
        core_test::settle();
        EXPECT_EQ(heard, std::vector<int32_t>{16711680});
        w.cb_1->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(color, 16711680);
}

// A number typed into the field and the dialog left by OK's access key: the typed colour, as
// Enter or a click would give it.
TEST_F(FixedColorPicker, ANumberTypedIntoTheFieldIsKeptWhenAltOLeaves) {
    int32_t color = 255;
    bool ok = pick(color, [](w_get_color& w) {
        core_test::settle();
        QWidget* field = w.uo_color->dw_color->editField();
        ASSERT_NE(field, nullptr);
        auto* line = qobject_cast<QComboBox*>(field) ? qobject_cast<QComboBox*>(field)->lineEdit() : nullptr;
        ASSERT_NE(line, nullptr);
        line->selectAll();
        QTest::keyClicks(line, "1193046");
        QTest::keyClick(line, Qt::Key_O, Qt::AltModifier);
        core_test::settle();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(color, 1193046);
}

TEST_F(FixedColorPicker, CancelLeavesTheColourAndTheRecord) {
    int32_t color = 8421504;
    EXPECT_FALSE(pick(color, [](w_get_color& w) {
        w.uo_color->fu_set_color(255);
        w.cb_2->click();
    }));
    EXPECT_EQ(color, 8421504);
    EXPECT_EQ(application().g_str_pass.number.get(1), 8421504);
    EXPECT_EQ(application().g_str_pass.button_clicked, 2);
}

struct RgbCase {
    const char* name;
    bool confirm;
    int32_t result;
    int notifications;
};
void PrintTo(const RgbCase& c, std::ostream* os) { *os << c.name; }

class FixedColorPickerRgb : public FixedColorPicker, public ::testing::WithParamInterface<RgbCase> {};

TEST_P(FixedColorPickerRgb, RgbMixesAColourOnlyWhenTheMixerIsConfirmed) {
    const RgbCase& c = GetParam();
    int32_t color = 65280;
    int heard = 0;
    bool ok = pick(color, [&](w_get_color& w) {
        uo_get_color& p = *w.uo_color;
        p.extend("ue_selection_changed", [&heard](Args) {
            ++heard;
            return Value();
        });
        whenOpen("w_choose_custom_color", [&](runtime::Window& mw) {
            auto& mixer = dynamic_cast<w_choose_custom_color&>(mw);
            EXPECT_EQ(mixer.uo_1->fu_get_color(), 65280) << "the mixer starts from the picker's colour";
            if (!c.confirm) {
                mixer.cb_2->click();
                return;
            }
            mixer.uo_1->fu_set_color(10 + 256 * 20 + 65536 * 30);
            screenshot(mixer, "w_choose_custom_color_from_rgb");
            mixer.cb_1->click();
        });
        p.cb_rgb->click();
        core_test::settle();
        EXPECT_EQ(p.fu_get_color(), c.result);
        EXPECT_EQ(p.dw_color->getText(), std::to_string(c.result));
        if (c.notifications == 0) {
            EXPECT_EQ(heard, 0) << "a cancelled mix queues no notification";
        } else {
            EXPECT_GE(heard, c.notifications);
        }
        w.cb_1->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(color, c.result);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, FixedColorPickerRgb,
                         ::testing::Values(RgbCase{"cancelled", false, 65280, 0},
                                           RgbCase{"confirmed", true, 10 + 256 * 20 + 65536 * 30, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a caller put into the parameter record, which a Cancel must leave as it is: the face and
// the text with blanks round them (the dialogs give them back without).
struct CallerValues {
    std::string face = "  DejaVu Sans ", text = "  Sample ";
    long size = 12, color = 65535;
};

// The picker in each dialog that holds it: the colour dialog, on number[1], and the font chooser
// with and without its text, whose number[2] is the text's colour.
class ColorPickerIn : public FixedColorPicker, public ::testing::WithParamInterface<const char*> {
protected:
    void fill(const CallerValues& v) {
        s_pass& p = application().g_str_pass;
        p.number.clear();
        const std::string dialog = GetParam();
        if (dialog == "w_get_color") {
            p.number[1] = v.color;
            return;
        }
        p.string[1] = v.face;
        p.string[2] = v.text;
        p.number[1] = v.size;
        p.number[2] = v.color;
        p.boolean[1] = false;
        p.boolean[2] = true;
        p.boolean[3] = false;
    }
    bool expectCallerValues(const CallerValues& v) {
        const s_pass& p = application().g_str_pass;
        if (std::string(GetParam()) == "w_get_color") return p.number.get(1) == v.color && p.number.upperbound() == 1;
        return p.string.get(1) == v.face && p.string.get(2) == v.text && p.number.get(1) == v.size &&
               p.number.get(2) == v.color && p.number.upperbound() == 2 && !p.boolean.get(1) && p.boolean.get(2) &&
               !p.boolean.get(3);
    }
    // Opens the dialog on the caller's values and runs `act` on its picker once it is set up.
    bool open(const CallerValues& v, std::function<void(uo_get_color&, w_ok_cancel&)> act) {
        fill(v);
        const std::string dialog = GetParam();
        whenOpen(dialog, [act, dialog](runtime::Window& w) {
            uo_get_color* picker = dialog == "w_get_color" ? dynamic_cast<w_get_color&>(w).uo_color.get()
                                                            : dynamic_cast<w_choose_font&>(w).uo_color.get();
            core_test::settle();
            act(*picker, dynamic_cast<w_ok_cancel&>(w));
        });
        nv_dialogs service;
        int32_t color = static_cast<int32_t>(v.color);
        if (dialog == "w_get_color") return service.fnv_get_color(color);
        return dialog == "w_choose_font" ? service.fnv_get_font() : service.fnv_get_font_with_text();
    }
    static QLineEdit* line(uo_get_color& p) {
        auto* list = qobject_cast<QComboBox*>(p.dw_color->editField());
        return list ? list->lineEdit() : nullptr;
    }
    // What the field shows: drawn on its colour, in black on white and in white on every other.
    static void expectDrawnIn(uo_get_color& p, int32_t color) {
        const QColor shown(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
        for (QWidget* field : {p.dw_color->editField(), static_cast<QWidget*>(line(p))}) {
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->palette().color(QPalette::Base), shown) << field->metaObject()->className();
            EXPECT_EQ(field->palette().color(QPalette::Text), color == 16777215 ? QColor(Qt::black) : QColor(Qt::white));
        }
    }
};

struct FieldChange {
    const char* name;
    int32_t result;  // from 65535
    std::function<void(FixedColorPicker&, uo_get_color&)> make;
};

const FieldChange kFieldChanges[] = {
    // The Down key on the field takes the next entry of the list at once.
    {"picked", 57568,
     [](FixedColorPicker&, uo_get_color& p) { QTest::keyClick(p.dw_color->editField(), Qt::Key_Down); }},
    {"mixed", 10 + 256 * 20 + 65536 * 30,
     [](FixedColorPicker& t, uo_get_color& p) {
         t.whenOpenMixer([](w_choose_custom_color& mixer) {
             mixer.uo_1->fu_set_color(10 + 256 * 20 + 65536 * 30);
             mixer.cb_1->click();
         });
         p.cb_rgb->click();
     }},
    // A number typed, then Tab: the field takes it as it is left.
    {"typed", 1193046,
     [](FixedColorPicker&, uo_get_color& p) {
         auto* list = qobject_cast<QComboBox*>(p.dw_color->editField());
         ASSERT_NE(list, nullptr);
         list->setFocus();
         list->lineEdit()->selectAll();
         // To the field, as the keyboard's keys come to it.
         QTest::keyClicks(list, "1193046");
         QTest::keyClick(list, Qt::Key_Tab);
     }},
};

TEST_P(ColorPickerIn, TheFieldIsDrawnInTheColourItHoldsAfterAPickAMixAndATypedNumber) {
    for (const FieldChange& change : kFieldChanges) {
        SCOPED_TRACE(change.name);
        EXPECT_FALSE(open({}, [&](uo_get_color& p, w_ok_cancel& w) {
            expectDrawnIn(p, 65535);
            change.make(*this, p);
            core_test::settle();
            EXPECT_EQ(p.fu_get_color(), change.result);
            expectDrawnIn(p, change.result);
            screenshot(w, std::string(GetParam()) + "_field_" + change.name);
            w.cb_2->click();
        }));
    }
}

// A text that is no colour is refused in the field, which keeps it to be mended, with a box that
// names the field and what it takes; the colour held stays.
TEST_P(ColorPickerIn, AColourThatIsNoColourIsRefusedWhereItIsTyped) {
    for (const char* typed : {"-1", "16777216", "abc", "12.5", "99999999", ""}) {
        SCOPED_TRACE(typed);
        const size_t before = boxes.shown().size();
        boxes.answer(1);
        open({}, [&](uo_get_color& p, w_ok_cancel& w) {
            QLineEdit* edit = line(p);
            ASSERT_NE(edit, nullptr);
            QWidget* list = p.dw_color->editField();
            list->setFocus();
            edit->selectAll();
            QTest::keyClicks(list, typed);
            if (*typed == '\0') edit->clear();
            QTest::keyClick(list, Qt::Key_Tab);
            core_test::settle();
            EXPECT_EQ(p.fu_get_color(), 65535);
            EXPECT_EQ(edit->text().toStdString(), typed) << "the refused text is gone";
            expectDrawnIn(p, 65535);
            w.cb_2->click();
        });
        ASSERT_EQ(boxes.shown().size(), before + 1) << "no box told the refusal";
        const std::string text = boxes.shown().back().text;
        EXPECT_NE(text.find("\"Color\""), std::string::npos) << text;
        EXPECT_NE(text.find("0 to 16777215"), std::string::npos) << text;
        EXPECT_NE(text.find("\"" + std::string(typed) + "\""), std::string::npos) << text;
    }
    // The colours at the ends of the range are taken, and leading zeros are digits.
    for (const char* typed : {"0", "16777215", "000000255", "00000000016777215"}) {
        open({}, [&](uo_get_color& p, w_ok_cancel& w) {
            line(p)->selectAll();
            QTest::keyClicks(line(p), typed);
            EXPECT_EQ(p.fu_accept_color(), true) << typed;
            EXPECT_EQ(p.fu_get_color(), std::stol(typed));
            w.cb_2->click();
        });
    }
}

// OK with a colour that is no colour is refused and writes nothing into the parameter record:
// after another colour was picked, the face, size, effects and text read, the Cancel that
// follows leaves every value as the caller put it there.
TEST_P(ColorPickerIn, ARefusedOkWritesNothingSoCancelLeavesTheCallersValues) {
    const CallerValues caller;
    boxes.answer(1);
    const bool ok = open(caller, [&](uo_get_color& p, w_ok_cancel& w) {
        QTest::keyClick(p.dw_color->editField(), Qt::Key_Down);
        core_test::settle();
        ASSERT_EQ(p.fu_get_color(), 57568);
        line(p)->selectAll();
        QTest::keyClicks(line(p), "abc");
        w.cb_1->click();
        core_test::settle();
        EXPECT_TRUE(w.isOpen()) << "OK closed the dialog on a colour that is no colour";
        EXPECT_TRUE(expectCallerValues(caller)) << "the refused OK wrote into the record";
        w.cb_2->click();
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(application().g_str_pass.button_clicked, 2);
    EXPECT_TRUE(expectCallerValues(caller));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ColorPickerIn, ::testing::Values("w_get_color", "w_choose_font", "w_choose_font_with_text"),
                         [](const auto& info) { return std::string(info.param); });

// A colour beyond the 24 colour bits (one an earlier version stored, or a system colour): OK
// gives it back untouched, also after the mixer was left untouched; a mix of it is a colour, which
// the field takes without a word.
TEST_F(FixedColorPicker, AColourBeyondTheColourBitsIsKeptUntouchedAndMixedIntoAColour) {
    for (int32_t start : {16777216, 67108864}) {
        SCOPED_TRACE(start);
        const size_t before = boxes.shown().size();
        int32_t color = start;
        EXPECT_TRUE(pick(color, [&](w_get_color& w) {
            uo_get_color& p = *w.uo_color;
            ASSERT_EQ(p.fu_get_color(), start);
            whenOpenMixer([](w_choose_custom_color& mixer) { mixer.cb_1->click(); });
            p.cb_rgb->click();
            core_test::settle();
            EXPECT_EQ(p.fu_get_color(), start) << "the mixer left untouched";
            w.cb_1->click();
        }));
        EXPECT_EQ(color, start);

        color = start;
        EXPECT_TRUE(pick(color, [&](w_get_color& w) {
            uo_get_color& p = *w.uo_color;
            whenOpenMixer([](w_choose_custom_color& mixer) {
                QLineEdit* red = mixer.uo_1->em_rood->lineEdit();
                red->setFocus();
                red->selectAll();
                QTest::keyClicks(red, "10");
                QTest::keyClick(red, Qt::Key_Return);  // commits the field; the mixer stays open
                core_test::settle();
                mixer.cb_1->click();
            });
            p.cb_rgb->click();
            core_test::settle();
            EXPECT_EQ(p.fu_get_color(), 10 + 65536 * 255);
            EXPECT_EQ(p.dw_color->getText(), std::to_string(10 + 65536 * 255));
            screenshot(w, "w_get_color_mixed_from_" + std::to_string(start));
            w.cb_1->click();
        }));
        EXPECT_EQ(color, 10 + 65536 * 255);
        EXPECT_EQ(boxes.shown().size(), before) << "a colour the dialogs made was refused: " << boxes.shown().back().text;
    }
}

TEST_F(FixedColorPicker, WithoutAnArgumentThePickerStartsAtBlack) {
    application().g_str_pass.number[1] = 77;
    whenOpen("w_get_color", [](runtime::Window& w) {
        auto& d = dynamic_cast<w_get_color&>(w);
        EXPECT_EQ(d.uo_color->fu_get_color(), 0);
        d.cb_1->click();
    });
    nv_dialogs service;
    EXPECT_TRUE(service.fnv_get_color());
    EXPECT_EQ(application().g_str_pass.number.get(1), 0);
}

}  // namespace
