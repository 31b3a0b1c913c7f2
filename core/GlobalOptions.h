#pragma once

#include "KovTypes.h"
#include "MessageHandler.h"
#include "OptionsReaderWriter.h"
#include "RegUtils.h"
#include "Serializer.h"
#include "Version.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

// Objects that can check their own settings.
class IValidate {
public:
    virtual ~IValidate() = default;
    virtual bool IsValid(QString& pErrorMessage) = 0;
};

// A property name that the class does not publish.
class EPropertyError : public Exception {
public:
    using Exception::Exception;
};

enum TSaveBeforeDestroy { sbdNever, sbdIntelligent };
enum TUpdateActionLevel { ualRepaint, ualQuick, ualFull, ualConfigChanged };

// The update check's record: the newest version it reported (major.minor
// and revision as one number, -1 while none), when it last ran by itself,
// and whether it runs by itself.
class TCheckForUpdateOptions : public QObject {
    Q_OBJECT
    Q_PROPERTY(double LatestOnlineVersion MEMBER fLatestOnlineVersion)
    Q_PROPERTY(double LastAutomaticCheckForUpdate MEMBER fLastAutomaticCheckForUpdate)
    Q_PROPERTY(bool CheckForUpdatesAutomatically MEMBER fCheckForUpdatesAutomatically)
public:
    Q_INVOKABLE explicit TCheckForUpdateOptions(QObject* pParent = nullptr) : QObject(pParent) {}
    void Reset();
    bool IsEmpty() const;

    double fLatestOnlineVersion = -1;
    TDateTime fLastAutomaticCheckForUpdate = 0;
    bool fCheckForUpdatesAutomatically = true;
};

// An object registered to be stored with the options; DefaultValue is its
// XML text at registration.
struct TRegisteredObjectValue {
    QString Identifier;
    QPointer<QObject> ObjectRef;
    QString DefaultValue;

    static TRegisteredObjectValue Create(const QString& pIdentifier, QObject* pObjectRef);
    void Assign(const QString& pIdentifier, QObject* pObjectRef);
    void ResetToDefaultValue() const;
};

// One property of an object registered to be stored with the options.
struct TRegisteredPropertyValue {
    QString Identifier;
    QPointer<QObject> ObjectRef;
    QString PropertyName;
    QVariant DefaultValue;

    // Raises EInvalidArgumentValue when the object does not publish the property.
    static TRegisteredPropertyValue Create(const QString& pIdentifier, QObject* pObjectRef,
                                           const QString& pPropertyName);
    void Assign(const QString& pIdentifier, QObject* pObjectRef, const QString& pPropertyName);
    void ResetToDefaultValue() const;
};

// Lists of registrations; identifiers are unique ignoring case, and adding
// a listed identifier replaces its entry.
template <typename TRecord> class TRegisteredList {
public:
    void Clear() { fList.clear(); }
    void Add(const TRecord& pRecord)
    {
        for (TRecord& r : fList)
            if (r.Identifier.compare(pRecord.Identifier, Qt::CaseInsensitive) == 0) {
                r = pRecord;
                return;
            }
        fList.append(pRecord);
    }
    void Assign(const TRegisteredList& pList)
    {
        Clear();
        for (const TRecord& r : pList.fList)
            Add(r);
    }
    void ResetToDefaultValues() const
    {
        for (const TRecord& r : fList)
            r.ResetToDefaultValue();
    }
    int Count() const { return int(fList.size()); }
    auto begin() const { return fList.cbegin(); }
    auto end() const { return fList.cend(); }

private:
    QList<TRecord> fList;
};
using TRegisteredObjectList = TRegisteredList<TRegisteredObjectValue>;
using TRegisteredPropertyList = TRegisteredList<TRegisteredPropertyValue>;

class TKovGlobalOptions;

// Runs the last steps of destruction that need the whole object (the save
// at exit) before the destructors.
struct TKovGlobalOptionsDeleter {
    void operator()(TKovGlobalOptions* pOptions) const;
};
template <typename T> using TKovGlobalOptionsPtr = std::unique_ptr<T, TKovGlobalOptionsDeleter>;

// The options store: the published properties of a descendant, registered
// objects and properties, single values, the update-check record and the
// do-not-ask-again answers, all kept in one XML file ("GlobalOptions.config").
//
// Create options objects with Create<T>(...): it runs InitDefaults and the
// read after construction, which need the complete object; and the pointer it
// returns saves at exit (the decision below) before the object is destroyed.
//
//   auto options = TKovGlobalOptions::Create<TMyOptions>(nullptr);
//   options->ReadOptions(false);
//   ... options->WriteOptions();
class TKovGlobalOptions : public QObject, public IValidate, public IKOVSerializable {
    Q_OBJECT
    Q_PROPERTY(int Tag MEMBER fTag)
public:
    TKovGlobalOptions(QObject* pOwner, TSaveBeforeDestroy pSaveOptionsBeforeDestroy, bool pDoSaveAsXML,
                      const QString& pFileName, int pNumberOfBackupFiles, bool pReadOptionsAfterCreation);
    // sbdIntelligent, XML on, "GlobalOptions.config", no backups, no reading.
    explicit TKovGlobalOptions(QObject* pOwner);
    ~TKovGlobalOptions() override;

    template <typename T, typename... A> static TKovGlobalOptionsPtr<T> Create(A&&... pArgs)
    {
        TKovGlobalOptionsPtr<T> p(new T(std::forward<A>(pArgs)...));
        p->AfterConstruction();
        return p;
    }
    // InitDefaults, then the read asked for at construction. Create calls it.
    void AfterConstruction();
    // The save at exit (by the save mode) and the release of the owned
    // objects; runs once. The deleter of Create's pointer calls it.
    void BeforeDestruction();

    // The first options object of the process, until it is destroyed.
    static TKovGlobalOptions* Instance();

    void BeginUpdate();
    void EndUpdate();

    // ---- whole file ----
    virtual void ReadOptions(bool pReadRegisteredObjects);
    // Writes everything and saves; false when the save failed (the store
    // then stays dirty). Raises instead when RaiseFileWriteError is set.
    virtual bool WriteOptions();
    // Writes when the program's situation allows it (see the switches);
    // true when written.
    bool WriteOptionsIfIntended();
    void ExportOptions(const QString& pFullPath);
    virtual void Reload();
    virtual void ResetToFactorySettings();

    bool SoftwareIsOutDated();
    static bool MainFormVisible();

    void WriteProperties(IOptionsReaderWriter& pWriter, const QString& pPrefix) override;
    void ReadProperties(IOptionsReaderWriter& pReader, const QString& pPrefix) override;

    // ---- registered settings ----
    void RegisterObject(QObject* pObject, const QString& pIdentifier);
    void RegisterProperty(QObject* pObject, const QString& pPropertyName,
                          const QString& pIdentifier = QString());
    void DiscardRegisteredObjects();
    const TRegisteredObjectList& RegisteredObjects() const { return fRegisteredObjects; }
    const TRegisteredPropertyList& RegisteredProperties() const { return fRegisteredProperties; }

    // ---- single values at the current section ----
    bool ReadBool(const QString& pIdentifier, bool pDefault);
    int ReadInteger(const QString& pIdentifier, int pDefault);
    QString ReadString(const QString& pIdentifier, const QString& pDefault);
    void WriteBool(const QString& pIdentifier, bool pValue);
    void WriteInteger(const QString& pIdentifier, int pValue);
    void WriteString(const QString& pIdentifier, const QString& pValue);
    QPoint ReadPoint(const QString& pIdentifier, const QPoint& pDefault);
    void WritePoint(const QString& pIdentifier, const QPoint& pValue);
    // Stored as "Left", "Top", "Right" (left + width) and "Bottom" (top + height).
    QRect ReadRect(const QString& pIdentifier, const QRect& pDefault);
    void WriteRect(const QString& pIdentifier, const QRect& pValue);
    void ReadObject(QObject* pObject, const QString& pPrefix = QString(),
                    const QString& pObjectName = QString());
    void WriteObject(QObject* pObject, const QString& pPrefix = QString(),
                     const QString& pObjectName = QString());

    // ---- objects and XML ----
    // Raises EOSError when the file cannot be written.
    static void WriteObjectToXML(QObject* pObject, const QString& pFullPath);
    static bool ReadObjectFromXML(QObject* pObject, const QString& pFullPath);
    static QString WriteObjectToXMLString(QObject* pObject);
    // False when the text is no XML.
    static bool ReadObjectFromXMLString(QObject* pObject, const QString& pXMLString);
    static const QMetaObject* FindPersitentClass(const QString& pCallName);

    // ---- other ----
    bool IsValid(QString& pErrorMessage) override;
    void Assign(const TKovGlobalOptions& pValue);
    // The value of a published property; enumerations and sets as text.
    // Raises EPropertyError for an unknown name.
    QVariant GetProperty(const QString& pName) const;
    // Sets a published property, converting the value to the property's
    // type. Raises EPropertyError for an unknown name, EConvertError when the
    // value does not convert and ERangeError when it does not fit.
    void SetProperty(const QString& pName, const QVariant& pValue);
    // As SetProperty; "Object\Property" reaches a property of a published
    // object property. Texts become dates, times or integers first unless the
    // target property is a text.
    void SetValue(const QString& pPath, const QVariant& pValue);

    // ---- properties ----
    IOptionsReaderWriter& OptionsReaderWriter();
    bool ClearCollectionsOnReading() const { return fClearCollectionsOnReading; }
    void SetClearCollectionsOnReading(bool pValue);
    TSaveBeforeDestroy SaveOptionsBeforeDestroy() const { return fSaveOptionsBeforeDestroy; }
    void SetSaveOptionsBeforeDestroy(TSaveBeforeDestroy pValue) { fSaveOptionsBeforeDestroy = pValue; }
    bool XMLIsDirty() const { return fXMLIsDirty; }
    HKEY RegRootKey() const { return fRegRootKey; }
    void SetRegRootKey(HKEY pValue);
    const QString& RegPath() const { return fRegPath; }
    void SetRegPath(const QString& pValue);
    const QString& RemoteHost() const { return fRemoteHost; }
    void SetRemoteHost(const QString& pValue);
    const QString& XMLFileName() const { return fXMLFileName; }
    void SetXMLFileName(const QString& pValue);
    bool XMLIndent() const { return fXMLIndent; }
    void SetXMLIndent(bool pValue);
    int NumberOfBackupFiles() const { return fNumberOfBackupFiles; }
    void SetNumberOfBackupFiles(int pValue);
    bool SettingsReseted() const { return fSettingsReseted; }
    bool ExclusiveUsage() const { return fExclusiveUsage; }
    void SetExclusiveUsage(bool pValue);
    bool RaiseFileWriteError() const { return fRaiseFileWriteError; }
    void SetRaiseFileWriteError(bool pValue);
    const TVersion& CurrentVersion() const { return fCurrentVersion; }
    const TVersion& LastReadVersion() const { return fLastReadVersion; }
    const TVersion& LastReadAppVersion() const { return fLastReadAppVersion; }
    const TVersion& CurrentAppVersion();
    TDateTime LastReadTime() const { return fLastReadTime; }
    void SetOnConvertException(const TConvertExceptionEvent& pEvent);
    std::function<void(QObject* pSender)> OnChange;
    TCheckForUpdateOptions* CheckForUpdateOptions() const { return fCheckForUpdateOptions; }
    TMessageLevel MessageLevel() const { return fMessageLevel; }
    void SetMessageLevel(TMessageLevel pValue) { fMessageLevel = pValue; }
    TSerializableStringIntDictionary* DoNotAskAgainList() const { return fDoNotAskAgainList; }
    bool NOGUI() const { return fNOGUI; }
    virtual void SetNOGUI(bool pValue);
    bool SaveAsXML() const { return !fXMLFileName.isEmpty(); }
    bool RemoteConnected();

    // ---- the program's situation (set by the programs, replaced by tests) ----
    // The command line the switches are looked up in (QCoreApplication's
    // arguments by default, the program itself first).
    static std::function<QStringList()> CommandLineArguments;
    // The folder of the executable, where an options file takes precedence.
    static std::function<QString()> ExecutableFolder;
    // The per-user folder of the product's settings ($XDG_CONFIG_HOME/Kov
    // Software/<application name>).
    static QString GetAppDataPath();
    // A switch given with "/" or "-", ignoring case.
    static bool FindCmdLineSwitch(const QString& pSwitch);
    // Whether the application shows its main form (false once NOGUI is set).
    static std::atomic<bool> ApplicationShowMainForm;
    // The scan service: no main form, no status-update action.
    static std::atomic<bool> ServiceMode;
    // The status-update action of the GUI, called on changes of the instance.
    static std::function<void(TUpdateActionLevel)> UpdateStatusAction;

protected:
    virtual void InitDefaults();
    virtual void FreeOptionObjects();
    virtual IOptionsReaderWriterPtr CreateOptionsReaderWriter();
    // The automated-start flag of the common options; false here.
    virtual bool IsAutomatedStart() const { return false; }
    void NotifyChange(TUpdateActionLevel pLevel);
    void DropOptionsReaderWriter() { fOptionsReaderWriter.reset(); }
    void SetDirty() { fXMLIsDirty = true; }

    TCheckForUpdateOptions* fCheckForUpdateOptions = nullptr;
    TMessageLevel fMessageLevel = mlSilent;
    TSerializableStringIntDictionary* fDoNotAskAgainList = nullptr;

private:
    static QString ObjectIdentifier(const QObject* pObject);
    static void WriteObjectTo(IOptionsReaderWriter& pWriter, QObject* pObject, const QString& pPrefix,
                              const QString& pObjectName);
    static void ReadObjectFrom(IOptionsReaderWriter& pReader, QObject* pObject, const QString& pPrefix,
                               const QString& pObjectName);
    void ReadRegistered(IOptionsReaderWriter& pReader);
    static void SetPropertyOf(QObject* pObject, const QMetaProperty& pProperty, const QVariant& pValue);

    IOptionsReaderWriterPtr fOptionsReaderWriter;
    bool fClearCollectionsOnReading = false;
    bool fReadOptionsAfterCreate = false;
    TSaveBeforeDestroy fSaveOptionsBeforeDestroy = sbdIntelligent;
    bool fXMLIsDirty = false;
    std::atomic<int> fUpdateCount{0};
    HKEY fRegRootKey = HKEY_CURRENT_USER;
    QString fRegPath;
    QString fRemoteHost;
    QString fXMLFileName;
    bool fXMLIndent = true;
    int fNumberOfBackupFiles = 0;
    TRegisteredObjectList fRegisteredObjects;
    TRegisteredPropertyList fRegisteredProperties;
    bool fSettingsReseted = false;
    bool fExclusiveUsage = false;
    bool fRaiseFileWriteError = false;
    TVersion fCurrentVersion = TVersion(2, 0, 0, 0);
    TVersion fLastReadVersion;
    TVersion fLastReadAppVersion;
    TVersion fCurrentAppVersion;
    bool fCurrentAppVersionKnown = false;
    TDateTime fLastReadTime = 0;
    TConvertExceptionEvent fOnConvertException;
    bool fNOGUI = false;
    int fTag = 0;
    bool fBeforeDestructionDone = false;
};
