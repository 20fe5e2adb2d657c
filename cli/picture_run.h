#pragma once

#include "cli_options.h"
#include "cli_report.h"
#include "engine_context.h"
#include "file_layer_folder.h"
#include "membership_maps.h"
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

// The membership maps of one run as "membership-1.png" ... in a folder, remembered so that a
// cancelled run can take them back. The set is written whole or not at all: every map is
// complete in a temporary file before the first takes its name, and when one cannot take its
// name those that did are removed again. Without a folder no map is written.
class RunMaps final : public MembershipMapFolder {
  public:
    explicit RunMaps(std::string folder) : m_folder(std::move(folder)) {}
    void SaveMaps(const MembershipMapSource& source) override;
    bool Wanted() const { return !m_folder.empty(); }
    void RemoveWritten();

  private:
    std::string m_folder;
    std::vector<std::string> m_written;
};

// "membership-<cluster>.png"
std::string MembershipMapName(std::size_t cluster);

// "fcm", "hcm" or "none".
const char* MethodName(CliMethod method);

// Runs the method `options` asks for on `picture` with `threads` worker threads, writes its
// layers into `layers`, its membership maps into `maps` and, when `output` is not empty, the
// result to `output`. A sweep (--clusters A-B) runs every count without writing anything, in
// parallel when there are several threads, picks one and writes that count's outputs. Throws
// RunCancelled when `progress` asks the run to stop (nothing more is written then: the caller
// takes the layers and maps back) and std::exception when something fails.
CliReport RunPicture(const CliOptions& options, const QtPicture& picture, const std::string& output,
                     unsigned threads, RunLayers& layers, RunMaps& maps, EngineProgress& progress);
