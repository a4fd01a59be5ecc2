// The font dialogs: the machine's fonts in the face list with their TrueType mark, the caller's
// choice shown and gathered by one selection pass, the sample's height rule, sizes typed by
// hand, OK writing what the last pass gathered, Cancel writing nothing; the variant with a
// text measured in the chosen font.
#include "dialogs/DialogsFixture.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <string>

#include "libraries/support/support.h"
#include "runtime/services/System.h"
#include "standard/nv_dialogs.h"
#include "standard/w_choose_font.h"
#include "standard/w_choose_font_with_text.h"
#include "standard/uo_choose_font_example.h"

using namespace pakomo;
using runtime::Args;
using runtime::Ref;
using runtime::Value;

namespace {

// Each test fills the shared parameter record, registers an action for the dialog class named,
// calls the dialog service and then checks its boolean result and what the record holds
// afterwards. The action runs inside the open dialog, reads its fields, the gathered members
// (is_facename, ii_pointsize, il_color, ib_bold) and the sample object, and always ends by
// clicking OK (cb_1) or Cancel (cb_2) so that the dialog closes. Every test needs the face named
// here: the fixture skips when it is not installed. The with-text tests measure expected sizes
// with Qt's font metrics in that same face.
const std::string kFace = "DejaVu Serif";

class FontChooser : public dialogs_test::DialogsFixture {
protected:
    // Seeds the record as a caller would: the face with blanks round it (OK gives it back trimmed,
    // Cancel leaves the blanks), size 12 in number[1], colour 255 in number[2] and the three
    // effects off. The base SetUp runs first, so the record exists before it is filled.
    void SetUp() override {
        DialogsFixture::SetUp();
        // Family names, sample fonts and measurements below all assume this face, so a machine
        // without it skips instead of failing.
        if (!QFontDatabase::families().contains(QString::fromStdString(kFace))) GTEST_SKIP() << kFace << " is not installed";
        s_pass& p = application().g_str_pass;
        p.string[1] = "  " + kFace + " ";
        p.number[1] = 12;
        p.number[2] = 255;
        p.boolean[1] = false;
        p.boolean[2] = false;
        p.boolean[3] = false;
    }
    // The action must be registered before the service call, because the service opens the window.
    // Only "w_choose_font" leads to fnv_get_font; any other class name calls
    // fnv_get_font_with_text.
    template <class W>
    bool choose(std::function<void(W&)> act, const char* className) {
        whenOpen(className, [act](runtime::Window& w) { act(dynamic_cast<W&>(w)); });
        nv_dialogs service;
        return std::string(className) == "w_choose_font" ? service.fnv_get_font() : service.fnv_get_font_with_text();
    }
    bool choose_font(std::function<void(w_choose_font&)> act) { return choose<w_choose_font>(act, "w_choose_font"); }
};

TEST_F(FontChooser, TheFaceListHoldsTheMachinesFontsWithTheMarkOnlyBeforeTrueTypeOnes) {
    choose_font([](w_choose_font& w) {
        QComboBox* list = w.ddplb_font->comboBox();
        // EnumerateFonts gives the count that GetFont then indexes from 0; the face buffer starts
        // as 40 blanks and the test checks that the name written into it never outgrows that.
        int16_t n = EnumerateFonts(0);
        ASSERT_GT(n, 0);
        EXPECT_EQ(list->count(), n);
        for (uint16_t k = 0; k < static_cast<uint16_t>(n); ++k) {
            std::string face(40, ' ');
            bool truetype = false;
            GetFont(k, face, truetype);
            EXPECT_LE(face.size(), 40u);
            int i = list->findText(QString::fromStdString(face));
            ASSERT_GE(i, 0) << face;
            EXPECT_EQ(!list->itemIcon(i).isNull(), truetype) << face;
        }
        // After FreeFonts, GetFont on index 0 empties the string and clears the mark, which shows
        // that the enumerated list was released.
        FreeFonts();
        std::string after = "x";
        bool truetype = true;
        GetFont(0, after, truetype);
        EXPECT_EQ(after, "") << "the list is gone after FreeFonts";
        // Adjacent pairs compared without regard to case, so "arial" before "Bitstream" counts as
        // sorted.
        for (int i = 1; i < list->count(); ++i)
            EXPECT_LE(list->itemText(i - 1).compare(list->itemText(i), Qt::CaseInsensitive), 0) << "sorted";
        w.cb_2->click();
    });
}

TEST_F(FontChooser, OpensOnTheCallersChoiceAndOkWritesWhatTheFirstPassGathered) {
    bool ok = choose_font([](w_choose_font& w) {
        EXPECT_EQ(w.ddplb_font->text(), kFace);
        EXPECT_EQ(w.ddlb_size->text(), "12");
        EXPECT_EQ(w.uo_color->fu_get_color(), 255);
        EXPECT_FALSE(w.uo_effects->cbx_bold->checked());
        // The test never touched a field, yet the gathered members are already filled, so opening
        // the dialog alone ran one selection pass.
        EXPECT_EQ(w.is_facename, kFace) << "the colour picker's notification ran the first pass";
        EXPECT_EQ(w.ii_pointsize, 12);
        EXPECT_EQ(w.il_color, 255);
        EXPECT_EQ(w.uo_example->facename, kFace);
        // The sample holds the size negated: 12 points gives -12.
        EXPECT_EQ(w.uo_example->textsize, -12);
        EXPECT_EQ(w.uo_example->textcolor, 255);
        EXPECT_EQ(w.uo_example->weight, 400);
        // With only number[1] and number[2] passed, the background is 12632256; the next test
        // shows a number[3] replacing it.
        EXPECT_EQ(w.uo_example->backcolor, 12632256) << "two numbers leave the sample's background";
        EXPECT_EQ(w.uo_example->st_1->widget()->font().family().toStdString(), kFace);
        screenshot(w, "w_choose_font");
        w.cb_1->click();
    });
    EXPECT_TRUE(ok);
    const s_pass& p = application().g_str_pass;
    EXPECT_EQ(p.string.get(1), kFace) << "as the list shows it";
    EXPECT_EQ(p.number.get(1), 12);
    EXPECT_EQ(p.number.get(2), 255);
    EXPECT_FALSE(p.boolean.get(1));
    EXPECT_EQ(p.number.upperbound(), 2);
}

TEST_F(FontChooser, AThirdNumberColoursTheSampleAndCancelWritesNothing) {
    s_pass& p = application().g_str_pass;
    p.number[3] = 65535;
    bool ok = choose_font([](w_choose_font& w) {
        EXPECT_EQ(w.uo_example->backcolor, 65535);
        // setChecked and setText alone change nothing gathered; the triggered "clicked" and
        // "modified" events are what run the selection pass.
        w.uo_effects->cbx_bold->setChecked(true);
        w.uo_effects->cbx_bold->trigger("clicked");
        w.ddlb_size->setText("20");
        w.ddlb_size->trigger("modified");
        core_test::settle();
        EXPECT_EQ(w.ii_pointsize, 20);
        EXPECT_TRUE(w.ib_bold);
        w.cb_2->click();
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(p.button_clicked, 2);
    // The face still has its blanks, so Cancel wrote nothing back into the record.
    EXPECT_EQ(p.string.get(1), "  " + kFace + " ");
    EXPECT_EQ(p.number.get(1), 12);
    EXPECT_FALSE(p.boolean.get(1));
    EXPECT_EQ(p.number.get(3), 65535);
}

// A size picked with the mouse from the size list's drop-down reaches the sample and OK.
TEST_F(FontChooser, ASizePickedFromTheListReachesTheSampleAndOk) {
    bool ok = choose_font([](w_choose_font& w) {
        // The window is made active so that the popup receives the synthesized mouse click.
        QApplication::setActiveWindow(w.widget());
        QComboBox* list = w.ddlb_size->comboBox();
        list->showPopup();
        QAbstractItemView* view = list->view();
        const int at = list->findText(QStringLiteral("16"));
        ASSERT_GE(at, 0);
        // Clicks the centre of the row holding "16", as a user picking with the mouse would.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(list->model()->index(at, 0)).center());
        core_test::settle();
        EXPECT_EQ(w.ddlb_size->text(), "16");
        EXPECT_EQ(w.ii_pointsize, 16);
        EXPECT_EQ(w.uo_example->textsize, -16);
        w.cb_1->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(application().g_str_pass.number.get(1), 16);
}

// Worked heights: 10 points gives 10 + 6.67, truncated to 16; 11 gives 18.33, truncated to 18; 72
// gives 120. Letters typed as the size give size 0 and height 0.
struct Typed {
    const char* name;
    const char* typed;
    int16_t size;
    int pixels;  // trunc(p + p x 2 / 3)
    bool bold, italic, underlined;
};
void PrintTo(const Typed& c, std::ostream* os) { *os << c.name; }

class FontChooserTyped : public FontChooser, public ::testing::WithParamInterface<Typed> {};

TEST_P(FontChooserTyped, TypedSizesAndEffectsReachTheSampleWithItsHeightRule) {
    const Typed& c = GetParam();
    bool ok = choose_font([&](w_choose_font& w) {
        w.ddlb_size->setText(c.typed);
        w.ddlb_size->trigger("modified");
        w.uo_effects->cbx_bold->setChecked(c.bold);
        w.uo_effects->cbx_italic->setChecked(c.italic);
        w.uo_effects->cbx_underlined->setChecked(c.underlined);
        // Only the italic box gets a "clicked" event, yet bold and underline are checked as well,
        // so a single pass reads all three boxes.
        w.uo_effects->cbx_italic->trigger("clicked");
        core_test::settle();
        uo_choose_font_example& e = *w.uo_example;
        EXPECT_EQ(e.textsize, -c.size);
        EXPECT_EQ(e.st_1->height(), runtime::pixelsToUnitsY(c.pixels));
        EXPECT_EQ(e.weight, c.bold ? 700 : 400);
        EXPECT_EQ(e.italic, c.italic);
        EXPECT_EQ(e.underline, c.underlined);
        // At 72 points the 120-pixel label is taller than the sample box, so it is placed at the
        // top and the box scrolls instead of centring.
        if (c.size < 72) {
            int centre = e.st_1->y() + e.st_1->height() / 2;
            EXPECT_NEAR(centre, e.height() / 2, 4) << "the label stays centred in the box";
        } else {
            // Larger than the box: whole all the same, the box scrolling to the rest of it.
            EXPECT_EQ(e.st_1->y(), 0);
            EXPECT_GT(e.scroller()->horizontalScrollBar()->maximum(), 0);
            EXPECT_GT(e.scroller()->verticalScrollBar()->maximum(), 0);
            screenshot(w, "w_choose_font_72");
            e.scroller()->horizontalScrollBar()->setValue(e.scroller()->horizontalScrollBar()->maximum());
            screenshot(w, "w_choose_font_72_scrolled");
        }
        // A change not yet committed is not what OK writes.
        w.ddlb_size->setText("99");
        // "99" got no "modified" event, so no pass gathered it and OK writes the size from the
        // last pass.
        w.cb_1->click();
    });
    EXPECT_TRUE(ok);
    const s_pass& p = application().g_str_pass;
    EXPECT_EQ(p.number.get(1), c.size);
    EXPECT_EQ(p.boolean.get(1), c.bold);
    EXPECT_EQ(p.boolean.get(2), c.italic);
    EXPECT_EQ(p.boolean.get(3), c.underlined);
}

// After a sample larger than the box, a small one stands centred in it again, with no scroll bars.
TEST_F(FontChooser, ASmallSampleAfterALargeOneIsCentredWithoutScrollBars) {
    EXPECT_TRUE(choose_font([&](w_choose_font& w) {
        // The 72-point pass brings in scroll bars and a top placement, and the 12-point pass that
        // follows must undo both.
        for (const char* size : {"72", "12"}) {
            w.ddlb_size->setText(size);
            w.ddlb_size->trigger("modified");
            core_test::settle();
        }
        uo_choose_font_example& e = *w.uo_example;
        EXPECT_NEAR(e.st_1->y() + e.st_1->height() / 2, e.height() / 2, 4);
        EXPECT_NEAR(e.st_1->x() + e.st_1->width() / 2, e.width() / 2, 8);
        EXPECT_FALSE(e.scroller()->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(e.scroller()->verticalScrollBar()->isVisible());
        screenshot(w, "w_choose_font_12_after_72");
        w.cb_1->click();
    }));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, FontChooserTyped,
                         ::testing::Values(Typed{"ten_bold", "10", 10, 16, true, false, false},
                                           Typed{"twelve_italic", "12", 12, 20, false, true, false},
                                           Typed{"seventy_two_underlined", "72", 72, 120, false, false, true},
                                           Typed{"eleven_not_in_list", "11", 11, 18, true, true, true},
                                           Typed{"letters_give_zero", "abc", 0, 0, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class FontChooserWithText : public FontChooser {
protected:
    bool choose_with_text(std::function<void(w_choose_font_with_text&)> act) {
        return choose<w_choose_font_with_text>(act, "w_choose_font_with_text");
    }
    // Gives the width and height the with-text dialog is expected to return in number[3] and
    // number[4], measured on a large top-left box so that the text is laid out on one unclipped
    // line.
    static str_size measured(const std::string& text, int points, bool bold, bool italic, bool underline) {
        QFont font(QString::fromStdString(kFace));
        font.setPointSize(points);
        font.setBold(bold);
        font.setItalic(italic);
        font.setUnderline(underline);
        QRect box = QFontMetrics(font).boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop,
                                                     QString::fromStdString(text));
        return {box.width(), box.height()};
    }
};

TEST_F(FontChooserWithText, OpensWithTheTextSelectedAndOkReturnsItTrimmedWithItsMeasuredSize) {
    s_pass& p = application().g_str_pass;
    // Blanks round the text test two things: the field shows the text untrimmed and fully
    // selected, while OK returns it trimmed.
    p.string[2] = "  Setup  ";
    p.boolean[1] = true;
    bool ok = choose_with_text([](w_choose_font_with_text& w) {
        EXPECT_EQ(w.sle_text->text(), "  Setup  ");
        EXPECT_EQ(w.sle_text->selectedText(), "  Setup  ");
        // Fixed layout positions, in the runtime's units, of the with-text variant's controls.
        EXPECT_EQ(w.ddplb_font->y(), 308);
        EXPECT_EQ(w.cb_1->y(), 1384);
        screenshot(w, "w_choose_font_with_text");
        w.cb_1->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(p.string.get(2), "Setup");
    // boolean[1] is true, so the expected size is measured in bold at the seeded 12 points.
    str_size expected = measured("Setup", 12, true, false, false);
    EXPECT_GT(expected.cx, 0);
    EXPECT_EQ(p.number.get(3), expected.cx);
    EXPECT_EQ(p.number.get(4), expected.cy);
    // Wider than "Set" and growing with the point size, which shows the size comes from measuring
    // this text in this font.
    EXPECT_GT(p.number.get(3), measured("Set", 12, true, false, false).cx) << "measured in the chosen font";
    EXPECT_LT(measured("Setup", 12, false, false, false).cx, measured("Setup", 24, false, false, false).cx);
}

TEST_F(FontChooserWithText, AnEmptyTextIsMeasuredAsEmpty) {
    s_pass& p = application().g_str_pass;
    EXPECT_TRUE(choose_with_text([](w_choose_font_with_text& w) { w.cb_1->click(); }));
    // No string[2] was given, so the text comes back empty; the empty measurement is compared as
    // Qt gives it, not assumed to be zero.
    EXPECT_EQ(p.string.get(2), "");
    str_size empty = measured("", 12, false, false, false);
    EXPECT_EQ(p.number.get(3), empty.cx);
    EXPECT_EQ(p.number.get(4), empty.cy);
}

TEST_F(FontChooserWithText, CancelWritesNothingAndAThirdNumberLeftThereColoursTheSample) {
    s_pass& p = application().g_str_pass;
    p.string[2] = "kept";
    p.number[3] = 11;
    p.number[4] = 22;
    EXPECT_FALSE(choose_with_text([](w_choose_font_with_text& w) {
        // A number[3] that the caller left in the record sets the sample background, and Cancel
        // keeps both it and number[4].
        EXPECT_EQ(w.uo_example->backcolor, 11) << "a third number is the sample's background";
        w.sle_text->setText("changed");
        w.cb_2->click();
    }));
    EXPECT_EQ(p.string.get(2), "kept");
    EXPECT_EQ(p.number.get(3), 11);
    EXPECT_EQ(p.number.get(4), 22);
    EXPECT_EQ(p.button_clicked, 2);
}

}  // namespace

// A text's face from another machine stays its face: listed (without the TrueType mark) among the
// system's and shown, and OK gives it back; a listed face named in other letter case is that one.
TEST_F(FontChooser, AFaceTheSystemLacksIsListedShownAndKept) {
    // A name that is never installed, so it must be added to the list rather than found there.
    const std::string absent = "Face Of Another Machine";
    const auto systemFaces = static_cast<int>(QFontDatabase::families().size());
    ASSERT_GT(systemFaces, 0) << "the system lists no fonts";
    struct Case {
        std::string passed, shown;
        int added;
    };
    // Two cases: the absent face with blanks round it is trimmed and added as one extra entry; a
    // lowercase spelling of the installed face matches that entry, so nothing is added and the
    // list's spelling is what gets shown and returned.
    for (const Case& c : {Case{" " + absent + " ", absent, 1}, Case{"dejavu serif", kFace, 0}}) {
        SCOPED_TRACE(c.passed);
        application().g_str_pass.string[1] = c.passed;
        const bool ok = choose_font([&](w_choose_font& w) {
            QComboBox* list = w.ddplb_font->comboBox();
            // The expected count is the system's families plus any added face.
            EXPECT_EQ(list->count(), systemFaces + c.added);
            EXPECT_EQ(w.ddplb_font->text(), c.shown);
            const int at = list->findText(QString::fromStdString(c.shown));
            EXPECT_GE(at, 0);  // (no ASSERT here: the dialog must still be closed)
            if (at >= 0) {
                // An added face carries no TrueType mark, so its icon is null; the matched
                // installed face keeps its mark.
                EXPECT_EQ(list->itemIcon(at).isNull(), c.added == 1) << "the TrueType mark";
            }
            w.cb_1->click();
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(application().g_str_pass.string.get(1), c.shown);
    }
}
