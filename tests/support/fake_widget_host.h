#pragma once

#include "widget_host.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <utility>

// A host timer that ticks only when a test says so.
class ManualTimer : public HostTimer {
    Q_OBJECT
  public:
    using HostTimer::HostTimer;

    int interval() const override { return m_interval; }
    void setInterval(int milliseconds) override { m_interval = milliseconds; }
    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override;

    // One tick, as the platform would give it: only while enabled with a nonzero interval.
    // Returns whether it ticked.
    bool fire();
    // Ticks as often as `milliseconds` of running time would make it tick.
    int advance(int milliseconds);

    int startCount() const { return m_startCount; } // times it went from stopped to running

  private:
    int m_interval = 0;
    bool m_enabled = false;
    int m_startCount = 0;
    int m_elapsed = 0;
};

// A host for tests: a cursor the test places, a clipboard in memory, a beep counter, manual
// timers, recorded tab moves, focus rectangles and failure reports. Its windows and property
// store are the real ones.
class FakeWidgetHost : public WidgetHost {
    Q_OBJECT
  public:
    struct FocusRect {
        int left, top, right, bottom;
    };
    struct Warning {
        QString title;
        QString text;
    };

    using WidgetHost::WidgetHost;

    void beep() override { ++m_beeps; }
    std::optional<QString> clipboardText() const override { return m_clipboard; }
    void setClipboardText(const QString& text) override { m_clipboard = text; }
    void clearClipboard() override { m_clipboard.reset(); }
    std::optional<QString> selectionText() const override { return m_selection; }
    void sendTab(QWidget* from) override { m_tabs.append(from); }
    QPoint cursorPos() const override { return m_cursor; }
    HostTimer* createTimer(QObject* owner) override;
    void drawFocusRect(QPainter& painter, int left, int top, int right, int bottom) override;
    QFont ambientFont() const override { return m_font; }
    void logError(const QString& text) override { m_log.append(text); }
    void showWarning(const QString& title, const QString& text) override {
        m_warnings.append({title, text});
    }

    // Test controls and records.
    void setCursorPos(QPoint screen) { m_cursor = screen; }
    // Places the cursor at `client` inside `widget` (mapped to the screen).
    void setCursorOver(const QWidget* widget, QPoint client);
    void setAmbientFont(const QFont& font) { m_font = font; }
    void setSelectionText(std::optional<QString> text) { m_selection = std::move(text); }
    int beeps() const { return m_beeps; }
    const QList<QPointer<QWidget>>& tabs() const { return m_tabs; }
    const QList<QPointer<ManualTimer>>& timers() const { return m_timers; }
    const QList<FocusRect>& focusRects() const { return m_focusRects; }
    const QStringList& log() const { return m_log; }
    const QList<Warning>& warnings() const { return m_warnings; }
    void clearRecords();

  private:
    int m_beeps = 0;
    std::optional<QString> m_clipboard;
    std::optional<QString> m_selection;
    QPoint m_cursor;
    QFont m_font{QStringLiteral("Sans Serif"), 9};
    QList<QPointer<QWidget>> m_tabs;
    QList<QPointer<ManualTimer>> m_timers;
    QList<FocusRect> m_focusRects;
    QStringList m_log;
    QList<Warning> m_warnings;
};
