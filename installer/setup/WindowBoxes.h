#pragma once
// What the window manager is told of the title-bar boxes of Setup and of the uninstaller's boxes
// beyond the windows' Motif hints.
//
// Openbox draws the minimise and close boxes on every titled window whatever its Motif hints say,
// and minimising a page there minimises the whole of Setup. It leaves out the minimise and
// maximise boxes on the windows it takes for menus: a dialog that offers neither box (its pages,
// boxes and dialogs) is typed so for openbox before it is shown. The background window keeps its
// minimise box; under any other window manager nothing is added.
//
// A window manager minimises a window together with the windows it owns: minimising the
// background would take the page with it and leave a bare screen. While the background is
// minimised, its windows stand alone on the screen; restored, it owns them again.
class QApplication;
class QWidget;

namespace setup {

// Once, at the start: watches every window of the program as it is shown.
void TellWindowManagerTheBoxes(QApplication& application);

// Called when `owner` is minimised or restored: its windows, and those shown meanwhile, stand
// alone while it is minimised.
void LeaveOwnedWindowsShown(QWidget& owner, bool ownerMinimised);

}  // namespace setup
