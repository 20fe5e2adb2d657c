/*
 * Turns the command-line arguments into CliOptions and decides whether the tool runs, shows help
 * or the version, or stops with a usage message. ParseCliArguments walks the arguments once,
 * sorting inputs from options and taking each option's value from "=value" or from the next
 * argument. It hands each value to Apply, which looks the spelling up in the Choices table or
 * parses it as a number, range, weight, centre list or path. Once every argument is seen, it
 * checks the options against one another (batch-only options, sweep-only options, the centre
 * count) and last the clustering routine's own check of given centres. FileStem gives the name a
 * batch output is built from, and CliUsage holds the help text.
 */
#include "cli_options.h"

#include "argument_checks.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <stdexcept>

namespace {

// Upper bound for both --threads and --jobs. A larger value is a usage error, and the message
// quotes this number.
constexpr unsigned kMaxThreads = 1024;
// Digits after the point --spatial takes: the filter's finest weight is 10^-6.
constexpr std::int64_t kSpatialDecimals = 6;
// Six fraction digits each multiply the denominator by ten in ParseSpatialWeight, so the largest
// denominator it builds is 10^6. The build stops here if kMaxSpatialDenominator is ever set to
// anything else.
static_assert(kMaxSpatialDenominator == 1000000);

// Parses the whole text as one integer of type T. Leading spaces are not skipped, '+' is not
// accepted, and for an unsigned T a '-' is refused as well, so "--threads -1" fails here rather
// than wrapping.
template <typename T> std::optional<T> ParseWhole(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Refuses an empty text, a value out of T's range (from_chars then reports an error) and any
    // trailing character. For example, "12x" stops at 'x' and gives nullopt.
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// Strips only spaces, not tabs, so "0, 128, 255" is accepted as a centre while a tab beside a
// number still fails the parse.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// One spelling of a choice option: the word as typed, and the enum value it stands for, stored as
// an int.
struct Choice {
    const char* name;
    int value;
};

// Built once on first use. The order within each vector is the order the spellings are listed in
// an error, e.g. "png|bmp".
const std::map<std::string, std::vector<Choice>>& Choices() {
    static const std::map<std::string, std::vector<Choice>> choices = {
        {"--method",
         {{"fcm", static_cast<int>(CliMethod::Fcm)},
          {"hcm", static_cast<int>(CliMethod::Hcm)},
          {"none", static_cast<int>(CliMethod::None)}}},
        {"--samples", {{"pixels", 0}, {"colours", 1}}},
        {"--distance",
         {{"euclidean", static_cast<int>(DistanceKind::Euclidean)},
          {"cityblock", static_cast<int>(DistanceKind::CityBlock)},
          {"chessboard", static_cast<int>(DistanceKind::ChessBoard)}}},
        {"--defuzzify",
         {{"max", static_cast<int>(Defuzzification::MaxMembership)},
          {"half", static_cast<int>(Defuzzification::HalfCumulative)},
          {"weighted", static_cast<int>(Defuzzification::WeightedIndex)}}},
        {"--init",
         {{"random-colours", static_cast<int>(CentreInit::RandomColours)},
          {"random-samples", static_cast<int>(CentreInit::RandomSamples)},
          {"mean-std", static_cast<int>(CentreInit::MeanStdSpread)},
          {"thumbnail-hcm", static_cast<int>(CentreInit::ThumbnailHcm)},
          {"full-hcm", static_cast<int>(CentreInit::FullHcm)}}},
        {"--format",
         {{"png", static_cast<int>(CliFormat::Png)}, {"bmp", static_cast<int>(CliFormat::Bmp)}}},
        {"--pick",
         {{"xb", static_cast<int>(CliPick::Xb)},
          {"pc", static_cast<int>(CliPick::Pc)},
          {"pe", static_cast<int>(CliPick::Pe)}}},
    };
    return choices;
}

// Every option that takes a value. --json is the one other accepted name, and --help, -h and
// --version are handled before this list is consulted.
const std::vector<std::string>& ValueOptions() {
    static const std::vector<std::string> options = {
        "--method",      "--clusters",  "--iterations", "--min-distance", "--exponent", "--samples",
        "--distance",    "--defuzzify", "--init",       "--centres",      "--seed",     "--threads",
        "--output",      "--layers",    "--output-dir", "--format",       "--jobs",     "--spatial",
        "--memberships", "--pick",      "--plot"};
    return options;
}

bool TakesValue(const std::string& name) {
    for (const std::string& option : ValueOptions()) {
        if (option == name) {
            return true;
        }
    }
    return false;
}

// A usage-error result; its options are left as default-constructed, so callers must not read
// them.
CliParse Usage(std::string error) {
    CliParse parse;
    parse.outcome = CliParse::Outcome::UsageError;
    parse.error = std::move(error);
    return parse;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Empty when the value was taken; otherwise the usage error.
std::string Apply(CliOptions& options, const std::string& name, const std::string& value) {
    // A choice option either sets its field and returns at the first matching spelling, or
    // collects every spelling joined by "|" for the error. For example, --format jpg gives
    // "--format: \"jpg\" is not one of png|bmp".
    if (const auto found = Choices().find(name); found != Choices().end()) {
        std::string names;
        for (const Choice& choice : found->second) {
            if (value == choice.name) {
                if (name == "--method") {
                    options.method = static_cast<CliMethod>(choice.value);
                } else if (name == "--samples") {
                    // --samples has no enum: "colours" (1) turns distinctColours on and "pixels"
                    // (0) turns it off.
                    options.distinctColours = choice.value == 1;
                } else if (name == "--distance") {
                    options.distance = static_cast<DistanceKind>(choice.value);
                } else if (name == "--defuzzify") {
                    options.defuzzification = static_cast<Defuzzification>(choice.value);
                } else if (name == "--format") {
                    options.format = static_cast<CliFormat>(choice.value);
                } else if (name == "--pick") {
                    options.pick = static_cast<CliPick>(choice.value);
                } else {
                    // Only --init reaches this branch: it is the one key of Choices not named
                    // above.
                    options.init = static_cast<CentreInit>(choice.value);
                }
                return {};
            }
            names += (names.empty() ? "" : "|") + std::string(choice.name);
        }
        return name + ": " + Quoted(value) + " is not one of " + names;
    }
    // Any '-' makes the value a range, so "--clusters -3" fails as a range (its low end is empty)
    // rather than as a count.
    if (name == "--clusters" && value.find('-') != std::string::npos) {
        options.clusterRange = ParseClusterRange(value);
        if (!options.clusterRange) {
            return name + ": " + Quoted(value) +
                   " is not a range A-B of whole numbers with 1 <= A <= B <= 255";
        }
        // clusters takes the range's low end, so code that reads only clusters still sees a count
        // from 1 to 255.
        options.clusters = options.clusterRange->first;
        return {};
    }
    // Parsed as a 64-bit number and range-checked before narrowing, so "300" or "-1" gets the
    // range message instead of wrapping in the uint8 field. --exponent allows 0, --clusters starts
    // at 1.
    if (name == "--clusters" || name == "--exponent") {
        const bool clusters = name == "--clusters";
        const auto number = ParseWhole<std::int64_t>(value);
        const std::int64_t low = clusters ? 1 : 0;
        if (!number || *number < low || *number > 255) {
            return name + ": " + Quoted(value) + " is not a whole number from " +
                   std::to_string(low) + " to 255";
        }
        (clusters ? options.clusters : options.exponent) = static_cast<std::uint8_t>(*number);
        return {};
    }
    // Any 32-bit value is taken, negative ones included; only text that is not a number, or one
    // out of int32 range such as "3000000000", is refused.
    if (name == "--iterations" || name == "--min-distance") {
        const auto number = ParseWhole<std::int32_t>(value);
        if (!number) {
            return name + ": " + Quoted(value) + " is not a whole number from " +
                   std::to_string(std::numeric_limits<std::int32_t>::min()) + " to " +
                   std::to_string(std::numeric_limits<std::int32_t>::max());
        }
        (name == "--iterations" ? options.iterations : options.minDistance) = *number;
        return {};
    }
    // The full unsigned 64-bit range; a minus sign is refused by the parse.
    if (name == "--seed") {
        const auto number = ParseWhole<std::uint64_t>(value);
        if (!number) {
            return name + ": " + Quoted(value) + " is not a whole number from 0 to " +
                   std::to_string(std::numeric_limits<std::uint64_t>::max());
        }
        options.seed = *number;
        return {};
    }
    // Zero is accepted here; per the help text it means one per core.
    if (name == "--threads" || name == "--jobs") {
        const auto number = ParseWhole<unsigned>(value);
        if (!number || *number > kMaxThreads) {
            return name + ": " + Quoted(value) + " is not a whole number from 0 to " +
                   std::to_string(kMaxThreads);
        }
        (name == "--threads" ? options.threads : options.jobs) = *number;
        return {};
    }
    // Kept as an exact fraction, not a floating-point number; see ParseSpatialWeight for the
    // accepted forms.
    if (name == "--spatial") {
        const auto weight = ParseSpatialWeight(value);
        if (!weight) {
            return name + ": " + Quoted(value) +
                   " is not a decimal from 0 to 100 with at most 6 digits after the point";
        }
        options.spatial = *weight;
        return {};
    }
    // Only the form is checked here. Whether the count matches --clusters is checked in
    // ParseCliArguments, once every option is known, since --clusters may come after --centres.
    if (name == "--centres") {
        options.centres = ParseCentres(value);
        if (!options.centres) {
            return name + ": " + Quoted(value) +
                   " is not a list of centres such as \"0,0,0;128,128,128\" (R,G,B whole numbers)";
        }
        return {};
    }
    // Only the path options remain: --output, --layers, --memberships, --plot and --output-dir.
    // The chained choice below falls back to outputDir for the last one.
    if (value.empty()) {
        return name + ": needs a non-empty path";
    }
    (name == "--output"        ? options.output
     : name == "--layers"      ? options.layers
     : name == "--memberships" ? options.memberships
     : name == "--plot"        ? options.plot
                               : options.outputDir) = value;
    return {};
}

// True only for a non-empty run of ASCII digits, so an empty part or a sign is refused.
bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

} // namespace

// Splits at the first dash. For example, "2-5" gives {2, 5}, while "5-2", "0-3", "2-256" and "-3"
// are refused. "2-5-7" fails because "5-7" is not a whole number. Checking first >= 1, last <= 255
// and first <= last keeps both ends within 1 to 255.
std::optional<ClusterRange> ParseClusterRange(const std::string& text) {
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos) {
        return std::nullopt;
    }
    const auto first = ParseWhole<int>(std::string_view(text).substr(0, dash));
    const auto last = ParseWhole<int>(std::string_view(text).substr(dash + 1));
    if (!first || !last || *first < 1 || *last > 255 || *first > *last) {
        return std::nullopt;
    }
    return ClusterRange{static_cast<std::uint8_t>(*first), static_cast<std::uint8_t>(*last)};
}

// Reads a plain decimal into an exact numerator and denominator. A whole part is required and,
// when there is a point, at least one digit after it, so ".5", "5." and "1e2" are refused.
std::optional<SpatialWeight> ParseSpatialWeight(std::string_view text) {
    const std::size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (!AllDigits(whole) || (point != std::string_view::npos && !AllDigits(fraction))) {
        return std::nullopt;
    }
    // Leading zeros are dropped but one digit is kept, so "000" stays "0" and "007.5" counts as
    // three whole digits' worth of "7.5".
    while (whole.size() > 1 && whole.front() == '0') {
        whole.remove_prefix(1);
    }
    // Trailing fraction zeros are dropped before the six-digit limit, so "1.0000000" is accepted
    // as 1.
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.remove_suffix(1);
    }
    // Three whole digits at most, so the numerator cannot overflow before the range check.
    if (whole.size() > 3 || static_cast<std::int64_t>(fraction.size()) > kSpatialDecimals) {
        return std::nullopt;
    }
    SpatialWeight weight;
    // Whole and fraction digits form one numerator, and the denominator gains a factor of ten per
    // fraction digit. For example, "2.50" becomes numerator 25 with one factor of ten.
    for (const char ch : whole) {
        weight.numerator = weight.numerator * 10 + (ch - '0');
    }
    for (const char ch : fraction) {
        weight.numerator = weight.numerator * 10 + (ch - '0');
        weight.denominator *= 10;
    }
    // Compared as kMaxSpatialWeight scaled to the same denominator, so the bound is checked in
    // whole numbers without rounding.
    if (weight.numerator > kMaxSpatialWeight * weight.denominator) {
        return std::nullopt;
    }
    return weight;
}

// Splits the text at each ';' into centres of exactly three comma-separated whole numbers, spaces
// around each allowed. An empty text, an empty item such as the one after a trailing ';', or a
// non-number refuses the whole list.
std::optional<ClusterCentres> ParseCentres(const std::string& text) {
    ClusterCentres centres;
    std::string_view rest(text);
    for (;;) {
        const std::size_t end = rest.find(';');
        std::string_view item = rest.substr(0, end);
        std::int32_t channels[3] = {};
        for (int i = 0; i < 3; ++i) {
            const std::size_t comma = item.find(',');
            // The first two channels must be followed by a comma and the third must not. "1,2"
            // fails at the second channel, and "1,2,3,4" fails at the third.
            if ((i < 2) == (comma == std::string_view::npos)) {
                return std::nullopt; // fewer or more than three channels
            }
            // For the third channel the comma is npos, so the substring is the whole rest of the
            // item.
            const auto channel = ParseWhole<std::int32_t>(Trim(item.substr(0, comma)));
            if (!channel) {
                return std::nullopt;
            }
            channels[i] = *channel;
            item = i < 2 ? item.substr(comma + 1) : std::string_view();
        }
        // Only int32 range has been checked at this point; the routine's own range is checked
        // later in ParseCliArguments.
        centres.push_back(Centre{channels[2], channels[1], channels[0]}); // given as R, G, B
        if (end == std::string_view::npos) {
            return centres;
        }
        // Drops the item and its ';' so the next pass starts at the following centre.
        rest.remove_prefix(end + 1);
    }
}

CliParse ParseCliArguments(const std::vector<std::string>& arguments) {
    CliParse parse;
    CliOptions& options = parse.options;
    std::vector<std::string> seen;
    bool endOfOptions = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" (standard input), any word not starting with '-', and everything after "--"
        // are inputs. "-5" is taken as an option and ends as an unknown one.
        if (endOfOptions || argument.size() < 2 || argument.compare(0, 1, "-") != 0) {
            options.inputs.push_back(argument);
            continue;
        }
        if (argument == "--") {
            endOfOptions = true;
            continue;
        }
        // Help and version return at once, so later arguments are never checked. An error in an
        // earlier argument has already returned by then.
        if (argument == "--help" || argument == "-h") {
            parse.outcome = CliParse::Outcome::Help;
            return parse;
        }
        if (argument == "--version") {
            parse.outcome = CliParse::Outcome::Version;
            return parse;
        }
        // Only the first '=' splits, so a value may itself contain '='.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        if (name != "--json" && !TakesValue(name)) {
            return Usage("unknown option " + Quoted(name));
        }
        // A repeat is refused even with the same value. The seen list also feeds given() below.
        for (const std::string& earlier : seen) {
            if (earlier == name) {
                return Usage(name + " is given more than once");
            }
        }
        seen.push_back(name);
        if (name == "--json") {
            if (equals != std::string::npos) {
                return Usage("--json takes no value");
            }
            options.json = true;
            continue;
        }
        std::string value;
        // "--output=" yields an empty value, which Apply refuses for a path. Without '=', the next
        // argument is taken as is, even if it starts with '-', so "--output --json" names a file
        // "--json".
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            return Usage(name + " needs a value");
        }
        if (std::string error = Apply(options, name, value); !error.empty()) {
            return Usage(error);
        }
    }
    // From here on, each cross-option check returns the first usage error it finds, in this order.
    if (options.inputs.empty()) {
        return Usage("no input picture given");
    }
    // In a single run this is the only input; in a batch it is the first.
    options.input = options.inputs.front();
    // Whether the option was typed at all, which a default value in options cannot tell.
    const auto given = [&](const char* name) {
        return std::find(seen.begin(), seen.end(), name) != seen.end();
    };
    const bool batch = !options.outputDir.empty();
    // The message names the likely mistake: --output with several inputs, or several inputs alone.
    if (!batch && options.inputs.size() > 1) {
        if (!options.output.empty()) {
            return Usage("--output names one file but " + std::to_string(options.inputs.size()) +
                         " inputs are given; several go to --output-dir DIR");
        }
        return Usage("more than one input picture: " + Quoted(options.inputs[0]) + " and " +
                     Quoted(options.inputs[1]) + " without --output-dir DIR");
    }
    if (batch && !options.output.empty()) {
        return Usage("--output and --output-dir cannot be given together");
    }
    for (const char* name : {"--format", "--jobs"}) {
        if (!batch && given(name)) {
            return Usage(std::string(name) + " needs --output-dir DIR");
        }
    }
    // A batch names each output after its input's stem, which "-" lacks.
    if (batch &&
        std::find(options.inputs.begin(), options.inputs.end(), "-") != options.inputs.end()) {
        return Usage("standard input (\"-\") has no name to give its result in --output-dir");
    }
    // A range means a sweep, which is only for fcm and cannot share one centre list across counts.
    // Without a range, the sweep-only options --pick and --plot are refused.
    if (options.clusterRange) {
        if (options.method != CliMethod::Fcm) {
            return Usage("--clusters A-B chooses among fuzzy runs: it needs --method fcm");
        }
        if (options.centres) {
            return Usage("--centres gives one cluster count's centres; --clusters " +
                         std::to_string(options.clusterRange->first) + "-" +
                         std::to_string(options.clusterRange->last) + " runs several");
        }
    } else {
        for (const char* name : {"--pick", "--plot"}) {
            if (given(name)) {
                return Usage(std::string(name) +
                             " needs a range of cluster counts, --clusters A-B");
            }
        }
    }
    if (batch && !options.plot.empty()) {
        return Usage("--plot draws one picture's sweep; it cannot be given with --output-dir");
    }
    if (options.method == CliMethod::None && !options.memberships.empty()) {
        return Usage("--memberships needs a clustering method: --method fcm or hcm");
    }
    if (options.method == CliMethod::None && !options.spatial.IsOff()) {
        return Usage("--spatial needs --method fcm or hcm: none clusters nothing");
    }
    // Reached only with a single count. For example, "--clusters 3 --centres 0,0,0" gives
    // "--centres gives 1 centre but --clusters is 3".
    if (options.centres && options.centres->size() != options.clusters) {
        const std::size_t given = options.centres->size();
        return Usage("--centres gives " + std::to_string(given) +
                     (given == 1 ? " centre" : " centres") + " but --clusters is " +
                     std::to_string(options.clusters));
    }
    // The routine's own range for given centres, checked before any file is read.
    try {
        // The checks run even without --centres (given nullptr), and --method none skips them. An
        // invalid_argument they throw becomes a usage error prefixed "--centres: ".
        if (options.method == CliMethod::Fcm) {
            CheckFcmInitialCentres(options.clusters, options.centres ? &*options.centres : nullptr);
        } else if (options.method == CliMethod::Hcm) {
            CheckHcmInitialCentres(options.clusters, options.centres ? &*options.centres : nullptr);
        }
    } catch (const std::invalid_argument& error) {
        return Usage(std::string("--centres: ") + error.what());
    }
    parse.outcome = CliParse::Outcome::Run;
    return parse;
}

// Drops trailing slashes, keeps the part after the last slash, and removes the last suffix unless
// the dot comes first. For example, "a/cat.tar.png" gives "cat.tar", "pics/" gives "pics",
// ".hidden" stays as is, and a path of only slashes gives an empty stem.
std::string FileStem(const std::string& path) {
    std::string name = path;
    while (name.size() > 1 && name.back() == '/') {
        name.pop_back();
    }
    if (const std::size_t slash = name.rfind('/'); slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The --help text. Its ranges and messages match the checks in Apply and ParseCliArguments, so a
// changed limit must be changed in both places.
std::string CliUsage() {
    return R"(Usage: clustrova-cli INPUT [options]
       clustrova-cli INPUT... --output-dir DIR [--format png|bmp] [--jobs N] [options]
Segments a BMP, JPG, GIF, PNG, TIFF or WebP picture by clustering its colours with fuzzy
c-means (fcm) or hard c-means (hcm), as the window does. INPUT "-" reads the picture from
standard input. With --output-dir, a batch: each INPUT is a picture file, or a folder that
stands for every picture file directly in it (sorted by name), and each picture's result goes
to DIR/<stem>.png.

  --method fcm|hcm|none       method (default fcm); none only loads INPUT, for --output
  --clusters C|A-B            number of clusters, 1 to 255 (default 2); fcm: a range A-B
                              (1 <= A <= B <= 255) is a sweep, one run for each count with the
                              same other options and seed, a line per count with its indices,
                              and the outputs of the one picked
  --pick xb|pc|pe             a sweep's pick: smallest Xie-Beni index (default), largest
                              partition coefficient or smallest partition entropy
  --plot FILE                 a sweep: draw pc, pe and xb against the count as a PNG picture
  --iterations I              pass limit, a 32-bit whole number (default 20)
  --min-distance D            convergence distance per cluster, 32-bit (default 3)
  --exponent M                fcm: fuzziness exponent, 0 to 255 (default 2)
  --samples pixels|colours    fcm: cluster every pixel or each distinct colour (default pixels)
  --distance euclidean|cityblock|chessboard
                              fcm: distance definition (default euclidean)
  --defuzzify max|half|weighted
                              fcm: defuzzification (default max)
  --init random-colours|random-samples|mean-std|thumbnail-hcm|full-hcm
                              fcm: initial centres (default random-colours)
  --centres "R,G,B;R,G,B;..." initial centres, one per cluster, in R,G,B order; overrides --init
  --spatial ALPHA             fcm and hcm: cluster each pixel's colour mixed with the mean of
                              its 8 neighbours, (x + ALPHA * mean) / (1 + ALPHA), for noisy
                              pictures; a decimal from 0 to 100 such as 2 or 0.5, at most 6
                              digits after the point (default 0: off)
  --seed N                    fixed seed for the random source (default: from the clock);
                              in a batch every picture starts from this seed
  --threads N                 worker threads, 0 to 1024, at most one per core; 0 uses every
                              core (default 0); in a batch of several jobs each run uses one
  --output FILE               write the result as BMP, or PNG when FILE ends in .png
  --layers DIR                write one BMP layer file per cluster into the folder DIR; in a
                              batch into DIR/<stem>/, made when missing
  --memberships DIR           write membership-1.png ... membership-C.png into the folder DIR:
                              8-bit grey, 255 x each pixel's membership in the cluster (hcm:
                              255 in its cluster, 0 elsewhere); in a batch into DIR/<stem>/
  --output-dir DIR            a batch: write each picture's result as DIR/<stem>.png
  --format png|bmp            a batch's result files (default png)
  --jobs N                    a batch's pictures at once, 0 to 1024; 0 is one per core
                              (default 0); the results do not depend on it
  --json                      print one JSON object instead of the summary (fcm: with the
                              "indices" pc, pe, jm and xb); a sweep prints {"sweep": [one
                              object per count], "picked": C}; in a batch one line per
                              picture, with "input" (and "error" when it failed)
  --help                      show this text
  --version                   show the version

Exit status: 0 done; 1 a file could not be read or written (in a batch: a picture failed,
and the others went on); 2 bad command line; 130 or 143 interrupted by SIGINT or SIGTERM
(the layers of the runs going on are removed).
)";
}
