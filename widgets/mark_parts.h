#pragma once

#include <QList>
#include <QPixmap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

#include "host_colours.h"

class PropertyBag;
class QFocusEvent;
class QLabel;
class QMouseEvent;

// The prepared pictures of a mark strip: frame n is the 13 x 13 square at x = 13 n. Empty when
// the picture is missing or has another size.
QList<QPixmap> LoadMarkStrip(const QString& path, int frames);

// The `Mark` part: shows one prepared picture of its strip, exactly as prepared in every
// enabled state (a disabled look is a picture of its own, not a greyed one), over its own
// background colour where the picture is transparent.
class MarkPart : public QWidget {
    Q_OBJECT
  public:
    MarkPart(QList<QPixmap> frames, QWidget* parent);

    // Shows strip entry `index`; an index outside the strip leaves the picture as it is.
    void showFrame(int index);
    int frame() const { return m_frame; } // -1 before the first picture
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QList<QPixmap> m_frames;
    int m_frame = -1;
};

// A mouse event as the widgets raise it: button 1 left, 2 right, 4 middle; shift state;
// position relative to the part that received it, in twips.
struct MouseArgs {
    int button = 0;
    int shift = 0;
    float x = 0;
    float y = 0;
};
MouseArgs MouseArgsOf(const QMouseEvent& event);

// The caption label `lbl`: no background of its own, sized to its text.
QLabel* MakeCaptionLabel(QWidget* parent);

// Colours of a part: the text, or the background filled behind everything (all colour groups,
// so a disabled part keeps the colour it is given).
void SetTextColour(QWidget& part, ColourValue colour);
void SetBackground(QWidget& part, ColourValue colour);

// True for a focus change that only a popup menu causes: the platform's menus take no focus, so
// the focus look ignores it. Switching windows does count, as the platform reports it too.
bool IgnoredFocusChange(const QFocusEvent& event);

// Mouse and key input. Qt gives it to a disabled part's event filters; the widgets drop it there.
bool IsInputEvent(const QEvent& event);

// Places `mark` (195 x 195 twips at the left) and `lbl` (at 240 twips) each centred vertically
// in `widget`, after sizing `lbl` to its text. The widget's own size is left alone.
void LayOutMarkAndCaption(const QWidget& widget, QWidget& mark, QLabel& lbl);

// One stored key: the property of that name is read with `readDefault` and written with
// `writeDefault` (a value equal to it may be left out of the store).
struct StoredProperty {
    QString key;
    QVariant readDefault;
    QVariant writeDefault;
};

// Loads the keys in the table's order, each through the widget's property of the same name,
// converted to the property's type; a stored value that does not convert counts as absent.
// `direct` takes the value of a key whose property the program cannot write.
void ReadStoredProperties(
    QObject& widget, PropertyBag& bag, const QList<StoredProperty>& table,
    const std::function<void(const QString& key, const QVariant& value)>& direct = {});
// Saves the keys in the table's order from the widget's properties of the same names.
void WriteStoredProperties(const QObject& widget, PropertyBag& bag,
                           const QList<StoredProperty>& table);
