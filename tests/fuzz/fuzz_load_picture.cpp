// Picture loading from bytes, as a file's content reaches the loader: the header check, the
// project's own BMP decoder and Qt's GIF and JPEG decoders behind it. Built once per format
// (CLUSTROVA_FUZZ_FORMAT_*); each build skips inputs that do not start like its format.
//
// Whatever the bytes, the loader must give either a picture or a reason, never both or neither,
// and a picture it gives must be one the engine can take: inside the pixel limit, with exactly
// W x H pixels of 4 bytes, fourth bytes 0.

#include "picture_header_check.h"
#include "picture_loader.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

#if defined(CLUSTROVA_FUZZ_FORMAT_BMP)
constexpr std::uint8_t kFirstByte = 'B';
#elif defined(CLUSTROVA_FUZZ_FORMAT_GIF)
constexpr std::uint8_t kFirstByte = 'G';
#elif defined(CLUSTROVA_FUZZ_FORMAT_JPEG)
constexpr std::uint8_t kFirstByte = 0xFF;
#else
#error "define one of CLUSTROVA_FUZZ_FORMAT_BMP, _GIF, _JPEG"
#endif

constexpr std::int64_t kLargestDecoded = std::int64_t{1} << 22; // pixels

void Require(bool condition) {
    if (!condition) {
        std::abort(); // libFuzzer keeps the input that got here
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The GIF and JPEG decoders are plug-ins, found through the application object.
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || data[0] != kFirstByte) {
        return 0;
    }
    // A few hundred bytes of RLE or LZW data can describe a picture of tens of millions of
    // pixels, which is accepted up to the limit. Decoding that takes seconds under the
    // sanitizers and would be reported as a hang, so such inputs stop at the header check; the
    // robustness tests load pictures at the limit itself.
    const PictureHeaderCheck check = CheckPictureData(std::span(data, size));
    if (check.header && check.header->width * check.header->height > kLargestDecoded) {
        return 0;
    }
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const PictureLoadResult loaded = LoadPictureData(bytes);
    Require(loaded.picture.has_value() == loaded.error.isEmpty());
    if (!loaded.picture) {
        return 0;
    }
    const QtPicture& picture = *loaded.picture;
    Require(!picture.IsEmpty());
    const std::int64_t width = picture.Width();
    const std::int64_t height = picture.Height();
    Require(width > 0 && height > 0 && width * height <= kMaxPicturePixels);

    // A picture the loader accepts passed the header check, and a BMP is decoded at the size
    // its header gives.
    Require(check.header.has_value());
    if (check.header->format == PictureFormat::Bmp) {
        Require(check.header->width == width && check.header->height == height);
    }

    const PixelBuffer pixels = picture.ReadPixels();
    Require(pixels.width == width && pixels.height == height);
    Require(pixels.bytes.size() == pixels.PixelCount() * 4);
    for (std::size_t k = 0; k < pixels.PixelCount(); ++k) {
        Require(pixels.Pixel(k)[3] == 0);
    }
    return 0;
}
