/*
 * Provides fake dialogs that record every filter and message and return preset answers. It also
 * provides a clock that advances by a fixed step on each reading. Harness builds the real window
 * and controller on top of these fakes, connects them and shows the window.
 */
#include "window_harness.h"

#include <optional>

QString FakeDialogs::OpenFileName(QWidget*, const QString& filter) {
    openFilters.append(filter);
    return openAnswer;
}

QString FakeDialogs::SaveFileName(QWidget*, const QString& filter) {
    saveFilters.append(filter);
    return saveAnswer;
}

void FakeDialogs::ShowMessage(QWidget*, const QString& text, MessageKind kind) {
    messages.append({text, kind});
}

QStringList FakeDialogs::messageTexts() const {
    QStringList texts;
    for (const Message& message : messages) {
        texts.append(message.text);
    }
    return texts;
}

std::uint32_t FakeClock::TickCount() {
    // Returns the reading before advancing it: the first call gives 1000, the second 2234.
    const std::uint32_t reading = now;
    now += step;
    return reading;
}

Harness::Harness(const QString& layerFolder, std::uint64_t seed)
    : random(seed), layers(layerFolder), window(host, StoredForm()),
      controller(window, dialogs, clock, random, layers) {
    // The window is connected to the controller before it is shown.
    ConnectFrmFcm(window, controller);
    window.show();
}

PropertyStore Harness::StoredForm() {
    QString error;
    std::optional<PropertyStore> form = FrmFcm::StoredForm(&error);
    if (!form) {
        // qFatal aborts the whole test program, not just the current test.
        qFatal("stored form: %s", qPrintable(error));
    }
    return *form;
}
