#include "runtime/ui/QtRuntime.h"

#include "runtime/core/Dispatch.h"
#include "runtime/core/EventQueue.h"
#include "runtime/ui/InputOrder.h"
#include "runtime/ui/Services.h"
#include "runtime/ui/SystemLibraries.h"
#include "runtime/ui/WindowManagerBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QTabWidget>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QEvent>
#include <QMetaObject>

namespace runtime {
namespace {

class QtDriver : public EventLoop::Driver {
public:
    // A queued call keeps the order of posts and is processed by nested loops too.
    void schedule() override {
        if (auto* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [] { EventQueue::runPending(); }, Qt::QueuedConnection);
    }
    void run() override {
        quitting_ = false;
        EventQueue::runPending();
        if (!quitting_) QCoreApplication::exec();
    }
    void quit() override {
        quitting_ = true;
        QCoreApplication::quit();
    }
    void reset() override { quitting_ = false; }
    void runModal(const std::function<bool()>& done) override {
        EventQueue::runPending();
        while (!quitting_ && !done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    void yield() override {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        EventQueue::runPending();
    }

private:
    bool quitting_ = false;
};

// An Alt+letter that no access key or shortcut took (those are taken before the key is pressed
// into a widget) types nothing, as on Windows: it would write its letter over a chosen text.
bool isUnownedAltKey(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    const Qt::KeyboardModifiers m = k->modifiers();
    return (m & Qt::AltModifier) && !(m & Qt::ControlModifier) && !k->text().isEmpty() && k->text().at(0).isPrint();
}

// F1 in the open list of a drop-down: the list closes and the key goes to the drop-down, whose
// window answers it with its help, as when the list is closed.
bool helpFromOpenList(QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_F1 || k->modifiers() != Qt::NoModifier) return false;
    QWidget* popup = QApplication::activePopupWidget();
    QComboBox* combo = nullptr;
    for (QWidget* p = popup ? popup->parentWidget() : nullptr; p && !combo; p = p->parentWidget())
        combo = qobject_cast<QComboBox*>(p);
    if (!combo) return false;
    combo->hidePopup();
    QPointer<QComboBox> target(combo);
    deferCall(combo, [target] {
        if (!target) return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    });
    return true;
}

// Ctrl+PgDn and Ctrl+PgUp in a drop-down on a tab page show the next and the previous page, as
// everywhere else on the tab, instead of choosing another entry of the drop-down.
bool pageKeyInDropDown(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    if ((k->key() != Qt::Key_PageDown && k->key() != Qt::Key_PageUp) || k->modifiers() != Qt::ControlModifier)
        return false;
    QWidget* w = static_cast<QWidget*>(watched);
    bool inDropDown = false;
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
        if (qobject_cast<QComboBox*>(p)) inDropDown = true;
        if (auto* tabs = qobject_cast<QTabWidget*>(p); tabs && inDropDown) {
            const int n = tabs->count();
            if (n > 1) tabs->setCurrentIndex((tabs->currentIndex() + (k->key() == Qt::Key_PageDown ? 1 : n - 1)) % n);
            return true;
        }
    }
    return false;
}

// The user's input, in the order it came after the work the program deferred before it, then the
// keys that the runtime answers itself.
class InputFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (InputOrder::instance().filter(watched, e)) return true;
        if (isUnownedAltKey(watched, e)) {
            QApplication::beep();
            return true;
        }
        if (helpFromOpenList(e) || pageKeyInDropDown(watched, e)) return true;
        return QObject::eventFilter(watched, e);
    }
};

InputFilter& inputFilter() {
    static InputFilter f;
    return f;
}

QtDriver& driver() {
    static QtDriver d;
    return d;
}

}  // namespace

void installQtRuntime() {
    EventLoop::setDriver(&driver());
    Pointer::setListener([](PointerShape shape) {
        if (shape == PointerShape::HourGlass) {
            if (!QApplication::overrideCursor()) QApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
            while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        }
    });
    installQtServices();
    registerSystemLibraries();
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(&inputFilter());
    InputOrder::instance().attach(true);
    installWindowManagerBoxes();
    if (EventQueue::pendingCount() > 0) driver().schedule();
}

void uninstallQtRuntime() {
    EventLoop::setDriver(nullptr);
    if (auto* app = QCoreApplication::instance()) app->removeEventFilter(&inputFilter());
    InputOrder::instance().attach(false);
    Pointer::setListener({});
    uninstallQtServices();
}

void processPendingEvents() {
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        bool ran = EventQueue::runPending();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!ran && EventQueue::pendingCount() == 0) break;
    }
}

}  // namespace runtime
