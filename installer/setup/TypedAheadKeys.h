#pragma once
// Keys typed ahead of Setup go where they would go typed slowly.
//
// Setup's pages are modal dialogs shown one after the other: Next ends one page's loop and the
// next page is made and shown. Keys typed after Next while Setup was busy arrive together, for
// the page that has gone; the window manager activates the next page only later. Such keys wait,
// in order, until the window that is to take them is active, and each goes only after the one
// before has done its work: to the focus of the page or box the keyboard is then in.
class QApplication;

namespace setup {

// Once, at the start. A key the window system brings waits while keys wait before it, while the
// window it was typed into is hidden, while no window of Setup is active, or while a window shown
// has not been activated yet (three seconds at most should the window manager never do it).
void KeepTypedAheadKeys(QApplication& application);

}  // namespace setup
