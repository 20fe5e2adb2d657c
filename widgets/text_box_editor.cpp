/*
 * Routes the line editor's input, focus and drag events to the owner while one is attached, and to
 * plain QLineEdit handling once releaseOwner has cleared it. The mask character comes from a proxy
 * style installed on the editor, because QLineEdit reads it from the style's password-character
 * hint. The editor keeps that style alive and installs a fresh one each time the character
 * changes. It switches the echo mode alongside.
 */
#include "text_box_editor.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QProxyStyle>

#include <limits>

namespace {

// The application's style with another mask character; Qt offers no property for it.
class MaskCharacterStyle : public QProxyStyle {
  public:
    explicit MaskCharacterStyle(QChar character) : m_character(character) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Only the password-character hint is changed; every other hint goes to the base style, so
        // the rest of the look stays the application's.
        if (hint == SH_LineEdit_PasswordCharacter) {
            // The hint is returned as an int, so the character travels as its UTF-16 code unit.
            return m_character.unicode();
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

  private:
    QChar m_character;
};

} // namespace

TextBoxEditor::TextBoxEditor(Owner& owner, QWidget* parent) : QLineEdit(parent), m_owner(&owner) {
    setObjectName(QStringLiteral("VbTextBox"));
    setFrame(false);
    // The limit is the box's own: it holds back typing and pastes but never a text set by code,
    // which Qt's limit would cut.
    setMaxLength(std::numeric_limits<int>::max());
}

TextBoxEditor::~TextBoxEditor() {
    if (m_maskStyle) {
        setStyle(nullptr); // the widget must not outlive its style
    }
}

void TextBoxEditor::setPasswordCharacter(QChar character) {
    m_passwordCharacter = character;
    if (character.isNull()) {
        setEchoMode(QLineEdit::Normal);
        if (m_maskStyle) {
            // Detaching comes before the reset, so the widget goes back to the application style
            // before the unique_ptr deletes the proxy it was drawing with.
            setStyle(nullptr);
            m_maskStyle.reset();
        }
        return;
    }
    // A new style is built for every character, because MaskCharacterStyle fixes its character
    // when it is constructed.
    auto style = std::make_unique<MaskCharacterStyle>(character);
    setStyle(style.get());
    m_maskStyle = std::move(style); // the old one goes only after the new one is in place
    // Password mode is switched on only once the new style is installed.
    setEchoMode(QLineEdit::Password);
}

// The owner receives the event by reference and decides whether to call defaultKeyPress; with no
// owner the editor behaves as a plain QLineEdit.
void TextBoxEditor::keyPressEvent(QKeyEvent* event) {
    if (m_owner != nullptr) {
        m_owner->editorKeyPress(*event);
    } else {
        defaultKeyPress(event);
    }
}

void TextBoxEditor::keyReleaseEvent(QKeyEvent* event) {
    if (m_owner != nullptr) {
        m_owner->editorKeyRelease(*event);
    } else {
        defaultKeyRelease(event);
    }
}

void TextBoxEditor::inputMethodEvent(QInputMethodEvent* event) {
    if (m_owner != nullptr) {
        m_owner->editorInputMethod(*event);
    } else {
        defaultInputMethod(event);
    }
}

void TextBoxEditor::mousePressEvent(QMouseEvent* event) {
    if (m_owner != nullptr) {
        m_owner->editorMousePress(*event);
    } else {
        defaultMousePress(event);
    }
}

void TextBoxEditor::mouseReleaseEvent(QMouseEvent* event) {
    if (m_owner != nullptr) {
        m_owner->editorMouseRelease(*event);
    } else {
        defaultMouseRelease(event);
    }
}

void TextBoxEditor::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_owner != nullptr) {
        m_owner->editorDoubleClick(*event);
    } else {
        defaultDoubleClick(event);
    }
}

// There is no default* call for the context menu, so with no owner the base class handler is
// called directly.
void TextBoxEditor::contextMenuEvent(QContextMenuEvent* event) {
    if (m_owner != nullptr) {
        m_owner->editorContextMenu(*event);
    } else {
        QLineEdit::contextMenuEvent(event);
    }
}

void TextBoxEditor::focusInEvent(QFocusEvent* event) {
    if (m_owner != nullptr) {
        m_owner->editorFocusIn(*event);
    } else {
        defaultFocusIn(event);
    }
}

void TextBoxEditor::focusOutEvent(QFocusEvent* event) {
    if (m_owner != nullptr) {
        m_owner->editorFocusOut(*event);
    } else {
        defaultFocusOut(event);
    }
}

// An entering drag can be passed as a move because QDragEnterEvent derives from QDragMoveEvent.
// With no owner, though, the base enter handler runs instead of defaultDragMove.
void TextBoxEditor::dragEnterEvent(QDragEnterEvent* event) {
    if (m_owner != nullptr) {
        m_owner->editorDragMove(*event);
    } else {
        QLineEdit::dragEnterEvent(event);
    }
}

void TextBoxEditor::dragMoveEvent(QDragMoveEvent* event) {
    if (m_owner != nullptr) {
        m_owner->editorDragMove(*event);
    } else {
        defaultDragMove(event);
    }
}

void TextBoxEditor::dropEvent(QDropEvent* event) {
    if (m_owner != nullptr) {
        m_owner->editorDrop(*event);
    } else {
        defaultDrop(event);
    }
}
