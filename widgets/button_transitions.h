#pragma once

namespace xpbutton {

// The looks, each painted with the skin of the same number.
enum Look : int { kNormal = 0, kPressed = 1, kDisabled = 2, kHover = 3, kFocused = 4 };

// What the button's handlers test and set.
struct LookState {
    int state = kNormal;
    bool pressed = false; // from a left press until the next release
    bool hasFocus = false;
    bool enabled = false; // the copy of the last value written to Enabled
    friend bool operator==(const LookState&, const LookState&) = default;
};

enum class LookInput {
    PointerMove, // any move over the button or its parts
    LeftPress,   // button 1 alone, real or simulated
    Release,     // any button, real or simulated
    FocusIn,
    FocusOut,
    PointerOutside, // the leave poll found the pointer outside
};

enum class PartsChange { None, PressOffset, Place };
enum class PollChange { None, Start, Stop };

// The outcome of one input: the new state, the skin to repaint (none: -1), what happens to
// caption and icon and to the leave poll, and whether the input's event (MouseMove,
// MouseDown, MouseUp or MouseOut) is raised.
struct LookStep {
    LookState after;
    int paint = -1;
    PartsChange parts = PartsChange::None;
    PollChange poll = PollChange::None;
    bool raises = false;
};

LookStep NextLook(const LookState& before, LookInput input);

} // namespace xpbutton
