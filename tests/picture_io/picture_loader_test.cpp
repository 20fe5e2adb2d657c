// Loading pictures: every supported variant gives its exact pixels, and every file that does
// not add up is refused with a reason before anything large is allocated.

#include "picture_fixtures.h"
#include "picture_loader.h"
#include "standard_error_capture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

// Checks the picture loader from the outside: each fixture in the shared table must decode to its
// expected pixels, and bad input must be refused with a readable reason. Bad input here means cut,
// damaged, oversized or misnamed data, or a path that is a folder, device, FIFO or socket. Each
// test slot hands bytes to LoadPictureData, a path to LoadPictureFile or a descriptor to
// LoadPictureDescriptor, then checks the optional picture or the error text of the
// PictureLoadResult. Mismatch is the shared pixel comparison; the Patched helpers and
// JpegFrameHeight overwrite header fields in copies of fixtures to build bad inputs. The metatype
// declaration lets QtTest carry a PictureFixture through its data rows.
Q_DECLARE_METATYPE(PictureFixture)

namespace {

// Empty when `actual` matches the fixture; otherwise where and how it differs.
QString Mismatch(const PictureFixture& fixture, const PixelBuffer& actual) {
    // A size difference is reported first, so the per-pixel loop below can index `actual` with the
    // expected width and height without reading past its buffer.
    const PixelBuffer& expected = fixture.expected;
    if (actual.width != expected.width || actual.height != expected.height) {
        return QStringLiteral("size %1 x %2, expected %3 x %4")
            .arg(actual.width)
            .arg(actual.height)
            .arg(expected.width)
            .arg(expected.height);
    }
    // True when every pixel within `margin` of (x, y) in the expected picture has the same three
    // colour bytes as (x, y). Mismatch skips pixels that fail this, so only flat areas are
    // compared and edges may differ. With margin 1, a pixel beside a colour boundary is skipped.
    auto sameAsNeighbours = [&](int x, int y) {
        const std::uint8_t* centre =
            expected.Pixel(static_cast<std::size_t>(y) * expected.width + x);
        for (int dy = -fixture.margin; dy <= fixture.margin; ++dy) {
            for (int dx = -fixture.margin; dx <= fixture.margin; ++dx) {
                // Clamping repeats the border pixels, so a pixel in a corner is compared with
                // itself rather than with memory outside the picture.
                const int nx = std::clamp(x + dx, 0, expected.width - 1);
                const int ny = std::clamp(y + dy, 0, expected.height - 1);
                if (std::memcmp(centre,
                                expected.Pixel(static_cast<std::size_t>(ny) * expected.width + nx),
                                3) != 0) {
                    return false;
                }
            }
        }
        return true;
    };
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const std::size_t k = static_cast<std::size_t>(y) * expected.width + x;
            const std::uint8_t* want = expected.Pixel(k);
            const std::uint8_t* got = actual.Pixel(k);
            // The fourth byte of each pixel must be zero in every picture, even when margin or
            // tolerance would excuse the colours. It is therefore checked before the neighbourhood
            // skip.
            if (got[3] != 0) {
                return QStringLiteral("fourth byte %1 at (%2, %3)").arg(got[3]).arg(x).arg(y);
            }
            if (fixture.margin > 0 && !sameAsNeighbours(x, y)) {
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                // Each channel may differ by up to `tolerance`. With tolerance 2, expected 100 and
                // got 103 fails while got 102 passes. The bytes are reported in the order B, G, R.
                if (std::abs(got[c] - want[c]) > fixture.tolerance) {
                    return QStringLiteral("pixel (%1, %2) is B,G,R %3,%4,%5; expected %6,%7,%8")
                        .arg(x)
                        .arg(y)
                        .arg(got[0])
                        .arg(got[1])
                        .arg(got[2])
                        .arg(want[0])
                        .arg(want[1])
                        .arg(want[2]);
                }
            }
        }
    }
    return QString();
}

// Writes `value` little-endian over four bytes at `pos` in a copy. Since `bytes` is taken by
// value, the caller's array is unchanged, so one fixture can feed several patched rows.
QByteArray Patched32(QByteArray bytes, int pos, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[pos + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// Big-endian and two bytes wide, the order JPEG uses for segment lengths and frame dimensions.
// Bits above 16 of `value` are dropped.
QByteArray Patched16be(QByteArray bytes, int pos, std::uint32_t value) {
    bytes[pos] = static_cast<char>((value >> 8) & 0xFF);
    bytes[pos + 1] = static_cast<char>(value & 0xFF);
    return bytes;
}

// An unknown name stops the whole test run through qFatal, so a mistyped fixture name cannot
// silently produce an empty row.
PictureFixture Fixture(const std::string& name) {
    for (const PictureFixture& fixture : AllPictureFixtures()) {
        if (fixture.name == name) {
            return fixture;
        }
    }
    qFatal("no fixture %s", name.c_str());
}

// Position of the first frame header's height field in a JPEG.
int JpegFrameHeight(const QByteArray& jpeg) {
    // Starts at byte 2, past the start-of-image marker, and returns at the first FF C0 or FF C2
    // pair (baseline or progressive frame header). After the marker come two length bytes and one
    // precision byte, so the height is at i + 5, the width at i + 7 and the component count at i +
    // 9.
    for (int i = 2; i + 1 < jpeg.size(); ++i) {
        const auto marker = static_cast<std::uint8_t>(jpeg[i + 1]);
        if (static_cast<std::uint8_t>(jpeg[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
            return i + 5;
        }
    }
    qFatal("no frame header");
}

QByteArray Repeat(const char* text, int times) {
    QByteArray out;
    for (int i = 0; i < times; ++i) {
        out.append(text);
    }
    return out;
}

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data fills the rows for the slot of
// the same name without that suffix, which then runs once per row.
class PictureLoaderTest : public QObject {
    Q_OBJECT

  private slots:
    void fixturesLoadToTheirPixels_data();
    void fixturesLoadToTheirPixels();
    void jpegFixturesAreTheVariantsTheyClaim();
    void everyPrefixIsRefusedOrComplete_data();
    void everyPrefixIsRefusedOrComplete();
    void mutatedFilesAreRefusedOrLoadAlike();
    void badDataIsRefused_data();
    void badDataIsRefused();
    void pixelLimitIsExact();
    void jpegScanLimitIsExact();
    void fileNameDoesNotDecideTheFormat();
    void unreadableFilesAreRefused();
    void pipesAreReadToTheirEnd();
    void loadsAreIndependent();
    void builtinPhotographMatchesItsBytes();
};

void PictureLoaderTest::fixturesLoadToTheirPixels_data() {
    QTest::addColumn<PictureFixture>("fixture");
    for (const PictureFixture& fixture : AllPictureFixtures()) {
        QTest::newRow(fixture.name.c_str()) << fixture;
    }
}

void PictureLoaderTest::fixturesLoadToTheirPixels() {
    QFETCH(PictureFixture, fixture);
    // The picture is checked before Mismatch is called, because QVERIFY2 returns from the slot on
    // failure.
    const PictureLoadResult first = LoadPictureData(fixture.bytes);
    QVERIFY2(first.picture, qPrintable(first.error));
    const QString mismatch = Mismatch(fixture, first.picture->ReadPixels());
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // A second load of the same bytes gives the very same pixels.
    const PictureLoadResult second = LoadPictureData(fixture.bytes);
    QVERIFY(second.picture);
    // Comparing two separate decodes catches output that depends on memory the decoder never
    // wrote.
    QVERIFY(second.picture->ReadPixels() == first.picture->ReadPixels());
}

void PictureLoaderTest::jpegFixturesAreTheVariantsTheyClaim() {
    // Guards the table above: the encoder must really have written these variants.
    for (const PictureFixture& fixture : JpegFixtures()) {
        const QByteArray& bytes = fixture.bytes;
        // FF C2 marks a progressive frame. The test expects it exactly when the fixture name says
        // "progressive".
        const bool progressive = bytes.contains("\xFF\xC2");
        QCOMPARE(progressive, fixture.name.find("progressive") != std::string::npos);
        const int height = JpegFrameHeight(bytes);
        // `height + 4` is the component count in the frame header: one for a greyscale picture,
        // three for colour.
        const int components = static_cast<std::uint8_t>(bytes[height + 4]);
        QCOMPARE(components, fixture.name.find("greyscale") != std::string::npos ? 1 : 3);
    }
}

void PictureLoaderTest::everyPrefixIsRefusedOrComplete_data() {
    QTest::addColumn<PictureFixture>("fixture");
    // These rows span each container and each compression path that the table offers, so
    // truncation is tried inside palettes, RLE runs, LZW streams, tiles and animation frames.
    for (const char* name :
         {"bmp-8bit", "bmp-rle8", "bmp-rle4", "bmp-24bit-top-down", "bmp-32bit-v5-alpha",
          "gif-interlaced", "gif-animated-first-frame", "jpeg-baseline", "jpeg-progressive",
          "png-rgb-8bit", "png-interlaced-rgba-16bit", "png-palette-transparent",
          "tiff-rgb-8bit-lzw", "tiff-rgb-16bit-planar-tiles-deflate", "tiff-rgb-8bit-three-pages",
          "webp-lossless", "webp-lossy-alpha", "webp-animated-lossless"}) {
        QTest::newRow(name) << Fixture(name);
    }
}

void PictureLoaderTest::everyPrefixIsRefusedOrComplete() {
    // A file cut short anywhere either is refused with a reason or still holds every pixel of
    // the picture (a BMP without its last padding bytes, a GIF cut after its first frame).
    QFETCH(PictureFixture, fixture);
    int accepted = 0;
    // Lengths run from 0 to size − 1, so the complete file is never part of this loop; a prefix of
    // length 0 must give the empty-file error.
    for (qsizetype length = 0; length < fixture.bytes.size(); ++length) {
        const PictureLoadResult result = LoadPictureData(fixture.bytes.left(length));
        if (!result.picture) {
            QVERIFY2(!result.error.isEmpty(), qPrintable(QString::number(length)));
            continue;
        }
        ++accepted;
        const QString mismatch = Mismatch(fixture, result.picture->ReadPixels());
        QVERIFY2(mismatch.isEmpty(),
                 qPrintable(QStringLiteral("cut at %1: %2").arg(length).arg(mismatch)));
    }
    // Only the last few bytes may go: BMP row padding, the GIF trailer and later frames.
    QVERIFY(accepted < fixture.bytes.size() / 2);
}

void PictureLoaderTest::mutatedFilesAreRefusedOrLoadAlike() {
    // Damaged files, header fields set to extremes included: each is refused with a reason or
    // loads to the same pixels every time (nothing read from outside the file or from memory
    // never written), and no library prints a line of its own. Run under the sanitizers, this
    // also catches reads past the data.
    const StandardErrorCapture standardError;
    // A fixed seed makes each run damage the same bytes, so a failure can be reproduced.
    std::mt19937 random(20261213);
    // Values at the edges of the 16- and 32-bit ranges, written over header fields to reach
    // overflow and sign paths that single random bytes seldom hit.
    const std::uint32_t extremes[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF, 0x10000};
    int accepted = 0;
    int refused = 0;
    for (const PictureFixture& fixture : AllPictureFixtures()) {
        for (int round = 0; round < 60; ++round) {
            QByteArray bytes = fixture.bytes;
            // Each round makes one to three changes to a fresh copy of the fixture, 60 rounds per
            // fixture.
            const int changes = 1 + static_cast<int>(random() % 3);
            for (int i = 0; i < changes; ++i) {
                // Mostly the first 128 bytes, where the headers are.
                const auto size = static_cast<std::uint32_t>(bytes.size());
                const std::uint32_t pos =
                    random() % 2 == 0 ? random() % std::min(size, 128u) : random() % size;
                // An extreme value is written only if all four of its bytes fit inside the file;
                // otherwise a single random byte is stored.
                if (random() % 3 == 0 && pos + 4 <= size) {
                    const std::uint32_t value = extremes[random() % std::size(extremes)];
                    for (int b = 0; b < 4; ++b) {
                        bytes[pos + b] = static_cast<char>(value >> (8 * b));
                    }
                } else {
                    bytes[pos] = static_cast<char>(random());
                }
            }
            const PictureLoadResult first = LoadPictureData(bytes);
            // Loading twice and comparing the two results is how reads of unwritten memory show
            // up: they would make the two loads differ.
            const PictureLoadResult second = LoadPictureData(bytes);
            QCOMPARE(first.picture.has_value(), second.picture.has_value());
            if (!first.picture) {
                QVERIFY(!first.error.isEmpty());
                // A refusal must also be repeatable, down to the text of its reason.
                QCOMPARE(first.error, second.error);
                ++refused;
                continue;
            }
            ++accepted;
            QVERIFY2(first.picture->ReadPixels() == second.picture->ReadPixels(),
                     qPrintable(QString::fromStdString(fixture.name)));
        }
    }
    // Both counts must pass 100, so the damage neither always breaks the files nor always misses
    // the headers.
    QVERIFY(accepted > 100);
    QVERIFY(refused > 100);
    // Checked after every load, so any line written to standard error by a decoding library during
    // the loop fails the test.
    QCOMPARE(standardError.Text(), QByteArray());
}

void PictureLoaderTest::badDataIsRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    // bmp-24bit is 9 x 5 pixels in 194 bytes: a 54-byte header and 5 rows of 28 bytes (27 bytes of
    // colour, padded to a multiple of 4), 140 bytes of pixel data in all.
    const QByteArray bmp24 = Fixture("bmp-24bit").bytes;
    const QByteArray bmp8 = Fixture("bmp-8bit").bytes;
    const QByteArray rle8 = Fixture("bmp-rle8").bytes;
    // Several GIF rows use 13 + 3 * 8 = 37, the end of the 13-byte header plus a global colour
    // table of 8 three-byte entries, where the first block starts.
    const QByteArray gif = Fixture("gif").bytes;
    const QByteArray jpeg = Fixture("jpeg-baseline").bytes;
    // Position of the frame height, found once and shared by the JPEG rows that patch it or the
    // byte before it.
    const int jpegHeight = JpegFrameHeight(jpeg);

    QTest::newRow("zero bytes") << QByteArray() << "the file is empty";
    QTest::newRow("text") << QByteArray("just some words, no picture\n")
                          << "not a BMP, JPG, GIF, PNG, TIFF or WebP picture";
    QTest::newRow("random bytes") << Repeat("\x13\x37\xC0\xDE", 100)
                                  << "not a BMP, JPG, GIF, PNG, TIFF or WebP picture";
    QTest::newRow("PNG header cut")
        << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) << "truncated PNG chunk 'IHDR'";
    QTest::newRow("RIFF, not WebP") << QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16)
                                    << "not a BMP, JPG, GIF, PNG, TIFF or WebP picture";

    QTest::newRow("bmp magic only") << QByteArray("BM") << "truncated BMP header";
    QTest::newRow("bmp header cut") << bmp24.left(30) << "truncated BMP header";
    // Byte 14 holds the size of the info header; 20 is neither 40 nor any other supported size.
    QTest::newRow("bmp header size 20")
        << Patched32(bmp24, 14, 20) << "unsupported BMP header of 20 bytes";
    QTest::newRow("bmp pixel data cut")
        << bmp24.left(bmp24.size() - 10)
        << "truncated BMP pixel data: 140 bytes needed, 130 present";
    QTest::newRow("bmp offset beyond end")
        << Patched32(bmp24, 10, static_cast<std::uint32_t>(bmp24.size()) + 1000)
        << "BMP pixel data offset 1194 lies beyond the end of the file (194 bytes)";
    QTest::newRow("bmp offset at end")
        << Patched32(bmp24, 10, static_cast<std::uint32_t>(bmp24.size()))
        << "truncated BMP pixel data";
    // Bytes 18 and 22 hold width and height. The limit is reported before any check that the pixel
    // data is present.
    QTest::newRow("bmp 100000 x 100000")
        << Patched32(Patched32(bmp24, 18, 100000), 22, 100000)
        << "picture of 100000 x 100000 pixels exceeds the limit of 67108864 pixels (256 MiB)";
    QTest::newRow("bmp 100000 x 100000 top-down")
        << Patched32(Patched32(bmp24, 18, 100000), 22, static_cast<std::uint32_t>(-100000))
        << "picture of 100000 x 100000 pixels exceeds the limit";
    QTest::newRow("bmp 100000 x 100000 1-bit")
        << Patched32(Patched32(Fixture("bmp-1bit").bytes, 18, 100000), 22, 100000)
        << "exceeds the limit";
    QTest::newRow("bmp 4000 x 4000 in 194 bytes")
        << Patched32(Patched32(bmp24, 18, 4000), 22, 4000)
        << "truncated BMP pixel data: 48000000 bytes needed, 140 present";
    // 0x80000000 read as a signed height is −2^31, whose magnitude does not fit a 32-bit int; the
    // row is refused by the limit.
    QTest::newRow("bmp height -2^31") << Patched32(bmp24, 22, 0x80000000u) << "exceeds the limit";
    QTest::newRow("bmp width 0") << Patched32(bmp24, 18, 0)
                                 << "BMP claims a picture of 0 x 5 pixels";
    QTest::newRow("bmp width negative") << Patched32(bmp24, 18, static_cast<std::uint32_t>(-9))
                                        << "BMP claims a picture of -9 x 5 pixels";
    QTest::newRow("bmp height 0") << Patched32(bmp24, 22, 0)
                                  << "BMP claims a picture of 9 x 0 pixels";
    // Byte 46 is the colour count of the palette.
    QTest::newRow("bmp palette of 100000 colours")
        << Patched32(bmp8, 46, 100000) << "BMP palette claims 100000 colours";
    QTest::newRow("bmp palette cut") << bmp8.left(54 + 100) << "truncated BMP palette";
    QTest::newRow("bmp 7 bits a pixel") << [&] {
        QByteArray b = bmp24;
        // Byte 28 is bits per pixel; byte 30, patched in the next row, is the compression.
        b[28] = 7;
        return b;
    }() << "unsupported BMP variant (7 bits per pixel, compression 0)";
    QTest::newRow("bmp embedded JPEG")
        << Patched32(bmp24, 30, 4) << "unsupported BMP variant (24 bits per pixel, compression 4)";
    QTest::newRow("bmp RLE8 cut") << rle8.left(rle8.size() - 6) << "truncated BMP RLE data";
    QTest::newRow("bmp RLE8 top-down")
        << Patched32(rle8, 22, static_cast<std::uint32_t>(-6))
        << "unsupported BMP variant (top-down rows cannot be RLE-compressed)";

    QTest::newRow("gif header cut") << QByteArray("GIF89a\x07\0") << "truncated GIF header";
    QTest::newRow("gif image data cut") << gif.left(gif.size() - 8) << "truncated GIF image data";
    QTest::newRow("gif without picture")
        << gif.left(13 + 3 * 8).append('\x3B') << "the GIF file holds no picture";
    QTest::newRow("gif unknown block") << gif.left(13 + 3 * 8).append("\x99\x01\x02", 3)
                                       << "corrupt GIF: unknown block at byte 37";
    QTest::newRow("gif screen 65535 x 65535") << [&] {
        QByteArray b = gif;
        // Bytes 6 to 9 are the screen width and height, two little-endian 16-bit fields, so all
        // four bytes FF make 65535 x 65535.
        b[6] = b[7] = b[8] = b[9] = '\xFF';
        return b;
    }() << "picture of 65535 x 65535 pixels exceeds the limit";
    QTest::newRow("gif frame 0 x 11") << [&] {
        QByteArray b = gif;
        // 0x2C starts the image descriptor. Its width is at +5 and +6 and its height at +7 and +8,
        // so zeroing the width leaves the fixture's height of 11.
        const int descriptor = static_cast<int>(b.indexOf('\x2C', 13 + 3 * 8));
        b[descriptor + 5] = b[descriptor + 6] = '\0';
        return b;
    }() << "GIF claims a picture of 0 x 11 pixels";

    QTest::newRow("gif code size 12") << [&] {
        QByteArray b = gif;
        // +10 is the first byte after the 10-byte descriptor: the LZW minimum code size, when no
        // local colour table follows.
        b[static_cast<int>(b.indexOf('\x2C', 13 + 3 * 8)) + 10] = 12;
        return b;
    }() << "corrupt GIF: LZW minimum code size 12";
    QTest::newRow("jpeg cut in half") << jpeg.left(jpeg.size() / 2) << "truncated JPEG";
    QTest::newRow("jpeg without end marker")
        << jpeg.left(jpeg.size() - 2) << "truncated JPEG picture data";
    QTest::newRow("jpeg 65535 x 65535")
        << Patched16be(Patched16be(jpeg, jpegHeight, 65535), jpegHeight + 2, 65535)
        << "picture of 65535 x 65535 pixels exceeds the limit";
    QTest::newRow("jpeg height 0")
        << Patched16be(jpeg, jpegHeight, 0) << "JPEG claims a picture of 48 x 0 pixels";
    QTest::newRow("jpeg start and end only")
        << QByteArray("\xFF\xD8\xFF\xD9") << "the JPEG file holds no picture data";
    // Bytes 4 and 5 are the length of the first segment after the start-of-image marker.
    QTest::newRow("jpeg segment longer than file")
        << Patched16be(jpeg, 4, 0xFFFF) << "truncated JPEG segment";
    QTest::newRow("jpeg segment length 1")
        << Patched16be(jpeg, 4, 1) << "corrupt JPEG: segment length 1";
    QTest::newRow("jpeg 53-bit samples") << [&] {
        QByteArray b = jpeg;
        // The decoder's own message follows the colon, so `reason` holds only the prefix.
        b[jpegHeight - 1] = 53; // sample precision: the structure holds, the decoder refuses
        return b;
    }() << "cannot decode the JPEG picture: ";
    QTest::newRow("jpeg of 257 scans") << JpegWithScans(Fixture("jpeg-progressive").bytes, 257)
                                       << "JPEG of 257 scans exceeds the limit of 256 scans";
    QTest::newRow("jpeg of 10000 scans") << JpegWithScans(Fixture("jpeg-progressive").bytes, 10000)
                                         << "JPEG of 10000 scans exceeds the limit of 256 scans";
    QTest::newRow("jpeg no marker") << QByteArray("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\x12\x34", 10)
                                    << "corrupt JPEG: no marker at byte 8";
}

void PictureLoaderTest::badDataIsRefused() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const PictureLoadResult result = LoadPictureData(bytes);
    QVERIFY(!result.picture);
    // `reason` must only be contained in the error, so a short reason such as "exceeds the limit"
    // matches the full message built by the loader.
    QVERIFY2(result.error.contains(reason), qPrintable(result.error));
}

void PictureLoaderTest::pixelLimitIsExact() {
    // 8192 x 8192 is the limit itself; one more row is refused before decoding. 1-bit pixels
    // keep the file at 8 MiB.
    auto blackAndWhite = [](std::int32_t width, std::int32_t height) {
        // 8192 / 8 = 1024 bytes per row, a multiple of 4, so rows need no padding: 1024 × 8192
        // bytes is the 8 MiB of pixel data.
        const std::uint32_t stride = static_cast<std::uint32_t>(width) / 8;
        QByteArray file = BmpHeaders(40, width, height, 1, 0, {{0, 0, 0}, {255, 255, 255}},
                                     stride * static_cast<std::uint32_t>(height));
        // Each byte 0F gives four black pixels (index 0) and then four white ones (index 1), the
        // leftmost pixel in the high bit.
        file.append(QByteArray(static_cast<qsizetype>(stride) * height, '\x0F'));
        return file;
    };
    static_assert(kMaxPicturePixels == 8192 * 8192);
    const PictureLoadResult atLimit = LoadPictureData(blackAndWhite(8192, 8192));
    QVERIFY2(atLimit.picture, qPrintable(atLimit.error));
    QCOMPARE(atLimit.picture->Width(), 8192);
    QCOMPARE(atLimit.picture->Height(), 8192);
    // x = 3 is in the high half of its byte, so black; x = 8191 is the last bit of the last byte,
    // so white.
    QCOMPARE(atLimit.picture->Image().pixel(3, 100), qRgb(0, 0, 0));
    QCOMPARE(atLimit.picture->Image().pixel(8191, 8191), qRgb(255, 255, 255));

    // 8192 × 8193 = 67117056, one row of 8192 pixels over the 67108864 limit.
    const PictureLoadResult beyond = LoadPictureData(blackAndWhite(8192, 8193));
    QVERIFY(!beyond.picture);
    QVERIFY2(beyond.error.contains(QLatin1String("8192 x 8193 pixels exceeds the limit")),
             qPrintable(beyond.error));
}

void PictureLoaderTest::jpegScanLimitIsExact() {
    // Every scan makes the decoder pass over the whole picture again; the limit itself still
    // loads, one scan more is refused before decoding.
    const QByteArray progressive = Fixture("jpeg-progressive").bytes;
    // The fixture needs a few scans of its own for JpegWithScans to have scans to repeat, and few
    // enough that the table stays an ordinary encoder's output.
    QVERIFY(JpegScanCount(progressive) > 2);
    QVERIFY(JpegScanCount(progressive) < 20); // what an encoder writes
    static_assert(kMaxJpegScans == 256);
    const QByteArray atLimit = JpegWithScans(progressive, 256);
    QCOMPARE(JpegScanCount(atLimit), 256);
    const PictureLoadResult loaded = LoadPictureData(atLimit);
    QVERIFY2(loaded.picture, qPrintable(loaded.error));
    // The width must match the unmodified fixture, so the repeated scans decode the same frame.
    QCOMPARE(loaded.picture->Width(), LoadPictureData(progressive).picture->Width());

    const QByteArray beyond = JpegWithScans(progressive, 257);
    QCOMPARE(JpegScanCount(beyond), 257);
    // CheckPictureData reads only the structure, so this proves the 257-scan file is refused from
    // its header alone.
    const PictureHeaderCheck check = CheckPictureData(std::span(
        reinterpret_cast<const std::uint8_t*>(beyond.constData()), std::size_t(beyond.size())));
    QVERIFY(!check.header);
    QCOMPARE(check.error, std::string("JPEG of 257 scans exceeds the limit of 256 scans"));
}

void PictureLoaderTest::fileNameDoesNotDecideTheFormat() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    };
    // Each format under another's name loads as what it is.
    const std::pair<const char*, const char*> misnamed[] = {
        {"really-a-gif.bmp", "gif"},
        {"really-a-png.tif", "png-rgb-8bit"},
        {"really-a-tiff.webp", "tiff-rgb-8bit-lzw"},
        {"really-a-webp.png", "webp-lossless"},
        {"really-a-bmp.webp", "bmp-24bit"},
        {"really-a-jpeg.png", "jpeg-baseline"},
    };
    // Each file is read through LoadPictureFile, so the path and its extension are part of the
    // call, yet only the content may pick the decoder.
    for (const auto& [name, fixtureName] : misnamed) {
        const PictureFixture fixture = Fixture(fixtureName);
        write(QLatin1String(name), fixture.bytes);
        const PictureLoadResult result = LoadPictureFile(folder.filePath(QLatin1String(name)));
        QVERIFY2(result.picture,
                 qPrintable(QLatin1String(name) + QStringLiteral(": ") + result.error));
        QVERIFY2(Mismatch(fixture, result.picture->ReadPixels()).isEmpty(), name);
    }
    // And what only looks like a picture by its name is refused for what it holds.
    write(QStringLiteral("text.jpg"), QByteArray("not a picture"));
    write(QStringLiteral("png.gif"), QByteArray("\x89PNG\r\n\x1A\n", 8));
    const PictureLoadResult text = LoadPictureFile(folder.filePath(QStringLiteral("text.jpg")));
    QVERIFY(!text.picture);
    QCOMPARE(text.error, QStringLiteral("not a BMP, JPG, GIF, PNG, TIFF or WebP picture"));
    const PictureLoadResult signature = LoadPictureFile(folder.filePath(QStringLiteral("png.gif")));
    QVERIFY(!signature.picture);
    // The PNG signature alone decides the format, and the refusal names PNG, not the GIF of the
    // name.
    QCOMPARE(signature.error, QStringLiteral("truncated PNG (no IEND chunk)"));
}

void PictureLoaderTest::unreadableFilesAreRefused() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile empty(folder.filePath(QStringLiteral("empty.bmp")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();

    const PictureLoadResult missing =
        LoadPictureFile(folder.filePath(QStringLiteral("missing.bmp")));
    QVERIFY(!missing.picture);
    // Only part of the system's error text is required, so the test does not depend on the exact
    // wording.
    QVERIFY2(missing.error.contains(QLatin1String("No such file")), qPrintable(missing.error));

    const PictureLoadResult directory = LoadPictureFile(folder.path());
    QVERIFY(!directory.picture);
    QCOMPARE(directory.error, QStringLiteral("is a folder, not a picture file"));

    const PictureLoadResult zero = LoadPictureFile(empty.fileName());
    QVERIFY(!zero.picture);
    QCOMPARE(zero.error, QStringLiteral("the file is empty"));

    // Files that are not files: refused at once, without reading a device or waiting for a
    // FIFO's writer.
    const QString fifo = folder.filePath(QStringLiteral("fifo.bmp"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QString socketPath = folder.filePath(QStringLiteral("socket.bmp"));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = QFile::encodeName(socketPath);
    // sockaddr_un was zero-filled, and the length check keeps at least one trailing zero after the
    // copied path.
    QVERIFY(socket >= 0 && socketName.size() < qsizetype(sizeof address.sun_path));
    std::memcpy(address.sun_path, socketName.constData(), socketName.size());
    // bind creates the socket file at `socketPath`, which is what the loader is handed below.
    QVERIFY(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
    const std::pair<QString, QString> special[] = {
        {QStringLiteral("/dev/zero"), QStringLiteral("is a character device, not a picture file")},
        {QStringLiteral("/dev/urandom"),
         QStringLiteral("is a character device, not a picture file")},
        {fifo, QStringLiteral("the file is empty")},
        {socketPath, QStringLiteral("is a socket, not a picture file")},
    };
    for (const auto& [path, reason] : special) {
        const PictureLoadResult result = LoadPictureFile(path);
        QVERIFY(!result.picture);
        QCOMPARE(result.error, reason);
    }
    ::close(socket);
}

void PictureLoaderTest::pipesAreReadToTheirEnd() {
    // A pipe delivers in pieces; the picture is whatever arrived before the writer closed.
    const PictureFixture fixture = Fixture("bmp-24bit");
    int ends[2];
    QVERIFY(::pipe(ends) == 0);
    const qsizetype half = fixture.bytes.size() / 2;
    // The pipe buffer holds the 194 bytes at once, so neither write blocks. Two writes make the
    // data arrive in two pieces.
    QCOMPARE(::write(ends[1], fixture.bytes.constData(), static_cast<size_t>(half)), half);
    QCOMPARE(::write(ends[1], fixture.bytes.constData() + half,
                     static_cast<size_t>(fixture.bytes.size() - half)),
             fixture.bytes.size() - half);
    ::close(ends[1]);
    // The write end is closed first, so reading meets end of file after the last byte instead of
    // waiting.
    const PictureLoadResult piped = LoadPictureDescriptor(ends[0]);
    ::close(ends[0]);
    QVERIFY2(piped.picture, qPrintable(piped.error));
    QVERIFY(Mismatch(fixture, piped.picture->ReadPixels()).isEmpty());

    // The same through a FIFO whose writer has gone, the data waiting in it.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray fifo = QFile::encodeName(folder.filePath(QStringLiteral("fifo.bmp")));
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
    // A non-blocking read end is opened first because a blocking open for writing waits until a
    // reader exists. It also keeps the written data in the FIFO after the writer closes.
    const int keeper = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int writer = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
    QVERIFY(keeper >= 0 && writer >= 0);
    QCOMPARE(::write(writer, fixture.bytes.constData(), static_cast<size_t>(fixture.bytes.size())),
             fixture.bytes.size());
    ::close(writer);
    // The loader opens its own read end, finds the waiting bytes and, with no writer left, reaches
    // end of file.
    const PictureLoadResult fromFifo = LoadPictureFile(QFile::decodeName(fifo));
    ::close(keeper);
    QVERIFY2(fromFifo.picture, qPrintable(fromFifo.error));
    QVERIFY(Mismatch(fixture, fromFifo.picture->ReadPixels()).isEmpty());
}

void PictureLoaderTest::loadsAreIndependent() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const PictureFixture fixture = Fixture("bmp-24bit");
    const QString path = folder.filePath(QStringLiteral("picture.bmp"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(fixture.bytes);
    file.close();

    const PictureLoadResult first = LoadPictureFile(path);
    const PictureLoadResult second = LoadPictureFile(path);
    QVERIFY(first.picture && second.picture);
    // Buffers read from one object are copies: writing into them changes neither object.
    PixelBuffer pixels = first.picture->ReadPixels();
    // Flips the first byte of a copy; both loaded objects must still match the fixture afterwards.
    pixels.Pixel(0)[0] ^= 0xFF;
    QVERIFY(Mismatch(fixture, first.picture->ReadPixels()).isEmpty());
    QVERIFY(Mismatch(fixture, second.picture->ReadPixels()).isEmpty());
    // Neither object follows the file once loaded.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file now holds a different picture; a loaded object that reread it would no longer
    // match.
    file.write(Fixture("bmp-8bit").bytes);
    file.close();
    QVERIFY(Mismatch(fixture, second.picture->ReadPixels()).isEmpty());
}

void PictureLoaderTest::builtinPhotographMatchesItsBytes() {
    // The photograph is a 24-bit bottom-up BMP; decode it here by hand and compare.
    QFile resource(QString::fromLatin1(kBuiltinPicturePath));
    QVERIFY(resource.open(QIODevice::ReadOnly));
    const QByteArray bytes = resource.readAll();
    // 54 header bytes plus 256 × 256 × 3 = 196608 pixel bytes gives 196662.
    QCOMPARE(bytes.size(), 196662);
    const auto at32 = [&](int pos) {
        return static_cast<std::uint8_t>(bytes[pos]) |
               static_cast<std::uint8_t>(bytes[pos + 1]) << 8 |
               static_cast<std::uint8_t>(bytes[pos + 2]) << 16 |
               static_cast<std::uint8_t>(bytes[pos + 3]) << 24;
    };
    const int offset = at32(10);
    const int width = at32(18);
    const int height = at32(22);
    QCOMPARE(width, 256);
    QCOMPARE(height, 256);

    const PictureLoadResult builtin = LoadBuiltinPicture();
    QVERIFY2(builtin.picture, qPrintable(builtin.error));
    const PixelBuffer pixels = builtin.picture->ReadPixels();
    QCOMPARE(pixels.width, width);
    QCOMPARE(pixels.height, height);
    // Rows are padded to a multiple of 4 bytes; 256 × 3 = 768 already is.
    const int stride = (width * 3 + 3) / 4 * 4;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rows are stored bottom-up, so picture row y is file row height − 1 − y; the stored
            // bytes are in B, G, R order, matching the loaded pixels.
            const char* stored = bytes.constData() + offset + (height - 1 - y) * stride + 3 * x;
            const std::uint8_t* got = pixels.Pixel(static_cast<std::size_t>(y) * width + x);
            if (std::memcmp(got, stored, 3) != 0 || got[3] != 0) {
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) differs").arg(x).arg(y)));
            }
        }
    }
}

// Generates main with a QCoreApplication, which is enough for QFile and QTemporaryDir without a
// display.
QTEST_GUILESS_MAIN(PictureLoaderTest)
#include "picture_loader_test.moc"
