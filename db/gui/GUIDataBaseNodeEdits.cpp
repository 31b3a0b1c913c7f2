// Element edits for nodes: they take the IDs, numbers and sizes from the
// node and hand them to the statements of the ID forms.
#include "GUIDataBase.h"

#include "CustomRootData.h"
#include "FileDataHM.h"
#include "FileDictionary.h"
#include "FolderDataHM.h"

namespace {

// A prefix given by the caller wins; an empty one means the tables of the root that the element
// belongs to.
QString PrefixOf(const TBaseDataHM* element, const QString& tablePrefix)
{
    return tablePrefix.isEmpty() ? RootFullDataTablePrefix(element->GetRoot()) : tablePrefix;
}

// The answer decides whether the ID forms leave the folder totals alone while marking deletions.
bool RootScanning(const TFolderDataHM* folder)
{
    return folder->OnUpdateScan();
}

} // namespace

void TGUIDataBase::SetFileDeletionTime(TFileDataHM* file, TDateTime deletionTime, const QString& tablePrefix)
{
    if (!file)
        return;
    // The int arguments select the ID form, which does the work in a transaction.
    SetFileDeletionTime(file->GetElementID(), file->GetParentNSLeft(), file->SizeRecord(), deletionTime,
                        PrefixOf(file, tablePrefix));
}

bool TGUIDataBase::SetFilesDeletionTime(const std::vector<TFileDataHM*>& files, TDateTime deletionTime,
                                        const QString& tablePrefix)
{
    QList<TFileDeletion> marks;
    // Null entries are left out, and the rest are reduced to ID, parent number and sizes. A list
    // with nothing but nulls ends as a success without touching the database.
    for (const TFileDataHM* file : files)
        if (file)
            marks.append({file->GetElementID(), file->GetParentNSLeft(), file->SizeRecord()});
    if (marks.isEmpty())
        return true;
    return SetFilesDeletionTime(marks, deletionTime, PrefixOf(files.front(), tablePrefix));
}

void TGUIDataBase::SetFolderDeletionTime(TFolderDataHM* folder, TDateTime deletionTime,
                                         const QString& tablePrefix)
{
    if (!folder)
        return;
    // The node's range decides which rows are marked, so its numbers must match those stored in
    // the table.
    SetFolderDeletionTime(folder->GetElementID(), folder->GetNSLeft(), folder->GetNSRight(), deletionTime,
                          PrefixOf(folder, tablePrefix), RootScanning(folder));
}

void TGUIDataBase::SetDeletionTimeForAllFilesOfFolder(TFolderDataHM* folder, TDateTime deletionTime)
{
    if (!folder)
        return;
    SetDeletionTimeForAllFilesOfFolder(folder->GetElementID(), folder->GetNSLeft(), deletionTime,
                                       PrefixOf(folder, QString()), RootScanning(folder));
}

// Each element goes through its own transaction, so a failure at one element leaves the marks of
// earlier ones in place. This differs from SetFilesDeletionTime, which marks its list as a unit.
void TGUIDataBase::SetElementsDeletionTimes(const QList<TBaseDataHM*>& elements, TDateTime deletionTime,
                                            const QString& tablePrefix, const QStringList& skippedFiles)
{
    for (TBaseDataHM* element : elements) {
        if (!element)
            break;
        // Skipped entries are compared by full path, exactly as written. Skipping a folder path
        // also leaves out the marking of its contents that this element would have caused.
        if (skippedFiles.contains(element->GetFullPath()))
            continue;
        // IsFolder must be true just for TFolderDataHM objects, since the static cast checks
        // nothing. Elements that are neither folder nor file are passed over.
        if (element->IsFolder())
            SetFolderDeletionTime(static_cast<TFolderDataHM*>(element), deletionTime, tablePrefix);
        else if (auto* file = dynamic_cast<TFileDataHM*>(element))
            SetFileDeletionTime(file, deletionTime, tablePrefix);
    }
}

void TGUIDataBase::UpdateFileHardLinks(TFileDataHM* file, const TSizeData& oldFileSize,
                                       const QString& tablePrefix)
{
    if (!file)
        return;
    // The node must already carry the new link count and sizes, while the caller keeps a copy of
    // the old sizes from before the change. Their difference corrects the folder totals.
    UpdateFileHardLinks(file->GetElementID(), file->GetParentNSLeft(), file->GetHardLinks(),
                        file->SizeRecord(), oldFileSize, PrefixOf(file, tablePrefix));
}

void TGUIDataBase::UpdateFileAttributes(TFileDataHM* file)
{
    // The node's attributes are written as they stand, so they must be updated before this call.
    if (file)
        UpdateFileAttributes(file->GetElementID(), file->GetAttributes(), PrefixOf(file, QString()));
}

void TGUIDataBase::UpdateFolderAttributes(TFolderDataHM* folder)
{
    if (folder)
        UpdateFolderAttributes(folder->GetElementID(), folder->GetAttributes(), PrefixOf(folder, QString()));
}

void TGUIDataBase::UpdateCompressionForAllSubItems(TFolderDataHM* folder, bool decompress)
{
    if (folder)
        UpdateCompressionForAllSubItems(folder->GetNSLeft(), folder->GetNSRight(), decompress,
                                        PrefixOf(folder, QString()));
}

bool TGUIDataBase::UpdateFilesCheckState(const TFileDictionary& checkedFiles, quint32 checkFlag,
                                         const QString& tablePrefix)
{
    // The dictionary's keys are the file IDs; its values play no part in the statement.
    return UpdateFilesCheckState(QList<int>(checkedFiles.Files().keyBegin(), checkedFiles.Files().keyEnd()),
                                 checkFlag, tablePrefix);
}
