#include "installer/setup/TypedAheadKeys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <deque>
#include <memory>

namespace setup {

namespace {

constexpr int ActivationWaitMs = 3000;

// A window that takes the keyboard when it shows: a page, a box, a dialog; not a menu or a tip.
bool takesKeyboard(const QWidget* w) {
    if (!w->isWindow() || w->testAttribute(Qt::WA_ShowWithoutActivating) ||
        (w->windowFlags() & Qt::WindowDoesNotAcceptFocus) || w->isMinimized())
        return false;
    return w->windowType() == Qt::Window || w->windowType() == Qt::Dialog;
}

class CTypedAheadKeys : public QObject {
public:
    explicit CTypedAheadKeys(QApplication& application) : QObject(&application) {
        giveUp_.setSingleShot(true);
        connect(&giveUp_, &QTimer::timeout, this, [this] { post(); });
        connect(&application, &QGuiApplication::focusWindowChanged, this, [this] { post(); });
    }

    bool eventFilter(QObject* object, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
                if (!event->spontaneous() && object->isWidgetType()) {
                    auto* w = static_cast<QWidget*>(object);
                    if (takesKeyboard(w) && QApplication::activeWindow() != w) {
                        opening_ = w;
                        openingSince_.start();
                    }
                }
                return false;
            case QEvent::ShortcutOverride:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                break;
            default:
                return false;
        }
        // Keys come first for their window from the window system; those sent on are let be.
        auto* window = qobject_cast<QWindow*>(object);
        if (!event->spontaneous() || !window) return false;
        if (held_.empty() && window->isVisible() && !waiting()) return false;
        event->accept();
        // A shortcut waits with its key: answered here, the toolkit tries none and hands the key on.
        if (event->type() == QEvent::ShortcutOverride) return true;
        const auto* key = static_cast<const QKeyEvent*>(event);
        held_.push_back(std::unique_ptr<QKeyEvent>(key->clone()));
        post();
        return true;
    }

private:
    // Whether the keyboard is on its way to another window.
    bool waiting() {
        QWidget* active = QApplication::activeWindow();
        const bool opening = opening_ && opening_->isVisible() && active != opening_.data();
        if (!opening && active && active->isVisible()) {
            waitingSince_.invalidate();
            return false;
        }
        if (!waitingSince_.isValid()) waitingSince_.start();
        if (opening_ && opening) return openingSince_.elapsed() < ActivationWaitMs;
        return waitingSince_.elapsed() < ActivationWaitMs;
    }

    // From the event loop, so that what the key before did (a page ended, a box shown) has been
    // done first.
    void post() {
        if (posted_ || held_.empty()) return;
        posted_ = true;
        QMetaObject::invokeMethod(this, [this] { deliverNext(); }, Qt::QueuedConnection);
    }

    void deliverNext() {
        posted_ = false;
        if (held_.empty()) return;
        if (waiting()) {
            if (!giveUp_.isActive()) giveUp_.start(ActivationWaitMs);
            return;
        }
        giveUp_.stop();
        std::unique_ptr<QKeyEvent> key = std::move(held_.front());
        held_.pop_front();
        post();
        QWidget* target = QApplication::focusWidget();
        if (!target) target = QApplication::activeWindow();
        if (QWidget* modal = QApplication::activeModalWidget(); modal && (!target || !modal->isAncestorOf(target)) &&
                                                                 target != modal)
            target = modal->focusWidget() ? modal->focusWidget() : modal;
        if (!target) return;
        // Sent, not spontaneous: the toolkit tries the shortcuts for it first, as for a key typed.
        // A sign typed with Shift is matched without it, as the keyboard's map matches a key typed
        // (Alt+> for "Next &>>"); the toolkit has no map for a key sent.
        if (const QString text = key->text(); (key->modifiers() & Qt::ShiftModifier) && text.size() == 1 &&
                                              text.front().isPrint() && !text.front().isLetterOrNumber() &&
                                              !text.front().isSpace())
            key->setModifiers(key->modifiers() & ~Qt::ShiftModifier);
        key->setAccepted(true);
        QCoreApplication::sendEvent(target, key.get());
    }

    std::deque<std::unique_ptr<QKeyEvent>> held_;
    bool posted_ = false;
    QPointer<QWidget> opening_;  // the last window shown that is to take the keyboard
    QElapsedTimer openingSince_, waitingSince_;
    QTimer giveUp_;
};

}  // namespace

void KeepTypedAheadKeys(QApplication& application) {
    application.installEventFilter(new CTypedAheadKeys(application));
}

}  // namespace setup
