#pragma once
// Windows: main, popup, response (modal: open returns after the window closed), child, and the
// MDI frame whose sheets are main windows opened in it.
//
// Events raised: open (after the controls' constructors), closequery (a non-zero answer refuses
// to close), close, resize(sizetype, newwidth, newheight) on every size change (sizetype 0
// normal, 1 minimised, 2 maximised), mousemove(flags, xpos, ypos) over the free area, activate,
// deactivate; and the input events of VisualObject over the free area.
#include "runtime/ui/VisualObject.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QMainWindow;
class QStatusBar;

namespace runtime {

class FrameWindow;
class Menu;
class CommandButton;

enum class WindowKind { Main, Popup, Response, Child, Frame };

class Window : public VisualObject {
public:
    explicit Window(std::string className, WindowKind kind = WindowKind::Main);
    ~Window() override;

    WindowKind kind() const { return kind_; }
    QMainWindow* mainWidget() const;
    QWidget* clientWidget() const override;

    // Opens the window over `parent` (child and popup windows stand on it); one whose widget takes
    // no keyboard (Qt::WindowDoesNotAcceptFocus) leaves the activation where it is. Answers 1; -1
    // when it is open already (it is brought to the front) or was closed. A response window returns
    // only after it closed, the posted events running meanwhile.
    int open(Window* parent = nullptr);
    int openWithParm(Value parameter, Window* parent = nullptr);
    int openWithParm(Ref<Object> parameter, Window* parent = nullptr);
    // Opens the window as a sheet of the frame.
    int openSheet(FrameWindow& frame, Value parameter = {}, Ref<Object> parameterObject = {});
    // What the opener passed (a value, or an object).
    const Value& parameter() const { return parameter_; }
    Object* parameterObject() const { return parameterObject_.get(); }
    bool isOpen() const { return open_ && !closed_; }
    bool isSheet() const { return frame_.isValid(); }
    FrameWindow* frame() const;

    // Closes: closequery (non-zero refuses: -1), close, then the window and its controls are
    // destroyed. Answers 1 when closed. The user's close box takes the same way.
    int close();
    // The windows open now (sheets and child windows included).
    static std::vector<Window*> openWindows();
    // How many windows have been opened so far: what a script opened tells by a change of it.
    static long openedCount();

    std::string title() const;
    void setTitle(std::string_view title);
    // The window's icon: a picture name (a file, one of the picture folders', or a stock one).
    void setIcon(std::string_view picture);
    // Moves the window so that it is centred on the screen (or on the frame's area for a sheet).
    void center();
    // The title bar's boxes and the sizing border (a dialog has neither control menu, nor
    // minimise and maximise boxes, and cannot be resized).
    // Under a window manager that shows the boxes all the same, the window keeps to them: a
    // response window without control menu closed by the window manager is cancelled (its cancel
    // button pressed, as Esc does), and a minimise or maximise it has no box for is undone.
    void setTitleBarBoxes(bool controlMenu, bool minimizeBox, bool maximizeBox);
    bool controlMenu() const { return controlMenu_; }
    bool minimizeBox() const { return minimizeBox_; }
    bool maximizeBox() const { return maximizeBox_; }
    // A window without title bar and border (a splash) has no frame at all.
    void setFrameless(bool frameless);
    void setResizable(bool resizable);
    // Minimised (1), maximised (2) or normal (0); a sheet is maximised in the frame's client area.
    // Set before the window shows (in its open event), it shows so.
    int windowState() const;
    void setWindowState(int state);
    // Disabling takes the keyboard focus from the window's controls; enabling gives it back to
    // the control that had it.
    void setEnabled(bool enabled) override;

    // The window's menu: created with it, destroyed with it; a sheet's menu shows in the frame.
    Menu* menu() const;
    void setMenu(Ref<Menu> menu);
    template <class M, class... A>
    Ref<M> createMenu(A&&... args) {
        Ref<M> m = runtime::adopt(std::make_unique<M>(std::forward<A>(args)...), this);
        setMenu(m);
        return m;
    }
    // The menu bar and toolbar that show this window's menu. A sheet's menu shows in the frame's
    // menu bar and in the frame's second toolbar row, the sheet's toolbar, while the sheet is
    // active; the frame's own toolbar keeps the frame's menu, so hiding one leaves the other.
    QMenuBar* menuBar() const;
    QToolBar* toolBar() const;
    bool toolbarVisible() const;
    void setToolbarVisible(bool visible);
    // Rebuilds the menu bar and the toolbar of the menu shown (after the tree changed).
    virtual void refreshMenu();

    // The status-bar text of the frame (own status bar for a frame, the frame's for a sheet).
    virtual void setMicroHelp(std::string_view text);

    // The default and cancel buttons that Enter and Esc press.
    CommandButton* defaultButton() const;
    CommandButton* cancelButton() const;

protected:
    QWidget* frameWidget() const override;
    // The window that shows this window's menu.
    virtual Window* menuHost();
    void setClientWidget(QWidget* client);
    // Shows the toolbars that have buttons and are not hidden.
    virtual void showToolBars();

private:
    friend class FrameWindow;
    friend class WindowWidget;
    int openAs(Window* parent, FrameWindow* frame);
    bool userClose();
    void raiseResize();
    void keepToBoxes();
    bool pressButton(bool cancel);  // false when no button takes the key

    WindowKind kind_;
    QPointer<QWidget> client_;
    QPointer<QWidget> focusBeforeDisable_;
    QPointer<QMdiSubWindow> subWindow_;
    // A sheet's control that last had the focus while the sheet was the active one: it has the
    // focus again when the sheet comes forward (the area would give it to the first control).
    QPointer<QWidget> sheetFocus_;
    QPointer<QMenuBar> menuBar_;
    QPointer<QToolBar> toolBar_;
    Ref<FrameWindow> frame_;
    Ref<Menu> menu_;
    Value parameter_;
    Ref<Object> parameterObject_;
    bool open_ = false;
    bool closing_ = false;
    bool closed_ = false;
    bool toolbarVisible_ = true;
    bool controlMenu_ = true;
    bool minimizeBox_ = true;
    bool maximizeBox_ = true;
    int shownState_ = 0;  // the state to show in, as set before the window showed
    // A sheet that another sheet was opened or brought forward over: the state it had then
    // (-1: none). The frame shows sheets maximised together (a sheet that comes forward as a
    // maximised one closes is maximised); this one, when the sheet opened over it closes, is
    // shown again as the user left it, maximised or not.
    int coveredState_ = -1;
    Ref<Window> coveredBy_;
};

// The MDI frame: a client area for sheets, a status bar, the menu bar of the active sheet's menu
// (its own when the sheet has none), its own menu's toolbar and below it the active sheet's.
class FrameWindow : public Window {
public:
    explicit FrameWindow(std::string className);
    ~FrameWindow() override;

    QMdiArea* mdiArea() const { return mdi_; }
    QStatusBar* statusBar() const;
    std::string microHelp() const;
    void setMicroHelp(std::string_view text) override;
    // The outcome of the last command, in a field of the status bar of its own that the status-bar
    // help of mouse movement leaves alone.
    std::string statusText() const;
    void setStatusText(std::string_view text);

    std::vector<Window*> sheets() const;
    Window* activeSheet() const;

    // ArrangeSheets: 0 tile (side by side), 1 layer, 2 cascade, 3 icons, 4 tile horizontally.
    enum Arrange { Tile = 0, Layer = 1, Cascade = 2, Icons = 3, TileHorizontal = 4 };
    void arrangeSheets(int how);

    void refreshMenu() override;

private:
    friend class Window;
    void sheetActivated();
    // The active sheet, about to be covered by `front`, keeps its state; it gets it back when it
    // comes forward again once `front` has closed.
    void coverActiveSheet(Window* front);
    Ref<Window> uncovered_;  // the sheet given its own state back as the one in front closed
    Menu* shownMenu() const;
    void showToolBars() override;

    QPointer<QMdiArea> mdi_;
    QPointer<QToolBar> sheetToolBar_;
    QPointer<QLabel> statusText_;
    Ref<Menu> shown_;
    std::vector<Ref<Window>> sheets_;
    Ref<Window> lastActive_;
};

// Opens a new window of class W (a response window returns after it closed).
template <class W, class... A>
Ref<W> openWindow(Window* parent = nullptr, A&&... args) {
    Ref<W> w = create<W>(std::forward<A>(args)...);
    w->open(parent);
    return w;
}

}  // namespace runtime
