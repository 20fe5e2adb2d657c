#pragma once

// Membership maps: one 8-bit picture per cluster showing how much every pixel belongs to it.

#include "colour_histogram.h"
#include "fcm_kernel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct EngineContext;

// 255 x u rounded half to even, for u in [0, 1]; below 0 (or not a number) gives 0, above 1 255.
std::uint8_t MembershipByte(double u);

// Every map of a run, a band of rows at a time, from a byte per sample and cluster (a fuzzy run)
// or the samples' clusters (a hard run: 255 in the cluster, 0 elsewhere), through the samples'
// pixel map. Reading the pixel map once for all the maps costs a fraction of reading it per map.
class MembershipMapSource {
  public:
    // `bytes`: c per sample, sample-major; `pixelMap`: the sample of every pixel, or nullptr
    // when sample k is pixel k. Both must outlive the source.
    static MembershipMapSource Fuzzy(std::size_t clusters, std::int32_t width, std::int32_t height,
                                     const std::uint8_t* bytes, const std::int32_t* pixelMap,
                                     unsigned threads);
    // `labels`: every sample's cluster, 1..c.
    static MembershipMapSource Hard(std::size_t clusters, std::int32_t width, std::int32_t height,
                                    const std::uint8_t* labels, const std::int32_t* pixelMap,
                                    unsigned threads);

    std::size_t Clusters() const { return m_clusters; }
    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    unsigned Threads() const { return m_threads; } // the run's worker threads, for its writer
    // Rows first .. first + count - 1 of every map: map j + 1's rows, top first, at
    // out + j x count x width.
    void Rows(std::int32_t first, std::int32_t count, std::uint8_t* out) const;

  private:
    std::size_t m_clusters = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    const std::uint8_t* m_bytes = nullptr;  // fuzzy
    const std::uint8_t* m_labels = nullptr; // hard
    const std::int32_t* m_pixelMap = nullptr;
    unsigned m_threads = 1;
};

// Where a run's membership maps go (the CLI's --memberships folder).
class MembershipMapFolder {
  public:
    virtual ~MembershipMapFolder() = default;
    // Saves the maps of clusters 1..c, reading `source`'s rows in bands of its choice. Throws
    // std::runtime_error naming the file when it cannot.
    virtual void SaveMaps(const MembershipMapSource& source) = 0;
};

// Keeps every sample's membership bytes from the output sweep: c bytes per sample, in place of
// c doubles, so a run's maps need p x c bytes (p the samples), never N x c doubles.
class MembershipBytes final : public MembershipSink {
  public:
    MembershipBytes(std::size_t samples, std::size_t clusters);
    void Take(std::size_t first, std::size_t count, const double* memberships,
              std::size_t stride) override;
    const std::uint8_t* Data() const { return m_bytes.data(); } // sample-major

  private:
    std::size_t m_clusters;
    std::vector<std::uint8_t> m_bytes; // [k * clusters + j]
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

// Hands `source` to `context.memberships`, after reporting the output stage after pass
// `passes` of `passLimit`, so a run can stop before its maps.
void SaveMembershipMaps(const MembershipMapSource& source, std::int32_t passes,
                        std::int32_t passLimit, EngineContext& context);
