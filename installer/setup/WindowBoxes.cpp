#include "installer/setup/WindowBoxes.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace setup {

namespace {

// Read by Qt's X11 platform each time it writes a window's type; 0x10 is its menu type.
constexpr const char* WindowTypeProperty = "_q_xcb_wm_window_type";
constexpr int MenuType = 0x10;

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string WindowManagerName() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) return {};
    Reply<xcb_get_property_reply_t> check(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, screen->root, Atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
            nullptr),
        &std::free);
    if (!check || xcb_get_property_value_length(check.get()) < 4) return {};
    const xcb_window_t wm = *static_cast<const xcb_window_t*>(xcb_get_property_value(check.get()));
    Reply<xcb_get_property_reply_t> name(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, wm, Atom(c, "_NET_WM_NAME"), Atom(c, "UTF8_STRING"), 0, 64), nullptr),
        &std::free);
    if (!name) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
}

class CBoxesWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Show || !object->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(object);
        QWindow* handle = window->windowHandle();
        if (!window->isWindow() || !handle || handle->property(WindowTypeProperty).isValid()) return false;
        const Qt::WindowFlags flags = window->windowFlags();
        const bool noBoxes = (flags & Qt::WindowType_Mask) == Qt::Dialog && (flags & Qt::CustomizeWindowHint) &&
                             (flags & Qt::WindowTitleHint) &&
                             !(flags & Qt::WindowMinimizeButtonHint) && !(flags & Qt::WindowMaximizeButtonHint);
        if (!noBoxes || WindowManagerName() != "Openbox") return false;
        handle->setProperty(WindowTypeProperty, MenuType);
        // Shown but not yet mapped: Qt writes the type again when the flags change.
        const Qt::WindowFlags own = handle->flags();
        handle->setFlags(own ^ Qt::WindowStaysOnTopHint);
        handle->setFlags(own);
        return false;
    }
};

// The minimised owner whose windows stand alone meanwhile; none while it is shown.
QPointer<QWidget> minimisedOwner;

bool OwnedBy(const QWidget* window, const QWidget& owner) {
    const QWindow* handle = window->windowHandle();
    return window != &owner && window->isWindow() && handle && owner.windowHandle() &&
           handle->transientParent() == owner.windowHandle();
}

// Sets the window's owner as the window manager reads it (WM_TRANSIENT_FOR).
void SetOwner(xcb_connection_t* c, xcb_window_t window, xcb_window_t owner) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
}

// A window "owned" by itself stands alone: the window manager passes such an owner over.
void StandAlone(QWidget* window) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !window->isVisible()) return;
    // The window handle's own: the widget's can be an earlier one after a change of its flags.
    const auto id = static_cast<xcb_window_t>(window->windowHandle()->winId());
    SetOwner(c, id, id);
    xcb_flush(c);
    // Taken down with its owner, it comes back alone.
    xcb_map_window(c, id);
    xcb_flush(c);
}

class COwnedWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* object, QEvent* event) override {
        const bool shownNow = event->type() == QEvent::Show;
        // The window manager may take an owned window down after the owner's minimise has been
        // told (a busy window manager): it is brought back alone then too.
        const bool takenDown = event->type() == QEvent::WindowStateChange && object->isWidgetType() &&
                               static_cast<QWidget*>(object)->isMinimized();
        if ((!shownNow && !takenDown) || !object->isWidgetType() || !minimisedOwner) return false;
        auto* window = static_cast<QWidget*>(object);
        if (!OwnedBy(window, *minimisedOwner)) return false;
        // Once it is on the screen: its owner has been written for it as it was shown.
        QPointer<QWidget> shown = window;
        QTimer::singleShot(0, window, [shown] {
            if (shown && minimisedOwner && OwnedBy(shown, *minimisedOwner)) StandAlone(shown);
        });
        return false;
    }
};

}  // namespace

void TellWindowManagerTheBoxes(QApplication& application) {
    application.installEventFilter(new CBoxesWatch(&application));
    application.installEventFilter(new COwnedWatch(&application));
}

void LeaveOwnedWindowsShown(QWidget& owner, bool ownerMinimised) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    minimisedOwner = ownerMinimised ? &owner : nullptr;
    if (!c) return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!OwnedBy(window, owner) || !window->isVisible()) continue;
        if (ownerMinimised) {
            StandAlone(window);
        } else {
            SetOwner(c, static_cast<xcb_window_t>(window->windowHandle()->winId()),
                     static_cast<xcb_window_t>(owner.windowHandle()->winId()));
            xcb_flush(c);
        }
    }
    // Restored, the owner stands behind its windows again, the top one active.
    if (!ownerMinimised)
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
}

}  // namespace setup
