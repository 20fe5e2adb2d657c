#include "membership_maps.h"

#include "engine_context.h"

#include <cmath>

std::uint8_t MembershipByte(double u) {
    if (!(u > 0.0)) {
        return 0;
    }
    if (u >= 1.0) {
        return 255;
    }
    // 255 u lies in (0, 255): its floor fits, and the fraction is exact.
    const double x = 255.0 * u;
    const double whole = std::floor(x);
    const double fraction = x - whole;
    auto value = static_cast<std::int32_t>(whole);
    if (fraction > 0.5 || (fraction == 0.5 && (value & 1) != 0)) {
        ++value;
    }
    return static_cast<std::uint8_t>(value);
}

MembershipBytes::MembershipBytes(std::size_t samples, std::size_t clusters)
    : m_samples(samples), m_bytes(samples * clusters) {}

void MembershipBytes::Take(std::size_t first, std::size_t count, const double* memberships,
                           std::size_t stride) {
    const std::size_t c = m_samples == 0 ? 0 : m_bytes.size() / m_samples;
    for (std::size_t j = 0; j < c; ++j) {
        std::uint8_t* out = m_bytes.data() + j * m_samples + first;
        const double* u = memberships + j * stride;
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = MembershipByte(u[i]);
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
        if (histogram == nullptr) {
            std::copy(bytes, bytes + pixels, map.grey.begin());
        } else {
            const std::int32_t* sample = histogram->pixelMap.data();
            for (std::size_t k = 0; k < pixels; ++k) {
                map.grey[k] = bytes[sample[k]];
            }
        }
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
