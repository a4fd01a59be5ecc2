#pragma once
// Checks of what a user sees on a window: texts that do not fit their control, and access keys
// that two controls of one page share.
#include <string>
#include <vector>

class QWidget;

namespace testing_support {

// The texts of the visible labels, buttons and group boxes below `root` that their control cuts
// at its font, tabs behind a scroll arrow, and tree items and the cells of lists with headings
// drawn shortened (not those of a list that shows a cut text whole as its tip: its widget's
// property "cutTextsShowAsTips"); each as
// "<object name>: <text>". For a window, also its title when the title bar would cut it.
std::vector<std::string> clippedTexts(QWidget* root);

// Access keys that two visible controls of one page share (a tab page together with what stands
// outside the tabs, the tabs' own keys included), or that a control shares with `outerKeys` (the
// keys of the menu bar of the frame the window stands in, say); each as "<key>: <text>, <text>".
std::vector<std::string> accessKeyClashes(QWidget* root, const std::string& outerKeys = {});

// The visible, enabled buttons that have no access key, and the fields (one-line and multi-line
// texts, lists, trees, grids) that no label's access key leads to (nor a group box's round them,
// nor one of their own: a control that draws its own labels names them in its property
// "accessKeyTexts"); each as "<object name>: <text>".
std::vector<std::string> missingAccessKeys(QWidget* root);

// The access keys of the menu bar of `window` (lower case, in menu order).
std::string menuBarKeys(QWidget* window);

}  // namespace testing_support
