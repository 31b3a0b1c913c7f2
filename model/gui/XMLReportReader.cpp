/*
 * Reads an XML report through parser events and builds a root with its folder tree and top files
 * for each "Root" element. The constructor binds the events and Parse runs the parser. fRoot,
 * fFolder and fDepth hold the current place: start tags move it down, end tags move it up, and
 * fFrames keeps the outer place while a nested root is read. Errors and a cancel by the user end
 * in Terminate, whose exception leaves the handlers and is caught in Parse. ReadRootFromXMLFile
 * drives the reader and turns the outcome into messages.
 */
#include "XMLReportReader.h"

#include "CustomRootData.h"
#include "Dialog.h"
#include "FileCollectionHM.h"
#include "FileNames.h"
#include "FolderDataHM.h"
#include "ProgressControl.h"
#include "RootKinds.h"
#include "RootList.h"
#include "TopFileDataHM.h"
#include "TopFilesList.h"
#include "TreeNodeHost.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// Ends a read; the reader catches it.
struct TReadAborted {};

QString exceptionText(const std::exception& pError)
{
    // The program's own exceptions carry their text as a QString, which what() would give only as
    // bytes.
    if (const auto* own = dynamic_cast<const Exception*>(&pError))
        return own->Message();
    return QString::fromLocal8Bit(pError.what());
}

// "-1", "1" and "true" are true, "0", "false" and "" false (any case).
bool readBoolean(const QString& pText, bool& pValue)
{
    const QString t = pText.trimmed();
    if (t == QLatin1String("-1") || t == QLatin1String("1") ||
        t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        pValue = true;
        return true;
    }
    if (t.isEmpty() || t == QLatin1String("0") ||
        t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        pValue = false;
        return true;
    }
    // pValue stays untouched. StartFolder refuses the file on this result, while "ExpandedOnly"
    // takes it as false.
    return false;
}

} // namespace

THRMXMLReader::THRMXMLReader(TCustomRootDataList& pRoots, INodeTree& pTree, IKovProgressControl* pProgress)
    : fRootList(pRoots), fTree(pTree), fProgressForm(pProgress)
{
    // A report needs no document type, and without one it cannot declare entities of its own.
    AllowDocumentType = false;
    OnStartDocument = [this] { StartingDocument(); };
    OnEndDocument = [this] { EndingDocument(); };
    // Only the qualified name is used; the namespace and the local name are ignored.
    OnStartElement = [this](const QString&, const QString&, const QString& pQName,
                            const TXMLSAXAttributes& pAttributes) { StartingElement(pQName, pAttributes); };
    OnEndElement = [this](const QString&, const QString&, const QString& pQName) { EndingElement(pQName); };
    OnCharacters = [this](const QString& pChars) { Characters(pChars); };
}

TCustomRootData* THRMXMLReader::Parse(const QString& pFileName)
{
    fFileName = pFileName;
    // The list may already hold roots, so the limit on roots is counted from here.
    fRootsBefore = fRootList.Count();
    fTree.BeginUpdate();
    try {
        // Two levels are needed: HRMAddError in the inner handler throws TReadAborted itself, and
        // only the outer try catches that. TReadAborted is not a std::exception and so has its own
        // handler.
        try {
            // By path: "#", "%" and "?" are parts of a file name, not of a URL.
            ParseURL(QFileInfo(pFileName).absoluteFilePath());
        } catch (const TReadAborted&) {
        } catch (const std::exception& e) {
            HRMAddError("Cannot parse XML file!\r\n\r\n" + exceptionText(e));
        }
    } catch (const TReadAborted&) {
    }
    // Reached after success, error and cancel alike, so that it pairs with BeginUpdate.
    fTree.EndUpdate();
    // The root finished last. After an error this can be one that was complete before it, so a
    // result alone does not prove that the whole file was read; Aborted tells.
    return fRoots.isEmpty() ? nullptr : fRoots.last();
}

void THRMXMLReader::AddError(const QString& pErrorName, const QString& pMessage)
{
    HRMAddError(pErrorName + "\r\n\r\n" + pMessage);
}

void THRMXMLReader::AddError(int, int, int pLine, int pColumn, const QString& pErrorName,
                             const QString& pErrorMessage)
{
    HRMAddError(pErrorName + "\r\n\r\n" + pErrorMessage + "\r\nLine: " + QString::number(pLine) +
                "; Column: " + QString::number(pColumn));
}

// Shows only the first error of a read and never returns, because Terminate throws. The checks in
// the handlers rely on this and go on without a return after the call.
void THRMXMLReader::HRMAddError(const QString& pMessage)
{
    if (fShowError) {
        fErrorMessage = pMessage;
        TDialog::ShowError(pMessage);
    }
    fShowError = false;
    Terminate();
}

void THRMXMLReader::Terminate()
{
    fAborted = true;
    // The progress window is closed before the throw, since EndingDocument is not reached after an
    // abort.
    if (fProgressForm)
        fProgressForm->Close();
    throw TReadAborted();
}

void THRMXMLReader::Misplaced(const QString& pTag)
{
    HRMAddError(
        QStringLiteral("The XML file \"%1\" is not a valid report: the element \"%2\" is out of place.")
            .arg(fFileName, pTag));
    throw TReadAborted(); // not reached: HRMAddError terminates
}

void THRMXMLReader::StartingDocument()
{
    fAborted = false;
    fShowError = true;
    fRootDetected = false;
    fReportIncludeExpandedOnly = false;
    fRoot = nullptr;
    fFolder = nullptr;
    fDepth = 0;
    fFrames.clear();
}

void THRMXMLReader::EndingDocument()
{
    if (!fRoots.isEmpty())
        if (TFolderDataHM* top = static_cast<TXMLRootData*>(fRoots.last())->ReportFolder();
            top && top->GetVirtualNode()) {
            fTree.Select(top->GetVirtualNode());
            fTree.Expand(top->GetVirtualNode());
        }
    if (fProgressForm)
        fProgressForm->Close();
}

// Null both at root level and on a files node. Callers that must tell the two apart look at
// fFolder as well.
TFolderDataHM* THRMXMLReader::CurrentFolder() const
{
    return fFolder && fFolder->GetHierarchicalObjectType() == htFolder ? static_cast<TFolderDataHM*>(fFolder)
                                                                       : nullptr;
}

void THRMXMLReader::StartingElement(const QString& pQName, const TXMLSAXAttributes& pAttributes)
{
    if (fAborted)
        return;
    // An element's text is what it holds: blanks between tags are no one's.
    fChars.clear();
    if (pQName == QLatin1String("Root")) {
        // A root may stand inside another root, as a member in its container, but not inside a
        // folder.
        if (fFolder)
            Misplaced(pQName);
        if (fRootList.Count() - fRootsBefore >= MaxRoots)
            HRMAddError(QStringLiteral("The XML file \"%1\" holds more than %2 roots.").arg(fFileName).arg(MaxRoots));
        // The outer place is saved before it is overwritten; EndRoot takes it back.
        fFrames.append({fRoot, fFolder, fDepth});
        fRoot = new TXMLRootData(&fRootList, fFileName, true);
        fRootDetected = true;
        fFolder = nullptr;
        fDepth = 0;
    } else if (pQName == QLatin1String("Folder")) {
        StartFolder(pAttributes);
    } else if (pQName == QLatin1String("SizeData")) {
        if (!fFolder)
            Misplaced(pQName);
        ReadSizeDataFromXMLAttributes(fFolder->SizeRecord(), pAttributes);
        // Only the top folder's sizes go to the root; those of deeper folders stay on their own
        // nodes.
        if (fDepth == 1 && fFolder == fRoot->ReportFolder()) {
            // The root takes the sizes of its top folder; the progress
            // counts its folders.
            fRoot->SetSizeData(&fFolder->SizeRecord());
            fRoot->SetReportNode(fFolder->GetVirtualNode());
            if (fProgressForm) {
                // At least 1, so that a folder without sub-folders still gives the progress a
                // range.
                fProgressForm->SetMax(std::max(1, fFolder->SizeRecord().Folders));
                fProgressForm->SetCaption(QCoreApplication::applicationName() + " Reading XML file");
                fProgressForm->Show();
            }
        }
    } else if (pQName == QLatin1String("TopFile")) {
        // Top files belong to the root itself, so they must stand outside its folders.
        if (!fRoot || fFolder)
            Misplaced(pQName);
        std::unique_ptr<TFileDataHM> file = std::make_unique<TTopFileDataHM>(pAttributes);
        // A full list does not take the file, which is then deleted at the end of this block.
        fRoot->GetTopFiles().Add(file);
    } else if (fFolder) {
        if (pQName == QLatin1String("LastAccessDate") || pQName == QLatin1String("LastChangeDate") ||
            pQName == QLatin1String("CreationDate")) {
            // Both halves are checked here: the node takes what it is given.
            DateHalf(pQName, pAttributes, "Low");
            DateHalf(pQName, pAttributes, "High");
        }
        fFolder->XMLReadStartTag(pQName, &pAttributes);
    }
}

quint32 THRMXMLReader::DateHalf(const QString& pElement, const TXMLSAXAttributes& pAttributes, const char* pHalf)
{
    const QString text = GetXMLAttributeValue(&pAttributes, QLatin1String(pHalf), QStringLiteral("0"));
    bool ok = false;
    // An absent half counts as 0. Negative numbers and values above 4294967295 are refused, and
    // the call does not return then.
    const uint value = text.toUInt(&ok);
    if (!ok)
        HRMAddError(QStringLiteral("The XML file \"%1\" is not a valid report: the date \"%2\" has the %3 "
                                   "half \"%4\", which is no 32-bit number.")
                        .arg(fFileName, pElement, QLatin1String(pHalf), text));
    return value;
}

void THRMXMLReader::StartFolder(const TXMLSAXAttributes& pAttributes)
{
    const QString tag = QStringLiteral("Folder");
    if (!fRoot)
        Misplaced(tag);
    // fDepth counts the folders open now, so with MaxFolderDepth of them open the next one is
    // refused before a node is made for it.
    if (fDepth >= MaxFolderDepth)
        HRMAddError(QStringLiteral("The XML file \"%1\" nests folders deeper than %2 levels.")
                        .arg(fFileName)
                        .arg(MaxFolderDepth));
    bool isFilesNode = false;
    const QString flag =
        GetXMLAttributeValue(&pAttributes, QStringLiteral("IsFilesNode"), QStringLiteral("0"));
    if (!readBoolean(flag, isFilesNode))
        HRMAddError(
            QStringLiteral("The XML file \"%1\" is not a valid report: \"%2\" is not a Boolean value.")
                .arg(fFileName, flag));
    TFolderDataHM* parent = CurrentFolder();
    // Below a files node nothing; a second top folder in one root neither.
    if ((fFolder && !parent) || (!fFolder && fRoot->ReportFolder()) || (isFilesNode && !parent))
        Misplaced(tag);
    TBaseDataHM* node = nullptr;
    if (isFilesNode) {
        std::unique_ptr<TFileCollectionHM> files = TFileCollectionHM::CreateForXML(parent);
        // The plain pointer is taken before the move, as the unique_ptr is empty afterwards. The
        // node lives on in its parent, or in the root for a top folder.
        node = files.get();
        parent->AdoptChild(std::move(files));
    } else {
        std::unique_ptr<TFolderDataHM> folder = TFolderDataHM::CreateForXML(parent, fRoot);
        folder->AddFolderState(fsScanComplete);
        node = folder.get();
        if (parent)
            parent->AdoptChild(std::move(folder));
        else
            fRoot->SetReportFolder(std::move(folder), fTree);
    }
    node->AddToTree(fTree, false);
    // From here on, sizes, names and dates belong to this node until its end tag.
    fFolder = node;
    ++fDepth;
    // Files nodes do not count, as the maximum was set from the number of folders.
    if (!isFilesNode && fProgressForm) {
        if (fProgressForm->IsCancelled()) {
            // A cancel is no error, so it ends the read without a message.
            fShowError = false;
            Terminate();
        }
        fProgressForm->StepIt();
    }
}

void THRMXMLReader::Characters(const QString& pChars)
{
    if (fAborted)
        return;
    // A parser may deliver one text in several pieces, so the sum is checked, and before
    // appending, which keeps fChars within the limit.
    if (fChars.size() + pChars.size() > Limits.MaxTokenChars)
        HRMAddError(QStringLiteral("The XML file \"%1\" holds an element with more than %2 characters of text.")
                        .arg(fFileName)
                        .arg(Limits.MaxTokenChars));
    fChars += pChars;
}

void THRMXMLReader::EndingElement(const QString& pQName)
{
    if (fAborted)
        return;
    // Taken and cleared before the element is handled, so that the end tag of the enclosing
    // element does not see this text again.
    const QString text = fChars;
    fChars.clear();
    if (pQName == QLatin1String("Folder")) {
        // The top folder always leads back to root level; deeper nodes lead to their parent
        // folder.
        fFolder = fDepth > 1 ? fFolder->GetParentFolder() : nullptr;
        --fDepth;
    } else if (pQName == QLatin1String("Name")) {
        if (!fFolder)
            Misplaced(pQName);
        const QString name = FileNames::FromDisplay(text);
        // The name of a top folder is also its path, from which the tree below it starts.
        if (fDepth == 1 && CurrentFolder())
            CurrentFolder()->SetRootFolderPathFromXML(name);
        fFolder->SetName(name);
    } else if (pQName == QLatin1String("Attributes")) {
        if (!fFolder)
            Misplaced(pQName);
        // On a files node the element is allowed but has no effect.
        if (CurrentFolder())
            fFolder->SetAttributes(static_cast<TAttributes>(XMLSizeAttributes::ToInt64(text)));
    } else if (pQName == QLatin1String("Annotation")) {
        // The cast gives null outside a folder as well as for a node that cannot carry an
        // annotation, so one check covers both.
        auto* element = dynamic_cast<TElementDataHM*>(fFolder);
        if (!element)
            Misplaced(pQName);
        element->SetAnnotation(text);
    } else if (pQName == QLatin1String("Owner")) {
        if (!fFolder)
            Misplaced(pQName);
        fFolder->SetOwner(text);
    } else if (pQName == QLatin1String("Path")) {
        // Only a path directly below the root is the report's path; within a folder the element is
        // ignored.
        if (fRoot && !fFolder)
            fRoot->SetReportPath(FileNames::FromDisplay(text));
    } else if (pQName.compare(QLatin1String("ExpandedOnly"), Qt::CaseInsensitive) == 0) {
        bool value = false;
        fReportIncludeExpandedOnly = readBoolean(text, value) && value;
    } else if (pQName == QLatin1String("Root")) {
        EndRoot();
    } else if (fRoot && !fFolder) {
        fRoot->XMLReadEndTag(pQName, text);
    }
}

void THRMXMLReader::EndRoot()
{
    TXMLRootData* finished = fRoot;
    // A root counts as read only if it got a top folder.
    if (finished->ReportFolder()) {
        fRoots.append(finished);
    } else {
        // A container's own element holds no folders: only its members count.
        fRootList.Remove(finished);
        // A list that owns its objects deletes the root when it is removed; otherwise it has to be
        // deleted here.
        if (!fRootList.OwnsObjects())
            delete finished;
    }
    // Back to the place before this root: its container, or no root at all for an outermost one.
    const TRootFrame frame = fFrames.takeLast();
    fRoot = frame.Root;
    fFolder = frame.Node;
    fDepth = frame.Depth;
}

// ---- the root's side ----

bool TCustomRootData::ReadRootFromXMLFile(TCustomRootDataList& pRoots, INodeTree& pTree,
                                          const QString& pFileName, IKovProgressControl* pProgress)
{
    THRMXMLReader reader(pRoots, pTree, pProgress);
    reader.Parse(pFileName);
    // A refused file (its error was shown) or a cancelled read was not read.
    if (reader.Aborted())
        return false;
    if (!reader.RootDetected()) {
        TDialog::ShowError(
            QStringLiteral("No report information found in the XML file \"%1\".").arg(pFileName));
        return false;
    }
    // Only a warning: the roots are kept and the read counts as successful.
    if (reader.ReportIncludeExpandedOnly())
        TDialog::Show(
            QStringLiteral("The XML file \"%1\" includes only information for expanded directories.")
                    .arg(pFileName) +
                "\r\nOnly the information of included directories will be shown.",
            TKovDialogType::dtWarning, {dbOk}, drOk);
    return true;
}
