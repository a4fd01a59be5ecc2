#pragma once
// What the window manager is told of a window's title-bar boxes beyond its Motif hints.
//
// Openbox takes only the move, resize and maximise functions from a window's Motif hints and
// draws the minimise and close boxes on every titled window whatever they say; it leaves out the
// minimise and maximise boxes on the windows it takes for menus, and no window of a modal dialog
// can then be minimised by it. A dialog with a title that offers neither a minimise nor a maximise
// box (Qt::CustomizeWindowHint without those hints) is typed so for openbox before it is shown;
// under any other window manager nothing is added.
namespace runtime {

// Once, after the QApplication exists: watches every top-level window as it is shown.
void installWindowManagerBoxes();

}  // namespace runtime
