#pragma once

#include "picture.h"
#include "random_source.h"

#include <cstdint>
#include <stdexcept>

// Where a run stands. A fuzzy run's centre initialisation, an inner hard c-means run included,
// counts as Initialising; layer files and the painted result are Output.
enum class EngineStage { Reading, Initialising, Iterating, Output };

// Listens to a run from the thread that runs it, and may ask it to stop. Both are called at
// stage changes, after every pass, before every layer file and before the membership maps: never
// inside a pass.
class EngineProgress {
  public:
    virtual ~EngineProgress() = default;
    // `pass` of `maxPasses` while iterating (0 before the first); `fraction` in [0, 1] is how
    // far the current stage has come.
    virtual void Report(EngineStage stage, std::int32_t pass, std::int32_t maxPasses,
                        double fraction) = 0;
    // True when the run is to end at the next check. May be called from any thread's run.
    virtual bool CancelRequested() const = 0;
};

// Thrown by a routine that stopped because its listener asked; everything it allocated is
// released by then. The display is untouched unless the routine had already painted it.
class RunCancelled : public std::runtime_error {
  public:
    RunCancelled() : std::runtime_error("run cancelled") {}
};

class MembershipMapFolder;

// What the platform supplies to a routine beyond its own arguments.
struct EngineContext {
    RandomSource& random;
    PictureBox& workBox; // the hidden work box: layers and the thumbnail pass through it
    LayerFolder& layers;
    unsigned threads = 0;                       // worker threads for the passes; 0: all cores
    EngineProgress* progress = nullptr;         // nullptr: nobody listens, nothing can cancel
    MembershipMapFolder* memberships = nullptr; // nullptr: no membership maps
    bool indices = false; // a fuzzy run computes the standard indices into its result
};

// Tells the listener, if any, where the run stands, and ends the run if it asked to stop.
inline void ReportProgress(const EngineContext& context, EngineStage stage, std::int32_t pass,
                           std::int32_t maxPasses, double fraction) {
    if (context.progress == nullptr) {
        return;
    }
    context.progress->Report(stage, pass, maxPasses, fraction);
    if (context.progress->CancelRequested()) {
        throw RunCancelled();
    }
}
