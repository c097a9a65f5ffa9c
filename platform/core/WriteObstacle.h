#pragma once
// Why a file cannot be written at a path, told before writing so that a
// failed save or export names its reason and not only the file.
#include <QString>

// In the user's words: a folder typed wrong, a folder where the file
// should be, a name longer than the file system takes, a read-only disk, a
// file or a folder closed to writing. Empty when nothing that can be told beforehand stands
// in the way.
QString ZWriteObstacle(const QString &fileName);
// The failure followed, on a line of its own, by the obstacle when there is one.
QString ZWithWriteObstacle(const QString &failure, const QString &fileName);
