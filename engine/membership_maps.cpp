#include "membership_maps.h"

#include "engine_context.h"
#include "parallel.h"

#include <algorithm>

namespace {

// Pixels per block of a map's composition.
constexpr std::size_t kPixelsPerBlock = std::size_t{1} << 16;

// One value for MembershipByte, in a form a loop can vectorise: clamped with comparisons that
// send a NaN to 0, truncated (the floor, for 255 u >= 0), then the fraction decides.
inline std::uint8_t ByteOf(double u) {
    u = u > 0.0 ? u : 0.0;
    u = u < 1.0 ? u : 1.0;
    const double x = 255.0 * u;
    const auto whole = static_cast<std::int32_t>(x);
    const double fraction = x - whole; // exact: x lies in [0, 255]
    const std::int32_t up = (fraction > 0.5) | ((fraction == 0.5) & ((whole & 1) != 0));
    return static_cast<std::uint8_t>(whole + up);
}

} // namespace

std::uint8_t MembershipByte(double u) { return ByteOf(u); }

MembershipBytes::MembershipBytes(std::size_t samples, std::size_t clusters)
    : m_samples(samples), m_bytes(samples * clusters) {}

void MembershipBytes::Take(std::size_t first, std::size_t count, const double* memberships,
                           std::size_t stride) {
    const std::size_t c = m_samples == 0 ? 0 : m_bytes.size() / m_samples;
    for (std::size_t j = 0; j < c; ++j) {
        std::uint8_t* out = m_bytes.data() + j * m_samples + first;
        const double* u = memberships + j * stride;
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = ByteOf(u[i]);
        }
    }
}

void SinkPair::Take(std::size_t first, std::size_t count, const double* memberships,
                    std::size_t stride) {
    m_first->Take(first, count, memberships, stride);
    m_second->Take(first, count, memberships, stride);
}

void SaveMembershipMaps(std::size_t clusters, std::int32_t width, std::int32_t height,
                        const ColourHistogram* histogram,
                        const std::function<const std::uint8_t*(std::size_t)>& sampleBytes,
                        std::int32_t passes, std::int32_t passLimit, EngineContext& context) {
    MembershipMap map;
    map.width = width;
    map.height = height;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    map.grey.resize(pixels);
    for (std::size_t j = 0; j < clusters; ++j) {
        ReportProgress(context, EngineStage::Output, passes, passLimit,
                       static_cast<double>(j) / static_cast<double>(clusters));
        const std::uint8_t* bytes = sampleBytes(j);
        std::uint8_t* grey = map.grey.data();
        const std::int32_t* sample = histogram ? histogram->pixelMap.data() : nullptr;
        const std::size_t blocks = (pixels + kPixelsPerBlock - 1) / kPixelsPerBlock;
        ParallelFor(blocks, WorkerCount(context.threads), [&](std::size_t block) {
            const std::size_t first = block * kPixelsPerBlock;
            const std::size_t end = std::min(pixels, first + kPixelsPerBlock);
            if (sample == nullptr) {
                std::copy(bytes + first, bytes + end, grey + first);
                return;
            }
            for (std::size_t k = first; k < end; ++k) {
                grey[k] = bytes[sample[k]];
            }
        });
        context.memberships->SaveMap(j + 1, map);
    }
}

void SaveHardMembershipMaps(std::size_t clusters, std::int32_t width, std::int32_t height,
                            const ColourHistogram* histogram,
                            const std::vector<std::uint8_t>& sampleLabels, std::int32_t passes,
                            std::int32_t passLimit, EngineContext& context) {
    std::vector<std::uint8_t> bytes(sampleLabels.size());
    std::size_t current = clusters; // the cluster whose bytes `bytes` holds
    const auto clusterBytes = [&](std::size_t j) {
        if (current != j) {
            for (std::size_t k = 0; k < sampleLabels.size(); ++k) {
                bytes[k] = sampleLabels[k] == j + 1 ? 255 : 0;
            }
            current = j;
        }
        return bytes.data();
    };
    SaveMembershipMaps(clusters, width, height, histogram, clusterBytes, passes, passLimit,
                       context);
}
