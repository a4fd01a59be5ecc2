// The dialogs' tab orders: each control's number as the dialog's layout gives it, the focus
// chain that follows from them through the composite controls, and the Tab and Shift+Tab keys
// going round it.
#include "dialogs/DialogsFixture.h"
#include "dialogs/TabWalk.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <map>
#include <string>
#include <vector>

#include "authoring/core/pakomo.h"

using namespace pakomo;

namespace {

class TabOrder : public dialogs_test::DialogsFixture {};

// The control that has the focus, dotted through its holders.
std::string focused(runtime::Window& w) { return dialogs_test::controlPath(w, w.widget()->focusWidget()); }

TEST_F(TabOrder, EveryDialogNumbersItsControlsAndTabFollowsTheNumbers) {
    runtime::Ref<runtime::DataWindow> rows;
    runtime::Ref<runtime::Window> caller = dialogs_test::openPreviewCaller(rows);
    caller->open();
    for (const dialogs_test::DialogTabs& d : dialogs_test::dialogTabs()) {
        SCOPED_TRACE(d.className);
        app().g_str_pass.datawindow_base[1] = runtime::Ref<runtime::DataWindow>(rows);
        whenOpen(d.className, [&](runtime::Window& w) {
            for (const auto& [path, number] : d.numbers) {
                runtime::Control* c = dialogs_test::controlAt(w, path);
                ASSERT_NE(c, nullptr) << path;
                EXPECT_EQ(c->tabOrder(), number) << path;
            }
            EXPECT_EQ(dialogs_test::tabStops(w), d.walk);
            // It opens with the focus on its first control by tab order, or where its script puts
            // it: the font chooser with a text in its text.
            const std::string first =
                std::string(d.className) == "w_choose_font_with_text" ? "sle_text" : d.walk.front();
            EXPECT_EQ(focused(w), first) << "the dialog opened with the focus elsewhere";
            // F1 opens the dialog's own section of the help.
            const std::map<std::string, int> topics = {
                {"w_about", 0},        {"w_choose_custom_color", 65},   {"w_get_color", 65}, {"w_choose_font", 66},
                {"w_choose_font_with_text", 66}, {"w_print", 67}, {"w_print_dw", 67}};
            takeHelp();
            QApplication::setActiveWindow(w.widget());
            QTest::keyClick(w.widget()->focusWidget(), Qt::Key_F1);
            const std::vector<runtime::HelpRequest> help = takeHelp();
            ASSERT_EQ(help.size(), 1u) << "F1 opened no help";
            EXPECT_EQ(help[0].topic, topics.at(d.className));
            // The keys go round the chain from wherever the focus is, both ways.
            QApplication::setActiveWindow(w.widget());
            dialogs_test::controlAt(w, d.walk.front())->setFocus();
            std::vector<std::string> forward, back;
            for (size_t i = 0; i < d.walk.size(); ++i) {
                QTest::keyClick(w.widget()->focusWidget(), Qt::Key_Tab);
                forward.push_back(focused(w));
            }
            for (size_t i = 0; i < d.walk.size(); ++i) {
                QTest::keyClick(w.widget()->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
                back.push_back(focused(w));
            }
            std::vector<std::string> expectForward(d.walk.begin() + 1, d.walk.end());
            expectForward.push_back(d.walk.front());
            std::vector<std::string> expectBack(d.walk.rbegin(), d.walk.rend());
            EXPECT_EQ(forward, expectForward);
            EXPECT_EQ(back, expectBack);
            w.close();
        });
        runtime::Ref<runtime::Object> dialog = runtime::createByName(d.className);
        ASSERT_TRUE(dialog);
        dynamic_cast<runtime::Window&>(*dialog).open();
        EXPECT_EQ(pendingActs(), 0);
    }
    caller->close();
}

}  // namespace

