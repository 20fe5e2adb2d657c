/*
 * Keeps a folder as native path bytes and builds each layer's path by joining the folder with the
 * file name. Saving, checking and removing each pass that path to the file helpers.
 */
#include "file_layer_folder.h"

#include "native_file.h"
#include "picture_file.h"

#include <QCoreApplication>
#include <QFile>

FileLayerFolder::FileLayerFolder(std::string folder) : m_folder(std::move(folder)) {}

FileLayerFolder::FileLayerFolder(const QString& folder) : m_folder(NativePath(folder)) {}

void FileLayerFolder::SaveLayer(const PictureBox& box, const std::string& fileName) {
    SaveBmpFile(box.ImagePixels(), PathOf(fileName), ExistingEntry::Keep);
}

bool FileLayerFolder::Holds(const std::string& fileName) const {
    return EntryExists(PathOf(fileName));
}

bool FileLayerFolder::RemoveLayer(const std::string& fileName) const {
    return RemoveFile(PathOf(fileName));
}

// Decodes the native bytes back into a QString with the file-name encoding.
QString FileLayerFolder::Folder() const { return QFile::decodeName(m_folder.c_str()); }

QString ProgramFolder() { return QCoreApplication::applicationDirPath(); }
