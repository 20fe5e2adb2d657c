/*
 * Keeps a handle and a replaceable procedure chain for each registered widget and routes that
 * widget's Qt events through the chain. handleOf registers a widget on first use, installs this
 * object as its event filter and gives it an original procedure from makeOriginal. setWindowProc
 * swaps in a new procedure and returns the old one, through which a hook passes messages on.
 * eventFilter pushes a Frame on m_frames and calls the chain; when the original procedure is
 * reached it marks the frame passed on, and that decides whether Qt still sees the event. Failures
 * set m_lastError, and successes leave it as it was.
 */
#include "window_registry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <atomic>

namespace {

// Handles are unique in the process, even across registries, so a handle of one registry is
// never mistaken for a window of another.
std::atomic<WindowHandle> g_nextHandle{0x10010};

// Counts up by 2 from an even start, so every handle drawn is even and never 0. The atomic keeps
// two registries from drawing the same number.
WindowHandle NextHandle() { return g_nextHandle.fetch_add(2); }

} // namespace

// An empty function leaves m_function null, so operator bool is false and a call returns 0. A
// non-empty one gets its own shared pointer, so two WindowProcs made from separate constructions
// compare unequal even when the functions behave alike.
WindowProc::WindowProc(Function function)
    : m_function(function ? std::make_shared<const Function>(std::move(function)) : nullptr) {}

std::int32_t WindowProc::operator()(WindowHandle window, std::int32_t message, std::int32_t wParam,
                                    std::int32_t lParam) const {
    if (!m_function) {
        return 0;
    }
    // Keeps the function alive even if the call replaces it everywhere else.
    const std::shared_ptr<const Function> keep = m_function;
    return (*keep)(window, message, wParam, lParam);
}

WindowRegistry::WindowRegistry(QObject* parent) : QObject(parent) {}

WindowRegistry::~WindowRegistry() {
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it) {
        if (it->widget) {
            it->widget->removeEventFilter(this);
        }
    }
}

// A known widget gets its existing handle back, so a widget is never registered twice. A new
// window starts with procedure equal to original, which eventFilter reads as not hooked.
WindowHandle WindowRegistry::handleOf(QWidget* widget) {
    if (widget == nullptr) {
        return 0;
    }
    if (const auto found = m_handles.constFind(widget); found != m_handles.cend()) {
        return *found;
    }
    const WindowHandle handle = NextHandle();
    Window window;
    window.widget = widget;
    window.process = currentProcessId();
    window.original = makeOriginal(handle);
    window.procedure = window.original;
    m_windows.insert(handle, window);
    m_handles.insert(widget, handle);
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
    // Removes the handle and the window entry when the widget is destroyed, which also drops the
    // procedure chain held in the entry.
    connect(widget, &QObject::destroyed, this, [this](QObject* gone) { forget(gone); });
    return handle;
}

QWidget* WindowRegistry::widgetOf(WindowHandle window) const {
    const auto found = m_windows.constFind(window);
    return found == m_windows.cend() ? nullptr : found->widget.data();
}

bool WindowRegistry::isWindow(WindowHandle window) const {
    const auto found = m_windows.constFind(window);
    if (found == m_windows.cend()) {
        return false;
    }
    return found->original ? !found->widget.isNull() : true; // foreign windows have none
}

qint64 WindowRegistry::processOf(WindowHandle window) const {
    return isWindow(window) ? m_windows.value(window).process : 0;
}

qint64 WindowRegistry::currentProcessId() { return QCoreApplication::applicationPid(); }

// A foreign entry has no widget and no original procedure, and it never enters m_handles, so
// forget never removes it.
WindowHandle WindowRegistry::addForeignWindow(qint64 processId) {
    const WindowHandle handle = NextHandle();
    Window window;
    window.process = processId;
    m_windows.insert(handle, window);
    return handle;
}

WindowProc WindowRegistry::windowProc(WindowHandle window) const {
    if (!isWindow(window)) {
        return {};
    }
    return m_windows.value(window).procedure;
}

// The checks run in order and set a matching error: unknown or dead handle, then a foreign window
// (no original procedure), then an empty procedure. The caller must keep the returned procedure to
// pass messages on.
WindowProc WindowRegistry::setWindowProc(WindowHandle window, WindowProc procedure) {
    if (!isWindow(window)) {
        m_lastError = ERROR_INVALID_WINDOW_HANDLE;
        return {};
    }
    auto found = m_windows.find(window);
    if (!found->original) {
        m_lastError = ERROR_ACCESS_DENIED;
        return {};
    }
    if (!procedure) {
        m_lastError = ERROR_INVALID_PARAMETER;
        return {};
    }
    WindowProc previous = found->procedure;
    found->procedure = std::move(procedure);
    return previous;
}

std::int32_t WindowRegistry::callWindowProc(const WindowProc& procedure, WindowHandle window,
                                            std::int32_t message, std::int32_t wParam,
                                            std::int32_t lParam) {
    // The copy holds a reference to the function, so the call completes even if the procedure is
    // replaced or the window entry is removed while it runs.
    const WindowProc keep = procedure;
    return keep(window, message, wParam, lParam);
}

std::int32_t WindowRegistry::sendMessage(WindowHandle window, std::int32_t message,
                                         std::int32_t wParam, std::int32_t lParam) {
    const WindowProc procedure = windowProc(window);
    if (!procedure) {
        m_lastError = ERROR_INVALID_WINDOW_HANDLE;
        return 0;
    }
    // The frame is marked as not from Qt, so the original procedure leaves it alone. Pop removes
    // the frame on return and also when an exception is thrown.
    m_frames.push_back({window, message, false, false});
    struct Pop {
        std::vector<Frame>& frames;
        ~Pop() { frames.pop_back(); }
    } pop{m_frames};
    return procedure(window, message, wParam, lParam);
}

bool WindowRegistry::trackMouseEvent(std::uint32_t flags, WindowHandle window) {
    if (!isWindow(window) || !m_windows.value(window).original) {
        m_lastError = ERROR_INVALID_WINDOW_HANDLE;
        return false;
    }
    // Only TME_LEAVE alone or TME_LEAVE | TME_CANCEL is accepted. For example, 0x80000000 alone
    // fails with ERROR_INVALID_PARAMETER. A cancel clears trackLeave, and a plain leave request
    // sets it.
    if ((flags & ~(TME_LEAVE | TME_CANCEL)) != 0 || (flags & TME_LEAVE) == 0) {
        m_lastError = ERROR_INVALID_PARAMETER;
        return false;
    }
    m_windows[window].trackLeave = (flags & TME_CANCEL) == 0;
    return true;
}

// A Leave event becomes WM_MOUSELEAVE only while a leave request is pending, and this holds even
// for a window nobody has hooked. Every other event is converted only after the window's procedure
// has been replaced.
bool WindowRegistry::eventFilter(QObject* watched, QEvent* event) {
    const auto handle = m_handles.constFind(watched);
    if (handle == m_handles.cend()) {
        return false;
    }
    const WindowHandle window = *handle;
    auto found = m_windows.find(window);
    if (found == m_windows.end() || !found->widget) {
        return false;
    }
    std::optional<WindowMessage> message;
    if (event->type() == QEvent::Leave) {
        if (!found->trackLeave) {
            return false;
        }
        found->trackLeave = false; // one notification per request
        message = WindowMessage{WM_MOUSELEAVE, 0, 0};
    } else {
        if (found->procedure == found->original) {
            return false; // nobody hooked the window: Qt as usual, no conversion
        }
        message = MessageFromEvent(found->widget, event);
        if (!message) {
            return false;
        }
    }
    // Copied before the call because the chain may replace the procedure or remove the window
    // entry while it runs, which would invalidate `found`.
    const WindowProc procedure = found->procedure;
    m_frames.push_back({window, message->message, true, false});
    bool passedOn = false;
    {
        struct Pop {
            std::vector<Frame>& frames;
            bool& passedOn;
            ~Pop() {
                // Read just before popping. A nested sendMessage inside the chain pushes and pops
                // its own frame, so back() is again this event's frame at this point.
                passedOn = frames.back().passedOn;
                frames.pop_back();
            }
        } pop{m_frames, passedOn};
        procedure(window, message->message, message->wParam, message->lParam);
    }
    // Returning true stops Qt from delivering the event. The event goes on only if the chain
    // reached the original procedure.
    return !passedOn;
}

// Captures the window so that only this window's original procedure, reached with the same window
// and message as the innermost Qt frame, marks that frame. A hook that forwards a different
// message, or forwards to another window, leaves the event swallowed.
WindowProc WindowRegistry::makeOriginal(WindowHandle window) {
    return WindowProc([this, window](WindowHandle target, std::int32_t message, std::int32_t,
                                     std::int32_t) -> std::int32_t {
        // Reached by a message that came from a Qt event: let Qt deliver that event once the
        // chain has returned. Messages sent by code have nothing more to do here.
        if (!m_frames.empty()) {
            Frame& frame = m_frames.back();
            if (frame.fromQt && frame.window == target && target == window &&
                frame.message == message) {
                frame.passedOn = true;
            }
        }
        return 0;
    });
}

// take returns 0 for an object that was never registered, and no handle is 0, so such calls do
// nothing.
void WindowRegistry::forget(QObject* widget) {
    const WindowHandle window = m_handles.take(widget);
    if (window != 0) {
        m_windows.remove(window); // the procedure chain goes with the window
    }
}
