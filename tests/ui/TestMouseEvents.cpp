// The mouse as the user moves and clicks it: one event on the one object under the pointer (not
// again on what holds it, nor twice from a control's inner widgets), no menu of the toolkit's
// where a script answers the right button, a right click on a data window's field being edited
// raised as the data window's, and that field in its cell's colours.
#include "runtime/ui/Controls.h"
#include "runtime/ui/DataWindow.h"
#include "runtime/ui/Window.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <map>
#include <memory>
#include <set>
#include <string>

using namespace runtime;

namespace {

// The mouse at a point of a widget, as the window system reports it: to the widget's window,
// which hands it to the widget under the point (and a right press on to its context menu).
void move(QWidget* w, QPoint at) { QTest::mouseMove(w->window()->windowHandle(), w->mapTo(w->window(), at)); }
void rightClick(QWidget* w, QPoint at) {
    QWindow* window = w->window()->windowHandle();
    const QPoint there = w->mapTo(w->window(), at);
    QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, there);
    QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, there);
}

// Counts the popup menus that show meanwhile, and closes each.
class PopupCounter : public QObject {
public:
    PopupCounter() { qApp->installEventFilter(this); }
    ~PopupCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(o);
        if (e->type() == QEvent::Show && w && w->windowType() == Qt::Popup) {
            ++count;
            QPointer<QWidget> popup(w);
            QTimer::singleShot(0, [popup] {
                if (popup) popup->close();
            });
        }
        return false;
    }
    int count = 0;
};

class MouseEvents : public ::testing::Test {
protected:
    void SetUp() override {
        ui_test::application();
        window = create<Window>("w_mouse");
        window->resize(3000, 1600);
    }
    void TearDown() override {
        if (window) window->close();
        ui_test::settle();
    }
    // Every mousemove and rbuttondown of the object, counted under its name.
    void listen(VisualObject& o, const std::string& name) {
        for (const char* e : {"mousemove", "rbuttondown"}) {
            const std::string key = name + " " + e;
            o.on(e, [this, key](Args) {
                heard.insert(key);
                ++counts[key];
                return Value();
            });
        }
    }
    Ref<Window> window;
    std::set<std::string> heard;
    std::map<std::string, int> counts;
};

TEST_F(MouseEvents, EachMoveAndRightPressReachesTheOneObjectUnderThePointerOnce) {
    Ref<CommandButton> cb = window->addControl<CommandButton>("cb_1");
    cb->move(0, 0);
    cb->resize(457, 100);
    Ref<MultiLineEdit> mle = window->addControl<MultiLineEdit>("mle_1");
    mle->move(0, 200);
    mle->resize(914, 400);
    Ref<RichTextEdit> rte = window->addControl<RichTextEdit>("rte_1");
    rte->move(0, 700);
    rte->resize(914, 400);
    Ref<CommandButton> off = window->addControl<CommandButton>("cb_off");
    off->move(500, 0);
    off->resize(457, 100);
    off->setEnabled(false);
    Ref<StaticText> st = window->addControl<StaticText>("st_1");
    st->move(0, 1200);
    st->resize(914, 96);
    st->setText("A label");
    Ref<GroupBox> gb = window->addControl<GroupBox>("gb_1");
    gb->move(1000, 900);
    gb->resize(900, 600);
    Ref<UserObject> uo = window->addControl<UserObject>("uo_1");
    uo->move(1000, 0);
    uo->resize(1371, 800);
    Ref<CommandButton> inner = uo->addControl<CommandButton>("cb_inner");
    inner->move(0, 0);
    inner->resize(457, 100);
    Ref<DataWindow> dw = window->addControl<DataWindow>("dw_1");
    dw->move(2100, 0);
    dw->resize(800, 800);
    listen(*window, "window");
    listen(*cb, "cb_1");
    listen(*mle, "mle_1");
    listen(*rte, "rte_1");
    listen(*off, "cb_off");
    listen(*st, "st_1");
    listen(*uo, "uo_1");
    listen(*inner, "cb_inner");
    window->open();
    ui_test::settle();
    QWidget* client = window->clientWidget();
    auto viewport = [](TextControl& c) { return c.widget()->findChild<QWidget*>("qt_scrollarea_viewport"); };
    struct Step {
        const char* what;
        QWidget* widget;
        QPoint at;
        bool right;
        std::set<std::string> expected;
    } steps[] = {
        {"a move over a button is the button's alone", cb->widget(), {10, 10}, false, {"cb_1 mousemove"}},
        {"a move over the free part is the window's", client, {300, 320}, false, {"window mousemove"}},
        {"a move over a disabled button is the window's", off->widget(), {10, 10}, false, {"window mousemove"}},
        {"a right press on a disabled button is nobody's", off->widget(), {10, 10}, true, {}},
        {"a move over a static text reaches its window too", st->widget(), {5, 5}, false,
         {"st_1 mousemove", "window mousemove"}},
        {"a group box is no obstacle", gb->widget(), {100, 100}, false, {"window mousemove"}},
        {"a move over a composite's free part is the composite's", uo->widget(), {200, 150}, false,
         {"uo_1 mousemove"}},
        {"a move over a composite's button is the button's", inner->widget(), {10, 10}, false,
         {"cb_inner mousemove"}},
        {"a move over a data window is none of the window's", dw->widget(),
         {50, 50}, false, {}},
        {"a move over a multi-line edit is the edit's once", viewport(*mle), {20, 20}, false, {"mle_1 mousemove"}},
        {"a right press in a multi-line edit is one rbuttondown", viewport(*mle), {20, 20}, true,
         {"mle_1 rbuttondown"}},
        {"a right press in a rich-text edit is one rbuttondown", viewport(*rte), {20, 20}, true,
         {"rte_1 rbuttondown"}},
    };
    PopupCounter popups;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_NE(s.widget, nullptr);
        heard.clear();
        counts.clear();
        move(s.widget, s.at);
        if (s.right) {
            ui_test::settle();
            heard.clear();
            counts.clear();
            rightClick(s.widget, s.at);
        }
        ui_test::settle();
        EXPECT_EQ(heard, s.expected);
        for (const auto& [event, n] : counts) EXPECT_EQ(n, 1) << event;
    }
    // The edits answer the right button themselves: the toolkit showed no menu of its own.
    EXPECT_EQ(popups.count, 0);
}

TEST_F(MouseEvents, AnEditWithoutRightButtonScriptKeepsTheToolkitsMenu) {
    Ref<SingleLineEdit> sle = window->addControl<SingleLineEdit>("sle_1");
    sle->move(0, 0);
    sle->resize(914, 96);
    window->open();
    ui_test::settle();
    PopupCounter popups;
    rightClick(sle->widget(), {10, 10});
    ui_test::settle();
    EXPECT_EQ(popups.count, 1);
}

DataLayout fieldLayout() {
    DataLayout l;
    l.name = "d_mouse_fields";
    ColumnLayout name;
    name.name = "name";
    name.type = "char(20)";
    name.updatable = true;
    name.editStyle = "edit";
    name.attributes["width"] = "900";
    name.attributes["background.color"] = "0\tif (name = 'yellow', 65535, 16777215)";
    name.attributes["color"] = "0\tif (name = 'yellow', 255, 0)";
    l.columns = {name};
    return l;
}

// The field being typed in is the data window's: a right click there raises its rbuttondown with
// the cell's row and column, the text and its selection kept for Cut and Copy, and no menu of the
// field's own comes; the field shows the cell's colours.
TEST_F(MouseEvents, ARightClickOnTheFieldBeingEditedIsTheDataWindows) {
    registerLayout(fieldLayout());
    Ref<DataWindow> dw = window->addControl<DataWindow>("dw_1");
    dw->resize(2800, 1400);
    dw->setDataObject("d_mouse_fields");
    window->open();
    dw->store().insertRow(0);
    dw->store().insertRow(0);
    dw->store().setItem(2, "name", Value("yellow"));
    dw->setRow(2);
    dw->setColumn("name");
    dw->focusField();
    ui_test::settle();
    auto* field = dw->widget()->findChild<QLineEdit*>("editfield");
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isVisible());
    EXPECT_EQ(field->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_EQ(field->palette().color(QPalette::Text), QColor(255, 0, 0));
    field->setText("typed");
    field->setSelection(0, 3);
    std::vector<std::pair<long, std::string>> clicks;
    dw->on("rbuttondown", [&](Args a) {
        clicks.emplace_back(a[2].toInt(), dw->clickedObject().name);
        return Value();
    });
    PopupCounter popups;
    rightClick(field, {10, 5});
    ui_test::settle();
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], (std::pair<long, std::string>{2, "name"}));
    EXPECT_EQ(popups.count, 0);
    EXPECT_EQ(dw->getText(), "typed");
    EXPECT_EQ(dw->selectedText(), "typ");
    EXPECT_EQ(dw->acceptText(), 1);
    // Another name: the plain colours.
    dw->setRow(1);
    ui_test::settle();
    EXPECT_EQ(field->palette().color(QPalette::Base), QColor(255, 255, 255));
    EXPECT_EQ(field->palette().color(QPalette::Text), QColor(0, 0, 0));
}

}  // namespace
