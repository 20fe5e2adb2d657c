#pragma once

#include "library_messages.h"

#include <QIODevice>
#include <QImage>
#include <QString>

// A picture decoded by one of Qt's readers, or why there is none.
struct QtDecoded {
    QImage image;  // the reader's own format
    QString error; // set when image is null: the reason alone, without the file name
};

// Reads the picture in `device` with Qt's reader for `format` ("jpeg", "png", "tiff" or "webp")
// as stored: no EXIF or TIFF orientation turns it. A failure's reason is "cannot decode the
// <name> picture: " followed by the decoder's last message captured in `messages` or else the
// reader's own; a missing plug-in is named as such.
//
// Qt's readers refuse images larger than one limit for the whole program. The first read sets
// it, once, to what a picture at kMaxPicturePixels takes in the widest format a reader gives
// (8 bytes a pixel for 16-bit colour); the checks keep every picture within kMaxPicturePixels.
QtDecoded ReadWithQt(QIODevice& device, const char* format, const char* name,
                     const LibraryMessageCapture& messages);

// The failure of a decoder of ours that could not get memory for a `width` x `height` picture.
QString NoMemoryFor(std::int64_t width, std::int64_t height);
