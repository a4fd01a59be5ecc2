#include "runtime/ui/Window.h"

#include "runtime/core/Application.h"
#include "runtime/core/EventQueue.h"
#include "runtime/ui/Controls.h"
#include "runtime/ui/Menu.h"
#include "runtime/ui/Pictures.h"
#include "runtime/ui/Units.h"
#include "runtime/ui/detail/UiHelpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>

namespace runtime {

namespace {
bool userControlsToolbars() {
    Application* app = Application::instance();
    return !app || app->toolbarUserControl();
}
}  // namespace

// The Qt side of a window: hands closing, sizing, activation and Enter/Esc to the window.
class WindowWidget : public QMainWindow {
public:
    explicit WindowWidget(Window* owner) : owner_(owner) {}
    // A window keeps the size its script gave it (its controls are placed, not laid out).
    QSize sizeHint() const override { return size(); }
    // The toolbars' own popup (hide and show them) only while the application lets the user.
    QMenu* createPopupMenu() override {
        if (!userControlsToolbars()) return nullptr;
        return QMainWindow::createPopupMenu();
    }

protected:
    // F1 in a sheet is the sheet's help: taken before the frame's menu makes it its shortcut, it
    // comes to keyPressEvent as in any other window.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ShortcutOverride) {
            const auto* k = static_cast<QKeyEvent*>(e);
            if (Window* w = owner_.get(); w && w->isSheet() && k->key() == Qt::Key_F1 && k->modifiers() == Qt::NoModifier) {
                e->accept();
                return true;
            }
        }
        return QMainWindow::event(e);
    }
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        if (Window* w = owner_.get()) w->userClose();
    }
    void resizeEvent(QResizeEvent* e) override {
        QMainWindow::resizeEvent(e);
        if (Window* w = owner_.get()) w->raiseResize();
    }
    void changeEvent(QEvent* e) override {
        QMainWindow::changeEvent(e);
        Window* w = owner_.get();
        if (!w) return;
        if (e->type() == QEvent::WindowStateChange) {
            w->keepToBoxes();
            w->raiseResize();
        } else if (e->type() == QEvent::ActivationChange && !w->isSheet() && w->isOpen()) {
            w->trigger(isActiveWindow() ? "activate" : "deactivate");
        }
    }
    void keyPressEvent(QKeyEvent* e) override {
        Window* w = owner_.get();
        if (w && e->modifiers() == Qt::NoModifier &&
            (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape)) {
            // A child window's key that no button of its own takes goes on to its parent's.
            if (!w->pressButton(e->key() == Qt::Key_Escape) && w->kind() == WindowKind::Child) e->ignore();
            return;
        }
        // F1 that no menu took asks the window for its help, as Windows' WM_HELP does.
        if (w && e->modifiers() == Qt::NoModifier && e->key() == Qt::Key_F1) {
            w->trigger("help");
            return;
        }
        // Ctrl+F4 that no menu took closes a sheet, as an MDI child's own key does on Windows.
        if (w && w->isSheet() && e->modifiers() == Qt::ControlModifier && e->key() == Qt::Key_F4) {
            w->userClose();
            return;
        }
        QMainWindow::keyPressEvent(e);
    }

private:
    Ref<Window> owner_;
};

namespace {

std::vector<Ref<Window>>& registry() {
    static std::vector<Ref<Window>> windows;
    return windows;
}

long& openings() {
    static long count = 0;
    return count;
}

void collectButtons(const VisualObject& holder, std::vector<CommandButton*>& out) {
    for (const Ref<Control>& r : holder.controls()) {
        Control* c = r.get();
        if (!c) continue;
        if (auto* b = dynamic_cast<CommandButton*>(c)) out.push_back(b);
        collectButtons(*c, out);
    }
}

// A toolbar row as narrow as its 16-pixel pictures allow: a sheet keeps the room its size asks
// for in the frame's client area. The style gives back its own margins when it changes.
class MenuToolBar : public QToolBar {
public:
    explicit MenuToolBar(const QString& name) : QToolBar(name) {
        setIconSize(QSize(16, 16));
        narrow();
    }

protected:
    void changeEvent(QEvent* e) override {
        QToolBar::changeEvent(e);
        if (e->type() == QEvent::StyleChange) narrow();
    }

private:
    void narrow() {
        if (layout()) layout()->setContentsMargins(1, 1, 1, 1);
    }
};

// The toolbar of a window's menu; one the user may not change has no popup, does not move and
// does not float.
QToolBar* addMenuToolBar(QMainWindow* w, const QString& name = QStringLiteral("toolbar")) {
    QToolBar* t = new MenuToolBar(name);
    w->addToolBar(t);
    t->setObjectName(name);
    t->setMovable(false);
    t->setFloatable(false);
    if (!userControlsToolbars()) {
        t->setContextMenuPolicy(Qt::PreventContextMenu);
        t->toggleViewAction()->setVisible(false);
    }
    return t;
}

// Shows a window (or a sheet's sub-window) normal (0), minimised (1) or maximised (2).
void showIn(QWidget* w, int state) {
    if (state == 1)
        w->showMinimized();
    else if (state == 2)
        w->showMaximized();
    else
        w->show();
}

}  // namespace

Window::Window(std::string className, WindowKind kind) : VisualObject(std::move(className), "window"), kind_(kind) {
    auto* w = new WindowWidget(this);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* client = new QWidget;
    client->setObjectName("client");
    w->setCentralWidget(client);
    client_ = client;
    setWidget(w);
    w->resize(400, 300);
    if (kind == WindowKind::Response) {
        w->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        w->setWindowModality(Qt::ApplicationModal);
    } else if (kind == WindowKind::Popup) {
        w->setWindowFlags(Qt::Window);
    }
    forwardInputEvents(client, false);
}

Window::~Window() {
    if (menuBar_ && menu_) menu_->detach();
    if (subWindow_) {
        subWindow_->hide();
        subWindow_->deleteLater();
    }
}

QMainWindow* Window::mainWidget() const { return static_cast<QMainWindow*>(widget()); }

QWidget* Window::clientWidget() const { return client_; }

void Window::setClientWidget(QWidget* client) { client_ = client; }

QWidget* Window::frameWidget() const {
    if (subWindow_) return subWindow_;
    return widget();
}

FrameWindow* Window::frame() const { return frame_.get(); }

int Window::open(Window* parent) { return openAs(parent, nullptr); }

int Window::openWithParm(Value parameter, Window* parent) {
    parameter_ = std::move(parameter);
    return openAs(parent, nullptr);
}

int Window::openWithParm(Ref<Object> parameter, Window* parent) {
    parameterObject_ = parameter;
    return openAs(parent, nullptr);
}

int Window::openSheet(FrameWindow& frame, Value parameter, Ref<Object> parameterObject) {
    parameter_ = std::move(parameter);
    parameterObject_ = parameterObject;
    return openAs(&frame, &frame);
}

int Window::openAs(Window* parent, FrameWindow* frame) {
    QMainWindow* w = mainWidget();
    if (closed_ || !w) return -1;
    if (open_) {
        // Brought forward: in front of the other sheets, a maximised one too, with the focus.
        if (subWindow_ && frame_) {
            frame_->coverActiveSheet(this);
            if (subWindow_->isMinimized()) subWindow_->showNormal();
            frame_->mdiArea()->setActiveSubWindow(subWindow_);
            subWindow_->raise();
        }
        w->raise();
        w->activateWindow();
        InputOrder::instance().awaitActivation(w);
        return -1;
    }
    open_ = true;
    ++openings();
    Ref<Window> self(this);
    auto& reg = registry();
    reg.erase(std::remove_if(reg.begin(), reg.end(), [](const Ref<Window>& r) { return !r.isValid(); }), reg.end());
    reg.push_back(self);
    if (parent && parent != this) setParent(parent);
    if (frame) {
        frame->coverActiveSheet(this);
        frame_ = Ref<FrameWindow>(frame);
        frame->sheets_.push_back(Ref<Window>(this));
    } else if (parent && (kind_ == WindowKind::Popup || kind_ == WindowKind::Response)) {
        QRect g = w->geometry();
        w->setParent(parent->mainWidget(), w->windowFlags());
        w->setGeometry(g);
    } else if (parent && kind_ == WindowKind::Child && parent->clientWidget()) {
        QRect g = w->geometry();
        // A plain part of its parent, not a window of its own, so that the Tab key runs through
        // it on its way through the parent's controls instead of staying inside it.
        w->setParent(parent->clientWidget(), Qt::Widget);
        w->setGeometry(g);
    }
    constructControls();
    if (!self) return -1;
    applyTabOrder();
    trigger("open");
    if (!self || closed_) return 1;
    if (frame) {
        QRect g = w->geometry();
        subWindow_ = frame->mdiArea()->addSubWindow(w);
        subWindow_->setAttribute(Qt::WA_DeleteOnClose, false);
        // The sheet's keys are its menu's: the system menu's own Close key (Ctrl+W) would make
        // the menu's Ctrl+W ambiguous, so that neither acts.
        if (QMenu* system = subWindow_->systemMenu())
            for (QAction* a : system->actions()) a->setShortcuts({});
        // Come forward again, the sheet's focus is where it was when it went back.
        QObject::connect(subWindow_, &QMdiSubWindow::windowStateChanged, subWindow_,
                         [self](Qt::WindowStates before, Qt::WindowStates now) {
                             if (!self || (before & Qt::WindowActive) || !(now & Qt::WindowActive)) return;
                             deferCall(self->subWindow_, [self] {
                                 Window* sheet = self.get();
                                 if (!sheet || !sheet->subWindow_ || !(sheet->subWindow_->windowState() & Qt::WindowActive)) return;
                                 QWidget* back = sheet->sheetFocus_;
                                 QWidget* now = QApplication::focusWidget();
                                 if (!back || back == now || !back->isVisible() || !back->isEnabled()) return;
                                 if (now && !sheet->subWindow_->isAncestorOf(now)) return;
                                 back->setFocus(Qt::ActiveWindowFocusReason);
                             });
                         });
        subWindow_->resize(subWindow_->sizeHint());
        subWindow_->move(g.topLeft());
        showIn(subWindow_, shownState_);
        frame->mdiArea()->setActiveSubWindow(subWindow_);
        frame->sheetActivated();
    } else {
        showIn(w, shownState_);
        // A window that takes no keyboard leaves the activation where it is.
        const bool takesKeyboard =
            !w->testAttribute(Qt::WA_ShowWithoutActivating) && !(w->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        if (kind_ != WindowKind::Child && takesKeyboard) w->activateWindow();
        // A dialog opens with the focus on its first control by tab order, unless its script
        // chose another one: not on a default button that a stray Space would press.
        if ((kind_ == WindowKind::Response || kind_ == WindowKind::Popup) && takesKeyboard && !w->focusWidget())
            for (QWidget* n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain())
                if (w->isAncestorOf(n) && (n->focusPolicy() & Qt::TabFocus) && !n->focusProxy() && n->isVisible() &&
                    n->isEnabled()) {
                    n->setFocus(Qt::TabFocusReason);
                    break;
                }
    }
    if (menu_) menuHost()->refreshMenu();
    if (kind_ == WindowKind::Response) {
        EventLoop::runModal([self] { return !self.isValid() || self->closed_; });
    }
    return 1;
}

bool Window::userClose() {
    // A dialog without a control menu has no close of its own: the window manager's close (which
    // it may show all the same) is its cancel, so that the opener reads the cancel button's answer
    // and not the one a dialog before it left behind.
    if (kind_ == WindowKind::Response && !controlMenu_) {
        if (CommandButton* cancel = cancelButton(); cancel && cancel->enabled()) {
            Ref<Window> self(this);
            cancel->click();
            return !self || closed_;
        }
    }
    return close() == 1;
}

void Window::keepToBoxes() {
    QWidget* w = widget();
    if (!w || isSheet()) return;
    detail::keepToBoxes(w, minimizeBox_, maximizeBox_);
}

int Window::close() {
    if (closing_ || closed_) return -1;
    Ref<Window> self(this);
    closing_ = true;
    // A frame's sheets close first; one that refuses keeps the frame open.
    if (auto* f = dynamic_cast<FrameWindow*>(this)) {
        for (Window* sheet : f->sheets()) {
            if (sheet->close() != 1) {
                if (self) closing_ = false;
                return -1;
            }
        }
    }
    if (!self) return 1;
    Value refuse = trigger("closequery");
    if (!self) return 1;
    closing_ = false;
    if (refuse.toInt() != 0) return -1;
    closed_ = true;
    trigger("close");
    if (!self) return 1;
    QWidget* fw = frameWidget();
    const bool wasActive = fw && fw->isActiveWindow() && !isSheet() && kind_ != WindowKind::Child;
    FrameWindow* f = frame_.get();
    // Only the sheet in front shows maximised.
    const bool wasMaximised = f && subWindow_ && subWindow_->isMaximized();
    if (f) f->uncovered_ = Ref<Window>();
    if (fw) fw->hide();
    destroy(this);
    if (f) {
        f->sheetActivated();
        // As the frame showed its sheets maximised, the sheet that comes forward shows so too,
        // unless it was covered by a sheet opened over it: then it shows as it was.
        Window* next = f->activeSheet();
        if (!next && f->mdi_) {
            // The area may activate the next sheet only later: the one it will, the last active.
            const QList<QMdiSubWindow*> order = f->mdi_->subWindowList(QMdiArea::ActivationHistoryOrder);
            for (auto it = order.rbegin(); it != order.rend() && !next; ++it)
                for (Window* sheet : f->sheets())
                    if (sheet->subWindow_ == *it && (*it)->isVisible()) next = sheet;
        }
        if (wasMaximised && next && next != f->uncovered_.get() && next->windowState() == 0)
            next->setWindowState(2);
        f->uncovered_ = Ref<Window>();
    }
    // As on Windows, the program's next window takes the activation, so the keyboard keeps working
    // without a click (a window manager may give it to no window at all).
    if (wasActive) {
        const std::vector<Window*> open = openWindows();
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            Window* next = *it;
            if (next->isSheet() || next->kind_ == WindowKind::Child) continue;
            if (QWidget* nw = next->frameWidget(); nw && nw->isVisible()) {
                nw->activateWindow();
                InputOrder::instance().awaitActivation(nw);
                break;
            }
        }
    }
    // The application ends when its last window has closed.
    if (Application* app = Application::instance(); app && !app->halted() && openWindows().empty()) app->quit();
    return 1;
}

void Window::setEnabled(bool enabled) {
    QWidget* w = widget();
    // Qt takes the focus from a control that is disabled and does not give it back.
    if (w && !enabled && w->isEnabled()) focusBeforeDisable_ = w->focusWidget();
    VisualObject::setEnabled(enabled);
    if (!w || !enabled) return;
    QWidget* previous = focusBeforeDisable_;
    focusBeforeDisable_ = nullptr;
    if (previous && !w->focusWidget() && previous->isVisible() && previous->isEnabled())
        previous->setFocus(Qt::OtherFocusReason);
}

std::string Window::title() const {
    return widget() ? widget()->windowTitle().toStdString() : std::string();
}

void Window::setTitle(std::string_view title) {
    if (widget()) widget()->setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
}

void Window::setIcon(std::string_view picture) {
    if (widget()) widget()->setWindowIcon(pictureIcon(picture));
}

void Window::center() {
    QSize area;
    if (subWindow_ && frame_)
        area = frame_->mdiArea()->viewport()->size();
    else if (QScreen* s = QGuiApplication::primaryScreen())
        area = s->geometry().size();
    int x = (units::toUnitsX(area.width()) - width()) / 2;
    int y = (units::toUnitsY(area.height()) - height()) / 2;
    move(x, y);
}

void Window::setTitleBarBoxes(bool controlMenu, bool minimizeBox, bool maximizeBox) {
    controlMenu_ = controlMenu;
    minimizeBox_ = minimizeBox;
    maximizeBox_ = maximizeBox;
    if (QWidget* w = widget()) detail::setTitleBarBoxes(w, controlMenu, minimizeBox, maximizeBox);
}

void Window::setFrameless(bool frameless) {
    QWidget* w = widget();
    if (!w) return;
    Qt::WindowFlags f = w->windowFlags();
    f.setFlag(Qt::FramelessWindowHint, frameless);
    bool shown = w->isVisible();
    w->setWindowFlags(f);
    if (shown) w->show();
}

void Window::setResizable(bool resizable) {
    QWidget* w = widget();
    if (!w) return;
    if (resizable) {
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        w->setFixedSize(w->size());
    }
}

long Window::openedCount() { return openings(); }

std::vector<Window*> Window::openWindows() {
    std::vector<Window*> out;
    for (const Ref<Window>& r : registry())
        if (Window* w = r.get(); w && w->isOpen()) out.push_back(w);
    return out;
}

int Window::windowState() const {
    QWidget* w = frameWidget();
    if (!w) return 0;
    if (w->isMinimized()) return 1;
    if (w->isMaximized()) return 2;
    return 0;
}

void Window::setWindowState(int state) {
    QWidget* w = frameWidget();
    if (!w) return;
    if (!w->isVisible() && !w->isMinimized()) {
        shownState_ = state;
        return;
    }
    if (state == 0)
        w->showNormal();
    else
        showIn(w, state);
}

void Window::raiseResize() {
    if (!isOpen()) return;
    QWidget* c = client_ ? client_.data() : mainWidget()->centralWidget();
    if (!c) return;
    trigger("resize", {windowState(), units::toUnitsX(c->width()), units::toUnitsY(c->height())});
}

Menu* Window::menu() const { return menu_.get(); }

void Window::setMenu(Ref<Menu> menu) {
    if (Menu* old = menu_.get(); old && old != menu.get()) old->detach();
    menu_ = menu;
    if (Menu* m = menu_.get()) m->setParentWindow(this);
    if (open_) menuHost()->refreshMenu();
}

Window* Window::menuHost() {
    if (FrameWindow* f = frame_.get()) return f;
    return this;
}

QMenuBar* Window::menuBar() const {
    if (FrameWindow* f = frame_.get()) return f->menuBar_;
    return menuBar_;
}

QToolBar* Window::toolBar() const {
    if (FrameWindow* f = frame_.get()) return f->sheetToolBar_;
    return toolBar_;
}

bool Window::toolbarVisible() const { return toolbarVisible_; }

void Window::setToolbarVisible(bool visible) {
    toolbarVisible_ = visible;
    menuHost()->showToolBars();
}

void Window::showToolBars() {
    if (toolBar_) toolBar_->setVisible(toolbarVisible_ && !toolBar_->actions().isEmpty());
}

void Window::refreshMenu() {
    QMainWindow* w = mainWidget();
    Menu* m = menu_.get();
    if (!w || isSheet()) return;
    if (!m) {
        if (menuBar_) menuBar_->clear();
        if (toolBar_) toolBar_->clear();
        return;
    }
    if (!menuBar_) menuBar_ = w->menuBar();
    if (!toolBar_) toolBar_ = addMenuToolBar(w);
    m->attach(menuBar_, toolBar_, w, this);
    showToolBars();
}

void Window::setMicroHelp(std::string_view text) {
    if (FrameWindow* f = frame_.get()) f->setMicroHelp(text);
}

CommandButton* Window::defaultButton() const {
    std::vector<CommandButton*> buttons;
    collectButtons(*this, buttons);
    for (CommandButton* b : buttons)
        if (b->isDefault()) return b;
    return nullptr;
}

CommandButton* Window::cancelButton() const {
    std::vector<CommandButton*> buttons;
    collectButtons(*this, buttons);
    for (CommandButton* b : buttons)
        if (b->isCancel()) return b;
    return nullptr;
}

bool Window::pressButton(bool cancel) {
    std::vector<CommandButton*> buttons;
    collectButtons(*this, buttons);
    CommandButton* target = nullptr;
    if (!cancel) {
        for (CommandButton* b : buttons)
            if (b->hasFocus()) target = b;
    }
    if (!target) target = cancel ? cancelButton() : defaultButton();
    // Esc is the cancel button's also where the window hides that button (a box with OK alone),
    // as a dialog's cancel command is.
    if (!target || (!cancel && !target->visible()) || !target->enabled()) return false;
    target->click();
    return true;
}

// --- FrameWindow -----------------------------------------------------------------------------

FrameWindow::FrameWindow(std::string className) : Window(std::move(className), WindowKind::Frame) {
    QMainWindow* w = mainWidget();
    auto* mdi = new QMdiArea;
    mdi->setObjectName("mdi_1");
    // A sheet larger than the client area can still be reached.
    mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    w->setCentralWidget(mdi);  // replaces the client area
    setClientWidget(nullptr);
    mdi_ = mdi;
    w->statusBar()->setObjectName("statusbar");
    if (Application* app = Application::instance()) setMicroHelp(app->microHelpDefault());
    w->resize(900, 650);
    Ref<FrameWindow> self(this);
    QObject::connect(mdi, &QMdiArea::subWindowActivated, mdi, [self](QMdiSubWindow*) {
        if (FrameWindow* f = self.get()) f->sheetActivated();
    });
    // Only a move within the active sheet counts: not Qt's own from a control that is being
    // hidden or disabled (a sheet going back hands its focus on so), nor the one it makes as the
    // sheet or the frame comes forward, once the sheet has a focus of its own.
    QObject::connect(qApp, &QApplication::focusChanged, mdi, [self](QWidget* before, QWidget* now) {
        FrameWindow* f = self.get();
        if (!f || !now || (before && (!before->isVisible() || !before->isEnabled()))) return;
        for (Window* sheet : f->sheets())
            if (sheet->subWindow_ && (sheet->subWindow_->windowState() & Qt::WindowActive) &&
                sheet->subWindow_->isAncestorOf(now) && (before || !sheet->sheetFocus_))
                sheet->sheetFocus_ = now;
    });
}

FrameWindow::~FrameWindow() = default;

QStatusBar* FrameWindow::statusBar() const { return mainWidget() ? mainWidget()->statusBar() : nullptr; }

std::string FrameWindow::microHelp() const {
    QStatusBar* s = statusBar();
    return s ? s->currentMessage().toStdString() : std::string();
}

void FrameWindow::setMicroHelp(std::string_view text) {
    if (QStatusBar* s = statusBar())
        s->showMessage(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

std::string FrameWindow::statusText() const {
    return statusText_ ? statusText_->property("fullText").toString().toStdString() : std::string();
}

void FrameWindow::setStatusText(std::string_view text) {
    QStatusBar* s = statusBar();
    if (!s) return;
    if (!statusText_) {
        statusText_ = new QLabel;
        statusText_->setObjectName("statustext");
        s->addPermanentWidget(statusText_);
    }
    const QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Within the bar, so that the frame keeps its size; a long path loses its middle and shows whole
    // as the field's tooltip.
    const int room = std::max(200, s->width() - 160);
    statusText_->setText(statusText_->fontMetrics().elidedText(t, Qt::ElideMiddle, room));
    statusText_->setToolTip(t);
    statusText_->setProperty("fullText", t);
}

std::vector<Window*> FrameWindow::sheets() const {
    std::vector<Window*> out;
    for (const Ref<Window>& r : const_cast<FrameWindow*>(this)->sheets_)
        if (Window* s = r.get(); s && !s->closed_) out.push_back(s);
    return out;
}

Window* FrameWindow::activeSheet() const {
    QMdiSubWindow* active = mdi_ ? mdi_->activeSubWindow() : nullptr;
    if (!active) active = mdi_ ? mdi_->currentSubWindow() : nullptr;
    for (Window* s : sheets())
        if (s->subWindow_ == active) return s;
    return nullptr;
}

void FrameWindow::coverActiveSheet(Window* front) {
    Window* covered = activeSheet();
    if (!covered || covered == front) return;
    covered->coveredState_ = covered->windowState();
    covered->coveredBy_ = Ref<Window>(front);
}

void FrameWindow::sheetActivated() {
    Window* sheet = activeSheet();
    // A sheet that comes forward because the sheet opened over it has closed gets its own state
    // back; one the user brings forward meanwhile is taken as it shows.
    if (sheet && sheet->coveredState_ >= 0) {
        const int state = sheet->coveredState_;
        const bool uncovered = !sheet->coveredBy_ || sheet->coveredBy_->closed_;
        sheet->coveredState_ = -1;
        sheet->coveredBy_ = Ref<Window>();
        if (uncovered) {
            uncovered_ = Ref<Window>(sheet);
            if (sheet->windowState() != state) sheet->setWindowState(state);
        }
    }
    if (sheet && sheet != lastActive_.get()) {
        lastActive_ = Ref<Window>(sheet);
        sheet->trigger("activate");
    }
    if (shownMenu() != shown_.get()) refreshMenu();
}

Menu* FrameWindow::shownMenu() const {
    if (Window* s = activeSheet(); s && s->menu()) return s->menu();
    return menu();
}

void FrameWindow::refreshMenu() {
    QMainWindow* w = mainWidget();
    if (!w) return;
    Menu* m = shownMenu();
    Menu* own = menu();
    if (Menu* old = shown_.get(); old && old != m && old != own) old->detach();
    shown_ = Ref<Menu>(m);
    if (!menuBar_) menuBar_ = w->menuBar();
    if (!toolBar_) toolBar_ = addMenuToolBar(w);
    if (!sheetToolBar_) {
        w->addToolBarBreak(Qt::TopToolBarArea);
        sheetToolBar_ = addMenuToolBar(w, QStringLiteral("sheettoolbar"));
    }
    // The frame's own menu keeps its toolbar; it gives up the menu bar (and its keys) to a
    // sheet's menu. Attached first: attaching takes the tree out of where it was shown.
    if (own) {
        own->attach(m == own ? menuBar_.data() : nullptr, toolBar_, w, this);
    } else {
        toolBar_->clear();
    }
    if (m && m != own) {
        m->attach(menuBar_, sheetToolBar_, w, this);
    } else {
        if (!m) menuBar_->clear();
        sheetToolBar_->clear();
    }
    showToolBars();
}

void FrameWindow::showToolBars() {
    Window::showToolBars();
    if (!sheetToolBar_) return;
    Window* sheet = activeSheet();
    sheetToolBar_->setVisible(sheet && sheet->menu() && sheet->toolbarVisible() &&
                              !sheetToolBar_->actions().isEmpty());
}

void FrameWindow::arrangeSheets(int how) {
    if (!mdi_) return;
    std::vector<QMdiSubWindow*> subs;
    for (Window* s : sheets())
        if (s->subWindow_ && !s->subWindow_->isHidden()) subs.push_back(s->subWindow_);
    QSize area = mdi_->viewport()->size();
    switch (how) {
    case Cascade:
        mdi_->cascadeSubWindows();
        break;
    case Layer:
        for (QMdiSubWindow* s : subs) {
            if (s->isMinimized() || s->isMaximized()) s->showNormal();
            s->setGeometry(0, 0, area.width(), area.height());
        }
        if (QMdiSubWindow* a = mdi_->activeSubWindow()) a->raise();
        break;
    case Icons: {
        int x = 0;
        for (QMdiSubWindow* s : subs) {
            if (!s->isMinimized()) continue;
            QSize sz = s->size();
            s->move(x, area.height() - sz.height());
            x += sz.width();
        }
        break;
    }
    case Tile:
    case TileHorizontal: {
        std::vector<QMdiSubWindow*> normal;
        for (QMdiSubWindow* s : subs)
            if (!s->isMinimized()) normal.push_back(s);
        int n = static_cast<int>(normal.size());
        for (int i = 0; i < n; ++i) {
            if (normal[i]->isMaximized()) normal[i]->showNormal();
            if (how == Tile) {
                int w = area.width() / n;
                normal[i]->setGeometry(i * w, 0, i == n - 1 ? area.width() - i * w : w, area.height());
            } else {
                int h = area.height() / n;
                normal[i]->setGeometry(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
            }
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace runtime
