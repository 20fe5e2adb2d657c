/*
 * Implements a timer that advances only on simulated milliseconds, and the fake host's few
 * non-inline records. ManualTimer counts elapsed time within the current interval and emits tick
 * on each full interval, or on demand through fire. The host creates these timers, keeps them so
 * tests can reach them, and records focus rectangles before drawing them through the base class.
 */
#include "fake_widget_host.h"

#include <QWidget>

#include <algorithm>

void ManualTimer::setEnabled(bool enabled) {
    // Only a change from stopped to running counts as a start and resets the elapsed time;
    // enabling a timer that is already running keeps its progress.
    if (enabled && !m_enabled) {
        ++m_startCount;
        m_elapsed = 0;
    }
    m_enabled = enabled;
}

bool ManualTimer::fire() {
    if (!m_enabled || m_interval <= 0) {
        return false;
    }
    emit tick();
    return true;
}

int ManualTimer::advance(int milliseconds) {
    int ticks = 0;
    // Enabled and interval are checked again after every tick, because the tick handler may stop
    // the timer or change its interval.
    for (int left = milliseconds; left > 0 && m_enabled && m_interval > 0;) {
        if (m_elapsed >= m_interval) {
            m_elapsed = 0; // the interval shrank below the time already run
        }
        // For example, with interval 50 and elapsed 20, advance(100) takes a step of 30 (tick),
        // then 50 (tick), then 20, leaving elapsed at 20 and returning 2.
        const int step = std::min(left, m_interval - m_elapsed);
        m_elapsed += step;
        left -= step;
        if (m_elapsed == m_interval) {
            m_elapsed = 0;
            ++ticks;
            emit tick(); // a handler may stop the timer or change its interval
        }
    }
    return ticks;
}

HostTimer* FakeWidgetHost::createTimer(QObject* owner) {
    auto* timer = new ManualTimer(owner);
    m_timers.append(timer);
    return timer;
}

void FakeWidgetHost::drawFocusRect(QPainter& painter, int left, int top, int right, int bottom) {
    m_focusRects.append({left, top, right, bottom});
    // The rectangle is recorded and still painted, so grabbed images show it.
    WidgetHost::drawFocusRect(painter, left, top, right, bottom);
}

void FakeWidgetHost::setCursorOver(const QWidget* widget, QPoint client) {
    m_cursor = widget->mapToGlobal(client);
}

// Clears only the records; the cursor, clipboard, selection, font and timers stay as they are.
void FakeWidgetHost::clearRecords() {
    m_beeps = 0;
    m_tabs.clear();
    m_focusRects.clear();
    m_log.clear();
    m_warnings.clear();
}
