#pragma once

// Membership maps: one 8-bit picture per cluster showing how much every pixel belongs to it.

#include "colour_histogram.h"
#include "fcm_kernel.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct EngineContext;

// One cluster's map: width x height bytes, top row first, each 255 x U rounded half to even.
struct MembershipMap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> grey;
};

// Where a run's membership maps go (the CLI's --memberships folder).
class MembershipMapFolder {
  public:
    virtual ~MembershipMapFolder() = default;
    // Saves the map of cluster `cluster` (1..c); a run calls it for 1..c in order. Throws
    // std::runtime_error naming the file when it cannot.
    virtual void SaveMap(std::size_t cluster, const MembershipMap& map) = 0;
};

// 255 x u rounded half to even, for u in [0, 1]; below 0 (or not a number) gives 0, above 1 255.
std::uint8_t MembershipByte(double u);

// Keeps every sample's membership bytes from the output sweep: c bytes per sample, in place of
// c doubles, so a run's maps need p x c bytes (p the samples), never N x c doubles.
class MembershipBytes final : public MembershipSink {
  public:
    MembershipBytes(std::size_t samples, std::size_t clusters);
    void Take(std::size_t first, std::size_t count, const double* memberships,
              std::size_t stride) override;
    // The bytes of cluster j + 1, one per sample.
    const std::uint8_t* Cluster(std::size_t j) const { return m_bytes.data() + j * m_samples; }

  private:
    std::size_t m_samples;
    std::vector<std::uint8_t> m_bytes; // cluster-major: [j * samples + k]
};

// Passes two sinks the same memberships.
class SinkPair final : public MembershipSink {
  public:
    SinkPair(MembershipSink* first, MembershipSink* second) : m_first(first), m_second(second) {}
    void Take(std::size_t first, std::size_t count, const double* memberships,
              std::size_t stride) override;

  private:
    MembershipSink* m_first;
    MembershipSink* m_second;
};

// Saves the maps of `clusters` clusters into `context.memberships`, one at a time: map j takes
// every pixel's byte from sampleBytes(j) through the samples' pixel map (`histogram`, or the
// pixel itself when it is nullptr). Reports the output stage after pass `passes` of `passLimit`
// before every map, so a run can stop between two.
void SaveMembershipMaps(std::size_t clusters, std::int32_t width, std::int32_t height,
                        const ColourHistogram* histogram,
                        const std::function<const std::uint8_t*(std::size_t)>& sampleBytes,
                        std::int32_t passes, std::int32_t passLimit, EngineContext& context);

// The maps of a hard run: 255 in every pixel of the cluster, 0 elsewhere, from the samples'
// labels (1..c).
void SaveHardMembershipMaps(std::size_t clusters, std::int32_t width, std::int32_t height,
                            const ColourHistogram* histogram,
                            const std::vector<std::uint8_t>& sampleLabels, std::int32_t passes,
                            std::int32_t passLimit, EngineContext& context);
