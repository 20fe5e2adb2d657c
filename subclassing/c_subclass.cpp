/*
 * Subclasses one window by installing a dispatcher procedure in front of the window's current one
 * and raising signals for the messages it registers. Subclass creates a SubclassRecord, lists it
 * under the key "h<handle>" in m_records and installs a dispatcher that holds the record.
 * RegisterMessage and zAddMsg fill the record's before and after tables through m_current, which
 * zMap_hWnd sets. Dispatch calls OnMessage for listed messages, then the previous procedure, and
 * it completes the removal that Unsubclass requests. The list holds only weak references, so a
 * record lives as long as a copy of its dispatcher does.
 */
#include "c_subclass.h"

#include <new>

namespace {

const QString kClassName = QStringLiteral("cSubclass");

// The messages addSubclass registers, in the order it registers them.
constexpr std::array<std::int32_t, 16> kEventMessages = {
    WM_MOUSEMOVE,   WM_MOUSELEAVE,    WM_SYSCOLORCHANGE, WM_THEMECHANGED,
    WM_LBUTTONDOWN, WM_PAINT,         WM_MOUSEWHEEL,     WM_LBUTTONDBLCLK,
    WM_LBUTTONUP,   WM_MBUTTONDBLCLK, WM_MBUTTONDOWN,    WM_MBUTTONUP,
    WM_MOUSEHOVER,  WM_RBUTTONDBLCLK, WM_RBUTTONDOWN,    WM_RBUTTONUP};

} // namespace

cSubclass::cSubclass(WidgetHost& host, QObject* parent) : QObject(parent), m_host(host) {}

cSubclass::~cSubclass() {
    if (!m_records) {
        return;
    }
    // From the last entry to the first; Unsubclass removes entries as it goes.
    const RecordList entries = *m_records;
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        // lock yields null once the dispatcher holding the record is gone; such entries are
        // skipped.
        const std::shared_ptr<SubclassRecord> record = it->second.lock();
        if (IsValidRecord(record)) {
            Unsubclass(record->window);
        }
    }
    m_records.reset();
}

bool cSubclass::addSubclass(WindowHandle OJhwnd) {
    // m_attachedWindow is set before Subclass runs, so a failed attach still blocks any later
    // call.
    if (m_attachedWindow != 0) {
        ReportError(QStringLiteral("addSubclass"),
                    QStringLiteral("Only a single form per cShadow instance is allowed"));
        return false;
    }
    m_attachedWindow = OJhwnd;
    if (Subclass(OJhwnd, 0, nullptr, 1, true)) {
        for (const std::int32_t message : kEventMessages) {
            // Each RegisterMessage looks the record up again, which makes it current for zAddMsg.
            // All 16 messages go into the before table only.
            RegisterMessage(OJhwnd, message, MSG_BEFORE);
        }
    }
    return false;
}

void cSubclass::Unsubclass(WindowHandle lng_hWnd) {
    if (!m_records) {
        return;
    }
    // The window's own record, not whatever record was current before: a window never
    // attached must leave the attached one alone.
    const std::shared_ptr<SubclassRecord> record = zMap_hWnd(lng_hWnd);
    if (IsValidRecord(record)) {
        // With shutdown set and both tables emptied, the next message Dispatch handles skips the
        // routine, is passed on, and then takes the dispatcher out. Erasing the key below drops
        // only the weak reference; the dispatcher keeps the record alive until then.
        record->shutdown = -1;
        record->before.count = 0;
        record->after.count = 0;
    }
    const QString key = KeyOf(lng_hWnd);
    std::erase_if(*m_records, [&](const auto& entry) { return entry.first == key; });
}

// The checks run in order: a valid handle, the same process, an owner that is a SubclassCallback
// with ordinal 1, a successful allocation, and a window not yet listed. Any failure reports and
// returns false before the window's procedure is touched.
bool cSubclass::Subclass(WindowHandle lng_hWnd, std::int32_t lParamUser, QObject* oCallback,
                         int nOrdinal, bool bIdeSafe) {
    const QString routine = QStringLiteral("Subclass");
    WindowRegistry& windows = m_host.windows();
    if (!windows.isWindow(lng_hWnd)) {
        ReportError(routine, QStringLiteral("Invalid window handle"));
        return false;
    }
    if (windows.processOf(lng_hWnd) != WindowRegistry::currentProcessId()) {
        ReportError(routine, QStringLiteral("Window handle belongs to another process"));
        return false;
    }
    QObject* owner = oCallback != nullptr ? oCallback : this;
    // The routine is found only when the owner also derives from SubclassCallback; this instance
    // always does.
    auto* callback = dynamic_cast<SubclassCallback*>(owner);
    if (callback == nullptr || nOrdinal != 1) {
        ReportError(routine, QStringLiteral("Callback method not found"));
        return false;
    }
    if (!m_records) {
        m_records.emplace();
    }
    std::shared_ptr<SubclassRecord> record;
    try {
        record = std::make_shared<SubclassRecord>();
    } catch (const std::bad_alloc&) {
        ReportError(routine,
                    QStringLiteral("VirtualAlloc failed, error: %1").arg(ERROR_NOT_ENOUGH_MEMORY));
        return false;
    }
    const QString key = KeyOf(lng_hWnd);
    for (const auto& entry : *m_records) {
        if (entry.first == key) {
            ReportError(routine, QStringLiteral("Window handle is already subclassed"));
            return false; // the new record goes with `record`
        }
    }
    // Listed before installation, so the failure path below must erase the entry again.
    m_records->emplace_back(key, record);

    // No development host offers a mode query here, asked for or not.
    record->hostModeQuery = 0;
    static_cast<void>(bIdeSafe);
    record->window = lng_hWnd;
    record->owner = owner;
    record->callback = callback;
    record->userValue = lParamUser;
    record->windows = &windows;

    // The lambda's copy of `record` is what keeps the record alive after the local `record` goes
    // out of scope.
    const WindowProc dispatcher(
        [record](WindowHandle hWnd, std::int32_t uMsg, std::int32_t wParam, std::int32_t lParam) {
            return Dispatch(record, hWnd, uMsg, wParam, lParam);
        });
    // Taken before installing, so Remove can later tell whether the window's current procedure is
    // still this dispatcher.
    record->installed = dispatcher.identity();
    WindowProc previous = windows.setWindowProc(lng_hWnd, dispatcher);
    // setWindowProc returns an empty procedure when it refuses, with the reason in lastError().
    if (!previous) {
        ReportError(routine,
                    QStringLiteral("SetWindowLong failed, error #%1").arg(windows.lastError()));
        std::erase_if(*m_records, [&](const auto& entry) { return entry.first == key; });
        return false;
    }
    // No message reaches the dispatcher between the replacement and this line.
    record->previous = std::move(previous);
    return true;
}

// When may carry both flags, in which case the message is added to both tables of the record that
// zMap_hWnd just made current.
void cSubclass::RegisterMessage(WindowHandle lng_hWnd, std::int32_t uMsg, int When) {
    const std::shared_ptr<SubclassRecord> record = zMap_hWnd(lng_hWnd);
    if (!IsValidRecord(record)) {
        return;
    }
    if (When & MSG_BEFORE) {
        zAddMsg(uMsg, MSG_BEFORE);
    }
    if (When & MSG_AFTER) {
        zAddMsg(uMsg, MSG_AFTER);
    }
}

void cSubclass::DeleteMessage(std::int32_t uMsg, int When) {
    // Works on m_current, the record last looked up, not on a named window.
    const std::shared_ptr<SubclassRecord> record = m_current.lock();
    if (!IsValidRecord(record)) {
        return;
    }
    for (MessageTable* table : {(When & MSG_BEFORE) ? &record->before : nullptr,
                                (When & MSG_AFTER) ? &record->after : nullptr}) {
        if (table == nullptr) {
            continue;
        }
        if (uMsg == ALL_MESSAGES) {
            table->count = 0;
            continue;
        }
        // count is left as it is, so freed slots are still scanned and later reused by zAddMsg.
        for (std::int32_t i = 0; i < table->count && i < MSG_ENTRIES; ++i) {
            if (table->messages[i] == uMsg) {
                table->messages[i] = 0; // free for the next message added
            }
        }
    }
}

void cSubclass::zAddMsg(std::int32_t uMsg, int When) {
    const std::shared_ptr<SubclassRecord> record = m_current.lock();
    if (!IsValidRecord(record)) {
        return;
    }
    MessageTable& table = When == MSG_AFTER ? record->after : record->before;
    if (uMsg == ALL_MESSAGES) {
        // Only the count changes; the listed slots keep their values but are no longer consulted.
        table.count = ALL_MESSAGES;
        return;
    }
    // Checked first, so a full table reports even a message it already holds.
    if (table.count >= MSG_ENTRIES) {
        ReportError(QStringLiteral("zAddMsg"),
                    QStringLiteral("Message table overflow. Either increase the value of Const "
                                   "MSG_ENTRIES or use ALL_MESSAGES instead of specific message "
                                   "values"));
        return;
    }
    // The first free slot wins. For example, count 2 with {512, 0}: adding 675 fills index 1 and
    // count stays 2.
    for (std::int32_t i = 0; i < table.count; ++i) {
        if (table.messages[i] == 0) {
            table.messages[i] = uMsg;
            return;
        }
        if (table.messages[i] == uMsg) {
            return;
        }
    }
    // A table taking every message (count -1) counts as empty: it now lists this one only.
    const std::int32_t count = table.count < 0 ? 0 : table.count;
    // The overflow check keeps count below MSG_ENTRIES here. For example, count 3 writes
    // messages[3] and count becomes 4.
    table.messages[count] = uMsg;
    table.count = count + 1;
}

// Reports only when no list exists. A window with no entry returns null without a report and
// leaves m_current unchanged. An entry whose record has expired still becomes current, but null is
// returned.
std::shared_ptr<SubclassRecord> cSubclass::zMap_hWnd(WindowHandle lng_hWnd) {
    if (!m_records) {
        ReportError(QStringLiteral("zMap_hWnd"), QStringLiteral("Subclassing hasn't been started"));
        return nullptr;
    }
    const QString key = KeyOf(lng_hWnd);
    for (const auto& entry : *m_records) {
        if (entry.first == key) {
            m_current = entry.second;
            return entry.second.lock();
        }
    }
    return nullptr;
}

void cSubclass::ReportError(const QString& routine, const QString& message) {
    // Each failure goes to the host log as "cSubclass.<routine>: <message>" and to a warning box
    // titled "Error in cSubclass.<routine>".
    m_host.logError(kClassName + QStringLiteral(".") + routine + QStringLiteral(": ") + message);
    m_host.showWarning(QStringLiteral("Error in ") + kClassName + QStringLiteral(".") + routine,
                       message + QStringLiteral("."));
}

// Ignores `before` and never sets handled or result, so every message continues to the previous
// procedure.
void cSubclass::OnMessage(bool, bool&, std::int32_t&, WindowHandle lng_hWnd, std::int32_t uMsg,
                          std::int32_t wParam, std::int32_t lParam, std::int32_t&) {
    switch (uMsg) {
    case WM_PAINT: {
        // WM_PAINT gets a fresh 0 each time, so a handler's change is discarded. The two colour
        // messages share m_paintValue, so a change made by one handler is seen by the next.
        int fresh = 0;
        QString name = QStringLiteral("WM_PAINT");
        emit Paint(fresh, name);
        break;
    }
    case WM_SYSCOLORCHANGE: {
        QString name = QStringLiteral("WM_SYSCOLORCHANGE");
        emit Paint(m_paintValue, name);
        break;
    }
    case WM_THEMECHANGED: {
        QString name = QStringLiteral("WM_THEMECHANGED");
        emit Paint(m_paintValue, name);
        break;
    }
    case WM_MOUSEMOVE:
        // The first move after entering starts leave tracking and raises MouseEnter before
        // MouseMove. WM_MOUSELEAVE then clears m_pointerInside, so the next move raises MouseEnter
        // again.
        if (!m_pointerInside) {
            m_pointerInside = true;
            m_host.windows().trackMouseEvent(TME_LEAVE, lng_hWnd);
            // A connected handler may destroy this instance during emit. The QPointer then becomes
            // null, and no member is touched afterward.
            const QPointer<cSubclass> alive(this);
            emit MouseEnter(wParam, lParam);
            if (!alive) {
                return; // a handler ended the instance
            }
        }
        emit MouseMove(wParam, lParam);
        break;
    case WM_MOUSELEAVE:
        m_pointerInside = false;
        emit MouseLeave(wParam, lParam);
        break;
    case WM_LBUTTONDOWN:
        emit LeftButtonDown(wParam, lParam);
        break;
    case WM_LBUTTONUP:
        emit LeftButtonUp(wParam, lParam);
        break;
    case WM_LBUTTONDBLCLK:
        emit LeftButttonDBClick(wParam, lParam);
        break;
    case WM_RBUTTONDOWN:
        emit RightButttonDown(wParam, lParam);
        break;
    case WM_RBUTTONUP:
        emit RightButttonUp(wParam, lParam);
        break;
    case WM_RBUTTONDBLCLK:
        emit RightButttonDBClick(wParam, lParam);
        break;
    case WM_MBUTTONDOWN:
        emit MiddleButtonDown(wParam, lParam);
        break;
    case WM_MBUTTONUP:
        emit MiddleButtonUp(wParam, lParam);
        break;
    case WM_MBUTTONDBLCLK:
        emit MiddleButttonDBClick(wParam, lParam);
        break;
    case WM_MOUSEWHEEL:
        // The signed distance is in the high word of wParam; WheelDelta reads it back.
        emit MouseWheel(wParam, lParam);
        break;
    case WM_MOUSEHOVER:
        // No Qt event is converted to WM_MOUSEHOVER, so only a message sent by code, for example
        // through sendMessage, raises this signal.
        emit MouseHover(wParam, lParam);
        break;
    default:
        break;
    }
}

QStringList cSubclass::recordKeys() const {
    QStringList keys;
    if (m_records) {
        for (const auto& entry : *m_records) {
            keys.append(entry.first);
        }
    }
    return keys;
}

bool cSubclass::IsValidRecord(const std::shared_ptr<SubclassRecord>& record) {
    // A record already taken out of the chain counts as absent for lookups and table edits.
    return record != nullptr && !record->released;
}

bool cSubclass::IsListed(const MessageTable& table, std::int32_t uMsg) {
    // A count of ALL_MESSAGES matches every message. Otherwise the slots below count are scanned,
    // with the scan capped at MSG_ENTRIES.
    if (table.count == ALL_MESSAGES) {
        return true;
    }
    for (std::int32_t i = 0; i < table.count && i < MSG_ENTRIES; ++i) {
        if (table.messages[i] == uMsg) {
            return true;
        }
    }
    return false;
}

QString cSubclass::KeyOf(WindowHandle window) {
    // For example, handle 65552 gives "h65552".
    return QStringLiteral("h") + QString::number(window);
}

std::int32_t cSubclass::Dispatch(const std::shared_ptr<SubclassRecord>& record, WindowHandle hWnd,
                                 std::int32_t uMsg, std::int32_t wParam, std::int32_t lParam) {
    // `record` is the dispatcher's own copy: the record outlives its removal until this returns.
    SubclassRecord& r = *record;
    std::int32_t result = 0;
    bool handled = false;
    // A mode query would be consulted here; there is never one (hostModeQuery is 0).

    const auto callRoutine = [&](bool before) {
        // The routine is valid code only while its owner lives.
        if (r.owner && r.callback != nullptr) {
            r.callback->OnMessage(before, handled, result, r.window, uMsg, wParam, lParam,
                                  r.userValue);
        }
    };
    // The before-phase routine may claim the message, in which case neither the previous procedure
    // nor the after phase runs.
    if (IsListed(r.before, uMsg)) {
        callRoutine(true);
    }
    if (handled) {
        return result;
    }
    {
        // Counts calls into the previous procedure so that removal waits for the outermost
        // dispatch. A message sent from inside the previous procedure re-enters with nesting 1 and
        // does not remove the dispatcher.
        struct Nesting {
            std::int32_t& count;
            explicit Nesting(std::int32_t& c) : count(c) { ++count; }
            ~Nesting() { --count; }
        } nesting(r.nesting);
        // windows is a QPointer; if the registry has been destroyed, the result stays 0.
        if (r.windows) {
            result = r.windows->callWindowProc(r.previous, hWnd, uMsg, wParam, lParam);
        }
    }
    // Once shutdown has been requested, the first outermost return removes the dispatcher and
    // skips the after phase.
    if (r.nesting == 0 && r.shutdown != 0) {
        Remove(r);
        return result;
    }
    if (IsListed(r.after, uMsg)) {
        callRoutine(false);
    }
    return result;
}

void cSubclass::Remove(SubclassRecord& record) {
    if (record.released) {
        return;
    }
    // Called again on each later message while the removal is still pending, so a blocked removal
    // is retried.
    WindowRegistry* windows = record.windows;
    if (windows == nullptr || !windows->isWindow(record.window)) {
        record.released = true; // the window and its procedures are gone already
        return;
    }
    // Put the previous procedure back only while ours is the window's procedure: a hook
    // installed after ours still calls us, and replacing it would cut it off. Until it is
    // gone we stay in the chain, passing every message on.
    if (windows->windowProc(record.window).identity() != record.installed) {
        return;
    }
    // Restoring the previous procedure drops the registry's copy of the dispatcher. The record
    // survives until the running call's copy is released.
    windows->setWindowProc(record.window, record.previous);
    record.released = true;
}
