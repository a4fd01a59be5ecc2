#pragma once
// What the window manager is told of the title-bar boxes of Setup and of the uninstaller's boxes
// beyond the windows' Motif hints.
//
// Openbox draws the minimise and close boxes on every titled window whatever its Motif hints say,
// and minimising a page there minimises the whole of Setup. It leaves out the minimise and
// maximise boxes on the windows it takes for menus: a dialog that offers neither box (its pages,
// boxes and dialogs) is typed so for openbox before it is shown. The background window keeps its
// minimise box; under any other window manager nothing is added.
class QApplication;

namespace setup {

// Once, at the start: watches every window of the program as it is shown.
void TellWindowManagerTheBoxes(QApplication& application);

}  // namespace setup
