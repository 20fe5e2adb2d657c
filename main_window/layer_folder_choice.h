#pragma once

#include <QString>

// Where the window writes its layer files. The program folder while this process may make
// files in it (a program run from its build folder, or unpacked where its user writes);
// otherwise, as for a program installed under /usr, the user's data folder
// UserLayerFolder(), made here with its parents when missing. So a read-only program folder
// never stops a run. A user's folder that cannot be made is still returned: the first run
// then reports the layer file it could not write there.
QString LayerFolderFor(const QString& programFolder);

// "$XDG_DATA_HOME/clustrova/layers", or "$HOME/.local/share/clustrova/layers" when
// XDG_DATA_HOME is unset, empty or relative (a relative one is invalid and ignored).
QString UserLayerFolder();

// True when `folder` is a folder in which this process may make files.
bool FolderWritable(const QString& folder);
