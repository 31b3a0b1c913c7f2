#pragma once

#include "DateUtils.h"
#include "FileAttributes.h"
#include "KovTypes.h"

#include <QString>
#include <QStringConverter>
#include <QStringList>

#include <optional>

// Stateless file operations that the rest of the system uses instead of the
// system calls. Failures come back as the system's error numbers (0 for
// success, 1223 for cancelled) unless an operation says that it raises.
//
// On Linux: named data streams are the "user." extended attributes of a file
// (the stream "s" is the attribute "user.s"); a shortcut is a symbolic link;
// "delete at restart" puts the path on a list that the program works off at
// its next start; owners are the file's user; compression is the file
// system's compression flag.

enum TLinkType { ltHardLink, ltSymbolicLink, ltShortCut, ltAuto, ltNone };

// Kinds of file time: 0 last access, 1 last write, 2 creation; sets of them
// as bits (1 last access, 2 last write, 4 creation).
constexpr int ftLastAccess = 0;
constexpr int ftLastWrite = 1;
constexpr int ftCreation = 2;

constexpr quint32 MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr quint32 MOVEFILE_COPY_ALLOWED = 0x2;
constexpr quint32 MOVEFILE_DELAY_UNTIL_REBOOT = 0x4;
constexpr quint32 MOVEFILE_WRITE_THROUGH = 0x8;

constexpr quint32 ERROR_SUCCESS_REBOOT_REQUIRED = 3010;
constexpr quint32 ERROR_SUCCESS_RESTART_REQUIRED = 3011;

// Identity and times of one object (a link itself, not its target).
struct TFileInformation {
    quint32 Attributes = 0;
    TKovFileTime CreationTime;
    TKovFileTime LastAccessTime;
    TKovFileTime LastWriteTime;
    quint64 VolumeSerialNumber = 0;
    qint64 FileSize = 0;
    quint32 NumberOfLinks = 0;
    quint64 FileIndex = 0;
};

// No encoding: the system's code page (reading: detected from the byte order mark).
using TTextEncoding = std::optional<QStringConverter::Encoding>;

// Existence, attributes.
bool IOFileExists(const QString& path);
bool IOIsReparsePoint(const QString& path);
quint32 IOGetFindError(const QString& path);
quint32 IOGetFileAttributes(const QString& path);
bool IOSetFileAttribute(const QString& path, quint32 bits);
bool IOClearFileAttribute(const QString& path, quint32 bits);
bool IOClearReadOnlyAttribute(const QString& path);
bool HasFileExtension(const QString& name, const QString& extension);
bool IsExcelFileName(const QString& name);
bool IsImageFileName(const QString& name);
bool IsTextFileName(const QString& name);
bool IsHtmlFileName(const QString& name);
bool IsOfficeXmlFileName(const QString& name);

// Information and access tests.
bool IOGetFileInformation(const QString& path, TFileInformation& information, bool raise = false);
quint32 IOGetDeleteAccessError(const QString& path);
quint32 IOGetWriteAccessError(const QString& path);
quint32 IOGetReadAccessError(const QString& path);

// Sizes, times, identity.
qint64 IOGetFileSize(const QString& path, bool raise = false);
qint64 IOGetCompressedFileSize(const QString& path, bool fallBack = true);
bool IOFileIsEmpty(const QString& path, bool defaultValue);
bool IOGetFileTime(const QString& path, TKovFileTime& time, int kind);
TDateTime IOGetFileModifiedDate(const QString& path);
// The creation time of a file cannot be set on Linux: that kind is skipped.
bool IOSetFileTime(const QString& path, const TKovFileTime& time, int kinds, bool raise = false,
                   bool create = false);
quint64 IOGetFileReferenceNumber(const QString& path, bool raise = false);
int IOGetNumberOfLinks(const QString& path, int defaultValue = 1);
qint64 IOGetAlternateDataStreamsSize(const QString& path);
int IOGetStreamsAndLinks(const QString& path, qint64& totalStreamSize, bool& hasStreams);
QStringList IOGetAlternateDataStreamNames(const QString& path);
quint32 IOReadAlternateDataStream(const QString& path, const QString& name, QByteArray& data);
quint32 IOWriteAlternateDataStream(const QString& path, const QString& name, const QByteArray& data);

// Delete, copy, move, links.
quint32 IODeleteFile(const QString& path, bool force, bool deleteEmptyFolder, int& folderResult);
quint32 IODeleteFile(const QString& path, bool force = false);
bool IODeleteFileAtReboot(const QString& path);
// Works off the list of IODeleteFileAtReboot; called once at program start.
// Answers the number of entries deleted.
int IOProcessPendingDeletes();
QString IOPendingDeletesFile();
bool IODeleteFileOrFolder(const QString& path, bool toRecycleBin, bool force);
quint32 IOCopyFile(const QString& fromFile, const QString& toFile, bool failIfExists,
                   bool keepSecurity = false, bool keepTimes = false);
// Raises EOSError on failure.
void IOMoveFile(const QString& fromFile, const QString& toFile, quint32 moveFlags, bool force,
                bool createDestinationFolder, int& folderResult, bool deleteEmptySourceFolder = false,
                TLinkType linkType = ltNone, bool keepSecurity = false, bool keepCreationTime = false);
void IOMoveFile(const QString& fromFile, const QString& toFile, quint32 moveFlags = 0);
quint32 IOTryRenameFile(const QString& fromFile, const QString& toFile);
void IORenameFile(const QString& fromFile, const QString& toFile);
quint32 IOCreateHardLink(const QString& link, const QString& target);
quint32 IOCreateSymbolicLink(const QString& link, const QString& target, quint32 flags = 0);
// A symbolic link; its folder is created when missing. Answers 0 or a
// negative result carrying the error number in its low word.
qint32 IOCreateShortcut(const QString& linkPath, const QString& target, const QString& arguments = QString(),
                        const QString& iconLocation = QString(), const QString& description = QString(),
                        int showCommand = 1);
quint32 IOCreateLink(const QString& link, const QString& target, TLinkType linkType, bool copyTimes);
// The absolute target of a symbolic link; false (and an empty target) for
// anything else. A link inside a btrfs snapshot whose absolute target lies in
// the snapshot's source points into the snapshot instead (where the snapshot
// holds that path); without the rights to read the subvolumes the target
// stays as the link has it.
bool IOGetLinkTarget(const QString& path, bool allowShortcut, QString& target);

// Compression and owners.
quint32 IOSetCompression(const QString& path, bool decompress);
quint32 IOChangeCompression(const QString& path, bool decompress, quint32& attributes);
quint32 IOTryGetFileOwner(const QString& path, QString& owner);
QString IOGetFileOwner(const QString& path);
// Raises EOSError on failure.
void IOSetFileOwner(const QString& path, const QString& accountName);
bool IOTakeOwnershipAndGrantFullAccess(const QString& path);

// Backups and text files.
QString IOBackupFileName(const QString& file, int number);
quint32 IORotateBackupFiles(const QString& file, int count);
quint32 IOWriteTextToFile(const QString& path, const QString& text, bool append, TTextEncoding encoding);
quint32 IOWriteTextToFileUTF8(const QString& path, const QString& text, bool append);
// Raises EOSError when the file cannot be read.
void IOReadTextFile(const QString& path, TTextEncoding encoding, bool keepLastAccess, QString& text,
                    int linesToSkip = 0, int linesToKeep = -1);
void IOReadTextFile(const QString& path, bool keepLastAccess, QString& text, int linesToSkip = 0,
                    int linesToKeep = -1);
