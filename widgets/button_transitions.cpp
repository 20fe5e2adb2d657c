#include "button_transitions.h"

namespace xpbutton {

namespace {

LookStep LoseFocus(const LookState& before) {
    LookStep step{before};
    if (!before.enabled) {
        return step;
    }
    step.after.hasFocus = false;
    step.after.state = kNormal;
    step.paint = kNormal;
    return step;
}

} // namespace

LookStep NextLook(const LookState& before, LookInput input) {
    LookStep step{before};
    switch (input) {
    case LookInput::PointerMove:
        // Only the first move after entering switches the look; the hover look then stays
        // until the poll sees the pointer leave.
        if (before.enabled && before.state != kHover && !before.pressed) {
            step.after.state = kHover;
            step.paint = kHover;
            step.poll = PollChange::Start;
            step.raises = true;
        }
        break;
    case LookInput::LeftPress:
        if (before.enabled && !before.pressed) {
            step.after.pressed = true;
            step.after.state = kPressed;
            step.paint = kPressed;
            step.parts = PartsChange::PressOffset;
            step.raises = true;
        }
        break;
    case LookInput::Release:
        // Any release, pressed or not, shows the hover look; the poll is not restarted, so a
        // release outside leaves the hover look until the next press or focus change.
        if (before.enabled) {
            step.after.pressed = false;
            step.after.state = kHover;
            step.paint = kHover;
            step.parts = PartsChange::Place;
            step.raises = true;
        }
        break;
    case LookInput::FocusIn:
        if (before.enabled) {
            step.after.hasFocus = true;
            step.after.state = kFocused;
            // A held button keeps the pressed picture; only the number changes.
            step.paint = before.pressed ? -1 : kFocused;
        }
        break;
    case LookInput::FocusOut:
        step = LoseFocus(before);
        if (before.enabled) {
            // A key that pressed the button goes up where the focus went (Shift+Tab), so no
            // release comes here: let go now and put caption and icon back.
            step.after.pressed = false;
            step.parts = PartsChange::Place;
        }
        break;
    case LookInput::PointerOutside:
        if (before.hasFocus) {
            step.after.state = kFocused;
            step.paint = kFocused;
        } else {
            step = LoseFocus(before);
        }
        step.poll = PollChange::Stop;
        step.raises = true;
        break;
    }
    return step;
}

} // namespace xpbutton
