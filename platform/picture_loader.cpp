/*
 * Loads a picture from a file or from bytes in memory into a QtPicture, within limits on file size
 * and pixel count. A path starting with ':' is a Qt resource opened through QFile; any other path
 * is opened as a native descriptor and wrapped in a QFile. Either way LoadOpenFile reads the bytes
 * in 1 MiB pieces, and LoadPictureData checks the header with CheckPictureData before decoding.
 * JPEG goes to Qt's reader, the rest to DecodeBmp or DecodeGif. Each failure comes back as a
 * result with no picture and a message.
 */
#include "picture_loader.h"

#include "bmp_decoder.h"
#include "gif_decoder.h"
#include "native_file.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

PictureLoadResult Fail(const QString& error) { return {std::nullopt, error}; }

// The product is taken in 64 bits, so int-sized dimensions cannot overflow it; a zero or negative
// side is refused.
bool WithinLimit(qint64 width, qint64 height) {
    return width > 0 && height > 0 && width * height <= kMaxPicturePixels;
}

QString TooLarge(qint64 width, qint64 height) {
    return QStringLiteral("picture of %1 x %2 pixels exceeds the limit of %3 pixels (%4 MiB)")
        .arg(width)
        .arg(height)
        .arg(kMaxPicturePixels)
        .arg(kMaxPictureBytes >> 20);
}

// Reads the whole open file and decodes it.
PictureLoadResult LoadOpenFile(QFile& file);

} // namespace

PictureLoadResult LoadPictureFile(const QString& path) {
    if (!path.startsWith(QLatin1Char(':'))) {
        return LoadPictureFileAt(NativePath(path));
    }
    QFile file(path); // a resource compiled into the program
    if (!file.open(QIODevice::ReadOnly)) {
        return Fail(file.errorString());
    }
    return LoadOpenFile(file);
}

PictureLoadResult LoadPictureFileAt(const std::string& path) {
    // O_CLOEXEC keeps the descriptor from being inherited by child processes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return Fail(QString::fromStdString(SystemReason(errno)));
    }
    struct stat info {};
    // Opening a folder read-only can succeed, so it is caught here. When fstat fails, loading goes
    // on and the read reports any error.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        return Fail(QStringLiteral("is a folder, not a picture file"));
    }
    QFile file;
    // With AutoCloseHandle the QFile closes the descriptor itself; when its open fails, the
    // descriptor is closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Fail(file.errorString());
    }
    return LoadOpenFile(file);
}

namespace {

PictureLoadResult LoadOpenFile(QFile& file) {
    // Refuses a large regular file before reading it; the check inside the loop covers files that
    // report no size.
    if (file.size() > kMaxPictureFileBytes) {
        return Fail(QStringLiteral("file of %1 bytes exceeds the limit of %2 MiB")
                        .arg(file.size())
                        .arg(kMaxPictureFileBytes >> 20));
    }
    // Read in pieces rather than trusting the reported size, which is 0 for pipes and devices.
    QByteArray data;
    constexpr qint64 kChunk = qint64{1} << 20;
    for (;;) {
        const QByteArray chunk = file.read(kChunk);
        // The error is checked first because read returns an empty array both at the end and on
        // failure.
        if (file.error() != QFileDevice::NoError) {
            return Fail(file.errorString());
        }
        if (chunk.isEmpty()) {
            break;
        }
        // Stops before appending, so no more than the limit is ever held.
        if (data.size() + chunk.size() > kMaxPictureFileBytes) {
            return Fail(
                QStringLiteral("file exceeds the limit of %1 MiB").arg(kMaxPictureFileBytes >> 20));
        }
        data.append(chunk);
    }
    return LoadPictureData(data);
}

} // namespace

PictureLoadResult LoadPictureData(const QByteArray& data) {
    // A view of data's bytes without copying; data outlives every use of it in this function.
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(data.constData()),
        static_cast<std::size_t>(data.size()));
    const PictureHeaderCheck check = CheckPictureData(bytes);
    if (!check.header) {
        return Fail(QString::fromStdString(check.error));
    }
    // BMP and GIF have decoders of their own (see there why); JPEG goes to Qt's reader.
    if (check.header->format != PictureFormat::Jpeg) {
        const QImage image = check.header->format == PictureFormat::Bmp
                                 ? DecodeBmp(bytes, *check.header)
                                 : DecodeGif(bytes, *check.header);
        // The decoders got a header already checked, so a null image is taken as a failed
        // allocation.
        if (image.isNull()) {
            return Fail(QStringLiteral("not enough memory for a picture of %1 x %2 pixels")
                            .arg(check.header->width)
                            .arg(check.header->height));
        }
        return {QtPicture(image), QString()};
    }

    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(false); // pixels as stored, whatever the EXIF orientation says
    // Decoders allocate at most 4 bytes a pixel; anything beyond the limit is refused by Qt too.
    reader.setAllocationLimit(static_cast<int>(kMaxPictureBytes >> 20));
    // size() reads only the header. When it cannot tell the size, the limit is checked on the
    // decoded image instead.
    const QSize size = reader.size();
    if (size.isValid() && !WithinLimit(size.width(), size.height())) {
        return Fail(TooLarge(size.width(), size.height()));
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        return Fail(QStringLiteral("cannot decode the %1 picture: %2")
                        .arg(QStringLiteral("JPEG"), reader.errorString()));
    }
    if (!WithinLimit(image.width(), image.height())) {
        return Fail(TooLarge(image.width(), image.height()));
    }
    return {QtPicture(image), QString()};
}

PictureLoadResult LoadBuiltinPicture() {
    return LoadPictureFile(QString::fromLatin1(kBuiltinPicturePath));
}
