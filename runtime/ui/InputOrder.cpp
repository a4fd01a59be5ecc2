#include "runtime/ui/InputOrder.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMetaObject>
#include <QShortcutEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <iterator>

#include "runtime/core/EventQueue.h"
#include "runtime/ui/X11InputDelivery.h"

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

// The widget whose window the toolkit made for it.
QWidget* topLevelOf(const QWindow* window) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window) return w;
    return nullptr;
}

// The window that has the keyboard as the window system says, whatever the toolkit was told.
QWidget* activeWidgetWindow() {
    QWindow* focus = QGuiApplication::focusWindow();
    return focus ? topLevelOf(focus) : nullptr;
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
    movesHeld_ = 0;
    moveDone();
    lent_ = false;
    requested_.clear();
    overtaken_.clear();
    overtakenByMove_.clear();
    endWait();
    X11InputDelivery::instance().attach(on);
    if (!on) return;
    waitOver_ = new QTimer(this);
    waitOver_->setSingleShot(true);
    QObject::connect(waitOver_, &QTimer::timeout, this, [this] { postDrain(); });
    // Drained from the loop's queue, not from inside its wait: what the input then does is sent
    // to the window system before the loop waits again.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        idle_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (canDrain()) postDrain();
        });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        activated_ = QObject::connect(app, &QGuiApplication::focusWindowChanged, this, [this] {
            X11InputDelivery::instance().release();
            QWidget* active = QApplication::activeWindow();
            if (opening_ && active == opening_.data()) endWait();
            // The window manager activates a window that a click overtook, for what the program
            // asked before the click reached it.
            const bool stale = overtaken_ && active == overtaken_.data() && movedTo_ && movedTo_->isVisible() &&
                               overtakenSince_.elapsed() < activationWaitMs;
            const bool asked = takeRequest(active);
            // The move it has just made, held among the input: none when it only does what the
            // program asked.
            for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
                if (it->kind != Held::Kind::Move || it->moveKnown) continue;
                if (asked || stale) {
                    held_.erase(std::next(it).base());
                    if (--movesHeld_ == 0) moveDone();
                } else {
                    it->movedTo = active;
                    it->moveKnown = true;
                }
                break;
            }
            if (stale) {
                // The keyboard goes back to the window clicked, and the keys typed after the click
                // wait for it there.
                movedTo_->activateWindow();
                opening_ = movedTo_;
                waitingSince_.start();
            }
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
                requested(w);
            } else if (QApplication::activeWindow() == w || !QApplication::activeWindow()) {
                waitingSince_.start();
            }
            if (e->type() == QEvent::Hide) X11InputDelivery::instance().release();
            return false;
        }
        case QEvent::Shortcut:
            // Nothing acts behind a modal window, even for a key that reached the one it blocks.
            if (behindModal(windowOf(watched))) return true;
            return clickedAtOnce(watched, e);
        default:
            break;
    }
    // Input comes again through here when it is delivered late (not spontaneous).
    if (!e->spontaneous()) return false;
    switch (e->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return holdKey(watched, e);
        case QEvent::ContextMenu: {
            // The Menu key's request for a context menu waits among the keys, as the key itself.
            if (!isKeyboardMenu(e) || watched->isWidgetType()) return false;
            Held menu;
            menu.event.reset(e->clone());
            hold(std::move(menu));
            postDrain();
            return true;
        }
        case QEvent::FocusAboutToChange:
            // The window manager moves the keyboard from this window: the move waits behind the
            // input before it.
            if (!watched->isWidgetType() && !held_.empty()) {
                Held move;
                move.kind = Held::Kind::Move;
                hold(std::move(move));
            }
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            return holdMouse(watched, e);
        default:
            return false;
    }
}

void InputOrder::awaitActivation(QWidget* window) {
    // A sheet or a part of a window is active once the window it lies in is: the window manager
    // activates nothing else for it.
    if (window) window = window->window();
    if (!window || !window->isVisible() || QApplication::activeWindow() == window) return;
    opening_ = window;
    waitingSince_.start();
    requested(window);
}

void InputOrder::requested(QWidget* window) {
    std::erase_if(requested_, [window](const auto& r) { return !r.first || r.first == window; });
    QElapsedTimer since;
    since.start();
    requested_.emplace_back(window, since);
}

bool InputOrder::takeRequest(QWidget* window) {
    std::erase_if(requested_, [](const auto& r) { return !r.first || r.second.elapsed() >= activationWaitMs; });
    const auto it = std::find_if(requested_.begin(), requested_.end(), [window](const auto& r) { return r.first == window; });
    if (!window || it == requested_.end()) return false;
    requested_.erase(it);
    return true;
}

bool InputOrder::holdKey(QObject* watched, QEvent* e) {
    // A key comes through here once for its window and again for each widget it is handed to; its
    // shortcuts are tried first (ShortcutOverride), then it is pressed.
    const auto* k = static_cast<QKeyEvent*>(e);
    const std::pair<int, quint64> key{k->key(), k->timestamp()};
    if (going_ == key) return false;  // on its way already: the rest of it goes too
    // One the window system brings is always held: it goes from the loop, after the rest of its
    // batch has been held too. One sent to a widget of its own goes at once, as its sender expects,
    // unless input or work waits before it (a release only behind the input held before it).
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
    Held held;
    held.event.reset(e->clone());
    if (!fromWindowSystem) {
        held.sentTo = static_cast<QWidget*>(watched);
        held.sentToWidget = true;
    }
    hold(std::move(held));
    if (fromWindowSystem) postDrain();
    else drain();
    return true;
}

bool InputOrder::holdMouse(QObject* watched, QEvent* e) {
    // It comes first for its window, then for the widgets under it: held or let go there.
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window) return false;
    const bool click = e->type() == QEvent::MouseButtonPress;
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease ||
        e->type() == QEvent::MouseButtonDblClick) {
        // One made on a window that a modal window blocked came through that modal window: it
        // waits in its place for the window clicked, which the input before it may free.
        const auto* m = static_cast<QMouseEvent*>(e);
        std::optional<std::pair<QPointer<QWindow>, QPointF>> blocked;
        if (e->type() != QEvent::MouseButtonDblClick) {
            blocked = X11InputDelivery::instance().blockedClick(m->timestamp(), click);
            if (click) blockedPress_ = blocked ? std::optional(std::pair(m->timestamp(), *blocked)) : std::nullopt;
        } else if (blockedPress_ && blockedPress_->first == m->timestamp()) {
            blocked = blockedPress_->second;
        }
        if (blocked) {
            if (!blocked->first) return true;  // its window has gone
            Held held;
            held.kind = Held::Kind::Mouse;
            auto* asMade = new QMouseEvent(e->type(), blocked->second, blocked->second, m->globalPosition(),
                                           m->button(), m->buttons(), m->modifiers(), m->pointingDevice());
            asMade->setTimestamp(m->timestamp());
            held.event.reset(asMade);
            held.window = blocked->first;
            hold(std::move(held));
            postDrain();
            return true;
        }
    }
    if (held_.empty() && !(click && workPending())) {
        // Nothing waits before it: it goes as it came.
        if (click) moveKeyboard(topLevelOf(window), true);
        return false;
    }
    Held held;
    held.kind = Held::Kind::Mouse;
    held.event.reset(e->clone());
    held.window = window;
    hold(std::move(held));
    postDrain();
    return true;
}

void InputOrder::hold(Held held) {
    if ((held.kind == Held::Kind::Move || held.isClick()) && movesHeld_++ == 0) {
        // From here the keys held before the move go where the keyboard would be at their turn
        // had it not moved: where it is now, or is to be.
        virtual_ = opening_ && opening_->isVisible() ? opening_.data() : activeWidgetWindow();
        trail_.clear();
    }
    held_.push_back(std::move(held));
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

bool InputOrder::canDrain() {
    if (held_.empty()) return false;
    const Held& front = held_.front();
    if (front.kind == Held::Kind::Move) return front.moveKnown;
    return front.kind == Held::Kind::Mouse || front.sentToWidget || movesHeld_ > 0 || !awaitingWindow();
}

void InputOrder::moveKeyboard(QWidget* to, bool click) {
    // The window the keys before the move were to reach, still to be activated: the move
    // overtakes it.
    QWidget* left = opening_ && opening_->isVisible() && opening_ != to ? opening_.data() : nullptr;
    endWait();
    if (movesHeld_ > 0 && virtual_ != to) {
        trail_.push_back(virtual_);
        virtual_ = to;
    }
    if (!click) {
        if (left) {
            overtakenByMove_ = left;
            movedSince_.start();
        }
        return;
    }
    // The user clicked: should the window manager activate the overtaken window after the click
    // (its activation asked before the click reached it), the keyboard goes back to the window
    // clicked.
    if (!left && overtakenByMove_ && movedSince_.elapsed() < activationWaitMs) left = overtakenByMove_.data();
    overtakenByMove_.clear();
    const bool contested = overtaken_ || left;
    if (left && left != to && left->isVisible()) {
        overtaken_ = left;
        movedTo_ = to;
        overtakenSince_.start();
    } else if (overtaken_) {
        // One overtaken before stays behind the window the user is now in, unless clicked.
        if (to == overtaken_.data()) overtaken_.clear();
        else movedTo_ = to;
    }
    // Asked after whatever the program asked for the window overtaken.
    if (contested && to && to->isVisible()) to->activateWindow();
}

void InputOrder::moveDone() {
    virtual_.clear();
    trail_.clear();
}

QWidget* InputOrder::keyboardAtTurn() {
    // A window that the keys before opened, or brought forward, has the keyboard by now.
    if (opening_ && opening_->isVisible() && opening_ != virtual_) {
        trail_.push_back(virtual_);
        virtual_ = opening_;
    }
    // One that has closed gives it back to the one before.
    while (!(virtual_ && virtual_->isVisible()) && !trail_.empty()) {
        virtual_ = trail_.back();
        trail_.pop_back();
    }
    return virtual_ && virtual_->isVisible() ? virtual_.data() : nullptr;
}

void InputOrder::lend(QWidget* window) {
    if (!window) {
        restoreKeyboard();
        return;
    }
    if (QApplication::activeWindow() == window) return;
    QApplication::setActiveWindow(window);
    lent_ = true;
}

void InputOrder::restoreKeyboard() {
    if (!lent_) return;
    lent_ = false;
    QWidget* real = activeWidgetWindow();
    if (QApplication::activeWindow() != real) QApplication::setActiveWindow(real);
}

void InputOrder::drain() {
    while (!held_.empty()) {
        // The work may run a loop that delivers the held input itself.
        if (workPending() && flush()) continue;
        if (held_.empty()) break;
        Held& front = held_.front();
        if (front.kind == Held::Kind::Move) {
            if (!front.moveKnown) return;  // still being made: again once it is
            QPointer<QWidget> to = front.movedTo;
            held_.pop_front();
            --movesHeld_;
            moveKeyboard(to, false);
            if (movesHeld_ == 0) moveDone();
            continue;
        }
        if (front.kind == Held::Kind::Mouse) {
            Held input = std::move(front);
            held_.pop_front();
            if (input.isClick()) {
                --movesHeld_;
                moveKeyboard(input.window ? topLevelOf(input.window) : nullptr, true);
                if (movesHeld_ == 0) moveDone();
            }
            if (movesHeld_ == 0) restoreKeyboard();
            replayMouse(input);
            continue;
        }
        if (!front.sentToWidget) {
            if (movesHeld_ > 0) {
                // A move still held comes after it: it goes where the keyboard would be at its
                // turn had the move not come yet, and waits for nothing.
                lend(keyboardAtTurn());
            } else {
                restoreKeyboard();
                if (awaitingWindow()) {
                    // Again once the window manager has activated it, or once the wait is over.
                    if (waitOver_ && !waitOver_->isActive())
                        waitOver_->start(activationWaitMs - static_cast<int>(waitingSince_.elapsed()) + 1);
                    return;
                }
            }
        }
        Held next = std::move(front);
        held_.pop_front();
        replayKey(next);
    }
    if (movesHeld_ == 0) restoreKeyboard();
}

void InputOrder::replayKey(Held& held) {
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

void InputOrder::replayMouse(Held& held) {
    // To its window, as the toolkit sends it, which hands it on to the widgets under it as input
    // of the window system's; not to a window that has gone or that a modal window now blocks.
    QWindow* window = held.window;
    if (!window || !window->isVisible()) return;
    QWidget* w = topLevelOf(window);
    if (w && !QApplication::activePopupWidget() && behindModal(w)) return;
    held.event->setAccepted(true);
    QCoreApplication::sendEvent(window, held.event.get());
}

}  // namespace runtime
