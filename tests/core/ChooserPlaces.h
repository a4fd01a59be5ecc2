#pragma once
// Where the product chooser shows its products in the frame's client area: a row of icons below
// the frame's menu bar, the first at the left. Process tests click products only through this, so
// that what stands above the list (a toolbar row) moves every click at once.
#include <QPoint>

namespace e2e_test {

inline QPoint chooserItem(int index) { return QPoint(148 + 96 * index, 72); }

}  // namespace e2e_test
