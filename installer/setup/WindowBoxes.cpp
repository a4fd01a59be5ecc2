#include "installer/setup/WindowBoxes.h"

#include <QApplication>
#include <QEvent>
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

}  // namespace

void TellWindowManagerTheBoxes(QApplication& application) {
    application.installEventFilter(new CBoxesWatch(&application));
}

}  // namespace setup
