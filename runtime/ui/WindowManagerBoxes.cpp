#include "runtime/ui/WindowManagerBoxes.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace runtime {
namespace {

// Read by Qt's X11 platform each time it writes a window's type; 0x10 is its menu type.
constexpr const char* kWindowTypeProperty = "_q_xcb_wm_window_type";
constexpr int kMenuType = 0x10;

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The running window manager's name, as it announces itself on the root window; "" for none.
std::string windowManagerName() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) return {};
    Reply<xcb_get_property_reply_t> check(
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, screen->root, atom(c, "_NET_SUPPORTING_WM_CHECK"),
                                                XCB_ATOM_WINDOW, 0, 1),
                               nullptr),
        &std::free);
    if (!check || xcb_get_property_value_length(check.get()) < 4) return {};
    const xcb_window_t wm = *static_cast<const xcb_window_t*>(xcb_get_property_value(check.get()));
    Reply<xcb_get_property_reply_t> name(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, wm, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 0, 64), nullptr),
        &std::free);
    if (!name) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
                       static_cast<size_t>(xcb_get_property_value_length(name.get())));
}

class BoxesWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Show || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        QWindow* handle = w->windowHandle();
        if (!w->isWindow() || !handle) return false;
        const Qt::WindowFlags f = w->windowFlags();
        // Dialogs only: openbox gives no focus to a window opened from one it takes for a menu
        // (a window of dialogs of its own, such as the product wizard, keeps its type).
        const bool noBoxes = (f & Qt::WindowType_Mask) == Qt::Dialog && (f & Qt::CustomizeWindowHint) &&
                             (f & Qt::WindowTitleHint) &&
                             !(f & Qt::FramelessWindowHint) && !(f & Qt::WindowMinimizeButtonHint) &&
                             !(f & Qt::WindowMaximizeButtonHint);
        const QVariant now = handle->property(kWindowTypeProperty);
        if (noBoxes == (now.isValid() && now.toInt() == kMenuType)) return false;
        if (noBoxes && windowManagerName() != "Openbox") return false;
        handle->setProperty(kWindowTypeProperty, noBoxes ? QVariant(kMenuType) : QVariant());
        // Shown but not yet mapped: Qt writes the type again when the flags change, so once
        // there and back.
        const Qt::WindowFlags own = handle->flags();
        handle->setFlags(own ^ Qt::WindowStaysOnTopHint);
        handle->setFlags(own);
        return false;
    }
};

}  // namespace

void installWindowManagerBoxes() {
    static QPointer<BoxesWatch> watch;
    if (watch || !qGuiApp) return;
    watch = new BoxesWatch(qGuiApp);
    qGuiApp->installEventFilter(watch);
}

}  // namespace runtime
