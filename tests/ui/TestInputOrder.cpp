// Keys typed ahead: the runtime's posted events and its deferred toolkit calls have run when a
// later key or click arrives; keys that came in one burst reach, in order, a menu that the work
// opens, the field that the menu's entry focuses, a dialog that the work or a key opens once it
// is active, and the place a button's access key leads to; a click ends the wait for a window.
#include "runtime/core/EventQueue.h"
#include "runtime/core/Object.h"
#include "runtime/ui/InputOrder.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace runtime;

namespace {

class InputOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui_test::application();
        top = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(top.get());
        first = new QLineEdit(top.get());
        second = new QLineEdit(top.get());
        layout->addWidget(first);
        layout->addWidget(second);
        top->show();
        QApplication::setActiveWindow(top.get());
        first->setFocus();
        ui_test::settle();
        service = create<Object>("nv_probe");
    }
    void TearDown() override {
        destroy(service);
        top.reset();
        ui_test::settle();
    }

    // Keys as the window system brings them: to the window that had the keyboard when they were
    // typed, through its shortcuts, not to a widget of the test's choosing.
    void windowKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
        qt_handleKeyEvent(top->windowHandle(), QEvent::KeyPress, key, modifiers, text);
        qt_handleKeyEvent(top->windowHandle(), QEvent::KeyRelease, key, modifiers, text);
    }
    void windowText(const QString& text) {
        for (QChar c : text) windowKey(static_cast<Qt::Key>(c.toUpper().unicode()), {}, QString(c));
    }
    // Lets the loops run until `done`, for a few seconds at most.
    static bool settleUntil(const std::function<bool()>& done) {
        QDeadlineTimer deadline(5000);
        while (!done() && !deadline.hasExpired()) QTest::qWait(10);
        return done();
    }
    // A loop that the test opens ends when the case has seen enough, or fails the case when
    // what it waits for never comes.
    static void endWhenDone(QWidget* window, const std::function<void()>& end) {
        QTimer::singleShot(10000, window, [end] {
            ADD_FAILURE() << "the keys typed ahead never came";
            end();
        });
    }

    std::unique_ptr<QWidget> top;
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
    Ref<Object> service;
};

struct DeferralCase {
    const char* name;
    std::function<void(Object&, bool& done)> defer;
};
void PrintTo(const DeferralCase& c, std::ostream* os) { *os << c.name; }

class DeferredWork : public InputOrderTest, public ::testing::WithParamInterface<DeferralCase> {
protected:
    // Whether the work had run each time the probe saw a key press or a click arrive.
    std::vector<bool> seenWhenInputCame(const std::function<void()>& input) {
        bool done = false;
        std::vector<bool> seen;
        service->on("ue_work", [&done](Args) {
            done = true;
            return Value();
        });
        struct Probe : QObject {
            std::function<void()> onInput;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress) onInput();
                return false;
            }
        } probe;
        probe.onInput = [&] { seen.push_back(done); };
        first->installEventFilter(&probe);
        GetParam().defer(*service, done);
        input();
        ui_test::settle();
        first->removeEventFilter(&probe);
        return seen;
    }
};

TEST_P(DeferredWork, HasRunWhenTheNextKeyArrives) {
    EXPECT_EQ(seenWhenInputCame([this] { windowText("q"); }), std::vector<bool>{true})
        << "the key overtook the work or was lost";
    EXPECT_EQ(first->text(), "q");
}

TEST_P(DeferredWork, HasRunWhenTheNextClickArrives) {
    EXPECT_EQ(seenWhenInputCame([this] { QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, first->geometry().center()); }),
              std::vector<bool>{true})
        << "the click overtook the work";
}

INSTANTIATE_TEST_SUITE_P(
    InputOrder, DeferredWork,
    ::testing::Values(
        DeferralCase{"toolkit_call", [](Object&, bool& done) { deferCall(qApp, [&done] { done = true; }); }},
        // Work that defers more work: the input waits for that too.
        DeferralCase{"call_that_posts", [](Object& s, bool&) { deferCall(qApp, [&s] { s.post("ue_work"); }); }},
        DeferralCase{"post_that_defers_a_call",
                     [](Object& s, bool& done) {
                         s.on("ue_first", [&done](Args) {
                             deferCall(qApp, [&done] { done = true; });
                             return Value();
                         });
                         s.post("ue_first");
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// A context menu opened by deferred work (as Shift+F10 opens one) takes the key meant for it,
// and the keys after it reach the field that the chosen entry's posted event focuses; Shift+Tab
// then goes back, after that work.
TEST_F(InputOrderTest, KeysTypedAheadReachTheMenuThenTheFieldItsEntryFocuses) {
    int added = 0;
    service->on("ue_add", [this, &added](Args) {
        ++added;
        second->setFocus();
        return Value();
    });
    deferCall(first, [this] {
        QMenu menu(top.get());
        QObject::connect(menu.addAction("&Delete"), &QAction::triggered, [] { ADD_FAILURE() << "Delete chosen"; });
        QObject::connect(menu.addAction("&Add"), &QAction::triggered, [this] { service->post("ue_add"); });
        endWhenDone(&menu, [&menu] { menu.close(); });
        menu.exec(top->mapToGlobal(QPoint(10, 10)));
    });
    // A burst, as the window system hands over keys that waited for a busy program.
    windowText("axy");
    windowKey(Qt::Key_Backtab, Qt::ShiftModifier);
    windowText("z");
    ASSERT_TRUE(settleUntil([this] { return !first->text().isEmpty(); }));
    EXPECT_EQ(added, 1);
    EXPECT_EQ(second->text(), "xy");
    EXPECT_EQ(first->text(), "z");
}

// A key let through as it came (nothing waited then) goes on where the window system sent it,
// though its own first step queued work: the Return that picks an entry of a drop-down's open
// list does not go on, once the list has closed, to the window's default button.
TEST_F(InputOrderTest, AKeyLetThroughIsNotSentElsewhereByTheWorkItsFirstStepQueued) {
    auto* list = new QComboBox(top.get());
    list->addItems({"one", "two"});
    top->layout()->addWidget(list);
    int picked = 0, returnsToTheWindow = 0;
    service->on("ue_picked", [&picked](Args) {
        ++picked;
        return Value();
    });
    QObject::connect(list, &QComboBox::activated, [this] { service->post("ue_picked"); });
    struct ReturnProbe : QObject {
        int* count = nullptr;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return) ++*count;
            return false;
        }
    } probe;
    probe.count = &returnsToTheWindow;
    top->installEventFilter(&probe);
    list->setFocus();
    list->showPopup();
    ui_test::settle();
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    qt_handleKeyEvent(popup->windowHandle(), QEvent::KeyPress, Qt::Key_Down, {});
    qt_handleKeyEvent(popup->windowHandle(), QEvent::KeyRelease, Qt::Key_Down, {});
    qt_handleKeyEvent(popup->windowHandle(), QEvent::KeyPress, Qt::Key_Return, {}, "\r");
    qt_handleKeyEvent(top->windowHandle(), QEvent::KeyRelease, Qt::Key_Return, {}, "\r");
    ui_test::settle();
    top->removeEventFilter(&probe);
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(returnsToTheWindow, 0);
}

// A dialog opened by deferred work takes the keys typed after the command once it is active; its
// Escape closes it, and the key after that goes to the window that gets the keyboard back.
TEST_F(InputOrderTest, KeysTypedAheadOfADialogReachItOnceItIsActive) {
    std::string typedInDialog;
    bool closed = false;
    deferCall(first, [this, &typedInDialog, &closed] {
        QDialog dialog(top.get());
        auto* field = new QLineEdit(&dialog);
        (new QVBoxLayout(&dialog))->addWidget(field);
        endWhenDone(&dialog, [&dialog] { dialog.reject(); });
        dialog.exec();
        typedInDialog = field->text().toStdString();
        closed = true;
    });
    windowText("xy");
    windowKey(Qt::Key_Escape);
    windowText("z");
    ASSERT_TRUE(settleUntil([&closed] { return closed; }));
    EXPECT_EQ(typedInDialog, "xy");
    // The window manager gives the keyboard back to the window under the dialog.
    top->activateWindow();
    EXPECT_TRUE(settleUntil([this] { return first->text() == "z"; })) << first->text().toStdString();
}

// A button's access key clicks it at once: the keys after it go where its click leads (here the
// event its click posts moves the focus), not to the field that had the focus.
TEST_F(InputOrderTest, KeysAfterAButtonsAccessKeyGoWhereItsClickLeads) {
    auto* go = new QPushButton("&Go", top.get());
    top->layout()->addWidget(go);
    service->on("ue_go", [this](Args) {
        second->setFocus();
        return Value();
    });
    QObject::connect(go, &QPushButton::clicked, [this] { service->post("ue_go"); });
    ui_test::settle();
    windowKey(Qt::Key_G, Qt::AltModifier);
    windowText("xy");
    ASSERT_TRUE(settleUntil([this] { return !second->text().isEmpty(); }));
    EXPECT_EQ(second->text(), "xy");
    EXPECT_EQ(first->text(), "");
}

// A modal dialog that a key's command opens at once takes the keys typed after that key; a
// shortcut of the window behind it does nothing meanwhile, and once it has closed the next key
// goes back to that window.
TEST_F(InputOrderTest, ADialogAKeyOpensAtOnceTakesTheKeysTypedAfterIt) {
    std::string typedInDialog;
    bool closed = false;
    int savedBehind = 0;
    auto* open = new QAction(top.get());
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    top->addAction(open);
    auto* save = new QAction(top.get());
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    top->addAction(save);
    QObject::connect(save, &QAction::triggered, [&savedBehind] { ++savedBehind; });
    QObject::connect(open, &QAction::triggered, [this, &typedInDialog, &closed] {
        QDialog dialog(top.get());
        auto* field = new QLineEdit(&dialog);
        (new QVBoxLayout(&dialog))->addWidget(field);
        endWhenDone(&dialog, [&dialog] { dialog.reject(); });
        dialog.exec();
        typedInDialog = field->text().toStdString();
        closed = true;
    });
    windowKey(Qt::Key_D, Qt::ControlModifier);
    windowText("x");
    windowKey(Qt::Key_S, Qt::ControlModifier);
    windowText("y");
    windowKey(Qt::Key_Escape);
    windowText("z");
    ASSERT_TRUE(settleUntil([&closed] { return closed; }));
    EXPECT_EQ(typedInDialog, "xy");
    EXPECT_EQ(savedBehind, 0);
    top->activateWindow();
    EXPECT_TRUE(settleUntil([this] { return first->text() == "z"; })) << first->text().toStdString();
}

// A window that opened is waited for until the window manager activates it, but not once the user
// has clicked elsewhere: keys after the click go at once to the window clicked.
TEST_F(InputOrderTest, AClickElsewhereEndsTheWaitForAWindowThatOpened) {
    QWidget other;
    other.show();
    ui_test::settle();
    QApplication::setActiveWindow(top.get());  // the user is back in the first window
    first->setFocus();
    ui_test::settle();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, first->geometry().center());
    deferCall(qApp, [] {});
    windowText("q");
    ui_test::settle();
    EXPECT_EQ(first->text(), "q");
}

// A part of the active window brought forward (a sheet of the frame) is active with it: the keys
// after it go at once, not once a wait for an activation that never comes is over.
TEST_F(InputOrderTest, KeysAfterAPartOfTheActiveWindowIsBroughtForwardWaitForNothing) {
    InputOrder::instance().awaitActivation(second);
    windowText("q");
    ui_test::settle();
    EXPECT_EQ(first->text(), "q");
}

// Keys typed before a click, while the window they opened is not active yet, reach that window as
// they would have once it was; the click then goes where it was made, and the keys after it stay
// in the window clicked though the window manager activates the other one late.
TEST_F(InputOrderTest, KeysBeforeAClickReachTheWindowTheyOpenedAndTheKeysAfterItTheWindowClicked) {
    QWidget other;
    auto* inOther = new QLineEdit(&other);
    (new QVBoxLayout(&other))->addWidget(inOther);
    auto* open = new QAction(top.get());
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    top->addAction(open);
    QObject::connect(open, &QAction::triggered, [&other] { other.show(); });
    // All at once, as the window system hands them to a program that was busy: the click comes
    // before the window manager has activated the window.
    windowKey(Qt::Key_H, Qt::ControlModifier);
    windowText("ab");
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, second->geometry().center());
    ui_test::settle();
    EXPECT_EQ(inOther->text(), "ab");
    EXPECT_EQ(first->text(), "");
    EXPECT_TRUE(settleUntil([this] { return QApplication::activeWindow() == top.get(); }));
    // The window manager activates the window that opened only now.
    other.activateWindow();
    ui_test::settle();
    windowText("cd");
    EXPECT_TRUE(settleUntil([this] { return !second->text().isEmpty(); }));
    EXPECT_EQ(second->text(), "cd");
    EXPECT_EQ(inOther->text(), "ab");
}

}  // namespace
