// cSubclass over the platform's window procedures: attach failures, the single-window rule,
// event translation and order, detaching (also while a nested call is running) and the
// message tables.
#include "c_subclass.h"
#include "fake_widget_host.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

#include <functional>
#include <memory>

namespace {

// Every event of one instance, in the order raised, as "Name(wParam,lParam)".
class EventLog {
  public:
    // Entries go to the caller's list when one is given and to the instance's own list otherwise,
    // so a test can interleave events with the procedure's log in one list.
    explicit EventLog(cSubclass& subclass, QStringList* shared = nullptr)
        : m_shared(shared ? shared : &m_own) {
        // Connects one two-int signal to an appender whose context object is the instance, so the
        // connection ends with it; the slot writes through this, so the EventLog must outlive any
        // emission.
        const auto mouse = [this, &subclass](auto signal, const char* name) {
            // Each entry is the signal name with both values unchanged, e.g. a press with wParam 1
            // at PackPoint(3, 4) is logged as "LeftButtonDown(1,<packed point>)".
            QObject::connect(&subclass, signal, &subclass, [this, name](int w, int l) {
                m_shared->append(
                    QStringLiteral("%1(%2,%3)").arg(QLatin1String(name)).arg(w).arg(l));
            });
        };
        // Every mouse signal is logged under its own name, spelled exactly as the signal is, so
        // the expected lists in the tests match these names.
        mouse(&cSubclass::LeftButtonDown, "LeftButtonDown");
        mouse(&cSubclass::MouseEnter, "MouseEnter");
        mouse(&cSubclass::MouseLeave, "MouseLeave");
        mouse(&cSubclass::MouseMove, "MouseMove");
        mouse(&cSubclass::MouseWheel, "MouseWheel");
        mouse(&cSubclass::LeftButttonDBClick, "LeftButttonDBClick");
        mouse(&cSubclass::LeftButtonUp, "LeftButtonUp");
        mouse(&cSubclass::MiddleButttonDBClick, "MiddleButttonDBClick");
        mouse(&cSubclass::MiddleButtonDown, "MiddleButtonDown");
        mouse(&cSubclass::MiddleButtonUp, "MiddleButtonUp");
        mouse(&cSubclass::MouseHover, "MouseHover");
        mouse(&cSubclass::RightButttonDown, "RightButttonDown");
        mouse(&cSubclass::RightButttonDBClick, "RightButttonDBClick");
        mouse(&cSubclass::RightButttonUp, "RightButttonUp");
        // Paint passes its int by reference together with a name; only the value seen on arrival
        // is logged.
        QObject::connect(&subclass, &cSubclass::Paint, &subclass,
                         [this](int& value, QString& name) {
                             m_shared->append(QStringLiteral("Paint(%1,%2)").arg(value).arg(name));
                         });
    }
    // Returns whichever list is in use, which may be a fixture's log rather than m_own.
    const QStringList& entries() const { return *m_shared; }
    // Clears the list in use, so with a shared list this also empties entries written by other
    // parties.
    void clear() { m_shared->clear(); }

  private:
    QStringList m_own;
    // Points at m_own or at the caller's list; it is never null after construction.
    QStringList* m_shared;
};

// A procedure put in front of the window's original one, so a test sees what reaches "the
// window's own procedure" and can give it a result and side effects.
struct RecordingProc {
    // Receives "proc(<message>)" for each call that reaches this procedure.
    QStringList* log;
    // The procedure that was installed before this one; every call is forwarded to it.
    WindowProc original;
    WindowRegistry* windows;
    // Returned in place of the original's result, so a send that comes back as 77 shows that the
    // call's result came from this procedure.
    std::int32_t result = 77;
    // Lets a test unsubclass, replace procedures or send nested messages while a message is inside
    // the previous procedure.
    std::function<void(std::int32_t message)> during; // runs inside the procedure

    // The returned procedure captures this, so the RecordingProc must stay at one address while
    // installed. It logs first, then runs the hook, then forwards to the original, and it always
    // returns result.
    WindowProc make() {
        return WindowProc([this](WindowHandle h, std::int32_t m, std::int32_t w, std::int32_t l) {
            log->append(QStringLiteral("proc(%1)").arg(m));
            if (during)
                during(m);
            // The original's return value is dropped; the tests rely only on result.
            windows->callWindowProc(original, h, m, w, l);
            return result;
        });
    }
};

// Being both a QObject and a SubclassCallback is what lets Subclass accept it as an owner. Each
// call is handed on to routine, if one is set, with the phase flag, the handled and result
// outputs, the message and the user value.
class OwnerWithRoutine : public QObject, public SubclassCallback {
  public:
    std::function<void(bool, bool&, std::int32_t&, std::int32_t, std::int32_t&)> routine;
    // The handle, wParam and lParam are not passed on to routine.
    void OnMessage(bool before, bool& handled, std::int32_t& result, WindowHandle,
                   std::int32_t uMsg, std::int32_t, std::int32_t, std::int32_t& user) override {
        if (routine)
            routine(before, handled, result, uMsg, user);
    }
};

// Counts Qt's own handling of presses, to see whether an event went on to the widget.
class PressCounter : public QWidget {
  public:
    QStringList* log = nullptr;
    int presses = 0;

  protected:
    // Counts and logs the press before Qt's default handling, so the log shows when Qt reached the
    // widget compared with the events and the procedure.
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        if (log)
            log->append(QStringLiteral("widget press"));
        QWidget::mousePressEvent(event);
    }
};

// The exact text zAddMsg reports when a table is full; checkOneReport adds the trailing period
// expected in the warning.
const QString kOverflow = QStringLiteral(
    "Message table overflow. Either increase the value of Const MSG_ENTRIES or use ALL_MESSAGES "
    "instead of specific message values");

} // namespace

class SubclassingTest : public QObject {
    Q_OBJECT
  private:
    // Builds a window whose procedure is a RecordingProc placed in front of the original. A
    // cSubclass attached later therefore sees installedProc as the previous procedure. The window
    // counts as restored when current() equals installedProc again.
    struct Fixture {
        FakeWidgetHost host;
        PressCounter window;
        WindowHandle handle = 0;
        QStringList log;
        RecordingProc proc;
        // Kept so tests can compare the current procedure with it by identity.
        WindowProc installedProc;
        Fixture() {
            // The size keeps the test points such as (10, 20) and (5, 6) inside the window.
            window.resize(200, 100);
            handle = host.windows().handleOf(&window);
            proc.log = &log;
            // The original must be read before setWindowProc replaces it, or the recorder would
            // forward to itself.
            proc.original = host.windows().windowProc(handle);
            proc.windows = &host.windows();
            installedProc = proc.make();
            host.windows().setWindowProc(handle, installedProc);
        }
        WindowProc current() { return host.windows().windowProc(handle); }
        // Goes through whatever procedure is current (the dispatcher while attached) and returns
        // that procedure's result.
        std::int32_t send(std::int32_t m, std::int32_t w = 0, std::int32_t l = 0) {
            return host.windows().sendMessage(handle, m, w, l);
        }
    };

    // Requires exactly one log line and one warning for a single failure. For example, routine
    // "Subclass" with "Invalid window handle" expects the log line "cSubclass.Subclass: Invalid
    // window handle", the title "Error in cSubclass.Subclass" and the text "Invalid window
    // handle.".
    static void checkOneReport(const FakeWidgetHost& host, const QString& routine,
                               const QString& message) {
        QCOMPARE(host.log(), QStringList{QStringLiteral("cSubclass.%1: %2").arg(routine, message)});
        QCOMPARE(host.warnings().size(), 1);
        QCOMPARE(host.warnings().first().title,
                 QStringLiteral("Error in cSubclass.%1").arg(routine));
        QCOMPARE(host.warnings().first().text, message + QStringLiteral("."));
    }

  private slots:
    // Three ways the instance's first addSubclass can end before it is given a second window.
    void secondAddSubclassIsRefused_data() {
        QTest::addColumn<QString>("firstOutcome");
        QTest::newRow("after attaching") << "attached";
        QTest::newRow("after Unsubclass") << "unsubclassed";
        QTest::newRow("after a failed first call") << "failed";
    }
    // In every row the second window is refused and reported once under addSubclass. The attached
    // window, the record keys and the other window's procedure all stay as they were.
    void secondAddSubclassIsRefused() {
        QFETCH(QString, firstOutcome);
        Fixture f;
        QWidget other;
        const WindowHandle otherHandle = f.host.windows().handleOf(&other);
        cSubclass subclass(f.host);
        // 4242 was not obtained from handleOf, so the first call fails, yet the instance still
        // counts as used.
        const WindowHandle first = firstOutcome == "failed" ? 4242 : f.handle;
        // addSubclass gives false in all three rows, including the one that attaches, so the test
        // checks state rather than this result.
        QCOMPARE(subclass.addSubclass(first), false);
        if (firstOutcome == "unsubclassed") {
            subclass.Unsubclass(f.handle);
            f.send(WM_KEYDOWN); // completes the detaching
        }
        // The other window's procedure and the keys are captured, and earlier reports are cleared,
        // so that only the refusal is counted.
        const WindowProc before = f.host.windows().windowProc(otherHandle);
        const QStringList keysBefore = subclass.recordKeys();
        f.host.clearRecords();

        QCOMPARE(subclass.addSubclass(otherHandle), false);

        checkOneReport(f.host, "addSubclass", "Only a single form per cShadow instance is allowed");
        // In the "failed" row this is 4242: the failed handle stays recorded.
        QCOMPARE(subclass.attachedWindow(), first);
        QCOMPARE(subclass.recordKeys(), keysBefore);
        QVERIFY(f.host.windows().windowProc(otherHandle) == before);
    }

    // Three kinds of bad handle share one message; a window in another process has its own.
    void attachFailuresAreReported_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown handle") << "unknown"
                                        << "Invalid window handle";
        QTest::newRow("destroyed widget") << "destroyed"
                                          << "Invalid window handle";
        QTest::newRow("zero") << "zero"
                              << "Invalid window handle";
        QTest::newRow("other process") << "foreign"
                                       << "Window handle belongs to another process";
    }
    void attachFailuresAreReported() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        // No Fixture is needed, because nothing is attached successfully.
        FakeWidgetHost host;
        WindowHandle handle = 0;
        if (kind == "unknown") {
            // An arbitrary value not obtained from handleOf.
            handle = 0x7FFF0001;
        } else if (kind == "destroyed") {
            // The handle comes from a live widget, and the widget is destroyed before attaching,
            // so the handle names nothing.
            auto widget = std::make_unique<QWidget>();
            handle = host.windows().handleOf(widget.get());
            widget.reset();
        } else if (kind == "foreign") {
            // Registered under a process id one past the current one, so it never belongs to this
            // process.
            handle = host.windows().addForeignWindow(WindowRegistry::currentProcessId() + 1);
        }
        cSubclass subclass(host);
        // The failure is reported under "Subclass", showing that addSubclass attaches through
        // Subclass.
        subclass.addSubclass(handle);
        checkOneReport(host, "Subclass", message);
        QCOMPARE(subclass.attachedWindow(), handle); // recorded whatever attaching gave
        // A failed attach creates no record.
        QVERIFY(subclass.recordKeys().isEmpty());
    }

    // A plain QObject is not a SubclassCallback, so Subclass refuses it, and the window keeps the
    // recorder as its procedure.
    void ownerWithoutMessageRoutineIsNotFound() {
        Fixture f;
        cSubclass subclass(f.host);
        QObject plainOwner;
        QVERIFY(!subclass.Subclass(f.handle, 0, &plainOwner));
        checkOneReport(f.host, "Subclass", "Callback method not found");
        QVERIFY(f.current() == f.installedProc);
    }

    // A second Subclass of the same window is refused; the first dispatcher stays installed and
    // there is still only one record.
    void sameWindowTwiceIsAlreadySubclassed() {
        Fixture f;
        cSubclass subclass(f.host);
        QVERIFY(subclass.Subclass(f.handle));
        const WindowProc dispatcher = f.current();
        QVERIFY(!subclass.Subclass(f.handle));
        checkOneReport(f.host, "Subclass", "Window handle is already subclassed");
        QVERIFY(f.current() == dispatcher);
        // Record keys are "h" followed by the handle, e.g. "h5" for handle 5.
        QCOMPARE(subclass.recordKeys(), QStringList{QStringLiteral("h%1").arg(f.handle)});
    }

    // Before any attach there is no record list. A lookup returns null with a report, while
    // Unsubclass returns silently.
    void lookupBeforeStartIsReported() {
        FakeWidgetHost host;
        cSubclass subclass(host);
        QVERIFY(subclass.zMap_hWnd(123) == nullptr);
        checkOneReport(host, "zMap_hWnd", "Subclassing hasn't been started");
        host.clearRecords();
        subclass.Unsubclass(123); // no record list: stops before any lookup
        QVERIFY(host.log().isEmpty());
    }

    // A message missing from the table raises no event but still reaches the previous procedure.
    // Listed or not, send returns that procedure's 77.
    void unlistedMessageReachesPreviousProcedureOnly() {
        Fixture f;
        cSubclass subclass(f.host);
        EventLog events(subclass);
        subclass.addSubclass(f.handle);
        QCOMPARE(f.send(WM_KEYDOWN, 65, 1), 77);
        // 256 is the number the recorder logs for WM_KEYDOWN.
        QCOMPARE(f.log, QStringList{"proc(256)"});
        QVERIFY(events.entries().isEmpty());
        // A listed message returns the previous procedure's result as well.
        QCOMPARE(f.send(WM_LBUTTONDOWN, MK_LBUTTON, PackPoint(3, 4)), 77);
        // MK_LBUTTON appears as 1 in wParam, and the packed point passes through as it is.
        QCOMPARE(events.entries(),
                 QStringList{QStringLiteral("LeftButtonDown(1,%1)").arg(PackPoint(3, 4))});
    }

    // Pairs each mouse message number with the signal it raises; the signal names keep their own
    // spelling.
    void eachMessageRaisesItsEvent_data() {
        QTest::addColumn<int>("message");
        QTest::addColumn<QString>("event");
        QTest::newRow("513") << 513 << "LeftButtonDown";
        QTest::newRow("514") << 514 << "LeftButtonUp";
        QTest::newRow("515") << 515 << "LeftButttonDBClick";
        QTest::newRow("516") << 516 << "RightButttonDown";
        QTest::newRow("517") << 517 << "RightButttonUp";
        QTest::newRow("518") << 518 << "RightButttonDBClick";
        QTest::newRow("519") << 519 << "MiddleButtonDown";
        QTest::newRow("520") << 520 << "MiddleButtonUp";
        QTest::newRow("521") << 521 << "MiddleButttonDBClick";
        QTest::newRow("522") << 522 << "MouseWheel";
        QTest::newRow("673") << 673 << "MouseHover";
    }
    // Sends a negative wParam and a point with a negative x, and expects the signal to receive
    // both exactly.
    void eachMessageRaisesItsEvent() {
        QFETCH(int, message);
        QFETCH(QString, event);
        Fixture f;
        cSubclass subclass(f.host);
        EventLog events(subclass);
        subclass.addSubclass(f.handle);
        f.send(message, -7, PackPoint(-2, 300)); // values pass unchanged, signs included
        QCOMPARE(events.entries(),
                 QStringList{QStringLiteral("%1(-7,%2)").arg(event).arg(PackPoint(-2, 300))});
    }

    // The first move after attaching, or after a leave, raises MouseEnter before MouseMove with
    // the same values. Trace: lParam 1 gives Enter(0,1) and Move(0,1); 2 gives Move(0,2); the
    // leave gives Leave(0,0); 3 enters again with Enter(0,3) and Move(0,3).
    void enterMoveLeaveSequence() {
        Fixture f;
        cSubclass subclass(f.host);
        EventLog events(subclass);
        subclass.addSubclass(f.handle);
        f.send(WM_MOUSEMOVE, 0, 1);
        f.send(WM_MOUSEMOVE, 0, 2);
        f.send(WM_MOUSELEAVE);
        f.send(WM_MOUSEMOVE, 0, 3);
        QCOMPARE(events.entries(),
                 (QStringList{"MouseEnter(0,1)", "MouseMove(0,1)", "MouseMove(0,2)",
                              "MouseLeave(0,0)", "MouseEnter(0,3)", "MouseMove(0,3)"}));
    }

    // Goes through real Qt events. The host turns the pointer move into enter and move messages,
    // and the first Qt Leave that follows becomes one MouseLeave.
    void leaveRequestTurnsQtLeaveIntoMouseLeave() {
        Fixture f;
        cSubclass subclass(f.host);
        EventLog events(subclass);
        subclass.addSubclass(f.handle);
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // Drops anything raised while the window was being shown and exposed.
        events.clear();
        // No button is held, so wParam is 0, and lParam is PackPoint(10, 20).
        QTest::mouseMove(&f.window, QPoint(10, 20));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&f.window, &leave);
        QApplication::sendEvent(&f.window, &leave); // no request any more: no message
        QCOMPARE(events.entries(),
                 (QStringList{QStringLiteral("MouseEnter(0,%1)").arg(PackPoint(10, 20)),
                              QStringLiteral("MouseMove(0,%1)").arg(PackPoint(10, 20)),
                              "MouseLeave(0,0)"}));
    }

    // One shared log shows that the event is raised first, then the previous procedure runs (513
    // being the press), and only then does Qt's own mousePressEvent run.
    void eventsComeBeforeTheWindowsOwnHandling() {
        Fixture f;
        f.window.log = &f.log;
        cSubclass subclass(f.host);
        EventLog events(subclass, &f.log);
        subclass.addSubclass(f.handle);
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.log.clear();
        // Shift with the left button at (5, 6) must arrive as wParam MK_LBUTTON | MK_SHIFT.
        QTest::mousePress(&f.window, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 6));
        QCOMPARE(f.log, (QStringList{QStringLiteral("LeftButtonDown(%1,%2)")
                                         .arg(MK_LBUTTON | MK_SHIFT)
                                         .arg(PackPoint(5, 6)),
                                     "proc(513)", "widget press"}));
    }

    // The value handed to Paint persists between messages, and WM_PAINT passes 0 instead. Trace:
    // SYSCOLORCHANGE sees 0 and the handler sets 7; PAINT sees 0; THEMECHANGED sees the kept 7;
    // PAINT sees 0 again.
    void paintPassesZeroForWmPaint() {
        Fixture f;
        cSubclass subclass(f.host);
        QStringList seen;
        connect(&subclass, &cSubclass::Paint, &subclass, [&seen](int& value, QString& name) {
            seen.append(QStringLiteral("%1:%2").arg(name).arg(value));
            value = 7; // a handler may change what it was given
        });
        subclass.addSubclass(f.handle);
        f.send(WM_SYSCOLORCHANGE);
        f.send(WM_PAINT);
        f.send(WM_THEMECHANGED);
        f.send(WM_PAINT);
        QCOMPARE(seen, (QStringList{"WM_SYSCOLORCHANGE:0", "WM_PAINT:0", "WM_THEMECHANGED:7",
                                    "WM_PAINT:0"}));
    }

    // Unsubclass of a window that is not attached, or of an unknown handle, changes nothing.
    // Unsubclassing the attached window twice produces no report or warning.
    void unsubclassOfUnknownWindowOrTwiceDoesNothing() {
        Fixture f;
        QWidget other;
        const WindowHandle otherHandle = f.host.windows().handleOf(&other);
        cSubclass subclass(f.host);
        EventLog events(subclass);
        subclass.addSubclass(f.handle);
        const WindowProc dispatcher = f.current();

        subclass.Unsubclass(otherHandle);
        subclass.Unsubclass(0x7FFF0001);
        f.send(WM_LBUTTONDOWN);
        f.send(WM_LBUTTONDOWN);
        // One LeftButtonDown for each of the two sends.
        QCOMPARE(events.entries().size(), 2); // the attached window still reports
        QVERIFY(f.current() == dispatcher);

        subclass.Unsubclass(f.handle);
        subclass.Unsubclass(f.handle);
        QVERIFY(f.host.log().isEmpty());
        QVERIFY(f.host.warnings().isEmpty());
    }

    // Unsubclass drops the record key at once but leaves the dispatcher installed. The next
    // message still reaches the previous procedure, after which the recorder is put back and the
    // record is released. No later message raises an event.
    void afterUnsubclassTheNextMessageRestoresThePreviousProcedure() {
        Fixture f;
        cSubclass subclass(f.host);
        EventLog events(subclass);
        subclass.addSubclass(f.handle);
        // A weak_ptr lets the test see when the record is released without keeping it alive
        // itself.
        std::weak_ptr<SubclassRecord> record = subclass.zMap_hWnd(f.handle);
        subclass.Unsubclass(f.handle);
        QVERIFY(subclass.recordKeys().isEmpty());
        QVERIFY(!(f.current() == f.installedProc)); // still the dispatcher until a message

        QCOMPARE(f.send(WM_LBUTTONDOWN), 77);
        QCOMPARE(f.log, QStringList{"proc(513)"});
        QVERIFY(f.current() == f.installedProc);
        QVERIFY(record.expired()); // released once nothing runs in it
        f.send(WM_MOUSEMOVE);
        QVERIFY(events.entries().isEmpty());
    }

    // Unsubclass runs inside the previous procedure. A nested message sent at that moment still
    // goes through the dispatcher, which stays installed until the outermost call returns and only
    // then restores the recorder.
    void removalWaitsForTheOutermostCall() {
        Fixture f;
        cSubclass subclass(f.host);
        EventLog events(subclass);
        subclass.addSubclass(f.handle);
        const WindowProc dispatcher = f.current();
        bool stillInstalledAfterNested = false;
        f.proc.during = [&](std::int32_t message) {
            if (message != WM_LBUTTONDOWN)
                return;
            subclass.Unsubclass(f.handle);
            f.send(WM_KEYDOWN); // nested: arrives while the previous procedure is busy
            stillInstalledAfterNested = f.current() == dispatcher;
        };
        f.send(WM_LBUTTONDOWN);
        QVERIFY(stillInstalledAfterNested);
        QCOMPARE(f.log, (QStringList{"proc(513)", "proc(256)"}));
        QVERIFY(f.current() == f.installedProc);
        // Only the outer press raised an event; the nested WM_KEYDOWN is not in the table.
        QCOMPARE(events.entries(), QStringList{"LeftButtonDown(0,0)"});
    }

    // A listed message sent from inside the previous procedure raises its own event, nested inside
    // the outer one: event, proc(513), nested event, proc(514).
    void nestedMessagesRaiseEventsToo() {
        Fixture f;
        cSubclass subclass(f.host);
        EventLog events(subclass, &f.log);
        subclass.addSubclass(f.handle);
        f.proc.during = [&](std::int32_t message) {
            if (message == WM_LBUTTONDOWN)
                f.send(WM_LBUTTONUP);
        };
        f.send(WM_LBUTTONDOWN);
        QCOMPARE(f.log, (QStringList{"LeftButtonDown(0,0)", "proc(513)", "LeftButtonUp(0,0)",
                                     "proc(514)"}));
    }

    void procedureReplacedWhileHandlingStaysAlive() {
        // The dispatcher is removed during its own call; the message still completes.
        Fixture f;
        // No EventLog is attached; the test checks only the result and which procedure is
        // installed.
        cSubclass subclass(f.host);
        subclass.addSubclass(f.handle);
        f.proc.during = [&](std::int32_t) {
            // The recorder is reinstalled while the dispatcher's own call is still running.
            f.host.windows().setWindowProc(f.handle, f.installedProc);
        };
        // The message still returns 77, and the dispatcher does not put itself back afterwards.
        QCOMPARE(f.send(WM_PAINT), 77);
        QVERIFY(f.current() == f.installedProc);
    }

    // A hook installed above the dispatcher keeps the dispatcher in place after Unsubclass,
    // because restoring would cut that hook out. Both messages pass through the later hook down to
    // the recorder, and the restore happens only once the hook has been removed.
    void laterHookIsNotCutOff() {
        Fixture f;
        cSubclass subclass(f.host);
        subclass.addSubclass(f.handle);
        WindowRegistry& windows = f.host.windows();
        int laterCalls = 0;
        WindowProc underneath;
        const WindowProc later([&](WindowHandle h, std::int32_t m, std::int32_t w, std::int32_t l) {
            ++laterCalls;
            return windows.callWindowProc(underneath, h, m, w, l);
        });
        // setWindowProc returns the procedure it replaced (the dispatcher), which the later hook
        // then calls.
        underneath = windows.setWindowProc(f.handle, later);
        subclass.Unsubclass(f.handle);
        f.send(WM_KEYDOWN);
        QVERIFY(windows.windowProc(f.handle) == later);
        f.send(WM_KEYDOWN);
        QCOMPARE(laterCalls, 2);
        // Each of the two messages reached the recorder exactly once.
        QCOMPARE(f.log.size(), 2);
        // Once the later hook steps back, the next message takes the dispatcher out.
        windows.setWindowProc(f.handle, underneath);
        f.send(WM_KEYDOWN);
        QVERIFY(f.current() == f.installedProc);
    }

    // Destroying the instance leaves the dispatcher installed and the record alive, with shutdown
    // set to -1. The next message is still answered by the previous procedure, after which the
    // recorder is restored and the record released.
    void endOfInstanceDetachesItsWindow() {
        Fixture f;
        auto subclass = std::make_unique<cSubclass>(f.host);
        subclass->addSubclass(f.handle);
        std::weak_ptr<SubclassRecord> record = subclass->zMap_hWnd(f.handle);
        subclass.reset();
        QVERIFY(!record.expired());
        QCOMPARE(record.lock()->shutdown, -1);
        QCOMPARE(f.send(WM_MOUSEMOVE), 77);
        QVERIFY(f.current() == f.installedProc);
        QVERIFY(record.expired());
    }

    // After the owner is destroyed, its routine is no longer called, yet every message still
    // reaches the previous procedure and returns its result.
    void routineOfAGoneOwnerIsSkipped() {
        Fixture f;
        cSubclass subclass(f.host);
        auto owner = std::make_unique<OwnerWithRoutine>();
        int calls = 0;
        owner->routine = [&](bool, bool&, std::int32_t&, std::int32_t, std::int32_t&) { ++calls; };
        QVERIFY(subclass.Subclass(f.handle, 0, owner.get()));
        // ALL_MESSAGES sends every message to the owner, so WM_KEYDOWN needs no entry of its own.
        subclass.RegisterMessage(f.handle, ALL_MESSAGES);
        f.send(WM_KEYDOWN);
        owner.reset();
        QCOMPARE(f.send(WM_KEYDOWN), 77);
        QCOMPARE(calls, 1);
        QCOMPARE(f.log.size(), 2);
    }

    // Setting handled in the before phase skips the previous procedure and makes send return the
    // routine's result, 42. WM_KEYDOWN is registered for both phases, so it runs before, proc and
    // after. The user value starts at 5 from Subclass and keeps each increment: 5, 6, 7.
    void handledMessageStopsAndAfterTableRunsAfter() {
        Fixture f;
        cSubclass subclass(f.host);
        OwnerWithRoutine owner;
        owner.routine = [&](bool before, bool& handled, std::int32_t& result, std::int32_t message,
                            std::int32_t& user) {
            f.log.append(QStringLiteral("%1(%2,user %3)")
                             .arg(before ? "before" : "after")
                             .arg(message)
                             .arg(user));
            ++user;
            if (message == WM_KEYUP) {
                handled = true;
                result = 42;
            }
        };
        QVERIFY(subclass.Subclass(f.handle, 5, &owner));
        subclass.RegisterMessage(f.handle, WM_KEYUP, MSG_BEFORE);
        subclass.RegisterMessage(f.handle, WM_KEYDOWN, MSG_BEFORE | MSG_AFTER);
        QCOMPARE(f.send(WM_KEYUP), 42);
        QCOMPARE(f.send(WM_KEYDOWN), 77);
        QCOMPARE(f.log, (QStringList{"before(257,user 5)", "before(256,user 6)", "proc(256)",
                                     "after(256,user 7)"}));
    }

    void tableOverflow() {
        Fixture f;
        cSubclass subclass(f.host);
        // Together with the loop's 16 further messages, the before table reaches MSG_ENTRIES
        // without any report.
        subclass.addSubclass(f.handle); // 16 messages
        for (int m = 1000; m < 1016; ++m)
            subclass.RegisterMessage(f.handle, m);
        // A copy taken so that later refusals can be compared with it.
        const MessageTable full = subclass.zMap_hWnd(f.handle)->before;
        QCOMPARE(full.count, MSG_ENTRIES);
        QVERIFY(f.host.log().isEmpty());

        subclass.RegisterMessage(f.handle, 2000);
        checkOneReport(f.host, "zAddMsg", kOverflow);
        f.host.clearRecords();
        // The full-table check comes before the duplicate check, so even a message already held is
        // reported.
        subclass.RegisterMessage(f.handle, WM_MOUSEMOVE); // already held, still refused
        checkOneReport(f.host, "zAddMsg", kOverflow);
        const MessageTable after = subclass.zMap_hWnd(f.handle)->before;
        QCOMPARE(after.count, full.count);
        QVERIFY(after.messages == full.messages);
    }

    // A duplicate takes no slot, and a deleted message's slot is reused by the next registration.
    // ALL_MESSAGES sets count to ALL_MESSAGES, a specific message then replaces it with a count of
    // 1, and deleting ALL_MESSAGES empties the table.
    void tableSlotsAndAllMessages() {
        Fixture f;
        cSubclass subclass(f.host);
        QVERIFY(subclass.Subclass(f.handle));
        const auto table = [&] { return subclass.zMap_hWnd(f.handle)->before; };
        subclass.RegisterMessage(f.handle, 600);
        subclass.RegisterMessage(f.handle, 601);
        subclass.RegisterMessage(f.handle, 600); // held already: no second slot
        QCOMPARE(table().count, 2);
        // DeleteMessage takes no window handle; it acts on the table shown by the lookup.
        subclass.DeleteMessage(600);
        subclass.RegisterMessage(f.handle, 602); // takes the freed slot 1
        QCOMPARE(table().count, 2);
        // 602 sits at index 0, where 600 was.
        QCOMPARE(table().messages[0], 602);
        QCOMPARE(table().messages[1], 601);

        subclass.RegisterMessage(f.handle, ALL_MESSAGES);
        QCOMPARE(table().count, ALL_MESSAGES);
        subclass.RegisterMessage(f.handle, 603); // every-message table counts as empty
        QCOMPARE(table().count, 1);
        QCOMPARE(table().messages[0], 603);
        subclass.DeleteMessage(ALL_MESSAGES);
        QCOMPARE(table().count, 0);
    }

    // One row per wheel direction, so both the sign and the size of the delta are checked.
    void wheelOverRealWidget_data() {
        QTest::addColumn<int>("angle");
        QTest::newRow("towards the user") << -120;
        QTest::newRow("away from the user") << 240;
    }
    // Checks the wheel path through a real widget tree. The watched window is a child box holding
    // an editor, and the turn must raise MouseWheel once with the delta and the screen position
    // packed as the system would pack them.
    void wheelOverRealWidget() {
        QFETCH(int, angle);
        FakeWidgetHost host;
        QWidget top;
        // Owned by top, as is the editor, so both are deleted along with it.
        auto* box = new QWidget(&top); // the window the instance watches, with an editor in it
        box->setGeometry(20, 30, 160, 40);
        auto* editor = new QLineEdit(box);
        editor->setGeometry(10, 10, 100, 20);
        top.resize(240, 120);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));

        cSubclass subclass(host);
        QList<std::pair<int, int>> wheels;
        connect(&subclass, &cSubclass::MouseWheel, &subclass, [&wheels](int w, int l) {
            wheels.append({w, l});
        });
        subclass.addSubclass(host.windows().handleOf(box));

        // Beside the editor: Qt passes a wheel on from a child to its parent only for events
        // that come from the window system, which a test cannot make with public API.
        const QPoint inBox(140, 5);
        // With the box at (20, 30) in top, this gives (160, 35).
        const QPoint local = box->mapTo(&top, inBox);
        const QPoint global = top.mapToGlobal(local);
        // Through the top-level window, so Qt picks the widget under the pointer as for a
        // real turn.
        QWheelEvent turn(local, global, QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        // Sent to the QWindow, not the widget, so that Qt's window delivery chooses the target.
        QApplication::sendEvent(top.windowHandle(), &turn);

        QCOMPARE(wheels.size(), 1);
        const auto [wParam, lParam] = wheels.first();
        // The delta sits in the signed high word, so the sign of wParam follows the angle.
        QCOMPARE(wParam < 0, angle < 0);
        QCOMPARE(WheelDelta(wParam), angle);
        // No buttons or modifiers are held, so the low word is 0.
        QCOMPARE(wParam & 0xFFFF, 0);
        // lParam carries the screen position, not the widget-local one.
        QCOMPARE(QPoint(PointX(lParam), PointY(lParam)), global);
    }
};

// Creates the QApplication needed for the widget tests and runs each private slot, once per data
// row where a _data slot exists.
QTEST_MAIN(SubclassingTest)
#include "subclassing_test.moc"
