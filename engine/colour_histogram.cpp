#include "colour_histogram.h"

#include <cstdlib>
#include <memory>
#include <new>

namespace {

// Maps a 24-bit colour to its number + 1 (0: not seen). An open-addressing table that grows with
// the colours found keeps a photograph's few hundred thousand colours in cache; past a few million
// colours a direct table of all 2^24 colours is smaller, and calloc hands it out as untouched
// zero pages, so only the pages in use cost anything.
class ColourIndex {
  public:
    ColourIndex() : m_table(kFirstCapacity, 0), m_mask(kFirstCapacity - 1), m_shift(52) {}

    // The number + 1 of `key`; or 0 after recording `key` as number `size`, the count of colours
    // recorded so far, which `colours` lists (4 bytes each) for rebuilding the table.
    std::int32_t FindOrAdd(std::uint32_t key, std::size_t size, const std::uint8_t* colours) {
        if (m_direct) {
            std::int32_t& entry = m_direct.get()[key];
            const std::int32_t found = entry;
            if (found == 0) {
                entry = static_cast<std::int32_t>(size + 1);
            }
            return found;
        }
        std::size_t slot = Slot(key);
        for (;;) {
            const std::uint64_t entry = m_table[slot];
            if (entry == 0) {
                if ((size + 1) * 2 > m_table.size()) {
                    Grow(size, colours);
                    return FindOrAdd(key, size, colours);
                }
                m_table[slot] = Pack(key, size + 1);
                return 0;
            }
            if (static_cast<std::uint32_t>(entry) == key) {
                return static_cast<std::int32_t>(entry >> 32);
            }
            slot = (slot + 1) & m_mask;
        }
    }

  private:
    static constexpr std::size_t kFirstCapacity = 1 << 12;
    static constexpr std::size_t kLargestHash = 1 << 21; // 16 MiB; the direct table is 64 MiB

    struct FreeDeleter {
        void operator()(std::int32_t* p) const { std::free(p); }
    };

    // Fibonacci hashing: the top bits of the product mix every bit of the key.
    std::size_t Slot(std::uint32_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift);
    }
    static std::uint64_t Pack(std::uint32_t key, std::size_t value) {
        return (static_cast<std::uint64_t>(value) << 32) | key;
    }

    void Grow(std::size_t size, const std::uint8_t* colours) {
        const std::size_t capacity = m_table.size() * 2;
        if (capacity > kLargestHash) {
            m_direct.reset(static_cast<std::int32_t*>(std::calloc(std::size_t{1} << 24, 4)));
            if (!m_direct) {
                throw std::bad_alloc();
            }
            for (std::size_t i = 0; i < size; ++i) {
                m_direct.get()[Key(colours + 4 * i)] = static_cast<std::int32_t>(i + 1);
            }
            m_table = {};
            return;
        }
        m_table.assign(capacity, 0);
        m_mask = capacity - 1;
        --m_shift;
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint32_t key = Key(colours + 4 * i);
            std::size_t slot = Slot(key);
            while (m_table[slot] != 0) {
                slot = (slot + 1) & m_mask;
            }
            m_table[slot] = Pack(key, i + 1);
        }
    }

  public:
    static std::uint32_t Key(const std::uint8_t* bgr) {
        return static_cast<std::uint32_t>(bgr[0]) | static_cast<std::uint32_t>(bgr[1]) << 8 |
               static_cast<std::uint32_t>(bgr[2]) << 16;
    }

  private:
    std::vector<std::uint64_t> m_table; // value + 1 in the high half, colour in the low; 0 empty
    std::size_t m_mask;
    int m_shift; // 64 - log2(capacity)
    std::unique_ptr<std::int32_t, FreeDeleter> m_direct;
};

} // namespace

std::optional<ColourHistogram> BuildColourHistogram(const PixelBuffer& pixels,
                                                    std::size_t maxColours) {
    const std::size_t n = pixels.PixelCount();
    ColourHistogram histogram;
    histogram.pixelMap.resize(n);
    ColourIndex index;
    std::uint32_t lastKey = 0xFFFFFFFFu; // no colour: the first pixel always looks up
    std::int32_t lastSample = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint8_t* pixel = pixels.Pixel(k);
        const std::uint32_t key = ColourIndex::Key(pixel);
        if (key != lastKey) {
            const std::size_t size = histogram.counts.size();
            const std::int32_t found = index.FindOrAdd(key, size, histogram.colours.data());
            if (found == 0) {
                if (size == maxColours) {
                    return std::nullopt;
                }
                histogram.colours.insert(histogram.colours.end(),
                                         {pixel[0], pixel[1], pixel[2], 0});
                histogram.counts.push_back(0);
                lastSample = static_cast<std::int32_t>(size);
            } else {
                lastSample = found - 1;
            }
            lastKey = key;
        }
        ++histogram.counts[static_cast<std::size_t>(lastSample)];
        histogram.pixelMap[k] = lastSample;
    }
    return histogram;
}
