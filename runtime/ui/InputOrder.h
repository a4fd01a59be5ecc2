#pragma once
// The user's input comes after the work the program deferred before it, as on Windows, where a
// posted message is taken before later input: keys typed ahead of a busy program reach the menu,
// the row or the window that the work before them opens, in the order typed.
//
// Deferred work is the runtime's posted events, among them the calls its ui layer defers
// (deferCall). A key that arrives while such work waits, or while earlier keys are held, is held
// in turn (a key let through goes on as it was sent, whatever its own handling queues); from the
// event loop the work runs first, then the held keys go, one by one, to where the keyboard is at
// that moment. A menu or a dialog that the work opens gets the keys still held from its own loop;
// a window that opens, or the one that gets the keyboard back when another closes, takes them
// once the window manager has made it active (or, should that never come, after a few seconds,
// or at the user's next click). A mouse press waits for the held keys and the deferred work,
// then goes as it came.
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
    // (a key held, to come again later).
    bool filter(QObject* watched, QEvent* e);

    // How long held keys wait for a window that opened to become active.
    static constexpr int activationWaitMs = 3000;

private:
    InputOrder() = default;
    // Delivers the held keys in order, each after the work deferred before it; stops while a
    // window that opened is not active yet, unless `anyway`.
    void drain(bool anyway = false);
    void postDrain();
    bool awaitingWindow() const;
    struct Held {
        std::unique_ptr<QEvent> event;
        QPointer<QWidget> sentTo;  // the widget it was sent to, when not brought by the window system
        bool sentToWidget = false;
    };
    static void replay(Held& held);

    std::deque<Held> held_;
    std::optional<std::pair<int, quint64>> going_;  // a key let through: the rest of it goes too
    bool drainPosted_ = false;
    QPointer<QWidget> opening_;  // the last window shown that is to take the keyboard
    QElapsedTimer changedAt_;    // since a window that takes the keyboard opened or closed
    QTimer* waitOver_ = nullptr;
    QMetaObject::Connection idle_, activated_;
};

}  // namespace runtime
