/*
 * Collects the undo steps of one run and appends them as a block to an sh script. The header goes
 * to the stream at once, while object lines wait in a list and removals in two sorted sets, so
 * Rollback can still take entries back. Finish then writes lines, copy removals and folder
 * removals in that order and closes the stream, so WriteHeader has to come before it. The
 * recording methods, Mark and Rollback share one lock over this state.
 */
#include "FileOperationUndoScript.h"

#include "FileNames.h"
#include "Streams.h"

namespace {

// The functions the script's lines call. A moved object goes back only when
// it is still there and its old place is free (a link to it that the move
// left is removed first); copies and made folders go at the end.
const char* const UndoFunctions =
    "# Undoes file operations: run it with sh.\n"
    "hm_move_back() {\n"
    "\t[ -e \"$1\" ] || [ -L \"$1\" ] || return 0\n"
    "\tif { [ -L \"$2\" ] || [ -f \"$2\" ]; } && [ \"$1\" -ef \"$2\" ]; then rm -f -- \"$2\"; fi\n"
    "\tif [ -e \"$2\" ] || [ -L \"$2\" ]; then\n"
    "\t\tprintf 'Not moved back, the old place is occupied: %s\\n' \"$2\" >&2\n"
    "\t\treturn 1\n"
    "\tfi\n"
    "\thm_parent=${2%/*}\n"
    "\t[ -z \"$hm_parent\" ] || mkdir -p -- \"$hm_parent\" || return 1\n"
    "\tmv -- \"$1\" \"$2\"\n"
    "}\n"
    "hm_folder_attributes() {\n"
    "\t[ -e \"$1\" ] || [ -L \"$1\" ] || mkdir -p -- \"$1\"\n"
    "\t[ -d \"$1\" ] && [ ! -L \"$1\" ] || return 0\n"
    "\tchmod -- \"$2\" \"$1\" && touch -m -d \"@$3\" -- \"$1\"\n"
    "}\n"
    "hm_remove() {\n"
    "\tif [ -e \"$1\" ] || [ -L \"$1\" ]; then rm -rf -- \"$1\"; fi\n"
    "}\n"
    "hm_remove_folder() {\n"
    "\t[ -d \"$1\" ] && [ ! -L \"$1\" ] && rmdir -- \"$1\" 2>/dev/null\n"
    "\treturn 0\n"
    "}\n";

} // namespace

TFileOperationUndoScript::TFileOperationUndoScript(const QString& path)
    : fPath(path), fStream(std::make_unique<TKovFileStream>(path, true))
{
    // A script that already has content keeps its first line and functions, and this run's block
    // simply follows.
    if (fStream->Size() == 0)
        fStream->Write(QByteArray("#!/bin/sh\n") + UndoFunctions);
}

TFileOperationUndoScript::~TFileOperationUndoScript() = default;

QByteArray TFileOperationUndoScript::Quote(const QString& path)
{
    QByteArray bytes = FileNames::Encode(path);
    // A quote cannot be escaped inside single quotes, so each one closes the string, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    bytes.replace("'", "'\\''");
    return '\'' + bytes + '\'';
}

void TFileOperationUndoScript::WriteHeader(const QString& applicationTitle, const QString& timeStamp)
{
    std::lock_guard<std::mutex> lock(fLock);
    const QByteArray rule = "# #############################\n";
    fStream->Write(rule + "# " + applicationTitle.toUtf8() + '\n' + "# " +
                   QStringLiteral("Undo Script for move operation (%1)").arg(timeStamp).toUtf8() + '\n' +
                   rule);
}

void TFileOperationUndoScript::MoveBack(const QString& target, const QString& oldPlace)
{
    std::lock_guard<std::mutex> lock(fLock);
    fLines << "hm_move_back " + Quote(target) + ' ' + Quote(oldPlace) + '\n';
}

void TFileOperationUndoScript::FolderAttributes(const QString& folder, quint32 mode, qint64 seconds,
                                                qint64 nanoseconds)
{
    std::lock_guard<std::mutex> lock(fLock);
    // The mode is written in octal, as chmod reads it. Nanoseconds are padded to nine digits
    // because they form a decimal fraction: 5 s and 7000000 ns give 5.007000000, where unpadded
    // digits would read as 5.7.
    fLines << "hm_folder_attributes " + Quote(folder) + ' ' + QByteArray::number(mode, 8) + ' ' +
                  QByteArray::number(seconds) + '.' + QByteArray::number(nanoseconds).rightJustified(9, '0') +
                  '\n';
}

void TFileOperationUndoScript::RemoveAtEnd(const QString& path)
{
    std::lock_guard<std::mutex> lock(fLock);
    fRemovals.insert(FileNames::Encode(path));
}

void TFileOperationUndoScript::RemoveFolderAtEnd(const QString& folder)
{
    std::lock_guard<std::mutex> lock(fLock);
    // The set sorts descending, and a path sorts above its own prefix, so /t/a/b is removed before
    // /t/a.
    fFolderRemovals.insert(FileNames::Encode(folder));
}

int TFileOperationUndoScript::Mark() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return int(fLines.size());
}

void TFileOperationUndoScript::Rollback(int mark, const QString& folder)
{
    std::lock_guard<std::mutex> lock(fLock);
    while (fLines.size() > mark)
        fLines.removeLast();
    // The trailing slash limits the match to content: for /t/a, the entry /t/a/x goes, while /t/ab
    // and /t/a itself stay.
    const QByteArray prefix = FileNames::Encode(folder) + '/';
    // Sorted order keeps paths with one prefix adjacent, so the loop can stop at the first
    // mismatch.
    for (auto it = fRemovals.lower_bound(prefix); it != fRemovals.end() && it->startsWith(prefix);)
        it = fRemovals.erase(it);
}

void TFileOperationUndoScript::Finish()
{
    std::lock_guard<std::mutex> lock(fLock);
    if (fFinished)
        return;
    // Set before writing, so a second call returns before it reaches the stream that is reset
    // below.
    fFinished = true;
    QByteArray text;
    for (const QByteArray& line : fLines)
        text += line;
    for (const QByteArray& path : fRemovals) {
        text += "hm_remove " + Quote(FileNames::Decode(path)) + '\n';
    }
    // Folders come last because rmdir needs them emptied by the moves and removals above.
    for (const QByteArray& folder : fFolderRemovals)
        text += "hm_remove_folder " + Quote(FileNames::Decode(folder)) + '\n';
    fStream->Write(text);
    fStream.reset();
}
