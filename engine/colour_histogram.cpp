#include "colour_histogram.h"

#include "parallel.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

std::uint32_t Key(const std::uint8_t* bgr) {
    return static_cast<std::uint32_t>(bgr[0]) | static_cast<std::uint32_t>(bgr[1]) << 8 |
           static_cast<std::uint32_t>(bgr[2]) << 16;
}

// Numbers colours in the order they are first added and counts their pixels. An open-addressing
// table that grows with the colours found keeps a photograph's few hundred thousand colours close
// to the processor; past a million colours a direct table over all 2^24 colours is smaller, and
// calloc hands it out as untouched zero pages, so only the pages in use cost anything.
class ColourIndex {
  public:
    ColourIndex() : m_table(kFirstCapacity, 0), m_shift(64 - kFirstBits) {}

    std::size_t Size() const { return m_counts.size(); }
    const std::vector<std::uint8_t>& Colours() const { return m_colours; }
    const std::vector<std::int32_t>& Counts() const { return m_counts; }
    std::int32_t& Count(std::int32_t number) { return m_counts[static_cast<std::size_t>(number)]; }

    // The number of the colour `key` (whose bytes `bgr` are), adding it with count 0 when new.
    std::int32_t Find(std::uint32_t key, const std::uint8_t* bgr) {
        if (m_direct) {
            std::int32_t& entry = m_direct.get()[key];
            if (entry == 0) {
                entry = Record(bgr) + 1;
            }
            return entry - 1;
        }
        std::size_t slot = Slot(key);
        for (;;) {
            const std::uint64_t entry = m_table[slot];
            if (entry == 0) {
                if ((Size() + 1) * 2 > m_table.size()) {
                    Grow();
                    return Find(key, bgr);
                }
                const std::int32_t number = Record(bgr);
                m_table[slot] = Pack(key, number + 1);
                return number;
            }
            if (static_cast<std::uint32_t>(entry) == key) {
                return static_cast<std::int32_t>(entry >> 32) - 1;
            }
            slot = (slot + 1) & (m_table.size() - 1);
        }
    }

  private:
    static constexpr int kFirstBits = 12;
    static constexpr std::size_t kFirstCapacity = std::size_t{1} << kFirstBits;
    static constexpr std::size_t kLargestHash = std::size_t{1} << 21; // 16 MiB

    struct FreeDeleter {
        void operator()(std::int32_t* p) const { std::free(p); }
    };

    // Fibonacci hashing: the top bits of the product mix every bit of the key.
    std::size_t Slot(std::uint32_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift);
    }
    static std::uint64_t Pack(std::uint32_t key, std::int32_t value) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(value)) << 32 | key;
    }

    std::int32_t Record(const std::uint8_t* bgr) {
        m_colours.insert(m_colours.end(), {bgr[0], bgr[1], bgr[2], 0});
        m_counts.push_back(0);
        return static_cast<std::int32_t>(Size() - 1);
    }

    void Grow() {
        if (m_table.size() * 2 > kLargestHash) {
            m_direct.reset(static_cast<std::int32_t*>(std::calloc(std::size_t{1} << 24, 4)));
            if (!m_direct) {
                throw std::bad_alloc();
            }
            for (std::size_t i = 0; i < Size(); ++i) {
                m_direct.get()[Key(m_colours.data() + 4 * i)] = static_cast<std::int32_t>(i + 1);
            }
            m_table = {};
            return;
        }
        m_table.assign(m_table.size() * 2, 0);
        --m_shift;
        for (std::size_t i = 0; i < Size(); ++i) {
            const std::uint32_t key = Key(m_colours.data() + 4 * i);
            std::size_t slot = Slot(key);
            while (m_table[slot] != 0) {
                slot = (slot + 1) & (m_table.size() - 1);
            }
            m_table[slot] = Pack(key, static_cast<std::int32_t>(i + 1));
        }
    }

    std::vector<std::uint64_t> m_table;  // number + 1 in the high half, the key in the low; 0 empty
    int m_shift;                         // 64 - log2(table size)
    std::vector<std::uint8_t> m_colours; // B, G, R, 0 per colour number
    std::vector<std::int32_t> m_counts;
    std::unique_ptr<std::int32_t, FreeDeleter> m_direct; // number + 1 by key
};

// Numbers the colours of pixels [first, end) by first occurrence within that range, writing each
// pixel's number into `pixelMap`. False when more than `maxColours` turn up.
bool IndexRange(const PixelBuffer& pixels, std::size_t first, std::size_t end,
                std::size_t maxColours, ColourIndex& index, std::int32_t* pixelMap) {
    std::uint32_t lastKey = 0xFFFFFFFFu; // no colour: the first pixel always looks up
    std::int32_t number = 0;
    for (std::size_t k = first; k < end; ++k) {
        const std::uint8_t* pixel = pixels.Pixel(k);
        const std::uint32_t key = Key(pixel);
        if (key != lastKey) {
            number = index.Find(key, pixel);
            if (index.Size() > maxColours) {
                return false;
            }
            lastKey = key;
        }
        ++index.Count(number);
        pixelMap[k] = number;
    }
    return true;
}

} // namespace

std::optional<ColourHistogram> BuildColourHistogram(const PixelBuffer& pixels,
                                                    std::size_t maxColours, unsigned threads) {
    const std::size_t n = pixels.PixelCount();
    ColourHistogram histogram;
    histogram.pixelMap.resize(n);
    // Each part of the picture is numbered on its own thread; the parts are then merged in
    // raster order, so every colour still takes the number of its first occurrence.
    const std::size_t parts = std::max<std::size_t>(1, std::min<std::size_t>(threads, n >> 16));
    std::vector<ColourIndex> indexes(parts);
    std::vector<char> fits(parts, 1);
    auto bounds = [&](std::size_t part) { return n * part / parts; };
    ParallelFor(parts, static_cast<unsigned>(parts), [&](std::size_t part) {
        fits[part] = IndexRange(pixels, bounds(part), bounds(part + 1), maxColours, indexes[part],
                                histogram.pixelMap.data());
    });
    for (const char fit : fits) {
        if (!fit) {
            return std::nullopt;
        }
    }
    // The first part's numbers are already final; later parts are renumbered through it.
    ColourIndex& merged = indexes[0];
    std::vector<std::vector<std::int32_t>> renumber(parts);
    for (std::size_t part = 1; part < parts; ++part) {
        const std::vector<std::uint8_t>& colours = indexes[part].Colours();
        const std::vector<std::int32_t>& counts = indexes[part].Counts();
        renumber[part].resize(counts.size());
        for (std::size_t local = 0; local < counts.size(); ++local) {
            const std::uint8_t* bgr = colours.data() + 4 * local;
            const std::int32_t number = merged.Find(Key(bgr), bgr);
            merged.Count(number) += counts[local];
            renumber[part][local] = number;
        }
        if (merged.Size() > maxColours) {
            return std::nullopt;
        }
        indexes[part] = ColourIndex(); // its memory is no longer needed
    }
    ParallelFor(parts, static_cast<unsigned>(parts), [&](std::size_t part) {
        if (part == 0) {
            return;
        }
        const std::vector<std::int32_t>& numbers = renumber[part];
        for (std::size_t k = bounds(part); k < bounds(part + 1); ++k) {
            histogram.pixelMap[k] = numbers[static_cast<std::size_t>(histogram.pixelMap[k])];
        }
    });
    histogram.counts = merged.Counts();
    histogram.colours = merged.Colours();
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
    const std::vector<std::int32_t>& pixelMap = histogram->pixelMap;
    std::vector<std::uint8_t> labels(pixelMap.size());
    for (std::size_t k = 0; k < pixelMap.size(); ++k) {
        labels[k] = sampleLabels[static_cast<std::size_t>(pixelMap[k])];
    }
    return labels;
}

RunSamples ChooseSamples(const PixelBuffer& pixels, bool distinctColours, unsigned threads) {
    const std::size_t n = pixels.PixelCount();
    RunSamples samples;
    samples.pixels = &pixels;
    if (distinctColours) {
        samples.histogram = BuildColourHistogram(pixels, n, threads);
    } else if (HistogramLikelyToPay(pixels)) {
        samples.histogram = BuildColourHistogram(pixels, n / 2, threads);
    }
    return samples;
}
