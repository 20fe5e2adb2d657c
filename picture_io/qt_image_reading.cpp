/*
 * Decodes one picture from a device through Qt's image plug-ins and turns any failure into one
 * message that names the kind of picture. ReadWithQt sets Qt's process-wide allocation limit on
 * its first call, checks that a reader for the format is installed, and then reads the pixels as
 * stored. NoMemoryFor gives the matching message for decoders that allocate their own output.
 */
#include "qt_image_reading.h"

#include "picture_header_check.h"

#include <QImageReader>

#include <mutex>

namespace {

QString CannotDecode(const char* name, const QString& why) {
    return QStringLiteral("cannot decode the %1 picture: %2").arg(QLatin1String(name), why);
}

} // namespace

QtDecoded ReadWithQt(QIODevice& device, const char* format, const char* name,
                     const LibraryMessageCapture& messages) {
    static std::once_flag limitSet;
    std::call_once(limitSet, [] {
        // Qt takes this limit in megabytes, so the byte count is shifted right by 20. call_once
        // sets it only once, even when the first reads run at the same time.
        QImageReader::setAllocationLimit(static_cast<int>((kMaxPicturePixels * 8) >> 20));
    });
    if (!QImageReader::supportedImageFormats().contains(format)) {
        return {QImage(), CannotDecode(name, QStringLiteral("Qt's %1 reader is not installed "
                                                            "(Debian: qt6-image-formats-plugins)")
                                                 .arg(QLatin1String(format)))};
    }
    QImageReader reader(&device, format);
    reader.setAutoTransform(false); // pixels as stored, whatever the orientation says
    // Only messages added after this count are blamed on this read.
    const qsizetype before = messages.Messages().size();
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        // The decoder's last message says why; the reader only says that it failed.
        const QString why =
            messages.Messages().size() > before ? messages.Messages().last() : reader.errorString();
        return {QImage(), CannotDecode(name, why)};
    }
    return {image, QString()};
}

QString NoMemoryFor(std::int64_t width, std::int64_t height) {
    return QStringLiteral("not enough memory for a picture of %1 x %2 pixels")
        .arg(width)
        .arg(height);
}
