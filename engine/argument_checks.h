#pragma once

#include "pixel_buffer.h"

#include <cstdint>
#include <stdexcept>
#include <string>

// Checks shared by the routines' entry points; each throws std::invalid_argument naming the
// bad value.

inline void CheckClusterCount(std::uint8_t clusters) {
    if (clusters == 0) {
        throw std::invalid_argument("cluster count 0: at least 1 cluster is needed");
    }
}

// Given initial centres: one per cluster, every channel within [lowest, highest];
// `rangeText` ends the message for a channel outside it.
inline void CheckInitialCentres(std::uint8_t clusters, const ClusterCentres* initialCentres,
                                std::int32_t lowest, std::int32_t highest, const char* rangeText) {
    if (initialCentres == nullptr) {
        return;
    }
    if (initialCentres->size() != clusters) {
        throw std::invalid_argument(std::to_string(initialCentres->size()) +
                                    " initial centres for " + std::to_string(clusters) +
                                    " clusters");
    }
    for (const Centre& centre : *initialCentres) {
        for (const std::int32_t channel : {centre.red, centre.green, centre.blue}) {
            if (channel < lowest || channel > highest) {
                throw std::invalid_argument("initial centre channel " + std::to_string(channel) +
                                            " " + rangeText);
            }
        }
    }
}

// Given fuzzy c-means centres may lie outside 0..255 (as mean - sigma ones do); this bound keeps
// every distance and power of the passes finite and exact enough.
inline constexpr std::int32_t kLargestFcmCentreChannel = 1 << 20;

inline void CheckFcmInitialCentres(std::uint8_t clusters, const ClusterCentres* initialCentres) {
    CheckInitialCentres(clusters, initialCentres, -kLargestFcmCentreChannel,
                        kLargestFcmCentreChannel, "is out of range");
}

// Hard c-means compares centres with the picture's bytes: they stay within 0..255.
inline void CheckHcmInitialCentres(std::uint8_t clusters, const ClusterCentres* initialCentres) {
    CheckInitialCentres(clusters, initialCentres, 0, 255, "is outside 0..255");
}
