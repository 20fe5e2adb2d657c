// TIFF files written by hand: samples packed into strips or tiles, chunky or in planes,
// differenced and compressed here, the directory after the data.

#include "fixture_levels.h"
#include "picture_fixtures.h"

#include <QBuffer>
#include <QImageWriter>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace {

// Appends unsigned integers in the byte order chosen at construction. U16 writes the low 16 bits,
// and U32 writes its two halves through U16 in the order that byte order needs, so 0x01020304
// becomes 01 02 03 04 big-endian and 04 03 02 01 little-endian.
class Writer {
  public:
    explicit Writer(bool bigEndian) : m_big(bigEndian) {}
    void U16(QByteArray& out, std::uint32_t v) const {
        const char hi = static_cast<char>((v >> 8) & 0xFF);
        const char lo = static_cast<char>(v & 0xFF);
        out.append(m_big ? hi : lo);
        out.append(m_big ? lo : hi);
    }
    void U32(QByteArray& out, std::uint32_t v) const {
        U16(out, m_big ? v >> 16 : v & 0xFFFF);
        U16(out, m_big ? v & 0xFFFF : v >> 16);
    }
    // Overwrites the four bytes at pos in place, which lets an offset be filled in after the data
    // it points to has been laid out.
    void Set32(QByteArray& out, qsizetype pos, std::uint32_t v) const {
        QByteArray bytes;
        U32(bytes, v);
        out.replace(pos, 4, bytes);
    }

  private:
    bool m_big;
};

// Photometric 2 (RGB) carries three colour samples and every other interpretation carries one; any
// samples beyond these are declared as extra samples in TiffFile.
int ColourSamples(int photometric) { return photometric == 2 ? 3 : 1; }

// One row of a block: pixels x0 .. x0 + count - 1 of picture row y (beyond the picture: 0), of
// `sample` alone or (sample < 0) all samples, packed and, with the predictor, differenced.
QByteArray BlockRow(const TiffPicture& p, const Writer& w, int y, int x0, int count, int sample) {
    // A single sample gives a stride of 1 and all samples give a stride of p.samples, so the
    // differencing below always subtracts the same sample of the pixel before.
    const int first = sample < 0 ? 0 : sample;
    const int last = sample < 0 ? p.samples - 1 : sample;
    const int stride = last - first + 1;
    std::vector<std::uint32_t> values;
    for (int x = x0; x < x0 + count; ++x) {
        for (int c = first; c <= last; ++c) {
            // Tiles may reach past the right or bottom edge, and those positions are written as 0.
            const bool inside = x < p.width && y < p.height;
            values.push_back(
                inside ? p.values[(static_cast<std::size_t>(y) * p.width + x) * p.samples + c] : 0);
        }
    }
    // Differencing runs from the end backwards so each subtraction still sees the original left
    // neighbour, and the first pixel of the row stays as it is. The wrap-around is masked to the
    // sample size, so at 8 bits a 5 after a 9 becomes 252.
    if (p.predictor == 2) {
        const std::uint32_t mask = p.bits == 16 ? 0xFFFF : 0xFF;
        for (std::size_t i = values.size(); i-- > static_cast<std::size_t>(stride);) {
            values[i] = (values[i] - values[i - stride]) & mask;
        }
    }
    QByteArray row;
    int bitPos = 0;
    std::uint8_t partial = 0;
    // Samples narrower than 8 bits are packed most significant first: at 4 bits the first value is
    // shifted left by 4 and the second by 0, and then the byte is flushed. 16-bit values follow
    // the file's byte order.
    for (const std::uint32_t v : values) {
        if (p.bits == 16) {
            w.U16(row, v);
        } else if (p.bits == 8) {
            row.append(static_cast<char>(v));
        } else {
            partial |= static_cast<std::uint8_t>(v << (8 - p.bits - bitPos));
            bitPos += p.bits;
            if (bitPos == 8) {
                row.append(static_cast<char>(partial));
                partial = 0;
                bitPos = 0;
            }
        }
    }
    // A row that ends mid-byte is padded with zero bits, so every row starts on a byte boundary;
    // for example, 19 one-bit samples take 3 bytes.
    if (bitPos != 0) {
        row.append(static_cast<char>(partial));
    }
    return row;
}

// Compresses with zlib at level 9 into a buffer sized by compressBound's worst case, then shrinks
// it to the length compress2 reports. The result is a zlib stream, and a failure throws instead of
// returning partial data.
QByteArray Deflated(const QByteArray& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.constData()), static_cast<uLong>(data.size()),
                  9) != Z_OK) {
        throw std::runtime_error("zlib compress2 failed");
    }
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

// The blocks of the picture, plane by plane, each compressed.
std::vector<QByteArray> Blocks(const TiffPicture& p, const Writer& w) {
    // A tile width above zero selects tiles. Strips are always the full picture width and cover
    // the whole height when no rows per strip are set. For example, 40 x 21 in 16 x 16 tiles gives
    // across 3 and down 2, which is six blocks per plane.
    const bool tiled = p.tileWidth > 0;
    const int blockWidth = tiled ? p.tileWidth : p.width;
    const int blockHeight = tiled ? p.tileHeight : (p.rowsPerStrip > 0 ? p.rowsPerStrip : p.height);
    const int across = tiled ? (p.width + blockWidth - 1) / blockWidth : 1;
    const int down = (p.height + blockHeight - 1) / blockHeight;
    std::vector<QByteArray> blocks;
    // Blocks come plane by plane, then top to bottom, then left to right, and TiffFile lists
    // offsets and counts in this same order. A chunky picture takes one pass with all samples
    // together.
    for (int plane = 0; plane < (p.planar ? p.samples : 1); ++plane) {
        for (int by = 0; by < down; ++by) {
            for (int bx = 0; bx < across; ++bx) {
                QByteArray block;
                // Tiles always keep their full height, filled with zero rows. Only the last strip
                // may be short: 7 rows in strips of 3 gives 3, 3 and 1.
                const int rows =
                    tiled ? blockHeight : std::min(blockHeight, p.height - by * blockHeight);
                for (int r = 0; r < rows; ++r) {
                    QByteArray row = BlockRow(p, w, by * blockHeight + r, bx * blockWidth,
                                              blockWidth, p.planar ? plane : -1);
                    // PackBits encodes each row on its own, while LZW and Deflate below run over
                    // the whole block at once.
                    block.append(p.compression == 32773 ? PackBits(row) : row);
                }
                if (p.compression == 5) {
                    block = TiffLzw(block);
                } else if (p.compression == 8) {
                    block = Deflated(block);
                }
                blocks.push_back(block);
            }
        }
    }
    return blocks;
}

// A directory entry before layout: the tag number, the field type and the values, whose count
// becomes the entry's count.
struct Tag {
    int tag;
    int type; // 3 SHORT, 4 LONG
    std::vector<std::uint32_t> values;
};

// A directory at the end of `out`, its longer values before it; returns where its link to the
// next directory is.
qsizetype PutDirectory(QByteArray& out, const Writer& w, std::vector<Tag> tags) {
    // Entries are sorted into the ascending tag order the TIFF format requires. The tags are taken
    // by value, so the caller's list keeps its own order.
    std::sort(tags.begin(), tags.end(), [](const Tag& a, const Tag& b) { return a.tag < b.tag; });
    std::vector<std::uint32_t> places;
    for (const Tag& tag : tags) {
        // Values that fit in four bytes go inside the entry and get place 0. Longer ones are
        // written here, before the directory, and their offset is noted. A real offset is never 0,
        // because the 8-byte header always comes first.
        const std::size_t size = (tag.type == 3 ? 2 : 4) * tag.values.size();
        if (size <= 4) {
            places.push_back(0);
            continue;
        }
        places.push_back(static_cast<std::uint32_t>(out.size()));
        for (const std::uint32_t v : tag.values) {
            tag.type == 3 ? w.U16(out, v) : w.U32(out, v);
        }
    }
    // The directory must start on an even offset, so an odd length gets one pad byte.
    if (out.size() % 2 != 0) {
        out.append('\0');
    }
    const qsizetype start = out.size();
    w.U16(out, static_cast<std::uint32_t>(tags.size()));
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const Tag& tag = tags[i];
        w.U16(out, static_cast<std::uint32_t>(tag.tag));
        w.U16(out, static_cast<std::uint32_t>(tag.type));
        w.U32(out, static_cast<std::uint32_t>(tag.values.size()));
        if (places[i] != 0) {
            w.U32(out, places[i]);
            continue;
        }
        QByteArray inline_;
        for (const std::uint32_t v : tag.values) {
            tag.type == 3 ? w.U16(inline_, v) : w.U32(inline_, v);
        }
        // Inline values are left-justified and zero-padded to the four-byte field, so one
        // little-endian SHORT 5 becomes 05 00 00 00.
        out.append(inline_.leftJustified(4, '\0'));
    }
    // The next-directory link is written as 0, which ends the chain unless TiffFile fills it in
    // for a further page.
    const qsizetype link = out.size();
    w.U32(out, 0);
    (void)start;
    return link;
}

// Pairs the encoded file with the pixels it should decode to; both come from the same picture
// description.
PictureFixture Fixture(const std::string& name, const TiffPicture& picture, int morePages = 0) {
    return {name, TiffFile(picture, morePages), TiffExpected(picture)};
}

// A picture of the kind written every way: modifications applied by `adjust`.
template <typename Adjust>
PictureFixture Variant(const std::string& name, int width, int height, int photometric, int bits,
                       int samples, Adjust adjust) {
    // The default pattern is built first, so adjust can change settings or overwrite values before
    // anything is encoded.
    TiffPicture picture = TiffPattern(width, height, photometric, bits, samples);
    adjust(picture);
    return Fixture(name, picture);
}

PictureFixture Plain(const std::string& name, int width, int height, int photometric, int bits,
                     int samples) {
    return Variant(name, width, height, photometric, bits, samples, [](TiffPicture&) {});
}

// An 8-bit RGB picture encoded by Qt's own TIFF writer instead of by hand, and checked against the
// same expected pixels. It throws when the writer fails.
PictureFixture QtWritten() {
    const TiffPicture picture = TiffPattern(13, 7, 2, 8, 3);
    QImage image(13, 7, QImage::Format_RGB32);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 13; ++x) {
            // values holds three 8-bit samples per pixel in row order, so they go straight into
            // qRgb without scaling.
            const std::uint32_t* v = &picture.values[(static_cast<std::size_t>(y) * 13 + x) * 3];
            image.setPixel(
                x, y, qRgb(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2])));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(1); // LZW
    if (!writer.write(image)) {
        throw std::runtime_error("TIFF encoder: " + writer.errorString().toStdString());
    }
    return {"tiff-qt-written-lzw", bytes, TiffExpected(picture)};
}

} // namespace

// Writes codes most significant bit first, starting at 9 bits after a Clear code. The table maps a
// key, made of the prefix code shifted left 8 bits plus the next byte, to that string's code.
// Empty input gives only Clear followed by End.
QByteArray TiffLzw(const QByteArray& data) {
    constexpr std::uint32_t kClear = 256;
    constexpr std::uint32_t kEnd = 257;
    QByteArray out;
    // Only the low `pending` bits are still unwritten; older bits are already in out and may shift
    // off the top of the 64-bit word.
    std::uint64_t bits = 0; // pending, most significant first
    int pending = 0;
    int width = 9;
    std::uint32_t next = 258;
    std::uint32_t largest = 511; // the largest code of the current width
    std::unordered_map<std::uint32_t, std::uint32_t> table;
    const auto put = [&](std::uint32_t code) {
        bits = bits << width | code;
        pending += width;
        while (pending >= 8) {
            out.append(static_cast<char>((bits >> (pending - 8)) & 0xFF));
            pending -= 8;
        }
    };
    // Runs after each new table entry. The width grows once next passes the largest code of the
    // current width: after code 511 is assigned, next is 512 and codes become 10 bits. When next
    // reaches 4094, a Clear is sent at the current width and the table starts over at 258 with 9
    // bits.
    const auto grow = [&] {
        ++next;
        if (next == 4094) { // the table is full: start again
            put(kClear);
            table.clear();
            next = 258;
            width = 9;
            largest = 511;
        } else if (next > largest) {
            ++width;
            largest = (1u << width) - 1;
        }
    };
    put(kClear);
    if (!data.isEmpty()) {
        std::uint32_t prefix = static_cast<std::uint8_t>(data[0]);
        for (qsizetype i = 1; i < data.size(); ++i) {
            const std::uint8_t c = static_cast<std::uint8_t>(data[i]);
            // While prefix plus this byte is already in the table, the string keeps growing.
            // Otherwise the string so far is emitted, the longer string gets the next code, and a
            // new string starts from this byte.
            const std::uint32_t key = prefix << 8 | c;
            const auto found = table.find(key);
            if (found != table.end()) {
                prefix = found->second;
                continue;
            }
            put(prefix);
            table[key] = next;
            prefix = c;
            grow();
        }
        // The last string is emitted and grow runs once more, so End is written at the width
        // reached after this last code is counted.
        put(prefix);
        grow();
    }
    put(kEnd);
    // Any leftover bits go out in one final byte, moved to the top and filled with zeros.
    if (pending > 0) {
        out.append(static_cast<char>((bits << (8 - pending)) & 0xFF));
    }
    return out;
}

// A run of 2 to 128 equal bytes becomes the count byte 1 - n followed by that byte. Other bytes go
// out in literal groups of up to 128, led by n - 1. For example, AAAB gives -2, A, then 0, B.
QByteArray PackBits(const QByteArray& data) {
    QByteArray out;
    qsizetype i = 0;
    while (i < data.size()) {
        qsizetype run = 1;
        while (i + run < data.size() && run < 128 && data[i + run] == data[i]) {
            ++run;
        }
        if (run >= 2) {
            out.append(static_cast<char>(1 - run));
            out.append(data[i]);
            i += run;
            continue;
        }
        qsizetype literal = 1;
        // A literal stops before a pair of equal bytes so that the pair can open a run.
        while (i + literal < data.size() && literal < 128 &&
               !(i + literal + 1 < data.size() && data[i + literal] == data[i + literal + 1])) {
            ++literal;
        }
        out.append(static_cast<char>(literal - 1));
        out.append(data.mid(i, literal));
        i += literal;
    }
    return out;
}

// Lays out the header, then every block padded to an even length, then one directory per page.
// Every page repeats the same tags and so points at the same blocks.
QByteArray TiffFile(const TiffPicture& p, int morePages) {
    const Writer w(p.bigEndian);
    QByteArray out(p.bigEndian ? QByteArray("MM\0\x2A", 4) : QByteArray("II\x2A\0", 4));
    w.U32(out, 0); // the first directory, set below
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> counts;
    for (const QByteArray& block : Blocks(p, w)) {
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        counts.push_back(static_cast<std::uint32_t>(block.size()));
        out.append(block);
        if (out.size() % 2 != 0) {
            out.append('\0');
        }
    }
    const bool tiled = p.tileWidth > 0;
    // With shortOffsets the offset and count arrays are stored as SHORT (type 3); otherwise they
    // are LONG (type 4).
    const int arrays = p.shortOffsets ? 3 : 4;
    // Tags in TIFF numbering: width, height, bits per sample (one entry per sample), compression,
    // photometric interpretation, strip or tile offsets, samples per pixel, strip or tile byte
    // counts, and planar configuration, where 2 means separate planes.
    std::vector<Tag> tags = {
        {256, 4, {static_cast<std::uint32_t>(p.width)}},
        {257, 4, {static_cast<std::uint32_t>(p.height)}},
        {258, 3,
         std::vector<std::uint32_t>(static_cast<std::size_t>(p.samples),
                                    static_cast<std::uint32_t>(p.bits))},
        {259, 3, {static_cast<std::uint32_t>(p.compression)}},
        {262, 3, {static_cast<std::uint32_t>(p.photometric)}},
        {tiled ? 324 : 273, arrays, offsets},
        {277, 3, {static_cast<std::uint32_t>(p.samples)}},
        {tiled ? 325 : 279, arrays, counts},
        {284, 3, {p.planar ? 2u : 1u}},
    };
    if (tiled) {
        tags.push_back({322, 4, {static_cast<std::uint32_t>(p.tileWidth)}});
        tags.push_back({323, 4, {static_cast<std::uint32_t>(p.tileHeight)}});
    } else {
        tags.push_back(
            {278, 4, {static_cast<std::uint32_t>(p.rowsPerStrip > 0 ? p.rowsPerStrip : p.height)}});
    }
    // Predictor 1 means no prediction, so the tag is written only for other values.
    if (p.predictor != 1) {
        tags.push_back({317, 3, {static_cast<std::uint32_t>(p.predictor)}});
    }
    if (!p.colourMap.empty()) {
        tags.push_back(
            {320, 3, std::vector<std::uint32_t>(p.colourMap.begin(), p.colourMap.end())});
    }
    // Samples beyond the colour ones are declared as extra samples, each of the kind
    // p.extraSamples; RGB with 4 samples gives one.
    const int extra = p.samples - ColourSamples(p.photometric);
    if (extra > 0) {
        tags.push_back({338, 3,
                        std::vector<std::uint32_t>(static_cast<std::size_t>(extra),
                                                   static_cast<std::uint32_t>(p.extraSamples))});
    }
    // Any further tags are always written as LONG values.
    for (const auto& [tag, values] : p.extraTags) {
        tags.push_back({tag, 4, values});
    }
    // link starts at the header's first-directory field at byte 4 and then moves to each new
    // directory's own next link.
    qsizetype link = 4;
    for (int page = 0; page <= morePages; ++page) {
        if (out.size() % 2 != 0) {
            out.append('\0');
        }
        // The directory starts after its own longer values: note where it will be.
        QByteArray directory = out;
        const qsizetype next = PutDirectory(directory, w, tags);
        // PutDirectory returns the link position, which comes after 2 count bytes and 12 bytes per
        // entry, so the directory starts that far back. Ten tags with the link at 300 start at
        // 178.
        const qsizetype start = next - 2 - 12 * static_cast<qsizetype>(tags.size());
        w.Set32(directory, link, static_cast<std::uint32_t>(start));
        out = directory;
        link = next;
    }
    return out;
}

// Returns a copy of a TIFF with the first value of one tag in the first directory replaced. It
// reads and writes in little-endian order, so it fits files that begin with II. A tag that is not
// in that directory throws.
QByteArray TiffWithValue(const QByteArray& tiff, int tag, std::uint32_t value) {
    const auto at = [&](qsizetype pos, int bytes) {
        std::uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) {
            v = v << 8 | static_cast<std::uint8_t>(tiff[pos + i]);
        }
        return v;
    };
    const qsizetype directory = at(4, 4);
    for (std::uint32_t i = 0; i < at(directory, 2); ++i) {
        const qsizetype entry = directory + 2 + 12 * static_cast<qsizetype>(i);
        if (static_cast<int>(at(entry, 2)) != tag) {
            continue;
        }
        QByteArray out = tiff;
        // Only the first SHORT or LONG slot of the value field is overwritten; the count and any
        // further values stay as they were.
        const int size = at(entry + 2, 2) == 3 ? 2 : 4;
        for (int b = 0; b < size; ++b) {
            out[entry + 8 + b] = static_cast<char>((value >> (8 * b)) & 0xFF);
        }
        return out;
    }
    throw std::runtime_error("TiffWithValue: no tag " + std::to_string(tag));
}

// Fills every sample from PatternLevel by position and sample index, pixel by pixel in row order.
// Palette pictures also get a colour map of 2^bits entries for each of red, green and blue, stored
// one channel after another.
TiffPicture TiffPattern(int width, int height, int photometric, int bits, int samples) {
    TiffPicture picture;
    picture.width = width;
    picture.height = height;
    picture.photometric = photometric;
    picture.bits = bits;
    picture.samples = samples;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < samples; ++c) {
                picture.values.push_back(PatternLevel(bits, x, y, c));
            }
        }
    }
    if (photometric == 3) {
        // At 16 bits this is 65536 entries per channel, and each map value is a 16-bit level.
        const std::uint32_t entries = 1u << bits;
        for (int channel = 0; channel < 3; ++channel) {
            for (std::uint32_t i = 0; i < entries; ++i) {
                const std::uint32_t v =
                    channel == 0   ? (i < kEdges16.size() ? kEdges16[i] : (i * 2749) % 65536)
                    : channel == 1 ? (i * 6151 + 77) % 65536
                                   : 65535 - (i * 977) % 65536;
                picture.colourMap.push_back(static_cast<std::uint16_t>(v));
            }
        }
    }
    return picture;
}

// Builds the pixels a decoder should give. Levels are scaled to 8 bits by Level, palettes go
// through the colour map, and other interpretations use the first three samples, so any extra
// samples are left out.
PixelBuffer TiffExpected(const TiffPicture& p) {
    const std::uint32_t max = (1u << p.bits) - 1;
    return MakePixels(p.width, p.height, [&](int x, int y) {
        const std::uint32_t* v = &p.values[(static_cast<std::size_t>(y) * p.width + x) * p.samples];
        switch (p.photometric) {
        case 0: { // white is 0: the level of max - v
            const std::uint8_t g = Level(max - v[0], p.bits);
            return Rgb{g, g, g};
        }
        case 1: {
            const std::uint8_t g = Level(v[0], p.bits);
            return Rgb{g, g, g};
        }
        case 3: {
            // The red, green and blue tables follow one another in colourMap, each `entries` long,
            // and all three are indexed by the pixel's one sample.
            const std::size_t entries = std::size_t{1} << p.bits;
            return Rgb{Level(p.colourMap[v[0]], 16), Level(p.colourMap[entries + v[0]], 16),
                       Level(p.colourMap[2 * entries + v[0]], 16)};
        }
        default:
            return Rgb{Level(v[0], p.bits), Level(v[1], p.bits), Level(v[2], p.bits)};
        }
    });
}

// Collects every hand-written case under a name that spells out its interpretation, depth and
// options. Each case starts from TiffPattern and then gets its adjustments.
std::vector<PictureFixture> TiffFixtures() {
    const auto lzw = [](TiffPicture& p) { p.compression = 5; };
    std::vector<PictureFixture> f;
    // Grey both ways round, every depth.
    for (const int bits : {1, 2, 4, 8, 16}) {
        const std::string depth = std::to_string(bits) + "bit";
        f.push_back(Plain("tiff-grey-" + depth, 19, 6, 1, bits, 1));
        f.push_back(Plain("tiff-grey-" + depth + "-white-is-0", 19, 6, 0, bits, 1));
    }
    f.push_back(Variant("tiff-grey-16bit-big-endian", 19, 6, 1, 16, 1,
                        [](TiffPicture& p) { p.bigEndian = true; }));
    // Palettes: the colour map's 16-bit entries round to 8 bits.
    for (const int bits : {1, 2, 4, 8, 16}) {
        f.push_back(Plain("tiff-palette-" + std::to_string(bits) + "bit", 19, 6, 3, bits, 1));
    }
    f.push_back(Variant("tiff-palette-8bit-big-endian", 19, 6, 3, 8, 1,
                        [](TiffPicture& p) { p.bigEndian = true; }));
    // RGB, chunky and in planes, with alpha of each kind (colours as stored).
    for (const int bits : {8, 16}) {
        const std::string depth = std::to_string(bits) + "bit";
        f.push_back(Plain("tiff-rgb-" + depth, 11, 7, 2, bits, 3));
        f.push_back(Variant("tiff-rgb-" + depth + "-planar", 11, 7, 2, bits, 3,
                            [](TiffPicture& p) { p.planar = true; }));
        f.push_back(Variant("tiff-rgb-" + depth + "-big-endian", 11, 7, 2, bits, 3,
                            [](TiffPicture& p) { p.bigEndian = true; }));
        for (const int kind : {0, 1, 2}) {
            f.push_back(Variant("tiff-rgba-" + depth + "-extra-" + std::to_string(kind), 11, 7, 2,
                                bits, 4, [kind](TiffPicture& p) { p.extraSamples = kind; }));
        }
        f.push_back(Variant("tiff-rgba-" + depth + "-planar", 11, 7, 2, bits, 4,
                            [](TiffPicture& p) { p.planar = true; }));
    }
    f.push_back(Plain("tiff-grey-alpha-8bit", 11, 7, 1, 8, 2));
    f.push_back(Variant("tiff-grey-alpha-16bit-planar", 11, 7, 1, 16, 2,
                        [](TiffPicture& p) { p.planar = true; }));
    // Compression, with and without the horizontal predictor.
    for (const auto& [name, compression] :
         {std::pair{"lzw", 5}, std::pair{"deflate", 8}, std::pair{"packbits", 32773}}) {
        // A structured binding cannot be captured directly before C++20, so compression is copied
        // into the capture.
        const auto compress = [compression = compression](TiffPicture& p) {
            p.compression = compression;
        };
        f.push_back(Variant(std::string("tiff-rgb-8bit-") + name, 11, 7, 2, 8, 3, compress));
        f.push_back(Variant(std::string("tiff-grey-1bit-") + name, 19, 6, 1, 1, 1, compress));
        f.push_back(Variant(std::string("tiff-palette-4bit-") + name, 19, 6, 3, 4, 1, compress));
        f.push_back(Variant(std::string("tiff-rgb-16bit-planar-") + name, 11, 7, 2, 16, 3,
                            [compression = compression](TiffPicture& p) {
                                p.compression = compression;
                                p.planar = true;
                            }));
    }
    for (const auto& [name, compression] : {std::pair{"lzw", 5}, std::pair{"deflate", 8}}) {
        const auto differenced = [compression = compression](TiffPicture& p) {
            p.compression = compression;
            p.predictor = 2;
        };
        const std::string suffix = std::string("-") + name + "-predictor";
        f.push_back(Variant("tiff-rgb-8bit" + suffix, 11, 7, 2, 8, 3, differenced));
        f.push_back(Variant("tiff-rgba-8bit-extra-2" + suffix, 11, 7, 2, 8, 4, differenced));
        f.push_back(Variant("tiff-rgb-16bit" + suffix, 11, 7, 2, 16, 3, differenced));
        f.push_back(Variant("tiff-grey-8bit" + suffix, 19, 6, 1, 8, 1, differenced));
        f.push_back(Variant("tiff-grey-16bit-white-is-0" + suffix, 19, 6, 0, 16, 1, differenced));
        f.push_back(Variant("tiff-grey-alpha-8bit" + suffix, 11, 7, 1, 8, 2, differenced));
        f.push_back(Variant("tiff-palette-8bit" + suffix, 19, 6, 3, 8, 1, differenced));
        f.push_back(Variant("tiff-rgb-8bit-planar" + suffix, 11, 7, 2, 8, 3,
                            [compression = compression](TiffPicture& p) {
                                p.compression = compression;
                                p.predictor = 2;
                                p.planar = true;
                            }));
    }
    // Enough varied data for LZW codes of every width and a full table started over.
    f.push_back(Variant("tiff-grey-8bit-lzw-long", 96, 80, 1, 8, 1, [](TiffPicture& p) {
        p.compression = 5;
        // 7680 values from a quadratic taken mod 251 replace the pattern; all of them stay valid
        // 8-bit levels.
        for (std::size_t i = 0; i < p.values.size(); ++i) {
            p.values[i] = static_cast<std::uint32_t>((i * i * 7 + i * 13) % 251);
        }
    }));
    // Strips of several rows (the last one short), and tiles, partly outside the picture.
    f.push_back(Variant("tiff-rgb-8bit-strips-of-3", 11, 7, 2, 8, 3,
                        [](TiffPicture& p) { p.rowsPerStrip = 3; }));
    f.push_back(Variant("tiff-grey-4bit-planar-strips-of-3-short-offsets", 19, 6, 1, 4, 2,
                        [](TiffPicture& p) {
                            p.rowsPerStrip = 3; // two strips a plane: inside the entry
                            p.planar = true;
                            p.shortOffsets = true;
                        }));
    // 16 x 16 tiles leave a 40 x 21 picture with tiles hanging past its right and bottom edges.
    const auto tiles = [](TiffPicture& p) {
        p.tileWidth = 16;
        p.tileHeight = 16;
    };
    f.push_back(Variant("tiff-rgb-8bit-tiles", 40, 21, 2, 8, 3, tiles));
    f.push_back(Variant("tiff-rgba-8bit-tiles-lzw-predictor", 40, 21, 2, 8, 4, [&](TiffPicture& p) {
        tiles(p);
        p.compression = 5;
        p.predictor = 2;
    }));
    f.push_back(
        Variant("tiff-rgb-16bit-planar-tiles-deflate", 40, 21, 2, 16, 3, [&](TiffPicture& p) {
            tiles(p);
            p.planar = true;
            p.compression = 8;
        }));
    f.push_back(Variant("tiff-grey-1bit-tiles", 40, 21, 1, 1, 1, tiles));
    f.push_back(
        Variant("tiff-grey-2bit-white-is-0-tiles-packbits", 40, 21, 0, 2, 1, [&](TiffPicture& p) {
            tiles(p);
            p.compression = 32773;
        }));
    f.push_back(Variant("tiff-palette-8bit-tiles", 40, 21, 3, 8, 1, tiles));
    f.push_back(Variant("tiff-grey-16bit-tiles-lzw", 40, 21, 1, 16, 1, [&](TiffPicture& p) {
        tiles(p);
        lzw(p);
    }));
    // A 5 x 3 picture fits in one 32 x 16 tile, which is mostly zero padding.
    f.push_back(Variant("tiff-rgb-8bit-smaller-than-a-tile", 5, 3, 2, 8, 3, [](TiffPicture& p) {
        p.tileWidth = 32;
        p.tileHeight = 16;
    }));
    f.push_back(Variant("tiff-grey-4bit-smaller-than-a-tile", 5, 3, 1, 4, 1, tiles));
    // Orientation, a colour profile, an unknown tag and further pages change nothing.
    f.push_back(Variant("tiff-rgb-8bit-orientation-6-profile-unknown-tag", 11, 7, 2, 8, 3,
                        [](TiffPicture& p) {
                            // Orientation, an ICC profile tag and an unassigned tag are all
                            // written as LONGs, and the expected pixels stay the same.
                            p.extraTags = {{274, {6}}, {34675, {1, 2, 3}}, {65000, {7}}};
                        }));
    f.push_back(Variant("tiff-grey-8bit-orientation-3", 19, 6, 1, 8, 1, [](TiffPicture& p) {
        p.extraTags = {{274, {3}}};
    }));
    // morePages 2 gives three directories that share one set of strips.
    f.push_back(Fixture("tiff-rgb-8bit-three-pages", TiffPattern(11, 7, 2, 8, 3), 2));
    f.push_back(QtWritten());
    return f;
}
