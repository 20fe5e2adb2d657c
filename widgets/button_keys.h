#pragma once

#include <Qt>

namespace xpbutton {

// The key code the button's key events carry: the virtual-key number the original platform
// gives the key (letters as capitals 65 to 90, digits 48 to 57, Enter 13, Space 32, F1 112,
// ...), 0 for a key that has none here.
int KeyCode(int qtKey);

// Shift state of key and mouse events: 1 Shift, 2 Ctrl, 4 Alt, added together.
int ShiftState(Qt::KeyboardModifiers modifiers);

// Mouse button number of mouse events: 1 left, 2 right, 4 middle, 0 any other.
int MouseButtonCode(Qt::MouseButton button);

} // namespace xpbutton
