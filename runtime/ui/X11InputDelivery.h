#pragma once
// Under X the server reports a key against the window it was typed into, and the toolkit hands it
// to the window that has the focus as the server last told; two kinds of key it would drop. One
// reported against a window that has gone (a menu that the key before it closed, a box that
// closed) is reported against a window that still exists instead. One for a window that a modal
// window blocks, read before the server has given that modal window the focus (it opened at a key
// before, on a busy machine), waits here with every key after it until the modal window has the
// focus, and then goes again, in order, through the server, so that the toolkit reads it for the
// modal window; the order of the keys is the server's throughout.
//
// A click on a window that a modal window blocks the toolkit would drop as it reads it, though a
// key typed before the click, still waiting, may close that modal window. It goes on through the
// modal window instead, in its place among the input, and InputOrder takes it back for the window
// clicked (blockedClick): it reaches that window in its turn unless a modal window blocks it then.
#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QPointF>
#include <QPointer>
#include <QWindow>

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

namespace runtime {

class X11InputDelivery : public QAbstractNativeEventFilter {
public:
    static X11InputDelivery& instance();
    // On while the toolkit's runtime is installed on X.
    void attach(bool on);
    // Sends the waiting keys again once the window the toolkit would give them to takes them.
    void release();

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

    // For a press or release that came through a modal window at `time`: the window clicked and
    // the point of it.
    std::optional<std::pair<QPointer<QWindow>, QPointF>> blockedClick(quint64 time, bool press);

private:
    X11InputDelivery() = default;
    using Event = std::array<uint8_t, 32>;
    QWindow* windowOf(uint32_t id) const;
    // Whether the toolkit would drop a key it hands to window `id` (a modal window blocks it).
    bool blocked(uint32_t id) const;
    uint32_t target(const Event& e) const;
    // A press or release on a window that a modal one blocks goes through the modal window.
    void passBlockedClick(uint32_t* window, uint32_t time, bool press, QPointF at);

    struct BlockedClick {
        uint32_t time;
        bool press;
        QPointer<QWindow> window;
        QPointF at;
    };

    bool attached_ = false;
    std::deque<Event> waiting_;
    size_t returnedWaiting_ = 0;  // of those, the first ones: back from the server, blocked again
    int inFlight_ = 0;            // keys sent again whose return has not been read yet
    uint32_t focus_ = 0;          // the window the last focus-in named, as the toolkit keeps it
    QElapsedTimer waitingSince_;
    uint8_t inputExtension_ = 0;  // the opcode of the input extension's events, 0 without it
    std::deque<BlockedClick> blockedClicks_;
};

}  // namespace runtime
