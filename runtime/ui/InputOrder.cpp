#include "runtime/ui/InputOrder.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QShortcutEvent>
#include <QTimer>
#include <QWindow>

#include "runtime/core/EventQueue.h"
#include "runtime/ui/X11KeyDelivery.h"

namespace runtime {
namespace {

bool isKey(const QEvent* e) { return e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease; }

bool isKeyboardMenu(const QEvent* e) {
    return e->type() == QEvent::ContextMenu &&
           static_cast<const QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard;
}

// A window of its own that takes the keyboard when it shows (not a menu, a tip, the wait window or
// one shown minimised).
bool takesKeyboard(const QWidget* w) {
    if (!w->isWindow() || w->testAttribute(Qt::WA_ShowWithoutActivating) ||
        (w->windowFlags() & Qt::WindowDoesNotAcceptFocus) || w->isMinimized())
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

// The window a shortcut's receiver acts in: a menu's is the one its menu bar or owner lies on.
QWidget* windowOf(QObject* receiver) {
    QWidget* w = nullptr;
    if (receiver->isWidgetType()) {
        w = static_cast<QWidget*>(receiver);
    } else if (auto* a = qobject_cast<QAction*>(receiver)) {
        for (QObject* o : a->associatedObjects())
            if (o->isWidgetType()) {
                w = static_cast<QWidget*>(o);
                break;
            }
    }
    for (QObject* p = receiver->parent(); !w && p; p = p->parent())
        if (p->isWidgetType()) w = static_cast<QWidget*>(p);
    if (!w) return nullptr;
    w = w->window();
    while (w->windowType() == Qt::Popup && w != QApplication::activePopupWidget() && w->parentWidget())
        w = w->parentWidget()->window();
    return w;
}

// Whether a modal window other than `w`, and other than one `w` lies on, holds the keyboard.
bool behindModal(QWidget* w) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !w || w->windowType() == Qt::Popup) return false;
    for (QWidget* p = w; p; p = p->parentWidget())
        if (p == modal) return false;
    return true;
}

// A button's access key clicks it at once, as on Windows; the toolkit's animated click would let
// the keys typed after it reach the focus first.
bool clickedAtOnce(QObject* watched, QEvent* e) {
    auto* b = qobject_cast<QAbstractButton*>(watched);
    const auto* s = static_cast<QShortcutEvent*>(e);
    if (!b || s->isAmbiguous() || b->shortcut().isEmpty() || s->key() != b->shortcut()) return false;
    if (!b->isEnabled()) return true;
    if (b->isCheckable() && (b->focusPolicy() & Qt::ClickFocus)) b->setFocus(Qt::ShortcutFocusReason);
    b->click();
    return true;
}

// Where the window system would deliver a key now: an open popup, a widget that grabbed the
// keyboard, the focus widget, the active window; never a window that a modal one blocks.
QWidget* keyboardTarget() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup->focusWidget() ? popup->focusWidget() : popup;
    QWidget* target = QWidget::keyboardGrabber();
    if (!target) target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    if (QWidget* modal = QApplication::activeModalWidget(); modal && (!target || behindModal(target->window())))
        target = modal->focusWidget() ? modal->focusWidget() : modal;
    return target;
}

}  // namespace

void deferCall(QObject* context, std::function<void()> fn) {
    QPointer<QObject> guard(context);
    EventQueue::postCall([guard, fn = std::move(fn)] {
        if (guard) fn();
    });
}

InputOrder& InputOrder::instance() {
    static InputOrder order;
    return order;
}

bool InputOrder::workPending() { return EventQueue::pendingCount() > 0; }

bool InputOrder::flush() { return EventQueue::runPending(); }

void InputOrder::attach(bool on) {
    QObject::disconnect(idle_);
    QObject::disconnect(activated_);
    delete waitOver_;
    waitOver_ = nullptr;
    held_.clear();
    endWait();
    X11KeyDelivery::instance().attach(on);
    if (!on) return;
    waitOver_ = new QTimer(this);
    waitOver_->setSingleShot(true);
    QObject::connect(waitOver_, &QTimer::timeout, this, [this] { postDrain(); });
    // Drained from the loop's queue, not from inside its wait: what the keys then do is sent to
    // the window system before the loop waits again.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        idle_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (!held_.empty() && !awaitingWindow()) postDrain();
        });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        activated_ = QObject::connect(app, &QGuiApplication::focusWindowChanged, this, [this] {
            X11KeyDelivery::instance().release();
            if (opening_ && QApplication::activeWindow() == opening_.data()) endWait();
            if (!held_.empty()) postDrain();
        });
}

bool InputOrder::filter(QObject* watched, QEvent* e) {
    switch (e->type()) {
        case QEvent::Show:
        case QEvent::Hide: {
            if (!watched->isWidgetType()) return false;
            auto* w = static_cast<QWidget*>(watched);
            if (!takesKeyboard(w)) return false;
            // The keyboard moves: to a window that opens, or from one that closes to the next.
            if (e->type() == QEvent::Show) {
                opening_ = w;
                waitingSince_.start();
            } else if (QApplication::activeWindow() == w || !QApplication::activeWindow()) {
                waitingSince_.start();
            }
            if (e->type() == QEvent::Hide) X11KeyDelivery::instance().release();
            return false;
        }
        case QEvent::Shortcut:
            // Nothing acts behind a modal window, even for a key that reached the one it blocks.
            if (behindModal(windowOf(watched))) return true;
            return clickedAtOnce(watched, e);
        default:
            break;
    }
    // Keys and clicks come again through here when they are delivered late (not spontaneous).
    if (!e->spontaneous()) return false;
    switch (e->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return holdKey(watched, e);
        case QEvent::ContextMenu:
            // The Menu key's request for a context menu waits among the keys, as the key itself.
            if (!isKeyboardMenu(e) || watched->isWidgetType()) return false;
            held_.push_back({std::unique_ptr<QEvent>(e->clone()), nullptr, false});
            postDrain();
            return true;
        case QEvent::FocusAboutToChange:
            // The window manager moves the keyboard from this window: the keys typed before that
            // go first, where it still is (unless they wait for another window).
            if (!watched->isWidgetType() && !held_.empty()) drain();
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // The click says where the user is: the keys before it go now, wherever the keyboard
            // is, and no window is waited for any longer. A window those keys opened came after
            // the click was made, which leaves the keyboard in the window clicked.
            QWidget* clicked = watched->isWidgetType() ? static_cast<QWidget*>(watched)->window() : nullptr;
            for (QWidget* w : clicked ? QWidgetList() : QApplication::topLevelWidgets())
                if (w->windowHandle() == watched) clicked = w;
            const QPointer<QWidget> before = opening_;
            if (!held_.empty()) drain(true);
            if (workPending()) flush();
            if (clicked && opening_ && opening_ != before && opening_ != clicked && clicked->isVisible())
                clicked->activateWindow();
            endWait();
            return false;
        }
        default:
            return false;
    }
}

void InputOrder::awaitActivation(QWidget* window) {
    if (!window || !window->isVisible() || QApplication::activeWindow() == window) return;
    opening_ = window;
    waitingSince_.start();
}

bool InputOrder::holdKey(QObject* watched, QEvent* e) {
    // A key comes through here once for its window and again for each widget it is handed to; its
    // shortcuts are tried first (ShortcutOverride), then it is pressed.
    const auto* k = static_cast<QKeyEvent*>(e);
    const std::pair<int, quint64> key{k->key(), k->timestamp()};
    if (going_ == key) return false;  // on its way already: the rest of it goes too
    // One the window system brings is always held: it goes from the loop, after the rest of its
    // batch has been held too. One sent to a widget of its own goes at once, as its sender expects,
    // unless keys or work wait before it (a release only behind the keys held before it).
    const bool fromWindowSystem = !watched->isWidgetType();
    if (!fromWindowSystem && held_.empty() && (e->type() == QEvent::KeyRelease || !workPending())) {
        going_ = key;
        return false;
    }
    going_.reset();
    // Its shortcuts are tried when it comes again, so that none takes it out of turn.
    if (e->type() == QEvent::ShortcutOverride) {
        e->accept();
        return true;
    }
    held_.push_back({std::unique_ptr<QEvent>(e->clone()),
                     fromWindowSystem ? nullptr : static_cast<QWidget*>(watched), !fromWindowSystem});
    if (fromWindowSystem) postDrain();
    else drain();
    return true;
}

void InputOrder::postDrain() {
    if (drainPosted_) return;
    drainPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            drainPosted_ = false;
            drain();
        },
        Qt::QueuedConnection);
}

void InputOrder::endWait() {
    opening_.clear();
    waitingSince_.invalidate();
}

bool InputOrder::awaitingWindow() {
    if (QApplication::activePopupWidget()) {
        endWait();
        return false;
    }
    QWidget* active = QApplication::activeWindow();
    const bool nowhere = !active || !active->isVisible();
    // With no window active the keyboard is on its way to one (the window manager gives it back
    // to a window once another has closed).
    if (!waitingSince_.isValid() && nowhere) waitingSince_.start();
    if (!waitingSince_.isValid()) return false;
    if (waitingSince_.elapsed() >= activationWaitMs) {
        endWait();
        return false;
    }
    if (opening_ && opening_->isVisible() ? active != opening_.data() : nowhere) return true;
    endWait();
    return false;
}

void InputOrder::drain(bool anyway) {
    while (!held_.empty()) {
        // The work may run a loop that delivers the held keys itself.
        if (workPending() && flush()) continue;
        if (held_.empty()) break;
        const bool fromWindowSystem = !held_.front().sentToWidget;
        if (!anyway && fromWindowSystem && awaitingWindow()) {
            // Again once the window manager has activated it, or once the wait is over.
            if (waitOver_ && !waitOver_->isActive())
                waitOver_->start(activationWaitMs - static_cast<int>(waitingSince_.elapsed()) + 1);
            return;
        }
        Held next = std::move(held_.front());
        held_.pop_front();
        replay(next);
    }
}

void InputOrder::replay(Held& held) {
    QEvent& e = *held.event;
    QWidget* target = held.sentToWidget ? held.sentTo.data() : keyboardTarget();  // none when that widget is gone
    if (!target) return;
    if (isKeyboardMenu(&e)) {
        // As the toolkit asks the focus for it: at the caret, or the middle of the widget.
        if (!target->isEnabled()) return;
        const QPoint at = target->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent asked(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at),
                                static_cast<QContextMenuEvent&>(e).modifiers());
        QCoreApplication::sendEvent(target, &asked);
        return;
    }
    if (!isKey(&e)) return;
    e.setAccepted(true);
    // Sent, not spontaneous: the toolkit tries the shortcuts for it first, as for a key typed.
    QCoreApplication::sendEvent(target, &e);
}

}  // namespace runtime
