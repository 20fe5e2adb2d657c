#pragma once

#include "picture.h"

#include <QString>

#include <string>

// Layer files as BMP files in a folder: the program folder in the window, --layers in the CLI.
class FileLayerFolder final : public LayerFolder {
  public:
    explicit FileLayerFolder(std::string folder); // the system's bytes, as given
    explicit FileLayerFolder(const QString& folder);

    // Writes "<folder>/<fileName>" atomically, never over an existing entry of that name;
    // throws std::runtime_error "<folder>/<fileName>: <reason>".
    void SaveLayer(const PictureBox& box, const std::string& fileName) override;
    bool Holds(const std::string& fileName) const override;
    // Removes a layer this folder wrote (a cancelled run takes its layers back); false when it
    // could not.
    bool RemoveLayer(const std::string& fileName) const;

    QString Folder() const;
    const std::string& NativeFolder() const { return m_folder; }

  private:
    std::string PathOf(const std::string& fileName) const { return m_folder + "/" + fileName; }

    std::string m_folder;
};

// The folder of the running program, without a trailing separator. Needs a QCoreApplication.
QString ProgramFolder();
