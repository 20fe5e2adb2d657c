#include "picture_loader.h"

#include "bmp_decoder.h"
#include "gif_decoder.h"
#include "library_messages.h"
#include "native_file.h"
#include "png_decoder.h"
#include "qt_image_reading.h"
#include "tiff_decoder.h"
#include "webp_decoder.h"

#include <QBuffer>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

PictureLoadResult Fail(const QString& error) { return {std::nullopt, error}; }

// The system's own words for an error number.
QString Reason(int error) { return QString::fromStdString(SystemReason(error)); }

// Why a file of this type is not read as a picture, or empty when it may be: regular files and
// pipes are read, everything else is not a picture file.
QString FileTypeProblem(mode_t mode) {
    if (S_ISDIR(mode)) {
        return QStringLiteral("is a folder, not a picture file");
    }
    if (S_ISCHR(mode)) {
        return QStringLiteral("is a character device, not a picture file");
    }
    if (S_ISBLK(mode)) {
        return QStringLiteral("is a block device, not a picture file");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("is a socket, not a picture file");
    }
    if (!S_ISREG(mode) && !S_ISFIFO(mode)) {
        return QStringLiteral("is not a regular file");
    }
    return {};
}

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

} // namespace

PictureLoadResult LoadPictureFile(const QString& path) {
    if (!path.startsWith(QLatin1Char(':'))) {
        return LoadPictureFileAt(NativePath(path));
    }
    QFile file(path); // a resource compiled into the program
    if (!file.open(QIODevice::ReadOnly)) {
        return Fail(file.errorString());
    }
    return LoadPictureData(file.readAll());
}

PictureLoadResult LoadPictureFileAt(const std::string& path) {
    const char* name = path.c_str();
    // Devices are refused before they are opened: opening one may already do something (a tape
    // rewinds, a terminal becomes ours), and /dev/zero or /dev/urandom would never end.
    struct stat status {};
    if (::stat(name, &status) != 0) {
        return Fail(Reason(errno));
    }
    if (const QString problem = FileTypeProblem(status.st_mode); !problem.isEmpty()) {
        return Fail(problem);
    }
    // Without O_NONBLOCK a FIFO that nobody writes to would hold the open forever; with it, such
    // a FIFO opens at once and reads as empty.
    const int descriptor = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return Fail(Reason(errno));
    }
    // A pipe whose writer is there but has not written yet waits for its data, as a reader
    // of a pipe should; the descriptor is ours alone, so the change touches nothing else.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags != -1) {
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    }
    PictureLoadResult result = LoadPictureDescriptor(descriptor);
    ::close(descriptor);
    return result;
}

PictureLoadResult LoadPictureDescriptor(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return Fail(Reason(errno));
    }
    // Checked again on what was opened: the name may have been replaced since.
    if (const QString problem = FileTypeProblem(status.st_mode); !problem.isEmpty()) {
        return Fail(problem);
    }
    if (S_ISREG(status.st_mode) && status.st_size > kMaxPictureFileBytes) {
        return Fail(QStringLiteral("file of %1 bytes exceeds the limit of %2 MiB")
                        .arg(status.st_size)
                        .arg(kMaxPictureFileBytes >> 20));
    }
    // Read in pieces rather than trusting the reported size, which is 0 for pipes and for files
    // such as those of /proc, and which a file that grows outruns.
    constexpr qsizetype kChunk = qsizetype{1} << 20;
    constexpr qsizetype kMost = kMaxPictureFileBytes + kChunk; // enough to see the limit passed
    QByteArray data;
    data.reserve(S_ISREG(status.st_mode) ? static_cast<qsizetype>(status.st_size) + kChunk
                                         : kChunk);
    for (;;) {
        if (data.size() > kMaxPictureFileBytes) {
            return Fail(
                QStringLiteral("file exceeds the limit of %1 MiB").arg(kMaxPictureFileBytes >> 20));
        }
        const qsizetype filled = data.size();
        if (filled + kChunk > data.capacity()) { // doubling, but never far past the limit
            data.reserve(std::min(std::max(2 * data.capacity(), filled + kChunk), kMost));
        }
        data.resize(filled + kChunk);
        const ssize_t got = ::read(descriptor, data.data() + filled, static_cast<size_t>(kChunk));
        const int error = errno;
        data.resize(filled + std::max<qsizetype>(got, 0));
        if (got > 0) {
            continue;
        }
        if (got == 0) {
            break;
        }
        if (error == EINTR) {
            continue;
        }
        if (error == EAGAIN || error == EWOULDBLOCK) {
            // A descriptor handed over non-blocking (standard input may be): wait for data.
            pollfd wait{descriptor, POLLIN, 0};
            ::poll(&wait, 1, -1);
            continue;
        }
        return Fail(Reason(error));
    }
    return LoadPictureData(data);
}

PictureLoadResult LoadPictureData(const QByteArray& data) {
    // Nothing a library says while decoding reaches standard error: a failure's words go into
    // the one reason, a success's warnings ("Corrupt JPEG data: ...") are dropped.
    const LibraryMessageCapture messages;
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(data.constData()),
        static_cast<std::size_t>(data.size()));
    const PictureHeaderCheck check = CheckPictureData(bytes);
    if (!check.header) {
        return Fail(QString::fromStdString(check.error));
    }
    const PictureHeader& header = *check.header;
    // BMP and GIF have decoders of their own (see there why); the others go to Qt's readers,
    // PNG, TIFF and WebP through decoders that hand them what they read as stored.
    switch (header.format) {
    case PictureFormat::Bmp:
    case PictureFormat::Gif: {
        const QImage image = header.format == PictureFormat::Bmp ? DecodeBmp(bytes, header)
                                                                 : DecodeGif(bytes, header);
        if (image.isNull()) {
            return Fail(NoMemoryFor(header.width, header.height));
        }
        return {QtPicture(image), QString()};
    }
    case PictureFormat::Png:
    case PictureFormat::Tiff:
    case PictureFormat::Webp: {
        const QtDecoded decoded =
            header.format == PictureFormat::Png    ? DecodePng(bytes, header, messages)
            : header.format == PictureFormat::Tiff ? DecodeTiff(bytes, header, messages)
                                                   : DecodeWebp(bytes, header, messages);
        if (decoded.image.isNull()) {
            return Fail(decoded.error);
        }
        return {QtPicture(decoded.image), QString()};
    }
    case PictureFormat::Jpeg:
        break;
    }

    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    const QtDecoded decoded = ReadWithQt(buffer, "jpeg", "JPEG", messages);
    if (decoded.image.isNull()) {
        return Fail(decoded.error);
    }
    const QImage& image = decoded.image;
    if (!WithinLimit(image.width(), image.height())) {
        return Fail(TooLarge(image.width(), image.height()));
    }
    return {QtPicture(image), QString()};
}

PictureLoadResult LoadBuiltinPicture() {
    QFile resource(QString::fromLatin1(kBuiltinPicturePath));
    if (!resource.open(QIODevice::ReadOnly)) {
        return Fail(resource.errorString());
    }
    return LoadPictureData(resource.readAll());
}
