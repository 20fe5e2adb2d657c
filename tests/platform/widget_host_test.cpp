// The widget host: colours, the focus rectangle, events turned into messages, window
// procedures, placing/loading/saving controls with change notifications, the form's controls,
// and the Qt host's own services under the offscreen platform.
#include "fake_widget_host.h"
#include "host_colours.h"
#include "qt_widget_host.h"
#include "widget_host.h"
#include "window_messages.h"
#include "window_registry.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {

// A small persistent control in the manner of the library's widgets: a writer per property
// that notifies the host, "BackColor" stored twice (the editor's, then its own).
class SampleControl : public QWidget, public PersistentControl {
    Q_OBJECT
    Q_PROPERTY(int Value READ Value WRITE setValue)
    Q_PROPERTY(bool Group MEMBER m_group)
  public:
    // The host is held by reference and must outlive the control, because every setter reports to
    // it through propertyChanged.
    SampleControl(WidgetHost& host, QWidget* parent = nullptr) : QWidget(parent), m_host(host) {}
    int Value() const { return m_value; }
    void setValue(int value) {
        m_value = value;
        m_host.propertyChanged(this, QStringLiteral("Value"));
    }
    void setCaption(const QString& caption) {
        m_caption = caption;
        m_host.propertyChanged(this, QStringLiteral("Caption"));
    }
    void setEditorBack(int colour) {
        m_editorBack = colour;
        m_host.propertyChanged(this, QStringLiteral("BackColor"));
    }
    void setBackColor(int colour) {
        m_backColor = colour;
        m_host.propertyChanged(this, QStringLiteral("BackColor"));
    }
    // A newly placed control takes its caption from the host's per-type name, so the first one
    // gets "SampleControl1".
    void InitProperties() override {
        setCaption(m_host.newInstanceName(QStringLiteral("SampleControl")));
        setValue(0);
    }
    // BackColor is read twice with different defaults, and the bag hands out BackColor entries in
    // order: the first read gets the editor's colour and the second the control's own. These reads
    // must stay in the same order as the writes in WriteProperties.
    void ReadProperties(PropertyBag& bag) override {
        setEditorBack(bag.read("BackColor", static_cast<int>(kSystemWindowBackground)).toInt());
        setValue(bag.read("Value", 0).toInt());
        setCaption(bag.read("Caption", "Sample1").toString());
        setBackColor(bag.read("BackColor", 16777215).toInt());
    }
    // The writes follow the order of the reads. A value equal to its default is left out, but the
    // first BackColor still takes up its slot, so the second BackColor stays second.
    void WriteProperties(PropertyBag& bag) override {
        bag.write("BackColor", m_editorBack, static_cast<int>(kSystemWindowBackground));
        bag.write("Value", m_value, 0);
        // The write default "Sample" differs from the read default "Sample1", so a caption of
        // "Sample" is left out on save and comes back as "Sample1".
        bag.write("Caption", m_caption, "Sample");
        bag.write("BackColor", m_backColor, 16777215);
    }

    // These fields are public so the tests can check what each read set.
    int m_value = 0;
    bool m_group = false;
    QString m_caption;
    int m_editorBack = 0;
    int m_backColor = 0;

  private:
    WidgetHost& m_host;
};

// Collects the second argument of each propertyNotified call, the property name, in the order the
// calls came.
QStringList Keys(const QSignalSpy& spy) {
    QStringList keys;
    for (const auto& call : spy)
        keys.append(call.at(1).toString());
    return keys;
}

} // namespace

class WidgetHostTest : public QObject {
    Q_OBJECT
  private slots:
    // Sets the application palette so that system colours resolve to known values, which the rows
    // below depend on.
    void colours_data() {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QColor>("expected");
        QPalette palette;
        palette.setColor(QPalette::Active, QPalette::Button, QColor(1, 2, 3));
        palette.setColor(QPalette::Active, QPalette::Base, QColor(4, 5, 6));
        palette.setColor(QPalette::Active, QPalette::Text, QColor(7, 8, 9));
        palette.setColor(QPalette::Disabled, QPalette::Text, QColor(10, 11, 12));
        QApplication::setPalette(palette);
        QTest::newRow("white") << quint32(RgbColour(255, 255, 255)) << QColor(255, 255, 255);
        // A plain colour is laid out as 0x00BBGGRR, with red in the low byte.
        QTest::newRow("red in the low byte") << quint32(0x0000FF) << QColor(255, 0, 0);
        QTest::newRow("blue in the third byte") << quint32(0xFF0000) << QColor(0, 0, 255);
        // 0x01123456 gives red 0x56, green 0x34 and blue 0x12; the top byte 0x01 is dropped.
        QTest::newRow("top byte of a plain colour ignored")
            << quint32(0x01123456) << QColor(0x56, 0x34, 0x12);
        QTest::newRow("button face") << quint32(0x8000000F) << QColor(1, 2, 3);
        QTest::newRow("window background") << quint32(0x80000005) << QColor(4, 5, 6);
        QTest::newRow("window text") << quint32(0x80000008) << QColor(7, 8, 9);
        QTest::newRow("grey text") << quint32(0x80000011) << QColor(10, 11, 12);
        // An index with no palette entry, or one past the table, gives black.
        QTest::newRow("index without a colour") << quint32(0x80000019) << QColor(0, 0, 0);
        QTest::newRow("index out of range") << quint32(0x80000100) << QColor(0, 0, 0);
    }
    void colours() {
        QFETCH(quint32, value);
        QFETCH(QColor, expected);
        QCOMPARE(ColourFromValue(value), expected);
        // Only plain colours with a zero top byte convert back to the same value; system colours
        // and values with a top byte do not.
        if (!IsSystemColour(value) && (value >> 24) == 0) {
            QCOMPARE(ValueFromColour(expected), value);
        }
    }

    void focusRectInvertsADottedOutline() {
        QImage image(10, 8, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QImage blank = image;
        {
            QPainter painter(&image);
            DrawFocusRect(painter, 2, 2, 8, 6); // right and bottom exclusive
        }
        // The rectangle (2, 2) to (8, 6), right and bottom exclusive, has its outline in columns 2
        // and 7 and rows 2 and 5: 6 + 6 + 2 + 2 = 16 pixels. Only those where x + y is even turn
        // from white to black.
        int inverted = 0;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 10; ++x) {
                const bool onOutline =
                    x >= 2 && x <= 7 && y >= 2 && y <= 5 && (x == 2 || x == 7 || y == 2 || y == 5);
                const bool dark = image.pixel(x, y) == qRgb(0, 0, 0);
                QCOMPARE(dark, onOutline && (x + y) % 2 == 0);
                inverted += dark;
            }
        }
        QCOMPARE(inverted, 8); // 16 outline pixels, every other one
        {
            QPainter painter(&image);
            DrawFocusRect(painter, 2, 2, 8, 6);
        }
        // The outline inverts pixels, so drawing the same rectangle again restores the blank
        // image.
        QCOMPARE(image, blank); // drawn twice: gone
    }

    // x goes in the low 16 bits and y in the high 16 bits, each as a signed 16-bit value.
    void pointPacking_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<qint32>("packed");
        QTest::newRow("origin") << 0 << 0 << qint32(0);
        QTest::newRow("x low, y high") << 3 << 4 << qint32(0x00040003);
        // -1 becomes 0xFFFF in the low half, and the high half 0x0002 is y.
        QTest::newRow("negative x") << -1 << 2 << qint32(0x0002FFFF);
        QTest::newRow("negative y") << 5 << -2 << qint32(0xFFFE0005);
        // -32768 is 0x8000 in the low half, and 32767 is 0x7FFF in the high half.
        QTest::newRow("limits") << -32768 << 32767 << qint32(0x7FFF8000);
    }
    void pointPacking() {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(qint32, packed);
        QCOMPARE(PackPoint(x, y), packed);
        // Unpacking sign-extends each half, so negative coordinates come back unchanged.
        QCOMPARE(PointX(packed), x);
        QCOMPARE(PointY(packed), y);
    }

    // Each row holds a Qt event type, its button, the buttons held, the modifiers, and then the
    // expected message number and wParam flags.
    void mouseEventsBecomeMessages_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("message");
        QTest::addColumn<int>("wParam");
        // Releases hold no buttons afterwards, so their wParam is 0.
        const int L = Qt::LeftButton, R = Qt::RightButton, M = Qt::MiddleButton;
        QTest::newRow("move, nothing held") << int(QEvent::MouseMove) << 0 << 0 << 0 << 512 << 0;
        QTest::newRow("move, left and shift")
            << int(QEvent::MouseMove) << 0 << L << int(Qt::ShiftModifier) << 512
            << (MK_LBUTTON | MK_SHIFT);
        QTest::newRow("left down")
            << int(QEvent::MouseButtonPress) << L << L << 0 << 513 << MK_LBUTTON;
        QTest::newRow("left up") << int(QEvent::MouseButtonRelease) << L << 0 << 0 << 514 << 0;
        QTest::newRow("left double")
            << int(QEvent::MouseButtonDblClick) << L << L << 0 << 515 << MK_LBUTTON;
        QTest::newRow("right down, control")
            << int(QEvent::MouseButtonPress) << R << R << int(Qt::ControlModifier) << 516
            << (MK_RBUTTON | MK_CONTROL);
        QTest::newRow("right up") << int(QEvent::MouseButtonRelease) << R << 0 << 0 << 517 << 0;
        QTest::newRow("right double")
            << int(QEvent::MouseButtonDblClick) << R << R << 0 << 518 << MK_RBUTTON;
        QTest::newRow("middle down")
            << int(QEvent::MouseButtonPress) << M << M << 0 << 519 << MK_MBUTTON;
        QTest::newRow("middle up") << int(QEvent::MouseButtonRelease) << M << 0 << 0 << 520 << 0;
        QTest::newRow("middle double")
            << int(QEvent::MouseButtonDblClick) << M << M << 0 << 521 << MK_MBUTTON;
    }
    void mouseEventsBecomeMessages() {
        QFETCH(int, type);
        QFETCH(int, button);
        QFETCH(int, buttons);
        QFETCH(int, modifiers);
        QFETCH(int, message);
        QFETCH(int, wParam);
        // The window sits at (100, 50), but lParam must carry the local point (-3, 7), not the
        // global one.
        QWidget widget;
        widget.setGeometry(100, 50, 80, 60);
        const QPoint local(-3, 7); // a captured pointer can be left of the window
        QMouseEvent event(QEvent::Type(type), local, widget.mapToGlobal(local),
                          Qt::MouseButton(button), Qt::MouseButtons(buttons),
                          Qt::KeyboardModifiers(modifiers));
        // MessageFromEvent returns nothing for events it does not translate.
        const auto translated = MessageFromEvent(&widget, &event);
        QVERIFY(translated.has_value());
        QCOMPARE(translated->message, message);
        QCOMPARE(translated->wParam, wParam);
        QCOMPARE(translated->lParam, PackPoint(-3, 7));
    }

    void otherEventsBecomeMessagesOrNothing() {
        QWidget widget;
        QEvent palette(QEvent::ApplicationPaletteChange), style(QEvent::StyleChange),
            key(QEvent::KeyPress), leave(QEvent::Leave);
        QCOMPARE(MessageFromEvent(&widget, &palette)->message, WM_SYSCOLORCHANGE);
        QCOMPARE(MessageFromEvent(&widget, &style)->message, WM_THEMECHANGED);
        QVERIFY(!MessageFromEvent(&widget, &key).has_value());
        // Leave gives a message only after trackMouseEvent has asked for it, as
        // trackMouseEventRequests shows.
        QVERIFY(!MessageFromEvent(&widget, &leave).has_value()); // only on request
        QMouseEvent back(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::BackButton,
                         Qt::BackButton, Qt::NoModifier);
        // A mouse button with no matching message yields no message at all.
        QVERIFY(!MessageFromEvent(&widget, &back).has_value());
    }

    void windowProceduresChain() {
        WindowRegistry windows;
        QWidget widget;
        // handleOf gives a widget a nonzero handle on first use and returns the same handle after
        // that.
        const WindowHandle handle = windows.handleOf(&widget);
        QVERIFY(handle != 0);
        QCOMPARE(windows.handleOf(&widget), handle);
        QVERIFY(windows.isWindow(handle));
        QCOMPARE(windows.processOf(handle), WindowRegistry::currentProcessId());
        QCOMPARE(windows.widgetOf(handle), &widget);

        QStringList calls;
        const WindowProc original = windows.windowProc(handle);
        WindowProc firstPrevious, secondPrevious;
        // Each procedure forwards to the one it replaced and adds its own amount. With the
        // original returning 0 here, second adds 10 on top of first's 1, so sendMessage gives 11.
        const WindowProc first([&](WindowHandle h, std::int32_t m, std::int32_t w, std::int32_t l) {
            calls.append("first");
            return windows.callWindowProc(firstPrevious, h, m, w, l) + 1;
        });
        const WindowProc second(
            [&](WindowHandle h, std::int32_t m, std::int32_t w, std::int32_t l) {
                calls.append("second");
                return windows.callWindowProc(secondPrevious, h, m, w, l) + 10;
            });
        // setWindowProc returns the procedure it replaced, and that must be stored before any
        // message is sent so each lambda has something to forward to.
        firstPrevious = windows.setWindowProc(handle, first);
        secondPrevious = windows.setWindowProc(handle, second);
        QVERIFY(firstPrevious == original);
        QVERIFY(secondPrevious == first);
        QCOMPARE(windows.sendMessage(handle, WM_KEYDOWN, 0, 0), 11);
        // The procedure installed last runs first.
        QCOMPARE(calls, (QStringList{"second", "first"}));
        // Putting back the saved previous procedure removes second and leaves first installed.
        QVERIFY(windows.setWindowProc(handle, secondPrevious) == second);
        QVERIFY(windows.windowProc(handle) == first);
    }

    void procedureFailures() {
        WindowRegistry windows;
        const WindowProc any(
            [](WindowHandle, std::int32_t, std::int32_t, std::int32_t) { return 0; });
        // A handle this registry never gave out is refused.
        QVERIFY(!windows.setWindowProc(0x7FFF0001, any));
        QCOMPARE(windows.lastError(), ERROR_INVALID_WINDOW_HANDLE);
        // addForeignWindow registers a window under another process id; the window exists, but its
        // procedure cannot be replaced.
        const WindowHandle foreign =
            windows.addForeignWindow(WindowRegistry::currentProcessId() + 1);
        QVERIFY(windows.isWindow(foreign));
        QCOMPARE(windows.processOf(foreign), WindowRegistry::currentProcessId() + 1);
        QVERIFY(!windows.setWindowProc(foreign, any));
        QCOMPARE(windows.lastError(), ERROR_ACCESS_DENIED);
        auto widget = std::make_unique<QWidget>();
        const WindowHandle gone = windows.handleOf(widget.get());
        // An empty procedure is refused even for a valid handle.
        QVERIFY(!windows.setWindowProc(gone, WindowProc()));
        QCOMPARE(windows.lastError(), ERROR_INVALID_PARAMETER);
        // Once the widget is destroyed its handle is stale: it is no longer a window, its process
        // is 0, it has no procedure, and messages sent to it return 0.
        widget.reset();
        QVERIFY(!windows.isWindow(gone));
        QCOMPARE(windows.processOf(gone), 0);
        QVERIFY(!windows.windowProc(gone));
        QCOMPARE(windows.sendMessage(gone, WM_PAINT, 0, 0), 0);
        // A second registry knows nothing of the first one's windows.
        WindowRegistry other;
        // Handles belong to one registry, so a handle from the first is unknown to the second.
        QWidget mine;
        QVERIFY(!other.isWindow(windows.handleOf(&mine)));
    }

    // The installed procedure sees each Qt mouse event first, and the widget's own handler runs
    // only if the procedure forwards to the previous one.
    void qtEventGoesOnOnlyWhenPassedToTheOriginalProcedure() {
        WindowRegistry windows;
        struct Counter : QWidget {
            int presses = 0;
            void mousePressEvent(QMouseEvent*) override { ++presses; }
        } widget;
        widget.resize(50, 50);
        // The widget must be shown and exposed before QTest's mouse events reach it.
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        const WindowHandle handle = windows.handleOf(&widget);
        WindowProc previous;
        bool passOn = true;
        QList<WindowMessage> seen;
        previous = windows.setWindowProc(
            handle, WindowProc([&](WindowHandle h, std::int32_t m, std::int32_t w, std::int32_t l) {
                seen.append({m, w, l});
                return passOn ? windows.callWindowProc(previous, h, m, w, l) : 0;
            }));
        QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(4, 9));
        QCOMPARE(widget.presses, 1);
        // From here the procedure returns 0 without forwarding.
        passOn = false;
        QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(4, 9));
        QCOMPARE(widget.presses, 1); // swallowed
        // Both presses reach the procedure, possibly along with other messages.
        QVERIFY(seen.size() >= 2);
        QCOMPARE(seen.first().message, WM_LBUTTONDOWN);
        QCOMPARE(seen.first().lParam, PackPoint(4, 9));
        // Mouse moves without a button reach the window too: hover tracking depends on them.
        seen.clear();
        QTest::mouseMove(&widget, QPoint(7, 8));
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.last().message, WM_MOUSEMOVE);
    }

    void trackMouseEventRequests() {
        WindowRegistry windows;
        QWidget widget;
        const WindowHandle handle = windows.handleOf(&widget);
        QList<std::int32_t> messages;
        WindowProc previous;
        previous = windows.setWindowProc(
            handle, WindowProc([&](WindowHandle h, std::int32_t m, std::int32_t w, std::int32_t l) {
                messages.append(m);
                return windows.callWindowProc(previous, h, m, w, l);
            }));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
        // With no request made, a leave event produces no message.
        QVERIFY(messages.isEmpty());
        QVERIFY(windows.trackMouseEvent(TME_LEAVE, handle));
        QApplication::sendEvent(&widget, &leave);
        // One request yields one WM_MOUSELEAVE and the second leave is dropped, so tracking must
        // be requested again after each leave.
        QApplication::sendEvent(&widget, &leave);
        QCOMPARE(messages, QList<std::int32_t>{WM_MOUSELEAVE});
        QVERIFY(windows.trackMouseEvent(TME_LEAVE, handle));
        // TME_CANCEL withdraws the request just made, so the next leave yields nothing.
        QVERIFY(windows.trackMouseEvent(TME_LEAVE | TME_CANCEL, handle));
        QApplication::sendEvent(&widget, &leave);
        QCOMPARE(messages.size(), 1);
        // Any request other than leave, with or without cancel, is refused with
        // ERROR_INVALID_PARAMETER, and so is an unknown handle.
        QVERIFY(!windows.trackMouseEvent(1 /* hover */, handle));
        QCOMPARE(windows.lastError(), ERROR_INVALID_PARAMETER);
        QVERIFY(!windows.trackMouseEvent(TME_LEAVE, 0x7FFF0001));
    }

    // Each row gives the entries placed straight into the bag, then the four field values expected
    // after loading.
    void placeLoadSaveAndNotifications_data() {
        QTest::addColumn<QList<std::pair<QString, QVariant>>>("stored");
        QTest::addColumn<int>("editorBack");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("backColor");
        using Stored = QList<std::pair<QString, QVariant>>;
        const int windowBack = static_cast<int>(kSystemWindowBackground);
        QTest::newRow("nothing stored: every default")
            << Stored{} << windowBack << 0 << "Sample1" << 16777215;
        // The editor's read takes the first BackColor entry and the control's read takes the
        // second.
        QTest::newRow("two BackColor entries, both white")
            << Stored{{"BackColor", 16777215}, {"BackColor", 16777215}} << 16777215 << 0
            << "Sample1" << 16777215;
        // A single BackColor entry goes to the first read, the editor's, and the second read falls
        // back to 16777215.
        QTest::newRow("one BackColor: the editor's")
            << Stored{{"BackColor", 255}, {"Value", 2}} << 255 << 2 << "Sample1" << 16777215;
        // A stored "Sample" is read as "Sample", but on save it equals the write default and is
        // left out; the reload at the end checks this.
        QTest::newRow("caption equal to the write default comes back as the read default")
            << Stored{{"Caption", QStringLiteral("Sample")}} << windowBack << 0 << "Sample"
            << 16777215;
    }
    void placeLoadSaveAndNotifications() {
        using Stored = QList<std::pair<QString, QVariant>>;
        QFETCH(Stored, stored);
        QFETCH(int, editorBack);
        QFETCH(int, value);
        QFETCH(QString, caption);
        QFETCH(int, backColor);
        FakeWidgetHost host;
        QSignalSpy notified(&host, &WidgetHost::propertyNotified);
        SampleControl control(host);
        control.setObjectName(QStringLiteral("Sample1"));
        // The host finds the bag by object name, so the control's name must match "Sample1".
        PropertyBag& bag =
            host.properties().bag(QStringLiteral("Sample1"), QStringLiteral("SampleControl"));
        // Entries are appended already marked as stored, which skips write's comparison with a
        // default.
        for (const auto& [key, v] : stored)
            bag.append({key, v, true});

        QVERIFY(host.loadControl(&control));
        QCOMPARE(control.m_editorBack, editorBack);
        QCOMPARE(control.m_value, value);
        QCOMPARE(control.m_caption, caption);
        QCOMPARE(control.m_backColor, backColor);
        // Loading runs ReadProperties, so each setter notifies once, in the order of the reads.
        QCOMPARE(Keys(notified), (QStringList{"BackColor", "Value", "Caption", "BackColor"}));
        // Each notification's first argument is the control itself.
        QCOMPARE(notified.first().first().value<QObject*>(), &control);

        // Saved and loaded again, the control reads back what it had.
        QVERIFY(host.saveControl(&control));
        // A second control with the same object name loads the bag that saveControl has just
        // written.
        SampleControl again(host);
        again.setObjectName(QStringLiteral("Sample1"));
        QVERIFY(host.loadControl(&again));
        QCOMPARE(again.m_editorBack, control.m_editorBack);
        QCOMPARE(again.m_value, control.m_value);
        QCOMPARE(again.m_backColor, control.m_backColor);
        // A caption of "Sample" is left out on save, so the reload gets the read default
        // "Sample1".
        QCOMPARE(again.m_caption,
                 control.m_caption == "Sample" ? QStringLiteral("Sample1") : control.m_caption);
    }

    void newControlsAreNamedPerType() {
        FakeWidgetHost host;
        SampleControl a(host), b(host);
        // Placing runs InitProperties, and names are numbered per type, so the two controls get 1
        // and 2 while a type not used yet starts at 1.
        QVERIFY(host.placeControl(&a));
        QVERIFY(host.placeControl(&b));
        QCOMPARE(a.m_caption, QStringLiteral("SampleControl1"));
        QCOMPARE(b.m_caption, QStringLiteral("SampleControl2"));
        QCOMPARE(host.newInstanceName(QStringLiteral("CheckBox")), QStringLiteral("CheckBox1"));
        // A widget that is not a PersistentControl can be neither placed nor loaded.
        QWidget plain;
        QVERIFY(!host.placeControl(&plain));
        QVERIFY(!host.loadControl(&plain));
    }

    void formControlsWithTypeAndContainer() {
        FakeWidgetHost host;
        QWidget form;
        auto* frame = new QWidget(&form);
        auto* first = new SampleControl(host, frame);
        auto* edit = new QLineEdit(&form);
        auto* second = new SampleControl(host, &form);
        // Asking with any control on the form returns all of the form's controls.
        const QList<HostedControl> controls = host.controlsOf(second);
        QList<QWidget*> widgets;
        for (const HostedControl& c : controls)
            widgets.append(c.control);
        // Parents before their children, in creation order; the line edit's inner parts
        // may follow it.
        QCOMPARE(widgets.indexOf(frame), 0);
        QCOMPARE(widgets.indexOf(first), 1);
        QVERIFY(widgets.indexOf(edit) > 1);
        QVERIFY(widgets.indexOf(second) > widgets.indexOf(edit));
        QCOMPARE(controls[1].type, QStringLiteral("SampleControl"));
        // container is the control's direct parent: frame for first, form for second.
        QCOMPARE(controls[1].container, frame);
        QCOMPARE(controls[widgets.indexOf(second)].container, &form);

        // Properties are set and read through the declared Qt properties: Value through its
        // writer, Group through its member.
        QVERIFY(WidgetHost::setControlProperty(first, QStringLiteral("Value"), 3));
        QCOMPARE(first->Value(), 3);
        QVERIFY(WidgetHost::setControlProperty(first, QStringLiteral("Group"), true));
        QCOMPARE(WidgetHost::controlProperty(first, QStringLiteral("Group")), QVariant(true));
        // An unknown name fails rather than creating a dynamic property, as the last check
        // confirms.
        QVERIFY(!WidgetHost::setControlProperty(first, QStringLiteral("NoSuch"), 1));
        QVERIFY(!WidgetHost::controlProperty(first, QStringLiteral("NoSuch")).isValid());
        QVERIFY(first->dynamicPropertyNames().isEmpty());
    }

    void manualTimerTicksOnlyWhenRunning() {
        FakeWidgetHost host;
        QObject owner;
        auto* timer = qobject_cast<ManualTimer*>(host.createTimer(&owner));
        QVERIFY(timer);
        QSignalSpy ticks(timer, &HostTimer::tick);
        QVERIFY(!timer->fire()); // created stopped
        timer->setInterval(50);
        timer->setEnabled(true);
        // At a 50 ms interval, 120 ms gives ticks at 50 and 100 ms. The 20 ms left over plus 30
        // more reaches 150 ms for one further tick.
        QCOMPARE(timer->advance(120), 2);
        QCOMPARE(timer->advance(30), 1); // 150 ms in all
        // The handler disables the timer during the next tick, so 500 ms give only that one tick.
        connect(timer, &HostTimer::tick, timer, [timer] { timer->setEnabled(false); });
        QCOMPARE(timer->advance(500), 1); // a handler that stops it ends the ticking
        // 2 + 1 + 1 = 4 ticks in all, from a single start.
        QCOMPARE(ticks.size(), 4);
        QCOMPARE(timer->startCount(), 1);
    }

    void qtHostTimerTicksOnTheUiThread() {
        QtWidgetHost host;
        QObject owner;
        HostTimer* timer = host.createTimer(&owner);
        QSignalSpy ticks(timer, &HostTimer::tick);
        // An interval of 0 with the timer enabled gives no ticks during 30 ms of real time.
        timer->setInterval(0);
        timer->setEnabled(true);
        QTest::qWait(30);
        QCOMPARE(ticks.size(), 0); // interval 0 never ticks
        // Giving the timer a positive interval while it is enabled starts it ticking without
        // enabling it again.
        timer->setInterval(5);
        QVERIFY(ticks.wait(1000));
        timer->setEnabled(false);
        const int count = ticks.size();
        // Once disabled, the timer adds no more ticks.
        QTest::qWait(30);
        QCOMPARE(ticks.size(), count);
    }

    void qtHostLogsErrorsToTheApplicationLog() {
        QtWidgetHost host;
        // The test fails unless logError emits exactly this text at critical level; ignoreMessage
        // also keeps it out of the output.
        QTest::ignoreMessage(QtCriticalMsg, "cSubclass.Subclass: Invalid window handle");
        host.logError(QStringLiteral("cSubclass.Subclass: Invalid window handle"));
    }

    void qtHostClipboard() {
        QtWidgetHost host;
        host.setClipboardText(QStringLiteral("3.7"));
        // Text read back is exactly what was set; after clearing, the result is nullopt rather
        // than an empty string.
        QCOMPARE(host.clipboardText(), std::optional<QString>(QStringLiteral("3.7")));
        host.clearClipboard();
        QCOMPARE(host.clipboardText(), std::nullopt);
    }

    void qtHostTabMovesTheFocusAfterTheCurrentHandler() {
        QtWidgetHost host;
        QWidget form;
        auto* first = new QLineEdit(&form);
        auto* skipped = new QLineEdit(&form);
        auto* next = new QLineEdit(&form);
        skipped->setEnabled(false);
        form.show();
        // The form must be the active window for focus changes to take effect.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        first->setFocus();
        QCOMPARE(QApplication::focusWidget(), first);
        // Tab skips the disabled edit and lands on the next enabled one, but only once the event
        // loop has run.
        host.sendTab(first);
        QCOMPARE(QApplication::focusWidget(), first); // not yet: queued like a keystroke
        // QTRY_COMPARE keeps the event loop turning until the queued tab has been handled.
        QTRY_COMPARE(QApplication::focusWidget(), next);
    }
};

// QTEST_MAIN supplies main and the application object that the widgets need.
QTEST_MAIN(WidgetHostTest)
#include "widget_host_test.moc"
