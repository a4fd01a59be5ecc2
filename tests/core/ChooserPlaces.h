#pragma once
// Where the product chooser shows in the frame: below the frame's menu bar the chooser's toolbar
// row, then the sheet with its products in a row of icons, the first at the left. Process tests
// find the products, the chooser's toolbar buttons and its "&Open" only through these, so that
// what stands above the list moves every place at once.
#include <QPoint>
#include <QRect>

namespace e2e_test {

// The middle of the toolbar row below the menu bar (the chooser's, or the frame's own without a
// sheet), and the height of that row.
constexpr int toolbarMiddle = 31;
constexpr int toolbarRow = 25;

inline QPoint chooserItem(int index) { return QPoint(148 + 96 * index, 72 + toolbarRow); }
// The same in the chooser maximised, which has no title bar and border of its own.
inline QPoint maximisedChooserItem(int index) { return chooserItem(index) - QPoint(4, 24); }

// The text of the chooser's "&Open" button, at the sheet's foot.
inline QRect chooserOpenButton() { return QRect(186, 325 + toolbarRow, 72, 15); }

// The product commands' buttons, in their order on the chooser's toolbar.
enum class ChooserButton { New, Open, Wizard, Duplicate, Delete, Compile, Test, Summary };

inline QPoint chooserButton(ChooserButton button) {
    // 24 pixels a button, a gap before Delete, Compile and Summary.
    constexpr int middle[] = {12, 37, 62, 87, 119, 151, 176, 208};
    return QPoint(middle[static_cast<int>(button)], toolbarMiddle);
}

}  // namespace e2e_test
