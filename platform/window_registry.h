#pragma once

#include "window_messages.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

// A window procedure: (window, message, wParam, lParam) -> result. A value type with the
// identity of the function it was made from, so a hook can tell whether it is still installed
// and a caller can keep the procedure alive while it runs even if it is replaced meanwhile.
class WindowProc {
  public:
    using Function = std::function<std::int32_t(WindowHandle, std::int32_t message,
                                                std::int32_t wParam, std::int32_t lParam)>;

    WindowProc() = default;
    explicit WindowProc(Function function);

    std::int32_t operator()(WindowHandle window, std::int32_t message, std::int32_t wParam,
                            std::int32_t lParam) const;
    explicit operator bool() const { return m_function != nullptr; }
    // Stays the same for every copy of this procedure, and differs from any other's.
    const void* identity() const { return m_function.get(); }
    friend bool operator==(const WindowProc& a, const WindowProc& b) {
        return a.m_function == b.m_function;
    }

  private:
    std::shared_ptr<const Function> m_function;
};

// Hands out window handles for widgets and keeps a replaceable procedure per window, so that a
// subclassing object can put its own procedure in front of a widget's. Qt's events for a registered
// widget are turned into messages (MessageFromEvent) and sent through the window's current
// procedure; the window's original procedure hands the event back to Qt, which then delivers it as
// usual. An event is swallowed when no procedure in the chain passes it on to the original one.
// Everything runs on the UI thread.
class WindowRegistry : public QObject {
    Q_OBJECT
  public:
    explicit WindowRegistry(QObject* parent = nullptr);
    ~WindowRegistry() override;

    // The widget's handle, registering it on first use: from then on it gets mouse moves
    // without a pressed button, which hover tracking and the mouse events rely on. Handles are
    // never reused within the process.
    WindowHandle handleOf(QWidget* widget);
    QWidget* widgetOf(WindowHandle window) const; // nullptr for a foreign or unknown handle

    bool isWindow(WindowHandle window) const;
    // The process that owns the window, 0 when it is not a window.
    qint64 processOf(WindowHandle window) const;
    static qint64 currentProcessId();

    // A window owned by another process, known by handle only: isWindow is true, its
    // procedure cannot be read or replaced (ERROR_ACCESS_DENIED).
    WindowHandle addForeignWindow(qint64 processId);

    WindowProc windowProc(WindowHandle window) const; // empty when not a window of ours
    // Installs `procedure` and returns the one it replaces; returns an empty procedure and
    // sets lastError() when the window is not ours or `procedure` is empty.
    WindowProc setWindowProc(WindowHandle window, WindowProc procedure);
    std::int32_t callWindowProc(const WindowProc& procedure, WindowHandle window,
                                std::int32_t message, std::int32_t wParam, std::int32_t lParam);
    // Sends a message through the window's current procedure; 0 when it is not ours.
    std::int32_t sendMessage(WindowHandle window, std::int32_t message, std::int32_t wParam,
                             std::int32_t lParam);

    // TrackMouseEvent: with TME_LEAVE, one WM_MOUSELEAVE is sent when the pointer next leaves
    // the window; TME_LEAVE | TME_CANCEL withdraws the request. Hover tracking is not offered.
    bool trackMouseEvent(std::uint32_t flags, WindowHandle window);

    std::uint32_t lastError() const { return m_lastError; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Window {
        QPointer<QWidget> widget;
        qint64 process = 0;
        WindowProc procedure;
        WindowProc original;
        bool trackLeave = false;
    };
    // A message in flight; the original procedure marks the Qt event it came from as passed on.
    struct Frame {
        WindowHandle window = 0;
        std::int32_t message = 0;
        bool fromQt = false;
        bool passedOn = false;
    };

    WindowProc makeOriginal(WindowHandle window);
    void forget(QObject* widget);

    QHash<WindowHandle, Window> m_windows;
    QHash<const QObject*, WindowHandle> m_handles;
    std::vector<Frame> m_frames;
    std::uint32_t m_lastError = 0;
};
