// MyTextBox: number reading and writing, the key filter, paste filtering with the clipboard put
// back, clamping with its nested Change, wheel stepping through the subclassing object, focus
// border, geometry and the stored properties, on real instances driven by QTest.
#include "c_subclass.h"
#include "fake_widget_host.h"
#include "my_text_box.h"
#include "text_box_rules.h"

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

// Registers std::optional<QString> with the meta-type system so that QTest::addColumn and QFETCH
// can carry it as a column. The paste rows use an empty optional both for "nothing prepared" and
// for a clipboard that holds no text.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A host whose "{TAB}" keystroke really moves the focus, after the current handler as a
// queued keystroke would.
class TabbingHost : public FakeWidgetHost {
  public:
    using FakeWidgetHost::FakeWidgetHost;
    // Lets the base host handle the request first, so the tests can still read it back through
    // tabs(). It then queues a real Tab press for whichever widget holds the focus when the timer
    // fires, so the focus moves only after the handler that asked for it has returned.
    void sendTab(QWidget* from) override {
        FakeWidgetHost::sendTab(from);
        // Because the host is the timer's context object, the queued Tab is dropped if the host is
        // destroyed first. The focus widget is looked up when the timer fires, not when the
        // request is made.
        QTimer::singleShot(0, this, [] {
            if (QWidget* focus = QApplication::focusWidget()) {
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                QApplication::sendEvent(focus, &tab);
            }
        });
    }
};

// Holds the stored properties for one box, in the order the tests brace-initialise them: style,
// min, max, step, maxLength, text. The defaults are the ±1e9 range and step 1 that loadDefaults
// expects from an empty bag. The filter rows show that a maxLength of 0 imposes no limit.
struct BoxSetup {
    int style = kAnyText;
    double min = -1000000000;
    double max = 1000000000;
    double step = 1;
    int maxLength = 0;
    QString text;
};

// A window with a loaded box (so its subclassing object is attached) and a line edit after it
// in the tab order.
struct Form {
    // Creates the box before the line edit, so the line edit follows it in the window's default
    // tab order, which is creation order. All six properties then reach the box through a single
    // PropertyBag and ReadProperties.
    explicit Form(const BoxSetup& setup = {}) {
        box = new MyTextBox(host, &window);
        box->setObjectName(QStringLiteral("TxtTest"));
        next = new QLineEdit(&window);
        PropertyBag bag;
        bag.write(QStringLiteral("MaxLength"), setup.maxLength);
        bag.write(QStringLiteral("Text"), setup.text);
        bag.write(QStringLiteral("TextStyle"), setup.style);
        bag.write(QStringLiteral("Max"), setup.max);
        bag.write(QStringLiteral("Min"), setup.min);
        bag.write(QStringLiteral("Step"), setup.step);
        // Reading a bag is what attaches the subclassing object. loadDefaults checks that
        // subclass() becomes non-null, and wheelNeedsLoadedProperties checks that it stays null
        // without this call, so the wheel tests depend on it.
        box->ReadProperties(bag);
        // Places the box at 10,10 and the line edit 40 pixels below it inside a 200 x 100 window.
        // The editor's centre, used by the mouse, menu and wheel helpers, therefore lies over the
        // box and not over the line edit.
        box->setGeometry(10, 10, 120, 22);
        next->setGeometry(10, 50, 120, 22);
        window.resize(200, 100);
    }
    // Returns false if the window did not become active within qWaitForWindowActive's timeout, and
    // the callers turn that into a failed QVERIFY. Focus checks need an active window, since
    // setFocus on an inactive window does not make a widget the focus widget.
    bool showActive() {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }
    // Returns the box's inner editor. Keys, mouse clicks, input method events and drops are sent
    // to it rather than to the box.
    TextBoxEditor* editor() const { return box->editor(); }
    // The text at every Change, in order.
    void recordChanges() {
        // Reads Text() at each emission, so every entry is the text the box holds at that moment,
        // in the order the emissions happen. Using the box as the context object ends the
        // connection when the box is destroyed.
        QObject::connect(box, &MyTextBox::Change, box, [this] { changes.append(box->Text()); });
    }

    // The host is declared before the window, so it is built first and destroyed last. The window
    // deletes its children, box and next, while the host they were given still exists.
    TabbingHost host;
    QWidget window;
    // Both pointers are owned by window as its children.
    // pendingPasteIsRestoredWhenItsKeyReleaseCannotCome deletes the box itself and then nulls the
    // pointer so that nothing later reaches the deleted box.
    MyTextBox* box = nullptr;
    QLineEdit* next = nullptr;
    QStringList changes;
};

// Types `keys` into `target`: "\b" Backspace, "\r" Enter, anything else as that character.
void Type(QWidget* target, const QString& keys) {
    // Each character becomes one click, a press followed by a release, on the target. '\b' and
    // '\r' are mapped to Key_Backspace and Key_Return so the box sees those named keys. The other
    // characters go through toLatin1, so the strings typed here keep to Latin-1 letters, digits
    // and signs.
    for (const QChar c : keys) {
        if (c == u'\b') {
            QTest::keyClick(target, Qt::Key_Backspace);
        } else if (c == u'\r') {
            QTest::keyClick(target, Qt::Key_Return);
        } else {
            QTest::keyClick(target, c.toLatin1());
        }
    }
}

// Renders the widget into a pixmap with grab() and reads a single pixel. The focus tests read
// (0,0), the top-left corner where the border is drawn, and (2,2), which lies inside the border
// where the background shows.
QColor PixelAt(QWidget* widget, QPoint at) { return widget->grab().toImage().pixelColor(at); }

// Sends a wheel turn through the top-level window, so Qt picks the widget under the pointer.
void Turn(QWidget* over, int angle) {
    // Converts the editor's centre into window and global coordinates so the event carries
    // positions Qt can use to find the widget under the point. The turn is vertical only (angle in
    // eighths of a degree, 120 for one notch in the rows) and has no pixel delta.
    QWidget* top = over->window();
    const QPoint local = over->mapTo(top, over->rect().center());
    const QPoint global = top->mapToGlobal(local);
    QWheelEvent turn(local, global, QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    // As from the platform: only such a turn is passed on from a child that ignores it.
    QSpontaneKeyEvent::setSpontaneous(&turn);
    // Delivering through notify on the window handle, rather than straight to the editor, lets Qt
    // route the turn. A turn the editor ignores then travels up to the box, where the subclassing
    // object sees it.
    QApplication::instance()->notify(top->windowHandle(), &turn);
}

// Right-clicks the box through its window, as a real click arrives, and chooses "Paste" from the
// context menu that opens if it is enabled. Returns whether the menu showed.
bool PasteFromMenu(Form& form) {
    // The flag is written from the timer callback and read after the click, so it must be declared
    // before the timer is armed. The timer is armed before the press because, as contextMenuPaste
    // shows, the menu is already open and closed again by the time the press returns.
    bool menuSeen = false;
    // Runs inside the menu's own event loop.
    QTimer::singleShot(0, &form.window, [&menuSeen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        menuSeen = true;
        for (QAction* action : menu->actions()) {
            // Finds the paste action by its object name and triggers it only when it is enabled.
            // contextMenuPaste's decimal non-number row expects it to be disabled, and in that
            // case the text stays unchanged.
            if (action->objectName() == QLatin1String("edit-paste") && action->isEnabled()) {
                action->trigger();
            }
        }
        menu->close();
    });
    const QPoint at = form.editor()->mapTo(&form.window, form.editor()->rect().center());
    QTest::mousePress(form.window.windowHandle(), Qt::RightButton, {}, at);
    QTest::mouseRelease(form.window.windowHandle(), Qt::RightButton, {}, at);
    // Is false only if no popup was active when the timer fired. everyArrivalIsFiltered fails the
    // row in that case.
    return menuSeen;
}

// Drags `text` from another program over the middle of the editor and drops it there. Returns
// whether the editor took the drag while it moved over it.
bool DropText(QWidget* editor, const QString& text) {
    // Unlike the wheel and menu helpers, this sends its events straight to the editor in
    // editor-local coordinates, so nothing is routed by the window. The mime data lives on the
    // stack and outlives all three events that point to it.
    QMimeData data;
    data.setText(text);
    const QPoint at = editor->rect().center();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor, &move);
    // The result is true only if the editor accepted both the enter and the move. The drop is sent
    // either way, so the callers can check that a refused drag leaves the text alone.
    const bool taken = enter.isAccepted() && move.isAccepted();
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor, &drop);
    return taken;
}

// The ways text can reach a box.
enum Arrival { Typed, TypedWithAlt, CtrlV, ShiftInsert, MenuPaste, MiddleClick, Drop };

} // namespace

// Each private slot is a test. A slot with a _data twin runs once per row added there, and QFETCH
// reads that row's columns by name and type.
class MyTextBoxTest : public QObject {
    Q_OBJECT

  private slots:
    // --- number reading and writing ---

    void leadingNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("digits then letters") << "12abc" << 12.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("second point ends it") << "3.5.1" << 3.5;
        QTest::newRow("blanks anywhere") << " - 1\t2\n.5" << -12.5;
        QTest::newRow("carriage return is no blank") << "1\r2" << 1.0;
        QTest::newRow("exponent") << "2.5E3x" << 2500.0;
        QTest::newRow("small e, signed exponent") << "25e-1" << 2.5;
        QTest::newRow("dangling exponent") << "7e" << 7.0;
        QTest::newRow("exponent sign without digits") << "7E+" << 7.0;
        QTest::newRow("leading point") << "-.5" << -0.5;
        QTest::newRow("trailing point") << "5." << 5.0;
        QTest::newRow("lone point") << "." << 0.0;
        QTest::newRow("lone sign") << "-" << 0.0;
        QTest::newRow("plus sign") << "+8" << 8.0;
        QTest::newRow("comma is no decimal point") << "1,5" << 1.0;
        QTest::newRow("no grouping") << "1 000" << 1000.0;
        QTest::newRow("letters first") << "abc" << 0.0;
        QTest::newRow("hexadecimal prefix not read") << "&H10" << 0.0;
        // Only the ASCII digits 0 to 9 count here. Full-width digits start no number, so the
        // result is 0.
        QTest::newRow("full-width digits are not digits") << QString::fromUtf16(u"１２") << 0.0;
        // An exponent too small for a double gives 0 rather than failing the read.
        QTest::newRow("underflow") << "1e-999" << 0.0;
    }
    void leadingNumber() {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(LeadingNumber(text), value);
    }

    // Out-of-range values become signed infinity instead of the largest double. For example,
    // -0.01e400 is -1e398, which is still beyond the range, so the minus sign carries onto the
    // infinity. Twenty-digit exponents in either direction give infinity or zero.
    void leadingNumberOverflowsToInfinity() {
        QCOMPARE(LeadingNumber(QStringLiteral("1e999")), std::numeric_limits<double>::infinity());
        QCOMPARE(LeadingNumber(QStringLiteral("-0.01e400")),
                 -std::numeric_limits<double>::infinity());
        // Far beyond any int exponent: still read, not wrapped round.
        QCOMPARE(LeadingNumber(QStringLiteral("1e99999999999999999999")),
                 std::numeric_limits<double>::infinity());
        QCOMPARE(LeadingNumber(QStringLiteral("1e-99999999999999999999")), 0.0);
    }

    // NumberText rounds to 15 significant digits and writes plain positional notation, with no
    // exponent and no trailing zeros after the point. For example, 1234567890123456 keeps the 15
    // digits 123456789012345|6, which round to 123456789012346, and is padded back to
    // 1234567890123460.
    void numberText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 100.0 << "100";
        QTest::newRow("fraction") << 2.5 << "2.5";
        QTest::newRow("negative") << -1.0 << "-1";
        // Negative zero is written as "0", with no minus sign.
        QTest::newRow("negative zero") << -0.0 << "0";
        // 0.1 + 0.2 is 0.30000000000000004. At 15 digits that becomes 0.300000000000000, and
        // stripping the trailing zeros leaves "0.3".
        QTest::newRow("sum error hidden by 15 digits") << (0.1 + 0.2) << "0.3";
        QTest::newRow("one third") << 1.0 / 3 << "0.333333333333333";
        QTest::newRow("two thirds rounds up") << 2.0 / 3 << "0.666666666666667";
        QTest::newRow("15 digits exact") << 123456789012345.0 << "123456789012345";
        QTest::newRow("16 digits rounded") << 1234567890123456.0 << "1234567890123460";
        QTest::newRow("10^20 written out") << 1e20 << "100000000000000000000";
        // Small magnitudes are padded with zeros after the point rather than written with an
        // exponent.
        QTest::newRow("tiny written out") << -1.5e-7 << "-0.00000015";
        // At 15 significant digits every 9 rounds up. The carry adds a new leading digit and the
        // fraction disappears, giving "1000000".
        QTest::newRow("rounding carries into a new digit") << 9.9999999999999999e5 << "1000000";
        // NaN is written as "0", so the text still reads back as a number.
        QTest::newRow("NaN") << std::nan("") << "0";
    }
    void numberText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(NumberText(value), text);
    }

    // Infinity is written as the largest double at 15 digits: 179769313486231 followed by 294
    // zeros, 309 characters in all. LeadingNumber reads this back as 1.79769313486231e308, which
    // is below the largest double, so the text returns a finite value.
    void numberTextOfHugeValuesReadsBackFinite() {
        const QString text = NumberText(std::numeric_limits<double>::infinity());
        QCOMPARE(text.size(), 309);
        QVERIFY(text.startsWith(QStringLiteral("179769313486231")));
        QCOMPARE(LeadingNumber(text), 1.79769313486231e308);
        // The largest double itself would round up past the range at 15 digits.
        QCOMPARE(NumberText(std::numeric_limits<double>::max()), text);
        QCOMPARE(NumberText(-std::numeric_limits<double>::infinity()), QStringLiteral("-") + text);
    }

    // ReadsAsNumber is stricter than LeadingNumber: the whole text must be one number, with blanks
    // allowed only around it. For example, "1 2" fails here although LeadingNumber reads it as 12,
    // and "1e" fails although LeadingNumber gives 1.
    void readsAsNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::newRow("digits") << "12" << true;
        QTest::newRow("surrounding blanks") << " \t12\n " << true;
        QTest::newRow("blank inside") << "1 2" << false;
        QTest::newRow("exponent") << "123e5" << true;
        QTest::newRow("dangling exponent") << "1e" << false;
        QTest::newRow("joined decimals") << "1.52.5" << false;
        QTest::newRow("signed fraction") << "+.5" << true;
        QTest::newRow("lone point") << "." << false;
        QTest::newRow("lone sign") << "-" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("trailing letter") << "12a" << false;
    }
    void readsAsNumber() {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QCOMPARE(ReadsAsNumber(text), number);
    }

    // --- the key filter as a function ---

    void filterKey_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<bool>("focus");
        QTest::newRow("upper case")
            << int('a') << kUpperCase << "" << 0 << int('A') << 0 << false << false;
        // Upper-casing a typed key leaves 0xE9 as it is, whereas the paste filter's "upper" row
        // maps ç to Ç.
        QTest::newRow("upper case leaves others")
            << 0xE9 << kUpperCase << "" << 0 << 0xE9 << 0 << false << false;
        QTest::newRow("lower case")
            << int('Z') << kLowerCase << "" << 0 << int('z') << 0 << false << false;
        QTest::newRow("decimal digit")
            << int('7') << kDecimalNumber << "1" << 0 << int('7') << 0 << false << false;
        QTest::newRow("decimal first point")
            << int('.') << kDecimalNumber << "1" << 0 << int('.') << 0 << false << false;
        // The text already holds a point, so a second one is dropped with one beep. The check
        // looks at the whole text, not at what a selection would leave.
        QTest::newRow("decimal second point")
            << int('.') << kDecimalNumber << "1.5" << 0 << 0 << 1 << false << false;
        // Among the styles tested, only the decimal style refuses Enter with a beep. The integer
        // and any-text styles swallow it and ask for the focus to move instead.
        QTest::newRow("decimal Enter beeps")
            << 13 << kDecimalNumber << "1" << 0 << 0 << 1 << false << false;
        QTest::newRow("decimal minus")
            << int('-') << kDecimalNumber << "" << 0 << 0 << 1 << false << false;
        QTest::newRow("integer point")
            << int('.') << kIntegerNumber << "1" << 0 << 0 << 1 << false << false;
        QTest::newRow("integer Enter moves on")
            << 13 << kIntegerNumber << "1" << 0 << 0 << 0 << false << true;
        QTest::newRow("any text Enter moves on")
            << 13 << kAnyText << "" << 0 << 0 << 0 << false << true;
        // Style 9 matches no known style and behaves as any text, so the letter passes unchanged.
        QTest::newRow("unknown style is any text")
            << int('x') << 9 << "" << 0 << int('x') << 0 << false << false;
        // With MaxLength 3 and three characters already present, a digit the style would allow is
        // dropped with one beep. A letter the integer style already rejects beeps twice, once for
        // each check.
        QTest::newRow("limit") << int('4') << kIntegerNumber << "123" << 3 << 0 << 1 << false
                               << false;
        QTest::newRow("limit beeps twice for a rejected key")
            << int('x') << kIntegerNumber << "123" << 3 << 0 << 2 << false << false;
        // At the limit, Enter gives one beep and asks for no focus move.
        QTest::newRow("limit swallows Enter")
            << 13 << kAnyText << "123" << 3 << 0 << 1 << false << false;
        QTest::newRow("below the limit")
            << int('4') << kIntegerNumber << "12" << 3 << int('4') << 0 << false << false;
        // Backspace, Ctrl+C and Ctrl+X pass at the limit, since none of them lengthens the text.
        // Ctrl+V passes as well, with the paste preparation flagged.
        QTest::newRow("limit spares Backspace")
            << 8 << kIntegerNumber << "123" << 3 << 8 << 0 << false << false;
        QTest::newRow("limit spares Ctrl+C")
            << 3 << kDecimalNumber << "123" << 3 << 3 << 0 << false << false;
        QTest::newRow("limit spares Ctrl+X")
            << 24 << kDecimalNumber << "123" << 3 << 24 << 0 << false << false;
        QTest::newRow("Ctrl+V prepares the paste")
            << 22 << kIntegerNumber << "123" << 3 << 22 << 0 << true << false;
        // A code of 0, as left by a KeyPress handler that zeroes it, still meets the number
        // style's check and beeps once.
        QTest::newRow("zeroed code still rejected by a number style")
            << 0 << kIntegerNumber << "" << 0 << 0 << 1 << false << false;
    }
    void filterKey() {
        QFETCH(int, code);
        QFETCH(int, style);
        QFETCH(QString, text);
        QFETCH(int, maxLength);
        QFETCH(int, result);
        QFETCH(int, beeps);
        QFETCH(bool, paste);
        QFETCH(bool, focus);
        const KeyDecision decision = FilterKey(code, style, text, maxLength);
        QCOMPARE(decision.code, result);
        QCOMPARE(decision.beeps, beeps);
        QCOMPARE(decision.preparePaste, paste);
        QCOMPARE(decision.moveFocus, focus);
    }

    // TypedCodes turns one key event (key, modifiers, text) into the character codes the filter
    // sees, in order. A Ctrl combination gives its control code even when the text differs:
    // Ctrl+Shift+C with text "C" gives 3. Enter from either key gives 13, and navigation keys, Tab
    // and Alt combinations give none.
    void typedCodes_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("codes");
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("Ctrl+V") << int(Qt::Key_V) << ctrl << "\x16" << QList<int>{22};
        QTest::newRow("Ctrl+Shift+C")
            << int(Qt::Key_C) << int(ctrl | Qt::ShiftModifier) << "C" << QList<int>{3};
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0 << "\b" << QList<int>{8};
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << "\r" << QList<int>{13};
        QTest::newRow("keypad Enter")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r" << QList<int>{13};
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << "\x1b" << QList<int>{27};
        // Delete produces no code even though its text holds the DEL character, so the filter
        // never sees it.
        QTest::newRow("Delete types nothing") << int(Qt::Key_Delete) << 0 << "\x7f" << QList<int>{};
        QTest::newRow("arrow") << int(Qt::Key_Left) << 0 << "" << QList<int>{};
        QTest::newRow("Tab belongs to the form") << int(Qt::Key_Tab) << 0 << "\t" << QList<int>{};
        QTest::newRow("Alt+letter")
            << int(Qt::Key_A) << int(Qt::AltModifier) << "a" << QList<int>{};
        QTest::newRow("Ctrl+arrow") << int(Qt::Key_Right) << ctrl << "" << QList<int>{};
        QTest::newRow("digit") << int(Qt::Key_5) << 0 << "5" << QList<int>{'5'};
        QTest::newRow("shifted letter")
            << int(Qt::Key_A) << int(Qt::ShiftModifier) << "A" << QList<int>{'A'};
        // Key 0 with a two-character text, as an input method delivers it, yields one code per
        // character, each filtered separately.
        QTest::newRow("composed text")
            << 0 << 0 << QString::fromUtf16(u"\u00B4e") << QList<int>{0xB4, 'e'};
    }
    void typedCodes() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QList<int>, codes);
        QCOMPARE(TypedCodes(key, Qt::KeyboardModifiers(modifiers), text), codes);
    }

    // FilteredPasteText returns the text to put on the clipboard for the paste, or no value when
    // nothing may be pasted. For the number styles, the text is checked as it would read once
    // joined to the editor's text. For example, integer "12" plus "3.7" reads as a number, so the
    // integer part "3" is prepared, while "12" plus "x" does not, so nothing is.
    void filteredPasteText_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<std::optional<QString>>("prepared");
        QTest::newRow("integer part") << kIntegerNumber << "12"
                                      << "3.7" << std::optional<QString>("3");
        // The integer part is the floor, so -2.5 becomes -3 rather than -2.
        QTest::newRow("integer part rounds down") << kIntegerNumber << ""
                                                  << "-2.5" << std::optional<QString>("-3");
        QTest::newRow("integer, joined text no number") << kIntegerNumber << "12"
                                                        << "x" << std::optional<QString>();
        QTest::newRow("integer, exponent part alone") << kIntegerNumber << "1"
                                                      << "e5" << std::optional<QString>();
        // "1.5" joined with "2" reads as the number 1.52, so "2" is prepared even though the
        // editor already holds a point.
        QTest::newRow("integer, whole joined text tested") << kIntegerNumber << "1.5"
                                                           << "2" << std::optional<QString>("2");
        QTest::newRow("decimal kept") << kDecimalNumber << "1"
                                      << ".5" << std::optional<QString>(".5");
        // The decimal style keeps the clipboard text as it is when the joined text is a number.
        // "1.5" plus "2.5" gives "1.52.5", which is not a number, so nothing is prepared.
        QTest::newRow("decimal emptied") << kDecimalNumber << "1.5"
                                         << "2.5" << std::optional<QString>();
        QTest::newRow("upper") << kUpperCase << "" << QString::fromUtf16(u"aBç")
                               << std::optional<QString>(QString::fromUtf16(u"ABÇ"));
        QTest::newRow("lower") << kLowerCase << ""
                               << "AbC" << std::optional<QString>("abc");
    }
    void filteredPasteText() {
        QFETCH(int, style);
        QFETCH(QString, editor);
        QFETCH(QString, clipboard);
        QFETCH(std::optional<QString>, prepared);
        QCOMPARE(FilteredPasteText(style, editor, clipboard), prepared);
    }

    // --- typing into a real box ---

    void typing_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("beeps");
        const double lo = -1e9, hi = 1e9;
        QTest::newRow("max 100: 1, 5, 0 gives 100") << kIntegerNumber << 0.0 << 100.0 << 0 << ""
                                                    << "150"
                                                    << "100" << 0;
        // Backspace leaves an empty text, which reads as 0. That is below min 2, so it becomes
        // "2".
        QTest::newRow("min 2: deleting the last digit leaves 2")
            << kIntegerNumber << 2.0 << 100.0 << 0 << "5"
            << "\b"
            << "2" << 0;
        // "2.0" equals the min, so the text is kept as typed and not rewritten as "2". Only values
        // strictly outside the range are replaced.
        QTest::newRow("value equal to the bound stays as typed")
            << kDecimalNumber << 2.0 << 100.0 << 0 << ""
            << "2.0"
            << "2.0" << 0;
        QTest::newRow("second point beeps") << kDecimalNumber << lo << hi << 0 << "1.5"
                                            << "."
                                            << "1.5" << 1;
        // ".", "-" and "a" are each rejected with one beep, giving three beeps, and the digit 3 is
        // appended.
        QTest::newRow("integer rejects point, sign and letters")
            << kIntegerNumber << lo << hi << 0 << "12"
            << ".-a3"
            << "123" << 3;
        QTest::newRow("upper case") << kUpperCase << lo << hi << 0 << ""
                                    << "aB1"
                                    << "AB1" << 0;
        QTest::newRow("lower case") << kLowerCase << lo << hi << 0 << ""
                                    << "AbC"
                                    << "abc" << 0;
        // At the limit, '4' beeps once, 'x' beeps twice and Enter beeps once, which makes four
        // beeps with the text unchanged.
        QTest::newRow("limit 3: digit, rejected letter, Enter")
            << kIntegerNumber << lo << hi << 3 << "123"
            << "4x\r"
            << "123" << 4;
        QTest::newRow("limit 3: Backspace passes") << kIntegerNumber << lo << hi << 3 << "123"
                                                   << "\b"
                                                   << "12" << 0;
        QTest::newRow("limit 3 in any text") << kAnyText << lo << hi << 3 << "abc"
                                             << "d"
                                             << "abc" << 1;
        QTest::newRow("strictly below min is replaced") << kDecimalNumber << 2.0 << 100.0 << 0 << ""
                                                        << "1"
                                                        << "2" << 0;
        // 7 is above max 5 and so becomes 5, which is then below min 10 and becomes 10. The min is
        // applied last and wins.
        QTest::newRow("min above max ends at min") << kIntegerNumber << 10.0 << 5.0 << 0 << ""
                                                   << "7"
                                                   << "10" << 0;
    }
    void typing() {
        QFETCH(int, style);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(int, maxLength);
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(int, beeps);
        Form form({style, min, max, 1, maxLength, start});
        QCOMPARE(form.box->Text(), start); // loaded unclamped
        Type(form.editor(), keys);
        QCOMPARE(form.box->Text(), text);
        QCOMPARE(form.host.beeps(), beeps);
        // Enter appears only in the limit row, where the limit swallows it, so no row asks the
        // host for a Tab.
        QVERIFY(form.host.tabs().isEmpty());
    }

    // Typing "." over the selected "." would give "1.5" again, yet the test expects a beep and no
    // change, because the filter checks the current text for a point.
    void secondPointBeepsEvenWhenTheFirstIsSelected() {
        Form form({kDecimalNumber, -1e9, 1e9, 1, 0, "1.5"});
        form.editor()->setSelection(1, 1); // the "." the key would replace
        Type(form.editor(), QStringLiteral("."));
        QCOMPARE(form.box->Text(), QStringLiteral("1.5"));
        QCOMPARE(form.host.beeps(), 1);
    }

    // Each row records the text at every Change. When a typed value falls outside the range, two
    // emissions are recorded and both already see the bound: "15" followed by "0" with max 100
    // records "100" twice.
    void clampingRaisesChangeForTheReplacedTextThenAgain_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("within range: one Change") << kIntegerNumber << 0.0 << 100.0 << "1"
                                                  << "5" << QStringList{"15"};
        QTest::newRow("above max") << kIntegerNumber << 0.0 << 100.0 << "15"
                                   << "0" << QStringList{"100", "100"};
        QTest::newRow("below min") << kIntegerNumber << 2.0 << 100.0 << "5"
                                   << "\b" << QStringList{"2", "2"};
        // With min above max, the row expects three entries: "5" from the max, then "10" twice
        // from the min. The re-entry stops once the text reaches 10.
        QTest::newRow("min above max: both bounds, no endless re-entry")
            << kIntegerNumber << 10.0 << 5.0 << ""
            << "7" << QStringList{"5", "10", "10"};
        // The any-text style ignores Min and Max, so "150" stays and raises one Change.
        QTest::newRow("any text is never clamped") << kAnyText << 0.0 << 100.0 << "15"
                                                   << "0" << QStringList{"150"};
    }
    void clampingRaisesChangeForTheReplacedTextThenAgain() {
        QFETCH(int, style);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(QStringList, changes);
        Form form({style, min, max, 1, 0, start});
        form.recordChanges();
        Type(form.editor(), keys);
        QCOMPARE(form.changes, changes);
    }

    void textWriteClampsBeforeTheEditor() {
        Form form({kIntegerNumber, 0, 100, 1, 0, "5"});
        form.recordChanges();
        form.box->setText(QStringLiteral("500"));
        // Clamped on the way in: the editor sees one change only.
        QCOMPARE(form.changes, QStringList{"100"});
        form.box->setText(QStringLiteral("100"));
        QCOMPARE(form.changes.size(), 1); // the same text is no change
        // Changing the bounds re-checks nothing until the text changes.
        form.box->setMax(50);
        QCOMPARE(form.box->Text(), QStringLiteral("100"));
        // Backspace turns "100" into "10", which is inside the new max 50, so it stays as typed.
        Type(form.editor(), QStringLiteral("\b"));
        QCOMPARE(form.box->Text(), QStringLiteral("10"));
        // After switching to any text, a written "999" is taken as it is, although it is far above
        // Max.
        form.box->setTextStyle(kAnyText);
        form.box->setText(QStringLiteral("999"));
        QCOMPARE(form.box->Text(), QStringLiteral("999"));
    }

    // KeyPress passes the code by reference, and the box filters whatever the handler leaves. 'x'
    // turned into '7' is accepted by the integer style and appended, giving "17", while '5' zeroed
    // to 0 inserts nothing.
    void keyPressComesFirstAndItsCodeIsUsed() {
        Form form({kIntegerNumber, -1e9, 1e9, 1, 0, "1"});
        QList<int> seen;
        connect(form.box, &MyTextBox::KeyPress, form.box, [&seen](qint16& keyAscii) {
            seen.append(keyAscii);
            if (keyAscii == 'x') {
                keyAscii = '7'; // the container turns a letter into a digit
            } else if (keyAscii == '5') {
                keyAscii = 0; // and swallows a digit
            }
        });
        Type(form.editor(), QStringLiteral("x5"));
        QCOMPARE(seen, (QList<int>{'x', '5'}));
        QCOMPARE(form.box->Text(), QStringLiteral("17"));
        // The zeroed code still meets the style's check, which rejects 0 with a beep.
        QCOMPARE(form.host.beeps(), 1);
    }

    // 'q' becomes 13, which the any-text style swallows while asking for a Tab. The text ends as
    // "abc", and the host holds one Tab request.
    void keyPressCanTurnAKeyIntoEnter() {
        Form form({kAnyText, -1e9, 1e9, 1, 0, "ab"});
        connect(form.box, &MyTextBox::KeyPress, form.box, [](qint16& keyAscii) {
            if (keyAscii == 'q')
                keyAscii = 13;
        });
        Type(form.editor(), QStringLiteral("cq"));
        QCOMPARE(form.box->Text(), QStringLiteral("abc"));
        QCOMPARE(form.host.tabs().size(), 1);
    }

    // A committed input-method string arrives without key events, yet each character is filtered.
    // '2' and '3' are kept and 'a' is dropped with the single beep.
    void inputMethodCommitIsFiltered() {
        Form form({kIntegerNumber, -1e9, 1e9, 1, 0, "1"});
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("2a3"));
        QApplication::sendEvent(form.editor(), &commit);
        QCOMPARE(form.box->Text(), QStringLiteral("123"));
        QCOMPARE(form.host.beeps(), 1);
    }

    void enterMovesTheFocus_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<int>("beeps");
        QTest::newRow("integer") << kIntegerNumber << true << 0;
        QTest::newRow("any text") << kAnyText << true << 0;
        QTest::newRow("decimal beeps and stays") << kDecimalNumber << false << 1;
    }
    // The box is shown and focused, so the Tab that TabbingHost queues really reaches the line
    // edit. QTRY_VERIFY processes events until it has arrived. In the decimal case, the 20 ms wait
    // gives any queued Tab a chance to land before the test confirms the editor kept the focus.
    void enterMovesTheFocus() {
        QFETCH(int, style);
        QFETCH(bool, moves);
        QFETCH(int, beeps);
        Form form({style, -1e9, 1e9, 1, 0, "12"});
        QVERIFY(form.showActive());
        form.box->setFocus(); // the access key's way in: the editor gets it
        QVERIFY(form.editor()->hasFocus());
        QTest::keyClick(form.editor(), Qt::Key_Return);
        QCOMPARE(form.box->Text(), QStringLiteral("12")); // Enter is swallowed either way
        QCOMPARE(form.host.beeps(), beeps);
        if (moves) {
            QTRY_VERIFY(form.next->hasFocus());
        } else {
            QTest::qWait(20);
            QVERIFY(form.editor()->hasFocus());
            QVERIFY(form.host.tabs().isEmpty());
        }
    }

    // --- paste ---

    void keyboardPaste_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("during");
        const int ctrl = Qt::ControlModifier;
        const int v = Qt::Key_V;
        QTest::newRow("integer part of 3.7 into 12") << kIntegerNumber << "12" << v << ctrl << "3.7"
                                                     << "123" << std::optional<QString>("3");
        QTest::newRow("decimal non-number inserts nothing")
            << kDecimalNumber << "1.5" << v << ctrl << "2.5"
            << "1.5" << std::optional<QString>();
        QTest::newRow("decimal number pasted as it is")
            << kDecimalNumber << "1" << v << ctrl << ".25"
            << "1.25" << std::optional<QString>(".25");
        QTest::newRow("upper case") << kUpperCase << "A" << v << ctrl << "bc"
                                    << "ABC" << std::optional<QString>("BC");
        // The any-text style leaves the clipboard as it is, so the whole "3.7" is pasted after
        // "12".
        QTest::newRow("any text untouched") << kAnyText << "12" << v << ctrl << "3.7"
                                            << "123.7" << std::optional<QString>("3.7");
        QTest::newRow("Shift+Insert filtered as well")
            << kIntegerNumber << "12" << int(Qt::Key_Insert) << int(Qt::ShiftModifier) << "3.7"
            << "123" << std::optional<QString>("3");
    }
    // Press and release are sent separately, rather than as one keyClick, so the clipboard can be
    // inspected while the key is down.
    void keyboardPaste() {
        QFETCH(int, style);
        QFETCH(QString, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, clipboard);
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, during);
        Form form({style, -1e9, 1e9, 1, 0, start});
        form.host.setClipboardText(clipboard);
        const auto mods = Qt::KeyboardModifiers(modifiers);
        QTest::keyPress(form.editor(), Qt::Key(key), mods);
        QCOMPARE(form.box->Text(), text);
        QCOMPARE(form.host.clipboardText(), during);
        QTest::keyRelease(form.editor(), Qt::Key(key), mods);
        QCOMPARE(form.host.clipboardText(), std::optional<QString>(clipboard));
        // None of the paste rows beeps, including the one that inserts nothing.
        QCOMPARE(form.host.beeps(), 0);
    }

    void heldPasteKeepsTheUsersClipboard() {
        Form form({kIntegerNumber, -1e9, 1e9, 1, 0, "12"});
        form.host.setClipboardText(QStringLiteral("3.7"));
        QTest::keyPress(form.editor(), Qt::Key_V, Qt::ControlModifier);
        // The key repeats before it is released: the second paste filters the user's text again
        // instead of saving the filtered one over it.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"),
                         true);
        // The last constructor argument marks this as an auto-repeat. The second paste prepares
        // "3" from "3.7" again, so "12" gains "3" twice and becomes "1233", and the release
        // restores "3.7".
        QApplication::sendEvent(form.editor(), &repeat);
        QCOMPARE(form.box->Text(), QStringLiteral("1233"));
        QTest::keyRelease(form.editor(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form.host.clipboardText(), std::optional<QString>("3.7"));
    }

    // The release that would restore the clipboard reaches another widget here. The test expects
    // the user's text back as soon as the box loses focus, and again as soon as the box is
    // destroyed with a paste still pending.
    void pendingPasteIsRestoredWhenItsKeyReleaseCannotCome() {
        Form form({kIntegerNumber, -1e9, 1e9, 1, 0, "12"});
        QVERIFY(form.showActive());
        form.box->setFocus();
        form.host.setClipboardText(QStringLiteral("3.7"));
        QTest::keyPress(form.editor(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form.host.clipboardText(), std::optional<QString>("3"));
        form.next->setFocus(); // the release will reach another control
        QCOMPARE(form.host.clipboardText(), std::optional<QString>("3.7"));

        form.box->setFocus();
        QTest::keyPress(form.editor(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form.host.clipboardText(), std::optional<QString>("3"));
        delete form.box; // gone before the release
        form.box = nullptr;
        QCOMPARE(form.host.clipboardText(), std::optional<QString>("3.7"));
    }

    // With no text on the clipboard, Ctrl+V inserts nothing and the clipboard stays empty
    // afterwards.
    void pasteWithoutClipboardTextDoesNothing() {
        Form form({kIntegerNumber, -1e9, 1e9, 1, 0, "12"});
        QTest::keyClick(form.editor(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form.box->Text(), QStringLiteral("12"));
        QCOMPARE(form.host.clipboardText(), std::optional<QString>());
    }

    // Only "ab" of "ab\ncd" is pasted, so the text becomes "12ab", 4 of MaxLength 5. With "1"
    // selected, 5 - 4 + 1 = 2 places are free, so "xyz" gives "xy" in place of the "1".
    void pasteStopsAtTheLineBreakAndTheLimit() {
        Form form({kAnyText, -1e9, 1e9, 1, 5, "12"});
        form.host.setClipboardText(QStringLiteral("ab\ncd"));
        QTest::keyClick(form.editor(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form.box->Text(), QStringLiteral("12ab"));
        form.host.setClipboardText(QStringLiteral("xyz"));
        form.editor()->setSelection(0, 1); // the replaced "1" makes room for two
        QTest::keyClick(form.editor(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form.box->Text(), QStringLiteral("xy2ab"));
    }

    // Copy and cut go through the host's clipboard: Ctrl+C on "ab" puts "ab" there, and Ctrl+X on
    // "bc" moves "bc" there and leaves "a".
    void copyAndCutUseTheHostClipboard() {
        Form form({kAnyText, -1e9, 1e9, 1, 0, "abc"});
        form.editor()->setSelection(0, 2);
        QTest::keyClick(form.editor(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(form.host.clipboardText(), std::optional<QString>("ab"));
        form.editor()->setSelection(1, 2);
        QTest::keyClick(form.editor(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(form.host.clipboardText(), std::optional<QString>("bc"));
        QCOMPARE(form.box->Text(), QStringLiteral("a"));
        // A masked text never leaves the box.
        form.box->setPasswordChar(QStringLiteral("*"));
        form.editor()->selectAll();
        QTest::keyClick(form.editor(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(form.host.clipboardText(), std::optional<QString>("bc"));
    }

    // Only the first character of a longer PasswordChar masks the text, and an empty one shows the
    // text itself. Text returns the real characters throughout.
    void passwordCharMasksWithItsFirstCharacter() {
        Form form({kAnyText, -1e9, 1e9, 1, 0, "abc"});
        form.box->setPasswordChar(QStringLiteral("#*"));
        QCOMPARE(form.editor()->displayText(), QStringLiteral("###"));
        form.box->setPasswordChar(QStringLiteral("x"));
        QCOMPARE(form.editor()->displayText(), QStringLiteral("xxx"));
        form.box->setPasswordChar(QString());
        QCOMPARE(form.editor()->displayText(), QStringLiteral("abc"));
        QCOMPARE(form.box->Text(), QStringLiteral("abc"));
    }

    // A locked box still runs the key filter, so the letter beeps once. Neither the accepted '5',
    // the Backspace nor the paste changes the text, and the clipboard still holds "3.7"
    // afterwards.
    void lockedBoxFiltersButDoesNotEdit() {
        Form form({kIntegerNumber, -1e9, 1e9, 1, 0, "12"});
        form.box->setLocked(true);
        form.host.setClipboardText(QStringLiteral("3.7"));
        Type(form.editor(), QStringLiteral("a5\b"));
        QTest::keyClick(form.editor(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form.box->Text(), QStringLiteral("12"));
        QCOMPARE(form.host.beeps(), 1); // the letter, as in any number box
        QCOMPARE(form.host.clipboardText(), std::optional<QString>("3.7"));
    }

    void contextMenuPaste_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<std::optional<QString>>("during");
        QTest::addColumn<QString>("text");
        QTest::newRow("decimal non-number: nothing to paste")
            << kDecimalNumber << "1.5"
            << "2.5" << false << std::optional<QString>() << "1.5";
        QTest::newRow("integer part pasted")
            << kIntegerNumber << "12"
            << "3.7" << true << std::optional<QString>("3") << "123";
    }
    void contextMenuPaste() {
        QFETCH(int, style);
        QFETCH(QString, start);
        QFETCH(QString, clipboard);
        QFETCH(bool, enabled);
        QFETCH(std::optional<QString>, during);
        QFETCH(QString, text);
        Form form({style, -1e9, 1e9, 1, 0, start});
        QVERIFY(form.showActive());
        form.box->setFocus();
        form.host.setClipboardText(clipboard);

        bool menuSeen = false;
        // This starts as the opposite of the expected value, so a menu that has no paste action
        // fails the comparison instead of passing by default.
        bool pasteEnabled = !enabled;
        std::optional<QString> clipboardWhileOpen;
        // Runs inside the menu's own event loop.
        QTimer::singleShot(0, &form.window, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                return;
            }
            menuSeen = true;
            // The clipboard is read while the menu is open, so "during" shows the filtered text
            // already in place before the paste is chosen.
            clipboardWhileOpen = form.host.clipboardText();
            for (QAction* action : menu->actions()) {
                if (action->objectName() == QLatin1String("edit-paste")) {
                    pasteEnabled = action->isEnabled();
                    if (pasteEnabled) {
                        action->trigger();
                    }
                }
            }
            menu->close();
        });
        // Through the window, as a real right click arrives: press, menu, release.
        const QPoint at = form.editor()->mapTo(&form.window, form.editor()->rect().center());
        QTest::mousePress(form.window.windowHandle(), Qt::RightButton, {}, at);
        QVERIFY(menuSeen);
        QCOMPARE(pasteEnabled, enabled);
        QCOMPARE(clipboardWhileOpen, during);
        QCOMPARE(form.box->Text(), text);
        QTest::mouseRelease(form.window.windowHandle(), Qt::RightButton, {}, at);
        // The user's text returns only after the release and later events, so the comparison is
        // retried until it holds.
        QTRY_COMPARE(form.host.clipboardText(), std::optional<QString>(clipboard));
        // The menu's popup took the keyboard for a while, but the box never lost its focus.
        QCOMPARE(form.box->shownBorderColor(), RgbColour(176, 208, 240));
    }

    // --- every way text arrives ---

    // The box holds "12"; `offered` is the typed character, or the text on the clipboard, in
    // the selection of a middle click or dropped. Whatever the way in, only what the key
    // filter or the paste filter lets through reaches the text.
    void everyArrivalIsFiltered_data() {
        QTest::addColumn<int>("arrival");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("keyPresses");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<int>("changes");
        // Each row is named "way, what". keyPresses counts KeyPress signals, beeps counts the
        // host's beeps, and changes counts Change signals.
        const auto row = [](const char* way, const char* what, int arrival, int style,
                            const char* offered, const char* text, int keyPresses, int beeps,
                            int changes) {
            QTest::addRow("%s, %s", way, what)
                << arrival << style << QString::fromLatin1(offered) << QString::fromLatin1(text)
                << keyPresses << beeps << changes;
        };
        row("typed", "any text", Typed, kAnyText, "a", "12a", 1, 0, 1);
        row("typed", "upper case", Typed, kUpperCase, "a", "12A", 1, 0, 1);
        row("typed", "decimal", Typed, kDecimalNumber, "a", "12", 1, 1, 0);
        row("typed", "integer", Typed, kIntegerNumber, "a", "12", 1, 1, 0);
        // Alt+letter is an accelerator: no character, whatever the style.
        row("Alt held", "any text", TypedWithAlt, kAnyText, "a", "12", 0, 0, 0);
        row("Alt held", "upper case", TypedWithAlt, kUpperCase, "a", "12", 0, 0, 0);
        row("Alt held", "decimal", TypedWithAlt, kDecimalNumber, "a", "12", 0, 0, 0);
        row("Alt held", "integer", TypedWithAlt, kIntegerNumber, "a", "12", 0, 0, 0);
        const QList<std::pair<int, const char*>> pastes = {{CtrlV, "Ctrl+V"},
                                                           {ShiftInsert, "Shift+Insert"},
                                                           {MenuPaste, "context menu"},
                                                           {MiddleClick, "middle click"},
                                                           {Drop, "drop"}};
        for (const auto& [arrival, way] : pastes) {
            // Only Ctrl+V arrives as a typed character, code 22, that raises KeyPress.
            // Shift+Insert, the menu, the middle click and the drop raise none.
            const int keyPresses = arrival == CtrlV ? 1 : 0; // character 22
            row(way, "any text", arrival, kAnyText, "a3.7", "12a3.7", keyPresses, 0, 1);
            row(way, "upper case", arrival, kUpperCase, "a3.7", "12A3.7", keyPresses, 0, 1);
            row(way, "lower case", arrival, kLowerCase, "A3.7", "12a3.7", keyPresses, 0, 1);
            row(way, "decimal number", arrival, kDecimalNumber, ".5", "12.5", keyPresses, 0, 1);
            // A text the filter refuses inserts nothing and raises no Change, and none of the
            // paste ways beeps for it.
            row(way, "decimal non-number", arrival, kDecimalNumber, "abc", "12", keyPresses, 0, 0);
            row(way, "integer part", arrival, kIntegerNumber, "3.7", "123", keyPresses, 0, 1);
            // "abc-9.9" joined to "12" does not read as a number, so the integer style takes
            // nothing even though the text ends in one.
            row(way, "integer non-number", arrival, kIntegerNumber, "abc-9.9", "12", keyPresses, 0,
                0);
        }
    }
    void everyArrivalIsFiltered() {
        QFETCH(int, arrival);
        QFETCH(int, style);
        QFETCH(QString, offered);
        QFETCH(QString, text);
        QFETCH(int, keyPresses);
        QFETCH(int, beeps);
        QFETCH(int, changes);
        Form form({style, -1e9, 1e9, 1, 0, QStringLiteral("12")});
        QVERIFY(form.showActive());
        form.box->setFocus();
        // Every row starts from "12" with the caret at the end, so any insertion is appended.
        form.editor()->setCursorPosition(2);
        int keyPressesSeen = 0;
        connect(form.box, &MyTextBox::KeyPress, form.box, [&](qint16&) { ++keyPressesSeen; });
        QSignalSpy changesSeen(form.box, &MyTextBox::Change);
        // The clipboard carries the text only for the clipboard's own ways in.
        const bool fromClipboard =
            arrival == CtrlV || arrival == ShiftInsert || arrival == MenuPaste;
        // For the other ways in, the clipboard carries an unrelated text, so the final check
        // proves they leave it untouched. The middle click reads its text from the selection
        // instead.
        const QString clipboard = fromClipboard ? offered : QStringLiteral("on the clipboard");
        form.host.setClipboardText(clipboard);
        form.host.setSelectionText(arrival == MiddleClick ? std::optional<QString>(offered)
                                                          : std::nullopt);

        switch (arrival) {
        case Typed:
            QTest::keyClick(form.editor(), offered.front().toLatin1());
            break;
        case TypedWithAlt:
            QTest::keyClick(form.editor(), offered.front().toLatin1(), Qt::AltModifier);
            break;
        case CtrlV:
            QTest::keyClick(form.editor(), Qt::Key_V, Qt::ControlModifier);
            break;
        case ShiftInsert:
            QTest::keyClick(form.editor(), Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case MenuPaste:
            QVERIFY(PasteFromMenu(form));
            break;
        case MiddleClick:
            QTest::mouseClick(form.editor(), Qt::MiddleButton);
            break;
        case Drop:
            // Offered only where it would insert something.
            QCOMPARE(DropText(form.editor(), offered), text != QStringLiteral("12"));
            break;
        }

        QCOMPARE(form.box->Text(), text);
        QCOMPARE(keyPressesSeen, keyPresses);
        QCOMPARE(form.host.beeps(), beeps);
        QCOMPARE(changesSeen.size(), changes);
        // The user's clipboard is back as it was.
        QTRY_COMPARE(form.host.clipboardText(), std::optional<QString>(clipboard));
    }

    // A locked box takes nothing from a middle click, and it refuses the drag, so DropText returns
    // false.
    void lockedBoxTakesNoPastedOrDroppedText() {
        Form form({kAnyText, -1e9, 1e9, 1, 0, QStringLiteral("12")});
        QVERIFY(form.showActive());
        form.box->setLocked(true);
        form.host.setSelectionText(QStringLiteral("ab"));
        QTest::mouseClick(form.editor(), Qt::MiddleButton);
        QVERIFY(!DropText(form.editor(), QStringLiteral("cd")));
        QCOMPARE(form.box->Text(), QStringLiteral("12"));
    }

    // The selection "ab\ncd" inserts only "ab", giving "12ab". The drop of "xyz" then fills the
    // one place left under MaxLength 5 with "x".
    void middleClickAndDropStopAtTheLineBreakAndTheLimit() {
        Form form({kAnyText, -1e9, 1e9, 1, 5, QStringLiteral("12")});
        QVERIFY(form.showActive());
        form.editor()->setCursorPosition(2);
        form.host.setSelectionText(QStringLiteral("ab\ncd"));
        QTest::mouseClick(form.editor(), Qt::MiddleButton);
        QCOMPARE(form.box->Text(), QStringLiteral("12ab"));
        QVERIFY(DropText(form.editor(), QStringLiteral("xyz")));
        QCOMPARE(form.box->Text(), QStringLiteral("12abx"));
        // Full: a drop would insert nothing, so it is not taken.
        QVERIFY(!DropText(form.editor(), QStringLiteral("q")));
        QCOMPARE(form.box->Text(), QStringLiteral("12abx"));
    }

    // --- wheel ---

    void wheel_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("step");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("angle");
        QTest::addColumn<QString>("text");
        const double lo = -1e9;
        QTest::newRow("towards the user") << kIntegerNumber << lo << 1.0 << "0" << -120 << "-1";
        QTest::newRow("towards the user, min 0")
            << kIntegerNumber << 0.0 << 1.0 << "0" << -120 << "0";
        QTest::newRow("one step whatever the distance")
            << kIntegerNumber << lo << 1.0 << "0" << 360 << "1";
        QTest::newRow("fractional step") << kDecimalNumber << lo << 0.1 << "0.2" << 120 << "0.3";
        QTest::newRow("letters after the number go")
            << kDecimalNumber << lo << 2.0 << "5x" << 120 << "7";
        // A text box keeps the user's text: a stray wheel turn changes nothing.
        QTest::newRow("any text keeps letters") << kAnyText << lo << 1.0 << "abc" << 120 << "abc";
        QTest::newRow("any text keeps a number") << kAnyText << lo << 1.0 << "0" << -120 << "0";
        QTest::newRow("upper case keeps its text")
            << kUpperCase << lo << 2.0 << "5X" << 120 << "5X";
        QTest::newRow("lower case keeps its text")
            << kLowerCase << lo << 2.0 << "5x" << -120 << "5x";
        QTest::newRow("unknown style keeps its text") << 9 << lo << 1.0 << "5" << 120 << "5";
    }
    void wheel() {
        QFETCH(int, style);
        QFETCH(double, min);
        QFETCH(double, step);
        QFETCH(QString, start);
        QFETCH(int, angle);
        QFETCH(QString, text);
        Form form({style, min, 1e9, step, 0, start});
        QVERIFY(form.showActive());
        Turn(form.editor(), angle); // passed up from the editor to the watched box
        QCOMPARE(form.box->Text(), text);
    }

    // Disabling the box leaves the box itself enabled and disables the editor, so the turn still
    // reaches the box, which must refuse it. Neither the locked nor the disabled box moves or
    // raises Change. Once enabled again, -120 steps 5 down to 4.
    void wheelStepsOnlyEditableBoxes() {
        Form form({kIntegerNumber, -1e9, 1e9, 1, 0, "5"});
        QVERIFY(form.showActive());
        QSignalSpy changes(form.box, &MyTextBox::Change);
        form.box->setLocked(true);
        Turn(form.editor(), 120);
        QCOMPARE(form.box->Text(), QStringLiteral("5"));
        form.box->setLocked(false);
        form.box->setEnabled(false);
        QVERIFY(form.box->isEnabled()); // the surface stays enabled and still gets the turn
        Turn(form.editor(), -120);
        QCOMPARE(form.box->Text(), QStringLiteral("5"));
        QCOMPARE(changes.size(), 0);
        form.box->setEnabled(true);
        Turn(form.editor(), -120);
        QCOMPARE(form.box->Text(), QStringLiteral("4"));
    }

    // Without ReadProperties the box has no subclassing object, so nothing acts on the wheel and
    // "4" stays. Form, by contrast, reads a bag in its constructor every time.
    void wheelNeedsLoadedProperties() {
        TabbingHost host;
        QWidget window;
        auto* box = new MyTextBox(host, &window);
        box->setGeometry(10, 10, 120, 22);
        window.resize(200, 60);
        box->setText(QStringLiteral("4"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(box->subclass(), nullptr);
        Turn(box->editor(), 120);
        QCOMPARE(box->Text(), QStringLiteral("4"));
    }

    // Stepping 0 down gives -1, which is below min 0. The recorded "0" appears twice, as with
    // typed clamping.
    void wheelRaisesChangeAfterClamping() {
        Form form({kIntegerNumber, 0, 1e9, 1, 0, "0"});
        QVERIFY(form.showActive());
        form.recordChanges();
        Turn(form.editor(), -120);
        QCOMPARE(form.changes, (QStringList{"0", "0"}));
    }

    // --- focus, border, geometry ---

    void focusBorder() {
        Form form;
        const ColourValue focus = RgbColour(10, 200, 30);
        QVERIFY(form.showActive());
        form.next->setFocus();
        QCOMPARE(PixelAt(form.box, {0, 0}), ColourFromValue(RgbColour(127, 157, 185)));
        QCOMPARE(PixelAt(form.box, {2, 2}), QColor(Qt::white));

        form.box->setFocus();
        QCOMPARE(PixelAt(form.box, {0, 0}), ColourFromValue(RgbColour(176, 208, 240)));
        const QPoint corner(form.box->width() - 1, form.box->height() - 1);
        QCOMPARE(PixelAt(form.box, corner), ColourFromValue(RgbColour(176, 208, 240)));
        // Written while focused: shows at the next focus change only.
        form.box->setFocusBorderColor(focus);
        QCOMPARE(PixelAt(form.box, {0, 0}), ColourFromValue(RgbColour(176, 208, 240)));
        form.next->setFocus();
        QCOMPARE(PixelAt(form.box, {0, 0}), ColourFromValue(RgbColour(127, 157, 185)));
        form.box->setFocus();
        QCOMPARE(PixelAt(form.box, {0, 0}), ColourFromValue(focus));
    }

    // The Enabled report is raised while the earlier border is still shown: the handler sees the
    // colour set just before, and the disabled border appears only after the report.
    void enabledWriteReportsThenDrawsItsBorder() {
        Form form;
        QVERIFY(form.showActive());
        form.next->setFocus();
        form.box->setBorderColor(RgbColour(1, 2, 3));
        QList<ColourValue> borderAtReport;
        connect(&form.host, &WidgetHost::propertyNotified, form.box,
                [&](QObject*, const QString& key) {
                    if (key == QLatin1String("Enabled"))
                        borderAtReport.append(form.box->shownBorderColor());
                });
        form.box->setEnabled(false);
        QVERIFY(!form.editor()->isEnabled());
        QVERIFY(!form.box->Enabled());
        QCOMPARE(borderAtReport, QList<ColourValue>{RgbColour(1, 2, 3)});
        QCOMPARE(PixelAt(form.box, {0, 0}), ColourFromValue(RgbColour(191, 167, 128)));
        form.box->setEnabled(true);
        QCOMPARE(PixelAt(form.box, {0, 0}), ColourFromValue(RgbColour(127, 157, 185)));
    }

    void autoSelAll_data() {
        QTest::addColumn<bool>("autoSelAll");
        QTest::addColumn<QString>("selected");
        QTest::newRow("on") << true << "1234";
        QTest::newRow("off: the tab selects nothing") << false << "";
    }
    // Shift+Backtab from the line edit moves the focus back into the box's editor. With AutoSelAll
    // on, that keyboard entry selects the whole text.
    void autoSelAll() {
        QFETCH(bool, autoSelAll);
        QFETCH(QString, selected);
        Form form({kAnyText, -1e9, 1e9, 1, 0, "1234"});
        form.box->setAutoSelAll(autoSelAll);
        QVERIFY(form.showActive());
        form.next->setFocus();
        QTest::keyClick(form.next, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(form.editor()->hasFocus());
        QCOMPARE(form.editor()->selectedText(), selected);
        // A click into the focused editor is no new focus: the click's caret stays.
        QTest::mouseClick(form.editor(), Qt::LeftButton, {}, QPoint(2, 5));
        QCOMPARE(form.editor()->selectedText(), QString());
    }

    // A left click raises Click and a double click raises DblClick. Middle and right clicks add no
    // Click.
    void clickAndDoubleClick() {
        Form form({kAnyText, -1e9, 1e9, 1, 0, "word"});
        QVERIFY(form.showActive());
        QSignalSpy clicks(form.box, &MyTextBox::Click);
        QSignalSpy doubles(form.box, &MyTextBox::DblClick);
        QTest::mouseClick(form.editor(), Qt::LeftButton);
        QCOMPARE(clicks.size(), 1);
        QTest::mouseDClick(form.editor(), Qt::LeftButton);
        QCOMPARE(doubles.size(), 1);
        const qsizetype before = clicks.size();
        QTest::mouseClick(form.editor(), Qt::MiddleButton);
        QTest::mouseClick(form.editor(), Qt::RightButton);
        QCOMPARE(clicks.size(), before);
    }

    // The editor is inset 4 pixels at the top-left and is 8 pixels narrower and 5 lower than the
    // box: 100 x 30 gives 92 x 25. A smaller request is raised to the 10 x 18 minimum, whose
    // editor is 2 x 13.
    void geometry_data() {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("editor");
        QTest::newRow("ordinary") << QSize(100, 30) << QSize(100, 30) << QRect(4, 4, 92, 25);
        QTest::newRow("below the minimum: 150 x 270 twips")
            << QSize(3, 5) << QSize(10, 18) << QRect(4, 4, 2, 13);
    }
    void geometry() {
        QFETCH(QSize, asked);
        QFETCH(QSize, size);
        QFETCH(QRect, editor);
        Form form;
        QVERIFY(form.showActive());
        form.box->resize(asked);
        QCOMPARE(form.box->size(), size);
        QCOMPARE(form.editor()->geometry(), editor);
    }

    // --- stored properties ---

    void writesTwentyOneKeysInOrder() {
        Form form;
        PropertyBag defaults;
        form.box->ReadProperties(defaults); // every default
        PropertyBag bag;
        form.box->WriteProperties(bag);
        QStringList keys;
        QStringList stored;
        for (const PropertyBag::Entry& entry : bag.entries()) {
            keys.append(entry.key);
            if (entry.stored)
                stored.append(entry.key);
        }
        QCOMPARE(keys, (QStringList{"Alignment",
                                    "BackColor",
                                    "Enabled",
                                    "Font",
                                    "ForeColor",
                                    "Locked",
                                    "MaxLength",
                                    "PasswordChar",
                                    "SelStart",
                                    "SelText",
                                    "SelLength",
                                    "Text",
                                    "ToolTipText",
                                    "Value",
                                    "BorderColor",
                                    "BackColor",
                                    "BorderColorOver",
                                    "TextStyle",
                                    "Max",
                                    "Min",
                                    "Step"}));
        // The loaded text "Text1" leaves the caret at 5; the rest equal their defaults.
        QCOMPARE(stored, (QStringList{"SelStart", "TextStyle", "Max", "Min", "Step"}));
    }

    // An empty bag gives ±1e9, step 1, any text and "Text1", with the host's ambient font.
    // AutoSelAll is false even though it was set to true before loading. The load raises one
    // Change but reports no property to the host.
    void loadDefaults() {
        FakeWidgetHost host;
        host.setAmbientFont(QFont(QStringLiteral("Serif"), 13));
        MyTextBox box(host);
        box.setAutoSelAll(true);
        QSignalSpy changes(&box, &MyTextBox::Change);
        QSignalSpy reports(&host, &WidgetHost::propertyNotified);
        PropertyBag empty;
        box.ReadProperties(empty);
        QCOMPARE(box.Min(), -1000000000.0);
        QCOMPARE(box.Max(), 1000000000.0);
        QCOMPARE(box.Step(), 1.0);
        QCOMPARE(box.TextStyle(), kAnyText);
        QCOMPARE(box.Text(), QStringLiteral("Text1"));
        QCOMPARE(box.Font(), QFont(QStringLiteral("Serif"), 13));
        QCOMPARE(box.BorderColor(), ColourValue(12164479));
        QCOMPARE(box.BackColor(), ColourValue(16777215));
        QCOMPARE(box.FocusBorderColor(), ColourValue(15782064));
        QCOMPARE(box.ForeColor(), kSystemWindowText);
        QVERIFY(box.Enabled());
        QVERIFY(!box.AutoSelAll());
        QVERIFY(box.subclass() != nullptr);
        QCOMPARE(changes.size(), 1); // the text differs from the editor's
        QCOMPARE(reports.size(), 0); // loading is no change to report
    }

    // Before any stored properties arrive the range is wider than the stored defaults.
    void creationValues() {
        FakeWidgetHost host;
        MyTextBox box(host);
        // The range is ±1e11 here, against ±1e9 after an empty bag is read.
        QCOMPARE(box.Min(), -100000000000.0);
        QCOMPARE(box.Max(), 100000000000.0);
        QCOMPARE(box.Step(), 1.0);
        QCOMPARE(box.TextStyle(), kAnyText);
        QCOMPARE(box.minimumSize(), QSize(10, 18)); // 150 x 270 twips
    }

    // The box sits in a frame inside a form that has its own font. With no Font stored, the box
    // takes the form's font through the frame rather than the host's ambient font.
    void boxWithoutStoredFontTakesItsContainersFont() {
        FakeWidgetHost host;
        host.setAmbientFont(QFont(QStringLiteral("Serif"), 13));
        QWidget form;
        const QFont formFont(QStringLiteral("Mono"), 11);
        form.setFont(formFont);
        auto* frame = new QWidget(&form); // a frame without a font of its own shows the form's
        auto* box = new MyTextBox(host, frame);
        PropertyBag empty;
        box->ReadProperties(empty);
        QCOMPARE(box->Font(), formFont);
        // The container's font is the default: it is not stored.
        PropertyBag saved;
        box->WriteProperties(saved);
        for (const PropertyBag::Entry& entry : saved.entries()) {
            QVERIFY2(entry.key != QLatin1String("Font") || !entry.stored, "Font stored");
        }
        // A stored font still wins.
        PropertyBag bag;
        bag.write(QStringLiteral("Font"), QVariant::fromValue(QFont(QStringLiteral("Serif"), 7)));
        box->ReadProperties(bag);
        QCOMPARE(box->Font(), QFont(QStringLiteral("Serif"), 7));
    }

    void saveThenLoad_data() {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("Alignment") << "Alignment" << QVariant(2);
        QTest::newRow("Enabled") << "Enabled" << QVariant(false);
        QTest::newRow("Font") << "Font" << QVariant::fromValue(QFont(QStringLiteral("Mono"), 17));
        QTest::newRow("ForeColor") << "ForeColor" << QVariant(uint(RgbColour(9, 8, 7)));
        QTest::newRow("ForeColor system") << "ForeColor" << QVariant(uint(kSystemGrayText));
        QTest::newRow("Locked") << "Locked" << QVariant(true);
        QTest::newRow("MaxLength") << "MaxLength" << QVariant(7);
        QTest::newRow("PasswordChar") << "PasswordChar" << QVariant(QStringLiteral("#"));
        QTest::newRow("Text") << "Text" << QVariant(QStringLiteral("abc"));
        QTest::newRow("ToolTipText") << "ToolTipText" << QVariant(QStringLiteral("tip"));
        QTest::newRow("BorderColor") << "BorderColor" << QVariant(uint(RgbColour(1, 2, 3)));
        QTest::newRow("BackColor") << "BackColor" << QVariant(uint(RgbColour(4, 5, 6)));
        QTest::newRow("FocusBorderColor") << "FocusBorderColor" << QVariant(uint(0x80000002u));
        QTest::newRow("TextStyle") << "TextStyle" << QVariant(kDecimalNumber);
        QTest::newRow("Max") << "Max" << QVariant(50.5);
        QTest::newRow("Min") << "Min" << QVariant(-5.25);
        QTest::newRow("Step") << "Step" << QVariant(0.5);
    }
    // One property is set through the host's generic setter, then the control is saved and the
    // store goes through JSON and back. A second box with the same object name is then loaded and
    // must return the same value.
    void saveThenLoad() {
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        FakeWidgetHost host;
        QWidget form;
        auto* saved = new MyTextBox(host, &form);
        saved->setObjectName(QStringLiteral("TxtSaved"));
        QVERIFY(host.placeControl(saved));
        QVERIFY(WidgetHost::setControlProperty(saved, property, value));
        QVERIFY(host.saveControl(saved));
        // Through the form file's text, as the window loads it.
        const std::optional<PropertyStore> store =
            PropertyStore::fromJson(host.properties().toJson());
        QVERIFY(store.has_value());
        host.properties() = *store;
        auto* loaded = new MyTextBox(host, &form);
        loaded->setObjectName(QStringLiteral("TxtSaved"));
        QVERIFY(host.loadControl(loaded));
        QCOMPARE(WidgetHost::controlProperty(loaded, property), value);
    }

    // Value is the number at the start of the text, 12.5 from "12.5abc". The selection of length 3
    // starting at 2 is ".5a".
    void valueIsWrittenAndSelectionKeysHoldTheSelection() {
        Form form({kAnyText, -1e9, 1e9, 1, 0, "12.5abc"});
        form.editor()->setSelection(2, 3);
        PropertyBag bag;
        form.box->WriteProperties(bag);
        QCOMPARE(bag.read(QStringLiteral("Value"), 0.0), QVariant(12.5));
        QCOMPARE(bag.read(QStringLiteral("SelStart"), 0), QVariant(2));
        QCOMPARE(bag.read(QStringLiteral("SelText"), QString()), QVariant(QStringLiteral(".5a")));
        QCOMPARE(bag.read(QStringLiteral("SelLength"), 0), QVariant(3));
    }

    // The two BackColor entries are read in order: the first sets the editor's base colour and the
    // second sets the box's. After rewind, each read of the same key takes the next entry, so the
    // two reads check both saved colours.
    void twoBackColorsAreReadByPosition() {
        FakeWidgetHost host;
        QWidget form;
        auto* box = new MyTextBox(host, &form);
        PropertyBag bag;
        bag.write(QStringLiteral("BackColor"), uint(RgbColour(255, 0, 0))); // the editor's
        bag.write(QStringLiteral("BackColor"), uint(RgbColour(0, 0, 255))); // the box's own
        box->ReadProperties(bag);
        QCOMPARE(box->BackColor(), RgbColour(0, 0, 255));
        QCOMPARE(box->editor()->palette().color(QPalette::Base), QColor(255, 0, 0));
        // Shown: the redraw puts the box's colour into the editor, and both are saved so.
        form.resize(200, 60);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(box->editor()->palette().color(QPalette::Base), QColor(0, 0, 255));
        PropertyBag saved;
        box->WriteProperties(saved);
        saved.rewind();
        QCOMPARE(saved.read(QStringLiteral("BackColor")), QVariant(uint(RgbColour(0, 0, 255))));
        QCOMPARE(saved.read(QStringLiteral("BackColor")), QVariant(uint(RgbColour(0, 0, 255))));
    }

    // The loaded "50" is above max 10 but stays. Typing "1" makes "501", which is then replaced by
    // "10".
    void storedTextOutsideTheRangeStaysUntilTheNextChange() {
        Form form({kIntegerNumber, 0, 10, 1, 0, "50"});
        QCOMPARE(form.box->Text(), QStringLiteral("50"));
        Type(form.editor(), QStringLiteral("1"));
        QCOMPARE(form.box->Text(), QStringLiteral("10"));
    }

    void writesReportTheirKey_data() {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("key");
        QTest::newRow("FocusBorderColor")
            << "FocusBorderColor" << QVariant(uint(5)) << "BorderColorOver";
        QTest::newRow("Text unchanged") << "Text" << QVariant(QStringLiteral("Text1")) << "Text";
        QTest::newRow("AutoSelAll") << "AutoSelAll" << QVariant(true) << "AutoSelAll";
        QTest::newRow("SelText") << "SelText" << QVariant(QStringLiteral("x")) << "SelText";
        QTest::newRow("Min") << "Min" << QVariant(3.0) << "Min";
        QTest::newRow("TextStyle") << "TextStyle" << QVariant(2) << "TextStyle";
    }
    // Each row's write through setControlProperty reports exactly one key, even the Text write the
    // row calls unchanged. FocusBorderColor is reported under BorderColorOver.
    void writesReportTheirKey() {
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        QFETCH(QString, key);
        Form form;
        QSignalSpy reports(&form.host, &WidgetHost::propertyNotified);
        QVERIFY(WidgetHost::setControlProperty(form.box, property, value));
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first().at(1).toString(), key);
    }
};

// Creates the QApplication the widgets need and runs each slot of the class. The moc include
// supplies the meta-object for this Q_OBJECT class, which is defined in the .cpp file.
QTEST_MAIN(MyTextBoxTest)
#include "my_text_box_test.moc"
