#pragma once

#include "cli_options.h"
#include "cli_report.h"
#include "native_file.h"

#include <QImage>

#include <string>

// A sweep's indices drawn against the cluster count: pc, pe and xb each in a panel of its own
// over a shared axis of counts, a legend, and the picked count marked. Needs a QGuiApplication
// (for its fonts).
QImage DrawSweepPlot(const CliReport& sweep, CliPick pick);

// Saves DrawSweepPlot as a PNG file at `path`, atomically; throws std::runtime_error
// "<path>: <reason>".
void SaveSweepPlot(const CliReport& sweep, CliPick pick, const std::string& path,
                   const StopRequested& stop = {});
