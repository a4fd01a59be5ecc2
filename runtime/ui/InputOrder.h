#pragma once
// The user's keys in one queue, as on Windows: each key is handled only once everything the input
// before it caused has been done, and then goes to where the keyboard is at that moment.
//
// Every key the window system brings is held as it arrives (its context-menu request from the
// Menu key too), so that none is handled inside another's handling, none is dropped for a window
// that a modal one opened by an earlier key now blocks, and none reaches a window ahead of the
// work or the window that the keys before it asked for. From the event loop the held keys go one
// by one, each after:
// - the work the program deferred before it (the runtime's posted events, among them the calls
//   its ui layer defers with deferCall), run first;
// - a button's click, which its access key makes at once;
// - a window that opened, was brought forward, or gets the keyboard back when another closes,
//   made active by the window manager; that wait ends early at the user's click, when the window
//   is gone, or after a few seconds should the activation never come;
// - a menu or dialog that the key or the work opened, which gets the keys still held from its
//   own loop.
// Before the window manager moves the keyboard (for a click, say), the keys held before that go
// where it still is. Under X no key is lost on its way here (X11KeyDelivery): not for a window
// that has gone, nor for one blocked by a modal window that has not been given the focus yet. A mouse press waits for the held keys and the deferred work, then goes as it
// came. Nothing acts behind a modal window: a shortcut of a window that a modal one blocks does
// nothing.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QEvent;
class QTimer;

namespace runtime {

// Runs `fn` in its turn among the posted events, unless `context` is gone by then; input that
// arrives before it has run waits for it.
void deferCall(QObject* context, std::function<void()> fn);

class InputOrder : public QObject {
public:
    static InputOrder& instance();

    // Whether deferred work waits to run.
    static bool workPending();
    // Runs the deferred work, and what it defers in turn (none while a hold lives); answers
    // whether any ran.
    static bool flush();

    // On while the toolkit's runtime is installed: held keys also go once a loop has nothing left
    // to do (the loop of a menu or dialog that the work opened), and once a window is activated.
    void attach(bool on);
    // To be called first by the application's event filter: answers whether it took the event
    // (a key held, to come again later, or a shortcut it answered).
    bool filter(QObject* watched, QEvent* e);
    // The program has asked for `window` to be made active (brought forward, or given the
    // keyboard back): the keys typed after the command wait for it as for a window that opens.
    void awaitActivation(QWidget* window);

    // How long held keys wait at most for a window that opened to become active.
    static constexpr int activationWaitMs = 3000;

private:
    InputOrder() = default;
    struct Held {
        std::unique_ptr<QEvent> event;
        QPointer<QWidget> sentTo;  // the widget it was sent to, when not brought by the window system
        bool sentToWidget = false;
    };
    bool holdKey(QObject* watched, QEvent* e);
    // Delivers the held keys in order, each after what the one before it caused; stops while a
    // window that opened is not active yet, unless `anyway`.
    void drain(bool anyway = false);
    void postDrain();
    bool awaitingWindow();
    void endWait();
    static void replay(Held& held);

    std::deque<Held> held_;
    std::optional<std::pair<int, quint64>> going_;  // a key let through: the rest of it goes too
    bool drainPosted_ = false;
    QPointer<QWidget> opening_;  // the last window shown that is to take the keyboard
    QElapsedTimer waitingSince_;  // valid while keys wait for a window to become active
    QTimer* waitOver_ = nullptr;
    QMetaObject::Connection idle_, activated_;
};

}  // namespace runtime
