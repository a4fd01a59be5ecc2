#include "runtime/ui/VisualObject.h"

#include "runtime/ui/KeyboardPointer.h"

#include "runtime/ui/Menu.h"
#include "runtime/ui/Units.h"
#include "runtime/ui/Window.h"
#include "runtime/ui/detail/UiHelpers.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFrame>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QVariant>

#include <algorithm>
#include <cctype>
#include <functional>
#include <unordered_map>

namespace runtime {
namespace {

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Hands a widget's events to a function, which answers whether it consumed the event.
class InputFilter : public QObject {
public:
    InputFilter(QObject* parent, std::function<bool(QEvent*)> fn) : QObject(parent), fn_(std::move(fn)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        auto fn = fn_;  // the call may delete this filter
        return fn(event);
    }

private:
    std::function<bool(QEvent*)> fn_;
};

// The widget that stands for a visual object carries the object's handle; a widget whose mouse
// events an object raises (its own, or an inner one's such as a text field's viewport) is marked.
constexpr const char* kObjectHandle = "rux_object";
constexpr const char* kReportsInput = "rux_input";

bool isMouseEvent(QEvent::Type t) {
    return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseMove ||
           t == QEvent::MouseButtonDblClick;
}

// Qt hands a mouse event that a widget leaves unused on to its parent, and on: a copy at each
// level, alike but for the position. The first widget it came to is where it happened.
class MouseOrigin : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || !isMouseEvent(e->type())) return false;
        const Key k = keyOf(*static_cast<QMouseEvent*>(e));
        if (!origin_ || !(k == key_)) {
            key_ = k;
            origin_ = w;
        }
        return false;
    }
    QWidget* origin() const { return origin_; }

private:
    struct Key {
        int type = 0, button = 0, buttons = 0;
        quint64 time = 0;
        QPointF global;
        bool operator==(const Key&) const = default;
    };
    static Key keyOf(const QMouseEvent& m) {
        return {static_cast<int>(m.type()), static_cast<int>(m.button()), static_cast<int>(m.buttons()),
                m.timestamp(), m.globalPosition()};
    }
    QPointer<QWidget> origin_;
    Key key_;
};

MouseOrigin* mouseOrigin() {
    static QPointer<MouseOrigin> watch;
    if (!watch && qApp) {
        watch = new MouseOrigin(qApp);
        qApp->installEventFilter(watch);
    }
    return watch;
}

// One mouse event is raised on one object, as Windows sends it to the one window under the
// pointer: the object whose widget it came to first, a control's inner widgets counting as the
// control. What holds it hears nothing of it; only the pointer's moves over a static text or a
// picture reach what holds them, as over Windows' static controls. A disabled control takes none.
bool raisedAt(QWidget* source, QEvent::Type type) {
    MouseOrigin* watch = mouseOrigin();
    QWidget* from = watch ? watch->origin() : nullptr;
    if (!from || (from != source && !source->isAncestorOf(from))) return true;
    for (QWidget* w = from; w && w != source; w = w->parentWidget()) {
        const QVariant handle = w->property(kObjectHandle);
        if (handle.isValid()) {
            VisualObject* o = findByHandle(static_cast<long>(handle.toLongLong()));
            if (o && type == QEvent::MouseMove && o->passesMouseMoves()) continue;
            return false;
        }
        if (w->property(kReportsInput).toBool()) return false;
    }
    return true;
}

int mouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    int flags = 0;
    if (buttons & Qt::LeftButton) flags |= 1;
    if (buttons & Qt::RightButton) flags |= 2;
    if (mods & Qt::ShiftModifier) flags |= 4;
    if (mods & Qt::ControlModifier) flags |= 8;
    if (buttons & Qt::MiddleButton) flags |= 16;
    return flags;
}

// The move raised on the nearest holder of a disabled control that takes input, at the point in
// that holder's units.
void moveOverDisabled(VisualObject& control, const QMouseEvent& m) {
    for (Object* p = control.parent(); p; p = p->parent()) {
        auto* holder = dynamic_cast<VisualObject*>(p);
        if (!holder || !holder->widget() || !holder->enabled()) continue;
        const QPoint at = holder->widget()->mapFromGlobal(m.globalPosition().toPoint());
        holder->trigger("mousemove", {mouseFlags(m.buttons(), m.modifiers()), units::toUnitsX(at.x()),
                                      units::toUnitsY(at.y())});
        return;
    }
}

struct KeyPair {
    int qt;
    int vk;
};
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},     {Qt::Key_Return, 0x0D}, {Qt::Key_Enter, 0x0D},
    {Qt::Key_Shift, 0x10},     {Qt::Key_Control, 0x11}, {Qt::Key_Alt, 0x12},    {Qt::Key_Pause, 0x13},
    {Qt::Key_Escape, 0x1B},    {Qt::Key_Space, 0x20},   {Qt::Key_PageUp, 0x21}, {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},       {Qt::Key_Home, 0x24},    {Qt::Key_Left, 0x25},   {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},     {Qt::Key_Down, 0x28},    {Qt::Key_Insert, 0x2D}, {Qt::Key_Delete, 0x2E},
    {Qt::Key_Help, 0x2F},      {Qt::Key_Plus, 0x6B},    {Qt::Key_Minus, 0xBD},  {Qt::Key_Comma, 0xBC},
    {Qt::Key_Period, 0xBE},    {Qt::Key_Backtab, 0x09},  // Shift+Tab: the Tab key with Shift, as on Windows
};

}  // namespace

int virtualKeyOf(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + (qtKey - Qt::Key_F1);
    for (const KeyPair& k : kKeys)
        if (k.qt == qtKey) return k.vk;
    return 0;
}

int qtKeyOfVirtualKey(int vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
    if (vk >= 0x70 && vk <= 0x87) return Qt::Key_F1 + (vk - 0x70);
    for (const KeyPair& k : kKeys)
        if (k.vk == vk) return k.qt;
    return 0;
}

namespace {
std::unordered_map<long, VisualObject*>& liveHandles() {
    static std::unordered_map<long, VisualObject*> handles;
    return handles;
}
}  // namespace

VisualObject* findByHandle(long handle) {
    auto it = liveHandles().find(handle);
    return it == liveHandles().end() || it->second->isDestroying() ? nullptr : it->second;
}

VisualObject::VisualObject(std::string className, std::string typeName)
    : Object(std::move(className)), typeName_(std::move(typeName)) {
    static long next = 0;
    handle_ = ++next;
    liveHandles()[handle_] = this;
}

VisualObject::~VisualObject() {
    liveHandles().erase(handle_);
    pending_.clear();
    if (widget_) {
        widget_->hide();
        widget_->deleteLater();
    }
}

void VisualObject::setWidget(QWidget* widget) {
    widget_ = widget;
    if (widget) widget->setProperty(kObjectHandle, QVariant::fromValue<qlonglong>(handle_));
}

// A position or size set in layout units reads back as set while the widget keeps the pixels
// it was given (the conversion to pixels loses the fraction).
namespace {
int readBack(const std::optional<int>& set, int pixels, bool horizontal) {
    if (set && (horizontal ? units::toPixelsX(*set) : units::toPixelsY(*set)) == pixels) return *set;
    return horizontal ? units::toUnitsX(pixels) : units::toUnitsY(pixels);
}
}  // namespace

int VisualObject::x() const {
    QWidget* w = frameWidget();
    return w ? readBack(set_[0], w->x(), true) : 0;
}
int VisualObject::y() const {
    QWidget* w = frameWidget();
    return w ? readBack(set_[1], w->y(), false) : 0;
}
int VisualObject::width() const {
    QWidget* w = frameWidget();
    return w ? readBack(set_[2], w->width(), true) : 0;
}
int VisualObject::height() const {
    QWidget* w = frameWidget();
    return w ? readBack(set_[3], w->height(), false) : 0;
}

void VisualObject::move(int x, int y) {
    set_[0] = x;
    set_[1] = y;
    if (QWidget* w = frameWidget()) w->move(units::toPixelsX(x), units::toPixelsY(y));
}

void VisualObject::resize(int width, int height) {
    set_[2] = width;
    set_[3] = height;
    QWidget* w = frameWidget();
    if (!w) return;
    QSize size(std::max(0, units::toPixelsX(width)), std::max(0, units::toPixelsY(height)));
    // A window the user cannot resize still takes the size its program gives it.
    if (w->isWindow() && w->minimumSize() == w->maximumSize() && w->minimumSize() == w->size())
        w->setFixedSize(size);
    else
        w->resize(size);
}

bool VisualObject::visible() const {
    QWidget* w = frameWidget();
    return w && !w->isHidden();
}

void VisualObject::setVisible(bool visible) {
    if (QWidget* w = frameWidget()) w->setVisible(visible);
}

bool VisualObject::enabled() const { return widget_ && widget_->isEnabled(); }

void VisualObject::setEnabled(bool enabled) {
    if (QWidget* w = frameWidget()) w->setEnabled(enabled);
    if (widget_) widget_->setEnabled(enabled);
}

void VisualObject::setFocus() {
    if (widget_) widget_->setFocus(Qt::OtherFocusReason);
}

void VisualObject::setTabOrder(int order) {
    tabOrder_ = std::max(0, order);
    if (VisualObject* root = tabRoot()) root->applyTabOrder();
}

VisualObject* VisualObject::tabRoot() const {
    VisualObject* w = parentWindow();
    return w && w->constructed_ ? w : nullptr;
}

// One control's share of the chain: its widget and the focusable widgets inside it that belong
// to no control of its own.
struct VisualObject::TabUnit {
    QWidget* widget;
    bool skipped;
};

void VisualObject::collectTabUnits(std::vector<TabUnit>& units, bool skipped) const {
    // A control never given a number keeps its place behind the one made before it.
    std::vector<std::pair<int, const Control*>> ordered;
    int previous = 0;
    for (const Ref<Control>& r : controls_) {
        const Control* c = r.get();
        if (!c || !c->widget()) continue;
        if (c->tabOrder_ > 0) previous = c->tabOrder_;
        ordered.emplace_back(previous, c);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, c] : ordered) {
        const bool skip = skipped || c->tabOrder_ == 0;
        units.push_back({c->widget(), skip});
        c->collectTabUnits(units, skip);
    }
}

namespace {
// The focus policy a widget had before a tab order of 0 took the Tab key from it.
constexpr const char* kPolicyBeforeSkip = "rux_policy_before_skip";
// A label whose access key the tab order gave its control.
constexpr const char* kBuddyByOrder = "rux_buddy_by_order";
}  // namespace

void VisualObject::applyTabOrder() {
    QWidget* top = widget();
    if (!top) return;
    std::vector<TabUnit> units;
    collectTabUnits(units, false);
    if (units.empty()) return;
    std::unordered_map<QWidget*, size_t> unitOf;
    for (size_t i = 0; i < units.size(); ++i) unitOf.emplace(units[i].widget, i);
    // Every widget of the window goes to the innermost control that holds it, in the order the
    // chain has it now, so that a control's inner widgets keep their own order.
    std::vector<std::vector<QWidget*>> members(units.size());
    QWidget* w = top;
    do {
        for (QWidget* p = w; p && p != top; p = p->parentWidget()) {
            auto it = unitOf.find(p);
            if (it != unitOf.end()) {
                members[it->second].push_back(w);
                break;
            }
        }
        w = w->nextInFocusChain();
    } while (w && w != top);
    std::vector<QWidget*> stops;
    std::vector<QWidget*> riders;
    std::vector<size_t> stopsBefore(units.size() + 1, 0);  // stops of the units before each unit
    for (size_t i = 0; i < units.size(); ++i) {
        stopsBefore[i] = stops.size();
        for (QWidget* m : members[i]) {
            const QVariant before = m->property(kPolicyBeforeSkip);
            if (units[i].skipped) {
                if (!before.isValid() && (m->focusPolicy() & Qt::TabFocus)) {
                    m->setProperty(kPolicyBeforeSkip, static_cast<int>(m->focusPolicy()));
                    m->setFocusPolicy(m->focusPolicy() == Qt::TabFocus ? Qt::NoFocus : Qt::ClickFocus);
                }
                continue;
            }
            if (before.isValid()) {
                m->setFocusPolicy(static_cast<Qt::FocusPolicy>(before.toInt()));
                m->setProperty(kPolicyBeforeSkip, QVariant());
            }
            // A widget that hands its focus to another is passed by Tab; the other one stops.
            if ((m->focusPolicy() & Qt::TabFocus) && !m->focusProxy()) stops.push_back(m);
            else if (m->focusProxy()) riders.push_back(m);
        }
    }
    stopsBefore[units.size()] = stops.size();
    // As on Windows, a static text's access key takes the focus to the control made after it that
    // the Tab key stops at (one a script named stays its own).
    auto firstStopOf = [&](const Control& c) -> QWidget* {
        auto it = unitOf.find(c.widget());
        if (it == unitOf.end() || stopsBefore[it->second + 1] == stopsBefore[it->second]) return nullptr;
        return stops[stopsBefore[it->second]];
    };
    std::function<void(const VisualObject&)> giveBuddies = [&](const VisualObject& holder) {
        const auto& list = holder.controls_;
        for (size_t i = 0; i < list.size(); ++i) {
            const Control* c = list[i].get();
            if (!c) continue;
            giveBuddies(*c);
            auto* label = qobject_cast<QLabel*>(c->widget());
            if (!label || (label->buddy() && !label->property(kBuddyByOrder).toBool())) continue;
            QWidget* target = nullptr;
            if (!QKeySequence::mnemonic(label->text()).isEmpty())
                for (size_t j = i + 1; j < list.size() && !target; ++j)
                    if (const Control* next = list[j].get()) target = firstStopOf(*next);
            label->setBuddy(target);
            label->setProperty(kBuddyByOrder, target != nullptr);
        }
    };
    giveBuddies(*this);
    if (stops.empty()) return;
    // The first stop right behind the window: where Qt looks for the control that takes the focus
    // when the window is activated. Qt moves no widget behind one that takes no focus.
    const Qt::FocusPolicy own = top->focusPolicy();
    top->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(top, stops.front());
    top->setFocusPolicy(own);
    // A widget that hands its focus to a stop goes right behind it: Qt counts it in the Tab key's
    // way as its stop (a list's edit line made after the window opened, at the chain's end).
    auto follow = [&riders](QWidget* stop) {
        for (QWidget* r : riders) {
            if (r->focusProxy() != stop) continue;
            r->setFocusProxy(nullptr);
            QWidget::setTabOrder(stop, r);
            r->setFocusProxy(stop);
        }
    };
    follow(stops.front());
    for (size_t i = 1; i < stops.size(); ++i) {
        QWidget::setTabOrder(stops[i - 1], stops[i]);
        follow(stops[i]);
    }
}

void VisualObject::refreshTabOrder() {
    if (VisualObject* root = tabRoot()) root->applyTabOrder();
}

bool VisualObject::hasFocus() const {
    if (!widget_) return false;
    QWidget* f = QApplication::focusWidget();
    return f && (f == widget_ || widget_->isAncestorOf(f));
}

void VisualObject::setFont(std::string_view face, int points, int weight, bool italic, bool underline) {
    if (!widget_) return;
    QFont f(QString::fromUtf8(face.data(), static_cast<qsizetype>(face.size())));
    f.setStyleHint(QFont::SansSerif);
    if (points > 0) f.setPointSize(points);
    f.setWeight(weight >= 700 ? QFont::Bold : weight >= 600 ? QFont::DemiBold : QFont::Normal);
    f.setItalic(italic);
    f.setUnderline(underline);
    widget_->setFont(f);
}

void VisualObject::setRedraw(bool redraw) {
    if (!widget_) return;
    widget_->setUpdatesEnabled(redraw);
    if (redraw) widget_->update();
}

namespace {

std::optional<QPoint>& keyboardPoint() {
    static std::optional<QPoint> at;
    return at;
}

// A mouse press anywhere ends the keyboard's point: the next menu is the mouse's.
class MousePressWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)
            keyboardPoint().reset();
        return false;
    }
};

QPoint pointerPosition() { return keyboardPoint().value_or(QCursor::pos()); }

}  // namespace

void setKeyboardPointer(QPoint global) {
    static QPointer<MousePressWatch> watch;
    if (!watch && qApp) {
        watch = new MousePressWatch(qApp);
        qApp->installEventFilter(watch);
    }
    keyboardPoint() = global;
}

void clearKeyboardPointer() { keyboardPoint().reset(); }

std::optional<QPoint> keyboardPointer() { return keyboardPoint(); }

int VisualObject::pointerX() const {
    if (!widget_) return 0;
    return units::toUnitsX(widget_->mapFromGlobal(pointerPosition()).x());
}

int VisualObject::pointerY() const {
    if (!widget_) return 0;
    return units::toUnitsY(widget_->mapFromGlobal(pointerPosition()).y());
}

Window* VisualObject::parentWindow() const {
    for (Object* o = const_cast<VisualObject*>(this); o; o = o->parent())
        if (auto* w = dynamic_cast<Window*>(o)) return w;
    return nullptr;
}

Control* VisualObject::findControl(std::string_view name) const {
    for (const Ref<Control>& r : controls_) {
        Control* c = r.get();
        if (!c) continue;
        if (sameName(c->name(), name)) return c;
        if (Control* inner = c->findControl(name)) return inner;
    }
    for (const auto& p : pending_) {
        if (sameName(p->name(), name)) return p.get();
        if (Control* inner = p->findControl(name)) return inner;
    }
    return nullptr;
}

void VisualObject::attachControl(std::unique_ptr<Control> control, std::string name) {
    // The widget carries the control's name, for what tells which widget is which.
    if (QWidget* w = control->widget(); w && w->objectName().isEmpty()) w->setObjectName(QString::fromStdString(name));
    control->setName(std::move(name));
    placeControl(*control);
    controls_.push_back(Ref<Control>(control.get()));
    if (constructed_) {
        // Linked first, so that the inner controls' constructors find the whole chain of holders.
        control->setParent(this);
        control->constructControls();
        control->constructed_ = true;
        runtime::adopt(std::move(control), this);
        if (VisualObject* root = tabRoot()) root->applyTabOrder();
    } else {
        pending_.push_back(std::move(control));
    }
}

void VisualObject::placeControl(Control& control) {
    QWidget* host = clientWidget();
    QWidget* w = control.frameWidget();
    if (!host || !w) return;
    QRect g = w->geometry();
    // Only a control hidden by program stays hidden; a new one shows with its holder.
    bool hidden = w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden();
    w->setParent(host);
    w->setGeometry(g);
    w->setVisible(!hidden);
    if (control.standsBehind()) w->lower();
}

void VisualObject::constructControls() {
    constructed_ = true;
    std::vector<std::unique_ptr<Control>> pending = std::move(pending_);
    pending_.clear();
    for (auto& control : pending) {
        control->setParent(this);
        control->constructControls();
        runtime::adopt(std::move(control), this);
    }
}

void VisualObject::forwardInputEvents(QWidget* source, bool focusEvents) {
    if (!source) return;
    source->setMouseTracking(true);
    source->setProperty(kReportsInput, true);
    mouseOrigin();
    Ref<VisualObject> self(this);
    auto toUnits = [source, self](QPoint p) -> std::pair<int, int> {
        QWidget* target = self ? self->widget() : nullptr;
        if (target && target != source) p = target->mapFromGlobal(source->mapToGlobal(p));
        return {units::toUnitsX(p.x()), units::toUnitsY(p.y())};
    };
    source->installEventFilter(new InputFilter(source, [self, source, focusEvents, toUnits](QEvent* e) {
        VisualObject* o = self.get();
        if (!o) return false;
        switch (e->type()) {
        case QEvent::FocusIn:
            if (focusEvents) o->trigger("getfocus");
            break;
        case QEvent::FocusOut:
            if (focusEvents) o->trigger("losefocus");
            break;
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->isAutoRepeat()) break;
            int flags = (k->modifiers() & Qt::ShiftModifier ? 1 : 0) | (k->modifiers() & Qt::ControlModifier ? 2 : 0);
            o->trigger("keyup", {virtualKeyOf(k->key()), flags});
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove: {
            if (!raisedAt(source, e->type())) break;
            auto* m = static_cast<QMouseEvent*>(e);
            if (!o->enabled()) {
                // A disabled control takes no input; the pointer's moves over it are those of what
                // holds it, as Windows hands them to the parent (a static text's reach it anyway).
                if (e->type() == QEvent::MouseMove && !o->passesMouseMoves()) moveOverDisabled(*o, *m);
                break;
            }
            auto [ux, uy] = toUnits(m->position().toPoint());
            Qt::MouseButtons held = m->buttons();
            if (e->type() == QEvent::MouseButtonRelease) held |= m->button();
            int flags = mouseFlags(held, m->modifiers());
            if (e->type() == QEvent::MouseMove)
                o->trigger("mousemove", {flags, ux, uy});
            else if (m->button() == Qt::LeftButton)
                o->trigger(e->type() == QEvent::MouseButtonPress ? "lbuttondown" : "lbuttonup", {flags, ux, uy});
            else if (m->button() == Qt::RightButton && e->type() == QEvent::MouseButtonPress)
                o->trigger("rbuttondown", {flags, ux, uy});
            break;
        }
        case QEvent::ContextMenu:
            // An object whose script answers the right button shows what that script shows, not
            // the toolkit's own menu of the widget.
            return static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Mouse &&
                   o->hasEvent("rbuttondown");
        default:
            break;
        }
        return false;
    }));
}

void VisualObject::answerKeyboardMenus(QWidget* source) {
    if (!source) return;
    Ref<VisualObject> self(this);
    source->installEventFilter(new detail::ContextKeys(
        source,
        [self, source] {
            VisualObject* o = self.get();
            QWidget* target = o ? o->widget() : nullptr;
            if (!target || !o->enabled()) return;
            // Right-clicked where the caret stands, the menu's place beside it.
            const QRect caret = source->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            const QPoint at(std::clamp(caret.left(), 0, std::max(0, source->width() - 1)),
                            std::clamp(caret.bottom(), 0, std::max(0, source->height() - 1)));
            const QPoint global = source->mapToGlobal(at);
            setKeyboardPointer(global);
            const QPoint there = target->mapFromGlobal(global);
            o->trigger("rbuttondown", {mouseFlags(Qt::RightButton, {}), units::toUnitsX(there.x()),
                                       units::toUnitsY(there.y())});
        },
        [self] { return self && self->enabled() && self->hasEvent("rbuttondown"); }));
}

Control::Control(std::string className, std::string typeName)
    : VisualObject(std::move(className), std::move(typeName)) {}

void Control::setBorder(Border border) {
    border_ = border;
    auto* frame = qobject_cast<QFrame*>(widget());
    if (!frame) return;
    switch (border) {
    case Border::None:
        frame->setFrameStyle(QFrame::NoFrame);
        break;
    case Border::Box:
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        frame->setLineWidth(1);
        break;
    case Border::Shadow:
        frame->setFrameStyle(QFrame::Box | QFrame::Raised);
        frame->setLineWidth(1);
        break;
    case Border::Lowered:
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        frame->setLineWidth(2);
        break;
    case Border::Raised:
        frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
        frame->setLineWidth(2);
        break;
    }
}

std::string typeOf(const Object* object) {
    if (!object) return {};
    if (auto* v = dynamic_cast<const VisualObject*>(object)) return v->typeName();
    if (dynamic_cast<const Menu*>(object)) return "menu";
    return "nonvisualobject";
}

Object* getParent(const Object* object) { return object ? object->parent() : nullptr; }

}  // namespace runtime
