#pragma once
// Setup as its own process in an X server of its own under a window manager (Xvfb and openbox),
// worked only by real input (xdotool) on windows found by their captions, watched by the window
// manager's stacking list (xprop) and screenshots (xwd).
#include <QImage>
#include <QPoint>
#include <QRect>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "process/ProcessStart.h"

namespace setup_test {

using process_test::Child;
using process_test::runOn;
using process_test::XServer;

struct Driver {
    std::string display;
    std::string transcript;

    // A visible window with exactly this caption, waited for up to `seconds`; "" when none came.
    // Every wait's seconds are times process_test::timeScale(); a wait ends as soon as what it
    // waits for has come, so its limit is generous: a minute unless given.
    std::string waitFor(const std::string& caption, int seconds = 60);
    bool exists(const std::string& caption);
    // Waits up to `seconds` until no visible window has this caption.
    bool waitGone(const std::string& caption, int seconds = 60);
    // The window focused, once the window manager has made it the active one (five seconds at most).
    void focus(const std::string& window);
    // Keys and text go to whichever window has the focus, as a user's do.
    void keys(const std::string& keys);
    void type(const std::string& text);
    void keys(const std::string& window, const std::string& keys);
    void type(const std::string& window, const std::string& text);
    // Waits until the window manager has made the window the active one; false when it did not.
    bool waitActive(const std::string& window, int seconds = 60);
    // A left click at a point of the window's client area.
    void click(const std::string& window, QPoint at);
    // The client area on the screen.
    QRect geometry(const std::string& window);
    // The window manager's stacking order of the managed windows, bottom first.
    std::vector<unsigned long> stacking();
    std::string name(unsigned long window);
    // The window it is transient for (its owner); 0 for none.
    unsigned long owner(const std::string& window);
    // What the window manager offers on the window's frame (_NET_WM_ALLOWED_ACTIONS).
    std::string allowedActions(const std::string& window);
    // The window's client area as it is on the screen.
    QImage screenshot(const std::string& window);
    // Waits, at most five seconds, until the window shows the same twice in a row 0.3 s apart
    // (both times the time scale), and more than one colour: drawn to its end, to be kept or
    // worked on.
    void settle(const std::string& window);
    // Ends the program that shows a visible window with this caption (by its _NET_WM_PID, as a
    // user ends it from a task list) and waits until its windows have gone; false when none
    // showed or they stayed. Its X connection is not cut, so it does not report it broken.
    bool endProgram(const std::string& caption);
    // The window with the frame the window manager draws round it: its title bar too.
    QImage screenshotWithFrame(const std::string& window);
    // As fast as they come: `count` pictures of the window with this caption, from the moment it
    // shows (waited for up to ten seconds); fewer when it goes away first.
    std::vector<QImage> screenshotBurst(const std::string& caption, int count);
};

unsigned long windowNumber(const std::string& window);

// The boxes (minimise, maximise, close) openbox drew on the title bar of a screenshot with the
// window's frame (Driver::screenshotWithFrame): each box is a square outlined in the title bar's
// dark shade.
int titleBarBoxes(const QImage& framed);

// Every file and folder of a folder with its size and a hash of its bytes, to compare a machine
// before and after.
std::map<std::string, std::string> folderContents(const std::filesystem::path& folder);

}  // namespace setup_test
