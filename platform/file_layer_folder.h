#pragma once

#include "picture.h"

#include <QString>

// Layer files as BMP files in a folder: the program folder in the window, --layers in the CLI.
class FileLayerFolder final : public LayerFolder {
  public:
    explicit FileLayerFolder(QString folder);

    // Writes "<folder>/<fileName>" atomically; throws std::runtime_error "<path>: <reason>".
    void SaveLayer(const PictureBox& box, const std::string& fileName) override;

    const QString& Folder() const { return m_folder; }

  private:
    QString m_folder;
};

// The folder of the running program, without a trailing separator. Needs a QCoreApplication.
QString ProgramFolder();
