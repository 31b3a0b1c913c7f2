/*
 * Holds settings as a DOM tree in memory, loaded from an XML file and navigated with a cursor.
 * LoadFile fills the document and records in two flags whether the file was unreadable or damaged;
 * the section methods move fCurrentXMLNode, and reads and writes act on the element Current()
 * returns. A null cursor stands for the first level, which Root() finds or creates on demand.
 * Changes reach the disk in EnsureWriteSettings, which uses the flags from loading to decide
 * whether the old file may be replaced, must first be moved aside, or has to stay.
 */
#include "OptionsReaderWriter.h"

#include "CommonMessageManager.h"
#include "FileNames.h"
#include "Format.h"
#include "Serializer.h"
#include "StringUtils.h"
#include "SysErrors.h"
#include "SystemUtils.h"
#include "XMLUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using D = TKOVXMLDomElement;

namespace {

QString ErrnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// "GlobalOptions.config" -> "GlobalOptions.bak1.config".
QString BackupName(const QString& fileName, int index)
{
    // Only the last suffix moves behind the index, so "a.b.config" with index 2 gives
    // "a.b.bak2.config"; a name without a suffix, such as "settings", becomes "settings.bak2".
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
    return base + QStringLiteral(".bak%1").arg(index) + (suffix.isEmpty() ? QString() : "." + suffix);
}

// Tries ".damaged", then ".damaged2", ".damaged3" and so on until a name is free, so that an
// earlier damaged copy is kept.
QString UniqueDamagedName(const QString& fileName)
{
    QString name = fileName + QStringLiteral(".damaged");
    for (int i = 2; QFileInfo::exists(name); ++i)
        name = fileName + QStringLiteral(".damaged%1").arg(i);
    return name;
}

} // namespace

// CDATA use starts as the opposite of indenting, the same exclusion that SetXMLIndent and
// SetUseCDATA keep later. The file's directory is created here already, before anything is saved.
TXMLOptionsReaderWriter::TXMLOptionsReaderWriter(const QString& pXMLFileName, const QString& pRootTagName,
                                                 bool pExclusiveUsage, bool pRaiseFileReadWriteError,
                                                 int pNumberOfBackupFiles, bool pXMLIndent)
    : fXMLFileName(pXMLFileName),
      fRootTagName(pRootTagName.isEmpty() ? QStringLiteral("TXMLOptionsReaderWriter") : pRootTagName),
      fXMLIndent(pXMLIndent), fNumberOfBackupFiles(pNumberOfBackupFiles), fUseCDATA(!pXMLIndent),
      fExclusiveUsage(pExclusiveUsage), fRaiseFileWriteError(pRaiseFileReadWriteError)
{
    if (!fXMLFileName.isEmpty())
        QDir().mkpath(QFileInfo(fXMLFileName).absolutePath());
    Initialize();
}

TXMLOptionsReaderWriter::~TXMLOptionsReaderWriter()
{
    ReleaseExclusiveStream();
}

void TXMLOptionsReaderWriter::Initialize()
{
    fClearCollectionsOnReading = false;
    fOnConvertException = &TXMLOptionsReaderWriter::DefaultConvertExceptionHandler;
    ReleaseExclusiveStream();
    LoadFile();
}

// Can be called repeatedly, because -1 marks that no descriptor is held.
void TXMLOptionsReaderWriter::ReleaseExclusiveStream()
{
    if (fXMLStream >= 0) {
        ::flock(fXMLStream, LOCK_UN);
        ::close(fXMLStream);
        fXMLStream = -1;
    }
}

void TXMLOptionsReaderWriter::LoadFile()
{
    // All state from an earlier load is reset first, so each early return below leaves an empty
    // document, a cursor at the first level and no lock held.
    fXMLDOMDocument = TXMLUtils::CreateDOMDocumentSecure();
    fXMLRootNode = QDomElement();
    fCurrentXMLNode = QDomElement();
    fXMLFileLastChange = TKovFileTime();
    fLastXMLParseError.clear();
    fUnreadableFile = false;
    fDamagedFile = false;
    ReleaseExclusiveStream();
    // A missing file is no error: neither flag is set, and the next save simply creates it.
    if (fXMLFileName.isEmpty() || !QFileInfo::exists(fXMLFileName))
        return;

    auto openFailed = [&](const QString& reason) {
        fUnreadableFile = true;
        TCommonMessageManager::WriteWarning(
            Format("An error occurred while opening file \"%s\".", {fXMLFileName}) + reason);
    };
    const QByteArray path = FileNames::Encode(fXMLFileName);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return openFailed(ErrnoText(errno));
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting for the
    // other process.
    if (fExclusiveUsage && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close(), which may overwrite errno.
        const int err = errno;
        ::close(fd);
        return openFailed(err == EWOULDBLOCK ? QStringLiteral("The file is in use by another process.")
                                             : ErrnoText(err));
    }
    QFile file;
    QByteArray bytes;
    // DontCloseHandle keeps the descriptor open when the QFile is closed, so this method alone
    // decides below whether it is closed or kept for the lock.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        ::close(fd);
        return openFailed(file.errorString());
    }
    bytes = file.readAll();
    const bool readError = file.error() != QFileDevice::NoError;
    file.close();
    if (readError) {
        ::close(fd);
        return openFailed(file.errorString());
    }
    // The flock lock lasts only while the descriptor is open, so with exclusive use it is stored
    // for ReleaseExclusiveStream to close.
    if (fExclusiveUsage)
        fXMLStream = fd;
    else
        ::close(fd);

    fXMLFileLastChange =
        TKovFileTime(static_cast<quint64>(QFileInfo(fXMLFileName).lastModified().toMSecsSinceEpoch()));
    QDomDocument doc;
    QString error;
    // The text is parsed into a separate document, which is taken over only on success. After a
    // failure the empty document from the start stays in use, and fDamagedFile makes the next save
    // move the file aside first.
    if (TXMLUtils::ParseXML(TXMLUtils::DecodeXMLBytes(bytes), doc, &error)) {
        fXMLDOMDocument = doc;
    } else {
        fLastXMLParseError = error;
        fDamagedFile = true;
        TCommonMessageManager::WriteWarning(
            Format("The file \"%s\" could not be read: %s", {fXMLFileName, error}));
    }
}

// The file is loaded although its document is then replaced: this sets the lock and the unreadable
// and damaged flags that a later save depends on. If the text does not parse, the exception leaves
// the document loaded from the file in place. A conversion handler set by the caller is replaced
// by the default one.
void TXMLOptionsReaderWriter::Assign(const QString& pXMLString)
{
    fClearCollectionsOnReading = false;
    fOnConvertException = &TXMLOptionsReaderWriter::DefaultConvertExceptionHandler;
    ReleaseExclusiveStream();
    LoadFile();
    QDomDocument doc;
    QString error;
    if (!TXMLUtils::ParseXML(pXMLString, doc, &error))
        throw EConvertError("The text is no valid XML: " + error);
    fXMLDOMDocument = doc;
    fXMLRootNode = QDomElement();
    fCurrentXMLNode = QDomElement();
}

// Setting the root node as well as the cursor makes Root() return pCurrent, so
// MoveToFirstLevelSection comes back to it rather than to the document's own root. File name and
// load flags stay as they were.
void TXMLOptionsReaderWriter::AttachTo(const QDomDocument& pDocument, const QDomElement& pCurrent)
{
    fXMLDOMDocument = pDocument;
    fXMLRootNode = pCurrent;
    fCurrentXMLNode = pCurrent;
}

// Reads documentElement() directly instead of calling Root(), so asking for the text never creates
// a root element. An indent of -1 writes the XML without added line breaks.
QString TXMLOptionsReaderWriter::GetXMLString(bool pLineBreak) const
{
    const QDomElement root = fXMLDOMDocument.documentElement();
    if (root.isNull())
        return QString();
    const QDomElement first = root.firstChildElement();
    if (first.isNull())
        return QString();
    QString text;
    QTextStream ts(&text);
    first.save(ts, pLineBreak ? 2 : -1);
    return text;
}

// A changed name reloads at once, so changes not yet saved under the old name are dropped.
void TXMLOptionsReaderWriter::SetXMLFileName(const QString& pValue)
{
    if (pValue.compare(fXMLFileName, Qt::CaseInsensitive) == 0)
        return;
    if (!pValue.isEmpty())
        QDir().mkpath(QFileInfo(pValue).absolutePath());
    fXMLFileName = pValue;
    LoadFile();
}

// The name matters only when Root() has to create the root element; a loaded file keeps the root
// tag it has. The reload drops unsaved changes.
void TXMLOptionsReaderWriter::SetRootTagName(const QString& pValue)
{
    if (pValue.isEmpty())
        throw EInvalidOperation(QStringLiteral("The property \"RootTagName\" may not be empty."));
    if (pValue.compare(fRootTagName, Qt::CaseInsensitive) == 0)
        return;
    fRootTagName = pValue;
    LoadFile();
}

// Indenting and CDATA exclude each other: switching one on switches the other off, while switching
// one off leaves the other alone, so both can be off.
void TXMLOptionsReaderWriter::SetXMLIndent(bool pValue)
{
    fXMLIndent = pValue;
    if (pValue)
        fUseCDATA = false;
}

void TXMLOptionsReaderWriter::SetUseCDATA(bool pValue)
{
    fUseCDATA = pValue;
    if (pValue)
        fXMLIndent = false;
}

// Recognises network paths by their two leading slashes: "\\srv\share\a.xml" becomes
// "//srv/share/a.xml", whose first part after the slashes is "srv". The result is true when that
// differs from this computer's name, ignoring case.
bool TXMLOptionsReaderWriter::GetRemoteConnected() const
{
    QString name = fXMLFileName;
    name.replace(u'\\', u'/');
    if (!name.startsWith(QStringLiteral("//")))
        return false;
    const QString server = name.mid(2).section(u'/', 0, 0);
    return !server.isEmpty() && server.compare(TSystem::GetComputerName(), Qt::CaseInsensitive) != 0;
}

// Creates the root element when the document has none, so even a read through Current() can add
// it. The result is cached, which is why code that replaces the document must also reset
// fXMLRootNode.
QDomElement TXMLOptionsReaderWriter::Root()
{
    if (!fXMLRootNode.isNull())
        return fXMLRootNode;
    fXMLRootNode = fXMLDOMDocument.documentElement();
    if (fXMLRootNode.isNull()) {
        fXMLRootNode = fXMLDOMDocument.createElement(fRootTagName);
        fXMLDOMDocument.appendChild(fXMLRootNode);
    }
    return fXMLRootNode;
}

QDomElement TXMLOptionsReaderWriter::Current()
{
    return fCurrentXMLNode.isNull() ? Root() : fCurrentXMLNode;
}

// ---- sections ----

bool TXMLOptionsReaderWriter::MoveToChildSection(const QString& pSectionName, bool pCreateIfNotExists)
{
    // A path is entered recursively: "A\B\C" enters "A" and then handles "B\C". If a later part
    // fails, the cursor stays in the parts already entered; TSectionGuard passes single parts and
    // counts them, so it can step back out.
    const qsizetype slash = pSectionName.indexOf(u'\\');
    if (slash >= 0) {
        if (!MoveToChildSection(pSectionName.left(slash), pCreateIfNotExists))
            return false;
        return MoveToChildSection(pSectionName.mid(slash + 1), pCreateIfNotExists);
    }
    const QDomElement root = Root();
    // At the first level the root's own name is accepted as a section. The cursor then holds the
    // root explicitly, and one MoveToParentSection turns it back to null, so entering and leaving
    // stay balanced.
    if (fCurrentXMLNode.isNull() && pSectionName.compare(root.nodeName(), Qt::CaseInsensitive) == 0) {
        fCurrentXMLNode = root;
        return true;
    }
    QDomNode node = D::GetSubNode(pSectionName, Current(), fXMLDOMDocument, pCreateIfNotExists);
    // A string list section may also be stored as "TTntStringList". When that is not found either,
    // the last lookup passes true for creation whatever the caller asked, so a mere read can
    // change the document.
    if (node.isNull() && pSectionName.compare(u"TStringList", Qt::CaseInsensitive) == 0) {
        node =
            D::GetSubNode(QStringLiteral("TTntStringList"), Current(), fXMLDOMDocument, pCreateIfNotExists);
        if (node.isNull())
            node = D::GetSubNode(QStringLiteral("TStringList"), Current(), fXMLDOMDocument, true);
    }
    if (node.isNull() || !node.isElement())
        return false;
    fCurrentXMLNode = node.toElement();
    return true;
}

void TXMLOptionsReaderWriter::MoveToParentSection()
{
    if (fCurrentXMLNode.isNull())
        return;
    // The root's parent is the document, which is no element, so leaving the root gives the null
    // cursor that means first level. Further calls then do nothing.
    const QDomNode parent = fCurrentXMLNode.parentNode();
    fCurrentXMLNode = parent.isNull() || parent.isDocument() ? QDomElement() : parent.toElement();
}

void TXMLOptionsReaderWriter::MoveToFirstLevelSection()
{
    fCurrentXMLNode = QDomElement();
}

bool TXMLOptionsReaderWriter::SectionExists(const QString& pSectionName)
{
    // An empty name means the current section itself.
    if (pSectionName.isEmpty())
        return true;
    return D::SubNodeExists(pSectionName, Current(), fXMLDOMDocument);
}

void TXMLOptionsReaderWriter::EraseCurrentSection()
{
    D::RemoveChildNodes(Current());
}

void TXMLOptionsReaderWriter::DeleteOption(const QString& pVarName)
{
    D::RemoveChildNode(Current(), pVarName);
}

void TXMLOptionsReaderWriter::WriteObjectType(const QString& pType)
{
    D::WriteAttribute(QStringLiteral("Type"), Current(), pType);
}

QString TXMLOptionsReaderWriter::ReadObjectType()
{
    QString type;
    if (!D::ReadAttribute(QStringLiteral("Type"), Current(), type))
        return QStringLiteral("noClassname");
    return type;
}

// ---- values ----

void TXMLOptionsReaderWriter::DefaultConvertExceptionHandler(IOptionsReaderWriter* pSender,
                                                             const QString& pPropertyName,
                                                             const Exception& pException)
{
    QString file;
    // The event passes only the interface, so for another implementation the file name in the
    // message stays empty.
    if (auto* rw = dynamic_cast<TXMLOptionsReaderWriter*>(pSender))
        file = rw->XMLFileName();
    TCommonMessageManager::WriteError(
        Format("Error while reading settings form configuration file \"%s\".", {file}) + "\r\n" +
        pException.Message() + "\r\nProperty name: " + pPropertyName);
}

// Without a handler the error is dropped, and the caller sees only the false result and the
// default value.
void TXMLOptionsReaderWriter::HandleConvertException(const QString& pName, const Exception& pException)
{
    if (fOnConvertException)
        fOnConvertException(this, pName, pException);
}

// A value that cannot be converted counts as not read: it is set to false, reported and answered
// with false. It is set before the handler runs, so it is defined even if the handler throws. The
// numeric reads below work the same way with 0.
bool TXMLOptionsReaderWriter::ReadBool(const QString& pVarName, bool& pValue)
{
    try {
        return D::ReadBool(pVarName, Current(), fXMLDOMDocument, pValue, false);
    } catch (const EConvertError& e) {
        pValue = false;
        HandleConvertException(pVarName, e);
        return false;
    }
}

bool TXMLOptionsReaderWriter::ReadInteger(const QString& pVarName, int& pValue)
{
    try {
        return D::ReadInteger(pVarName, Current(), fXMLDOMDocument, pValue, 0);
    } catch (const EConvertError& e) {
        pValue = 0;
        HandleConvertException(pVarName, e);
        return false;
    }
}

bool TXMLOptionsReaderWriter::ReadInt64(const QString& pVarName, qint64& pValue)
{
    try {
        return D::ReadInt64(pVarName, Current(), fXMLDOMDocument, pValue, 0);
    } catch (const EConvertError& e) {
        pValue = 0;
        HandleConvertException(pVarName, e);
        return false;
    }
}

bool TXMLOptionsReaderWriter::ReadFloat(const QString& pVarName, double& pValue, bool pReadFromMetaData)
{
    try {
        bool found;
        if (pReadFromMetaData) {
            // The attribute read takes no default value, so it is set beforehand.
            pValue = 0;
            found = D::ReadFloatAttribute(pVarName, Current(), pValue);
        } else {
            found = D::ReadFloat(pVarName, Current(), fXMLDOMDocument, pValue, 0);
        }
        // Remembered for GetLastReadAppVersion from either source; a missing value leaves the
        // earlier version in place.
        if (found && pVarName.compare(u"AppVersion", Qt::CaseInsensitive) == 0)
            fLastReadAppVersion = pValue;
        return found;
    } catch (const EConvertError& e) {
        pValue = 0;
        HandleConvertException(pVarName, e);
        return false;
    }
}

bool TXMLOptionsReaderWriter::ReadString(const QString& pVarName, QString& pValue)
{
    return D::ReadString(pVarName, Current(), fXMLDOMDocument, pValue);
}

void TXMLOptionsReaderWriter::ReadStrings(QStringList& pStrings)
{
    D::ReadStrings(pStrings, Current(), fXMLDOMDocument);
}

void TXMLOptionsReaderWriter::WriteBool(const QString& pVarName, bool pValue)
{
    D::WriteBool(pVarName, Current(), fXMLDOMDocument, pValue);
}

void TXMLOptionsReaderWriter::WriteInteger(const QString& pVarName, int pValue)
{
    D::WriteInteger(pVarName, Current(), fXMLDOMDocument, pValue);
}

void TXMLOptionsReaderWriter::WriteInt64(const QString& pVarName, qint64 pValue)
{
    D::WriteInt64(pVarName, Current(), fXMLDOMDocument, pValue);
}

void TXMLOptionsReaderWriter::WriteFloat(const QString& pVarName, double pValue, bool pWriteToMetaData)
{
    if (pWriteToMetaData)
        D::WriteFloatAttribute(pVarName, Current(), pValue);
    else
        D::WriteFloat(pVarName, Current(), fXMLDOMDocument, pValue);
}

void TXMLOptionsReaderWriter::WriteString(const QString& pVarName, const QString& pValue)
{
    // The replacement by "?" cannot be undone, so a text containing such characters reads back
    // changed.
    D::WriteString(pVarName, Current(), fXMLDOMDocument, ReplaceNonCharacters(pValue, QStringLiteral("?")),
                   fUseCDATA);
}

// Works on the current section, so the caller must have entered the list's own section; everything
// else in it is erased. A list of 1000 entries becomes "String0" to "String999", while 1001
// entries become one "DelimitedText" value separated by semicolons.
void TXMLOptionsReaderWriter::WriteStrings(const QStringList& pStrings, const QString& pClassName)
{
    WriteObjectType(pClassName);
    EraseCurrentSection();
    if (pStrings.size() <= MaxStringListEntries) {
        for (int i = 0; i < pStrings.size(); ++i)
            WriteString("String" + QString::number(i), pStrings.at(i));
    } else {
        WriteString(QStringLiteral("DelimitedText"), TStringList::MakeDelimitedText(pStrings, u';', u'"'));
    }
}

// ---- saving ----

void TXMLOptionsReaderWriter::RotateBackupFiles()
{
    // With three backups, bak3 is removed, bak2 becomes bak3, bak1 becomes bak2, and the file is
    // copied to bak1. The loop runs from the highest index down because QFile::rename and
    // QFile::copy do not overwrite an existing target. Copying leaves the original in place until
    // the new content replaces it.
    if (!QFileInfo::exists(fXMLFileName))
        return;
    QFile::remove(BackupName(fXMLFileName, fNumberOfBackupFiles));
    for (int i = fNumberOfBackupFiles - 1; i >= 1; --i)
        if (QFileInfo::exists(BackupName(fXMLFileName, i)))
            QFile::rename(BackupName(fXMLFileName, i), BackupName(fXMLFileName, i + 1));
    QFile::copy(fXMLFileName, BackupName(fXMLFileName, 1));
}

// Either throws or returns false, so callers can return its result directly. The reason is
// appended without a separator, which is why the save messages start with a space.
bool TXMLOptionsReaderWriter::SaveFailed(const QString& pReason)
{
    const QString text = Format("An error occurred while saving file \"%s\".", {fXMLFileName}) + pReason;
    if (fRaiseFileWriteError)
        throw EOSError(text, WinError::CANTWRITE);
    TCommonMessageManager::WriteWarning(text);
    return false;
}

bool TXMLOptionsReaderWriter::EnsureWriteSettings(bool pBackUpIfNeeded)
{
    // A document without a root element is not well-formed XML, so an empty one gets its root
    // before it is written.
    if (fXMLDOMDocument.documentElement().isNull())
        Root();
    const QByteArray bytes = TXMLUtils::DocumentToBytes(fXMLDOMDocument, fXMLIndent);
    // Ends the lock taken by LoadFile; saving does not take it again, only another load does.
    ReleaseExclusiveStream();
    // Without a file name the settings live in memory only, and there is nothing to save.
    if (fXMLFileName.isEmpty())
        return true;
    // Checked before the rotation, so a refused save does not push out older backups. If the
    // unreadable file has disappeared since, saving goes ahead.
    if (fUnreadableFile && QFileInfo::exists(fXMLFileName))
        return SaveFailed(
            QStringLiteral(" The file could not be read when it was loaded and is left unchanged."));
    // Must come before the damaged file is renamed, since the rotation needs the file under its
    // own name.
    if (pBackUpIfNeeded && fNumberOfBackupFiles > 0)
        RotateBackupFiles();
    if (fDamagedFile && QFileInfo::exists(fXMLFileName)) {
        const QString aside = UniqueDamagedName(fXMLFileName);
        // If the rename fails, the save stops here and the damaged file stays where it is.
        if (!QFile::rename(fXMLFileName, aside))
            return SaveFailed(" The damaged file could not be kept as \"" + aside + "\".");
        TCommonMessageManager::WriteWarning(Format("The damaged file \"%s\" was kept as \"%s\" (%s).",
                                                   {fXMLFileName, aside, fLastXMLParseError}));
    }
    // Cleared as soon as the damaged file is out of the way, so a later save does not move a good
    // file aside.
    fDamagedFile = false;
    QString error;
    if (!TXMLUtils::SaveFileAtomically(fXMLFileName, bytes, &error))
        return SaveFailed(" " + error);
    // The file now holds this document, so later saves may replace it.
    fUnreadableFile = false;
    return true;
}
