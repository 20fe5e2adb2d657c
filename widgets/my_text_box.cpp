#include "my_text_box.h"

#include "c_subclass.h"
#include "widget_host.h"

#include <QAction>
#include <QCoreApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace {

// Store defaults where they differ from the creation values.
constexpr double kStoredMin = -1000000000.0;
constexpr double kStoredMax = 1000000000.0;
constexpr double kStoredStep = 1;
const QString kStoredText = QStringLiteral("Text1");

// The border while enabled and while disabled, whatever BorderColor is.
constexpr ColourValue kEnabledBorder = RgbColour(127, 157, 185);
constexpr ColourValue kDisabledBorder = RgbColour(191, 167, 128);

// Colours are stored as 32-bit values; a file may hold them signed or unsigned.
ColourValue ColourFrom(const QVariant& value) {
    return static_cast<ColourValue>(value.toLongLong());
}

QVariant StoredColour(ColourValue value) { return QVariant::fromValue(static_cast<uint>(value)); }

// Half of a surrogate pair on its own (its partner was filtered out) cannot be shown.
QString WithoutLoneSurrogates(const QString& text) {
    QString kept;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            kept.append(c);
            kept.append(text[++i]);
        } else if (!c.isSurrogate()) {
            kept.append(c);
        }
    }
    return kept;
}

QString PrintableText(const QList<int>& codes) {
    QString text;
    for (const int code : codes) {
        if (code >= 32 && code != 127) {
            text.append(QChar(static_cast<char16_t>(code)));
        }
    }
    return text;
}

// The editor's own handling of a key that types no character (caret moves, selection,
// deletion), without the text the key carries: a key the filter gave no character inserts
// nothing, whatever modifiers were held (Qt's editor would insert Alt+A's "a").
void PassWithoutText(TextBoxEditor& editor, QKeyEvent& event) {
    QKeyEvent bare(event.type(), event.key(), event.modifiers(), event.nativeScanCode(),
                   event.nativeVirtualKey(), event.nativeModifiers(), QString(),
                   event.isAutoRepeat(), static_cast<quint16>(event.count()), event.device());
    editor.defaultKeyPress(&bare);
    event.setAccepted(bare.isAccepted());
}

// A drop taken as a copy where the source allows it: the box may insert only part of the
// dragged text, which the source must not delete.
void AcceptAsCopy(QDropEvent& event) {
    if (event.possibleActions().testFlag(Qt::CopyAction)) {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    } else {
        event.acceptProposedAction();
    }
}

QString DraggedText(const QDropEvent& event) {
    const QMimeData* data = event.mimeData();
    return data != nullptr ? data->text() : QString();
}

} // namespace

MyTextBox::MyTextBox(WidgetHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
    m_editor = new TextBoxEditor(*this, this);
    // The access key and every focus request for the box land in the editor.
    setFocusProxy(m_editor);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(static_cast<int>(TwipsToPixels(kMinimumSizeTwips.width())),
                   static_cast<int>(TwipsToPixels(kMinimumSizeTwips.height())));
    connect(m_editor, &QLineEdit::textChanged, this, &MyTextBox::editorTextChanged);
    applyEditorColours();
    applyAlignment();
    arrangeEditor();
}

MyTextBox::~MyTextBox() {
    m_editor->releaseOwner();
    // A paste still pending must not leave the filtered text on the user's clipboard.
    RestoreClipboard();
    m_mes.reset(); // ends the interception before the window goes
}

// --- properties ---

void MyTextBox::setMin(double value) {
    m_min = value;
    m_host.propertyChanged(this, QStringLiteral("Min"));
}

void MyTextBox::setStep(double value) {
    m_step = value;
    m_host.propertyChanged(this, QStringLiteral("Step"));
}

void MyTextBox::setMax(double value) {
    m_max = value;
    m_host.propertyChanged(this, QStringLiteral("Max"));
}

void MyTextBox::setAlignment(int value) {
    m_alignment = value;
    applyAlignment();
    m_host.propertyChanged(this, QStringLiteral("Alignment"));
}

void MyTextBox::setBorderColor(ColourValue value) {
    m_borderColor = value;
    Redraw();
    m_host.propertyChanged(this, QStringLiteral("BorderColor"));
}

void MyTextBox::setBackColor(ColourValue value) {
    m_backColor = value;
    Redraw();
    m_host.propertyChanged(this, QStringLiteral("BackColor"));
}

void MyTextBox::setForeColor(ColourValue value) {
    m_editorForeColor = value;
    applyEditorColours();
    m_host.propertyChanged(this, QStringLiteral("ForeColor"));
}

void MyTextBox::setFocusBorderColor(ColourValue value) {
    m_focusBorderColor = value;
    m_host.propertyChanged(this, QStringLiteral("BorderColorOver"));
}

bool MyTextBox::Enabled() const { return m_editor->isEnabledTo(this); }

void MyTextBox::setEnabled(bool value) {
    m_editor->setEnabled(value);
    QPointer<MyTextBox> self(this);
    m_host.propertyChanged(this, QStringLiteral("Enabled"));
    if (self) {
        DrawBorder(value ? kEnabledBorder : kDisabledBorder);
    }
}

void MyTextBox::setAutoSelAll(bool value) {
    m_autoSelAll = value;
    m_host.propertyChanged(this, QStringLiteral("AutoSelAll"));
}

void MyTextBox::setMaxLength(int value) {
    m_maxLength = value;
    m_host.propertyChanged(this, QStringLiteral("MaxLength"));
}

int MyTextBox::SelStart() const {
    return m_editor->hasSelectedText() ? m_editor->selectionStart() : m_editor->cursorPosition();
}

void MyTextBox::setSelStart(int value) {
    m_editor->setCursorPosition(std::clamp(value, 0, static_cast<int>(m_editor->text().size())));
    m_host.propertyChanged(this, QStringLiteral("SelStart"));
}

QString MyTextBox::SelText() const { return m_editor->selectedText(); }

void MyTextBox::setSelText(const QString& value) {
    QPointer<MyTextBox> self(this);
    m_editor->insert(value); // a change of the text: clamped, Change raised
    if (self) {
        m_host.propertyChanged(this, QStringLiteral("SelText"));
    }
}

int MyTextBox::SelLength() const { return m_editor->selectionLength(); }

void MyTextBox::setSelLength(int value) {
    const int start = SelStart();
    const int length = std::clamp(value, 0, static_cast<int>(m_editor->text().size()) - start);
    if (length > 0) {
        m_editor->setSelection(start, length);
    } else {
        m_editor->setCursorPosition(start);
    }
    m_host.propertyChanged(this, QStringLiteral("SelLength"));
}

QFont MyTextBox::Font() const { return m_editor->font(); }

void MyTextBox::setFont(const QFont& value) {
    m_editor->setFont(value);
    m_host.propertyChanged(this, QStringLiteral("Font"));
}

void MyTextBox::setPasswordChar(const QString& value) {
    m_passwordChar = value;
    m_editor->setPasswordCharacter(value.isEmpty() ? QChar() : value.front());
    m_host.propertyChanged(this, QStringLiteral("PasswordChar"));
}

QString MyTextBox::Text() const { return m_editor->text(); }

void MyTextBox::setText(const QString& value) {
    QPointer<MyTextBox> self(this);
    m_editor->setText(IsNumberStyle(m_textStyle) ? ClampedText(value, m_min, m_max) : value);
    if (self) {
        m_host.propertyChanged(this, QStringLiteral("Text"));
    }
}

QString MyTextBox::ToolTipText() const { return m_editor->toolTip(); }

void MyTextBox::setToolTipText(const QString& value) {
    m_editor->setToolTip(value);
    m_host.propertyChanged(this, QStringLiteral("ToolTipText"));
}

bool MyTextBox::Locked() const { return m_editor->isReadOnly(); }

void MyTextBox::setLocked(bool value) {
    m_editor->setReadOnly(value);
    m_host.propertyChanged(this, QStringLiteral("Locked"));
}

void MyTextBox::setTextStyle(int value) {
    m_textStyle = value;
    m_host.propertyChanged(this, QStringLiteral("TextStyle"));
}

// --- stored properties ---

void MyTextBox::InitProperties() {
    PropertyBag defaults;
    ReadProperties(defaults);
}

void MyTextBox::ReadProperties(PropertyBag& bag) {
    if (!m_mes) {
        m_mes = std::make_unique<cSubclass>(m_host);
        connect(m_mes.get(), &cSubclass::MouseWheel, this, &MyTextBox::onMouseWheel);
        // Reports its own failure; the box then goes on without wheel stepping.
        m_mes->addSubclass(m_host.windows().handleOf(this));
    }
    // Straight into the fields and the editor: loading is no change the host must hear of.
    QPointer<MyTextBox> self(this);
    m_loading = true;
    m_alignment = static_cast<qint16>(bag.read(QStringLiteral("Alignment"), 0).toInt());
    applyAlignment();
    m_editorBackColor =
        ColourFrom(bag.read(QStringLiteral("BackColor"), StoredColour(kSystemWindowBackground)));
    m_editor->setEnabled(bag.read(QStringLiteral("Enabled"), true).toBool());
    m_editor->setFont(
        bag.read(QStringLiteral("Font"), QVariant::fromValue(m_host.containerFont(this)))
            .value<QFont>());
    m_editorForeColor =
        ColourFrom(bag.read(QStringLiteral("ForeColor"), StoredColour(kSystemWindowText)));
    applyEditorColours();
    m_editor->setReadOnly(bag.read(QStringLiteral("Locked"), false).toBool());
    m_maxLength = bag.read(QStringLiteral("MaxLength"), 0).toInt();
    m_passwordChar = bag.read(QStringLiteral("PasswordChar"), QString()).toString();
    m_editor->setPasswordCharacter(m_passwordChar.isEmpty() ? QChar() : m_passwordChar.front());
    const int selStart = bag.read(QStringLiteral("SelStart"), 0).toInt();
    m_editor->setCursorPosition(std::clamp(selStart, 0, static_cast<int>(m_editor->text().size())));
    const QString selText = bag.read(QStringLiteral("SelText"), QString()).toString();
    m_editor->insert(selText);
    if (!self) {
        return;
    }
    const int selLength = bag.read(QStringLiteral("SelLength"), 0).toInt();
    const int start = SelStart();
    const int length = std::clamp(selLength, 0, static_cast<int>(m_editor->text().size()) - start);
    if (length > 0) {
        m_editor->setSelection(start, length);
    }
    m_editor->setText(bag.read(QStringLiteral("Text"), kStoredText).toString());
    if (!self) {
        return;
    }
    m_editor->setToolTip(bag.read(QStringLiteral("ToolTipText"), QString()).toString());
    m_borderColor =
        ColourFrom(bag.read(QStringLiteral("BorderColor"), StoredColour(kDefaultBorderColor)));
    m_backColor =
        ColourFrom(bag.read(QStringLiteral("BackColor"), StoredColour(kDefaultBackColor)));
    m_focusBorderColor = ColourFrom(
        bag.read(QStringLiteral("BorderColorOver"), StoredColour(kDefaultFocusBorderColor)));
    m_textStyle = bag.read(QStringLiteral("TextStyle"), kAnyText).toInt();
    m_min = bag.read(QStringLiteral("Min"), kStoredMin).toDouble();
    m_max = bag.read(QStringLiteral("Max"), kStoredMax).toDouble();
    m_step = bag.read(QStringLiteral("Step"), kStoredStep).toDouble();
    m_autoSelAll = false;
    m_loading = false;
}

void MyTextBox::WriteProperties(PropertyBag& bag) {
    bag.write(QStringLiteral("Alignment"), m_alignment, 0);
    bag.write(QStringLiteral("BackColor"), StoredColour(m_editorBackColor),
              StoredColour(kSystemWindowBackground));
    bag.write(QStringLiteral("Enabled"), Enabled(), true);
    bag.write(QStringLiteral("Font"), QVariant::fromValue(Font()),
              QVariant::fromValue(m_host.containerFont(this)));
    bag.write(QStringLiteral("ForeColor"), StoredColour(m_editorForeColor),
              StoredColour(kSystemWindowText));
    bag.write(QStringLiteral("Locked"), Locked(), false);
    bag.write(QStringLiteral("MaxLength"), m_maxLength, 0);
    bag.write(QStringLiteral("PasswordChar"), m_passwordChar, QString());
    bag.write(QStringLiteral("SelStart"), SelStart(), 0);
    bag.write(QStringLiteral("SelText"), SelText(), QString());
    bag.write(QStringLiteral("SelLength"), SelLength(), 0);
    bag.write(QStringLiteral("Text"), Text(), kStoredText);
    bag.write(QStringLiteral("ToolTipText"), ToolTipText(), QString());
    bag.write(QStringLiteral("Value"), LeadingNumber(Text()), 0.0);
    bag.write(QStringLiteral("BorderColor"), StoredColour(m_borderColor),
              StoredColour(kDefaultBorderColor));
    bag.write(QStringLiteral("BackColor"), StoredColour(m_backColor),
              StoredColour(kDefaultBackColor));
    bag.write(QStringLiteral("BorderColorOver"), StoredColour(m_focusBorderColor),
              StoredColour(kDefaultFocusBorderColor));
    // No defaults: always written.
    bag.write(QStringLiteral("TextStyle"), m_textStyle);
    bag.write(QStringLiteral("Max"), m_max);
    bag.write(QStringLiteral("Min"), m_min);
    bag.write(QStringLiteral("Step"), m_step);
}

// --- typing ---

std::optional<QList<int>> MyTextBox::filterCodes(const QList<int>& codes) {
    QPointer<MyTextBox> self(this);
    QList<int> finals;
    for (const int typed : codes) {
        qint16 keyAscii = static_cast<qint16>(typed);
        emit KeyPress(keyAscii);
        if (!self) {
            return std::nullopt;
        }
        const int code = static_cast<quint16>(keyAscii);
        // Characters of one key accepted before this one count as typed already.
        const QString text = m_editor->text() + PrintableText(finals);
        const KeyDecision decision = FilterKey(code, m_textStyle, text, m_maxLength);
        for (int beep = 0; beep < decision.beeps; ++beep) {
            m_host.beep();
        }
        if (decision.preparePaste) {
            PreparePaste();
        }
        if (decision.moveFocus) {
            m_host.sendTab(m_editor);
        }
        finals.append(decision.code);
    }
    return finals;
}

void MyTextBox::applyCode(int code, QKeyEvent* original) {
    if (code == 0) {
        return;
    }
    const bool readOnly = m_editor->isReadOnly();
    switch (code) {
    case kCodeCopy:
        hostCopy();
        return;
    case kCodeCut:
        hostCut();
        return;
    case kCodePaste:
        hostPaste();
        return;
    case kCodeSelectAll:
        m_editor->selectAll();
        return;
    case kCodeUndo:
        if (!readOnly) {
            m_editor->undo();
        }
        return;
    case kCodeBackspace:
        if (original != nullptr && original->key() == Qt::Key_Backspace) {
            m_editor->defaultKeyPress(original);
        } else if (!readOnly) {
            m_editor->backspace();
        }
        return;
    default:
        break;
    }
    if (original != nullptr && code >= 32) {
        m_editor->defaultKeyPress(original); // as typed: the editor's own handling
        return;
    }
    const QString text = WithoutLoneSurrogates(PrintableText({code}));
    if (!readOnly && !text.isEmpty()) {
        m_editor->insert(text);
    }
}

void MyTextBox::editorKeyPress(QKeyEvent& event) {
    const QList<int> codes = TypedCodes(event.key(), event.modifiers(), event.text());
    if (codes.isEmpty()) {
        // Clipboard keys without a character (Shift+Insert, Ctrl+Insert, Shift+Delete, or
        // Ctrl+V on a layout without Latin letters) use the box's clipboard path as well.
        if (event.matches(QKeySequence::Paste)) {
            event.accept();
            PreparePaste();
            hostPaste();
        } else if (event.matches(QKeySequence::Copy)) {
            event.accept();
            hostCopy();
        } else if (event.matches(QKeySequence::Cut)) {
            event.accept();
            hostCut();
        } else {
            PassWithoutText(*m_editor, event);
        }
        return;
    }
    event.accept();
    const std::optional<QList<int>> finals = filterCodes(codes);
    if (!finals) {
        return;
    }
    if (codes.size() == 1) {
        applyCode(finals->front(), finals->front() == codes.front() ? &event : nullptr);
        return;
    }
    const QString text = WithoutLoneSurrogates(PrintableText(*finals));
    if (!m_editor->isReadOnly() && !text.isEmpty()) {
        m_editor->insert(text);
    }
}

void MyTextBox::editorKeyRelease(QKeyEvent& event) {
    // The keystroke that pasted has ended (an auto-repeat keeps it going).
    if (!event.isAutoRepeat() && !m_menuOpen) {
        RestoreClipboard();
    }
    m_editor->defaultKeyRelease(&event);
}

void MyTextBox::editorInputMethod(QInputMethodEvent& event) {
    const QString commit = event.commitString();
    if (commit.isEmpty()) {
        m_editor->defaultInputMethod(&event);
        return;
    }
    QList<int> codes;
    for (const QChar c : commit) {
        codes.append(c.unicode());
    }
    const std::optional<QList<int>> finals = filterCodes(codes);
    if (!finals) {
        return;
    }
    QInputMethodEvent filtered(event.preeditString(), event.attributes());
    filtered.setCommitString(WithoutLoneSurrogates(PrintableText(*finals)),
                             event.replacementStart(), event.replacementLength());
    m_editor->defaultInputMethod(&filtered);
}

// --- change handling ---

void MyTextBox::editorTextChanged() {
    // A bound the clamping itself put in passes by construction; not re-checking it keeps a
    // Min above Max from replacing Max by Min by Max without end.
    const bool ownReplacement = std::exchange(m_ownReplacement, false);
    // The editor also reports an empty insertion into an empty selection: no change at all.
    if (m_editor->text() == m_lastText) {
        return;
    }
    m_lastText = m_editor->text();
    QPointer<MyTextBox> self(this);
    if (!ownReplacement && !m_loading && IsNumberStyle(m_textStyle)) {
        if (LeadingNumber(m_editor->text()) > m_max) {
            replaceText(NumberText(m_max));
            if (!self) {
                return;
            }
        }
        if (LeadingNumber(m_editor->text()) < m_min) {
            replaceText(NumberText(m_min));
            if (!self) {
                return;
            }
        }
    }
    emit Change();
}

void MyTextBox::replaceText(const QString& text) {
    QPointer<MyTextBox> self(this);
    m_ownReplacement = true;
    m_editor->setText(text); // nested change handling for the replaced text
    if (self) {
        m_ownReplacement = false; // an unchanged text raised nothing to consume the mark
    }
}

void MyTextBox::onMouseWheel(int wParam, int /*lParam*/) {
    if (!stepsByWheel()) {
        return;
    }
    // One step per notification, whatever the distance.
    const std::optional<double> next = WheelStep(LeadingNumber(m_editor->text()), m_step, wParam);
    if (next) {
        m_editor->setText(NumberText(*next));
    }
}

bool MyTextBox::stepsByWheel() const {
    // isEnabled: a box on a disabled form is as disabled as one whose Enabled is false.
    return IsNumberStyle(m_textStyle) && m_editor->isEnabled() && !m_editor->isReadOnly();
}

// --- clipboard ---

void MyTextBox::PreparePaste() {
    if (!FiltersPaste(m_textStyle)) {
        return;
    }
    if (!m_savedClipboard) {
        const std::optional<QString> clipboard = m_host.clipboardText();
        if (!clipboard) {
            return;
        }
        m_savedClipboard = *clipboard;
    }
    const std::optional<QString> prepared =
        FilteredPasteText(m_textStyle, m_editor->text(), *m_savedClipboard);
    if (prepared) {
        m_host.setClipboardText(*prepared);
    } else {
        m_host.clearClipboard();
    }
}

void MyTextBox::RestoreClipboard() {
    if (m_savedClipboard) {
        m_host.setClipboardText(*std::exchange(m_savedClipboard, std::nullopt));
    }
}

void MyTextBox::hostCopy() {
    // A masked text is never copied out.
    if (m_editor->echoMode() != QLineEdit::Normal || !m_editor->hasSelectedText()) {
        return;
    }
    m_host.setClipboardText(m_editor->selectedText());
}

void MyTextBox::hostCut() {
    if (m_editor->echoMode() != QLineEdit::Normal || !m_editor->hasSelectedText()) {
        return;
    }
    m_host.setClipboardText(m_editor->selectedText());
    if (!m_editor->isReadOnly()) {
        m_editor->del();
    }
}

void MyTextBox::hostPaste() {
    if (m_editor->isReadOnly()) {
        return;
    }
    const std::optional<QString> clipboard = m_host.clipboardText();
    if (!clipboard) {
        return;
    }
    const QString text =
        PastableText(*clipboard, m_maxLength, static_cast<int>(m_editor->text().size()),
                     m_editor->selectionLength());
    if (text.isEmpty() && !m_editor->hasSelectedText()) {
        return;
    }
    m_editor->insert(text);
}

QString MyTextBox::pastedText(const QString& source) const {
    if (m_editor->isReadOnly()) {
        return QString();
    }
    const std::optional<QString> filtered =
        FilteredPasteText(m_textStyle, m_editor->text(), source);
    if (!filtered) {
        return QString();
    }
    return PastableText(*filtered, m_maxLength, static_cast<int>(m_editor->text().size()), 0);
}

void MyTextBox::pasteSelection() {
    const std::optional<QString> selection = m_host.selectionText();
    if (!selection) {
        return;
    }
    const QString text = pastedText(*selection);
    if (text.isEmpty()) {
        return;
    }
    m_editor->deselect(); // at the caret the press put under the pointer
    m_editor->insert(text);
}

// --- drag and drop ---

void MyTextBox::editorDragMove(QDragMoveEvent& event) {
    // Only a drop that would insert something is offered.
    if (pastedText(DraggedText(event)).isEmpty()) {
        event.ignore();
        return;
    }
    m_editor->defaultDragMove(&event); // shows the caret where the text would go
    AcceptAsCopy(event);
}

void MyTextBox::editorDrop(QDropEvent& event) {
    const QString text = pastedText(DraggedText(event));
    if (text.isEmpty()) {
        event.ignore();
        return;
    }
    // The editor's own drop, at the pointer, of the filtered text alone.
    QMimeData filtered;
    filtered.setText(text);
    QDropEvent filteredDrop(event.position(), event.possibleActions(), &filtered, event.buttons(),
                            event.modifiers(), event.type());
    m_editor->defaultDrop(&filteredDrop);
    AcceptAsCopy(event);
}

// --- mouse ---

void MyTextBox::editorMousePress(QMouseEvent& event) {
    if (event.button() == Qt::RightButton) {
        PreparePaste(); // before the context menu that this press may open
    } else if (event.button() == Qt::LeftButton) {
        m_leftPressed = true;
    }
    m_editor->defaultMousePress(&event);
}

void MyTextBox::editorMouseRelease(QMouseEvent& event) {
    const bool click = event.button() == Qt::LeftButton && m_leftPressed &&
                       m_editor->rect().contains(event.position().toPoint());
    if (event.button() == Qt::LeftButton) {
        m_leftPressed = false;
    }
    if (event.button() == Qt::MiddleButton) {
        // The editor would paste the platform's selection unfiltered.
        event.accept();
        pasteSelection();
    } else {
        m_editor->defaultMouseRelease(&event);
    }
    if (event.button() == Qt::RightButton) {
        // Where the menu opens on release it opens right after this handler: leave the restore
        // to the menu's end in that case.
        QTimer::singleShot(0, this, [this] {
            if (!m_menuOpen) {
                RestoreClipboard();
            }
        });
    }
    if (click) {
        emit Click();
    }
}

void MyTextBox::editorDoubleClick(QMouseEvent& event) {
    m_editor->defaultDoubleClick(&event);
    if (event.button() == Qt::LeftButton) {
        emit DblClick();
    }
}

void MyTextBox::editorContextMenu(QContextMenuEvent& event) {
    // A menu opened from the keyboard had no right press to prepare the paste.
    PreparePaste();
    QPointer<MyTextBox> self(this);
    QPointer<QMenu> menu = standardMenu();
    m_menuOpen = true;
    menu->exec(event.globalPos());
    delete menu.data();
    if (!self) {
        return;
    }
    m_menuOpen = false;
    RestoreClipboard();
}

QMenu* MyTextBox::standardMenu() {
    // The editor's usual menu, but on the host's clipboard: Qt's own would paste from the
    // system clipboard whatever the box prepared.
    auto* menu = new QMenu(m_editor);
    const bool readOnly = m_editor->isReadOnly();
    const bool masked = m_editor->echoMode() != QLineEdit::Normal;
    const bool selected = m_editor->hasSelectedText();
    const std::optional<QString> clipboard = m_host.clipboardText();
    const auto add = [&](const char* name, const char* text, QKeySequence::StandardKey key,
                         bool enabled, auto&& operation) {
        QString caption = QCoreApplication::translate("QLineEdit", text);
        const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
        if (!shortcut.isEmpty()) {
            caption += QLatin1Char('\t') + shortcut;
        }
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, operation);
    };
    add("edit-undo", "&Undo", QKeySequence::Undo, !readOnly && m_editor->isUndoAvailable(),
        [this] { m_editor->undo(); });
    add("edit-redo", "&Redo", QKeySequence::Redo, !readOnly && m_editor->isRedoAvailable(),
        [this] { m_editor->redo(); });
    menu->addSeparator();
    add("edit-cut", "Cu&t", QKeySequence::Cut, !readOnly && selected && !masked,
        [this] { hostCut(); });
    add("edit-copy", "&Copy", QKeySequence::Copy, selected && !masked, [this] { hostCopy(); });
    add("edit-paste", "&Paste", QKeySequence::Paste,
        !readOnly && clipboard && !clipboard->isEmpty(), [this] { hostPaste(); });
    add("edit-delete", "Delete", QKeySequence::UnknownKey, !readOnly && selected,
        [this] { m_editor->del(); });
    menu->addSeparator();
    add("select-all", "Select All", QKeySequence::SelectAll,
        !m_editor->text().isEmpty() && m_editor->selectedText() != m_editor->text(),
        [this] { m_editor->selectAll(); });
    return menu;
}

// --- focus ---

void MyTextBox::editorFocusIn(QFocusEvent& event) {
    const int cursor = m_editor->cursorPosition();
    const int selectionStart = m_editor->selectionStart();
    const int selectionLength = m_editor->selectionLength();
    m_editor->defaultFocusIn(&event);
    // Coming back from a popup (the context menu) or to a reactivated window is no new focus.
    const Qt::FocusReason reason = event.reason();
    if (reason == Qt::PopupFocusReason || (reason == Qt::ActiveWindowFocusReason && m_focusShown)) {
        return;
    }
    if (!m_autoSelAll) {
        // Qt selects everything on a tab into the editor; only AutoSelAll asks for that here.
        if (selectionLength > 0) {
            if (cursor == selectionStart) {
                m_editor->setSelection(selectionStart + selectionLength, -selectionLength);
            } else {
                m_editor->setSelection(selectionStart, selectionLength);
            }
        } else {
            m_editor->setCursorPosition(cursor);
        }
    }
    m_focusShown = true;
    DrawBorder(m_focusBorderColor);
    if (m_autoSelAll) {
        m_editor->setSelection(0, static_cast<int>(m_editor->text().size()));
    }
}

void MyTextBox::editorFocusOut(QFocusEvent& event) {
    m_editor->defaultFocusOut(&event);
    const Qt::FocusReason reason = event.reason();
    // A key release that would end a paste goes elsewhere now.
    if (reason != Qt::PopupFocusReason && !m_menuOpen) {
        RestoreClipboard();
    }
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) {
        return;
    }
    m_focusShown = false;
    DrawBorder(m_borderColor);
}

// --- surface ---

void MyTextBox::arrangeEditor() {
    const TextBoxLayout layout = ArrangeEditor(
        QSize(static_cast<int>(PixelsToTwips(width())), static_cast<int>(PixelsToTwips(height()))));
    const QSize widget(static_cast<int>(TwipsToPixels(layout.widget.width())),
                       static_cast<int>(TwipsToPixels(layout.widget.height())));
    if (widget != size()) {
        resize(widget);
    }
    const QRect& e = layout.editor;
    m_editor->setGeometry(
        static_cast<int>(TwipsToPixels(e.x())), static_cast<int>(TwipsToPixels(e.y())),
        static_cast<int>(TwipsToPixels(e.width())), static_cast<int>(TwipsToPixels(e.height())));
}

void MyTextBox::Redraw() {
    m_shownBack = m_backColor;
    m_shownBorder = m_borderColor;
    m_editorBackColor = m_backColor;
    applyEditorColours();
    update();
}

void MyTextBox::DrawBorder(ColourValue colour) {
    m_shownBorder = colour;
    update();
}

void MyTextBox::applyEditorColours() {
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Base, ColourFromValue(m_editorBackColor));
    // A disabled editor keeps the style's grey text.
    const QColor text = ColourFromValue(m_editorForeColor);
    palette.setColor(QPalette::Active, QPalette::Text, text);
    palette.setColor(QPalette::Inactive, QPalette::Text, text);
    m_editor->setPalette(palette);
}

void MyTextBox::applyAlignment() {
    const Qt::Alignment horizontal = m_alignment == 1   ? Qt::AlignRight
                                     : m_alignment == 2 ? Qt::AlignHCenter
                                                        : Qt::AlignLeft;
    m_editor->setAlignment(horizontal | Qt::AlignVCenter);
}

void MyTextBox::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), ColourFromValue(m_shownBack));
    // The outermost ring of pixels: (0, 0) to (width − 15, height − 15) twips.
    painter.setPen(QPen(ColourFromValue(m_shownBorder), 0));
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

void MyTextBox::resizeEvent(QResizeEvent* /*event*/) {
    arrangeEditor();
    Redraw();
}

void MyTextBox::showEvent(QShowEvent* /*event*/) { Redraw(); }

void MyTextBox::wheelEvent(QWheelEvent* event) {
    // Stepped through the subclassing object already; the container must not scroll as well.
    if (m_mes && stepsByWheel()) {
        event->accept();
    } else {
        event->ignore();
    }
}
