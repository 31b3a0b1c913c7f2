#pragma once

#include <QByteArray>
#include <QString>

typedef struct zip zip_t;

// Extracts the first file entry (archive order) whose file part (the text
// after its last "/") equals pFileName, ignoring the case of ASCII letters.
// With pKeepFolders the entry keeps its folders below the destination (an
// entry that would leave the destination, "../x" or "/x", is refused);
// without, it lands in the destination under pFileName. The file is written
// to a temporary name and renamed over the result, so a link planted at the
// destination is replaced, never followed; sub-folders that are links are
// refused. Returns the extracted file's path; empty when nothing was
// extracted (no archive, no entry, a zip error). Errors creating the
// destination folder raise EOSError.
QString ExtractFileFromZip(const QString& pZipFileName, const QString& pDestinationFolder,
                           const QString& pFileName, bool pKeepFolders);

// The bytes of the entry ExtractFileFromZip would take, read into memory:
// false when there is none, it cannot be read or it is larger than pMaxSize.
bool ReadFileFromZip(const QString& pZipFileName, const QString& pFileName, qint64 pMaxSize,
                     QByteArray& pData);

// The index of the item of an archive being built that a file path is stored
// under: the path without the drive's colon (pOnlyRemoveDriveChar), the path
// without its drive (pKeepPathWithoutDrive) or the file name alone, with "\"
// turned into "/"; -1 when there is none.
qint64 FindZipArchiveItem(zip_t* pArchive, const QString& pFilePath, bool pKeepPathWithoutDrive,
                          bool pOnlyRemoveDriveChar);
