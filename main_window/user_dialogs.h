#pragma once

#include <QString>

#include <memory>

class QFileDialog;
class QWidget;

// The window's modal dialogs behind one seam, so tests answer them without a modal loop.
class UserDialogs {
  public:
    enum class MessageKind { Notice, Failure };

    virtual ~UserDialogs() = default;
    // The file chosen to open, or an empty text when cancelled. `filter` is in the common
    // dialog's syntax ("Description|*.a;*.b|...").
    virtual QString OpenFileName(QWidget* parent, const QString& filter) = 0;
    // The file name to save under as typed or chosen, or an empty text when cancelled. The
    // dialog asks before it takes the name of a file that exists; a name it returns may be
    // replaced without another question.
    virtual QString SaveFileName(QWidget* parent, const QString& filter) = 0;
    // A message with an OK button, captioned "Clustrova".
    virtual void ShowMessage(QWidget* parent, const QString& text, MessageKind kind) = 0;
};

// The save dialog QtUserDialogs shows: Qt's, in save mode with `filter` (common dialog syntax).
// It gives the name the window saves under (".bmp" appended when the name does not end in it)
// and asks, with Qt's own question, before it accepts the name of a file that exists.
std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget* parent, const QString& filter);

// Qt's file dialogs and message box.
class QtUserDialogs final : public UserDialogs {
  public:
    QString OpenFileName(QWidget* parent, const QString& filter) override;
    QString SaveFileName(QWidget* parent, const QString& filter) override;
    void ShowMessage(QWidget* parent, const QString& text, MessageKind kind) override;
};
