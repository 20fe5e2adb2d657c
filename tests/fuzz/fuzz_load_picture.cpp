// Picture loading from bytes, as a file's content reaches the loader: the header check, the
// project's own BMP and GIF decoders and, behind their checks, Qt's JPEG, PNG, TIFF and WebP
// readers. Built once per format (CLUSTROVA_FUZZ_FORMAT_*); each build skips inputs that do not
// start like its format.
//
// Whatever the bytes, the loader must give either a picture or a reason, never both or neither,
// and a picture it gives must be one the engine can take: inside the pixel limit, with exactly
// W x H pixels of 4 bytes, fourth bytes 0. Nothing may reach standard error while it loads:
// libpng and libtiff print there behind Qt's back, which the checks and the message routing
// must prevent.

#include "picture_header_check.h"
#include "picture_loader.h"

#include <QByteArray>
#include <QCoreApplication>

#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#if defined(CLUSTROVA_FUZZ_FORMAT_PNG)
#include <zlib.h>
#endif

namespace {

#if defined(CLUSTROVA_FUZZ_FORMAT_BMP)
bool StartsLikeFormat(std::uint8_t first) { return first == 'B'; }
#elif defined(CLUSTROVA_FUZZ_FORMAT_GIF)
bool StartsLikeFormat(std::uint8_t first) { return first == 'G'; }
#elif defined(CLUSTROVA_FUZZ_FORMAT_JPEG)
bool StartsLikeFormat(std::uint8_t first) { return first == 0xFF; }
#elif defined(CLUSTROVA_FUZZ_FORMAT_PNG)
bool StartsLikeFormat(std::uint8_t first) { return first == 0x89; }
#elif defined(CLUSTROVA_FUZZ_FORMAT_TIFF)
bool StartsLikeFormat(std::uint8_t first) { return first == 'I' || first == 'M'; }
#elif defined(CLUSTROVA_FUZZ_FORMAT_WEBP)
bool StartsLikeFormat(std::uint8_t first) { return first == 'R'; }
#else
#error "define one of CLUSTROVA_FUZZ_FORMAT_BMP, _GIF, _JPEG, _PNG, _TIFF, _WEBP"
#endif

#if defined(CLUSTROVA_FUZZ_FORMAT_PNG)
// Nearly every mutation breaks a chunk's CRC, which the check refuses before anything else. So
// inputs of even length get every whole chunk's CRC made right first: their damage reaches the
// chunk walk, the image data and libpng. Inputs of odd length keep the CRCs they have.
std::vector<std::uint8_t> WithRightCrcs(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> png(data, data + size);
    const auto u32 = [&](std::size_t pos) {
        return std::uint64_t{png[pos]} << 24 | std::uint64_t{png[pos + 1]} << 16 |
               std::uint64_t{png[pos + 2]} << 8 | std::uint64_t{png[pos + 3]};
    };
    for (std::size_t pos = 8; pos + 12 <= size && pos + 12 + u32(pos) <= size;) {
        const std::uint64_t length = u32(pos);
        const uLong crc = crc32(0L, png.data() + pos + 4, static_cast<uInt>(length + 4));
        for (int i = 0; i < 4; ++i) {
            png[pos + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        }
        pos += 12 + length;
    }
    return png;
}
#endif

constexpr std::int64_t kLargestDecoded = std::int64_t{1} << 22; // pixels

void Require(bool condition) {
    if (!condition) {
        std::abort(); // libFuzzer keeps the input that got here
    }
}

// Standard error while a picture loads goes to a file of its own: `g_standardError` keeps the
// real one.
std::FILE* g_capture = nullptr;
int g_standardError = -1;

// Puts the real standard error back and copies there what the load wrote; true when it wrote
// anything.
bool RestoreStandardError() {
    std::fflush(stderr);
    ::dup2(g_standardError, 2);
    bool written = false;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(::fileno(g_capture), buffer, sizeof buffer, at);
        if (got <= 0) {
            break;
        }
        written = true;
        (void)!::write(2, buffer, static_cast<size_t>(got));
        at += got;
    }
    (void)!::ftruncate(::fileno(g_capture), 0); // copied once only
    return written;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The image readers but BMP's and GIF's are plug-ins, found through the application object.
    static QCoreApplication application(*argc, *argv);
    g_capture = std::tmpfile();
    g_standardError = ::dup(2);
    // A sanitizer's report about the load lands in the capture: copy it out before dying.
    __sanitizer_set_death_callback([] { RestoreStandardError(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || !StartsLikeFormat(data[0])) {
        return 0;
    }
#if defined(CLUSTROVA_FUZZ_FORMAT_PNG)
    std::vector<std::uint8_t> rightCrcs;
    if (size % 2 == 0) {
        rightCrcs = WithRightCrcs(data, size);
        data = rightCrcs.data();
    }
#endif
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
    std::fflush(stderr);
    ::dup2(::fileno(g_capture), 2);
    const PictureLoadResult loaded = LoadPictureData(bytes);
    Require(!RestoreStandardError()); // a library's own line: the one line of a refusal broken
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
