/*
 * Turns a run's memberships into per-cluster 8-bit maps. During the output sweep, MembershipBytes
 * stores each sample's memberships as rounded bytes, and SinkPair forwards one sweep's tiles to
 * two sinks. MembershipMapSource then builds any band of map rows from those bytes, or from hard
 * labels, going through the optional pixel-to-sample map. A band is split into parts of eight rows
 * that ParallelFor composes at the same time. SaveMembershipMaps reports the output stage and then
 * lets the folder pull the bands.
 */
#include "membership_maps.h"

#include "engine_context.h"
#include "parallel.h"

#include <algorithm>

namespace {

// Rows per part of a band composed on one thread.
constexpr std::int32_t kRowsPerPart = 8;

// One value for MembershipByte, in a form a loop can vectorise: clamped with comparisons that
// send a NaN to 0, truncated (the floor, for 255 u >= 0), then the fraction decides.
inline std::uint8_t ByteOf(double u) {
    u = u > 0.0 ? u : 0.0;
    u = u < 1.0 ? u : 1.0;
    const double x = 255.0 * u;
    // The cast truncates toward zero, which is the floor here because x is never negative.
    const auto whole = static_cast<std::int32_t>(x);
    const double fraction = x - whole; // exact: x lies in [0, 255]
    // Rounds half to even: for u = 0.5, x = 127.5, whole = 127 is odd, so the result is 128; for x
    // = 128.5, whole = 128 is even, so it stays 128.
    const std::int32_t up = (fraction > 0.5) | ((fraction == 0.5) & ((whole & 1) != 0));
    return static_cast<std::uint8_t>(whole + up);
}

} // namespace

std::uint8_t MembershipByte(double u) { return ByteOf(u); }

MembershipMapSource MembershipMapSource::Fuzzy(std::size_t clusters, std::int32_t width,
                                               std::int32_t height, const std::uint8_t* bytes,
                                               const std::int32_t* pixelMap, unsigned threads) {
    MembershipMapSource source;
    source.m_clusters = clusters;
    source.m_width = width;
    source.m_height = height;
    source.m_bytes = bytes;
    source.m_pixelMap = pixelMap;
    source.m_threads = threads;
    return source;
}

MembershipMapSource MembershipMapSource::Hard(std::size_t clusters, std::int32_t width,
                                              std::int32_t height, const std::uint8_t* labels,
                                              const std::int32_t* pixelMap, unsigned threads) {
    // A hard source is a fuzzy one with no bytes and with labels set; Rows treats it as hard
    // whenever m_labels is non-null.
    MembershipMapSource source = Fuzzy(clusters, width, height, nullptr, pixelMap, threads);
    source.m_labels = labels;
    return source;
}

namespace {

// Pixels [begin, end) of a band: each pixel's bytes (or its label's) into the maps' rows, `band`
// bytes apart. `Clusters` is c when known at compile time (the loop then unrolls), else 0.
template <std::size_t Clusters, bool Hard, bool Mapped>
void ComposePixels(std::size_t c, const std::uint8_t* source, const std::int32_t* pixelMap,
                   std::size_t pixel0, std::size_t begin, std::size_t end, std::size_t band,
                   std::uint8_t* out) {
    // Clusters == 0 selects the runtime count c, the path taken for cluster counts without their
    // own instantiation.
    const std::size_t clusters = Clusters != 0 ? Clusters : c;
    for (std::size_t i = begin; i < end; ++i) {
        // i counts pixels from the top of the band and k from the top of the picture; with a pixel
        // map, k is looked up to find the pixel's sample.
        const std::size_t k = pixel0 + i;
        const std::size_t sample = Mapped ? static_cast<std::size_t>(pixelMap[k]) : k;
        if constexpr (Hard) {
            const std::size_t label = source[sample];
            for (std::size_t j = 0; j < clusters; ++j) {
                // Labels start at 1, so map j gets 255 only where the label equals j + 1.
                out[j * band + i] = label == j + 1 ? 255 : 0;
            }
        } else {
            const std::uint8_t* bytes = source + sample * clusters;
            for (std::size_t j = 0; j < clusters; ++j) {
                out[j * band + i] = bytes[j];
            }
        }
    }
}

template <bool Hard, bool Mapped>
void ComposeAny(std::size_t c, const std::uint8_t* source, const std::int32_t* pixelMap,
                std::size_t pixel0, std::size_t begin, std::size_t end, std::size_t band,
                std::uint8_t* out) {
    // Only c = 2, 3, 4, 5, 6 and 8 get unrolled loops; every other count, 7 included, takes the
    // general loop.
    switch (c) {
    case 2:
        return ComposePixels<2, Hard, Mapped>(c, source, pixelMap, pixel0, begin, end, band, out);
    case 3:
        return ComposePixels<3, Hard, Mapped>(c, source, pixelMap, pixel0, begin, end, band, out);
    case 4:
        return ComposePixels<4, Hard, Mapped>(c, source, pixelMap, pixel0, begin, end, band, out);
    case 5:
        return ComposePixels<5, Hard, Mapped>(c, source, pixelMap, pixel0, begin, end, band, out);
    case 6:
        return ComposePixels<6, Hard, Mapped>(c, source, pixelMap, pixel0, begin, end, band, out);
    case 8:
        return ComposePixels<8, Hard, Mapped>(c, source, pixelMap, pixel0, begin, end, band, out);
    default:
        return ComposePixels<0, Hard, Mapped>(c, source, pixelMap, pixel0, begin, end, band, out);
    }
}

} // namespace

void MembershipMapSource::Rows(std::int32_t first, std::int32_t count, std::uint8_t* out) const {
    const std::size_t c = m_clusters;
    const auto w = static_cast<std::size_t>(m_width);
    const std::size_t band = static_cast<std::size_t>(count) * w; // bytes of one map's rows
    const std::size_t pixel0 = static_cast<std::size_t>(first) * w;
    // Rounded up: count = 20 gives 3 parts, covering rows 0-7, 8-15 and 16-19, with the last end
    // clamped to band.
    const std::size_t parts = (static_cast<std::size_t>(count) + kRowsPerPart - 1) / kRowsPerPart;
    const bool hard = m_labels != nullptr;
    const std::uint8_t* source = hard ? m_labels : m_bytes;
    // Each part writes its own range of i in every map, so parts running at once never write the
    // same byte.
    ParallelFor(parts, m_threads, [&](std::size_t part) {
        const std::size_t begin = part * kRowsPerPart * w;
        const std::size_t end = std::min(band, begin + kRowsPerPart * w);
        if (hard) {
            (m_pixelMap ? ComposeAny<true, true> : ComposeAny<true, false>)(c, source, m_pixelMap,
                                                                            pixel0, begin, end,
                                                                            band, out);
        } else {
            (m_pixelMap ? ComposeAny<false, true> : ComposeAny<false, false>)(c, source, m_pixelMap,
                                                                              pixel0, begin, end,
                                                                              band, out);
        }
    });
}

MembershipBytes::MembershipBytes(std::size_t samples, std::size_t clusters)
    : m_clusters(clusters), m_bytes(samples * clusters) {}

void MembershipBytes::Take(std::size_t first, std::size_t count, const double* memberships,
                           std::size_t stride) {
    const std::size_t c = m_clusters;
    for (std::size_t j = 0; j < c; ++j) {
        // Column j of the sample-major array: sample first + i, cluster j lands at (first + i) x c
        // + j. Tiles cover disjoint samples, so concurrent Take calls write different bytes.
        std::uint8_t* out = m_bytes.data() + first * c + j;
        const double* u = memberships + j * stride;
        for (std::size_t i = 0; i < count; ++i) {
            out[i * c] = ByteOf(u[i]);
        }
    }
}

void SinkPair::Take(std::size_t first, std::size_t count, const double* memberships,
                    std::size_t stride) {
    // The same tile goes to the first sink, then the second, on the calling thread.
    m_first->Take(first, count, memberships, stride);
    m_second->Take(first, count, memberships, stride);
}

void SaveMembershipMaps(const MembershipMapSource& source, std::int32_t passes,
                        std::int32_t passLimit, EngineContext& context) {
    ReportProgress(context, EngineStage::Output, passes, passLimit, 0.0);
    context.memberships->SaveMaps(source);
}
