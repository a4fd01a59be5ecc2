#include "runtime/ui/X11KeyDelivery.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstddef>
#include <cstring>

#include "runtime/ui/InputOrder.h"

namespace runtime {
namespace {

// Written into the padding byte of a key sent again, so that its return is known: sent to be read
// for the window that has the focus, or sent after the wait for that window was given up.
constexpr uint8_t kSentAgain = 0x52;
constexpr uint8_t kSentAnyway = 0x53;
constexpr size_t kPadding = offsetof(xcb_key_press_event_t, pad0);

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

X11KeyDelivery& X11KeyDelivery::instance() {
    static X11KeyDelivery delivery;
    return delivery;
}

void X11KeyDelivery::attach(bool on) {
    if (attached_) QCoreApplication::instance()->removeNativeEventFilter(this);
    attached_ = false;
    waiting_.clear();
    returnedWaiting_ = 0;
    inFlight_ = 0;
    focus_ = 0;
    waitingSince_.invalidate();
    if (!on || !QCoreApplication::instance() || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    QCoreApplication::instance()->installNativeEventFilter(this);
    attached_ = true;
}

QWindow* X11KeyDelivery::windowOf(uint32_t id) const {
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->handle() && w->winId() == id) return w;
    return nullptr;
}

bool X11KeyDelivery::blocked(uint32_t id) const {
    QWindow* w = windowOf(id);
    QWindow* modal = QGuiApplication::modalWindow();
    if (!w || !modal || !modal->isVisible()) return false;
    while (w->parent()) w = w->parent();
    if (w == modal || modal->isAncestorOf(w, QWindow::IncludeTransients)) return false;
    if (w->type() == Qt::Popup || w->type() == Qt::ToolTip) return false;
    if (modal->modality() == Qt::WindowModal) return w->isAncestorOf(modal, QWindow::IncludeTransients);
    return true;
}

// As the toolkit chooses: the window with the focus, else the one the key was reported against.
uint32_t X11KeyDelivery::target(const Event& e) const {
    return focus_ ? focus_ : reinterpret_cast<const xcb_key_press_event_t*>(e.data())->event;
}

void X11KeyDelivery::release() {
    if (waiting_.empty()) return;
    xcb_connection_t* c = connection();
    if (!c) {
        waiting_.clear();
        returnedWaiting_ = 0;
        return;
    }
    if (!waitingSince_.isValid()) {
        waitingSince_.start();
        QTimer::singleShot(InputOrder::activationWaitMs + 10, qApp, [] { instance().release(); });
    }
    const bool givenUp = waitingSince_.elapsed() >= InputOrder::activationWaitMs;
    if (!givenUp && blocked(target(waiting_.front()))) return;
    for (Event& e : waiting_) {
        e[0] &= 0x7f;  // the server marks it as sent
        e[kPadding] = givenUp ? kSentAnyway : kSentAgain;
        const auto* k = reinterpret_cast<const xcb_key_press_event_t*>(e.data());
        // Sent with no event mask: to the client that made the window, this program.
        xcb_send_event(c, 0, k->event, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(e.data()));
        ++inFlight_;
    }
    waiting_.clear();
    returnedWaiting_ = 0;
    waitingSince_.invalidate();
    xcb_flush(c);
}

bool X11KeyDelivery::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t") return false;
    auto* e = static_cast<xcb_generic_event_t*>(message);
    const int kind = e->response_type & ~0x80;
    if (kind == XCB_FOCUS_IN || kind == XCB_FOCUS_OUT) {
        // As the toolkit reads them: not those sent only for where the pointer is.
        const auto* f = reinterpret_cast<const xcb_focus_in_event_t*>(e);
        if (f->detail != XCB_NOTIFY_DETAIL_POINTER) focus_ = kind == XCB_FOCUS_IN ? f->event : 0;
    }
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) {
        release();
        return false;
    }
    auto* k = reinterpret_cast<xcb_key_press_event_t*>(e);
    // Reported against a window that has gone: against one that still exists.
    if (!windowOf(k->event)) {
        QWindow* alive = nullptr;
        for (QWindow* w : QGuiApplication::allWindows()) {
            if (!w->handle()) continue;
            if (!alive || w == QGuiApplication::focusWindow() || (w->isVisible() && !alive->isVisible())) alive = w;
        }
        if (!alive) return false;
        k->event = static_cast<xcb_window_t>(alive->winId());
    }
    Event key;
    std::memcpy(key.data(), e, key.size());
    const bool sentAgain = (e->response_type & 0x80) && (k->pad0 == kSentAgain || k->pad0 == kSentAnyway);
    if (sentAgain) {
        if (inFlight_ > 0) --inFlight_;
        // Back in its turn: read, unless another modal window came meanwhile. It is older than
        // every key still waiting.
        if (k->pad0 == kSentAnyway || !blocked(target(key))) return false;
        waiting_.insert(waiting_.begin() + static_cast<std::ptrdiff_t>(returnedWaiting_++), key);
        release();
        return true;
    }
    if (waiting_.empty() && inFlight_ == 0 && !blocked(target(key))) return false;
    // Behind the keys sent again, or for a window that is blocked for now: in the server's order.
    waiting_.push_back(key);
    release();
    return true;
}

}  // namespace runtime
