#pragma once

#include "host_colours.h"
#include "property_store.h"
#include "text_box_editor.h"
#include "text_box_rules.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QMenu;
class WidgetHost;
class cSubclass;

// The single-line entry field of the form: an inset editor ("VbTextBox") in a flat one-pixel
// border that follows the focus, with an input style (TextStyle) that changes the case of
// typed letters or restricts typing to a decimal or whole number, a Min/Max range enforced on
// every change of the text, wheel stepping of a number box by Step (through a cSubclass watching
// the box), a paste filtered by the style with the user's clipboard put back afterwards, Enter
// moving the focus on, and its settings kept in the form's property store. Text reaches the
// editor only through the key filter (typing with any modifier, input methods) or the paste
// filter (Ctrl+V, Shift+Insert, the context menu, a middle click, a drop). Geometry rules are
// in twips, 15 to the pixel.
class MyTextBox : public QWidget, public PersistentControl, private TextBoxEditor::Owner {
    Q_OBJECT
    Q_PROPERTY(double Min READ Min WRITE setMin)
    Q_PROPERTY(double Step READ Step WRITE setStep)
    Q_PROPERTY(double Max READ Max WRITE setMax)
    // 0 left, 1 right, 2 centred.
    Q_PROPERTY(int Alignment READ Alignment WRITE setAlignment)
    Q_PROPERTY(uint BorderColor READ BorderColor WRITE setBorderColor)
    Q_PROPERTY(uint BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(uint ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(uint FocusBorderColor READ FocusBorderColor WRITE setFocusBorderColor)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    Q_PROPERTY(bool AutoSelAll READ AutoSelAll WRITE setAutoSelAll)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE setMaxLength)
    Q_PROPERTY(int SelStart READ SelStart WRITE setSelStart)
    Q_PROPERTY(QString SelText READ SelText WRITE setSelText)
    Q_PROPERTY(int SelLength READ SelLength WRITE setSelLength)
    Q_PROPERTY(QFont Font READ Font WRITE setFont)
    Q_PROPERTY(QString PasswordChar READ PasswordChar WRITE setPasswordChar)
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(QString ToolTipText READ ToolTipText WRITE setToolTipText)
    Q_PROPERTY(bool Locked READ Locked WRITE setLocked)
    Q_PROPERTY(int TextStyle READ TextStyle WRITE setTextStyle)

  public:
    // Creation values: TextStyle 0, range ±kCreationBound, Step 1, the default colours. The
    // subclassing object (and with it wheel stepping) comes with the first load of stored
    // properties.
    explicit MyTextBox(WidgetHost& host, QWidget* parent = nullptr);
    ~MyTextBox() override;

    // Every writer does its steps and then reports the change to the host under the key in
    // the comment (Enabled: before its border is drawn). Changing Min, Max, Step or TextStyle
    // leaves the current text alone; the next change of the text is checked.
    double Min() const { return m_min; }
    void setMin(double value); // "Min"
    double Step() const { return m_step; }
    void setStep(double value); // "Step"
    double Max() const { return m_max; }
    void setMax(double value); // "Max"
    int Alignment() const { return m_alignment; }
    void setAlignment(int value); // "Alignment"
    ColourValue BorderColor() const { return m_borderColor; }
    void setBorderColor(ColourValue value); // "BorderColor"; redraws
    ColourValue BackColor() const { return m_backColor; }
    void setBackColor(ColourValue value); // "BackColor"; redraws
    ColourValue ForeColor() const { return m_editorForeColor; }
    void setForeColor(ColourValue value); // "ForeColor"
    ColourValue FocusBorderColor() const { return m_focusBorderColor; }
    // "BorderColorOver"; shows at the next focus change only.
    void setFocusBorderColor(ColourValue value);
    // The editor's own state; the box's surface stays enabled (a disabled editor does not step).
    bool Enabled() const;
    // "Enabled"; then the border in RGB(127,157,185) when true, RGB(191,167,128) when false.
    // Hides QWidget::setEnabled on purpose: only the editor is disabled.
    void setEnabled(bool value);
    bool AutoSelAll() const { return m_autoSelAll; }
    void setAutoSelAll(bool value); // "AutoSelAll"
    int MaxLength() const { return m_maxLength; }
    void setMaxLength(int value); // "MaxLength"; 0 or less = no limit
    int SelStart() const;
    void setSelStart(int value); // "SelStart"; caret there, nothing selected
    QString SelText() const;
    void setSelText(const QString& value); // "SelText"; replaces the selection
    int SelLength() const;
    void setSelLength(int value); // "SelLength"; from SelStart
    QFont Font() const;
    void setFont(const QFont& value); // "Font"; the editor's font
    QString PasswordChar() const { return m_passwordChar; }
    void setPasswordChar(const QString& value); // "PasswordChar"; its first character masks
    QString Text() const;
    void setText(const QString& value); // "Text"; clamped first in the number styles
    QString ToolTipText() const;
    void setToolTipText(const QString& value); // "ToolTipText"
    bool Locked() const;
    void setLocked(bool value); // "Locked"; read-only editing
    int TextStyle() const { return m_textStyle; }
    void setTextStyle(int value); // "TextStyle"

    // Stored properties: 21 keys written, 20 read ("Value" is written only), "BackColor" twice
    // (the editor's, then the box's own). Loading attaches the subclassing object first, puts
    // the stored text in unclamped and leaves AutoSelAll false. A newly placed box loads every
    // default.
    void InitProperties() override;
    void ReadProperties(PropertyBag& bag) override;
    void WriteProperties(PropertyBag& bag) override;

    // The inset editor and the subclassing object (nullptr until the first load).
    TextBoxEditor* editor() const { return m_editor; }
    cSubclass* subclass() const { return m_mes.get(); }
    // The colour of the border as last drawn.
    ColourValue shownBorderColor() const { return m_shownBorder; }

  signals:
    // After every change of the editor's text, once the number styles have clamped it. A
    // replacement by a bound raises it for the replaced text first, then once more.
    void Change();
    void Click();    // the editor clicked with the left button
    void DblClick(); // the editor double-clicked with the left button
    // Each character typed into the editor, before the box filters it; a handler connected
    // directly may change or zero the code.
    void KeyPress(qint16& KeyAscii);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void editorKeyPress(QKeyEvent& event) override;
    void editorKeyRelease(QKeyEvent& event) override;
    void editorInputMethod(QInputMethodEvent& event) override;
    void editorMousePress(QMouseEvent& event) override;
    void editorMouseRelease(QMouseEvent& event) override;
    void editorDoubleClick(QMouseEvent& event) override;
    void editorContextMenu(QContextMenuEvent& event) override;
    void editorDragMove(QDragMoveEvent& event) override;
    void editorDrop(QDropEvent& event) override;
    void editorFocusIn(QFocusEvent& event) override;
    void editorFocusOut(QFocusEvent& event) override;

    // Raises KeyPress for each code (a handler may change or cancel it) and then applies the
    // style and length rules (FilterKey); returns the codes the editor gets, or nullopt when
    // the box was destroyed by a handler.
    std::optional<QList<int>> filterCodes(const QList<int>& codes);
    // What the editor does with a code it receives from the filter; `original` is the key's
    // own event when the code is the one the key typed.
    void applyCode(int code, QKeyEvent* original);
    void editorTextChanged();
    void replaceText(const QString& text);
    void onMouseWheel(int wParam, int lParam);
    // Only a number box the user may edit steps: not a locked or disabled one, and not one of
    // the text styles, whose text a stray wheel turn would replace by a number.
    bool stepsByWheel() const;

    QMenu* standardMenu();
    void PreparePaste();
    void RestoreClipboard();
    void hostCopy();
    void hostCut();
    void hostPaste();
    // What a paste of `source` that does not go through the clipboard (a middle click, a drop)
    // inserts with nothing selected: the paste filter's text for the style, up to its first
    // line break and within the length limit. Empty when it inserts nothing.
    QString pastedText(const QString& source) const;
    void pasteSelection(); // the platform's middle-click paste

    void arrangeEditor();
    void Redraw();
    void DrawBorder(ColourValue colour);
    void applyEditorColours();
    void applyAlignment();

    WidgetHost& m_host;
    TextBoxEditor* m_editor = nullptr; // VbTextBox
    std::unique_ptr<cSubclass> m_mes;  // Mes

    int m_textStyle = kAnyText;
    ColourValue m_borderColor = kDefaultBorderColor;
    ColourValue m_focusBorderColor = kDefaultFocusBorderColor;
    ColourValue m_backColor = kDefaultBackColor;
    bool m_autoSelAll = false;
    double m_min = -kCreationBound;
    double m_max = kCreationBound;
    double m_step = 1;
    // The user's clipboard text while a filtered paste is pending; a second paste before the
    // restore filters this text again instead of saving the filtered one over it.
    std::optional<QString> m_savedClipboard;

    // Editor state a QLineEdit cannot hold as the box stores it.
    int m_alignment = 0;
    ColourValue m_editorBackColor = kSystemWindowBackground;
    ColourValue m_editorForeColor = kSystemWindowText;
    int m_maxLength = 0;
    QString m_passwordChar;

    // What the surface shows: it keeps the last drawing until the next one.
    ColourValue m_shownBack = kDefaultBackColor;
    ColourValue m_shownBorder = kDefaultBorderColor;

    QString m_lastText;            // the text the last Change was raised for
    bool m_loading = false;        // stored text goes in unclamped
    bool m_ownReplacement = false; // the next text change is a bound put in by the clamping
    bool m_menuOpen = false;       // the editor's context menu is showing
    bool m_focusShown = false;     // the editor holds the focus as far as the border knows
    bool m_leftPressed = false;    // a left press in the editor awaits its release (Click)
};
