#include "qt_image_reading.h"

#include <QImageReader>

#include <algorithm>

namespace {

QString CannotDecode(const char* name, const QString& why) {
    return QStringLiteral("cannot decode the %1 picture: %2").arg(QLatin1String(name), why);
}

} // namespace

QtDecoded ReadWithQt(QIODevice& device, const char* format, const char* name,
                     std::int64_t allocationBytes, const LibraryMessageCapture& messages) {
    if (!QImageReader::supportedImageFormats().contains(format)) {
        return {QImage(), CannotDecode(name, QStringLiteral("Qt's %1 reader is not installed "
                                                            "(Debian: qt6-image-formats-plugins)")
                                                 .arg(QLatin1String(format)))};
    }
    QImageReader reader(&device, format);
    reader.setAutoTransform(false); // pixels as stored, whatever the orientation says
    const std::int64_t mebibytes = (allocationBytes + (std::int64_t{1} << 20) - 1) >> 20;
    reader.setAllocationLimit(static_cast<int>(std::max<std::int64_t>(mebibytes, 1)));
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
