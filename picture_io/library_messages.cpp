#include "library_messages.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {

thread_local LibraryMessageCapture* t_capture = nullptr;
std::atomic<QtMessageHandler> g_next{nullptr};

} // namespace

void LibraryMessageCapture::Handle(QtMsgType type, const QMessageLogContext& context,
                                   const QString& message) {
    if (t_capture != nullptr && type != QtFatalMsg) {
        t_capture->m_messages.append(message);
        return;
    }
    QtMessageHandler next = g_next.load();
    while (next == nullptr) { // another thread logged in the moment this handler went in
        std::this_thread::yield();
        next = g_next.load();
    }
    next(type, context, message);
}

LibraryMessageCapture::LibraryMessageCapture() : m_outer(t_capture) {
    static std::once_flag installed;
    std::call_once(installed, [] { g_next.store(qInstallMessageHandler(Handle)); });
    t_capture = this;
}

LibraryMessageCapture::~LibraryMessageCapture() { t_capture = m_outer; }
