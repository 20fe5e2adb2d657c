// Whole fuzzy and hard c-means runs (RunFcm, RunHcm, HcmSegment) on small pictures with any
// parameters: every cluster count 0 to 255, every exponent 0 to 255, pass limits and
// convergence distances over the whole 32-bit range, every enumeration value and a few
// invalid ones, initial centres anywhere in the 32-bit range, pictures from 0 x 0 to 16 x 16
// with any fourth bytes.
//
// A run either refuses its arguments with std::invalid_argument, having changed nothing, or
// completes: no other exception, no sanitizer report. A completed run is checked against what
// any correct run gives: the pass count within the limit, a finite validity value, every
// displayed pixel painted with one of the returned centres and its fourth byte kept, the right
// number of layers, each white or a copy of the source pixel, each under a name 0..9999999.BMP.

#include "engine_fakes.h"
#include "fcm.h"
#include "hcm.h"
#include "picture.h"
#include "random_source.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kLargestSide = 16;
constexpr std::int32_t kPassCap = 16;

void Require(bool condition) {
    if (!condition) {
        std::abort(); // libFuzzer keeps the input that got here
    }
}

// Mostly one of the `count` valid values; otherwise one just outside, or any 32-bit value.
std::int32_t EnumerationValue(FuzzedDataProvider& in, std::int32_t count) {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
        return -1;
    case 1:
        return count;
    case 2:
        return in.ConsumeIntegral<std::int32_t>();
    default:
        return in.ConsumeIntegralInRange<std::int32_t>(0, count - 1);
    }
}

// A centre channel: mostly a colour value, sometimes a 16-bit or any 32-bit value.
std::int32_t ChannelValue(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        return in.ConsumeIntegral<std::int16_t>();
    case 1:
        return in.ConsumeIntegral<std::int32_t>();
    default:
        return in.ConsumeIntegral<std::uint8_t>();
    }
}

bool InColourRange(const ClusterCentres& centres) {
    return std::all_of(centres.begin(), centres.end(), [](const Centre& centre) {
        return std::min({centre.blue, centre.green, centre.red}) >= 0 &&
               std::max({centre.blue, centre.green, centre.red}) <= 255;
    });
}

bool IsLayerName(const std::string& name) {
    if (name.size() < 5 || name.size() > 11 || name.substr(name.size() - 4) != ".BMP") {
        return false;
    }
    const std::string digits = name.substr(0, name.size() - 4);
    if (!std::all_of(digits.begin(), digits.end(),
                     [](char ch) { return ch >= '0' && ch <= '9'; })) {
        return false;
    }
    return digits == "0" || (digits[0] != '0' && std::stol(digits) <= 9999999);
}

// Every pixel is painted with the low bytes of one of the centres and keeps its fourth byte.
void RequirePainted(const PixelBuffer& shown, const PixelBuffer& source,
                    const ClusterCentres& centres) {
    Require(shown.width == source.width && shown.height == source.height);
    for (std::size_t k = 0; k < shown.PixelCount(); ++k) {
        const std::uint8_t* pixel = shown.Pixel(k);
        Require(pixel[3] == source.Pixel(k)[3]);
        Require(std::any_of(centres.begin(), centres.end(), [&](const Centre& centre) {
            return pixel[0] == static_cast<std::uint8_t>(centre.blue) &&
                   pixel[1] == static_cast<std::uint8_t>(centre.green) &&
                   pixel[2] == static_cast<std::uint8_t>(centre.red);
        }));
    }
}

// The last `count` layers are of the source's size, each pixel white or the source's own colour,
// fourth bytes 0; every layer has a proper name.
void RequireLayers(const RecordingLayers& saved, std::size_t count, const PixelBuffer& source) {
    Require(saved.images.size() == count && saved.names.size() == count);
    for (const std::string& name : saved.names) {
        Require(IsLayerName(name));
    }
    for (const PixelBuffer& layer : saved.images) {
        if (layer.width != source.width || layer.height != source.height) {
            continue; // a thumbnail's layer, from the initialisation
        }
        for (std::size_t k = 0; k < layer.PixelCount(); ++k) {
            const std::uint8_t* out = layer.Pixel(k);
            const std::uint8_t* in = source.Pixel(k);
            const bool white = out[0] == 255 && out[1] == 255 && out[2] == 255;
            const bool copy = out[0] == in[0] && out[1] == in[1] && out[2] == in[2];
            Require(out[3] == 0 && (white || copy));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const int routine = in.ConsumeIntegralInRange<int>(0, 2); // 0 FCM, 1 RunHcm, 2 HcmSegment
    const bool distinctColours = in.ConsumeBool();
    const bool givenCentres = routine != 2 && in.ConsumeBool();
    const auto clusters = in.ConsumeIntegral<std::uint8_t>();
    const auto exponent = in.ConsumeIntegral<std::uint8_t>();
    const auto maxIterations = in.ConsumeIntegral<std::int32_t>();
    const auto minDistance = in.ConsumeIntegral<std::int32_t>();
    const auto suppressPainting = in.ConsumeIntegral<std::int16_t>();
    const std::int32_t distance = EnumerationValue(in, 3);
    const std::int32_t defuzzification = EnumerationValue(in, 3);
    const std::int32_t init = EnumerationValue(in, 5);
    const auto width = in.ConsumeIntegralInRange<std::int32_t>(0, kLargestSide);
    const auto height = in.ConsumeIntegralInRange<std::int32_t>(0, kLargestSide);
    ClusterCentres centres;
    if (givenCentres) {
        centres.resize(clusters);
        for (Centre& centre : centres) {
            centre = Centre{ChannelValue(in), ChannelValue(in), ChannelValue(in)};
        }
    }
    PixelBuffer pixels(width, height);
    const std::vector<std::uint8_t> bytes = in.ConsumeBytes<std::uint8_t>(pixels.bytes.size());
    std::copy(bytes.begin(), bytes.end(), pixels.bytes.begin());

    // Without a stop the engine runs every pass it is allowed (c x min-distance of 0 or less
    // never stops it, and centres can keep moving), and a limit near 2^31 would take hours on
    // any picture. So limits up to kPassCap reach the engine as they are, the negative end of
    // the range included, and a larger one L becomes 1 + L mod kPassCap. The robustness tests run
    // 2^31 - 1 with a distance that ends the run early.
    const std::int32_t iterations =
        maxIterations <= kPassCap ? maxIterations : maxIterations % kPassCap + 1;

    const bool fuzzy = routine == 0;
    bool valid = clusters != 0 && width > 0 && height > 0;
    if (fuzzy) {
        valid = valid && distance >= 0 && distance <= 2 && defuzzification >= 0 &&
                defuzzification <= 2 && init >= 0 && init <= 4;
    }
    // FCM takes centres outside 0..255 up to a bound of its own; HCM takes none.
    const bool mustRefuse = !valid || (!fuzzy && givenCentres && !InColourRange(centres));
    const bool mayRefuse = mustRefuse || (givenCentres && !InColourRange(centres));

    const MemoryPicture source(pixels);
    MemoryPictureBox display;
    const PixelBuffer before(3, 2); // what the display shows before the run
    display.ShowPixels(before);
    MemoryPictureBox workBox;
    RandomSource random(0x5EED);
    RecordingLayers layers;
    EngineContext context{random, workBox, layers, 1};
    const ClusterCentres* initial = givenCentres ? &centres : nullptr;

    try {
        if (fuzzy) {
            const FcmResult result = RunFcm(
                source, clusters, display, exponent, iterations, minDistance, distinctColours,
                static_cast<DistanceKind>(distance), static_cast<Defuzzification>(defuzzification),
                static_cast<CentreInit>(init), context, initial);
            Require(!mustRefuse);
            Require(result.passes >= 1 && result.passes <= std::max(1, iterations));
            Require(result.centres.size() == clusters);
            Require(std::isfinite(result.validity));
            RequirePainted(display.Image(), pixels, result.centres);
            const bool hcmStart = !givenCentres && (init == 3 || init == 4);
            RequireLayers(layers, std::size_t{clusters} * (hcmStart ? 2 : 1), pixels);
        } else {
            ClusterCentres result;
            bool painted = true;
            if (routine == 1) {
                const HcmResult run = RunHcm(source, clusters, display, iterations, minDistance,
                                             distinctColours, context, initial);
                Require(run.passes >= 1 && run.passes <= std::max(1, iterations));
                result = run.centres;
                painted = !distinctColours; // stands in for suppress painting here
            } else {
                result = HcmSegment(source, clusters, display, iterations, minDistance,
                                    suppressPainting, context);
                painted = suppressPainting == 0;
            }
            Require(!mustRefuse);
            Require(result.size() == clusters && InColourRange(result));
            if (painted) {
                RequirePainted(display.Image(), pixels, result);
            } else {
                Require(display.Image() == before);
            }
            RequireLayers(layers, clusters, pixels);
        }
    } catch (const std::invalid_argument& refusal) {
        Require(mayRefuse);
        Require(std::string(refusal.what()).size() > 0);
        Require(display.Image() == before && display.RefreshCount() == 1);
        Require(layers.names.empty());
    }
    return 0;
}
