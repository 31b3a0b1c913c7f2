#pragma once

#include <QString>

// The stub a moved file can leave at its old place that brings it back: a
// desktop launcher "<old path>.desktop" whose Exec runs a fixed sh script
// with the paths as positional arguments. Run, it moves the file back only
// when nothing took its place, then removes itself and opens the file.

// Where the launcher of a file moved away from pOriginalPath lies.
QString CopyDeleteLauncherPath(const QString& pOriginalPath);

// Writes the launcher, executable, never over an existing file. False
// (nothing written) for names with control characters or bytes that are no
// UTF-8, which a desktop entry cannot carry, or when the file could not be
// written.
bool WriteCopyDeleteLauncher(const QString& pOriginalPath, const QString& pMovedPath);

// The launcher, or a symbolic link at pOriginalPath to pMovedPath when the
// names cannot be carried by one. Answers the path of what was left, empty
// when nothing could be left (pError, when given, gets the system error).
QString CreateCopyDeleteStub(const QString& pOriginalPath, const QString& pMovedPath,
                             quint32* pError = nullptr);

// Whether the file is a launcher written by WriteCopyDeleteLauncher: such
// stubs are never taken for the files they stand for.
bool IsCopyDeleteLauncher(const QString& pPath);
