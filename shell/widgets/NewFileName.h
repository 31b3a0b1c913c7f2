#pragma once

#include <QString>

// The free-name rule of new files: "name.ext", then "name (1).ext" up to
// "name (4).ext"; the first that does not exist in the folder (a dangling
// symbolic link counts as existing). Empty when all five exist.
QString MakeNewFileName(const QString& name, const QString& extension, const QString& folder);

// The free name for an object called fileName (its extension split off at the
// last dot, unless the name starts with it); empty when none is free.
QString MakeNewFileNameFor(const QString& fileName, const QString& folder);
