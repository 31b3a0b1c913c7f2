#pragma once

#include "DateUtils.h"
#include "Exceptions.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IOptionsReaderWriter;

// An operation that the object's state does not allow.
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

// Called when a stored value cannot be converted to the type read.
using TConvertExceptionEvent = std::function<void(IOptionsReaderWriter* pSender, const QString& pPropertyName,
                                                  const Exception& pException)>;

// A cursor over a tree of named sections, each holding named typed values.
// Every persistent setting is read and written through it; callers that
// enter a section leave it again.
class IOptionsReaderWriter {
public:
    virtual ~IOptionsReaderWriter() = default;

    virtual bool GetClearCollectionsOnReading() const = 0;
    virtual void SetClearCollectionsOnReading(bool pValue) = 0;
    // The file lies on another computer.
    virtual bool GetRemoteConnected() const = 0;
    // The last float read under the name "AppVersion".
    virtual double GetLastReadAppVersion() const = 0;
    virtual TConvertExceptionEvent GetOnConvertException() const = 0;
    virtual void SetOnConvertException(const TConvertExceptionEvent& pEvent) = 0;

    // Saves. True when the file was written; a failure raises when the
    // reader/writer is set to raise write errors, else it is logged and
    // answered with false.
    virtual bool EnsureWriteSettings(bool pBackUpIfNeeded) = 0;
    virtual bool MoveToChildSection(const QString& pSectionName, bool pCreateIfNotExists) = 0;
    virtual void MoveToParentSection() = 0;
    virtual void MoveToFirstLevelSection() = 0;
    virtual bool SectionExists(const QString& pSectionName) = 0;
    virtual void EraseCurrentSection() = 0;
    virtual void DeleteOption(const QString& pVarName) = 0;

    // Reads answer whether the value was found and converted.
    virtual bool ReadBool(const QString& pVarName, bool& pValue) = 0;
    virtual bool ReadInteger(const QString& pVarName, int& pValue) = 0;
    virtual bool ReadInt64(const QString& pVarName, qint64& pValue) = 0;
    virtual bool ReadFloat(const QString& pVarName, double& pValue, bool pReadFromMetaData = false) = 0;
    virtual bool ReadString(const QString& pVarName, QString& pValue) = 0;
    virtual void ReadStrings(QStringList& pStrings) = 0;

    virtual void WriteBool(const QString& pVarName, bool pValue) = 0;
    virtual void WriteInteger(const QString& pVarName, int pValue) = 0;
    virtual void WriteInt64(const QString& pVarName, qint64 pValue) = 0;
    virtual void WriteFloat(const QString& pVarName, double pValue, bool pWriteToMetaData = false) = 0;
    virtual void WriteString(const QString& pVarName, const QString& pValue) = 0;
    // Rewrites the current section with the list; pClassName goes into "Type".
    virtual void WriteStrings(const QStringList& pStrings,
                              const QString& pClassName = QStringLiteral("TStringList")) = 0;
    virtual void WriteObjectType(const QString& pType) = 0;
    // The section's "Type", or "noClassname".
    virtual QString ReadObjectType() = 0;
};

// Enters a section path part by part and leaves exactly the parts it
// entered, also when an exception passes.
class TSectionGuard {
public:
    TSectionGuard(IOptionsReaderWriter& rw, const QString& path, bool create) : fRW(rw)
    {
        if (path.isEmpty())
            return;
        for (const QString& part : path.split(u'\\')) {
            if (!fRW.MoveToChildSection(part, create)) {
                fOk = false;
                return;
            }
            ++fDepth;
        }
    }
    ~TSectionGuard()
    {
        for (int i = 0; i < fDepth; ++i)
            fRW.MoveToParentSection();
    }
    bool Ok() const { return fOk; }

private:
    IOptionsReaderWriter& fRW;
    int fDepth = 0;
    bool fOk = true;
};
using IOptionsReaderWriterPtr = std::shared_ptr<IOptionsReaderWriter>;

// Lists of more entries than this are stored as one delimited text.
constexpr int MaxStringListEntries = 1000;

// The reader/writer over an XML file held as a DOM document in memory: a
// section is an element, a value a child element holding the value's text,
// metadata values attributes of the section's element. Nothing reaches the
// disk before EnsureWriteSettings, which replaces the file atomically.
//
// A file that does not parse leaves an empty document (the reason in
// LastXMLParseError); the next save keeps the damaged file under a new name
// (".damaged", ".damaged2", ...) before it writes. A file that exists but
// cannot be read (or, with exclusive use, is held by another process) is
// never overwritten: saving reports the failure.
class TXMLOptionsReaderWriter : public IOptionsReaderWriter {
public:
    TXMLOptionsReaderWriter(const QString& pXMLFileName, const QString& pRootTagName, bool pExclusiveUsage,
                            bool pRaiseFileReadWriteError, int pNumberOfBackupFiles, bool pXMLIndent);
    ~TXMLOptionsReaderWriter() override;
    TXMLOptionsReaderWriter(const TXMLOptionsReaderWriter&) = delete;
    TXMLOptionsReaderWriter& operator=(const TXMLOptionsReaderWriter&) = delete;

    // Replaces the document by the text; its root becomes the first level.
    // Raises EConvertError when the text is no well-formed XML.
    void Assign(const QString& pXMLString);
    // The XML text of the root's first child element.
    QString GetXMLString(bool pLineBreak) const;
    // Works on the caller's document from then on (documents are shared, so
    // every write lands in it): sections and values go below pCurrent, which
    // stands for the first level.
    void AttachTo(const QDomDocument& pDocument, const QDomElement& pCurrent);

    const QString& XMLFileName() const { return fXMLFileName; }
    void SetXMLFileName(const QString& pValue);
    const QString& RootTagName() const { return fRootTagName; }
    // Raises EInvalidOperation ("The property "RootTagName" may not be empty.")
    void SetRootTagName(const QString& pValue);
    bool XMLIndent() const { return fXMLIndent; }
    void SetXMLIndent(bool pValue);
    bool UseCDATA() const { return fUseCDATA; }
    void SetUseCDATA(bool pValue);
    const QString& LastXMLParseError() const { return fLastXMLParseError; }
    int NumberOfBackupFiles() const { return fNumberOfBackupFiles; }
    void SetNumberOfBackupFiles(int pValue) { fNumberOfBackupFiles = pValue; }
    const QDomDocument& Document() const { return fXMLDOMDocument; }

    bool GetClearCollectionsOnReading() const override { return fClearCollectionsOnReading; }
    void SetClearCollectionsOnReading(bool pValue) override { fClearCollectionsOnReading = pValue; }
    bool GetRemoteConnected() const override;
    double GetLastReadAppVersion() const override { return fLastReadAppVersion; }
    TConvertExceptionEvent GetOnConvertException() const override { return fOnConvertException; }
    void SetOnConvertException(const TConvertExceptionEvent& pEvent) override
    {
        fOnConvertException = pEvent;
    }

    bool EnsureWriteSettings(bool pBackUpIfNeeded) override;
    bool MoveToChildSection(const QString& pSectionName, bool pCreateIfNotExists) override;
    void MoveToParentSection() override;
    void MoveToFirstLevelSection() override;
    bool SectionExists(const QString& pSectionName) override;
    void EraseCurrentSection() override;
    void DeleteOption(const QString& pVarName) override;

    bool ReadBool(const QString& pVarName, bool& pValue) override;
    bool ReadInteger(const QString& pVarName, int& pValue) override;
    bool ReadInt64(const QString& pVarName, qint64& pValue) override;
    bool ReadFloat(const QString& pVarName, double& pValue, bool pReadFromMetaData = false) override;
    bool ReadString(const QString& pVarName, QString& pValue) override;
    void ReadStrings(QStringList& pStrings) override;

    void WriteBool(const QString& pVarName, bool pValue) override;
    void WriteInteger(const QString& pVarName, int pValue) override;
    void WriteInt64(const QString& pVarName, qint64 pValue) override;
    void WriteFloat(const QString& pVarName, double pValue, bool pWriteToMetaData = false) override;
    void WriteString(const QString& pVarName, const QString& pValue) override;
    void WriteStrings(const QStringList& pStrings,
                      const QString& pClassName = QStringLiteral("TStringList")) override;
    void WriteObjectType(const QString& pType) override;
    QString ReadObjectType() override;

    // The default conversion-error handler: an error line naming the file
    // and the value.
    static void DefaultConvertExceptionHandler(IOptionsReaderWriter* pSender, const QString& pPropertyName,
                                               const Exception& pException);

private:
    void Initialize();
    void LoadFile();
    void ReleaseExclusiveStream();
    QDomElement Root();
    QDomElement Current();
    void HandleConvertException(const QString& pName, const Exception& pException);
    void RotateBackupFiles();
    bool SaveFailed(const QString& pReason);

    bool fClearCollectionsOnReading = false;
    QString fXMLFileName;
    QDomDocument fXMLDOMDocument;
    QDomElement fXMLRootNode;
    QDomElement fCurrentXMLNode;
    TKovFileTime fXMLFileLastChange;
    QString fLastXMLParseError;
    QString fRootTagName;
    bool fXMLIndent = true;
    int fNumberOfBackupFiles = 0;
    TConvertExceptionEvent fOnConvertException;
    bool fUseCDATA = false;
    bool fExclusiveUsage = false;
    int fXMLStream = -1; // the descriptor holding the exclusive lock
    bool fRaiseFileWriteError = false;
    double fLastReadAppVersion = 0;
    // The file exists but could not be read: saving must not replace it.
    bool fUnreadableFile = false;
    // The file did not parse: saving first keeps it under another name.
    bool fDamagedFile = false;
};
using TXMLOptionsReaderWriterPtr = std::shared_ptr<TXMLOptionsReaderWriter>;
