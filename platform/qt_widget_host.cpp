/*
 * Backs the desktop host's services with QApplication's clipboard, cursor, beep, font and active
 * window, and supplies HostTimer on a QTimer. QtHostTimer keeps its interval and enabled flag
 * itself and restarts or stops its QTimer after either changes. sendTab queues a zero-delay call
 * that then moves the focus along the focus chain through NextTabStop.
 */
#include "qt_widget_host.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QWidget>

Q_LOGGING_CATEGORY(lcApplicationLog, "clustrova.application")

namespace {

class QtHostTimer : public HostTimer {
  public:
    // The QTimer is a member parented to this timer object, and each of its timeouts is re-emitted
    // as tick.
    explicit QtHostTimer(QObject* owner) : HostTimer(owner), m_timer(this) {
        connect(&m_timer, &QTimer::timeout, this, &HostTimer::tick);
    }
    int interval() const override { return m_interval; }
    void setInterval(int milliseconds) override {
        m_interval = milliseconds;
        apply();
    }
    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override {
        m_enabled = enabled;
        apply();
    }

  private:
    // A timer with interval 0 is enabled but silent; a change restarts the count.
    void apply() {
        // Example: setInterval(500) while disabled only records 500; setEnabled(true) then starts
        // a 500 ms QTimer; a later setInterval(0) stops it while isEnabled() still reports true.
        if (m_enabled && m_interval > 0) {
            m_timer.start(m_interval);
        } else {
            m_timer.stop();
        }
    }

    QTimer m_timer;
    int m_interval = 0;
    bool m_enabled = false;
};

// The next widget after `from` in the focus chain that a Tab would give the focus to.
QWidget* NextTabStop(QWidget* from) {
    // Walks the chain at most once around, stopping on a null link or on returning to `from`, so a
    // form with no other tab stop gives nullptr.
    for (QWidget* next = from->nextInFocusChain(); next != nullptr && next != from;
         next = next->nextInFocusChain()) {
        // Skips widgets that take only click focus, hidden or disabled ones, widgets of another
        // window and widgets that hand their focus to a proxy.
        if ((next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
            next->isVisibleTo(from->window()) && next->isEnabled() &&
            next->window() == from->window() && next->focusProxy() == nullptr) {
            return next;
        }
    }
    return nullptr;
}

} // namespace

void QtWidgetHost::beep() { QApplication::beep(); }

std::optional<QString> QtWidgetHost::clipboardText() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasText()) {
        return std::nullopt;
    }
    return data->text();
}

void QtWidgetHost::setClipboardText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

void QtWidgetHost::clearClipboard() { QGuiApplication::clipboard()->clear(); }

std::optional<QString> QtWidgetHost::selectionText() const {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection()) {
        return std::nullopt;
    }
    const QMimeData* data = clipboard->mimeData(QClipboard::Selection);
    if (data == nullptr || !data->hasText()) {
        return std::nullopt;
    }
    return data->text();
}

void QtWidgetHost::sendTab(QWidget* from) {
    // A keystroke goes through the input queue: it takes effect after the current handler.
    QTimer::singleShot(0, this, [from = QPointer<QWidget>(from)] {
        // The focus at run time wins over the requester; the QPointer turns `from` into null if
        // that widget was deleted before the queued call ran.
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr) {
            focus = from;
        }
        if (focus == nullptr) {
            return;
        }
        if (QWidget* next = NextTabStop(focus)) {
            next->setFocus(Qt::TabFocusReason);
        }
    });
}

QPoint QtWidgetHost::cursorPos() const { return QCursor::pos(); }

HostTimer* QtWidgetHost::createTimer(QObject* owner) { return new QtHostTimer(owner); }

QFont QtWidgetHost::ambientFont() const { return QApplication::font(); }

void QtWidgetHost::logError(const QString& text) { qCCritical(lcApplicationLog).noquote() << text; }

void QtWidgetHost::showWarning(const QString& title, const QString& text) {
    QMessageBox::warning(QApplication::activeWindow(), title, text);
}
