#pragma once

#include "cli_options.h"
#include "cli_report.h"
#include "engine_context.h"
#include "file_layer_folder.h"
#include "qt_picture.h"

#include <optional>
#include <string>
#include <vector>

// The layer files of one run, remembered so that a cancelled run can take them back. Without a
// folder no layer file is written.
class RunLayers final : public LayerFolder {
  public:
    explicit RunLayers(const std::string& folder);
    void SaveLayer(const PictureBox& box, const std::string& fileName) override;
    bool Holds(const std::string& fileName) const override;
    bool KeepsLayers() const override { return m_folder.has_value(); }
    void RemoveWritten();

  private:
    std::optional<FileLayerFolder> m_folder;
    std::vector<std::string> m_written;
};

// "fcm", "hcm" or "none".
const char* MethodName(CliMethod method);

// Runs the method `options` asks for on `picture` with `threads` worker threads, writes its
// layers into `layers` and, when `output` is not empty, the result to `output`. Throws
// RunCancelled when `progress` asks the run to stop (nothing more is written then: the caller
// takes the layers back) and std::exception when something fails.
CliReport RunPicture(const CliOptions& options, const QtPicture& picture, const std::string& output,
                     unsigned threads, RunLayers& layers, EngineProgress& progress);
