// Buttons, the dialog ancestor, the About box and the wait window: the bound-event dispatch
// (queued, exact names), status-bar help of buttons, Enter and Esc in a dialog, the About box's
// version line, and the wait window over a disabled frame. Screenshots go to the artefacts.
#include "framework/FrameworkFixture.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <vector>

#include "authoring/core/nv_a.h"
#include "runtime/core/Dispatch.h"
#include "runtime/services/System.h"
#include "runtime/ui/Controls.h"
#include "standard/u_cb_a.h"
#include "standard/uo_a.h"
#include "runtime/ui/Colors.h"
#include "standard/w_about.h"
#include "standard/w_mdi.h"
#include "standard/w_moment_aub.h"
#include "standard/w_ok_cancel.h"
#include "support/TestEnvironment.h"

using namespace pakomo;
using runtime::Args;
using runtime::Ref;
using runtime::Value;

namespace {

class Dialogs : public framework_test::FrameworkFixture {
protected:
    // Creates and opens the MDI frame and settles its queued events. Micro help and the wait
    // window's disabling act on this frame.
    Ref<w_mdi> openFrame() {
        Ref<w_mdi> frame = runtime::create<w_mdi>();
        frame->open();
        core_test::settle();
        return frame;
    }
};

// A window that logs the five events a button can raise.
class w_logging : public w_a {
public:
    // Logs the name of each of the five events a button can raise, in the order they arrive.
    w_logging() : w_a("w_logging") {
        for (const char* e : {"ue_ok", "ue_cancel", "ue_close", "ue_print", "ue_help"})
            on(e, [this, e](Args) {
                log.push_back(e);
                return Value();
            });
    }
    std::vector<std::string> log;
};

// bound is the event name set on the button; raised is the log expected after one click.
struct BindCase {
    std::string bound;
    std::vector<std::string> raised;
};

class ButtonDispatch : public Dialogs, public ::testing::WithParamInterface<BindCase> {};

TEST_P(ButtonDispatch, AClickQueuesTheBoundEventOnTheWindowHoldingTheButton) {
    Ref<w_logging> w = runtime::create<w_logging>();
    // Inside a composite control: the button still works for the window.
    Ref<uo_a> uo = w->addControl<uo_a>("uo_1");
    Ref<u_cb_a> cb = uo->addControl<u_cb_a>("cb_1");
    w->open();
    ASSERT_EQ(cb->fu_get_parent_window().get(), w.get());
    // Binds the button to the case's event name on its parent window, which is found through the
    // composite control.
    cb->fu_set_event(GetParam().bound);
    cb->trigger("clicked");
    EXPECT_TRUE(w->log.empty()) << "raised queued, after the click";
    core_test::settle();
    EXPECT_EQ(w->log, GetParam().raised);
    // getfocus records the button as the window's focus.
    cb->trigger("getfocus");
    EXPECT_EQ(w->ipo_focus.get(), cb.get());
}

// Only the exact lower-case names of the five events are raised. "UE_OK", the unknown "ue_save"
// and the empty name raise nothing.
INSTANTIATE_TEST_SUITE_P(Framework, ButtonDispatch,
                         ::testing::Values(BindCase{"ue_ok", {"ue_ok"}}, BindCase{"ue_cancel", {"ue_cancel"}},
                                           BindCase{"ue_close", {"ue_close"}}, BindCase{"ue_print", {"ue_print"}},
                                           BindCase{"ue_help", {"ue_help"}}, BindCase{"UE_OK", {}},
                                           BindCase{"ue_save", {}}, BindCase{"", {}}));

TEST_F(Dialogs, ButtonsWriteTheirOwnHelpLineOrNone) {
    Ref<w_mdi> frame = openFrame();
    Ref<w_a> w = runtime::create<w_a>();
    Ref<u_cb_ok> ok = w->addControl<u_cb_ok>("cb_ok");
    Ref<u_cb_cancel> cancel = w->addControl<u_cb_cancel>("cb_cancel");
    Ref<u_cb_help> help = w->addControl<u_cb_help>("cb_help");
    Ref<u_cb_close> close = w->addControl<u_cb_close>("cb_close");
    Ref<u_cb_a> plain = w->addControl<u_cb_a>("cb_plain");
    w->open();
    struct Row {
        runtime::Control* button;
        const char* expected;
    } rows[] = {{ok.get(), "Before"},        {cancel.get(), "Before"}, {help.get(), "Show help"},
                {close.get(), "Close this window"}, {plain.get(), ""}};
    // Micro help is reset to "Before" for each button. OK and Cancel leave it as it is, Help and
    // Close write their own line, and the plain button writes an empty one.
    for (const Row& r : rows) {
        frame->setMicroHelp("Before");
        // A real mouse move over the button.
        QTest::mouseMove(r.button->widget(), QPoint(5, 5));
        r.button->trigger("mousemove", {0, 5, 5});
        EXPECT_EQ(frame->microHelp(), r.expected) << r.button->name();
    }
    EXPECT_EQ(ok->fu_get_event(), "ue_ok");
    EXPECT_EQ(ok->text(), "&Ok");
    EXPECT_EQ(cancel->text(), "&Cancel");
    // With micro help switched off, the Help button leaves the frame's line as it was.
    help->fu_set_microhelp(false);
    frame->setMicroHelp("Kept");
    help->trigger("mousemove", {0, 5, 5});
    EXPECT_EQ(frame->microHelp(), "Kept");
}

// A dialog with one field that it checks.
class w_name_dialog : public w_ok_cancel {
public:
    // The ue_ok extension stores the typed name in slot 1 of the parameter record's strings.
    w_name_dialog() : w_ok_cancel("w_name_dialog") {
        sle_name = addControl<runtime::SingleLineEdit>("sle_name");
        sle_name->move(100, 100);
        sle_name->resize(1200, 89);
        extend("ue_ok", [this](Args) {
            app().g_str_pass.string[1] = sle_name->text();
            return Value();
        });
    }
    // The result goes through fw_set_validation_result: the dialog is valid only when the name is
    // not empty.
    bool fw_validate() override { return fw_set_validation_result(!sle_name->text().empty()); }
    Ref<runtime::SingleLineEdit> sle_name;
};

// button_clicked is the value expected in the parameter record: 1 for OK and 2 for Cancel in these
// cases. stays_open is whether the dialog still exists after the key.
struct KeyCase {
    const char* name;
    Qt::Key key;
    const char* typed;
    int button_clicked;
    bool stays_open;
};

class DialogKeys : public Dialogs, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DialogKeys, EnterConfirmsWithValidationAndEscCancels) {
    const KeyCase& c = GetParam();
    // Both fields are reset so that a value left by an earlier test cannot satisfy the checks.
    application().g_str_pass.button_clicked = 0;
    application().g_str_pass.string[1] = "untouched";
    Ref<w_name_dialog> dialog = runtime::create<w_name_dialog>();
    bool stayed = false;
    // A zero timer runs inside the modal loop that open starts. It types, presses the key, records
    // whether the dialog survived, and cancels a surviving dialog so that open can return.
    QTimer::singleShot(0, [&] {
        w_name_dialog* d = dialog.get();
        ASSERT_TRUE(d);
        d->sle_name->setText(c.typed);
        d->sle_name->setFocus();
        if (std::string(c.name) == "enter") saveScreenshot(d->widget(), "w_ok_cancel_dialog");
        QTest::keyClick(d->widget(), c.key);
        core_test::settle();
        stayed = dialog.isValid();
        if (dialog) dialog->trigger("ue_cancel");
    });
    dialog->open();  // modal: returns once closed
    EXPECT_FALSE(dialog.isValid());
    EXPECT_EQ(stayed, c.stays_open);
    EXPECT_EQ(application().g_str_pass.button_clicked, c.button_clicked);
    if (c.button_clicked == 1) {
        EXPECT_EQ(application().g_str_pass.string.get(1), c.typed);
    }
}

// Enter with text closes the dialog with 1 and stores the text. Enter with an empty name fails
// validation and stays open until the cancel gives 2. Esc gives 2.
INSTANTIATE_TEST_SUITE_P(Framework, DialogKeys,
                         ::testing::Values(KeyCase{"enter", Qt::Key_Return, "Setup", 1, false},
                                           KeyCase{"enter_invalid_then_cancel", Qt::Key_Return, "", 2, true},
                                           KeyCase{"escape", Qt::Key_Escape, "Setup", 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AboutCase {
    const char* language;
    const char* version;
};

class AboutBox : public Dialogs, public ::testing::WithParamInterface<AboutCase> {};

TEST_P(AboutBox, ShowsNameVersionLineAndOneButton) {
    s_pass& pass = application().g_str_pass;
    pass.app_name = "Pakomo";
    pass.major_version = "1";
    pass.minor_version = "0e";
    pass.language = GetParam().language;
    // A 32-pixel icon of our own, shown at its own size.
    QImage icon(32, 32, QImage::Format_RGB32);
    icon.fill(QColor(128, 0, 0));
    std::string iconFile = (testing_support::processFolder() / "icon.bmp").string();
    ASSERT_TRUE(icon.save(QString::fromStdString(iconFile)));
    pass.icon_bmp = iconFile;
    pass.button_clicked = 0;
    Ref<w_about> about = runtime::createByName("w_about").as<w_about>();
    ASSERT_TRUE(about);
    std::string version, name;
    bool cancelVisible = true;
    // The checks run inside the modal loop, while the About box is open.
    QTimer::singleShot(0, [&] {
        w_about* a = about.get();
        ASSERT_TRUE(a);
        version = a->st_version->text();
        name = a->st_appname->text();
        cancelVisible = a->cb_2->visible();
        EXPECT_EQ(a->title(), "About...");
        // The frame stands round the whole contact block, which has the button face behind it.
        const QRect frame = a->gb_1->widget()->geometry(), block = a->uo_1->widget()->geometry();
        EXPECT_TRUE(frame.contains(block)) << "the frame cuts the contact block";
        EXPECT_GT(frame.bottom(), block.bottom());
        // No control stands on another, but for the frame round what it frames, which stands
        // behind every control.
        QWidget* client = a->clientWidget();
        std::vector<QWidget*> shown;
        // Collects the client area's direct children that are visible within it, in the order the
        // children list gives them.
        for (QObject* o : client->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisibleTo(client)) shown.push_back(w);
        for (QWidget* w : shown) {
            for (QWidget* other : shown) {
                // Comparing pointers visits each unordered pair once. Only overlapping pairs
                // count, and they pass only when the frame gb_1 contains the other control.
                if (w >= other || !w->geometry().intersects(other->geometry())) continue;
                EXPECT_TRUE((w == a->gb_1->widget() && frame.contains(other->geometry())) ||
                            (other == a->gb_1->widget() && frame.contains(w->geometry())))
                    << w->objectName().toStdString() << " and " << other->objectName().toStdString();
            }
        }
        EXPECT_EQ(shown.front(), a->gb_1->widget()) << "the frame is drawn over the controls made before it";
        EXPECT_TRUE(a->uo_1->widget()->autoFillBackground());
        EXPECT_EQ(a->uo_1->widget()->palette().color(QPalette::Window),
                  runtime::toQColor(runtime::systemcolor::ButtonFace));
        // English closes the box with its first button, giving 1. Otherwise Escape closes it,
        // giving 2.
        if (std::string(GetParam().language) == "english") {
            saveScreenshot(a->widget(), "w_about");
            a->cb_1->click();
        } else {
            // Escape closes it though its Cancel is hidden.
            QTest::keyClick(a->widget(), Qt::Key_Escape);
        }
    });
    about->open();
    EXPECT_EQ(version, GetParam().version);
    EXPECT_EQ(name, "Pakomo");
    EXPECT_FALSE(cancelVisible);
    EXPECT_EQ(pass.button_clicked, std::string(GetParam().language) == "english" ? 1 : 2);
}

// The version line is major "1", a dot and minor "0e", then two spaces and the language when one
// is set.
INSTANTIATE_TEST_SUITE_P(Framework, AboutBox,
                         ::testing::Values(AboutCase{"english", "1.0e  english"}, AboutCase{"", "1.0e"}));

TEST_F(Dialogs, WaitWindowIsCentredOverADisabledFrameAndReenablesItWhenItCloses) {
    application().g_env.screenWidth = 1024;
    application().g_env.screenHeight = 768;
    Ref<w_mdi> frame = openFrame();
    frame->setEnabled(false);  // disabled before: closing the wait window enables it all the same
    int hourglasses = runtime::Pointer::hourglassCount();
    // Creating the wait window by class name opens it without a frame reference in this test.
    Ref<runtime::Window> wait = runtime::createByName("w_moment_aub").as<runtime::Window>();
    wait->open();
    EXPECT_EQ(wait->x(), 1666);
    EXPECT_EQ(wait->y(), static_cast<int>((runtime::pixelsToUnitsY(768) - 273) * 0.5));
    EXPECT_FALSE(frame->enabled());
    // Opening the wait window shows the hourglass and leaves the frame disabled.
    EXPECT_GT(runtime::Pointer::hourglassCount(), hourglasses);
    // The panel framed inside the borderless window.
    auto* panel = dynamic_cast<runtime::Control*>(wait->findControl("uo_1"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->border(), runtime::Border::Box);
    EXPECT_GT(qobject_cast<QFrame*>(panel->widget())->frameWidth(), 0);
    EXPECT_TRUE(wait->widget()->windowFlags().testFlag(Qt::FramelessWindowHint));
    saveScreenshot(wait->widget(), "w_moment_aub");
    // Closing enables the frame even though it was disabled before the wait window opened.
    wait->close();
    EXPECT_TRUE(frame->enabled());
}

TEST_F(Dialogs, NestedWaitsShowOneWindowAndTheFrameStaysDisabledUntilTheLastRelease) {
    Ref<w_mdi> frame = openFrame();
    Ref<nv_a> service = runtime::create<nv_a>();
    // Two nested waits open a single w_moment_aub, counted among the open windows by class name.
    // Each fnv_clear_wait releases one wait, and the frame comes back only with the second.
    service->fnv_set_wait();
    service->fnv_set_wait();
    int waits = 0;
    for (runtime::Window* w : runtime::Window::openWindows()) waits += w->className() == "w_moment_aub";
    EXPECT_EQ(waits, 1);
    service->fnv_clear_wait();
    EXPECT_FALSE(frame->enabled());
    service->fnv_clear_wait();
    EXPECT_TRUE(frame->enabled());
    runtime::destroy(service);
}

TEST_F(Dialogs, WaitWindowWithoutFrameDoesNothingToIt) {
    // With no frame open, opening and closing the wait window must record no error in the
    // application's error count.
    Ref<runtime::Window> wait = runtime::createByName("w_moment_aub").as<runtime::Window>();
    wait->open();
    wait->close();
    EXPECT_EQ(application().errorCount(), 0);
}

}  // namespace
