// Controls' selection and clipboard operations, their events, the help viewer and file-dialog
// seams, and the application's event loop ending with its last window.
#include "runtime/core/Application.h"
#include "runtime/services/MessageBox.h"
#include "runtime/services/System.h"
#include "runtime/ui/Colors.h"
#include "runtime/ui/Controls.h"
#include "runtime/ui/DataWindow.h"
#include "runtime/ui/KeyboardPointer.h"
#include "runtime/ui/ListView.h"
#include "runtime/ui/Pictures.h"
#include "runtime/ui/Services.h"
#include "runtime/ui/Units.h"
#include "runtime/ui/Window.h"
#include "support/runtime/UiDoubles.h"
#include "support/WidgetChecks.h"
#include "support/TempFolder.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCursor>
#include <QImage>
#include <QMessageBox>
#include <QPalette>
#include <QTimer>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace runtime;

namespace {

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui_test::application();
        window = create<Window>("w_controls");
    }
    void TearDown() override {
        if (window) window->close();
        ui_test::settle();
    }
    Ref<Window> window;
};

struct ClipboardCase {
    const char* kind;
    std::function<Ref<TextControl>(Window&)> make;
};

void PrintTo(const ClipboardCase& c, std::ostream* os) { *os << c.kind; }

class ClipboardOperations : public ControlsTest, public ::testing::WithParamInterface<ClipboardCase> {};

TEST_P(ClipboardOperations, SelectedTextCutCopyPasteGoThroughTheClipboard) {
    Ref<TextControl> c = GetParam().make(*window);
    window->open();
    EXPECT_EQ(typeOf(c.get()), GetParam().kind);
    c->setText("hello world");
    c->selectText(1, 5);
    EXPECT_EQ(c->selectedText(), "hello");
    c->copy();
    EXPECT_EQ(clipboardText(), "hello");
    EXPECT_EQ(c->text(), "hello world");
    c->selectText(7, 5);
    c->cut();
    EXPECT_EQ(clipboardText(), "world");
    EXPECT_EQ(c->text(), "hello ");
    c->selectText(1, 5);
    c->paste();  // replaces the selection
    EXPECT_EQ(c->text(), "world ");
}

INSTANTIATE_TEST_SUITE_P(
    Controls, ClipboardOperations,
    ::testing::Values(
        ClipboardCase{"singlelineedit", [](Window& w) { return Ref<TextControl>(w.addControl<SingleLineEdit>("sle_1")); }},
        ClipboardCase{"multilineedit", [](Window& w) { return Ref<TextControl>(w.addControl<MultiLineEdit>("mle_1")); }},
        ClipboardCase{"editmask", [](Window& w) { return Ref<TextControl>(w.addControl<EditMask>("em_1")); }},
        ClipboardCase{"richtextedit", [](Window& w) { return Ref<TextControl>(w.addControl<RichTextEdit>("rte_1")); }},
        ClipboardCase{"dropdownlistbox",
                      [](Window& w) {
                          Ref<DropDownListBox> d = w.addControl<DropDownListBox>("ddlb_1");
                          d->setAllowEdit(true);
                          return Ref<TextControl>(d);
                      }}),
    [](const auto& info) { return std::string(info.param.kind); });

TEST_F(ControlsTest, FocusKeyAndModifiedEventsOfAnEdit) {
    Ref<SingleLineEdit> sle = window->addControl<SingleLineEdit>("sle_1");
    Ref<CommandButton> cb = window->addControl<CommandButton>("cb_1");
    cb->move(0, 200);
    std::vector<std::string> log;
    for (const char* e : {"getfocus", "losefocus", "modified"})
        sle->on(e, [&log, e](Args) {
            log.push_back(e);
            return Value();
        });
    std::vector<int64_t> keys;
    sle->on("keyup", [&](Args a) {
        keys.push_back(a[0].toInt());
        return Value();
    });
    window->open();
    QApplication::setActiveWindow(window->widget());
    sle->setText("by program");  // raises no modified
    sle->setFocus();
    QTest::keyClicks(sle->widget(), "ab");
    // Characters beyond ASCII go one by one as key events.
    QTest::sendKeyEvent(QTest::Press, sle->widget(), Qt::Key_unknown, QStringLiteral("é"), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, sle->widget(), Qt::Key_unknown, QStringLiteral("é"), Qt::NoModifier);
    cb->setFocus();
    ui_test::settle();
    EXPECT_EQ(sle->text(), "by programabé");
    EXPECT_EQ(log, (std::vector<std::string>{"getfocus", "losefocus", "modified"}));
    EXPECT_EQ(keys, (std::vector<int64_t>{'A', 'B', 0}));
    EXPECT_EQ(getParent(sle.get()), window.get());
    EXPECT_EQ(sle->parentWindow(), window.get());
}

// Shift+F10 and the Menu key in a field show what a right click there shows: a field whose script
// answers the right button hears rbuttondown once, at its caret, where a menu it shows then
// opens; a field without one shows its own menu.
TEST_F(ControlsTest, TheKeysForAContextMenuAskAFieldForWhatARightClickShows) {
    Ref<SingleLineEdit> answered = window->addControl<SingleLineEdit>("sle_answered");
    Ref<MultiLineEdit> lines = window->addControl<MultiLineEdit>("mle_answered");
    Ref<SingleLineEdit> plain = window->addControl<SingleLineEdit>("sle_plain");
    answered->resize(1800, 88);
    lines->move(0, 120);
    lines->resize(1800, 300);
    plain->move(0, 460);
    std::vector<std::pair<int64_t, int64_t>> clicks;
    std::optional<QPoint> placed;
    for (Ref<TextControl> field : {Ref<TextControl>(answered.get()), Ref<TextControl>(lines.get())})
        field->on("rbuttondown", [&](Args a) {
            clicks.emplace_back(a[1].toInt(), a[2].toInt());
            placed = keyboardPointer();
            return Value();
        });
    window->open();
    QApplication::setActiveWindow(window->widget());
    answered->setText("a text to the caret");
    lines->setText("first line\nsecond");
    struct Case {
        TextControl* field;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Case& c : {Case{answered.get(), Qt::Key_F10, Qt::ShiftModifier},
                          Case{answered.get(), Qt::Key_Menu, Qt::NoModifier},
                          Case{lines.get(), Qt::Key_F10, Qt::ShiftModifier}}) {
        SCOPED_TRACE(c.field->className() + (c.key == Qt::Key_Menu ? " Menu" : " Shift+F10"));
        c.field->setFocus();
        QTest::keyClick(c.field->widget(), Qt::Key_End, Qt::ControlModifier);
        clicks.clear();
        placed.reset();
        QTest::keyClick(c.field->widget(), c.key, c.modifiers);
        ui_test::settle();
        ASSERT_EQ(clicks.size(), 1u);
        ASSERT_TRUE(placed.has_value());
        // At the caret: after the line's text, on the last line.
        QWidget* w = c.field->widget();
        const QPoint at = w->mapFromGlobal(*placed);
        EXPECT_TRUE(w->rect().contains(at));
        const std::pair<int64_t, int64_t> inUnits{units::toUnitsX(at.x()), units::toUnitsY(at.y())};
        EXPECT_EQ(clicks[0], inUnits);
        if (c.field == lines.get()) {
            EXPECT_GT(at.y(), w->height() / 8);
        } else {
            EXPECT_GT(at.x(), w->width() / 4);
        }
    }
    // Without a script, the field's own menu, as for a right click.
    plain->setFocus();
    clicks.clear();
    QTest::keyClick(plain->widget(), Qt::Key_F10, Qt::ShiftModifier);
    ui_test::settle();
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->metaObject()->className(), "QMenu");
    menu->close();
    EXPECT_TRUE(clicks.empty());
}

// The arrows of a spin field step by the increment within the range, each step a finished
// change; they take no focus from the Tab order.
TEST_F(ControlsTest, SpinArrowsStepWithinTheRangeAndReportEachStep) {
    Ref<EditMask> em = window->addControl<EditMask>("em_1");
    em->resize(238, 84);
    em->setMask("####");
    em->setSpin(1, 1, 9999);
    int modified = 0;
    em->on("modified", [&modified](Args) {
        ++modified;
        return Value();
    });
    window->open();
    QToolButton* up = em->lineEdit()->findChild<QToolButton*>(QStringLiteral("spinup"));
    QToolButton* down = em->lineEdit()->findChild<QToolButton*>(QStringLiteral("spindown"));
    ASSERT_TRUE(up && down) << "no arrows drawn";
    EXPECT_TRUE(up->isVisible());
    EXPECT_EQ(up->focusPolicy(), Qt::NoFocus);
    EXPECT_LE(up->geometry().bottom(), down->geometry().top()) << "up above down";
    EXPECT_LE(up->parentWidget()->geometry().right(), em->lineEdit()->width()) << "inside the field";
    struct Step {
        const char* from;
        QToolButton* arrow;
        const char* to;
        int reports;
    };
    for (const Step& c : {Step{"1", up, "2", 1}, Step{"1", down, "1", 0}, Step{"9998", up, "9999", 1},
                          Step{"9999", up, "9999", 0}, Step{"", up, "1", 1}, Step{"12", down, "11", 1}}) {
        SCOPED_TRACE(std::string(c.from) + (c.arrow == up ? " up" : " down"));
        em->setText(c.from);
        modified = 0;
        QTest::mouseClick(c.arrow, Qt::LeftButton);
        EXPECT_EQ(em->text(), c.to);
        EXPECT_EQ(modified, c.reports);
    }
    // The keys step alike.
    em->setText("5");
    modified = 0;
    QTest::keyClick(em->lineEdit(), Qt::Key_Up);
    EXPECT_EQ(em->text(), "6");
    EXPECT_EQ(modified, 1);
}

// A number set by the program is shown whole, also beyond the digits the mask lets the user
// type.
TEST_F(ControlsTest, ANumericMaskLimitsTypingNotTheNumberSetByTheProgram) {
    Ref<EditMask> em = window->addControl<EditMask>("em_1");
    em->setMask("0##");
    window->open();
    em->setText("32767");
    EXPECT_EQ(em->text(), "32767");
    em->setText("");
    em->setFocus();
    QTest::keyClicks(em->lineEdit(), "12345");
    EXPECT_EQ(em->text(), "123");
}

// A field with a limit takes typed keys up to it; a paste or a program's text is cut to it, a
// paste's line breaks made blanks first, and a paste that did not fit says what the field kept.
TEST_F(ControlsTest, ALimitedFieldTellsWhatItKeptOfAPasteThatDidNotFit) {
    Ref<SingleLineEdit> sle = window->addControl<SingleLineEdit>("sle_1");
    sle->setLimit(12);
    std::vector<std::pair<std::string, std::string>> told;
    sle->on("pastecut", [&told](Args a) {
        told.emplace_back(a[0].toText(), a[1].toText());
        return Value();
    });
    window->open();
    QApplication::setActiveWindow(window->widget());
    sle->setFocus();
    QTest::keyClicks(sle->lineEdit(), "abcdefghijklmn");
    EXPECT_EQ(sle->text(), "abcdefghijkl");
    EXPECT_TRUE(told.empty()) << "a key at the limit is not taken, and not told";

    // Between "ab" and "yz": room for 8 of the two lines, whose line break becomes one blank.
    sle->setText("abyz");
    sle->lineEdit()->setCursorPosition(2);
    setClipboardText("Two lines\r\nof text");
    QTest::keyClick(sle->lineEdit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(sle->text(), "abTwo lineyz");
    EXPECT_EQ(sle->lineEdit()->cursorPosition(), 10);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], (std::pair<std::string, std::string>{"Two line", "Two lines of text"}));

    // Over a selection, through the program's paste: the selection's room is the paste's.
    sle->selectText(3, 8);
    setClipboardText("0123456789");
    sle->paste();
    EXPECT_EQ(sle->text(), "ab01234567yz");
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].first, "01234567");

    // Lines that fit lose only their breaks, and nothing is told.
    sle->setText("");
    setClipboardText("a\nb\n");
    sle->paste();
    EXPECT_EQ(sle->text(), "a b");
    EXPECT_EQ(told.size(), 2u);

    sle->setText("a text longer than twelve");
    EXPECT_EQ(sle->text(), "a text longe");
    sle->setLimit(0);
    sle->setText("a text longer than twelve");
    EXPECT_EQ(sle->text(), "a text longer than twelve");
}

// What else takes only part of a paste tells it the same way: a field without automatic
// horizontal scrolling keeps the start that its width shows, and a numeric mask the digits it
// takes; each says which took it (the characters, or 0 for the width). Keys past either are not
// taken, untold.
TEST_F(ControlsTest, AFieldCutByItsWidthOrItsMaskTellsWhatItKeptOfAPaste) {
    Ref<SingleLineEdit> narrow = window->addControl<SingleLineEdit>("sle_narrow");
    narrow->resize(400, 88);
    narrow->setAutoHScroll(false);
    Ref<EditMask> digits = window->addControl<EditMask>("em_digits");
    digits->setMask("0##");
    struct Told {
        std::string kept, offered;
        long most;
    };
    std::vector<Told> told;
    for (SingleLineEdit* field :
         {static_cast<SingleLineEdit*>(narrow.get()), static_cast<SingleLineEdit*>(digits.get())})
        field->on("pastecut", [&told](Args a) {
            told.push_back({a[0].toText(), a[1].toText(), a[2].toInt()});
            return Value();
        });
    window->open();
    QApplication::setActiveWindow(window->widget());
    QLineEdit* line = narrow->lineEdit();
    const QFontMetrics metrics(line->font());
    auto fits = [&](const std::string& text) {
        const QMargins m = line->textMargins();
        return metrics.horizontalAdvance(QString::fromStdString(text)) <=
               line->contentsRect().width() - m.left() - m.right() - 6;
    };

    narrow->setFocus();
    const std::string long_text = "^PATH_WIDE MAMMOTH WORKSHOP COMPONENTS^\\Bin";
    ASSERT_FALSE(fits(long_text));
    setClipboardText(long_text);
    narrow->paste();
    const std::string kept = narrow->text();
    EXPECT_TRUE(fits(kept));
    EXPECT_FALSE(fits(long_text.substr(0, kept.size() + 1))) << "kept less than the width shows";
    EXPECT_EQ(long_text.rfind(kept, 0), 0u) << kept;
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kept, kept);
    EXPECT_EQ(told[0].offered, long_text);
    EXPECT_EQ(told[0].most, 0);
    QTest::keyClicks(line, "xyz");
    EXPECT_EQ(narrow->text(), kept) << "a key past the width was taken";
    EXPECT_EQ(told.size(), 1u);
    narrow->setAutoHScroll(true);
    QTest::keyClicks(line, "xyz");
    EXPECT_EQ(narrow->text(), kept + "xyz");

    digits->setFocus();
    setClipboardText("1234");
    digits->paste();
    EXPECT_EQ(digits->text(), "123");
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].kept, "123");
    EXPECT_EQ(told[1].offered, "1234");
    EXPECT_EQ(told[1].most, 3);
    EXPECT_EQ(digits->inputLimit(), 3);
    setClipboardText("4a");
    digits->paste();
    EXPECT_EQ(digits->text(), "123") << "what is no digit was taken";
    EXPECT_EQ(told.size(), 2u);
}

// A text the field cuts shows whole as its tip, as long as it is cut and unless the field hides
// what it holds.
TEST_F(ControlsTest, AFieldShowsTheWholeOfACutTextAsItsTip) {
    Ref<SingleLineEdit> sle = window->addControl<SingleLineEdit>("sle_1");
    sle->resize(600, 88);
    window->open();
    ui_test::settle();
    const std::string longText = "Installing ^PRODUCTNAME^ into ^SETUPPATH^, please wait while the files are copied";
    sle->setText(longText);
    ui_test::settle();
    EXPECT_EQ(sle->lineEdit()->toolTip().toStdString(), longText);
    sle->resize(6000, 88);
    ui_test::settle();
    EXPECT_EQ(sle->lineEdit()->toolTip().toStdString(), "") << "the text fits the wider field";
    sle->resize(600, 88);
    sle->setText("Short");
    ui_test::settle();
    EXPECT_EQ(sle->lineEdit()->toolTip().toStdString(), "");
    sle->setPassword(true);
    sle->setText(longText);
    ui_test::settle();
    EXPECT_EQ(sle->lineEdit()->toolTip().toStdString(), "") << "a password shows as its tip";
}

// A field that the program fills shows the start of its text, as Windows' fields do, and the
// whole as its tip; the keyboard coming to it by the program finds the caret after the text, a
// click where it clicks. Each kind of one-line field, the data window's among them.
struct FilledFieldCase {
    const char* name;
    // Makes the field; answers its edit line and how the program gives it a text.
    std::function<std::pair<QLineEdit*, std::function<void(const std::string&)>>(Window&)> make;
};

const FilledFieldCase kFilledFields[] = {
    {"singlelineedit",
     [](Window& w) {
         Ref<SingleLineEdit> f = w.addControl<SingleLineEdit>("sle_filled");
         f->resize(600, 88);
         return std::make_pair(f->lineEdit(), std::function<void(const std::string&)>([f](const std::string& t) { f->setText(t); }));
     }},
    {"editmask",
     [](Window& w) {
         Ref<EditMask> f = w.addControl<EditMask>("em_filled");
         f->setMask(std::string(120, 'x'));
         f->resize(600, 88);
         return std::make_pair(f->lineEdit(), std::function<void(const std::string&)>([f](const std::string& t) { f->setText(t); }));
     }},
    {"dropdownlistbox",
     [](Window& w) {
         Ref<DropDownListBox> f = w.addControl<DropDownListBox>("ddlb_filled");
         f->setAllowEdit(true);
         f->resize(600, 88);
         return std::make_pair(f->comboBox()->lineEdit(), std::function<void(const std::string&)>([f](const std::string& t) { f->setText(t); }));
     }},
    {"dropdownlistbox_entry",
     [](Window& w) {
         Ref<DropDownListBox> f = w.addControl<DropDownListBox>("ddlb_entry");
         f->setAllowEdit(true);
         f->resize(600, 88);
         return std::make_pair(f->comboBox()->lineEdit(), std::function<void(const std::string&)>([f](const std::string& t) {
                                   f->reset();
                                   f->addItem(t);
                                   f->selectItem(1);
                               }));
     }},
    {"datawindow",
     [](Window& w) {
         DataLayout l;
         l.name = "d_filled_field";
         ColumnLayout path;
         path.name = "path";
         path.type = "char(255)";
         path.attributes["width"] = "600";
         l.columns = {path};
         registerLayout(l);
         Ref<DataWindow> f = w.addControl<DataWindow>("dw_filled");
         f->resize(1200, 400);
         f->setDataObject("d_filled_field");
         f->store().insertRow(0);
         f->setRow(1);
         f->setColumn("path");
         return std::make_pair(qobject_cast<QLineEdit*>(f->editField()),
                               std::function<void(const std::string&)>([f](const std::string& t) { f->setEditText(t); }));
     }},
};

TEST_F(ControlsTest, AFieldTheProgramFillsShowsTheStartOfItsTextAndTheWholeAsItsTip) {
    const std::string longText = "C:\\Program Files\\Northern Region Customers\\Accounting and Ledgers\\Reports of the year";
    for (const FilledFieldCase& c : kFilledFields) {
        SCOPED_TRACE(c.name);
        window = create<Window>("w_filled");
        Ref<CommandButton> other = window->addControl<CommandButton>("cb_other");
        other->move(0, 600);
        auto [edit, give] = c.make(*window);
        window->open();
        QApplication::setActiveWindow(window->widget());
        other->setFocus();
        ui_test::settle();
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isVisible());
        give(longText);
        ui_test::settle();
        EXPECT_EQ(edit->text().toStdString(), longText);
        EXPECT_EQ(edit->cursorPosition(), 0);
        const QImage shown = edit->grab().toImage();
        edit->end(false);
        EXPECT_FALSE(edit->grab().toImage() == shown) << "the text fits: nothing to show of its start";
        edit->home(false);
        EXPECT_TRUE(edit->grab().toImage() == shown) << "the field does not show its text's start";
        EXPECT_EQ(edit->toolTip().toStdString(), longText);
        ui_test::saveScreenshot(window->widget(), std::string("filled-field-") + c.name);

        // The keyboard brought to the field by the program: what is typed goes after the text.
        give(longText);
        edit->setFocus(Qt::OtherFocusReason);
        ui_test::settle();
        QTest::keyClicks(edit, "!");
        EXPECT_EQ(edit->text().toStdString(), longText + "!");
        // Given a text while the keyboard is in it, the caret stays after the text.
        give("Short");
        EXPECT_EQ(edit->cursorPosition(), 5);
        // A click into the field puts the caret where it clicks.
        other->setFocus();
        give(longText);
        ui_test::settle();
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->contentsMargins().left() + 3, edit->height() / 2));
        ui_test::settle();
        EXPECT_LT(edit->cursorPosition(), 3);
        window->close();
        ui_test::settle();
    }
    window = create<Window>("w_controls");
}

// An entry picked from an editable list's drop-down is a finished change: modified, once, and
// none for the entry already shown.
TEST_F(ControlsTest, AnEntryPickedFromAnEditableListIsReportedAsModified) {
    Ref<DropDownListBox> d = window->addControl<DropDownListBox>("ddlb_1");
    d->setAllowEdit(true);
    for (const char* size : {"8", "10", "12", "14"}) d->addItem(size);
    std::vector<std::string> heard;
    d->on("modified", [&](Args) {
        heard.push_back("modified " + d->text());
        return Value();
    });
    window->open();
    QApplication::setActiveWindow(window->widget());
    d->setText("12");
    QComboBox* c = d->comboBox();
    auto pick = [c](int row) {
        c->showPopup();
        QAbstractItemView* view = c->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(c->model()->index(row, 0)).center());
        ui_test::settle();
    };
    pick(3);
    EXPECT_EQ(heard, std::vector<std::string>{"modified 14"});
    heard.clear();
    pick(3);
    EXPECT_EQ(heard, std::vector<std::string>{}) << "the entry shown is no change";
    // Typed and left: modified as before, once.
    d->setFocus();
    c->lineEdit()->selectAll();
    QTest::keyClicks(c->lineEdit(), "11");
    QTest::keyClick(c->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(heard, std::vector<std::string>{"modified 11"});
    heard.clear();
    pick(0);
    EXPECT_EQ(heard, std::vector<std::string>{"modified 8"});
}

// A group box holds no controls of its own: its access key goes to the first control within its
// frame, in the tab order.
TEST_F(ControlsTest, AGroupBoxsAccessKeyMovesTheFocusToTheFirstControlWithinIt) {
    Ref<SingleLineEdit> outside = window->addControl<SingleLineEdit>("sle_outside");
    outside->move(0, 0);
    Ref<GroupBox> gb = window->addControl<GroupBox>("gb_1");
    gb->setText("&Zoom %");
    gb->move(0, 200);
    gb->resize(800, 400);
    Ref<SingleLineEdit> inside = window->addControl<SingleLineEdit>("sle_inside");
    inside->move(100, 300);
    inside->resize(300, 88);
    Ref<SingleLineEdit> later = window->addControl<SingleLineEdit>("sle_later");
    later->move(100, 450);
    window->open();
    QApplication::setActiveWindow(window->widget());
    outside->setFocus();
    QTest::keyClick(outside->widget(), Qt::Key_Z, Qt::AltModifier);
    EXPECT_TRUE(inside->widget()->hasFocus());
}

// As on Windows, a static text's access key takes the focus to the control made after it that the
// Tab key stops at (passing a second text), also for a text given its key once the window is open;
// an Alt+letter that no control owns types nothing over the text chosen.
TEST_F(ControlsTest, AStaticTextsAccessKeyLeadsToTheNextControlAndAnUnownedOneTypesNothing) {
    Ref<SingleLineEdit> first = window->addControl<SingleLineEdit>("sle_first");
    first->move(0, 0);
    Ref<StaticText> label = window->addControl<StaticText>("st_name");
    label->setText("&Name:");
    label->move(0, 100);
    Ref<StaticText> hint = window->addControl<StaticText>("st_hint");
    hint->setText("The name Setup shows");
    hint->move(0, 180);
    Ref<SingleLineEdit> name = window->addControl<SingleLineEdit>("sle_name");
    name->move(600, 100);
    Ref<StaticText> later = window->addControl<StaticText>("st_later");
    later->move(0, 300);
    Ref<SingleLineEdit> other = window->addControl<SingleLineEdit>("sle_other");
    other->move(600, 300);
    window->open();
    later->setText("&Other:");
    QApplication::setActiveWindow(window->widget());
    first->setText("chosen");
    first->setFocus();
    first->selectText(0, 6);
    QTest::keyClick(first->widget(), Qt::Key_N, Qt::AltModifier);
    EXPECT_TRUE(name->widget()->hasFocus());
    QTest::keyClick(name->widget(), Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(other->widget()->hasFocus());
    first->setFocus();
    first->selectText(0, 6);
    QTest::keyClick(first->widget(), Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(first->text(), "chosen") << "Alt+Q typed its letter";
    EXPECT_TRUE(first->widget()->hasFocus());
}

TEST_F(ControlsTest, ControlsOfACompositeFindTheirWindowAndNonAutomaticRadioButtonsStay) {
    Ref<UserObject> uo = window->addControl<UserObject>("uo_1");
    Ref<RadioButton> rb = uo->addControl<RadioButton>("rb_1");
    Ref<StaticText> st = uo->addControl<StaticText>("st_1");
    // Inner controls are constructed before their composite, yet already find the window.
    Window* seenByConstructor = nullptr;
    rb->on("constructor", [&](Args) {
        for (Object* o = getParent(rb.get()); o; o = getParent(o))
            if (typeOf(o) == "window") seenByConstructor = static_cast<Window*>(o);
        return Value();
    });
    rb->setAutomatic(false);
    rb->setText("&Landscape");
    rb->resize(338, 72);
    int clicks = 0;
    rb->on("clicked", [&](Args) {
        ++clicks;
        return Value();
    });
    window->open();
    QTest::mouseClick(rb->widget(), Qt::LeftButton, {}, QPoint(8, rb->widget()->height() / 2));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(rb->checked());
    rb->setChecked(true);
    EXPECT_TRUE(rb->checked());
    EXPECT_EQ(getParent(rb.get()), uo.get());
    EXPECT_EQ(rb->parentWindow(), window.get());
    EXPECT_EQ(seenByConstructor, window.get());
    EXPECT_EQ(window->findControl("ST_1"), st.get());
    EXPECT_EQ(typeOf(uo.get()), "userobject");
    EXPECT_EQ(typeOf(st.get()), "statictext");
}

TEST_F(ControlsTest, AHandleFindsItsObjectOnlyWhileTheObjectLives) {
    Ref<StaticText> st = window->addControl<StaticText>("st_1");
    window->open();
    long handle = st->handle();
    EXPECT_EQ(findByHandle(handle), st.get());
    EXPECT_EQ(findByHandle(window->handle()), window.get());
    EXPECT_EQ(findByHandle(0), nullptr);
    window->close();
    ui_test::settle();
    EXPECT_EQ(findByHandle(handle), nullptr);
}

TEST_F(ControlsTest, MouseEventsInLayoutUnitsCaptureAndModifierKeys) {
    Ref<StaticText> st = window->addControl<StaticText>("st_1");
    st->move(0, 0);
    st->resize(914, 96);  // 200 x 24 pixels
    std::vector<std::string> log;
    for (const char* e : {"lbuttondown", "lbuttonup", "mousemove"}) {
        st->on(e, [&log, e](Args a) {
            log.push_back(std::string(e) + " " + a[0].toText() + " " + a[1].toText() + " " + a[2].toText());
            return Value();
        });
    }
    std::vector<std::string> windowMoves;
    window->on("mousemove", [&](Args a) {
        windowMoves.push_back(a[1].toText() + " " + a[2].toText());
        return Value();
    });
    window->open();
    QWidget* label = st->widget();
    // Flags: 1 left button, 4 Shift, 8 Ctrl; positions in layout units (x px * 32 / 7, y px * 4).
    QTest::mousePress(label, Qt::LeftButton, Qt::ShiftModifier, QPoint(70, 8));
    QTest::mouseRelease(label, Qt::LeftButton, Qt::ControlModifier, QPoint(14, 2));
    EXPECT_EQ(log, (std::vector<std::string>{"lbuttondown 5 320 32", "lbuttonup 9 64 8"}));
    // Over the window's free area the window itself hears the pointer.
    QMouseEvent move(QEvent::MouseMove, QPointF(35, 100), QPointF(35, 100), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QWidget* client = window->widget()->childAt(35, 100) ? window->widget()->childAt(35, 100) : window->widget();
    QApplication::sendEvent(client, &move);
    EXPECT_EQ(windowMoves, std::vector<std::string>{"160 400"});

    // Capture: every mouse event goes to the control until released or the control is gone.
    setCapture(*st);
    EXPECT_EQ(captured(), st.get());
    EXPECT_EQ(QWidget::mouseGrabber(), label);
    releaseCapture();
    EXPECT_EQ(captured(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    Ref<Picture> p = window->addControl<Picture>("p_1");
    setCapture(*p);
    EXPECT_EQ(captured(), p.get());
    destroy(p);
    EXPECT_EQ(captured(), nullptr);
    releaseCapture();  // nothing left to release: no crash

    // The pointer: on the screen in pixels, over an object in its layout units.
    QPoint origin = label->mapToGlobal(QPoint(0, 0));
    QCursor::setPos(origin + QPoint(21, 5));
    EXPECT_EQ(pointerScreenX(), origin.x() + 21);
    EXPECT_EQ(pointerScreenY(), origin.y() + 5);
    EXPECT_EQ(st->pointerX(), 96);
    EXPECT_EQ(st->pointerY(), 20);

    // Shift and Ctrl state: through the seam a test scripts, and from the keyboard itself.
    struct Held : KeyStateProvider {
        bool shift = true;
        bool isDown(ModifierKey key) override { return key == ModifierKey::Shift && shift; }
    } held;
    KeyStateProvider* qt = setKeyStateProvider(&held);
    EXPECT_TRUE(keyDown(ModifierKey::Shift));
    EXPECT_FALSE(keyDown(ModifierKey::Control));
    setKeyStateProvider(qt);
    QTest::keyPress(label, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(keyDown(ModifierKey::Control));
    EXPECT_FALSE(keyDown(ModifierKey::Shift));
    QTest::keyRelease(label, Qt::Key_Control, Qt::NoModifier);
    EXPECT_FALSE(keyDown(ModifierKey::Control));
}

TEST_F(ControlsTest, EveryKindAnswersItsTypeAndTheChoiceControlsWork) {
    struct Kind {
        Ref<Control> control;
        const char* type;
    };
    const std::vector<Kind> kinds = {
        {window->addControl<CommandButton>("cb_1"), "commandbutton"},
        {window->addControl<SingleLineEdit>("sle_1"), "singlelineedit"},
        {window->addControl<MultiLineEdit>("mle_1"), "multilineedit"},
        {window->addControl<EditMask>("em_1"), "editmask"},
        {window->addControl<RichTextEdit>("rte_1"), "richtextedit"},
        {window->addControl<DropDownListBox>("ddlb_1"), "dropdownlistbox"},
        {window->addControl<DropDownPictureListBox>("ddplb_1"), "dropdownpicturelistbox"},
        {window->addControl<StaticText>("st_1"), "statictext"},
        {window->addControl<CheckBox>("cbx_1"), "checkbox"},
        {window->addControl<RadioButton>("rb_1"), "radiobutton"},
        {window->addControl<Picture>("p_1"), "picture"},
        {window->addControl<TreeView>("tv_1"), "treeview"},
        {window->addControl<ListView>("lv_1"), "listview"},
        {window->addControl<DataWindow>("dw_1"), "datawindow"},
        {window->addControl<UserObject>("uo_1"), "userobject"},
    };
    Ref<Window> child = create<Window>("w_child", WindowKind::Child);
    window->open();
    for (const Kind& k : kinds) {
        EXPECT_EQ(typeOf(k.control.get()), k.type);
        EXPECT_EQ(getParent(k.control.get()), window.get()) << k.type;
    }
    ASSERT_EQ(child->open(window.get()), 1);
    EXPECT_EQ(typeOf(child.get()), "window");
    EXPECT_EQ(child->widget()->parentWidget(), window->clientWidget());  // inside its parent
    child->close();

    // A check box toggles on a click and raises clicked.
    auto* cbx = static_cast<CheckBox*>(kinds[8].control.get());
    cbx->move(0, 400);
    cbx->resize(400, 80);
    int clicks = 0;
    cbx->on("clicked", [&](Args) {
        ++clicks;
        return Value();
    });
    QTest::mouseClick(cbx->widget(), Qt::LeftButton, {}, QPoint(6, cbx->widget()->height() / 2));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(cbx->checked());

    // A sorted drop-down picture list: entries in order with their pictures; only a choice of
    // the user raises selectionchanged.
    testing_support::TempFolder folder;
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    std::string file = (folder.path() / "doc.png").string();
    ASSERT_TRUE(image.save(QString::fromStdString(file)));
    auto* ddplb = static_cast<DropDownPictureListBox*>(kinds[6].control.get());
    EXPECT_EQ(ddplb->addPicture(file), 1);
    ddplb->setSorted(true);
    ddplb->addItem("Program", 0);
    EXPECT_EQ(ddplb->addItem("Document", 1), 1);
    EXPECT_EQ(ddplb->addItem("Folder", 0), 2);
    EXPECT_EQ(ddplb->itemText(3), "Program");
    EXPECT_FALSE(ddplb->comboBox()->itemIcon(0).isNull());
    EXPECT_TRUE(ddplb->comboBox()->itemIcon(1).isNull());
    std::vector<int64_t> chosen;
    ddplb->on("selectionchanged", [&](Args a) {
        chosen.push_back(a[0].toInt());
        return Value();
    });
    EXPECT_EQ(ddplb->selectItem("fol"), 2);
    EXPECT_EQ(ddplb->selectItem("x"), -1);
    EXPECT_EQ(ddplb->selectedIndex(), 2);
    ddplb->comboBox()->setCurrentIndex(2);  // as the user's choice in the list
    EXPECT_EQ(chosen, std::vector<int64_t>{3});
    EXPECT_EQ(ddplb->text(), "Program");
}

TEST_F(ControlsTest, HelpFileTopicsContentsAndKeywordsThroughTheViewerAndTheSeam) {
    testing_support::TempFolder folder;
    std::filesystem::path file = folder.path() / "Pakomo 1.hlp";
    testing_support::writeFile(file,
                               "Help of the authoring program\n"
                               "== 15 Products\n"
                               "keywords: product; new product\n"
                               "<p>A product is what you install.</p>\n"
                               "== 27 Components\n"
                               "keywords: component\n"
                               "<p>Files grouped.</p>\n");
    HelpFile parsed = *readHelpFile(file);
    ASSERT_EQ(parsed.topics.size(), 2u);
    EXPECT_EQ(parsed.find(27)->title, "Components");
    EXPECT_EQ(parsed.search("PROD").size(), 1u);
    EXPECT_EQ(parsed.search("").size(), 2u);
    EXPECT_EQ(parsed.find(29), nullptr);

    EXPECT_EQ(showHelp(file.string(), HelpCommand::Topic, 15), 1);
    auto* browser = helpViewerWindow()->findChild<QTextBrowser*>();
    EXPECT_TRUE(browser->toPlainText().contains("A product is what you install."));
    EXPECT_EQ(showHelp(file.string(), HelpCommand::Contents), 1);
    EXPECT_TRUE(browser->toPlainText().contains("Components"));
    EXPECT_EQ(showHelp(file.string(), HelpCommand::Topic, 29), -1);
    {
        // A file that is not there is told, not passed over in silence.
        ScriptedMessageBoxes boxes;
        boxes.answer(1);
        EXPECT_EQ(showHelp((folder.path() / "missing.hlp").string(), HelpCommand::Contents), -1);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_NE(boxes.shown()[0].text.find("missing.hlp\" cannot be found"), std::string::npos);
    }
    helpViewerWindow()->close();

    RecordedHelp recorded;
    EXPECT_EQ(showHelp("C:\\Help\\Pakomo 1.hlp", HelpCommand::Keyword, 0, ""), 1);
    ASSERT_EQ(recorded.requests().size(), 1u);
    EXPECT_EQ(recorded.requests()[0].command, HelpCommand::Keyword);
}

TEST_F(ControlsTest, FileOpenFiltersAndTheScriptedDialog) {
    EXPECT_EQ(qtNameFilters("Text files,*.txt,All files (*.*),*.*"),
              (std::vector<std::string>{"Text files (*.txt)", "All files (*.*) (*)"}));
    EXPECT_EQ(qtNameFilters("Pictures,*.bmp;*.ico"), std::vector<std::string>{"Pictures (*.bmp *.ico)"});
    ScriptedFileDialog dialog;
    dialog.answer({1, "/data", {"a.txt", "b.txt"}});
    FileOpenAnswer a = getFileOpenName({"Select files", "/data", "txt", "Text files,*.txt", true});
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.files.size(), 2u);
    ASSERT_EQ(dialog.requests().size(), 1u);
    EXPECT_TRUE(dialog.requests()[0].multiple);
    EXPECT_EQ(getFileOpenName({"Again", "", "", "", false}).result, 0);  // no answer left: cancelled
}

struct BoxCase {
    const char* name;
    MessageButtons buttons;
    int defaultButton;
    Qt::Key press;  // the button's access key (with Alt), or Esc
    int answer;
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class MessageBoxes : public ControlsTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(MessageBoxes, AnswerIsThePressedButtonsPosition) {
    const BoxCase& c = GetParam();
    std::string shownTitle;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shownTitle = box->windowTitle().toStdString();
        // Every button has an access key, none shared within the box.
        std::set<QChar> keys;
        for (QAbstractButton* b : box->buttons()) {
            const QString text = b->text();
            const qsizetype amp = text.indexOf('&');
            EXPECT_TRUE(amp >= 0 && amp + 1 < text.size()) << text.toStdString() << " has no access key";
            if (amp >= 0 && amp + 1 < text.size()) {
                EXPECT_TRUE(keys.insert(text[amp + 1].toUpper()).second) << text.toStdString() << " shares its key";
            }
        }
        // Access keys belong to the active window, as the box is for the user.
        QApplication::setActiveWindow(box);
        if (c.press == Qt::Key_Escape) QTest::keyClick(box, Qt::Key_Escape);
        else QTest::keyClick(box, c.press, Qt::AltModifier);
    });
    EXPECT_EQ(messageBox("Serious error", "Text", MessageIcon::StopSign, c.buttons, c.defaultButton), c.answer);
    EXPECT_EQ(shownTitle, "Serious error");
}

INSTANTIATE_TEST_SUITE_P(Controls, MessageBoxes,
                         ::testing::Values(BoxCase{"ok", MessageButtons::Ok, 1, Qt::Key_O, 1},
                                           BoxCase{"cancel", MessageButtons::OkCancel, 1, Qt::Key_C, 2},
                                           BoxCase{"no", MessageButtons::YesNoCancel, 1, Qt::Key_N, 2},
                                           BoxCase{"yes", MessageButtons::YesNo, 2, Qt::Key_Y, 1},
                                           BoxCase{"escapeIsCancel", MessageButtons::YesNoCancel, 1, Qt::Key_Escape, 3},
                                           BoxCase{"retry", MessageButtons::AbortRetryIgnore, 3, Qt::Key_R, 2},
                                           BoxCase{"retryOfTwo", MessageButtons::RetryCancel, 2, Qt::Key_R, 1},
                                           BoxCase{"ignore", MessageButtons::AbortRetryIgnore, 1, Qt::Key_I, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Escape and the close box answer as the platform's boxes do: Cancel where there is one, OK in a
// box of OK alone; a box without either ignores both and has no close box, so that neither ever
// answers Yes or the default button. `answer` 0: ignored, the box is then answered by `then`.
struct EscapeCase {
    const char* name;
    MessageButtons buttons;
    int defaultButton;
    int answer;
    Qt::Key then;
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class MessageBoxEscape : public ControlsTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(MessageBoxEscape, EscapeAndCloseBoxAnswerCancelOrNothing) {
    const EscapeCase& c = GetParam();
    for (const bool byCloseBox : {false, true}) {
        SCOPED_TRACE(byCloseBox ? "close box" : "Escape");
        bool stayed = false, closeBox = true;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            closeBox = box->windowFlags().testFlag(Qt::WindowCloseButtonHint);
            QApplication::setActiveWindow(box);
            if (byCloseBox) box->close();
            else QTest::keyClick(box, Qt::Key_Escape);
            if (c.answer != 0) return;
            QApplication::processEvents();
            stayed = box->isVisible() && QApplication::activeModalWidget() == box;
            QTest::keyClick(box, c.then, Qt::AltModifier);
        });
        const int answer = messageBox("Question", "Text", MessageIcon::Question, c.buttons, c.defaultButton);
        if (c.answer == 0) {
            EXPECT_TRUE(stayed) << "the box was answered";
            EXPECT_FALSE(closeBox) << "a box that cannot be closed shows a close box";
            EXPECT_NE(answer, c.defaultButton);
        } else {
            EXPECT_EQ(answer, c.answer);
            EXPECT_TRUE(closeBox);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Controls, MessageBoxEscape,
    ::testing::Values(EscapeCase{"yesNoIgnores", MessageButtons::YesNo, 1, 0, Qt::Key_N},
                      EscapeCase{"yesNoDefaultNoIgnores", MessageButtons::YesNo, 2, 0, Qt::Key_Y},
                      EscapeCase{"abortRetryIgnoreIgnores", MessageButtons::AbortRetryIgnore, 1, 0, Qt::Key_I},
                      EscapeCase{"yesNoCancelCancels", MessageButtons::YesNoCancel, 1, 3, Qt::Key_Y},
                      EscapeCase{"okCancelCancels", MessageButtons::OkCancel, 1, 2, Qt::Key_O},
                      EscapeCase{"retryCancelCancels", MessageButtons::RetryCancel, 1, 2, Qt::Key_R},
                      EscapeCase{"okAloneIsOk", MessageButtons::Ok, 1, 1, Qt::Key_O}),
    [](const auto& info) { return std::string(info.param.name); });

// A box shows its whole text however long its words: a path wider than the box goes on in the
// next line, after a "\" or "/" where it has one, and its text reads as it was given.
struct LongTextCase {
    const char* name;
    std::string text;
};

void PrintTo(const LongTextCase& c, std::ostream* os) { *os << c.name; }

std::string longPath(char separator) {
    std::string path = "C:";
    for (int i = 0; i < 30; ++i) path += separator + std::string("Folder") + std::to_string(i);
    return path;
}

class MessageBoxText : public ControlsTest, public ::testing::WithParamInterface<LongTextCase> {};

TEST_P(MessageBoxText, ShowsEveryLineWholeAndReadsAsGiven) {
    const LongTextCase& c = GetParam();
    std::vector<std::string> cut;
    std::string read;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        cut = testing_support::clippedTexts(box);
        read = box->text().remove(QChar(0x200B)).toStdString();
        ui_test::saveScreenshot(box, std::string("message-box-") + c.name);
        box->buttons().front()->click();
    });
    messageBox("Select folder", c.text, MessageIcon::Exclamation, MessageButtons::Ok);
    EXPECT_EQ(cut, std::vector<std::string>{});
    EXPECT_EQ(read, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, MessageBoxText,
    ::testing::Values(LongTextCase{"backslashPath", longPath('\\') + "\ndoes not exist.\n\nCreate it?"},
                      LongTextCase{"slashPath", "Cannot read " + longPath('/') + "."},
                      LongTextCase{"oneLongName", "C:\\" + std::string(300, 'n') + ".txt is missing."},
                      LongTextCase{"sentence", "A plain sentence of words that wraps at its blanks as any text "
                                               "does when it is longer than a box can be made wide, as this one is, "
                                               "and then some more words to be sure of it."}),
    [](const auto& info) { return std::string(info.param.name); });

class App : public Application {
public:
    App() : Application("pakomo") {}
};

// Colours with bits above the 24 colour bits are the palette's system colours wherever the
// runtime turns a colour into the toolkit's: window and control backgrounds, text, data windows.
TEST_F(ControlsTest, SystemColoursResolveToThePalettesColours) {
    QPalette palette = QApplication::palette();
    struct Case {
        int64_t color;
        QColor expected;
    };
    const Case cases[] = {
        {33554432, palette.color(QPalette::WindowText)},
        {67108864, palette.color(QPalette::Button)},
        {79741120, palette.color(QPalette::Button)},
        {276856960, palette.color(QPalette::Dark)},
        {1073741824, palette.color(QPalette::Base)},
        {255, QColor(255, 0, 0)},
        {12632256, QColor(192, 192, 192)},
        {16777215, QColor(255, 255, 255)},
    };
    Ref<StaticText> text = window->addControl<StaticText>("st_1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        EXPECT_EQ(toQColor(c.color), c.expected);
        setBackgroundColor(*text, static_cast<long>(c.color));
        setTextColor(*text, static_cast<long>(c.color));
        EXPECT_EQ(text->widget()->palette().color(QPalette::Window), c.expected);
        EXPECT_EQ(text->widget()->palette().color(QPalette::WindowText), c.expected);
    }
    EXPECT_EQ(fromQColor(QColor(10, 20, 30)), 10 + 256 * 20 + 65536 * 30);

    // A data window's column background given as the application workspace colour.
    DataLayout layout;
    layout.name = "d_test_system_colours";
    ColumnLayout name;
    name.name = "name";
    name.attributes["background.color"] = "276856960";
    name.attributes["tabsequence"] = "0";
    layout.columns = {name};
    registerLayout(layout);
    Ref<DataWindow> dw = window->addControl<DataWindow>("dw_1");
    dw->resize(2000, 800);
    dw->setDataObject("d_test_system_colours");
    dw->store().setItem(dw->store().insertRow(0), "name", Value(""));
    window->open();
    ui_test::settle();
    QWidget* viewport = dw->widget()->findChild<QWidget*>("qt_scrollarea_viewport");
    ASSERT_NE(viewport, nullptr);
    QImage picture = viewport->grab().toImage();
    int y = dw->headerHeight() / 4 + dw->rowHeight() / 8;
    EXPECT_EQ(picture.pixelColor(40, y).rgb(), palette.color(QPalette::Dark).rgb());
}

// Pictures by name: every stock picture the program names, a bare file name found in the picture
// folders without regard to case, a path as it stands; a window's icon and a picture control
// take them the same way.
TEST_F(ControlsTest, PicturesByFileFolderSearchAndStockName) {
    for (const char* stock : {"Custom039!", "Custom050!", "Custom007!", "Custom075!", "Tile!", "Print!", "Paste!",
                              "Layer!", "Horizontal!", "Help!", "Exit!", "Cut!", "Copy!", "Cascade!", "SizeWE!",
                              "Run!", "Project!", "New!", "Exclamation!", "DataPipeline!", "ComputeSum!", "Clear!",
                              "Arrow!"})
        EXPECT_FALSE(pictureIcon(stock).isNull()) << stock;
    EXPECT_TRUE(pictureIcon("NoSuchStock!").isNull());

    testing_support::TempFolder rc1, rc2;
    QImage dot(16, 16, QImage::Format_RGB32);
    dot.fill(Qt::red);
    ASSERT_TRUE(dot.save(QString::fromStdString((rc2.path() / "Folder.BMP").string()), "BMP"));
    setPictureFolders({rc1.path(), rc2.path()});
    struct Case {
        std::string name;
        bool found;
    };
    const Case cases[] = {{"folder.bmp", true}, {"FOLDER.bmp", true}, {(rc2.path() / "Folder.BMP").string(), true},
                          {"missing.bmp", false}, {"sub/folder.bmp", false}, {"", false},
                          // Resources of the program: Qt's own message-box picture, and one it lacks.
                          {":/qt-project.org/styles/commonstyle/images/standardbutton-ok-16.png", true},
                          {":/no/such/picture.bmp", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!findPictureFile(c.name).empty(), c.found);
        EXPECT_EQ(!pictureIcon(c.name).isNull(), c.found);
    }
    window->setIcon("folder.bmp");
    EXPECT_FALSE(window->widget()->windowIcon().isNull());
    Ref<Picture> p = window->addControl<Picture>("p_1");
    EXPECT_TRUE(p->setPictureName("FOLDER.BMP"));
    EXPECT_TRUE(p->setPictureName("Custom039!"));
    EXPECT_FALSE(p->setPictureName("missing.bmp"));
    setPictureFolders({});
}

// A rectangle control draws its fill and its border in runtime colours, system colours too.
TEST_F(ControlsTest, RectangleDrawsItsFillAndBorder) {
    Ref<RectangleControl> r = window->addControl<RectangleControl>("r_1");
    EXPECT_EQ(r->typeName(), "rectangle");
    r->resize(400, 200);
    r->setFillColor(65280);
    r->setLineColor(255);
    r->setLineThickness(2);
    window->open();
    ui_test::settle();
    QImage picture = r->widget()->grab().toImage();
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(0, 255, 0));
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(picture.pixelColor(picture.width() - 1, picture.height() - 1), QColor(255, 0, 0));
    r->setLineThickness(0);
    r->setFillColor(67108864);
    picture = r->widget()->grab().toImage();
    EXPECT_EQ(picture.pixelColor(0, 0).rgb(), QApplication::palette().color(QPalette::Button).rgb());
}

// The Tab key walks the controls by their tab order, whatever the order they were made in; a
// control with tab order 0 is passed by.
TEST_F(ControlsTest, TabOrderChainsTheControls) {
    Ref<SingleLineEdit> third = window->addControl<SingleLineEdit>("sle_3");
    Ref<SingleLineEdit> first = window->addControl<SingleLineEdit>("sle_1");
    Ref<SingleLineEdit> skipped = window->addControl<SingleLineEdit>("sle_0");
    Ref<SingleLineEdit> second = window->addControl<SingleLineEdit>("sle_2");
    third->setTabOrder(30);
    first->setTabOrder(10);
    skipped->setTabOrder(0);
    second->setTabOrder(20);
    window->open();
    ui_test::settle();
    // The next widget the Tab key stops at (Qt passes by those that take no focus).
    auto nextStop = [](QWidget* w) {
        QWidget* n = w->nextInFocusChain();
        while (n != w && !(n->focusPolicy() & Qt::TabFocus)) n = n->nextInFocusChain();
        return n;
    };
    EXPECT_EQ(nextStop(first->widget()), second->widget());
    EXPECT_EQ(nextStop(second->widget()), third->widget());
    EXPECT_FALSE(skipped->widget()->focusPolicy() & Qt::TabFocus);
    // Changed while open: at once.
    third->setTabOrder(5);
    EXPECT_EQ(nextStop(third->widget()), first->widget());
}

// A composite control's own controls take its place in its holder's order, by their own
// numbers; a composite with 0 takes all it holds out of the Tab key's way, and a number given
// again brings them back. Controls given no number keep their place behind the one made before.
TEST_F(ControlsTest, TabOrderRunsThroughCompositeControlsByTheirOwnNumbers) {
    Ref<SingleLineEdit> last = window->addControl<SingleLineEdit>("sle_last");
    Ref<UserObject> outer = window->addControl<UserObject>("uo_outer");
    Ref<SingleLineEdit> first = window->addControl<SingleLineEdit>("sle_first");
    Ref<SingleLineEdit> unnumbered = window->addControl<SingleLineEdit>("sle_unnumbered");
    Ref<SingleLineEdit> outerB = outer->addControl<SingleLineEdit>("sle_b");
    Ref<UserObject> inner = outer->addControl<UserObject>("uo_inner");
    Ref<SingleLineEdit> outerA = outer->addControl<SingleLineEdit>("sle_a");
    Ref<CommandButton> innerY = inner->addControl<CommandButton>("cb_y");
    Ref<CommandButton> innerX = inner->addControl<CommandButton>("cb_x");
    last->setTabOrder(30);
    outer->setTabOrder(20);
    first->setTabOrder(10);
    outerB->setTabOrder(3);
    inner->setTabOrder(2);
    outerA->setTabOrder(1);
    innerY->setTabOrder(20);
    innerX->setTabOrder(10);
    window->open();
    ui_test::settle();
    auto walk = [&] {
        std::vector<QWidget*> stops;
        QWidget* top = window->widget();
        for (QWidget* w = first->widget(); stops.size() < 12; w = w->nextInFocusChain()) {
            if (top->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(top)) stops.push_back(w);
            if (w->nextInFocusChain() == first->widget()) break;
        }
        return stops;
    };
    const std::vector<QWidget*> all = {first->widget(),  unnumbered->widget(), outerA->widget(), innerX->widget(),
                                       innerY->widget(), outerB->widget(),     last->widget()};
    EXPECT_EQ(walk(), all);
    // Real keys, both ways.
    window->widget()->activateWindow();
    first->setFocus();
    for (size_t i = 1; i <= all.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), all[i % all.size()]) << i;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), last->widget());

    inner->setTabOrder(0);
    EXPECT_EQ(walk(), (std::vector<QWidget*>{first->widget(), unnumbered->widget(), outerA->widget(), outerB->widget(),
                                             last->widget()}));
    EXPECT_EQ(innerX->widget()->focusPolicy() & Qt::TabFocus, 0);
    inner->setTabOrder(5);
    EXPECT_EQ(walk(), (std::vector<QWidget*>{first->widget(), unnumbered->widget(), outerA->widget(), outerB->widget(),
                                             innerX->widget(), innerY->widget(), last->widget()}));
    // A control added to the open window takes its place at once.
    Ref<SingleLineEdit> late = window->addControl<SingleLineEdit>("sle_late");
    late->setTabOrder(15);
    EXPECT_EQ(walk(), (std::vector<QWidget*>{first->widget(), unnumbered->widget(), late->widget(), outerA->widget(),
                                             outerB->widget(), innerX->widget(), innerY->widget(), last->widget()}));
}

TEST_F(ControlsTest, ApplicationLoopRunsPostedEventsAndEndsWithItsLastWindow) {
    App app;
    std::vector<std::string> log;
    Ref<Window> main;
    app.on("open", [&](Args) {
        main = create<Window>("w_main");
        main->on("open", [&](Args) {
            main->post("ue_init");
            return Value();
        });
        main->on("ue_init", [&](Args) {
            log.push_back("ue_init");
            main->post("ue_close");
            return Value();
        });
        main->on("ue_close", [&](Args) {
            log.push_back("ue_close");
            main->close();
            return Value();
        });
        main->open();
        return Value();
    });
    app.on("close", [&](Args) {
        log.push_back("application close");
        return Value();
    });
    EXPECT_EQ(app.exec(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"ue_init", "ue_close", "application close"}));
}

// A key pressed right after a click whose handler posted an event finds that event run: the
// posted event comes before the later input, however the window system batches them.
TEST_F(ControlsTest, InputArrivesAfterTheEventsPostedBeforeIt) {
    Ref<Window> w = create<Window>("w_order");
    bool enabled = false;
    std::vector<bool> seenByKey;
    w->on("ue_enable", [&](Args) {
        enabled = true;
        return Value();
    });
    w->open();
    QWidget* widget = w->widget();
    ASSERT_NE(widget, nullptr);
    struct KeyProbe : QObject {
        std::function<void()> onKey;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) onKey();
            return false;
        }
    } probe;
    probe.onKey = [&] { seenByKey.push_back(enabled); };
    widget->installEventFilter(&probe);
    w->post("ue_enable");
    QTest::keyClick(widget, Qt::Key_F7);  // spontaneous, as the window system delivers it
    widget->removeEventFilter(&probe);
    ASSERT_FALSE(seenByKey.empty());
    EXPECT_TRUE(seenByKey.front()) << "the key overtook the posted event";
    w->close();
    ui_test::settle();
}

}  // namespace

// A disabled static text on the program's grey takes no clicks but its text stays readable: dark
// pixels where the letters are, in the default colour and in one the program sets.
TEST_F(ControlsTest, DisabledStaticTextKeepsItsTextColour) {
    for (long color : {-1L, 128L}) {
        SCOPED_TRACE(color);
        Ref<StaticText> st = window->addControl<StaticText>("st_label");
        st->resize(400, 72);
        st->setText("WWWW");
        setBackgroundColor(*st, 12632256);
        if (color >= 0) setTextColor(*st, color);
        st->setEnabled(false);
        const QImage shot = st->widget()->grab().toImage();
        int dark = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) < 100) ++dark;
        EXPECT_GT(dark, 20);
        destroy(st);
    }
}
