#pragma once
// Where a context menu asked for by the keyboard (Shift+F10, the Menu key) shows: at the focused
// item, in screen pixels. VisualObject's pointerX()/pointerY() answer it instead of the mouse's
// place until a popup menu has shown or a mouse button is pressed.
#include <QPoint>

#include <optional>

namespace runtime {

void setKeyboardPointer(QPoint global);
void clearKeyboardPointer();
std::optional<QPoint> keyboardPointer();

}  // namespace runtime
