#pragma once

#include <QByteArray>

#include <cstdio>

// Standard error (descriptor 2) goes to a file of its own while this lives, so a test sees what
// libraries print there behind Qt's back (libpng's and libtiff's default handlers do).
class StandardErrorCapture {
  public:
    StandardErrorCapture();
    ~StandardErrorCapture();
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    QByteArray Text() const; // everything written so far

  private:
    std::FILE* m_file = nullptr;
    int m_saved = -1;
};
