#pragma once
// Under X the server reports a key against the window it was typed into, and the toolkit hands it
// to the window that has the focus as the server last told; two kinds of key it would drop. One
// reported against a window that has gone (a menu that the key before it closed, a box that
// closed) is reported against a window that still exists instead. One for a window that a modal
// window blocks, read before the server has given that modal window the focus (it opened at a key
// before, on a busy machine), waits here with every key after it until the modal window has the
// focus, and then goes again, in order, through the server, so that the toolkit reads it for the
// modal window; the order of the keys is the server's throughout.
#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>

#include <array>
#include <cstdint>
#include <deque>

class QWindow;

namespace runtime {

class X11KeyDelivery : public QAbstractNativeEventFilter {
public:
    static X11KeyDelivery& instance();
    // On while the toolkit's runtime is installed on X.
    void attach(bool on);
    // Sends the waiting keys again once the window the toolkit would give them to takes them.
    void release();

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    X11KeyDelivery() = default;
    using Event = std::array<uint8_t, 32>;
    QWindow* windowOf(uint32_t id) const;
    // Whether the toolkit would drop a key it hands to window `id` (a modal window blocks it).
    bool blocked(uint32_t id) const;
    uint32_t target(const Event& e) const;

    bool attached_ = false;
    std::deque<Event> waiting_;
    size_t returnedWaiting_ = 0;  // of those, the first ones: back from the server, blocked again
    int inFlight_ = 0;            // keys sent again whose return has not been read yet
    uint32_t focus_ = 0;          // the window the last focus-in named, as the toolkit keeps it
    QElapsedTimer waitingSince_;
};

}  // namespace runtime
