#pragma once

#include <Qt>

// The numbers the widgets' mouse and key events carry, one table for every widget, so that a
// form's handlers see the same values whichever widget raised the event.

// Mouse buttons and modifier keys as the mouse and key events report them: button 1 left,
// 2 right, 4 middle; shift state 1 Shift, 2 Ctrl, 4 Alt.
int MouseButtonCode(Qt::MouseButton button);
// The buttons held during a move, added up the same way (left and right held: 3).
int MouseButtonsCode(Qt::MouseButtons buttons);
int ShiftState(Qt::KeyboardModifiers modifiers);

// The key code a key event reports: the platform's virtual-key numbers (Space 32, "A" 65,
// F1 112, ...); 0 for a key that has none.
int VirtualKeyCode(int qtKey);
