#pragma once

#include "widget_host.h"

// The host on the real desktop: QApplication's clipboard, cursor and beep, QTimer, the
// application font, the "clustrova.application" logging category and QMessageBox.
class QtWidgetHost : public WidgetHost {
    Q_OBJECT
  public:
    using WidgetHost::WidgetHost;

    void beep() override;
    std::optional<QString> clipboardText() const override;
    void setClipboardText(const QString& text) override;
    void clearClipboard() override;
    std::optional<QString> selectionText() const override;
    void sendTab(QWidget* from) override;
    QPoint cursorPos() const override;
    HostTimer* createTimer(QObject* owner) override;
    QFont ambientFont() const override;
    void logError(const QString& text) override;
    void showWarning(const QString& title, const QString& text) override;
};
