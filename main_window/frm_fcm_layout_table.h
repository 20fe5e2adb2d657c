#pragma once

#include <QRect>
#include <QString>

#include <span>

enum class ControlKind {
    Frame,       // a captioned group frame
    Label,       // a plain caption
    TextBox,     // MyTextBox
    RadioButton, // RadioButton
    CheckBox,    // CheckBox
    Button,      // Button
    PictureBox,  // a picture box (Container, Pic, PicTemp)
};

// One control of the main window, as the designer placed it.
struct ControlPlacement {
    int tab; // place in the tab order
    const char* name;
    int index; // control-array index; -1 when the control is not in an array
    ControlKind kind;
    const char* container; // key of the containing control ("Frame(3)"); nullptr: the window
    const char* caption;   // UTF-8
    QRect geometry;        // pixels, relative to the container's inner area
};

// Every control of the window in tab order (the file dialogs are not controls of the form:
// they come from UserDialogs).
std::span<const ControlPlacement> FrmFcmControls();

// The key a control is stored and looked up under: its name, with the array index in brackets
// for members of a control array ("RadIniCenter(3)").
QString ControlKey(const ControlPlacement& control);
QString ControlKey(const char* name, int index);

// The window's inner area in pixels.
inline constexpr int kFrmFcmWidth = 761;
inline constexpr int kFrmFcmHeight = 469;
