#include "library_messages.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

thread_local LibraryMessageCapture* t_capture = nullptr;
std::atomic<QtMessageHandler> g_next{nullptr};

// libtiff's message handler: the module (a function name, or null) and a printf format.
using TiffHandler = void (*)(const char* module, const char* format, va_list arguments);
using SetTiffHandler = TiffHandler (*)(TiffHandler);

void TiffMessage(const char* module, const char* format, va_list arguments) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, arguments);
    // A module is a function name or the file's name, which Qt's plug-in gives every TIFF as
    // "foo": that one says nothing.
    if (module != nullptr && *module != '\0' && std::strcmp(module, "foo") != 0) {
        qWarning("%s: %s", module, text);
    } else {
        qWarning("%s", text);
    }
}

// libtiff prints its warnings and errors on standard error unless given handlers of its own,
// and Qt's TIFF plug-in gives none. The handlers are process-wide settings of the library the
// plug-in loads (by its Debian name); set here, they pass every message on to Qt's message
// handling, so into the capture of the thread that decodes. Without the library there is no TIFF
// reader, and nothing to route.
void RouteLibtiffMessages() {
    for (const char* name : {"libtiff.so.6", "libtiff.so.5"}) {
        void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            continue;
        }
        auto setError = reinterpret_cast<SetTiffHandler>(::dlsym(library, "TIFFSetErrorHandler"));
        auto setWarning =
            reinterpret_cast<SetTiffHandler>(::dlsym(library, "TIFFSetWarningHandler"));
        if (setError != nullptr && setWarning != nullptr) {
            setError(TiffMessage);
            setWarning(TiffMessage);
        }
        return; // the library stays loaded: its handlers point here
    }
}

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
    std::call_once(installed, [] {
        g_next.store(qInstallMessageHandler(Handle));
        RouteLibtiffMessages();
    });
    t_capture = this;
}

LibraryMessageCapture::~LibraryMessageCapture() { t_capture = m_outer; }
