// Progress and cancellation: what a listener hears, in which order, and what a cancelled run
// leaves behind.
#include "fakes.h"
#include "fcm.h"
#include "hcm.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

struct Event {
    EngineStage stage;
    std::int32_t pass;
    std::int32_t maxPasses;
    double fraction;
};

// Records every report; asks to stop once `cancelAfter` reports have come (0: never).
class RecordingProgress final : public EngineProgress {
  public:
    explicit RecordingProgress(std::size_t cancelAfter = 0) : m_cancelAfter(cancelAfter) {}
    void Report(EngineStage stage, std::int32_t pass, std::int32_t maxPasses,
                double fraction) override {
        events.push_back({stage, pass, maxPasses, fraction});
    }
    bool CancelRequested() const override {
        ++checks;
        return m_cancelAfter != 0 && events.size() >= m_cancelAfter;
    }

    std::vector<Event> events;
    mutable std::size_t checks = 0;

  private:
    std::size_t m_cancelAfter;
};

const PixelBuffer& Picture96() {
    static const PixelBuffer pixels = RandomPixels(96, 64, 11);
    return pixels;
}

// A threshold no shift can reach from above: every run takes all its passes.
constexpr std::int32_t kNeverConverges = -1;

FcmResult Fcm(TestContext& t, MemoryPictureBox& display, CentreInit init, std::int32_t passes) {
    return RunFcm(MemoryPicture(Picture96()), 3, display, 2, passes, kNeverConverges, false,
                  DistanceKind::Euclidean, Defuzzification::MaxMembership, init, t.context);
}

HcmResult Hcm(TestContext& t, MemoryPictureBox& display, std::int32_t passes) {
    return RunHcm(MemoryPicture(Picture96()), 3, display, passes, kNeverConverges, false,
                  t.context);
}

// The stages as they come, with runs of one stage folded into one entry.
std::vector<EngineStage> StageOrder(const std::vector<Event>& events) {
    std::vector<EngineStage> order;
    for (const Event& event : events) {
        if (order.empty() || order.back() != event.stage) {
            order.push_back(event.stage);
        }
    }
    return order;
}

std::vector<std::int32_t> PassesOf(const std::vector<Event>& events, EngineStage stage) {
    std::vector<std::int32_t> passes;
    for (const Event& event : events) {
        if (event.stage == stage) {
            passes.push_back(event.pass);
        }
    }
    return passes;
}

const std::vector<EngineStage> kAllStages{EngineStage::Reading, EngineStage::Initialising,
                                          EngineStage::Iterating, EngineStage::Output};

TEST(Progress, FuzzyRunReportsEveryStageAndPassInOrderWithoutChangingTheResult) {
    TestContext quiet;
    MemoryPictureBox quietDisplay;
    const FcmResult expected = Fcm(quiet, quietDisplay, CentreInit::RandomColours, 5);

    TestContext t;
    RecordingProgress progress;
    t.context.progress = &progress;
    MemoryPictureBox display;
    const FcmResult result = Fcm(t, display, CentreInit::RandomColours, 5);

    EXPECT_EQ(result.centres, expected.centres);
    EXPECT_EQ(display.Image(), quietDisplay.Image());
    EXPECT_EQ(t.layers.names, quiet.layers.names);

    EXPECT_EQ(StageOrder(progress.events), kAllStages);
    EXPECT_EQ(PassesOf(progress.events, EngineStage::Iterating),
              (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
    // One report on entering the output stage, then one before each of the 3 layer files.
    EXPECT_EQ(PassesOf(progress.events, EngineStage::Output),
              (std::vector<std::int32_t>{5, 0, 1, 2}));
    double last = -1.0;
    for (const Event& event : progress.events) {
        EXPECT_GE(event.fraction, 0.0);
        EXPECT_LE(event.fraction, 1.0);
        if (event.stage == EngineStage::Iterating) {
            EXPECT_EQ(event.maxPasses, 5);
            EXPECT_GT(event.fraction, last); // advances with every pass
            last = event.fraction;
        }
    }
    EXPECT_DOUBLE_EQ(last, 1.0);
    EXPECT_EQ(progress.checks, progress.events.size()); // a cancel check with every report
}

TEST(Progress, InnerHardRunCountsAsInitialisation) {
    for (const CentreInit init : {CentreInit::ThumbnailHcm, CentreInit::FullHcm}) {
        TestContext t;
        RecordingProgress progress;
        t.context.progress = &progress;
        MemoryPictureBox display;
        Fcm(t, display, init, 4);
        EXPECT_EQ(StageOrder(progress.events), kAllStages);
        // The inner run's 10 passes and its 3 layers are heard as initialisation.
        EXPECT_EQ(PassesOf(progress.events, EngineStage::Iterating),
                  (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
        int innerPasses = 0;
        int innerLayers = 0;
        for (const Event& event : progress.events) {
            if (event.stage == EngineStage::Initialising) {
                innerPasses += event.maxPasses == 10 && event.pass > 0 ? 1 : 0;
                innerLayers += event.maxPasses == 3 ? 1 : 0;
            }
        }
        EXPECT_GE(innerPasses, 1);
        EXPECT_EQ(innerLayers, 3);
        EXPECT_EQ(t.layers.names.size(), 6u); // 3 of the inner run, 3 of the fuzzy run
    }
}

TEST(Progress, HardRunReportsEveryStageAndPass) {
    TestContext t;
    RecordingProgress progress;
    t.context.progress = &progress;
    MemoryPictureBox display;
    Hcm(t, display, 3);
    EXPECT_EQ(StageOrder(progress.events), kAllStages);
    EXPECT_EQ(PassesOf(progress.events, EngineStage::Iterating),
              (std::vector<std::int32_t>{0, 1, 2, 3}));
    // A pass limit below 1 still runs one pass, and says so.
    TestContext one;
    RecordingProgress heard;
    one.context.progress = &heard;
    Hcm(one, display, -7);
    EXPECT_EQ(PassesOf(heard.events, EngineStage::Iterating), (std::vector<std::int32_t>{0, 1}));
    for (const Event& event : heard.events) {
        if (event.stage == EngineStage::Iterating) {
            EXPECT_EQ(event.maxPasses, 1);
        }
    }
}

// Cancelling at each report in turn: the run throws RunCancelled at once, hears nothing more,
// and has written only the layers before the cancel and painted nothing (fuzzy runs paint last).
class FuzzyCancel : public testing::TestWithParam<CentreInit> {};

TEST_P(FuzzyCancel, StopsAtEveryCheckAndLeavesTheDisplay) {
    TestContext full;
    RecordingProgress all;
    full.context.progress = &all;
    MemoryPictureBox fullDisplay;
    Fcm(full, fullDisplay, GetParam(), 4);
    ASSERT_GT(all.events.size(), 8u);

    for (std::size_t cancelAt = 1; cancelAt <= all.events.size(); ++cancelAt) {
        TestContext t;
        RecordingProgress progress(cancelAt);
        t.context.progress = &progress;
        MemoryPictureBox display;
        EXPECT_THROW(Fcm(t, display, GetParam(), 4), RunCancelled) << cancelAt;
        EXPECT_EQ(progress.events.size(), cancelAt);
        EXPECT_EQ(display.RefreshCount(), 0) << cancelAt;
        // The layers written are those of the uncancelled run up to that point; a run with
        // no inner hard c-means writes none before its output stage.
        if (GetParam() == CentreInit::RandomColours &&
            progress.events.back().stage != EngineStage::Output) {
            EXPECT_TRUE(t.layers.names.empty()) << cancelAt;
        }
        ASSERT_LE(t.layers.names.size(), full.layers.names.size());
        for (std::size_t i = 0; i < t.layers.names.size(); ++i) {
            EXPECT_EQ(t.layers.names[i], full.layers.names[i]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Inits, FuzzyCancel,
                         testing::Values(CentreInit::RandomColours, CentreInit::ThumbnailHcm,
                                         CentreInit::FullHcm));

TEST(HardCancel, BeforeTheLayersLeavesTheDisplayAfterPaintsIt) {
    TestContext full;
    RecordingProgress all;
    full.context.progress = &all;
    MemoryPictureBox fullDisplay;
    Hcm(full, fullDisplay, 3);
    for (std::size_t cancelAt = 1; cancelAt <= all.events.size(); ++cancelAt) {
        TestContext t;
        RecordingProgress progress(cancelAt);
        t.context.progress = &progress;
        MemoryPictureBox display;
        EXPECT_THROW(Hcm(t, display, 3), RunCancelled);
        const Event& last = progress.events.back();
        // Hard c-means paints before it writes its layers, as it always has; a cancel before
        // the first layer or earlier finds the display untouched.
        const bool firstLayerOrLater = last.stage == EngineStage::Output &&
                                       progress.events[cancelAt - 2].stage == EngineStage::Output;
        EXPECT_EQ(display.RefreshCount(), firstLayerOrLater ? 1 : 0) << cancelAt;
        if (!firstLayerOrLater) {
            EXPECT_TRUE(t.layers.names.empty());
        } else {
            EXPECT_EQ(static_cast<std::int32_t>(t.layers.names.size()), last.pass);
        }
    }
}

} // namespace
