#include "colour_histogram.h"

#include "parallel.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

std::uint32_t Key(const std::uint8_t* bgr) {
    return static_cast<std::uint32_t>(bgr[0]) | static_cast<std::uint32_t>(bgr[1]) << 8 |
           static_cast<std::uint32_t>(bgr[2]) << 16;
}

// The colour key of pixel k: its first three bytes.
std::uint32_t PixelKey(const std::uint8_t* bytes, std::size_t k) {
    std::uint32_t word;
    std::memcpy(&word, bytes + 4 * k, 4);
    return word & 0x00FFFFFFu; // B, G, R in memory order on a little-endian machine
}

// The bits of a byte spread to every third place: bit i goes to bit 3 i.
constexpr std::array<std::uint32_t, 256> kSpread = [] {
    std::array<std::uint32_t, 256> spread{};
    for (std::uint32_t v = 0; v < 256; ++v) {
        for (int bit = 0; bit < 8; ++bit) {
            spread[v] |= ((v >> bit) & 1u) << (3 * bit);
        }
    }
    return spread;
}();

struct FreeDeleter {
    void operator()(std::uint32_t* p) const { std::free(p); }
};

// While a histogram is built a table entry holds the part that numbered the colour first (1 up
// in the top byte) and that part's own number for it (the low 24 bits: no part has more than
// 2^24 colours).
constexpr std::uint32_t kLocalBits = 24;
constexpr std::uint32_t kLocalMask = (1u << kLocalBits) - 1;
// Parts a histogram is built in at most: their number + 1 fits the top byte.
constexpr std::size_t kMostParts = 255;

// One part of the picture, numbered on one thread: the colours this part numbered first, in
// order of first occurrence within it, and the pixels it counted, by the part that numbered
// their colour.
struct Part {
    std::vector<std::uint32_t> keys;               // by local number
    std::vector<std::vector<std::int32_t>> counts; // [part][that part's local number]
    bool tooMany = false;
};

// Numbers the colours of pixels [first, end) in one table shared by all parts. A colour no part
// has numbered yet, or only a later part, becomes this part's (a later part's claim is taken
// over: the colour then occurs first here or earlier). Every pixel is counted under the part
// whose number its colour had when the pixel was read; the merge adds the counts up by colour.
void NumberPart(const PixelBuffer& pixels, std::size_t first, std::size_t end, std::size_t self,
                std::size_t maxColours, std::uint32_t* table, const std::atomic<bool>& stop,
                Part& part) {
    const std::uint8_t* bytes = pixels.bytes.data();
    const std::uint32_t mine = static_cast<std::uint32_t>(self + 1) << kLocalBits;
    part.counts.resize(self + 1);
    std::vector<std::int32_t>& own = part.counts[self];
    // The table and the counts are too large for the cache: the entry of the pixel kAhead on is
    // fetched early, and the count of the pixel kAhead / 2 on once its entry is there.
    constexpr std::size_t kAhead = 16;
    std::uint32_t lastKey = 0xFFFFFFFFu; // no colour: the first pixel always looks up
    std::int32_t* last = nullptr;
    for (std::size_t k = first; k < end; ++k) {
        if (k + kAhead < end) {
            __builtin_prefetch(table + ColourTable::Index(PixelKey(bytes, k + kAhead)));
            const std::uint32_t ahead =
                std::atomic_ref<std::uint32_t>(
                    table[ColourTable::Index(PixelKey(bytes, k + kAhead / 2))])
                    .load(std::memory_order_relaxed);
            if ((ahead & ~kLocalMask) == mine && (ahead & kLocalMask) < own.size()) {
                __builtin_prefetch(own.data() + (ahead & kLocalMask), 1);
            }
        }
        const std::uint32_t key = PixelKey(bytes, k);
        if (key == lastKey) {
            ++*last;
            continue;
        }
        std::atomic_ref<std::uint32_t> entry(table[ColourTable::Index(key)]);
        std::uint32_t value = entry.load(std::memory_order_relaxed);
        for (;;) {
            if (value != 0 && value < mine + (1u << kLocalBits)) {
                break; // numbered by this part or an earlier one
            }
            const auto local = static_cast<std::uint32_t>(part.keys.size());
            if (entry.compare_exchange_weak(value, mine | local, std::memory_order_relaxed)) {
                if (part.keys.size() == part.keys.capacity()) {
                    // Grown by a quarter, not doubled: a picture of a million colours would
                    // otherwise hold twice their room, and three times while growing.
                    const std::size_t room = local + local / 4 + 4096;
                    part.keys.reserve(room);
                    own.reserve(room);
                }
                part.keys.push_back(key);
                own.push_back(0);
                value = mine | local;
                if (part.keys.size() > maxColours) {
                    part.tooMany = true; // the picture holds more colours than this part alone
                    return;
                }
                break;
            }
        }
        const std::size_t local = value & kLocalMask;
        if ((value & ~kLocalMask) == mine) {
            last = own.data() + local;
        } else {
            std::vector<std::int32_t>& counts = part.counts[(value >> kLocalBits) - 1];
            if (counts.size() <= local) {
                // Grown by a quarter, not doubled: these are as long as another part's colours.
                counts.reserve(local + 1 + local / 4);
                counts.resize(local + 1, 0);
            }
            last = counts.data() + local;
        }
        ++*last;
        lastKey = key;
        if ((k & 0xFFFF) == 0 && stop.load(std::memory_order_relaxed)) {
            return;
        }
    }
}

} // namespace

ColourTable ColourTable::Empty() {
    ColourTable table;
    // calloc hands out untouched zero pages: only the pages of colours in use ever cost memory.
    auto* entries = static_cast<std::uint32_t*>(std::calloc(std::size_t{1} << 24, 4));
    if (entries == nullptr) {
        throw std::bad_alloc();
    }
    table.m_entries = std::shared_ptr<std::uint32_t>(entries, FreeDeleter());
    return table;
}

std::size_t ColourTable::Index(std::uint32_t key) {
    return kSpread[key & 0xFF] | kSpread[(key >> 8) & 0xFF] << 1 | kSpread[key >> 16] << 2;
}

std::int32_t ColourTable::Number(const std::uint8_t* bgr) const {
    return static_cast<std::int32_t>(m_entries.get()[Index(Key(bgr))]) - 1;
}

std::optional<ColourHistogram> BuildColourHistogram(const PixelBuffer& pixels,
                                                    std::size_t maxColours, unsigned threads,
                                                    PixelMap pixelMap) {
    const std::size_t n = pixels.PixelCount();
    ColourHistogram histogram;
    histogram.table = ColourTable::Empty();
    std::uint32_t* table = histogram.table.Entries();
    // Each part of the picture is numbered on its own thread; the parts are then merged in
    // raster order, so every colour still takes the number of its first occurrence.
    const std::size_t parts =
        std::max<std::size_t>(1, std::min<std::size_t>({threads, n >> 16, kMostParts}));
    std::vector<Part> numbered(parts);
    std::atomic<bool> stop{false};
    auto bounds = [&](std::size_t part) { return n * part / parts; };
    ParallelFor(parts, static_cast<unsigned>(parts), [&](std::size_t part) {
        NumberPart(pixels, bounds(part), bounds(part + 1), part, maxColours, table, stop,
                   numbered[part]);
        if (numbered[part].tooMany) {
            stop.store(true, std::memory_order_relaxed);
        }
    });
    if (stop.load()) {
        return std::nullopt;
    }
    // The colours each part was left holding, in part order, then in their order within the
    // part, are the colours in order of first occurrence: a colour ends with the first part it
    // occurs in, and it occurs there first where that part numbered it. The first part keeps
    // every colour it numbered, so its numbers are already final (and its counts the start of
    // the totals); later parts' numbers go through `global`.
    std::vector<std::vector<std::int32_t>> global(parts);
    std::size_t colourCount = numbered[0].keys.size();
    for (std::size_t part = 1; part < parts; ++part) {
        const std::vector<std::uint32_t>& keys = numbered[part].keys;
        global[part].assign(keys.size(), -1);
        const std::uint32_t mine = static_cast<std::uint32_t>(part + 1) << kLocalBits;
        for (std::size_t local = 0; local < keys.size(); ++local) {
            if (table[ColourTable::Index(keys[local])] == (mine | local)) {
                global[part][local] = static_cast<std::int32_t>(colourCount++);
            }
        }
    }
    if (colourCount > maxColours) {
        return std::nullopt;
    }
    // The number of a part's local colour: through the part that holds the colour in the end.
    auto number = [&](std::size_t part, std::size_t local) -> std::size_t {
        if (part == 0) {
            return local;
        }
        const std::uint32_t value = table[ColourTable::Index(numbered[part].keys[local])];
        const std::size_t owner = (value >> kLocalBits) - 1;
        return owner == 0 ? value & kLocalMask
                          : static_cast<std::size_t>(global[owner][value & kLocalMask]);
    };
    // The counts first, each part's freed once added: the colours' room is then taken from
    // memory the counts gave back.
    histogram.counts = std::move(numbered[0].counts[0]);
    histogram.counts.resize(colourCount, 0);
    numbered[0].counts.clear();
    for (std::size_t part = 1; part < parts; ++part) {
        for (std::size_t owner = 0; owner < numbered[part].counts.size(); ++owner) {
            const std::vector<std::int32_t>& counts = numbered[part].counts[owner];
            for (std::size_t local = 0; local < counts.size(); ++local) {
                if (counts[local] != 0) {
                    histogram.counts[number(owner, local)] += counts[local];
                }
            }
        }
        numbered[part].counts.clear();
        numbered[part].counts.shrink_to_fit();
    }
    histogram.colours.resize(4 * colourCount);
    for (std::size_t part = 0; part < parts; ++part) {
        std::vector<std::uint32_t>& keys = numbered[part].keys;
        for (std::size_t local = 0; local < keys.size(); ++local) {
            const std::int32_t g =
                part == 0 ? static_cast<std::int32_t>(local) : global[part][local];
            if (g >= 0) {
                std::uint8_t* colour = histogram.colours.data() + 4 * static_cast<std::size_t>(g);
                colour[0] = static_cast<std::uint8_t>(keys[local]);
                colour[1] = static_cast<std::uint8_t>(keys[local] >> 8);
                colour[2] = static_cast<std::uint8_t>(keys[local] >> 16);
            }
        }
    }
    numbered.clear();
    // From here an entry holds the colour's number + 1.
    for (std::size_t g = 0; g < colourCount; ++g) {
        table[ColourTable::Index(Key(histogram.colours.data() + 4 * g))] =
            static_cast<std::uint32_t>(g + 1);
    }
    if (pixelMap == PixelMap::Build) {
        histogram.pixelMap.resize(n);
        const ColourTable& colours = histogram.table;
        ParallelFor(parts, static_cast<unsigned>(parts), [&](std::size_t part) {
            for (std::size_t k = bounds(part); k < bounds(part + 1); ++k) {
                histogram.pixelMap[k] = colours.Number(pixels.Pixel(k));
            }
        });
    }
    return histogram;
}

bool HistogramLikelyToPay(const PixelBuffer& pixels) {
    constexpr std::size_t kProbe = std::size_t{1} << 16;
    const std::size_t n = pixels.PixelCount();
    if (n < 4 * kProbe) {
        return true; // trying costs little on a small picture
    }
    std::vector<std::uint32_t> keys(kProbe);
    for (std::size_t i = 0; i < kProbe; ++i) {
        keys[i] = Key(pixels.Pixel(i * (n / kProbe)));
    }
    std::sort(keys.begin(), keys.end());
    const auto distinct =
        static_cast<std::size_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
    // A photograph of 300,000 colours in 4 megapixels shows about 90 % here; a picture whose
    // colours are half its pixels, 98 %.
    return distinct * 100 < kProbe * 97;
}

std::vector<std::uint8_t> RunSamples::PixelLabels(std::vector<std::uint8_t> sampleLabels) const {
    if (!histogram) {
        return sampleLabels;
    }
    const std::size_t n = pixels->PixelCount();
    std::vector<std::uint8_t> labels(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::int32_t number = histogram->pixelMap.empty()
                                        ? histogram->table.Number(pixels->Pixel(k))
                                        : histogram->pixelMap[k];
        labels[k] = sampleLabels[static_cast<std::size_t>(number)];
    }
    return labels;
}

RunSamples ChooseSamples(const PixelBuffer& pixels, bool distinctColours, unsigned threads) {
    const std::size_t n = pixels.PixelCount();
    RunSamples samples;
    samples.pixels = &pixels;
    // One thread numbers the colours: the time goes in waiting for table entries, and two
    // threads in one table wait on each other's cache lines too (a 4-megapixel photograph took
    // longer on two cores than on one), and each part holds room of its own.
    (void)threads;
    if (distinctColours) {
        samples.histogram = BuildColourHistogram(pixels, n, 1, PixelMap::Skip);
    } else if (HistogramLikelyToPay(pixels)) {
        samples.histogram = BuildColourHistogram(pixels, n / 2, 1, PixelMap::Skip);
    }
    return samples;
}

namespace {

// Pixels per block of the painting sweep.
constexpr std::size_t kPaintBlock = std::size_t{1} << 16;

// A centre's low bytes as B, G, R, 0 in one word, as the pixel's first three bytes take them.
std::uint32_t PaintWord(const Centre& centre) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(centre.blue)) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(centre.green)) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(centre.red)) << 16;
}

} // namespace

void PaintSampleClusters(PixelBuffer& pixels, const RunSamples& samples,
                         const std::vector<std::uint8_t>& sampleLabels,
                         const ClusterCentres& centres, unsigned threads) {
    const std::size_t n = pixels.PixelCount();
    std::vector<std::uint32_t> palette(centres.size());
    for (std::size_t j = 0; j < centres.size(); ++j) {
        palette[j] = PaintWord(centres[j]);
    }
    // Per sample, the word its pixels take: a colour's pixels all take its cluster's centre.
    std::vector<std::uint32_t> words(sampleLabels.size());
    for (std::size_t s = 0; s < sampleLabels.size(); ++s) {
        words[s] = palette[static_cast<std::size_t>(sampleLabels[s]) - 1];
    }
    const ColourHistogram* histogram = samples.Histogram();
    std::uint8_t* bytes = pixels.bytes.data();
    ParallelFor((n + kPaintBlock - 1) / kPaintBlock, threads, [&](std::size_t block) {
        const std::size_t first = block * kPaintBlock;
        const std::size_t end = std::min(n, first + kPaintBlock);
        std::uint32_t lastKey = 0xFFFFFFFFu;
        std::uint32_t lastWord = 0;
        // As in the histogram, the table entry of a pixel a little ahead is fetched early.
        constexpr std::size_t kAhead = 16;
        const std::uint32_t* table = histogram ? histogram->table.Entries() : nullptr;
        for (std::size_t k = first; k < end; ++k) {
            if (table != nullptr && k + kAhead < end) {
                __builtin_prefetch(table + ColourTable::Index(PixelKey(bytes, k + kAhead)));
                const std::uint32_t ahead =
                    table[ColourTable::Index(PixelKey(bytes, k + kAhead / 2))];
                __builtin_prefetch(words.data() + ahead - 1);
            }
            std::uint32_t pixel;
            std::memcpy(&pixel, bytes + 4 * k, 4);
            std::uint32_t word;
            if (histogram == nullptr) {
                word = words[k];
            } else {
                const std::uint32_t key = pixel & 0x00FFFFFFu;
                if (key != lastKey) {
                    lastKey = key;
                    lastWord = words[table[ColourTable::Index(key)] - 1];
                }
                word = lastWord;
            }
            pixel = (pixel & 0xFF000000u) | word; // the fourth byte keeps its value
            std::memcpy(bytes + 4 * k, &pixel, 4);
        }
    });
}
