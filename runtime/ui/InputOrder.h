#pragma once
// The user's input in one queue, as on Windows: each key or click is handled only once everything
// the input before it caused has been done, and a key then goes to where the keyboard is at that
// moment.
//
// Every key the window system brings is held as it arrives (its context-menu request from the
// Menu key too), so that none is handled inside another's handling, none is dropped for a window
// that a modal one opened by an earlier key now blocks, and none reaches a window ahead of the
// work or the window that the keys before it asked for. A click, and any mouse input after it,
// waits behind the keys and the work before it, and then goes as it came (unless a modal window
// now blocks its window, as the toolkit would drop it). From the event loop the held input goes
// one by one, each after:
// - the work the program deferred before it (the runtime's posted events, among them the calls
//   its ui layer defers with deferCall), run first;
// - a button's click, which its access key makes at once;
// - a window that opened, was brought forward, or gets the keyboard back when another closes,
//   made active by the window manager; that wait ends early at the user's click, when the window
//   is gone, or after a few seconds should the activation never come;
// - a menu or dialog that the key or the work opened, which gets the input still held from its
//   own loop.
// The keyboard may move on while keys wait: the user clicks, or the window manager gives another
// window the keyboard. Such a move waits in the queue in its place, and the keys before it go
// where the keyboard would be at their turn had it not moved yet: to the window they or the keys
// before them opened, or else the window the keyboard was in, made active for them as the window
// manager would make it; they wait for nothing, the move having come. A move by which the window
// manager only does what the program asked (activates a window that opened or was brought
// forward) is none. A window still to be activated when the user clicked elsewhere is overtaken:
// should the window manager activate it after the click, the keyboard goes back to the window
// clicked. Under X no key is lost on its way here (X11InputDelivery): not for a window that has
// gone, nor for one blocked by a modal window that has not been given the focus yet; nor a click
// on a window that a modal window blocks, which a key held before it may close. Nothing acts
// behind a modal window: a shortcut or a click on a window that a modal one blocks does nothing.
#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

    // On while the toolkit's runtime is installed: held input also goes once a loop has nothing
    // left to do (the loop of a menu or dialog that the work opened), and once a window is
    // activated.
    void attach(bool on);
    // To be called first by the application's event filter: answers whether it took the event
    // (input held, to come again later, or a shortcut it answered).
    bool filter(QObject* watched, QEvent* e);
    // The program has asked for `window` to be made active (brought forward, or given the
    // keyboard back): the keys typed after the command wait for it as for a window that opens.
    void awaitActivation(QWidget* window);

    // How long held keys wait at most for a window that opened to become active.
    static constexpr int activationWaitMs = 3000;

private:
    InputOrder() = default;
    // A key (or the Menu key's request), mouse input, or a move of the keyboard by the window
    // manager.
    struct Held {
        enum class Kind { Key, Mouse, Move } kind = Kind::Key;
        std::unique_ptr<QEvent> event;  // none for a move
        QPointer<QWidget> sentTo;  // the widget a key was sent to, when not brought by the window system
        bool sentToWidget = false;
        QPointer<QWindow> window;  // the window mouse input came for
        QPointer<QWidget> movedTo;  // a move: the window the keyboard went to, once `moveKnown`
        bool moveKnown = false;
        bool isClick() const { return kind == Kind::Mouse && event->type() == QEvent::MouseButtonPress; }
    };
    bool holdKey(QObject* watched, QEvent* e);
    bool holdMouse(QObject* watched, QEvent* e);
    void hold(Held held);
    // Delivers the held input in order, each after what the input before it caused.
    void drain();
    bool canDrain();
    void postDrain();
    bool awaitingWindow();
    void endWait();
    // The program asks for the window to become active (it opened, or was brought forward); the
    // window manager's activation of it carries that out.
    void requested(QWidget* window);
    bool takeRequest(QWidget* window);
    // The keyboard moves on to `to`, by a click or the window manager, after the keys before.
    void moveKeyboard(QWidget* to, bool click);
    void moveDone();
    // Where a key before a move still held goes: where the keyboard would be at its turn.
    QWidget* keyboardAtTurn();
    void lend(QWidget* window);
    void restoreKeyboard();
    static void replayKey(Held& held);
    static void replayMouse(Held& held);

    std::deque<Held> held_;
    int movesHeld_ = 0;  // moves and clicks among the held input
    std::optional<std::pair<int, quint64>> going_;  // a key let through: the rest of it goes too
    bool drainPosted_ = false;
    QPointer<QWidget> opening_;  // the last window shown that is to take the keyboard
    QElapsedTimer waitingSince_;  // valid while keys wait for a window to become active
    std::vector<std::pair<QPointer<QWidget>, QElapsedTimer>> requested_;
    // Where the keyboard is for the keys before a move still held, and where it was before.
    QPointer<QWidget> virtual_;
    std::vector<QPointer<QWidget>> trail_;
    bool lent_ = false;  // the toolkit's active window is one made so for those keys
    // The last press made on a window that a modal window blocked, by its time: a double click
    // that the toolkit makes of it goes there too.
    std::optional<std::pair<quint64, std::pair<QPointer<QWindow>, QPointF>>> blockedPress_;
    // A window still to be activated when the window manager moved the keyboard elsewhere.
    QPointer<QWidget> overtakenByMove_;
    QElapsedTimer movedSince_;
    // A window still to be activated when the user clicked elsewhere, and the window clicked:
    // the window manager may activate the first one after the click.
    QPointer<QWidget> overtaken_, movedTo_;
    QElapsedTimer overtakenSince_;
    QTimer* waitOver_ = nullptr;
    QMetaObject::Connection idle_, activated_;
};

}  // namespace runtime
