#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

// The stages a run's time is charged to: reading the picture (the file and its pixels), finding
// its distinct colours, the initial centres, the passes, the output sweep with the painting,
// the layer files, and writing the result.
enum class RunStage { Load, Histogram, Initialise, Passes, OutputSweep, Layers, Write };
inline constexpr std::size_t kRunStages = 7;

// Where one run's time went, in whole microseconds per stage. Filled by the engine and by the
// tool that runs it; measuring changes nothing in the run.
struct RunTimings {
    std::array<std::int64_t, kRunStages> microseconds{};
    // From the start of the load to the end of the write, as the tool measured it: the stages
    // are parts of it that do not overlap, so they add up to at most this.
    std::int64_t totalMicroseconds = 0;

    std::int64_t& operator[](RunStage stage) {
        return microseconds[static_cast<std::size_t>(stage)];
    }
    std::int64_t operator[](RunStage stage) const {
        return microseconds[static_cast<std::size_t>(stage)];
    }
};

// Charges the time between marks to stages: Mark(stage) adds the whole microseconds since the
// previous mark (or since the clock was made) to `stage`. Without a record it does nothing.
// Each span is rounded down on its own, so spans never add up to more than the time they cover.
class StageClock {
  public:
    explicit StageClock(RunTimings* timings)
        : m_timings(timings), m_last(timings ? Clock::now() : Clock::time_point()) {}

    void Mark(RunStage stage) {
        if (m_timings == nullptr) {
            return;
        }
        const Clock::time_point now = Clock::now();
        (*m_timings)[stage] +=
            std::chrono::duration_cast<std::chrono::microseconds>(now - m_last).count();
        m_last = now;
    }

  private:
    using Clock = std::chrono::steady_clock;
    RunTimings* m_timings;
    Clock::time_point m_last;
};

// Whole microseconds from `start` to now.
inline std::int64_t MicrosecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}
