#pragma once

#include "widget_host.h"
#include "window_registry.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

static_assert(sizeof(int) == 4, "events carry 32-bit values as int");

constexpr std::int32_t MSG_ENTRIES = 32;  // slots of one message table
constexpr std::int32_t ALL_MESSAGES = -1; // a table count meaning every message
constexpr int MSG_BEFORE = 1;             // when-flags of RegisterMessage and DeleteMessage
constexpr int MSG_AFTER = 2;

// A message table: count 0 lists nothing, ALL_MESSAGES lists every message, a count n from 1
// to MSG_ENTRIES means slots 1 to n (messages[0] to messages[n - 1]) are in use; a slot holding 0
// is free for reuse.
struct MessageTable {
    std::int32_t count = 0;
    std::array<std::int32_t, MSG_ENTRIES> messages{};
};

// The message routine a dispatcher calls for listed messages. It may set `handled` (the
// message then goes no further and `result` is returned) and change `result`.
class SubclassCallback {
  public:
    virtual ~SubclassCallback() = default;
    virtual void OnMessage(bool before, bool& handled, std::int32_t& result, WindowHandle lng_hWnd,
                           std::int32_t uMsg, std::int32_t wParam, std::int32_t lParam,
                           std::int32_t& lParamUser) = 0;
};

// One intercepted window's dispatcher record. The dispatcher is ordinary code over these
// fields; the record lives as long as the window procedure that holds it is installed (and
// while a call through it is still running).
struct SubclassRecord {
    std::int32_t nesting = 0;  // calls into the previous procedure now in progress
    std::int32_t shutdown = 0; // 0, or -1 once detaching was requested
    WindowHandle window = 0;
    std::int32_t hostModeQuery = 0; // no development host here: always 0, that step is skipped
    QPointer<QObject> owner;        // whose message routine is called
    SubclassCallback* callback = nullptr; // the owner's message routine
    WindowProc previous;                  // the window's procedure before this one
    MessageTable before;                  // consulted before the previous procedure
    MessageTable after;                   // consulted after it
    std::int32_t userValue = 0;           // passed by reference to the routine
    QPointer<WindowRegistry> windows;
    const void* installed = nullptr; // identity of the procedure that holds this record
    bool released = false;           // taken out of the window's procedure chain
};

// Intercepts the messages of one window of this process and turns mouse, paint and
// colour-scheme messages into signals, raised before the window's own handling. Every message
// still reaches the window's previous procedure and its result goes back to the sender.
// Failures are reported through the host's log and warning box (ReportError) and end the
// operation with its failure value. Runs on the UI thread only.
class cSubclass : public QObject, public SubclassCallback {
    Q_OBJECT
  public:
    explicit cSubclass(WidgetHost& host, QObject* parent = nullptr);
    // Detaches every window still in the record list.
    ~cSubclass() override;

    // Attaches to `OJhwnd` and registers the 16 messages the events need. Always returns
    // false. An instance attaches one window in its life: a second call reports, even after
    // Unsubclass or a failed first call.
    bool addSubclass(WindowHandle OJhwnd);
    // Detaches from a window: the dispatcher passes the next message on and then takes itself
    // out. Reports nothing; an unknown window is ignored.
    void Unsubclass(WindowHandle lng_hWnd);

    // Internal operations, open to owners that need more messages and to tests.
    // `oCallback` null means this instance; `nOrdinal` 1 is the owner's last (and here only)
    // message routine. `bIdeSafe` asks for the development host's mode query, which is never
    // present here.
    bool Subclass(WindowHandle lng_hWnd, std::int32_t lParamUser = 0, QObject* oCallback = nullptr,
                  int nOrdinal = 1, bool bIdeSafe = true);
    void RegisterMessage(WindowHandle lng_hWnd, std::int32_t uMsg, int When = MSG_BEFORE);
    // Empties the named tables of the current record for ALL_MESSAGES, or frees the slot of
    // one message.
    void DeleteMessage(std::int32_t uMsg, int When = MSG_BEFORE);
    void zAddMsg(std::int32_t uMsg, int When);
    // Looks the window's record up and makes it the current record; null when it has none.
    std::shared_ptr<SubclassRecord> zMap_hWnd(WindowHandle lng_hWnd);
    void ReportError(const QString& routine, const QString& message);
    void OnMessage(bool before, bool& handled, std::int32_t& result, WindowHandle lng_hWnd,
                   std::int32_t uMsg, std::int32_t wParam, std::int32_t lParam,
                   std::int32_t& lParamUser) override;

    WindowHandle attachedWindow() const { return m_attachedWindow; }
    bool hasRecordList() const { return m_records.has_value(); }
    // The record list's keys in order ("h" and the handle in decimal).
    QStringList recordKeys() const;

  signals:
    // Mouse events carry the message's wParam and lParam unchanged. Names as the program
    // has always spelled them.
    void LeftButtonDown(int wParam, int lParam);
    void MouseEnter(int wParam, int lParam);
    void MouseLeave(int wParam, int lParam);
    void MouseMove(int wParam, int lParam);
    void MouseWheel(int wParam, int lParam);
    void LeftButttonDBClick(int wParam, int lParam);
    void LeftButtonUp(int wParam, int lParam);
    void MiddleButttonDBClick(int wParam, int lParam);
    void MiddleButtonDown(int wParam, int lParam);
    void MiddleButtonUp(int wParam, int lParam);
    void MouseHover(int wParam, int lParam);
    void RightButttonDown(int wParam, int lParam);
    void RightButttonDBClick(int wParam, int lParam);
    void RightButttonUp(int wParam, int lParam);
    // For WM_PAINT a fresh 0; for WM_SYSCOLORCHANGE and WM_THEMECHANGED the instance's paint
    // value. Both by reference: connect directly.
    void Paint(int& value, QString& message);

  private:
    static bool IsValidRecord(const std::shared_ptr<SubclassRecord>& record);
    static std::int32_t Dispatch(const std::shared_ptr<SubclassRecord>& record, WindowHandle hWnd,
                                 std::int32_t uMsg, std::int32_t wParam, std::int32_t lParam);
    static void Remove(SubclassRecord& record);
    static bool IsListed(const MessageTable& table, std::int32_t uMsg);
    static QString KeyOf(WindowHandle window);

    using RecordList = std::vector<std::pair<QString, std::weak_ptr<SubclassRecord>>>;

    WidgetHost& m_host;
    WindowHandle m_attachedWindow = 0;
    std::optional<RecordList> m_records; // absent until the first attach
    std::weak_ptr<SubclassRecord> m_current;
    bool m_pointerInside = false;
    int m_paintValue = 0;
};
