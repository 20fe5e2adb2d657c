#include "host_colours.h"

#include <QGuiApplication>

namespace {

struct PaletteRole {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The platform's system colour indexes (COLOR_SCROLLBAR = 0 ... COLOR_MENUBAR = 30) and the
// palette entry that plays the same part.
std::optional<PaletteRole> RoleOfSystemIndex(unsigned index) {
    using P = QPalette;
    switch (index) {
    case 0:
        return PaletteRole{P::Active, P::Button}; // scroll bar
    case 1:
        return PaletteRole{P::Active, P::Window}; // desktop
    case 2:
        return PaletteRole{P::Active, P::Highlight}; // active caption
    case 3:
        return PaletteRole{P::Inactive, P::Window}; // inactive caption
    case 4:
        return PaletteRole{P::Active, P::Window}; // menu
    case 5:
        return PaletteRole{P::Active, P::Base}; // window background
    case 6:
        return PaletteRole{P::Active, P::Shadow}; // window frame
    case 7:
        return PaletteRole{P::Active, P::WindowText}; // menu text
    case 8:
        return PaletteRole{P::Active, P::Text}; // window text
    case 9:
        return PaletteRole{P::Active, P::HighlightedText}; // caption text
    case 10:
        return PaletteRole{P::Active, P::Window}; // active border
    case 11:
        return PaletteRole{P::Inactive, P::Window}; // inactive border
    case 12:
        return PaletteRole{P::Active, P::Dark}; // application workspace
    case 13:
        return PaletteRole{P::Active, P::Highlight}; // highlight
    case 14:
        return PaletteRole{P::Active, P::HighlightedText}; // highlighted text
    case 15:
        return PaletteRole{P::Active, P::Button}; // button face
    case 16:
        return PaletteRole{P::Active, P::Dark}; // button shadow
    case 17:
        return PaletteRole{P::Disabled, P::Text}; // grey text
    case 18:
        return PaletteRole{P::Active, P::ButtonText}; // button text
    case 19:
        return PaletteRole{P::Inactive, P::WindowText}; // inactive caption text
    case 20:
        return PaletteRole{P::Active, P::Light}; // button highlight
    case 21:
        return PaletteRole{P::Active, P::Shadow}; // 3D dark shadow
    case 22:
        return PaletteRole{P::Active, P::Midlight}; // 3D light
    case 23:
        return PaletteRole{P::Active, P::ToolTipText}; // tooltip text
    case 24:
        return PaletteRole{P::Active, P::ToolTipBase}; // tooltip background
    case 26:
        return PaletteRole{P::Active, P::Link}; // hot-tracked item
    case 27:
        return PaletteRole{P::Active, P::Highlight}; // active caption gradient
    case 28:
        return PaletteRole{P::Inactive, P::Window}; // inactive caption gradient
    case 29:
        return PaletteRole{P::Active, P::Highlight}; // menu highlight
    case 30:
        return PaletteRole{P::Active, P::Window}; // menu bar
    default:
        return std::nullopt;
    }
}

} // namespace

QColor ColourFromValue(ColourValue value) {
    return ColourFromValue(value, QGuiApplication::palette());
}

QColor ColourFromValue(ColourValue value, const QPalette& palette) {
    if (IsSystemColour(value)) {
        const auto role = RoleOfSystemIndex(value & 0xFFu);
        if (!role || (value & 0x7FFFFF00u) != 0) {
            return QColor(0, 0, 0);
        }
        QColor colour = palette.color(role->group, role->role);
        colour.setAlpha(255);
        return colour;
    }
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

ColourValue ValueFromColour(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return RgbColour(rgb.red(), rgb.green(), rgb.blue());
}
