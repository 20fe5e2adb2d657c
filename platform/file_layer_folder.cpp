/*
 * Saves layer boxes as BMP files in the folder given at construction, and reports the folder of
 * the running program.
 */
#include "file_layer_folder.h"

#include "picture_file.h"

#include <QCoreApplication>

FileLayerFolder::FileLayerFolder(QString folder) : m_folder(std::move(folder)) {}

void FileLayerFolder::SaveLayer(const PictureBox& box, const std::string& fileName) {
    SavePictureBox(box, m_folder + QLatin1Char('/') + QString::fromStdString(fileName));
}

QString ProgramFolder() { return QCoreApplication::applicationDirPath(); }
