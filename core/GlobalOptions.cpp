/*
 * Holds a program's options and moves them between memory and a settings store reached through
 * IOptionsReaderWriter. The reader/writer is created on first use; most setters that affect it
 * drop it, so the next access builds one from the current fields. ReadOptions and WriteOptions
 * carry the version numbers, the published properties and the registered objects and properties,
 * whose defaults are captured at registration for a later factory reset. Changes are bracketed by
 * BeginUpdate and EndUpdate, so a bulk operation ends in one notification. AfterConstruction has
 * to run before use and BeforeDestruction before the object is gone, since they create, save and
 * free the option objects.
 */
#include "GlobalOptions.h"

#include "AppPaths.h"
#include "ClassRegistry.h"
#include "CommonMessageManager.h"
#include "DateTime.h"
#include "FormatSettings.h"
#include "RTTIUtils.h"
#include "StringUtils.h"
#include "SystemUtils.h"
#include "XMLUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaEnum>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// QCoreApplication::arguments() needs a living application object, so without one the list is
// empty and no switch is found.
std::function<QStringList()> TKovGlobalOptions::CommandLineArguments = [] {
    return QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
};
std::function<QString()> TKovGlobalOptions::ExecutableFolder = [] { return TSystem::GetExecutableDir(); };
// SetNOGUI turns this off; MainFormVisible and WriteOptionsIfIntended both read it, so a hidden
// main form can also suppress saving.
std::atomic<bool> TKovGlobalOptions::ApplicationShowMainForm{true};
std::atomic<bool> TKovGlobalOptions::ServiceMode{false};
// Empty until a program assigns it; NotifyChange tests for that before calling.
std::function<void(TUpdateActionLevel)> TKovGlobalOptions::UpdateStatusAction;

namespace {

// The slot Instance() returns. It is changed only by compare-and-exchange, so an instance can
// neither displace one that already holds the slot nor clear the slot on behalf of another.
std::atomic<TKovGlobalOptions*> gInstance{nullptr};

const QString RegisteredObjectsSection = QStringLiteral("RegisteredObjects");

// Reading, writing and deleting a registered object all map its identifier through here, so that
// an empty one leads to the same section each time.
QString Identifier(const QString& id)
{
    return id.isEmpty() ? RegisteredObjectsSection : id;
}

} // namespace

// ---- TCheckForUpdateOptions ----

void TCheckForUpdateOptions::Reset()
{
    // These three values are the ones IsEmpty compares against. If a default changes here, it must
    // change there too, or WriteOptions will misjudge when the section can be left out.
    fLatestOnlineVersion = -1;
    fLastAutomaticCheckForUpdate = 0;
    fCheckForUpdatesAutomatically = true;
}

// True only while all three fields hold their Reset values; one changed field is enough to have
// the section written.
bool TCheckForUpdateOptions::IsEmpty() const
{
    return fLatestOnlineVersion == -1 && fLastAutomaticCheckForUpdate == 0 && fCheckForUpdatesAutomatically;
}

// ---- registrations ----

TRegisteredObjectValue TRegisteredObjectValue::Create(const QString& pIdentifier, QObject* pObjectRef)
{
    TRegisteredObjectValue v;
    v.Assign(pIdentifier, pObjectRef);
    return v;
}

// The default is a snapshot of the object's state at this moment, kept as XML text. It must
// therefore be taken before stored settings are read into the object, otherwise a factory reset
// would restore the user's values.
void TRegisteredObjectValue::Assign(const QString& pIdentifier, QObject* pObjectRef)
{
    Identifier = pIdentifier;
    ObjectRef = pObjectRef;
    DefaultValue = TKovGlobalOptions::WriteObjectToXMLString(pObjectRef);
}

void TRegisteredObjectValue::ResetToDefaultValue() const
{
    // A null reference is skipped, so a reset can run over the whole list even when one entry has
    // no object.
    if (ObjectRef)
        TKovGlobalOptions::ReadObjectFromXMLString(ObjectRef, DefaultValue);
}

TRegisteredPropertyValue TRegisteredPropertyValue::Create(const QString& pIdentifier, QObject* pObjectRef,
                                                          const QString& pPropertyName)
{
    TRegisteredPropertyValue v;
    v.Assign(pIdentifier, pObjectRef, pPropertyName);
    return v;
}

void TRegisteredPropertyValue::Assign(const QString& pIdentifier, QObject* pObjectRef,
                                      const QString& pPropertyName)
{
    // A null object yields an invalid property and so ends in the same exception as an unknown
    // name.
    const QMetaProperty p =
        pObjectRef ? TRTTI::FindProperty(pObjectRef->metaObject(), pPropertyName) : QMetaProperty();
    // Throwing before the first field is assigned means a failed registration leaves nothing half
    // filled, and RegisterProperty never reaches its Add.
    if (!p.isValid())
        throw EInvalidArgumentValue(
            "Property " + pIdentifier +
            " not found. Please make sure that the property is published or inlcuded in "
            "RTTI information.");
    Identifier = pIdentifier;
    ObjectRef = pObjectRef;
    // The name is stored as the meta-object spells it, not as the caller passed it; later lookups
    // use this spelling.
    PropertyName = QString::fromLatin1(p.name());
    // The current value becomes the default, so this has to happen before RegisterProperty reads
    // the stored value.
    DefaultValue = p.read(pObjectRef);
}

void TRegisteredPropertyValue::ResetToDefaultValue() const
{
    if (!ObjectRef)
        return;
    const QMetaProperty p = TRTTI::FindProperty(ObjectRef->metaObject(), PropertyName);
    // A property that cannot be found or has no setter is passed over silently here, unlike in
    // Assign, which throws for an unknown one.
    if (p.isValid() && p.isWritable())
        p.write(ObjectRef, DefaultValue);
}

void TKovGlobalOptionsDeleter::operator()(TKovGlobalOptions* pOptions) const
{
    if (!pOptions)
        return;
    // Called while the object still has its full dynamic type. Inside the base destructor
    // metaObject() would already answer for the base class, and properties declared in a derived
    // class would be missing from the saved options.
    pOptions->BeforeDestruction();
    delete pOptions;
}

// ---- construction ----

TKovGlobalOptions::TKovGlobalOptions(QObject* pOwner, TSaveBeforeDestroy pSaveOptionsBeforeDestroy,
                                     bool pDoSaveAsXML, const QString& pFileName, int pNumberOfBackupFiles,
                                     bool pReadOptionsAfterCreation)
    : QObject(pOwner), fReadOptionsAfterCreate(pReadOptionsAfterCreation),
      fSaveOptionsBeforeDestroy(pSaveOptionsBeforeDestroy), fNumberOfBackupFiles(pNumberOfBackupFiles)
{
    // Without XML storage the file name stays empty and pFileName is ignored.
    if (pDoSaveAsXML)
        SetXMLFileName(pFileName);
    // compare_exchange_strong needs a variable for the expected value, because it overwrites it
    // with the value found when the exchange fails. Only the first living instance gets the slot;
    // a temporary store created later leaves it alone.
    TKovGlobalOptions* none = nullptr;
    gInstance.compare_exchange_strong(none, this);
    fRegPath = "Software\\Kov Software\\" + QCoreApplication::applicationName();
    // The object name is handed to the reader/writer in CreateOptionsReaderWriter, so it must be
    // set before the first access to the store.
    setObjectName(QStringLiteral("GlobalOptions"));
}

TKovGlobalOptions::TKovGlobalOptions(QObject* pOwner)
    : TKovGlobalOptions(pOwner, sbdIntelligent, true, QStringLiteral("GlobalOptions.config"), 0, false)
{
}

TKovGlobalOptions::~TKovGlobalOptions()
{
    // Covers instances destroyed without the deleter. After the deleter has run, the done flag
    // makes this call return at once.
    BeforeDestruction();
    // Clears the slot only if it still points to this instance, so destroying a temporary store
    // does not unregister the program's main options.
    TKovGlobalOptions* self = this;
    gInstance.compare_exchange_strong(self, nullptr);
}

void TKovGlobalOptions::AfterConstruction()
{
    // Defaults come first so that stored values can replace them; in the opposite order
    // InitDefaults would wipe out what was just read.
    InitDefaults();
    if (fReadOptionsAfterCreate)
        ReadOptions(false);
}

// Saves according to fSaveOptionsBeforeDestroy and then frees the option objects. It does its work
// once, however often it is called.
void TKovGlobalOptions::BeforeDestruction()
{
    if (fBeforeDestructionDone)
        return;
    // Set before saving, so a save that fails is not tried again when the destructor calls this
    // method a second time.
    fBeforeDestructionDone = true;
    try {
        if (fSaveOptionsBeforeDestroy == sbdIntelligent)
            WriteOptionsIfIntended();
        else if (fXMLIsDirty && SaveAsXML())
            OptionsReaderWriter().EnsureWriteSettings(true);
    } catch (const std::exception& e) {
        // The error is reported rather than passed on, because an exception leaving a destructor
        // would terminate the program.
        TCommonMessageManager::WriteError("The options could not be saved.", &e);
    }
    // Must follow the save, which still reads the update options, and stands outside the try block
    // so that it also runs after a failed save.
    FreeOptionObjects();
}

TKovGlobalOptions* TKovGlobalOptions::Instance()
{
    return gInstance.load();
}

// Objects that already exist are reused: the update options are reset, but the do-not-ask-again
// list is left as it is. ResetToFactorySettings therefore frees both first to obtain an empty
// list.
void TKovGlobalOptions::InitDefaults()
{
    if (!fCheckForUpdateOptions)
        fCheckForUpdateOptions = new TCheckForUpdateOptions(this);
    fCheckForUpdateOptions->Reset();
    if (!fDoNotAskAgainList)
        fDoNotAskAgainList = new TSerializableStringIntDictionary(this);
    fMessageLevel = mlSilent;
    SetNOGUI(FindCmdLineSwitch(QStringLiteral("NOGUI")));
}

void TKovGlobalOptions::FreeOptionObjects()
{
    delete fCheckForUpdateOptions;
    // The pointers are set to null because other methods test them, and because InitDefaults
    // creates new objects only for null pointers.
    fCheckForUpdateOptions = nullptr;
    delete fDoNotAskAgainList;
    fDoNotAskAgainList = nullptr;
}

// The file name, object name, locking, error, backup and indent settings enter through the
// constructor. This is why their setters drop an existing reader/writer instead of adjusting it.
IOptionsReaderWriterPtr TKovGlobalOptions::CreateOptionsReaderWriter()
{
    auto rw = std::make_shared<TXMLOptionsReaderWriter>(
        fXMLFileName, objectName(), fExclusiveUsage, fRaiseFileWriteError, fNumberOfBackupFiles, fXMLIndent);
    if (fOnConvertException)
        rw->SetOnConvertException(fOnConvertException);
    rw->SetClearCollectionsOnReading(fClearCollectionsOnReading);
    return rw;
}

IOptionsReaderWriter& TKovGlobalOptions::OptionsReaderWriter()
{
    // Created on first access, so settings made before that cost nothing and are all taken into
    // account.
    if (!fOptionsReaderWriter)
        fOptionsReaderWriter = CreateOptionsReaderWriter();
    return *fOptionsReaderWriter;
}

// ---- settings that drop the reader/writer ----

void TKovGlobalOptions::SetClearCollectionsOnReading(bool pValue)
{
    fClearCollectionsOnReading = pValue;
    // This setting can be passed to a live reader/writer, so nothing needs to be dropped;
    // CreateOptionsReaderWriter applies the field to later ones.
    if (fOptionsReaderWriter)
        fOptionsReaderWriter->SetClearCollectionsOnReading(pValue);
}

void TKovGlobalOptions::SetRegRootKey(HKEY pValue)
{
    // An unchanged value keeps the current reader/writer. The setters below follow the same
    // pattern.
    if (pValue != fRegRootKey) {
        fRegRootKey = pValue;
        DropOptionsReaderWriter();
    }
}

void TKovGlobalOptions::SetRegPath(const QString& pValue)
{
    if (pValue != fRegPath) {
        fRegPath = pValue;
        DropOptionsReaderWriter();
    }
}

void TKovGlobalOptions::SetRemoteHost(const QString& pValue)
{
    if (pValue != fRemoteHost) {
        fRemoteHost = pValue;
        DropOptionsReaderWriter();
    }
}

void TKovGlobalOptions::SetXMLIndent(bool pValue)
{
    if (pValue != fXMLIndent) {
        fXMLIndent = pValue;
        DropOptionsReaderWriter();
    }
}

void TKovGlobalOptions::SetNumberOfBackupFiles(int pValue)
{
    if (pValue != fNumberOfBackupFiles) {
        fNumberOfBackupFiles = pValue;
        DropOptionsReaderWriter();
    }
}

void TKovGlobalOptions::SetExclusiveUsage(bool pValue)
{
    if (pValue != fExclusiveUsage) {
        fExclusiveUsage = pValue;
        DropOptionsReaderWriter();
    }
}

void TKovGlobalOptions::SetRaiseFileWriteError(bool pValue)
{
    if (pValue != fRaiseFileWriteError) {
        fRaiseFileWriteError = pValue;
        DropOptionsReaderWriter();
    }
}

void TKovGlobalOptions::SetOnConvertException(const TConvertExceptionEvent& pEvent)
{
    // There is no comparison with the previous handler, so each call drops the reader/writer, even
    // when the same handler is set again.
    fOnConvertException = pEvent;
    DropOptionsReaderWriter();
}

QString TKovGlobalOptions::GetAppDataPath()
{
    return AppPaths::UserConfigDir() + "/" + QCoreApplication::applicationName();
}

// A value that is empty or contains '/' is taken as it stands. A bare name such as
// "GlobalOptions.config" is resolved to the file beside the program if that exists, and otherwise
// to the application's folder under the user's configuration directory, whether or not the file is
// there yet.
void TKovGlobalOptions::SetXMLFileName(const QString& pValue)
{
    // Compares with the stored, already resolved name. Passing the same full path again, even in
    // different case, keeps the current reader/writer.
    if (!fXMLFileName.isEmpty() && pValue.compare(fXMLFileName, Qt::CaseInsensitive) == 0)
        return;
    if (pValue.isEmpty() || pValue.contains(u'/')) {
        fXMLFileName = pValue;
    } else {
        const QString besideProgram = QDir(ExecutableFolder()).filePath(pValue);
        fXMLFileName =
            QFileInfo(besideProgram).isFile() ? besideProgram : QDir(GetAppDataPath()).filePath(pValue);
    }
    DropOptionsReaderWriter();
}

const TVersion& TKovGlobalOptions::CurrentAppVersion()
{
    // The program version is determined once and then kept; the separate flag avoids having to
    // reserve a version value that means "not known yet".
    if (!fCurrentAppVersionKnown) {
        fCurrentAppVersion = TVersion::ProgramVersion();
        fCurrentAppVersionKnown = true;
    }
    return fCurrentAppVersion;
}

bool TKovGlobalOptions::RemoteConnected()
{
    return OptionsReaderWriter().GetRemoteConnected();
}

void TKovGlobalOptions::SetNOGUI(bool pValue)
{
    fNOGUI = pValue;
    // Works in one direction only: switching NOGUI off again does not bring
    // ApplicationShowMainForm back to true.
    if (pValue)
        ApplicationShowMainForm = false;
}

// ---- the program's situation ----

bool TKovGlobalOptions::FindCmdLineSwitch(const QString& pSwitch)
{
    const QStringList args = CommandLineArguments ? CommandLineArguments() : QStringList();
    // Starts at 1 because the first argument is the program itself.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if ((a.startsWith(u'/') || a.startsWith(u'-')) && a.mid(1).compare(pSwitch, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The first condition that applies decides, and the hook is asked only when nothing earlier has
// ruled the form out.
bool TKovGlobalOptions::MainFormVisible()
{
    if (ServiceMode)
        return false;
    if (FindCmdLineSwitch(QStringLiteral("NOGUI")) || FindCmdLineSwitch(QStringLiteral("EMBEDDING")))
        return false;
    // Without an application object the form counts as visible, and neither
    // ApplicationShowMainForm nor the hook is consulted. Service mode and the switches have
    // already been handled above.
    if (!QCoreApplication::instance())
        return true;
    if (!ApplicationShowMainForm)
        return false;
    return MainFormVisibleHook ? MainFormVisibleHook() : true;
}

bool TKovGlobalOptions::SoftwareIsOutDated()
{
    // Without update options there is nothing to compare, and the answer is false.
    return fCheckForUpdateOptions &&
           TVersion::FromDouble(fCheckForUpdateOptions->fLatestOnlineVersion).Greater(CurrentAppVersion());
}

// ---- change notification ----

void TKovGlobalOptions::BeginUpdate()
{
    // Calls may nest, and each one needs its EndUpdate. While the count is above zero,
    // NotifyChange does nothing.
    ++fUpdateCount;
}

void TKovGlobalOptions::EndUpdate()
{
    // Only the outermost call notifies. When ReadOptions calls ReadProperties, the count goes 1,
    // 2, 1, 0 and listeners hear of the change once, after everything has been read.
    if (--fUpdateCount == 0)
        NotifyChange(ualConfigChanged);
}

void TKovGlobalOptions::NotifyChange(TUpdateActionLevel pLevel)
{
    if (fUpdateCount > 0)
        return;
    // The status action is global to the program, so it runs only for the instance in the slot and
    // not in service mode. OnChange belongs to the single instance and is called in either case.
    if (!ServiceMode && Instance() == this && UpdateStatusAction)
        UpdateStatusAction(pLevel);
    if (OnChange)
        OnChange(this);
}

// ---- whole file ----

void TKovGlobalOptions::ReadProperties(IOptionsReaderWriter& pReader, const QString& pPrefix)
{
    BeginUpdate();
    try {
        TKOVSerializer::ReadObjectProperties(this, pReader, pPrefix);
    } catch (...) {
        // The count must come down on the error path too, otherwise this instance would never
        // notify again.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TKovGlobalOptions::WriteProperties(IOptionsReaderWriter& pWriter, const QString& pPrefix)
{
    TKOVSerializer::WriteObjectProperties(this, pWriter, pPrefix);
}

void TKovGlobalOptions::ReadRegistered(IOptionsReaderWriter& pReader)
{
    for (const TRegisteredObjectValue& r : fRegisteredObjects)
        if (r.ObjectRef)
            ReadObjectFrom(pReader, r.ObjectRef, Identifier(r.Identifier), QString());
    // Entries whose object is null or whose property can no longer be found are skipped, so one
    // stale registration does not stop the others from being read.
    for (const TRegisteredPropertyValue& r : fRegisteredProperties) {
        if (!r.ObjectRef)
            continue;
        const QMetaProperty p = TRTTI::FindProperty(r.ObjectRef->metaObject(), r.PropertyName);
        if (p.isValid())
            TKOVSerializer::ReadPropertyValue(r.ObjectRef, pReader, p, r.Identifier);
    }
}

void TKovGlobalOptions::ReadOptions(bool pReadRegisteredObjects)
{
    BeginUpdate();
    try {
        IOptionsReaderWriter& rw = OptionsReaderWriter();
        // The reader/writer is shared by all methods and keeps a current section, so a whole-file
        // operation first returns to the level where its own keys are.
        rw.MoveToFirstLevelSection();
        double value = 0;
        // A store without "Version" counts as being of the current version. A missing
        // "AppVersion", by contrast, leaves fLastReadAppVersion as it was. Both are settled before
        // the properties are read.
        fLastReadVersion = rw.ReadFloat(QStringLiteral("Version"), value, true) ? TVersion::FromDouble(value)
                                                                                : fCurrentVersion;
        if (rw.ReadFloat(QStringLiteral("AppVersion"), value, true))
            fLastReadAppVersion = TVersion::FromDouble(value);
        if (fCheckForUpdateOptions)
            TKOVSerializer::ReadObjectFromOptions(fCheckForUpdateOptions, rw,
                                                  QStringLiteral("CheckForUpdateOptions"));
        ReadProperties(rw, QString());
        if (pReadRegisteredObjects)
            ReadRegistered(rw);
        // Reached only when everything before it succeeded; after an exception the time of the
        // last good read stays.
        fLastReadTime = Now();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Collects the complete state in the reader/writer first and has it written at the end. The result
// is false when that final write reports failure.
bool TKovGlobalOptions::WriteOptions()
{
    IOptionsReaderWriter& rw = OptionsReaderWriter();
    rw.MoveToFirstLevelSection();
    rw.WriteFloat(QStringLiteral("Version"), fCurrentVersion.AsDoubleDetailed(), true);
    rw.WriteFloat(QStringLiteral("AppVersion"), CurrentAppVersion().AsDoubleDetailed(), true);
    if (fCheckForUpdateOptions && !fCheckForUpdateOptions->IsEmpty())
        TKOVSerializer::WriteObjectToOptions(fCheckForUpdateOptions, rw,
                                             QStringLiteral("CheckForUpdateOptions"));
    WriteProperties(rw, QString());
    // After ResetToFactorySettings the registered entries are left out, so the sections it deleted
    // are not put back by the next save.
    if (!fSettingsReseted) {
        for (const TRegisteredObjectValue& r : fRegisteredObjects)
            if (r.ObjectRef)
                WriteObjectTo(rw, r.ObjectRef, Identifier(r.Identifier), QString());
        for (const TRegisteredPropertyValue& r : fRegisteredProperties) {
            if (!r.ObjectRef)
                continue;
            const QMetaProperty p = TRTTI::FindProperty(r.ObjectRef->metaObject(), r.PropertyName);
            if (p.isValid())
                TKOVSerializer::WritePropertyValue(r.ObjectRef, rw, p, r.Identifier);
        }
    }
    // On failure the method leaves before fXMLIsDirty is cleared, so changes that were pending
    // still count as unsaved.
    if (!rw.EnsureWriteSettings(true))
        return false;
    fXMLIsDirty = false;
    return true;
}

// Decides from the command line and the way the program was started whether to save. False can
// mean that saving was not wanted or that it failed; the result does not tell the two apart.
bool TKovGlobalOptions::WriteOptionsIfIntended()
{
    // Tested first, so "SaveSettings" wins over the switches and conditions below: "/NOGUI
    // /SaveSettings" does save.
    if (FindCmdLineSwitch(QStringLiteral("SaveSettings")))
        return WriteOptions();
    if (FindCmdLineSwitch(QStringLiteral("NOGUI")) || FindCmdLineSwitch(QStringLiteral("INSTALL")) ||
        FindCmdLineSwitch(QStringLiteral("ForgetSettings")))
        return false;
    // A hidden main form prevents saving only outside service mode, since a service is expected to
    // have none.
    if (!ServiceMode && !ApplicationShowMainForm)
        return false;
    if (IsAutomatedStart())
        return false;
    return WriteOptions();
}

// Temporarily points this instance at another file, runs the normal WriteOptions and then puts the
// old state back, on success as well as on an exception.
void TKovGlobalOptions::ExportOptions(const QString& pFullPath)
{
    const QString own = fXMLFileName;
    // The shared pointer keeps the instance's own reader/writer alive during the export, together
    // with any values in it that are not yet on disk.
    IOptionsReaderWriterPtr ownRW = fOptionsReaderWriter;
    const bool raise = fRaiseFileWriteError;
    fXMLFileName = pFullPath;
    // Write errors are raised here so the caller learns of a failed export, as the method has no
    // return value. The flag must be set before the reset reader/writer is created anew, because
    // it is passed at construction.
    fRaiseFileWriteError = true;
    fOptionsReaderWriter.reset();
    try {
        WriteOptions();
    } catch (...) {
        fXMLFileName = own;
        fRaiseFileWriteError = raise;
        fOptionsReaderWriter = ownRW;
        throw;
    }
    fXMLFileName = own;
    fRaiseFileWriteError = raise;
    fOptionsReaderWriter = ownRW;
}

void TKovGlobalOptions::Reload()
{
    // Without this, ReadOptions would go on using the existing reader/writer. Registered objects
    // are not read again, because false is passed.
    DropOptionsReaderWriter();
    ReadOptions(false);
}

// Restores the defaults of this instance and of everything registered, and removes the registered
// entries from the store. Listeners are told once, at the end.
void TKovGlobalOptions::ResetToFactorySettings()
{
    BeginUpdate();
    try {
        // The update options and the do-not-ask-again list are deleted and created anew, so
        // pointers to them obtained earlier must not be used after a reset.
        FreeOptionObjects();
        InitDefaults();
        IOptionsReaderWriter& rw = OptionsReaderWriter();
        for (const TRegisteredObjectValue& r : fRegisteredObjects) {
            r.ResetToDefaultValue();
            // Returned to before each deletion, so that every identifier is looked up from the
            // same level.
            rw.MoveToFirstLevelSection();
            rw.DeleteOption(Identifier(r.Identifier));
        }
        for (const TRegisteredPropertyValue& r : fRegisteredProperties) {
            r.ResetToDefaultValue();
            rw.MoveToFirstLevelSection();
            rw.DeleteOption(r.Identifier);
        }
        fSettingsReseted = true;
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    if (SaveAsXML())
        DropOptionsReaderWriter();
}

// ---- registrations ----

void TKovGlobalOptions::RegisterObject(QObject* pObject, const QString& pIdentifier)
{
    if (!pObject)
        return;
    // Adding comes before reading: Create records the object's present state as its default, and
    // only then may stored values overwrite it.
    fRegisteredObjects.Add(TRegisteredObjectValue::Create(pIdentifier, pObject));
    ReadObjectFrom(OptionsReaderWriter(), pObject, Identifier(pIdentifier), QString());
}

void TKovGlobalOptions::RegisterProperty(QObject* pObject, const QString& pPropertyName,
                                         const QString& pIdentifier)
{
    if (!pObject)
        return;
    // With no identifier given, an object named "Grid" and its property "Width" yield
    // "Grid.Width". An unnamed object contributes its class name, so two unnamed objects of one
    // class need explicit identifiers to stay apart.
    const QString id = pIdentifier.isEmpty() ? ObjectIdentifier(pObject) + "." + pPropertyName : pIdentifier;
    const TRegisteredPropertyValue r = TRegisteredPropertyValue::Create(id, pObject, pPropertyName);
    fRegisteredProperties.Add(r);
    const QMetaProperty p = TRTTI::FindProperty(pObject->metaObject(), r.PropertyName);
    IOptionsReaderWriter& rw = OptionsReaderWriter();
    rw.MoveToFirstLevelSection();
    TKOVSerializer::ReadPropertyValue(pObject, rw, p, id);
}

void TKovGlobalOptions::DiscardRegisteredObjects()
{
    // Only the registrations go; the objects keep their current values, and nothing is saved or
    // reset.
    fRegisteredObjects.Clear();
    fRegisteredProperties.Clear();
}

// ---- single values ----

bool TKovGlobalOptions::ReadBool(const QString& pIdentifier, bool pDefault)
{
    // The default is returned when the reader/writer reports that it could not read a value.
    // ReadInteger and ReadString work the same way.
    bool v = false;
    return OptionsReaderWriter().ReadBool(pIdentifier, v) ? v : pDefault;
}

int TKovGlobalOptions::ReadInteger(const QString& pIdentifier, int pDefault)
{
    int v = 0;
    return OptionsReaderWriter().ReadInteger(pIdentifier, v) ? v : pDefault;
}

QString TKovGlobalOptions::ReadString(const QString& pIdentifier, const QString& pDefault)
{
    QString v;
    return OptionsReaderWriter().ReadString(pIdentifier, v) ? v : pDefault;
}

void TKovGlobalOptions::WriteBool(const QString& pIdentifier, bool pValue)
{
    // Changes the value in the reader/writer only. Marking the options dirty is what lets
    // BeforeDestruction write it out later if no full save has happened by then.
    OptionsReaderWriter().WriteBool(pIdentifier, pValue);
    SetDirty();
}

void TKovGlobalOptions::WriteInteger(const QString& pIdentifier, int pValue)
{
    OptionsReaderWriter().WriteInteger(pIdentifier, pValue);
    SetDirty();
}

void TKovGlobalOptions::WriteString(const QString& pIdentifier, const QString& pValue)
{
    OptionsReaderWriter().WriteString(pIdentifier, pValue);
    SetDirty();
}

QPoint TKovGlobalOptions::ReadPoint(const QString& pIdentifier, const QPoint& pDefault)
{
    IOptionsReaderWriter& rw = OptionsReaderWriter();
    // The identifier names a section that holds the coordinates. If it cannot be entered, the
    // default point is returned whole.
    TSectionGuard s(rw, pIdentifier, false);
    if (!s.Ok())
        return pDefault;
    int x = 0, y = 0;
    // Each coordinate falls back on its own: with only X stored as 5 and a default of (1, 2), the
    // result is (5, 2).
    return QPoint(rw.ReadInteger("X", x) ? x : pDefault.x(), rw.ReadInteger("Y", y) ? y : pDefault.y());
}

void TKovGlobalOptions::WritePoint(const QString& pIdentifier, const QPoint& pValue)
{
    IOptionsReaderWriter& rw = OptionsReaderWriter();
    TSectionGuard s(rw, pIdentifier, true);
    rw.WriteInteger("X", pValue.x());
    rw.WriteInteger("Y", pValue.y());
    SetDirty();
}

QRect TKovGlobalOptions::ReadRect(const QString& pIdentifier, const QRect& pDefault)
{
    IOptionsReaderWriter& rw = OptionsReaderWriter();
    TSectionGuard s(rw, pIdentifier, false);
    if (!s.Ok())
        return pDefault;
    int v = 0;
    const int left = rw.ReadInteger("Left", v) ? v : pDefault.left();
    const int top = rw.ReadInteger("Top", v) ? v : pDefault.top();
    // Right and Bottom are stored as the edge just past the rectangle, so the default is left plus
    // width, not QRect::right(), which is one less.
    const int right = rw.ReadInteger("Right", v) ? v : pDefault.left() + pDefault.width();
    const int bottom = rw.ReadInteger("Bottom", v) ? v : pDefault.top() + pDefault.height();
    // Building from a size undoes the exclusive edges: Left 10 and Right 110 give a width of 100,
    // and QRect::right() is then 109.
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

void TKovGlobalOptions::WriteRect(const QString& pIdentifier, const QRect& pValue)
{
    IOptionsReaderWriter& rw = OptionsReaderWriter();
    TSectionGuard s(rw, pIdentifier, true);
    rw.WriteInteger("Left", pValue.left());
    rw.WriteInteger("Top", pValue.top());
    // Must stay the counterpart of ReadRect. For left 10 and width 100 this writes 110; writing
    // pValue.right() would store 109 and the rectangle would shrink by one at every save and load.
    rw.WriteInteger("Right", pValue.left() + pValue.width());
    rw.WriteInteger("Bottom", pValue.top() + pValue.height());
    SetDirty();
}

// Dereferences pObject without a test, so callers check for null first.
QString TKovGlobalOptions::ObjectIdentifier(const QObject* pObject)
{
    return pObject->objectName().isEmpty() ? QString::fromLatin1(pObject->metaObject()->className())
                                           : pObject->objectName();
}

// Chooses the nesting. For an object named "Grid", an empty prefix writes to "Grid" and the prefix
// "Main" writes to "Main" itself. The prefix "Main" with object name "Grid" writes to "Grid"
// inside "Main", and a prefix equal to the object's own identifier also gives two levels, "Grid"
// inside "Grid".
void TKovGlobalOptions::WriteObjectTo(IOptionsReaderWriter& pWriter, QObject* pObject, const QString& pPrefix,
                                      const QString& pObjectName)
{
    if (!pObject)
        return;
    const QString id = ObjectIdentifier(pObject);
    if (!pObjectName.isEmpty() || pPrefix == id) {
        TSectionGuard enclosing(pWriter, pPrefix, true);
        TKOVSerializer::WriteObjectToOptions(pObject, pWriter, pObjectName.isEmpty() ? id : pObjectName);
    } else {
        TKOVSerializer::WriteObjectToOptions(pObject, pWriter, pPrefix.isEmpty() ? id : pPrefix);
    }
}

// Uses the same rules as WriteObjectTo; the two must be changed together, or objects will be
// looked for where they were not written.
void TKovGlobalOptions::ReadObjectFrom(IOptionsReaderWriter& pReader, QObject* pObject,
                                       const QString& pPrefix, const QString& pObjectName)
{
    if (!pObject)
        return;
    const QString id = ObjectIdentifier(pObject);
    if (!pObjectName.isEmpty() || pPrefix == id) {
        TSectionGuard enclosing(pReader, pPrefix, false);
        // If the enclosing section cannot be entered, the object keeps its current values.
        if (enclosing.Ok())
            TKOVSerializer::ReadObjectFromOptions(pObject, pReader, pObjectName.isEmpty() ? id : pObjectName);
    } else {
        TKOVSerializer::ReadObjectFromOptions(pObject, pReader, pPrefix.isEmpty() ? id : pPrefix);
    }
}

void TKovGlobalOptions::ReadObject(QObject* pObject, const QString& pPrefix, const QString& pObjectName)
{
    ReadObjectFrom(OptionsReaderWriter(), pObject, pPrefix, pObjectName);
}

void TKovGlobalOptions::WriteObject(QObject* pObject, const QString& pPrefix, const QString& pObjectName)
{
    // Returning here keeps the options from being marked dirty when nothing was written.
    if (!pObject)
        return;
    WriteObjectTo(OptionsReaderWriter(), pObject, pPrefix, pObjectName);
    SetDirty();
}

// ---- objects and XML ----

void TKovGlobalOptions::WriteObjectToXML(QObject* pObject, const QString& pFullPath)
{
    // A short-lived store of its own, with sbdNever so that its destruction does not save a full
    // set of options to the file.
    auto store = Create<TKovGlobalOptions>(nullptr, sbdNever, true, pFullPath, 0, false);
    store->SetRaiseFileWriteError(true);
    store->WriteObject(pObject);
    store->OptionsReaderWriter().EnsureWriteSettings(false);
    // The file has just been written, so clearing the flag keeps BeforeDestruction from flushing
    // it a second time.
    store->fXMLIsDirty = false;
}

// True says that the file was there and was read from, not that it held values for this object.
bool TKovGlobalOptions::ReadObjectFromXML(QObject* pObject, const QString& pFullPath)
{
    if (!QFileInfo(pFullPath).isFile())
        return false;
    auto store = Create<TKovGlobalOptions>(nullptr, sbdNever, true, pFullPath, 0, false);
    store->ReadObject(pObject);
    return true;
}

QString TKovGlobalOptions::WriteObjectToXMLString(QObject* pObject)
{
    if (!pObject)
        return QString();
    // An in-memory document with no file name. The root name must be the same as in
    // ReadObjectFromXMLString, which reads this text back when a registered object is reset.
    TXMLOptionsReaderWriter rw(QString(), QStringLiteral("GlobalOptions"), false, false, 0, true);
    WriteObjectTo(rw, pObject, QString(), QString());
    return QString::fromUtf8(TXMLUtils::DocumentToBytes(rw.Document(), true));
}

bool TKovGlobalOptions::ReadObjectFromXMLString(QObject* pObject, const QString& pXMLString)
{
    TXMLOptionsReaderWriter rw(QString(), QStringLiteral("GlobalOptions"), false, false, 0, true);
    try {
        // Text that cannot be taken over is reported as false, and the object is untouched because
        // reading into it starts only afterwards.
        rw.Assign(pXMLString);
    } catch (const EConvertError&) {
        return false;
    }
    ReadObjectFrom(rw, pObject, QString(), QString());
    return true;
}

const QMetaObject* TKovGlobalOptions::FindPersitentClass(const QString& pCallName)
{
    return TKovClassRegistry::FindClass(pCallName);
}

// ---- validation and copying ----

bool TKovGlobalOptions::IsValid(QString& pErrorMessage)
{
    pErrorMessage.clear();
    // Only QObject pointers that also implement IValidate can object; plain values, null pointers
    // and other classes count as valid.
    auto ask = [&](const QVariant& v) {
        if (!(v.metaType().flags() & QMetaType::PointerToQObject))
            return true;
        auto* validate = dynamic_cast<IValidate*>(v.value<QObject*>());
        return !validate || validate->IsValid(pErrorMessage);
    };
    for (const QMetaProperty& p : TRTTI::PublishedProperties(metaObject())) {
        if (!p.isReadable() || TRTTI::HasPropertyAttribute<TKOVDeprecatedAttribute>(this, p.name()))
            continue;
        if (!ask(p.read(this)))
            return false;
    }
    for (const TRegisteredObjectValue& r : fRegisteredObjects)
        if (auto* validate = dynamic_cast<IValidate*>(r.ObjectRef.data()))
            if (!validate->IsValid(pErrorMessage))
                return false;
    for (const TRegisteredPropertyValue& r : fRegisteredProperties) {
        if (!r.ObjectRef)
            continue;
        const QMetaProperty p = TRTTI::FindProperty(r.ObjectRef->metaObject(), r.PropertyName);
        if (p.isValid() && !ask(p.read(r.ObjectRef)))
            return false;
    }
    // A validator may leave text behind even though it returned true, so the message is emptied
    // before success is reported.
    pErrorMessage.clear();
    return true;
}

void TKovGlobalOptions::Assign(const TKovGlobalOptions& pValue)
{
    BeginUpdate();
    try {
        TKOVSerializer::AssignGenericProperties(this, &pValue, true);
        // Either list can be null, before InitDefaults or after FreeOptionObjects.
        if (fDoNotAskAgainList && pValue.fDoNotAskAgainList)
            fDoNotAskAgainList->AddRange(*pValue.fDoNotAskAgainList);
        fRegisteredObjects.Assign(pValue.fRegisteredObjects);
        fRegisteredProperties.Assign(pValue.fRegisteredProperties);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// ---- setting by name ----

QVariant TKovGlobalOptions::GetProperty(const QString& pName) const
{
    const QMetaProperty p = TRTTI::FindProperty(metaObject(), pName);
    if (!p.isValid())
        throw EPropertyError("Unknown property: \"" + pName + "\"");
    const QVariant v = p.read(this);
    // Has to be tested before isEnumType, which Qt also answers with true for flags. valueToKeys
    // joins the names of the set flags with '|'.
    if (p.isFlagType())
        return QString::fromLatin1(p.enumerator().valueToKeys(v.toInt()));
    if (p.isEnumType()) {
        const char* key = p.enumerator().valueToKey(v.toInt());
        // A value without a key is returned as its number in text form, since valueToKey gives
        // null for it.
        return key ? QString::fromLatin1(key) : QString::number(v.toInt());
    }
    return v;
}

namespace {

[[noreturn]] void ConvertFailed(const QVariant& value, const QString& name)
{
    throw EConvertError(QStringLiteral("Unable to convert \"%1\" to a valid value of for \"%2\".")
                            .arg(value.toString(), name));
}

[[noreturn]] void OutOfRange(const QVariant& value, const QString& name)
{
    throw ERangeError(QStringLiteral("The value \"%1\" is out of range.").arg(value.toString()) + "\r\n" +
                      QStringLiteral("Unable to convert \"%1\" to a valid value of for \"%2\".")
                          .arg(value.toString(), name));
}

bool IsTextValue(const QVariant& v)
{
    return v.metaType().id() == QMetaType::QString;
}

// Accepts whole numbers only. The text " 42 " gives 42 and the double 4.0 gives 4, while the text
// "4.0" and the double 4.5 are refused as not convertible.
qint64 ToInteger(const QVariant& value, const QString& name)
{
    if (IsTextValue(value)) {
        bool ok = false;
        const qint64 i = value.toString().trimmed().toLongLong(&ok);
        if (!ok)
            ConvertFailed(value, name);
        return i;
    }
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float) {
        const double d = value.toDouble();
        // NaN also ends here, because it is unequal to everything including its own truncation.
        if (d != std::trunc(d))
            ConvertFailed(value, name);
        // The largest qint64 is about 9.22e18. Staying just below it matters because casting a
        // double outside the range is undefined in C++. Infinity passes the test for whole numbers
        // and is caught here.
        if (d < -9.2e18 || d > 9.2e18)
            OutOfRange(value, name);
        return qint64(d);
    }
    bool ok = false;
    const qint64 i = value.toLongLong(&ok);
    if (!ok)
        ConvertFailed(value, name);
    return i;
}

double ToFloat(const QVariant& value, const QString& name)
{
    if (IsTextValue(value)) {
        const QString t = value.toString().trimmed();
        bool ok = false;
        // The user's decimal separator is tried first, with NaN as the mark of failure. After that
        // the text gets a second chance in the C locale, where the decimal separator is a point.
        double d = StrToFloatDefWithSeparator(t, FormatSettings().DecimalSeparator, qQNaN());
        if (!qIsNaN(d))
            return d;
        d = QLocale::c().toDouble(t, &ok);
        if (!ok)
            ConvertFailed(value, name);
        return d;
    }
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok)
        ConvertFailed(value, name);
    return d;
}

} // namespace

// Converts the value to the exact type of the property before writing and throws if that is
// impossible, so the property is not touched by a value that does not fit. It does not notify; its
// callers do that.
void TKovGlobalOptions::SetPropertyOf(QObject* pObject, const QMetaProperty& p, const QVariant& pValue)
{
    const QString name = QString::fromLatin1(p.name());
    if (!p.isWritable())
        throw EPropertyError("The property \"" + name + "\" cannot be set.");
    const QMetaType mt = p.metaType();
    QVariant target;
    if (p.isEnumType() || p.isFlagType()) {
        const QMetaEnum e = p.enumerator();
        qint64 value;
        // Text counts as names unless it starts with a digit or '-'. Thus "3" and "-1" are taken
        // as numbers, and empty text also goes to ToInteger, which refuses it.
        if (IsTextValue(pValue) && !pValue.toString().trimmed().isEmpty() &&
            !pValue.toString().trimmed()[0].isDigit() && pValue.toString().trimmed()[0] != u'-') {
            QString text = pValue.toString().trimmed();
            // Set notation is turned into the form Qt expects: "[a, b]" becomes "a, b", then "a|
            // b" and finally "a|b" for keysToValue.
            if (text.startsWith(u'[') && text.endsWith(u']'))
                text = text.mid(1, text.size() - 2);
            bool ok = false;
            value = p.isFlagType()
                        ? e.keysToValue(text.replace(u',', u'|').remove(u' ').toLatin1().constData(), &ok)
                        : e.keyToValue(text.toLatin1().constData(), &ok);
            if (!ok)
                OutOfRange(pValue, name);
        } else {
            value = ToInteger(pValue, name);
            // A plain enum must have a key for the number. Flags are exempt, because a combination
            // of several flags has no key of its own.
            if (p.isEnumType() && !p.isFlagType() && !e.valueToKey(int(value)))
                OutOfRange(pValue, name);
        }
        // Creates an empty value of the property's own enum type, whose bytes are then filled in.
        // The underlying type can be one to eight bytes wide, so the number is first narrowed to
        // that width; copying the first bytes of a qint64 would give the right result only on
        // little-endian machines.
        target = QVariant(mt, nullptr);
        const qint8 v8 = qint8(value);
        const qint16 v16 = qint16(value);
        const qint32 v32 = qint32(value);
        switch (mt.sizeOf()) {
        case 1:
            std::memcpy(target.data(), &v8, 1);
            break;
        case 2:
            std::memcpy(target.data(), &v16, 2);
            break;
        case 4:
            std::memcpy(target.data(), &v32, 4);
            break;
        case 8:
            std::memcpy(target.data(), &value, 8);
            break;
        default:
            ConvertFailed(pValue, name);
        }
    } else {
        switch (mt.id()) {
        case QMetaType::Bool:
            if (IsTextValue(pValue)) {
                try {
                    // The conversion error is replaced by one that names the property.
                    target = TKOVXMLDomElement::XMLStrToBool(pValue.toString());
                } catch (const EConvertError&) {
                    ConvertFailed(pValue, name);
                }
            } else {
                target = ToInteger(pValue, name) != 0;
            }
            break;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::SChar: {
            const qint64 i = ToInteger(pValue, name);
            // The limits are checked explicitly because narrowing would otherwise change the
            // number unnoticed. For a short, 40000 exceeds 32767 and is reported as out of range.
            const qint64 lo = mt.id() == QMetaType::Int     ? std::numeric_limits<int>::min()
                              : mt.id() == QMetaType::Short ? std::numeric_limits<short>::min()
                                                            : -128;
            const qint64 hi = mt.id() == QMetaType::Int     ? std::numeric_limits<int>::max()
                              : mt.id() == QMetaType::Short ? std::numeric_limits<short>::max()
                                                            : 127;
            if (i < lo || i > hi)
                OutOfRange(pValue, name);
            target = QVariant(int(i));
            // The checked number is turned into the property's exact type, for example from int to
            // short.
            target.convert(mt);
            break;
        }
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::UChar: {
            const qint64 i = ToInteger(pValue, name);
            const qint64 hi = mt.id() == QMetaType::UInt     ? std::numeric_limits<uint>::max()
                              : mt.id() == QMetaType::UShort ? 65535
                                                             : 255;
            // Negative numbers are rejected here; as unsigned values they would turn into large
            // positive ones.
            if (i < 0 || i > hi)
                OutOfRange(pValue, name);
            target = QVariant(uint(i));
            target.convert(mt);
            break;
        }
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            target = QVariant(ToInteger(pValue, name));
            target.convert(mt);
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            target = ToFloat(pValue, name);
            target.convert(mt);
            break;
        case QMetaType::QString:
            target = pValue.toString();
            break;
        case QMetaType::QChar: {
            const QString t = pValue.toString();
            // Exactly one UTF-16 unit is required, so empty text and characters outside the basic
            // plane are refused.
            if (t.size() != 1)
                ConvertFailed(pValue, name);
            target = QVariant::fromValue(t.at(0));
            break;
        }
        case QMetaType::QStringList:
            // Text is split at semicolons, with double quotes as the quote character; other values
            // must convert to a list by Qt's own rules.
            target = IsTextValue(pValue)
                         ? QVariant(TStringList::ParseDelimitedText(pValue.toString(), u';', u'"'))
                         : QVariant(pValue.toStringList());
            break;
        default:
            // Remaining types rely on QVariant's conversions, and a type it cannot reach ends in
            // an exception.
            target = pValue;
            if (!target.convert(mt))
                ConvertFailed(pValue, name);
            break;
        }
    }
    if (!p.write(pObject, target))
        ConvertFailed(pValue, name);
}

void TKovGlobalOptions::SetProperty(const QString& pName, const QVariant& pValue)
{
    const QMetaProperty p = TRTTI::FindProperty(metaObject(), pName);
    if (!p.isValid())
        throw EPropertyError("Unknown property: \"" + pName + "\"");
    // If the conversion or the write throws, the notification below is not sent.
    SetPropertyOf(this, p, pValue);
    NotifyChange(ualFull);
}

// Takes a path through nested objects, separated by backslashes, and sets the property at its end.
// An empty path is ignored without a notification.
void TKovGlobalOptions::SetValue(const QString& pPath, const QVariant& pValue)
{
    if (pPath.isEmpty())
        return;
    // Find the target first: its type decides how a text is taken.
    QObject* object = this;
    QString rest = pPath;
    // Each pass consumes one step. For "Grid\Font\Size" the objects behind "Grid" and then "Font"
    // are entered, and "Size" remains in rest as the property to set.
    for (qsizetype slash = rest.indexOf(u'\\'); slash >= 0; slash = rest.indexOf(u'\\')) {
        const QString part = rest.left(slash);
        const QMetaProperty p = TRTTI::FindProperty(object->metaObject(), part);
        if (!p.isValid())
            throw EPropertyError("Unknown property: \"" + part + "\"");
        // A property that is not a QObject, or whose pointer is null, gives null here and cannot
        // be entered.
        QObject* sub = p.read(object).value<QObject*>();
        if (!sub)
            throw EPropertyError("The property \"" + part + "\" holds no object.");
        object = sub;
        rest = rest.mid(slash + 1);
    }
    const QMetaProperty target = TRTTI::FindProperty(object->metaObject(), rest);
    if (!target.isValid())
        throw EPropertyError("Unknown property: \"" + rest + "\"");

    QVariant value = pValue;
    const int id = target.metaType().id();
    // For these targets the text is kept as given, so "007" stays "007" instead of becoming the
    // number 7.
    const bool textTarget =
        id == QMetaType::QString || id == QMetaType::QStringList || id == QMetaType::QChar;
    if (IsTextValue(value) && !textTarget && !target.isEnumType() && !target.isFlagType()) {
        const QString text = value.toString().trimmed();
        const TFormatSettings& fs = FormatSettings();
        const int dateSeps = fs.DateSeparator.isNull() ? 0 : int(text.count(fs.DateSeparator));
        // With '.' as date separator, "24.12.2024" and "24." look like dates, but "12.50" has a
        // single separator in the middle and remains a decimal number.
        const bool isDate = dateSeps == 2 || (dateSeps == 1 && text.endsWith(fs.DateSeparator));
        const bool isTime = !fs.TimeSeparator.isNull() && text.contains(fs.TimeSeparator);
        // Dates and times are turned into numbers only for floating-point targets. If the text
        // cannot be parsed, it stays text and SetPropertyOf decides about it.
        if ((isDate || isTime) && (id == QMetaType::Double || id == QMetaType::Float)) {
            TDateTime dt = 0;
            if (TryTextToDateTime(text, dt))
                value = dt;
        } else if (!text.isEmpty() &&
                   std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); })) {
            bool ok = false;
            // Digits too many for a qint64 leave the text unchanged. For a bool target the
            // conversion matters: "2" arrives as a number and counts as true because it is not
            // zero, without going through the text rules for booleans.
            const qint64 i = text.toLongLong(&ok);
            if (ok)
                value = i;
        }
    }
    SetPropertyOf(object, target, value);
    NotifyChange(ualFull);
}
