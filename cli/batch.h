#pragma once

#include "cli_options.h"

#include <string>
#include <vector>

// A batch: clustrova-cli with --output-dir. Each input is a picture file, or a folder that stands
// for every picture file directly in it, sorted by name; every picture's result goes to
// "<output-dir>/<stem>.png" (or .bmp), with --layers its layers to "<layers>/<stem>/" and with
// --memberships its maps to "<memberships>/<stem>/".

// One picture of a batch: where it comes from and where what it makes goes. Another per-picture
// folder (a later kind of output) gets its "<root>/<stem>" here, next to `layers`.
struct BatchPicture {
    std::string input;       // as given, or "<folder>/<name>" for a picture found in a folder
    std::string stem;        // the file name without its last suffix
    std::string output;      // "<output-dir>/<stem>.png" or ".bmp"
    std::string layers;      // "<layers>/<stem>"; empty without --layers
    std::string memberships; // "<memberships>/<stem>"; empty without --memberships
    std::string failure;     // set when the input failed before its run: "<input>: <reason>"
};

struct BatchPlan {
    std::vector<BatchPicture> pictures; // in the order of the inputs
    std::string usageError;             // set when the batch must not start
};

// A picture file of a folder: a regular file (or a link to one) whose first bytes are of a format
// the loader knows. A file the loader would refuse for its content (a truncated BMP) is one; an
// empty file, a text file or a sidecar (.xmp) is not.
bool IsPictureFile(const std::string& path);

// Expands the inputs and names every output. Two pictures of the same stem, or an output that
// is one of the inputs, are a usage error naming both. A folder that cannot be read, or that
// holds no picture file, is a picture that failed.
BatchPlan PlanBatch(const CliOptions& options);

// Runs the batch: `jobs` pictures at once (every core when 0), each on one thread when there
// are several jobs. Prints one summary (or JSON line) per picture on standard output and one
// "error:" line per failed picture, in the order of the inputs, whatever order they end in;
// on a terminal, one progress line for the whole batch. A signal stops the batch: runs going on
// take their layers back. Returns 0, 1 when a picture failed, 2 on a usage error, or 128 + the
// signal.
int RunBatch(const CliOptions& options);
