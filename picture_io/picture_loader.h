#pragma once

#include "picture_header_check.h"
#include "qt_picture.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

// A loaded picture, or why there is none.
struct PictureLoadResult {
    std::optional<QtPicture> picture;
    QString error; // set when picture is empty: the reason alone, without the file name
};

// Loads a BMP, JPG, GIF, PNG, TIFF or WebP file (the first frame of an animation, the first page
// of a TIFF), deciding the format from the content, not the name. The header is checked against
// the file before decoding (see CheckPictureData), so a file that does not add up is refused
// without a large allocation. The pixels are the colours as stored (see the decoders).
// Each call gives a new, independent picture object. Regular files and pipes are read (at most
// kMaxPictureFileBytes); folders, devices and sockets are refused without being read, devices
// without being opened. Opening never waits: a FIFO that nobody writes to reads as empty.
PictureLoadResult LoadPictureFile(const QString& path);

// The same for a path given as the system's bytes (a command-line argument): a name that is not
// valid UTF-8 reaches the file unchanged. LoadPictureFile passes every path but a resource's
// (":/...") on to it.
PictureLoadResult LoadPictureFileAt(const std::string& path);

// The same from a descriptor already open (standard input), read to its end; left open.
PictureLoadResult LoadPictureDescriptor(int descriptor);

// The same for bytes already in memory.
PictureLoadResult LoadPictureData(const QByteArray& data);

// The photograph the window shows at start, embedded as ":/builtin-photo.bmp".
PictureLoadResult LoadBuiltinPicture();

inline constexpr const char* kBuiltinPicturePath = ":/builtin-photo.bmp";
