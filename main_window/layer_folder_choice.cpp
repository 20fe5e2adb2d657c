#include "layer_folder_choice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

QString LayerFolderFor(const QString& programFolder) {
    if (FolderWritable(programFolder)) {
        return programFolder;
    }
    const QString folder = UserLayerFolder();
    QDir().mkpath(folder);
    return folder;
}

QString UserLayerFolder() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || QDir::isRelativePath(data)) {
        data = QDir::homePath() + QStringLiteral("/.local/share");
    }
    return QDir::cleanPath(data + QStringLiteral("/clustrova/layers"));
}

bool FolderWritable(const QString& folder) {
    // access() asks the system itself, so a read-only mount and the user's groups count, not
    // only the mode bits; making a file in a folder needs both write and search permission.
    return QFileInfo(folder).isDir() &&
           ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}
