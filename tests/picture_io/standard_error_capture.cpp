/*
 * Sends descriptor 2 into an anonymous temporary file while the object lives. The constructor
 * keeps a duplicate of the old descriptor, and the destructor restores it. Text rereads the file
 * with pread from offset 0, which leaves the shared write position alone.
 */
#include "standard_error_capture.h"

#include <unistd.h>

StandardErrorCapture::StandardErrorCapture() : m_file(std::tmpfile()) {
    // Flushing first sends text already buffered by stdio to the old destination, not into the
    // capture.
    std::fflush(stderr);
    m_saved = ::dup(2);
    if (m_file != nullptr) {
        ::dup2(::fileno(m_file), 2);
    }
}

StandardErrorCapture::~StandardErrorCapture() {
    std::fflush(stderr);
    if (m_saved >= 0) {
        ::dup2(m_saved, 2);
        ::close(m_saved);
    }
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
}

QByteArray StandardErrorCapture::Text() const {
    std::fflush(stderr);
    QByteArray text;
    if (m_file == nullptr) {
        return text;
    }
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(::fileno(m_file), buffer, sizeof buffer, at);
        if (got <= 0) {
            break;
        }
        text.append(buffer, got);
        at += got;
    }
    return text;
}
