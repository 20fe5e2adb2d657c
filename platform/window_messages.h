#pragma once

#include <QPoint>

#include <cstdint>
#include <optional>

class QEvent;
class QWidget;

// A window's handle: a nonzero number handed out by WindowRegistry, 0 for none.
using WindowHandle = std::int32_t;

// Fixed message numbers and flags: message tables and stored values name messages by number,
// so these values never change.
constexpr std::int32_t WM_PAINT = 15;
constexpr std::int32_t WM_SYSCOLORCHANGE = 21;
constexpr std::int32_t WM_KEYDOWN = 256;
constexpr std::int32_t WM_KEYUP = 257;
constexpr std::int32_t WM_MOUSEMOVE = 512;
constexpr std::int32_t WM_LBUTTONDOWN = 513;
constexpr std::int32_t WM_LBUTTONUP = 514;
constexpr std::int32_t WM_LBUTTONDBLCLK = 515;
constexpr std::int32_t WM_RBUTTONDOWN = 516;
constexpr std::int32_t WM_RBUTTONUP = 517;
constexpr std::int32_t WM_RBUTTONDBLCLK = 518;
constexpr std::int32_t WM_MBUTTONDOWN = 519;
constexpr std::int32_t WM_MBUTTONUP = 520;
constexpr std::int32_t WM_MBUTTONDBLCLK = 521;
constexpr std::int32_t WM_MOUSEWHEEL = 522;
constexpr std::int32_t WM_MOUSEHOVER = 673;
constexpr std::int32_t WM_MOUSELEAVE = 675;
constexpr std::int32_t WM_THEMECHANGED = 794;

// Key and button flags in the low word of wParam of mouse messages.
constexpr std::int32_t MK_LBUTTON = 0x0001;
constexpr std::int32_t MK_RBUTTON = 0x0002;
constexpr std::int32_t MK_SHIFT = 0x0004;
constexpr std::int32_t MK_CONTROL = 0x0008;
constexpr std::int32_t MK_MBUTTON = 0x0010;

constexpr std::int32_t WHEEL_DELTA = 120; // one notch

// Flags of a TrackMouseEvent request.
constexpr std::uint32_t TME_LEAVE = 0x00000002;
constexpr std::uint32_t TME_CANCEL = 0x80000000;

// System error numbers the registry reports through lastError().
constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
constexpr std::uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr std::uint32_t ERROR_INVALID_WINDOW_HANDLE = 1400;

struct WindowMessage {
    std::int32_t message = 0;
    std::int32_t wParam = 0;
    std::int32_t lParam = 0;
};

// x in the low 16 bits, y in the high 16 bits, each as a signed 16-bit number.
constexpr std::int32_t PackPoint(int x, int y) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                                     static_cast<std::uint32_t>(x & 0xFFFF));
}
constexpr int PointX(std::int32_t lParam) { return static_cast<std::int16_t>(lParam & 0xFFFF); }
constexpr int PointY(std::int32_t lParam) {
    return static_cast<std::int16_t>((static_cast<std::uint32_t>(lParam) >> 16) & 0xFFFF);
}
// The signed wheel distance in the high word of a WM_MOUSEWHEEL wParam; positive away from
// the user.
constexpr int WheelDelta(std::int32_t wParam) {
    return static_cast<std::int16_t>((static_cast<std::uint32_t>(wParam) >> 16) & 0xFFFF);
}

// The message `event` stands for when it reaches `widget`, or nothing for events that have
// no message here. Mouse positions are relative to `widget`; the wheel's is on the screen.
std::optional<WindowMessage> MessageFromEvent(const QWidget* widget, const QEvent* event);
