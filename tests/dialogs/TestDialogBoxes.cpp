// The modal dialogs of the framework keep to the boxes they switch off: no control menu, no
// minimise or maximise box, a fixed size; and a close by the window manager (which may show a
// close box all the same) counts as Cancel, whatever a dialog before it answered.
#include "dialogs/DialogsFixture.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <functional>
#include <string>

#include "runtime/data/DataLayout.h"
#include "runtime/ui/DataWindow.h"
#include "standard/nv_dialogs.h"
#include "standard/w_a.h"

using namespace pakomo;

namespace {

struct DialogCase {
    const char* className;
    std::function<void()> open;  // opens it as its callers do; returns when it has closed
};

// A window with a data window, which the print dialogs print.
class w_printing_caller : public w_a {
public:
    w_printing_caller() : w_a("w_printing_caller") {
        dw_1 = addControl<runtime::DataWindow>("dw_1");
        dw_1->setDataObject("d_test_boxes");
        dw_1->store().insertRow(0);
    }
    runtime::Ref<runtime::DataWindow> dw_1;
};

void openByName(const char* className) { runtime::createByName(className).as<runtime::Window>()->open(); }

class DialogBoxes : public dialogs_test::DialogsFixture, public ::testing::WithParamInterface<DialogCase> {
protected:
    void SetUp() override {
        DialogsFixture::SetUp();
        runtime::DataLayout l;
        l.name = "d_test_boxes";
        runtime::ColumnLayout c;
        c.name = "line";
        c.type = "char(40)";
        l.columns.push_back(c);
        runtime::registerLayout(l);
        caller = runtime::create<w_printing_caller>();
        caller->open();
        application().g_str_pass.datawindow_base[1] = caller->dw_1;
    }
    void TearDown() override {
        runtime::destroy(caller);
        DialogsFixture::TearDown();
    }
    runtime::Ref<w_printing_caller> caller;
};

TEST_P(DialogBoxes, HasNoBoxesItSwitchesOffAndAWindowManagerCloseIsCancel) {
    const DialogCase& c = GetParam();
    bool cancelled = false;
    whenOpen(c.className, [&](runtime::Window& w) {
        const Qt::WindowFlags flags = w.widget()->windowFlags();
        for (Qt::WindowType box : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                   Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
            EXPECT_FALSE(flags.testFlag(box)) << box;
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)) << "the window manager is told which boxes";
        EXPECT_EQ(w.widget()->minimumSize(), w.widget()->maximumSize()) << "a dialog is not resizable";
        EXPECT_FALSE(w.controlMenu() || w.minimizeBox() || w.maximizeBox());
        w.extend("ue_cancel", [&](runtime::Args) { return cancelled = true, runtime::Value(); });
        // As a window manager closes it: its close event.
        w.widget()->close();
    });
    application().g_str_pass.button_clicked = 1;  // an earlier dialog's OK
    c.open();
    EXPECT_TRUE(cancelled) << "ue_cancel did not run";
    EXPECT_EQ(application().g_str_pass.button_clicked, 2);
    for (runtime::Window* w : runtime::Window::openWindows())
        EXPECT_NE(w->className(), c.className) << "still open";
}

INSTANTIATE_TEST_SUITE_P(
    Framework, DialogBoxes,
    ::testing::Values(DialogCase{"w_about", [] { openByName("w_about"); }},
                      DialogCase{"w_choose_custom_color", [] { nv_dialogs().fnv_get_custom_color(); }},
                      DialogCase{"w_get_color", [] { nv_dialogs().fnv_get_color(); }},
                      DialogCase{"w_choose_font", [] { nv_dialogs().fnv_get_font(); }},
                      DialogCase{"w_choose_font_with_text", [] { nv_dialogs().fnv_get_font_with_text(); }},
                      DialogCase{"w_print", [] { openByName("w_print"); }},
                      DialogCase{"w_print_dw", [] { openByName("w_print_dw"); }}),
    [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.className); });

// A minimise the window manager offers though the dialog has no box for it is undone.
TEST_F(DialogBoxes, AMinimiseWithoutAMinimiseBoxIsUndone) {
    bool restored = false;
    whenOpen("w_about", [&](runtime::Window& w) {
        w.widget()->showMinimized();
        for (int i = 0; i < 50 && w.widget()->isMinimized(); ++i) core_test::settle();
        restored = !w.widget()->isMinimized() && w.widget()->isVisible();
        w.close();
    });
    openByName("w_about");
    EXPECT_TRUE(restored);
}

}  // namespace
