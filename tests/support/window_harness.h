#pragma once

// The main window as the user meets it, with the dialogs, the clock and the random source
// replaced: the real layout, widgets, controller and engine.

#include "fake_widget_host.h"
#include "file_layer_folder.h"
#include "frm_fcm.h"
#include "frm_fcm_controller.h"
#include "random_source.h"
#include "tick_clock.h"
#include "user_dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// Answers the file dialogs as told and records every dialog and message the window shows.
class FakeDialogs final : public UserDialogs {
  public:
    struct Message {
        QString text;
        MessageKind kind;
    };

    QString OpenFileName(QWidget*, const QString& filter) override;
    QString SaveFileName(QWidget*, const QString& filter) override;
    void ShowMessage(QWidget*, const QString& text, MessageKind kind) override;

    // The texts of the messages shown, in order.
    QStringList messageTexts() const;

    QString openAnswer; // empty: the user cancels
    QString saveAnswer;
    QStringList openFilters; // one entry for every open dialog shown
    QStringList saveFilters;
    QList<Message> messages;
};

// Each reading advances by `step`, so one run measures exactly `step` milliseconds.
class FakeClock final : public TickClock {
  public:
    std::uint32_t TickCount() override;

    std::uint32_t now = 1000;
    std::uint32_t step = 1234;
};

// The seed of a harness's random source unless a test names another.
inline constexpr std::uint64_t kHarnessSeed = 20240611;

// A whole window with its controller, shown, layer files going to `layerFolder`.
struct Harness {
    explicit Harness(const QString& layerFolder, std::uint64_t seed = kHarnessSeed);

    // The window's stored form; a form that does not load ends the test program.
    static PropertyStore StoredForm();

    FakeWidgetHost host;
    FakeDialogs dialogs;
    FakeClock clock;
    RandomSource random;
    FileLayerFolder layers;
    FrmFcm window;
    FrmFcmController controller;
};
