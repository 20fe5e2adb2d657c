#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the messages Qt and its plug-ins log on this thread while it lives (the JPEG decoder's
// "Corrupt JPEG data: ..." warnings, libtiff's "LZWDecode: ..." errors, which the first capture
// routes into Qt's message handling, an image allocation that fails) instead of letting them
// reach standard error: the caller puts what it needs into its own one reason and drops the
// rest. Messages of other threads, and fatal ones, go on to the handler that was there when the
// first capture began.
class LibraryMessageCapture {
  public:
    LibraryMessageCapture();
    ~LibraryMessageCapture();
    LibraryMessageCapture(const LibraryMessageCapture&) = delete;
    LibraryMessageCapture& operator=(const LibraryMessageCapture&) = delete;

    const QStringList& Messages() const { return m_messages; } // oldest first

  private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    LibraryMessageCapture* m_outer = nullptr; // the capture this one interrupts, if any
    QStringList m_messages;
};
