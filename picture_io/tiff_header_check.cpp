// The TIFF check: the directory chain (every directory inside the file, no loop), the first
// directory's values inside the file, a variant the decoder reads, and every strip or tile of
// the first picture present and inside the file.

#include "header_check_support.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace header_check {
namespace {

// More directories than this are refused: walking them costs time for nothing (only the first
// page is read), and a loop that starts far down the chain is caught by this bound.
constexpr std::uint64_t kMaxDirectories = 65536;

// The most samples a pixel read: colour and alpha take 4; files of more (spectral bands) are
// not pictures the tool reads.
constexpr std::uint32_t kMaxSamples = 8;

// TIFF field type codes for SHORT and LONG, compared with Entry::type where only these two are
// allowed, as for strip and tile offsets, byte counts and the colour map.
constexpr std::uint32_t kShort = 3;
constexpr std::uint32_t kLong = 4;

// Tag numbers looked up in the first directory; entries with any other tag are kept in
// Directory::entries but never read.
enum Tag : std::uint32_t {
    kWidth = 256,
    kHeight = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kFillOrder = 266,
    kStripOffsets = 273,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kPlanarConfig = 284,
    kPredictor = 317,
    kColourMap = 320,
    kTileWidth = 322,
    kTileLength = 323,
    kTileOffsets = 324,
    kTileByteCounts = 325,
    kSampleFormat = 339,
};

// Bytes a value of the type takes; 0 for a type unknown to TIFF (such entries are skipped).
std::uint64_t TypeSize(std::uint32_t type) {
    // The size times the count decides where the values lie: 4 bytes or less stay inside the
    // entry, more sit at an offset (see ReadDirectory); 0 makes ReadDirectory drop the entry.
    switch (type) {
    case 1: // BYTE
    case 2: // ASCII
    case 6: // SBYTE
    case 7: // UNDEFINED
        return 1;
    case 3: // SHORT
    case 8: // SSHORT
        return 2;
    case 4:  // LONG
    case 9:  // SLONG
    case 11: // FLOAT
    case 13: // IFD
        return 4;
    case 5:  // RATIONAL
    case 10: // SRATIONAL
    case 12: // DOUBLE
    case 16: // LONG8
    case 17: // SLONG8
    case 18: // IFD8
        return 8;
    default:
        return 0;
    }
}

// One 12-byte directory entry: tag and type from its first two SHORTs, count from the LONG at +4;
// values is always an absolute file position, so Reader::Value needs no further lookup.
struct Entry {
    std::uint32_t tag = 0;
    std::uint32_t type = 0;
    std::uint64_t count = 0;
    std::uint64_t values = 0; // where the values lie: the entry's last 4 bytes when they fit
};

// Reads 16- and 32-bit numbers in the file's byte order, as chosen from the header; it does no
// bounds checks itself, so every caller keeps positions inside the file.
class Reader {
  public:
    Reader(Bytes d, bool bigEndian) : m_d(d), m_big(bigEndian) {}
    std::uint32_t U16(std::uint64_t pos) const { return m_big ? U16be(m_d, pos) : U16le(m_d, pos); }
    std::uint32_t U32(std::uint64_t pos) const { return m_big ? U32be(m_d, pos) : U32le(m_d, pos); }
    std::uint64_t Size() const { return m_d.size(); }

    // The unsigned value `index` of a BYTE, SHORT or LONG entry (the caller keeps `index` below
    // the count; the values lie inside the file).
    std::uint32_t Value(const Entry& entry, std::uint64_t index) const {
        // Any type other than BYTE and SHORT is read as LONG, so callers check IsInteger or the
        // type before calling this.
        switch (entry.type) {
        case 1:
            return m_d[entry.values + index];
        case kShort:
            return U16(entry.values + 2 * index);
        default:
            return U32(entry.values + 4 * index);
        }
    }

  private:
    Bytes m_d;
    bool m_big;
};

// Empty when a directory lies whole at `offset`; otherwise the reason.
std::string DirectoryError(const Reader& r, std::uint64_t offset) {
    // The first 8 bytes are the header (byte order, version, first directory offset), so a
    // directory there would overlap it.
    if (offset < 8) {
        return "corrupt TIFF: a directory at offset " + std::to_string(offset) +
               " inside the header";
    }
    // The 2-byte entry count must be readable before the directory's full size can be known.
    if (offset + 2 > r.Size()) {
        return "TIFF directory offset " + std::to_string(offset) +
               " lies beyond the end of the file (" + std::to_string(r.Size()) + " bytes)";
    }
    // A directory is a 2-byte count, 12 bytes an entry and a 4-byte link to the next; 10 entries
    // at offset 8 end at 8 + 2 + 120 + 4 = 134.
    const std::uint64_t end = offset + 2 + 12 * std::uint64_t{r.U16(offset)} + 4;
    if (end > r.Size()) {
        return "truncated TIFF directory at offset " + std::to_string(offset);
    }
    return {};
}

// The 4-byte link after the last entry, 0 ending the chain; DirectoryError must accept `offset`
// first, or this reads past the file.
std::uint64_t NextDirectory(const Reader& r, std::uint64_t offset) {
    return r.U32(offset + 2 + 12 * std::uint64_t{r.U16(offset)});
}

// Empty when the chain of directories from `first` lies inside the file and ends; otherwise
// the reason. Brent's cycle finding: a loop is found within the first kMaxDirectories steps
// without keeping the offsets seen.
std::string ChainError(const Reader& r, std::uint64_t first) {
    if (std::string error = DirectoryError(r, first); !error.empty()) {
        return error;
    }
    // Brent's method: the hare walks one directory a step; the tortoise jumps to the hare whenever
    // `length` reaches `power` (1, 2, 4, ...), so once `power` is at least the loop's length and
    // the tortoise is inside the loop, the hare meets it.
    std::uint64_t tortoise = first;
    std::uint64_t hare = NextDirectory(r, first);
    std::uint64_t power = 1;
    std::uint64_t length = 1;
    for (std::uint64_t steps = 1; hare != 0; ++steps) {
        // A directory linking to itself is found at once: first = F, hare = next(F) = F.
        if (hare == tortoise) {
            return "corrupt TIFF: the directory chain loops back to offset " + std::to_string(hare);
        }
        // At step k the hare is directory k + 1, so a chain whose 65537th directory exists is
        // refused.
        if (steps >= kMaxDirectories) {
            return "TIFF of more than " + std::to_string(kMaxDirectories) + " directories";
        }
        // Each directory is checked before NextDirectory reads its link, keeping that read inside
        // the file.
        if (std::string error = DirectoryError(r, hare); !error.empty()) {
            return error;
        }
        // With power = length = 1 on the first step the tortoise moves to the second directory and
        // power becomes 2; it next moves two steps later, then four.
        if (power == length) {
            tortoise = hare;
            power *= 2;
            length = 0;
        }
        hare = NextDirectory(r, hare);
        ++length;
    }
    return {};
}

// The first directory: its entries, each with its values inside the file.
struct Directory {
    std::vector<Entry> entries;

    // A linear search; every lookup walks the entries in file order.
    const Entry* Find(std::uint32_t tag) const {
        for (const Entry& entry : entries) {
            if (entry.tag == tag) {
                return &entry; // the first of duplicates, as readers take it
            }
        }
        return nullptr;
    }
};

// ChainError must have accepted `offset`, so all 12-byte entries lie inside the file; entries of
// unknown type are dropped, the others have their values checked to lie inside the file.
std::string ReadDirectory(const Reader& r, std::uint64_t offset, Directory& directory) {
    const std::uint32_t count = r.U16(offset);
    // An empty first directory means no picture at all, whatever the rest of the chain holds.
    if (count == 0) {
        return "the TIFF file holds no picture (its first directory is empty)";
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = offset + 2 + 12 * std::uint64_t{i};
        // Values start inline at the entry's last 4 bytes, read in file byte order like any other
        // value; a SHORT count 1 is thus read from at + 8.
        Entry entry{r.U16(at), r.U16(at + 2), r.U32(at + 4), at + 8};
        const std::uint64_t size = TypeSize(entry.type);
        if (size == 0) {
            continue;
        }
        // A SHORT of count 2 takes 4 bytes and stays inline; count 3 takes 6 and moves to an
        // offset. Size at most 8 times a 32-bit count cannot overflow 64 bits, nor can the sum
        // below.
        if (size * entry.count > 4) {
            entry.values = r.U32(at + 8);
            if (entry.values < 8) {
                return "corrupt TIFF: the value of tag " + std::to_string(entry.tag) +
                       " lies inside the header";
            }
            if (entry.values + size * entry.count > r.Size()) {
                return "TIFF tag " + std::to_string(entry.tag) + ": its value at offset " +
                       std::to_string(entry.values) + " lies beyond the end of the file (" +
                       std::to_string(r.Size()) + " bytes)";
            }
        }
        directory.entries.push_back(entry);
    }
    return {};
}

// Only BYTE, SHORT and LONG qualify; signed, rational, floating and 8-byte types are refused
// wherever an unsigned value is needed.
bool IsInteger(const Entry& entry) {
    return entry.type == 1 || entry.type == kShort || entry.type == kLong;
}

// A tag's first value; `fallback` when the tag is absent. Empty when it is not an unsigned
// integer.
std::optional<std::uint32_t> Single(const Reader& r, const Directory& directory, std::uint32_t tag,
                                    std::uint32_t fallback) {
    const Entry* entry = directory.Find(tag);
    // A count of 0 is taken as if the tag were absent, so the TIFF default in `fallback` applies.
    if (entry == nullptr || entry->count == 0) {
        return fallback;
    }
    if (!IsInteger(*entry)) {
        return std::nullopt;
    }
    return r.Value(*entry, 0);
}

// Empty when every one of a per-sample tag's values (as many as given, at most `samples`) is
// the first; otherwise the reason.
std::string SameForEverySample(const Reader& r, const Directory& directory, std::uint32_t tag,
                               std::uint32_t samples, const char* what) {
    // An absent or non-integer tag passes here; CheckTiff already reads both tags through Single,
    // which refuses a non-integer type.
    const Entry* entry = directory.Find(tag);
    if (entry == nullptr || !IsInteger(*entry)) {
        return {};
    }
    // Values beyond `samples` are ignored; with fewer, only those given are compared.
    // BitsPerSample 8, 8, 16 for 3 samples is refused.
    const std::uint64_t given = std::min<std::uint64_t>(entry->count, samples);
    for (std::uint64_t i = 1; i < given; ++i) {
        if (r.Value(*entry, i) != r.Value(*entry, 0)) {
            return std::string("unsupported TIFF variant (") + what + " differing by sample)";
        }
    }
    return {};
}

// Only for messages; the leading comma joins the name onto the number that precedes it.
const char* PhotometricName(std::uint32_t photometric) {
    switch (photometric) {
    case 4:
        return ", transparency mask";
    case 5:
        return ", separated (CMYK)";
    case 6:
        return ", YCbCr";
    case 8:
    case 9:
    case 10:
        return ", CIE L*a*b*";
    case 32844:
    case 32845:
        return ", LogLuv";
    default:
        return "";
    }
}

// Only for messages, like PhotometricName.
const char* CompressionName(std::uint32_t compression) {
    switch (compression) {
    case 2:
        return ", CCITT modified Huffman";
    case 3:
        return ", CCITT Group 3 fax";
    case 4:
        return ", CCITT Group 4 fax";
    case 6:
    case 7:
        return ", JPEG";
    case 34712:
        return ", JPEG 2000";
    case 34925:
        return ", LZMA";
    case 50000:
        return ", Zstandard";
    case 50001:
        return ", WebP";
    default:
        return "";
    }
}

// Both codes are taken as Deflate.
bool Deflate(std::uint32_t compression) { return compression == 8 || compression == 32946; }

// Empty when the decoder reads this kind of pixel; otherwise the reason.
std::string VariantError(const TiffLayout& t, std::uint32_t sampleFormat) {
    // Accepted photometric values are 0 and 1 (grey, white or black as 0), 2 (RGB) and 3
    // (palette).
    const std::uint32_t photometric = t.photometric;
    if (photometric > 3) {
        return "unsupported TIFF variant (photometric interpretation " +
               std::to_string(photometric) + PhotometricName(photometric) + ")";
    }
    if (t.samples > kMaxSamples) {
        return "unsupported TIFF variant (" + std::to_string(t.samples) + " samples a pixel)";
    }
    // RGB needs three colour samples; grey and palette one; whatever is left over counts as extra
    // samples.
    const std::uint32_t colourSamples = photometric == 2 ? 3 : 1;
    if (t.samples < colourSamples) {
        return "corrupt TIFF: " + std::to_string(t.samples) + " samples a pixel for RGB";
    }
    const bool extra = t.samples > colourSamples;
    const std::string bits = std::to_string(t.bits);
    if (photometric == 2) {
        if (t.bits != 8 && t.bits != 16) {
            return "unsupported TIFF variant (RGB of " + bits + " bits a sample)";
        }
        // Interleaved RGB allows one extra sample (4 a pixel); planar RGB may carry up to
        // kMaxSamples, each plane read apart.
        if (!t.planar && t.samples > 4) {
            return "unsupported TIFF variant (RGB with " + std::to_string(t.samples - 3) +
                   " extra samples a pixel)";
        }
    } else {
        if (t.bits != 1 && t.bits != 2 && t.bits != 4 && t.bits != 8 && t.bits != 16) {
            return "unsupported TIFF variant (" + bits + " bits a sample)";
        }
        // A palette picture carries nothing but its index; interleaved grey with extras is read
        // only at 8 bits.
        if (photometric == 3 && extra) {
            return "unsupported TIFF variant (palette with extra samples)";
        }
        if (extra && !t.planar && t.bits != 8) {
            return "unsupported TIFF variant (grey of " + bits + " bits with extra samples)";
        }
    }
    if (sampleFormat == 2) {
        return "unsupported TIFF variant (signed samples)";
    }
    // Sample format 1 is unsigned; 4 (undefined) is read the same way.
    if (sampleFormat != 1 && sampleFormat != 4) { // 4: undefined, read as unsigned
        return "unsupported TIFF variant (floating-point or complex samples)";
    }
    const std::uint32_t c = t.compression;
    // Accepted: 1 none, 5 LZW, 8 or 32946 Deflate, 32773 PackBits.
    if (c != 1 && c != 5 && !Deflate(c) && c != 32773) {
        return "unsupported TIFF compression " + std::to_string(c) + CompressionName(c);
    }
    // Predictor 1 is none, 2 horizontal differencing, 3 floating point; other values are not
    // defined.
    if (t.predictor == 3) {
        return "unsupported TIFF variant (floating-point predictor)";
    }
    if (t.predictor != 1 && t.predictor != 2) {
        return "corrupt TIFF: predictor " + std::to_string(t.predictor);
    }
    // Horizontal differencing is accepted only with LZW or Deflate, and only on 8- or 16-bit
    // samples.
    if (t.predictor == 2 && c != 5 && !Deflate(c)) {
        return "unsupported TIFF variant (horizontal predictor without LZW or Deflate)";
    }
    if (t.predictor == 2 && t.bits != 8 && t.bits != 16) {
        return "unsupported TIFF variant (horizontal predictor with " + bits + "-bit samples)";
    }
    return {};
}

// Empty when the strips or tiles are laid out within the limit; `t` then has their geometry.
std::string BlockGeometryError(const Reader& r, const Directory& directory,
                               const PictureHeader& header, TiffLayout& t) {
    const std::uint64_t width = static_cast<std::uint64_t>(header.width);
    const std::uint64_t height = static_cast<std::uint64_t>(header.height);
    // Tiles are taken whenever a TileWidth entry exists, even without TileOffsets; BlocksError
    // then reports the offsets as missing.
    t.tiled = directory.Find(kTileWidth) != nullptr;
    if (t.tiled) {
        const std::optional<std::uint32_t> tw = Single(r, directory, kTileWidth, 0);
        const std::optional<std::uint32_t> th = Single(r, directory, kTileLength, 0);
        // A non-integer or absent tile length gives nullopt or 0 and fails here; the message shows
        // 0 for such a side.
        if (!tw || !th || *tw == 0 || *th == 0 || *tw % 16 != 0 || *th % 16 != 0) {
            return "unsupported TIFF tile size " + std::to_string(tw.value_or(0)) + " x " +
                   std::to_string(th.value_or(0)) + " (not multiples of 16)";
        }
        t.blockWidth = *tw;
        t.blockHeight = *th;
        // The decoder works on whole tiles: a picture smaller than one tile grows to it.
        const std::uint64_t area =
            std::max<std::uint64_t>(width, *tw) * std::max<std::uint64_t>(height, *th);
        if (area > static_cast<std::uint64_t>(kMaxPicturePixels)) {
            return "TIFF tiles of " + Size(*tw, *th) + " pixels for a picture of " +
                   Size(header.width, header.height) + " pixels exceed the limit of " +
                   std::to_string(kMaxPicturePixels) + " pixels";
        }
        // Tiles a plane, rounded up both ways: 1000 x 600 in 256 x 256 tiles gives 4 x 3 = 12.
        t.blocksPerPlane = ((width + *tw - 1) / *tw) * ((height + *th - 1) / *th);
        return {};
    }
    // Without RowsPerStrip the default means one strip for the whole picture; clamping to the
    // height keeps blockHeight meaningful.
    const std::optional<std::uint32_t> rows = Single(r, directory, kRowsPerStrip, 0xFFFFFFFFu);
    if (!rows || *rows == 0) {
        return "corrupt TIFF: " + std::to_string(rows.value_or(0)) + " rows a strip";
    }
    t.blockWidth = static_cast<std::uint32_t>(width);
    t.blockHeight = static_cast<std::uint32_t>(std::min<std::uint64_t>(*rows, height));
    // Height 100 at 16 rows a strip gives 7 strips, the last of 4 rows.
    t.blocksPerPlane = (height + t.blockHeight - 1) / t.blockHeight;
    return {};
}

// Empty when every strip or tile is there, inside the file and, uncompressed, complete.
std::string BlocksError(const Reader& r, const Directory& directory, const PictureHeader& header,
                        TiffLayout& t) {
    const char* kind = t.tiled ? "tile" : "strip";
    const Entry* offsets = directory.Find(t.tiled ? kTileOffsets : kStripOffsets);
    const Entry* counts = directory.Find(t.tiled ? kTileByteCounts : kStripByteCounts);
    // Planar pictures store one full set of strips or tiles a sample: planar RGB in 7 strips needs
    // 21.
    const std::uint64_t planes = t.planar ? t.samples : 1;
    const std::uint64_t blocks = t.blocksPerPlane * planes;
    for (const auto& [entry, what] :
         {std::pair{offsets, "offsets"}, std::pair{counts, "byte counts"}}) {
        const std::string name = std::string("TIFF ") + kind + " " + what;
        if (entry == nullptr || entry->count == 0) {
            return name + " are missing";
        }
        if (entry->type != kShort && entry->type != kLong) {
            return "corrupt TIFF: " + std::string(kind) + " " + what + " of type " +
                   std::to_string(entry->type);
        }
        // Entries beyond the blocks needed are ignored.
        if (entry->count < blocks) {
            return name + " missing: " + std::to_string(entry->count) + " given, " +
                   std::to_string(blocks) + " needed";
        }
    }
    // The decoder reads offsets and byte counts from these positions, in the type and count
    // checked here.
    t.offsets = {offsets->values, offsets->type, offsets->count};
    t.byteCounts = {counts->values, counts->type, counts->count};

    const std::uint64_t samplesInBlock = t.planar ? 1 : t.samples;
    // Samples are packed without gaps and each row padded to a whole byte: 10 pixels of 1-bit grey
    // take (10 + 7) / 8 = 2 bytes.
    const std::uint64_t rowBytes = (t.blockWidth * samplesInBlock * t.bits + 7) / 8;
    const std::uint64_t height = static_cast<std::uint64_t>(header.height);
    for (std::uint64_t i = 0; i < blocks; ++i) {
        // Indices stay below `blocks`, which is at most the count, so Value reads inside the
        // values ReadDirectory checked.
        const std::uint64_t offset = r.Value(*offsets, i);
        const std::uint64_t bytes = r.Value(*counts, i);
        const std::string block = std::string("TIFF ") + kind + " " + std::to_string(i);
        if (offset == 0 || bytes == 0) {
            return block + " is missing (offset " + std::to_string(offset) + ", " +
                   std::to_string(bytes) + " bytes)";
        }
        if (offset < 8) {
            // substr(5) drops the leading "TIFF " so the message reads "corrupt TIFF: strip 3
            // ...".
            return "corrupt TIFF: " + block.substr(5) + " lies inside the header";
        }
        if (offset + bytes > r.Size()) {
            return block + " at offset " + std::to_string(offset) + " (" + std::to_string(bytes) +
                   " bytes) lies beyond the end of the file (" + std::to_string(r.Size()) +
                   " bytes)";
        }
        // Only uncompressed blocks have a known size; compressed ones are checked only to lie
        // inside the file.
        if (t.compression == 1) {
            // For strips, the block's first row within its plane; the modulo restarts the count
            // for each plane. Height 100 at 16 rows: strip 6 starts at row 96 and holds 4 rows.
            // Tiles always hold their full height, padding included.
            const std::uint64_t first = (i % t.blocksPerPlane) * t.blockHeight;
            const std::uint64_t rows =
                t.tiled ? t.blockHeight : std::min<std::uint64_t>(t.blockHeight, height - first);
            if (bytes < rows * rowBytes) {
                return "truncated " + block + ": " + std::to_string(rows * rowBytes) +
                       " bytes needed, " + std::to_string(bytes) + " present";
            }
        }
    }
    return {};
}

// Empty when a palette picture has its full colour map; `t` then knows where it is.
std::string ColourMapError(const Directory& directory, TiffLayout& t) {
    // Only palette pictures (photometric 3) need a colour map.
    if (t.photometric != 3) {
        return {};
    }
    const Entry* map = directory.Find(kColourMap);
    // Three channels of 2^bits entries each: 8 bits need 768. VariantError runs first and limits
    // bits to 16, bounding the shift.
    const std::uint64_t needed = std::uint64_t{3} << t.bits;
    if (map == nullptr || map->count == 0) {
        return "the palette TIFF has no colour map";
    }
    // The map must be exactly SHORT and exactly this size; extra or missing entries are refused.
    if (map->type != kShort || map->count != needed) {
        return "corrupt TIFF: colour map of " + std::to_string(map->count) + " entries, " +
               std::to_string(needed) + " needed";
    }
    // At least 6 SHORTs take more than 4 bytes, so this is always an out-of-line offset that
    // ReadDirectory checked to lie inside the file.
    t.colourMap = map->values;
    return {};
}

} // namespace

PictureHeaderCheck CheckTiff(Bytes d) {
    if (d.size() < 8) {
        return Fail(Truncated("TIFF header"));
    }
    // Any first byte other than 'M' is read as little-endian.
    const bool bigEndian = d[0] == 'M';
    const Reader r(d, bigEndian);
    // Version 43 marks BigTIFF, with 8-byte offsets this reader does not handle.
    if (r.U16(2) == 43) {
        return Fail("unsupported TIFF variant (BigTIFF)");
    }
    const std::uint64_t first = r.U32(4);
    // The chain is checked before the first directory is read, since ReadDirectory relies on it
    // lying whole inside the file.
    if (std::string error = ChainError(r, first); !error.empty()) {
        return Fail(error);
    }
    Directory directory;
    if (std::string error = ReadDirectory(r, first, directory); !error.empty()) {
        return Fail(error);
    }

    PictureHeader header;
    header.format = PictureFormat::Tiff;
    const std::optional<std::uint32_t> width = Single(r, directory, kWidth, 0);
    const std::optional<std::uint32_t> height = Single(r, directory, kHeight, 0);
    header.width = width.value_or(0);
    header.height = height.value_or(0);
    if (std::string error = DimensionError("TIFF", header.width, header.height); !error.empty()) {
        return Fail(error);
    }
    TiffLayout& t = header.tiff;
    t.bigEndian = bigEndian;
    // Photometric interpretation has no default, unlike the fields below.
    if (directory.Find(kPhotometric) == nullptr) {
        return Fail("corrupt TIFF: no photometric interpretation");
    }
    const std::optional<std::uint32_t> photometric = Single(r, directory, kPhotometric, 0);
    // Defaults when absent: one sample of 1 bit, no compression, interleaved, no predictor, fill
    // order 1, unsigned samples.
    const std::optional<std::uint32_t> samples = Single(r, directory, kSamplesPerPixel, 1);
    const std::optional<std::uint32_t> bits = Single(r, directory, kBitsPerSample, 1);
    const std::optional<std::uint32_t> compression = Single(r, directory, kCompression, 1);
    const std::optional<std::uint32_t> planar = Single(r, directory, kPlanarConfig, 1);
    const std::optional<std::uint32_t> predictor = Single(r, directory, kPredictor, 1);
    const std::optional<std::uint32_t> fillOrder = Single(r, directory, kFillOrder, 1);
    const std::optional<std::uint32_t> sampleFormat = Single(r, directory, kSampleFormat, 1);
    if (!photometric || !samples || !bits || !compression || !planar || !predictor || !fillOrder ||
        !sampleFormat) {
        return Fail("corrupt TIFF: a field of the wrong type");
    }
    t.photometric = *photometric;
    t.samples = *samples;
    t.bits = *bits;
    t.compression = *compression;
    t.predictor = *predictor;
    if (*planar != 1 && *planar != 2) {
        return Fail("corrupt TIFF: planar configuration " + std::to_string(*planar));
    }
    // With a single sample planar and interleaved layouts are the same, so planar is set only for
    // more than one.
    t.planar = *planar == 2 && t.samples > 1;
    if (t.samples == 0) {
        return Fail("corrupt TIFF: 0 samples a pixel");
    }
    // VariantError and the block sizes look only at the first value, so differing values must be
    // refused first.
    for (const auto& [tag, what] :
         {std::pair{kBitsPerSample, "bits"}, std::pair{kSampleFormat, "sample formats"}}) {
        if (std::string error = SameForEverySample(r, directory, tag, t.samples, what);
            !error.empty()) {
            return Fail(error);
        }
    }
    if (std::string error = VariantError(t, *sampleFormat); !error.empty()) {
        return Fail(error);
    }
    if (*fillOrder != 1) {
        return Fail("unsupported TIFF variant (fill order " + std::to_string(*fillOrder) + ")");
    }
    if (std::string error = ColourMapError(directory, t); !error.empty()) {
        return Fail(error);
    }
    // Geometry comes before the block check, which needs blocksPerPlane, blockWidth and
    // blockHeight.
    if (std::string error = BlockGeometryError(r, directory, header, t); !error.empty()) {
        return Fail(error);
    }
    if (std::string error = BlocksError(r, directory, header, t); !error.empty()) {
        return Fail(error);
    }
    return Accept(header);
}

} // namespace header_check
