#pragma once

#include <QLineEdit>

#include <memory>

class QProxyStyle;

// The text box's inset single-line editor. It decides nothing itself: its key, mouse, focus and
// context-menu events go to its owner, which may fall back on the editor's own handling through
// the default* calls.
class TextBoxEditor : public QLineEdit {
    Q_OBJECT
  public:
    class Owner {
      public:
        virtual void editorKeyPress(QKeyEvent& event) = 0;
        virtual void editorKeyRelease(QKeyEvent& event) = 0;
        virtual void editorInputMethod(QInputMethodEvent& event) = 0;
        virtual void editorMousePress(QMouseEvent& event) = 0;
        virtual void editorMouseRelease(QMouseEvent& event) = 0;
        virtual void editorDoubleClick(QMouseEvent& event) = 0;
        virtual void editorContextMenu(QContextMenuEvent& event) = 0;
        // A drag entering the editor counts as a move over it.
        virtual void editorDragMove(QDragMoveEvent& event) = 0;
        virtual void editorDrop(QDropEvent& event) = 0;
        virtual void editorFocusIn(QFocusEvent& event) = 0;
        virtual void editorFocusOut(QFocusEvent& event) = 0;

      protected:
        ~Owner() = default;
    };

    TextBoxEditor(Owner& owner, QWidget* parent);
    ~TextBoxEditor() override;

    // The owner is going away: events that still arrive (the focus leaving while the editor is
    // destroyed) are no longer passed to it.
    void releaseOwner() { m_owner = nullptr; }

    // The character shown for each typed one while masking; a null character shows the text.
    void setPasswordCharacter(QChar character);
    QChar passwordCharacter() const { return m_passwordCharacter; }

    void defaultKeyPress(QKeyEvent* event) { QLineEdit::keyPressEvent(event); }
    void defaultKeyRelease(QKeyEvent* event) { QLineEdit::keyReleaseEvent(event); }
    void defaultInputMethod(QInputMethodEvent* event) { QLineEdit::inputMethodEvent(event); }
    void defaultMousePress(QMouseEvent* event) { QLineEdit::mousePressEvent(event); }
    void defaultMouseRelease(QMouseEvent* event) { QLineEdit::mouseReleaseEvent(event); }
    void defaultDoubleClick(QMouseEvent* event) { QLineEdit::mouseDoubleClickEvent(event); }
    void defaultFocusIn(QFocusEvent* event) { QLineEdit::focusInEvent(event); }
    void defaultFocusOut(QFocusEvent* event) { QLineEdit::focusOutEvent(event); }
    void defaultDragMove(QDragMoveEvent* event) { QLineEdit::dragMoveEvent(event); }
    void defaultDrop(QDropEvent* event) { QLineEdit::dropEvent(event); }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    Owner* m_owner; // null once released: the editor then handles everything itself
    QChar m_passwordCharacter;
    std::unique_ptr<QProxyStyle> m_maskStyle; // supplies the mask character; set while masking
};
