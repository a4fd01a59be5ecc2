#include "runtime/ui/X11InputDelivery.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "runtime/ui/InputOrder.h"

namespace runtime {
namespace {

// Written into the padding byte of a key sent again, so that its return is known: sent to be read
// for the window that has the focus, or sent after the wait for that window was given up.
constexpr uint8_t kSentAgain = 0x52;
constexpr uint8_t kSentAnyway = 0x53;
constexpr size_t kPadding = offsetof(xcb_key_press_event_t, pad0);

// An event of the input extension: a press or release of a button, as the server lays it out.
constexpr uint16_t kInputButtonPress = 4, kInputButtonRelease = 5;
constexpr size_t kInputEventType = 8, kInputTime = 12, kInputDetail = 16, kInputWindow = 24, kInputX = 44,
                 kInputY = 48;

template <typename T>
T field(const void* event, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const char*>(event) + offset, sizeof value);
    return value;
}

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

X11InputDelivery& X11InputDelivery::instance() {
    static X11InputDelivery delivery;
    return delivery;
}

void X11InputDelivery::attach(bool on) {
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
    blockedClicks_.clear();
    inputExtension_ = 0;
    if (xcb_connection_t* c = connection()) {
        constexpr std::string_view name = "XInputExtension";
        xcb_query_extension_reply_t* reply =
            xcb_query_extension_reply(c, xcb_query_extension(c, name.size(), name.data()), nullptr);
        if (reply && reply->present) inputExtension_ = reply->major_opcode;
        std::free(reply);
    }
}

void X11InputDelivery::passBlockedClick(uint32_t* window, uint32_t time, bool press, QPointF at) {
    if (!blocked(*window)) return;
    QWindow* clicked = windowOf(*window);
    QWindow* modal = QGuiApplication::modalWindow();
    if (!clicked || !modal || !modal->handle()) return;
    blockedClicks_.push_back({time, press, clicked, at / clicked->devicePixelRatio()});
    while (blockedClicks_.size() > 16) blockedClicks_.pop_front();
    *window = static_cast<uint32_t>(modal->winId());
}

std::optional<std::pair<QPointer<QWindow>, QPointF>> X11InputDelivery::blockedClick(quint64 time, bool press) {
    for (auto it = blockedClicks_.begin(); it != blockedClicks_.end(); ++it) {
        if (it->time != time || it->press != press) continue;
        std::pair<QPointer<QWindow>, QPointF> click{it->window, it->at};
        blockedClicks_.erase(it);
        return click;
    }
    return std::nullopt;
}

QWindow* X11InputDelivery::windowOf(uint32_t id) const {
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->handle() && w->winId() == id) return w;
    return nullptr;
}

bool X11InputDelivery::blocked(uint32_t id) const {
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
uint32_t X11InputDelivery::target(const Event& e) const {
    return focus_ ? focus_ : reinterpret_cast<const xcb_key_press_event_t*>(e.data())->event;
}

void X11InputDelivery::release() {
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

bool X11InputDelivery::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t") return false;
    auto* e = static_cast<xcb_generic_event_t*>(message);
    const int kind = e->response_type & ~0x80;
    if (kind == XCB_FOCUS_IN || kind == XCB_FOCUS_OUT) {
        // As the toolkit reads them: not those sent only for where the pointer is.
        const auto* f = reinterpret_cast<const xcb_focus_in_event_t*>(e);
        if (f->detail != XCB_NOTIFY_DETAIL_POINTER) focus_ = kind == XCB_FOCUS_IN ? f->event : 0;
    }
    if (kind == XCB_BUTTON_PRESS || kind == XCB_BUTTON_RELEASE) {
        auto* b = reinterpret_cast<xcb_button_press_event_t*>(e);
        if (b->detail < 4 || b->detail > 7)  // not the wheel
            passBlockedClick(&b->event, b->time, kind == XCB_BUTTON_PRESS, QPointF(b->event_x, b->event_y));
    } else if (kind == XCB_GE_GENERIC && inputExtension_ && field<uint8_t>(e, 1) == inputExtension_) {
        const auto type = field<uint16_t>(e, kInputEventType);
        const auto detail = field<uint32_t>(e, kInputDetail);
        if ((type == kInputButtonPress || type == kInputButtonRelease) && (detail < 4 || detail > 7)) {
            uint32_t window = field<uint32_t>(e, kInputWindow);
            const QPointF at(field<int32_t>(e, kInputX) / 65536.0, field<int32_t>(e, kInputY) / 65536.0);
            passBlockedClick(&window, field<uint32_t>(e, kInputTime), type == kInputButtonPress, at);
            std::memcpy(reinterpret_cast<char*>(e) + kInputWindow, &window, sizeof window);
        }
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
