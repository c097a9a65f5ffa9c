#pragma once
// Where the user keeps his files: the folder a file dialog opens in when
// the program has no better place for it.
#include <QString>

// The user's documents folder; his home folder when there is none.
QString ZDocumentsDir();
