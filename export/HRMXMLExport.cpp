/*
 * Adds a header and the size data of each element to the XML that the base class writes while it
 * walks the tree. WriteRootToXMLFile loads the list of biggest files and starts the exporter.
 * WriteRootStart reads the statistics of the whole root in bulk before it writes the header.
 * GetLeafArrays then lends a node its arrays from them, and ExportElement takes them back once the
 * element is done. Without bulk statistics the nodes are asked for their own values.
 */
#include "HRMXMLExport.h"

#include "BranchStatistics.h"
#include "CustomRootData.h"
#include "DateTime.h"
#include "Dialog.h"
#include "FileAge.h"
#include "FileCollectionHM.h"
#include "FileDataHM.h"
#include "FileNames.h"
#include "FolderDataHM.h"
#include "FormatSettings.h"
#include "OffWindowWork.h"
#include "TopFilesList.h"
#include "TreeNodeHost.h"
#include "Version.h"
#include "XMLFileStream.h"

#include <QCoreApplication>

namespace {

// Names and paths as the report reader reads them back.
QString forDisplay(const QString& pText)
{
    return FileNames::ForDisplay(pText);
}

} // namespace

// The folder's totals are completed before its record is copied, so the copy already holds what
// the range read could give. An element that is no data node gets the default record.
THRMXMLExport::TElementSizeData THRMXMLExport::GetElementSizeData(IHierarchicalElement* pElement)
{
    TElementSizeData data;
    auto* node = dynamic_cast<TBaseDataHM*>(pElement);
    if (!node)
        return data;
    auto* folder = dynamic_cast<TFolderDataHM*>(node);
    if (folder)
        CompleteFolderTotals(folder);
    // This is a copy: the values set below go into the report and leave the node's own record
    // alone. Wasted space and CD size are asked for only when their columns are wanted.
    data.Sizes = node->SizeRecord();
    data.Sizes.Folders = node->GetFolderCount();
    if (fOptionalSizeColumns.Contains(vt_Wasted))
        data.Sizes.Wasted = node->GetWastedSpace();
    // The record counts sectors, so the size is divided: 20480 gives 10. A remainder is dropped.
    if (fOptionalSizeColumns.Contains(vt_CDSize))
        data.Sizes.CDSectors = static_cast<qint32>(node->GetCDSize() / 2048);
    return data;
}

THRMXMLExport::~THRMXMLExport() = default;

// Fills in the extension, owner and file age data of one element. Each of the three is looked up
// in the bulk statistics first and falls back to the node by itself, so an element may draw on
// both.
void THRMXMLExport::GetLeafArrays(IHierarchicalElement* pElement, TElementSizeData& pData)
{
    auto* node = dynamic_cast<TBaseDataHM*>(pElement);
    if (!node)
        return;
    // Arrays the node holds already are written as they are.
    if (fStatistics && !node->ExtensionSizeArrayLoaded()) {
        // The node is noted as lent only when the statistics really gave totals. Arrays it held
        // before are thus never cleared by ExportElement.
        TNodeTotals totals;
        if (fStatistics->Extensions(*node, totals)) {
            node->SetExtensionTotals(totals);
            fLent = node;
            fLentExtensions = true;
        }
    }
    // Tested apart from the extensions, since a node may hold one array and lack the other.
    if (fStatistics && !node->UserSizeArrayLoaded()) {
        TNodeTotals totals;
        if (fStatistics->Owners(*node, totals)) {
            node->SetOwnerTotals(totals);
            fLent = node;
            fLentOwners = true;
        }
    }
    // Read after the lending, so that these calls find the lent totals in place.
    pData.Extensions = node->GetExtensionSizeArray();
    pData.Owners = node->GetUserSizeArray();
    if (fStatistics) {
        // One distribution object serves all the elements. The pointer put into pData is therefore
        // good only until the next element is filled in, and only while the exporter lives.
        if (!fLeafAges)
            fLeafAges = TFolderDataHM::NewDistribution(true);
        if (fStatistics->FileAges(*node, *fLeafAges)) {
            pData.FileAges = fLeafAges.get();
            return;
        }
    }
    // A report read back holds no file ages: none is written rather than
    // classes that claim no files.
    if (node->IsXMLImport())
        return;
    // Folders and file collections are the two kinds asked for ages here; for other nodes FileAges
    // is not set.
    if (auto* folder = dynamic_cast<TFolderDataHM*>(node))
        pData.FileAges = folder->GetFileAgeDistribution();
    else if (auto* files = dynamic_cast<TFileCollectionHM*>(node))
        pData.FileAges = files->GetFileAgeDistribution();
}

// Takes back the lent arrays after the element is written, whether the base class returns or
// throws. Otherwise the nodes would keep the bulk arrays after the report, and a large tree would
// hold them all at once.
bool THRMXMLExport::ExportElement(IHierarchicalElement* pElement)
{
    // Clears just the arrays flagged as lent and then resets the note, so a second call does
    // nothing.
    const auto giveBack = [this] {
        if (!fLent)
            return;
        if (fLentExtensions)
            fLent->ClearExtensionSizeArray();
        if (fLentOwners)
            fLent->ClearUserSizeArray();
        fLent = nullptr;
        fLentExtensions = fLentOwners = false;
    };
    try {
        const bool visited = TCustomXMLExport::ExportElement(pElement);
        giveBack();
        return visited;
    } catch (...) {
        giveBack();
        throw;
    }
}

// The range totals and the statistics are read here, ahead of the root's elements, because
// GetElementSizeData and GetLeafArrays draw on them. A top that is not a folder skips both reads.
void THRMXMLExport::WriteRootStart(IHierarchicalElement* pTopFolder)
{
    TCustomXMLExport::WriteRootStart(pTopFolder);
    TCustomRootData* root = RootOf(pTopFolder);
    // The report starts at the root's top: its range holds the walk's folders.
    if (auto* top = dynamic_cast<TFolderDataHM*>(pTopFolder)) {
        ReadRangeTotals(*top, true);
        // The leaves' statistics of the whole root in a few statements.
        if (BulkReadsAllowed() && (!fStatistics || !fStatistics->IsBranchOf(top))) {
            // Read into a new object and kept only on success. After a failure the old statistics
            // go too, as they belong to another branch; GetLeafArrays then turns to the nodes.
            auto statistics = std::make_unique<TBranchStatistics>();
            if (statistics->Read(*top, TreeNodeHost().ReadsNodeTotals()))
                fStatistics = std::move(statistics);
            else
                fStatistics.reset();
        }
    }
    const TFormatSettings& locale = FormatSettings();
    const auto add = [this](const char* pTag, const QString& pText) {
        fStream->AddElement(QLatin1String(pTag), pText, nullptr);
    };
    add("Application", QCoreApplication::applicationName());
    add("Version",
        TVersion::GetFileInfo(fiProductVersion) + " (" + TVersion::GetFileInfo(fiFileVersion) + ")");
    add("Date", FormatDateTime(locale.ShortDateFormat + " " + locale.LongTimeFormat, Now()));
    // Without a root the folder's full path stands in, here and for the title.
    add("Path", forDisplay(root ? root->GetLocalPath() : pTopFolder->GetFullPath()));
    fStream->AddElement(QStringLiteral("ExcludePatterns"), nullptr);
    fStream->WritePatternsToXMLFile(QStringLiteral("IncludePatterns"), {QStringLiteral("*")});
    // Has to stay above the lines that write the file system, the cluster size and the free bytes,
    // which take their values from the root.
    if (root)
        root->ReadVolumeDataForReport();
    add("Filesystem", root ? root->GetFileSystemName() : QString());
    add("BytesPerCluster", QString::number(root ? root->GetClusterSize() : 0));
    add("Title", forDisplay(root ? root->GetTitleString({itPath}) : pTopFolder->GetFullPath()));
    // Kept as readers of the report know it: the allocated bytes of the
    // reported tree (the drive line of the other reports shows the volume's
    // used bytes). The free bytes are the volume's; -1 where they could not
    // be read.
    const auto* top = dynamic_cast<const TBaseDataHM*>(pTopFolder);
    add("UsedBytesOnDrive", QString::number(top ? top->GetAllocatedSize() : 0));
    add("FreeBytesOnDrive", QString::number(root ? root->GetFreeSpaceBytes() : -1));
    // Every partial report says so; its reader warns.
    add("ExpandedOnly", fRecursionLevel.IsFull() ? QStringLiteral("0") : QStringLiteral("-1"));
    if (root)
        WriteTopFiles(*root);
}

// An empty list writes no element at all. Nothing is queried here: the list has to be loaded
// before the export, as WriteRootToXMLFile does.
void THRMXMLExport::WriteTopFiles(TCustomRootData& pRoot)
{
    if (pRoot.TopFilesEmpty())
        return;
    const TTopFilesList& files = pRoot.GetTopFiles();
    TXMLAttributes list;
    // "Max" carries the number of entries that follow, not a configured limit.
    list.AddAttribute(QStringLiteral("Max"), QString::number(files.Count()));
    fStream->StartElement(QStringLiteral("TTopSizeFileList"), &list);
    for (int i = 0; i < files.Count(); ++i) {
        const TFileDataHM* file = files.Item(i);
        TXMLAttributes attributes;
        attributes.AddAttribute(QStringLiteral("name"), forDisplay(file->GetName()));
        attributes.AddAttribute(QStringLiteral("Path"), forDisplay(file->GetLocalParentPath()));
        attributes.AddAttribute(QStringLiteral("Size"), QString::number(file->GetRealSize()));
        // As an unsigned number, a set top bit does not turn into a minus sign: 0x80000000 is
        // written as 2147483648.
        attributes.AddAttribute(QStringLiteral("FileAttributes"),
                                QString::number(quint32(file->GetAttributes())));
        // Times go out as two 32-bit halves; a reader gets the full value as High * 4294967296 +
        // Low.
        attributes.AddAttribute(QStringLiteral("LastChangeLow"),
                                QString::number(file->GetLastChangeDate().dwLowDateTime));
        attributes.AddAttribute(QStringLiteral("LastChangeHigh"),
                                QString::number(file->GetLastChangeDate().dwHighDateTime));
        attributes.AddAttribute(QStringLiteral("LastAccessLow"),
                                QString::number(file->GetLastAccessDate().dwLowDateTime));
        attributes.AddAttribute(QStringLiteral("LastAccessHigh"),
                                QString::number(file->GetLastAccessDate().dwHighDateTime));
        fStream->AddElement(QStringLiteral("TopFile"), &attributes);
    }
    fStream->EndElement(QStringLiteral("TTopSizeFileList"));
}

bool WriteRootToXMLFile(TCustomRootData* pRoot, IHierarchicalElement* pRootFolder, const QString& pFileName,
                        IKovProgressControl* pProgress, const QString& pStyleSheet, const TRecursionLevel& pLevel)
{
    TCustomRootData* root = pRoot ? pRoot : TBaseExport::RootOf(pRootFolder);
    // With no top folder there is nothing to walk. The message names the root, or the target file
    // when no root is known either.
    if (!pRootFolder) {
        TDialog::ShowError(
            QStringLiteral("An error occurred in the XML export.\r\nNo folder information for the root "
                           "\"%1\" available.\r\n\r\nPlease reload the root directory and try again.")
                .arg(root ? root->FullPath() : pFileName));
        return false;
    }
    // The header carries the root's biggest files. Their read sorts every
    // file of the root (seconds on a large one): it runs off the window's
    // thread, which answers meanwhile; its progress window's Cancel ends the
    // save before anything is written.
    if (root && root->TopFilesEmpty() && !root->IsXMLImport()) {
        const bool read = TOffWindowWork::RunStoppable(
            QCoreApplication::applicationName() + QStringLiteral(" - ") + root->GetTitle(),
            QCoreApplication::translate("TBackgroundRead", "Reading from the database..."),
            [root](TOffWindowWork::TProgress&) { root->QueryTopFiles(); });
        // A stopped read ends the save here, before the exporter exists, so the target file is not
        // touched.
        if (!read)
            return false;
    }
    // The exporter lives for this one save, and the bulk statistics it owns go with it.
    THRMXMLExport exporter(pStyleSheet);
    return exporter.Export(pRootFolder, pFileName, pLevel, nullptr, pProgress);
}
