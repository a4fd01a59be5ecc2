#include "runtime/ui/InputOrder.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QTimer>
#include <QWindow>

#include "runtime/core/EventQueue.h"

namespace runtime {
namespace {

bool isKey(const QEvent* e) { return e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease; }

// A window of its own that takes the keyboard when it shows (not a menu, a tip or the wait window).
bool takesKeyboard(const QWidget* w) {
    if (!w->isWindow() || w->testAttribute(Qt::WA_ShowWithoutActivating) ||
        (w->windowFlags() & Qt::WindowDoesNotAcceptFocus))
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog;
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
    opening_.clear();
    changedAt_.invalidate();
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
            if (!held_.empty()) postDrain();
        });
}

bool InputOrder::filter(QObject* watched, QEvent* e) {
    if ((e->type() == QEvent::Show || e->type() == QEvent::Hide) && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (!takesKeyboard(w)) return false;
        // The keyboard moves: to a window that opens, or from one that closes to the next.
        if (e->type() == QEvent::Show) {
            opening_ = w;
            changedAt_.start();
        } else if (QApplication::activeWindow() == w) {
            changedAt_.start();
        }
        return false;
    }
    // Keys and clicks come again through here when they are delivered late (not spontaneous).
    if (!e->spontaneous()) return false;
    switch (e->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            // A key comes through here once for its window and again for each widget it is
            // handed to; its shortcuts are tried first (ShortcutOverride), then it is pressed.
            const auto* k = static_cast<QKeyEvent*>(e);
            const std::pair<int, quint64> key{k->key(), k->timestamp()};
            if (going_ == key) return false;  // on its way already: the rest of it goes too
            // A release waits only behind the keys held before it.
            if (held_.empty() && (e->type() == QEvent::KeyRelease || !workPending())) {
                going_ = key;
                return false;
            }
            going_.reset();
            // Its shortcuts are tried when it comes again, so that none takes it out of turn.
            if (e->type() == QEvent::ShortcutOverride) {
                e->accept();
                return true;
            }
            // A key the window system brought goes where the keyboard is when its turn comes; one
            // sent to a widget of its own goes to that widget.
            held_.push_back({std::unique_ptr<QEvent>(e->clone()),
                             watched->isWidgetType() ? static_cast<QWidget*>(watched) : nullptr,
                             watched->isWidgetType()});
            // The keys the window system brings come in a batch: every one is held before the work
            // runs, since a window that the work opens would have the toolkit drop the rest. One
            // sent to a widget of its own goes at once, as its sender expects.
            if (watched->isWidgetType()) drain();
            else postDrain();
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // The click says where the user is: the keys before it go now, wherever the keyboard is.
            if (!held_.empty()) drain(true);
            if (workPending()) flush();
            return false;
        default:
            return false;
    }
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

bool InputOrder::awaitingWindow() const {
    if (!changedAt_.isValid() || changedAt_.elapsed() >= activationWaitMs || QApplication::activePopupWidget())
        return false;
    QWidget* active = QApplication::activeWindow();
    if (opening_ && opening_->isVisible()) return active != opening_.data();
    return !active || !active->isVisible();
}

void InputOrder::drain(bool anyway) {
    while (!held_.empty()) {
        // The work may run a loop that delivers the held keys itself.
        if (workPending() && flush()) continue;
        if (held_.empty()) break;
        if (!anyway && !held_.front().sentToWidget && awaitingWindow()) {
            // Again once the window manager has activated it, or once the wait is over.
            if (waitOver_ && !waitOver_->isActive())
                waitOver_->start(activationWaitMs - static_cast<int>(changedAt_.elapsed()) + 1);
            return;
        }
        Held next = std::move(held_.front());
        held_.pop_front();
        replay(next);
    }
}

// Where the window system would deliver a key now: an open popup, a widget that grabbed the
// keyboard, the focus widget, the active window; never a window that a modal one blocks.
void InputOrder::replay(Held& held) {
    QEvent& e = *held.event;
    if (!isKey(&e)) return;
    QWidget* target = nullptr;
    if (held.sentToWidget) {
        target = held.sentTo.data();  // none when that widget is gone
    } else if (QWidget* popup = QApplication::activePopupWidget()) {
        target = popup->focusWidget() ? popup->focusWidget() : popup;
    } else {
        target = QWidget::keyboardGrabber();
        if (!target) target = QApplication::focusWidget();
        if (!target) target = QApplication::activeWindow();
        if (QWidget* modal = QApplication::activeModalWidget(); modal && (!target || target->window() != modal))
            target = modal->focusWidget() ? modal->focusWidget() : modal;
    }
    if (!target) return;
    e.setAccepted(true);
    // Sent, not spontaneous: the toolkit tries the shortcuts for it first, as for a key typed.
    QCoreApplication::sendEvent(target, &e);
}

}  // namespace runtime
