/*
 * Writes the scan tree as an indented UTF-8 XML document into a working file that takes the
 * target's place only at the end. Export has the base class open the output, then ExportRoot
 * writes a "Root" element and ExportElement a "Folder" element with its size data for each element
 * the base walk hands it. The methods share fStream, which must be open before anything is written
 * and closed before Commit. EndExport runs after success, failure and cancellation alike and drops
 * whatever Commit has not taken over.
 */
#include "CustomXMLExport.h"

#include "AccessControl.h"
#include "AssocSizeArray.h"
#include "BaseDataHM.h"
#include "CustomRootData.h"
#include "ElementDataHM.h"
#include "Exceptions.h"
#include "FileAge.h"
#include "FileNames.h"
#include "FolderEnumerator.h"
#include "OptionObjects.h"
#include "ProgressControl.h"
#include "ReportFile.h"
#include "SysErrors.h"
#include "XMLFileStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>

namespace {

// Columns the size data or the structure already carry.
const TViewTypes& carriedColumns()
{
    // WriteFolderStart writes no element of its own for a column in this set, so adding one here
    // removes it from the "Folder" elements.
    static const TViewTypes columns{
        vt_FullPath,           vt_Size,      vt_Alloc,   vt_Wasted,    vt_CDSize, vt_Files, vt_Folders,
        vt_FileType,           vt_Extension, vt_Version, vt_Hardlinks, vt_ADS,    vt_MD5,   vt_OfficeAuthor,
        vt_OfficeLastSaveDate, vt_SHA256};
    return columns;
}

// Columns every "Folder" element has, whatever the export columns: the
// reader builds the tree from them.
const TViewTypes& fixedColumns()
{
    // WriteFolderStart writes these values before it looks at the export columns and skips them
    // there, so that a chosen column does not appear twice.
    static const TViewTypes columns{vt_Name,         vt_Attributes, vt_LastAccess, vt_LastChange,
                                    vt_CreationDate, vt_Annotation, vt_Error};
    return columns;
}

// The program's own exceptions hold their message as a QString; the bytes of what() from others
// are read in the local encoding.
QString errorText(const std::exception& pError)
{
    if (const auto* own = dynamic_cast<const Exception*>(&pError))
        return own->Message();
    return QString::fromLocal8Bit(pError.what());
}

} // namespace

TCustomXMLExport::TCustomXMLExport(const QString& pStyleSheetFullPath)
    : fStyleSheetFullPath(pStyleSheetFullPath)
{
}

TCustomXMLExport::~TCustomXMLExport()
{
    // The qualified call shows that no override of a derived class runs here, as that part of the
    // object is already gone. After a finished Export both pointers are null and only the base
    // class has anything to do.
    TCustomXMLExport::EndExport(nullptr);
}

IHierarchicalElement* TCustomXMLExport::TopOf(IHierarchicalElement* pElement)
{
    IHierarchicalElement* top = pElement;
    // A null element gives null, and an element without a parent is its own top.
    while (top && top->GetParentElement())
        top = top->GetParentElement();
    return top;
}

bool TCustomXMLExport::BeginExport(const QString& pFileName, IHierarchicalElement* pRootFolder)
{
    fFile = std::make_unique<TReportFile>(pFileName);
    // A link is followed: the file it names gets the new report.
    fFileName = fFile->TargetPath();
    fCompleted = false;
    // Cleared for each report, so that an exporter used again does not write the date of its
    // previous one.
    fCurrentDateText.reset();
    try {
        QString error;
        // Cleared because Prepare may fail without setting errno, and an old value would then be
        // reported as the cause. If it is still 0 after a failure, ACCESS_DENIED is reported.
        errno = 0;
        if (!fFile->Prepare(error))
            throw EOSError::CreateWithPath(errno ? WinErrorFromErrno(errno) : WinError::ACCESS_DENIED, pFileName);
        // The stream writes to the working path, not to the target, which stays untouched until
        // Commit.
        fStream = std::make_unique<TXMLFileStream>(fFile->WorkPath(), false, QStringLiteral("UTF-8"));
        fStream->SetVersion(QStringLiteral("1.0"));
        fStream->SetStandAlone(false);
        fStream->SetIndent(true);
        fStream->SetEmptyShortForm(true);
        fStream->SetByteOrderMark(true);
        fStream->StartDocument();
        // The reference holds the bare file name, so a reader looks for the style sheet beside the
        // report: for "styles/report.xsl" the href is "report.xsl", and CopyStyleSheet puts the
        // file there. A path that names no file is passed over.
        if (!fStyleSheetFullPath.isEmpty() && QFileInfo(fStyleSheetFullPath).isFile()) {
            fStream->ProcessingInstruction(QStringLiteral("xml-stylesheet"),
                                           QStringLiteral("type=\"text/xsl\" href=\"%1\"")
                                               .arg(QFileInfo(fStyleSheetFullPath).fileName()));
            CopyStyleSheet();
        }
    } catch (const EOSError& e) {
        // The stream goes first because it writes into the file that fFile manages.
        fStream.reset();
        fFile.reset();
        ShowExportError(QStringLiteral("An error occurred while saving file \"%1\".").arg(pFileName) +
                        "\r\n" + e.Message());
        return false;
    }
    return TBaseExport::BeginExport(pFileName, pRootFolder);
}

void TCustomXMLExport::CopyStyleSheet()
{
    const QFileInfo source(fStyleSheetFullPath);
    // fFileName is the resolved target, so behind a link the copy lands beside the real report and
    // not beside the link.
    const QString target = QFileInfo(fFileName).absolutePath() + "/" + source.fileName();
    // A style sheet that already lies in the report's folder stays as it is.
    if (QFileInfo(target).exists() && QFileInfo(target).canonicalFilePath() == source.canonicalFilePath())
        return;
    // QFile::copy does not overwrite, so an older copy has to go first. The comparison of
    // canonical paths above keeps this line from deleting the source itself.
    QFile::remove(target);
    QFile::copy(source.absoluteFilePath(), target);
}

// The stream must be closed before this call. On failure it throws and keeps fFile, which
// EndExport then drops; on success fFile is released here, so that EndExport finds nothing to
// discard.
void TCustomXMLExport::Commit()
{
    QString error;
    errno = 0;
    if (!fFile || !fFile->Commit(error))
        throw EOSError::CreateWithPath(errno ? WinErrorFromErrno(errno) : WinError::ACCESS_DENIED, fFileName);
    fFile.reset();
}

// May run more than once, at the end of Export and again from the destructor; the second time
// fStream and fFile are already null.
void TCustomXMLExport::EndExport(IHierarchicalElement* pRootFolder)
{
    TBaseExport::EndExport(pRootFolder);
    if (fStream) {
        // Errors are swallowed because this also runs in the destructor, where an escaping
        // exception would end the program.
        try {
            fStream->EndDocument();
        } catch (...) {
        }
        fStream.reset();
    }
    // An unfinished report never replaces anything.
    fFile.reset();
}

bool TCustomXMLExport::Export(IHierarchicalElement* pRootFolder, const QString& pFilePath,
                              const TRecursionLevel& pRecursionLevel, const QStringList* pAdditionalFiles,
                              IKovProgressControl* pProgress)
{
    // fStream is used without a test from here on, so a true result has to mean that BeginExport
    // has succeeded.
    if (!TBaseExport::Export(pRootFolder, pFilePath, pRecursionLevel, pAdditionalFiles, pProgress))
        return false;
    bool result = false;
    try {
        // A walk that lost its database is cut short: never written.
        result = ExportRoot(TopOf(pRootFolder)) && !DatabaseFailed();
        // The document is ended and the stream closed before Commit, so that the working file is
        // complete when it replaces the target. A cancelled export takes the same way but skips
        // Commit.
        fStream->EndDocument();
        fStream.reset();
        if (result) {
            Commit();
            fCompleted = true;
        }
    } catch (const std::exception& e) {
        // result may already be true when EndDocument or Commit throws, so it has to be taken
        // back.
        result = false;
        ShowExportError(QStringLiteral("An error occurred while saving file \"%1\".").arg(pFilePath) +
                        "\r\n" + errorText(e));
    }
    EndExport(pRootFolder);
    return result;
}

bool TCustomXMLExport::ExportRoot(IHierarchicalElement* pTopFolder)
{
    WriteRootStart(pTopFolder);
    const TCustomRootData* root = RootOf(pTopFolder);
    // A container gets no "Folder" element of its own; its "Root" element encloses those of its
    // members.
    if (root && root->StateBits().Contains(rsIsContainer)) {
        // The members as roots of their own, within the level.
        if (auto* node = dynamic_cast<TBaseDataHM*>(pTopFolder)) {
            IElementEnumeratorPtr members = GetEnumeratorFiltered(node, fRecursionLevel);
            while (members && members->MoveNext()) {
                // Only the loop is left on cancellation: the open "Root" element is still closed
                // below, and the progress is asked again there, which is why the result of the
                // nested call is not needed.
                if (IsCancelled())
                    break;
                ExportRoot(members->Current());
            }
        }
    } else {
        ExportElement(pTopFolder);
    }
    fStream->EndElement(QStringLiteral("Root"));
    if (!fProgress)
        return true;
    if (fProgress->IsCancelled())
        return false;
    // Each "Root" element counts 3 steps, the container's too: a container with two members adds 3
    // + 3 + 3 = 9.
    fProgress->StepBy(3);
    return true;
}

// Leaves the element open for ExportRoot to close, and an override has to do the same. An element
// without root data gets a fixed type name.
void TCustomXMLExport::WriteRootStart(IHierarchicalElement* pTopFolder)
{
    const TCustomRootData* root = RootOf(pTopFolder);
    TXMLAttributes attributes;
    attributes.AddAttribute(QStringLiteral("Type"),
                            root ? root->GetClassName() : QStringLiteral("TCustomRootData"));
    fStream->StartElement(QStringLiteral("Root"), &attributes);
}

// Leaves the "Folder" element open for ExportElement to close, and fills fOptionalSizeColumns,
// which ExportElement needs right afterwards for the size data.
void TCustomXMLExport::WriteFolderStart(IHierarchicalElement* pElement)
{
    const auto* node = dynamic_cast<const TBaseDataHM*>(pElement);
    const THierachicalObjectType kind = pElement->GetHierarchicalObjectType();
    const bool isFilesNode = kind == htFileCollection;
    // Names and paths in their display form: every character and byte of a
    // name survives XML and the report reader turns the form back.
    const TSizeFormat& sizeFormat = MediaSettings().GetSizeFormat();
    // The report holds what the files hold, never "calculating...".
    const TSyncMetaDataScope atOnce;
    // The permission columns of the element read its access list once.
    const TAccessListReuse oneListRead;
    const auto nameText = [&](TViewType pViewType) {
        return FileNames::ForDisplay(pElement->GetFormattedString(pViewType, sizeFormat));
    };
    TXMLAttributes attributes;
    // Only a real folder gives its full path; a files node or any other kind gives the path
    // without its name.
    attributes.AddAttribute(QStringLiteral("fullpath"),
                            nameText(kind == htFolder ? vt_FullPath : vt_PathWithoutName));
    attributes.AddAttribute(QStringLiteral("IsFilesNode"),
                            isFilesNode ? QStringLiteral("-1") : QStringLiteral("0"));
    fStream->StartElement(QStringLiteral("Folder"), &attributes);

    fStream->AddElement(QStringLiteral("Name"), nameText(vt_Name), nullptr);
    fStream->AddElement(QStringLiteral("Attributes"),
                        kind == htFolder ? QString::number(pElement->GetAttributes()) : QStringLiteral("0"),
                        nullptr);
    fStream->WriteFileTimeToXMLFile(QStringLiteral("LastAccessDate"), pElement->GetLastAccessDate());
    fStream->WriteFileTimeToXMLFile(QStringLiteral("LastChangeDate"), pElement->GetLastChangeDate());
    fStream->WriteFileTimeToXMLFile(QStringLiteral("CreationDate"), pElement->GetCreationDate());
    if (const auto* element = dynamic_cast<const TElementDataHM*>(pElement); element && kind == htFolder)
        if (const QString annotation = element->GetAnnotation(); !annotation.isEmpty())
            fStream->AddElement(QStringLiteral("Annotation"), annotation, nullptr);
    const quint32 error = node ? node->GetErrorCode() : 0;
    if (error != 0)
        fStream->AddElement(QStringLiteral("Error"), QString::number(error), nullptr);

    // Collected afresh for every element; otherwise columns from an earlier one would remain in
    // the set.
    fOptionalSizeColumns = TViewTypes();
    TViewTypes written;
    for (TViewType viewType : ExportViewTypes()) {
        // Has to come before the skip below, since both columns are also in carriedColumns. With
        // vt_Name, vt_Wasted and one tagged column listed twice, the loop skips the name, notes
        // vt_Wasted for the size data and writes the tagged column once.
        if (viewType == vt_Wasted || viewType == vt_CDSize)
            fOptionalSizeColumns.Include(viewType);
        if (written.Contains(viewType) || carriedColumns().Contains(viewType))
            continue;
        written.Include(viewType);
        if (viewType == vt_Error) {
            if (error != 0)
                fStream->AddElement(QStringLiteral("ErrorMessage"), QString::number(error), nullptr);
            continue;
        }
        if (fixedColumns().Contains(viewType))
            continue;
        QString tag;
        try {
            tag = TColumn::ViewTypeToXMLTagName(viewType);
        } catch (const Exception&) {
            continue; // a column without a tag of its own stays out
        }
        if (viewType == vt_CurrentDate && node) {
            // The report's moment, read and formatted once: the clock and
            // the zone's rules are not asked again for every element.
            if (!fCurrentDateText)
                fCurrentDateText = ColumnText(pElement, viewType);
            fStream->AddElement(tag, *fCurrentDateText, nullptr);
            continue;
        }
        fStream->AddElement(
            tag, viewType == vt_PathWithoutName ? nameText(viewType) : ColumnText(pElement, viewType), nullptr);
    }
}

bool TCustomXMLExport::ExportElement(IHierarchicalElement* pElement)
{
    // The start must be written first: it opens the element that the size data goes into and
    // selects the optional size columns.
    WriteFolderStart(pElement);
    TElementSizeData data = GetElementSizeData(pElement);
    data.Sizes.WriteToXMLFile(*fStream, QStringLiteral("SizeData"), fOptionalSizeColumns, QString());
    bool visited = false;
    try {
        visited = TBaseExport::ExportElement(pElement);
    } catch (...) {
        // Closes the element before the exception goes on, so that the nesting stays balanced
        // while the outer calls unwind.
        fStream->EndElement(QStringLiteral("Folder"));
        throw;
    }
    // False from the base class marks a leaf of the export. Its arrays are fetched only now, and a
    // null array is left out.
    if (!visited) {
        GetLeafArrays(pElement, data);
        if (data.Extensions)
            data.Extensions->WriteToXMLFile(*fStream);
        if (data.Owners)
            data.Owners->WriteToXMLFile(*fStream);
        if (data.FileAges)
            data.FileAges->WriteToXMLFile(*fStream);
    }
    fStream->EndElement(QStringLiteral("Folder"));
    return visited;
}
