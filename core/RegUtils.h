#pragma once

#include "Exceptions.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class RegistryHive;

// The predefined roots of the settings tree. HKEY_LOCAL_MACHINE is the
// machine-wide store (shared by the service and every user), HKEY_CURRENT_USER
// the user's own; HKEY_CLASSES_ROOT is the "Software\Classes" key of the
// machine store. The other roots have nothing behind them on this system:
// reads find nothing there and writes raise ERegistryError.
enum HKEY : quint32 {
    HKEY_CLASSES_ROOT = 0x80000000,
    HKEY_CURRENT_USER,
    HKEY_LOCAL_MACHINE,
    HKEY_USERS,
    HKEY_PERFORMANCE_DATA,
    HKEY_CURRENT_CONFIG,
};

// Access rights asked for when a key is opened (HasAccess).
using REGSAM = quint32;
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Errors of the settings store: a damaged store file, a value of the wrong
// type, a failed write, a root or a remote computer that is not available.
class ERegistryError : public Exception {
public:
    using Exception::Exception;
};

enum TRegKeyOperation {
    rkKeyExists,
    rkGetValue,
    rkGetString,
    rkSetValue,
    rkSetString,
    rkDeleteKey,
    rkDeleteHive,
    rkDeleteHiveIfEmpty
};

// One-call access to single settings. A path names a key and a value in one
// text: the part up to the last backslash is the key path, the part after it
// the value name (when a separate value name is given, the whole path is the
// key path). A leading backslash is ignored.
class TRegUtils {
public:
    static bool GetKeyExists(const QString& pPath, HKEY pRootKey = HKEY_LOCAL_MACHINE);
    static int GetKeyValue(const QString& pPath, int pDefaultValue = 0, HKEY pRootKey = HKEY_LOCAL_MACHINE);
    static bool GetKeyBool(const QString& pPath, HKEY pRootKey = HKEY_LOCAL_MACHINE);
    static QString GetKeyString(const QString& pPath, const QString& pIdent, const QString& pDefaultValue,
                                HKEY pRootKey = HKEY_LOCAL_MACHINE, const QString& pRemoteHost = QString());
    static QString GetKeyString(const QString& pPath, HKEY pRootKey = HKEY_LOCAL_MACHINE,
                                const QString& pRemoteHost = QString());
    static void SetKeyValue(const QString& pPath, int pValue, HKEY pRootKey = HKEY_LOCAL_MACHINE);
    static void SetKeyBool(const QString& pPath, bool pValue, HKEY pRootKey = HKEY_LOCAL_MACHINE);
    static void SetKeyString(const QString& pPath, const QString& pIdent, const QString& pValue,
                             HKEY pRootKey = HKEY_LOCAL_MACHINE);
    static void SetKeyString(const QString& pPath, const QString& pValue, HKEY pRootKey = HKEY_LOCAL_MACHINE);
    static void DeleteKey(const QString& pPath, HKEY pRootKey = HKEY_LOCAL_MACHINE);
    static void DeleteHive(const QString& pPath, HKEY pRootKey = HKEY_LOCAL_MACHINE);
    static void DeleteHiveIfEmpty(const QString& pPath, HKEY pRootKey = HKEY_LOCAL_MACHINE);
    static bool HasAccess(const QString& Path, REGSAM pRegAccess, const QString& pRemoteHost = QString(),
                          HKEY RootKey = HKEY_LOCAL_MACHINE);

    // The store behind a root and the key path inside it ("Software\Classes\"
    // for HKEY_CLASSES_ROOT); null for the roots without a store.
    static std::shared_ptr<RegistryHive> Hive(HKEY pRootKey, QString* pKeyPrefix = nullptr);
    // The store files: AppPaths::SysConfDir() or AppPaths::UserConfigDir() + "/registry.hive".
    static QString HiveFileName(HKEY pRootKey);

private:
    static QVariant RegKeyOperation(const QString& pPath, HKEY pRootKey, const QString& pRemoteHost,
                                    const std::optional<QString>& pValueName, const QVariant& pValue,
                                    TRegKeyOperation pOperation);
};

// INI-style access to a key: sections are sub-keys of the current key, idents
// are value names. FileName is the key path below the root.
class TRegistryIniBase {
public:
    explicit TRegistryIniBase(const QString& FileName, HKEY RootKey = HKEY_CURRENT_USER);
    virtual ~TRegistryIniBase();

    const QString& FileName() const { return FFileName; }
    HKEY RootKey() const { return FRootKey; }
    // Key path (below the root) of the current key.
    const QString& CurrentPath() const { return FCurrentPath; }

    QString ReadString(const QString& Section, const QString& Ident, const QString& Default);
    void WriteString(const QString& Section, const QString& Ident, const QString& Value);
    // Integer values; a text value is converted (0 when it is no number).
    int ReadInteger(const QString& Section, const QString& Ident, int Default);
    void WriteInteger(const QString& Section, const QString& Ident, int Value);
    bool ReadBool(const QString& Section, const QString& Ident, bool Default);
    void WriteBool(const QString& Section, const QString& Ident, bool Value);
    bool SectionExists(const QString& Section);
    bool ValueExists(const QString& Section, const QString& Ident);
    void ReadSections(QStringList& Strings);
    void EraseSection(const QString& Section);
    void DeleteKey(const QString& Section, const QString& Ident);

protected:
    // Key path of a section of the current key; an empty section is the
    // current key itself.
    QString SectionPath(const QString& Section) const;
    RegistryHive& Store() const;
    QString FCurrentPath;

private:
    QString FFileName;
    HKEY FRootKey;
    QString FPrefix;
    std::shared_ptr<RegistryHive> FHive;
};

// Adds floating-point values (kept as the 8 bytes of an IEEE double,
// little-endian) and the value names of a section.
class TKovRegIniFile : public TRegistryIniBase {
public:
    using TRegistryIniBase::TRegistryIniBase;

    double ReadFloat(const QString& Section, const QString& Ident, double Default);
    void WriteFloat(const QString& Section, const QString& Ident, double Value);
    // False when the section is missing; else the list holds the names of its
    // values in the order they were first written.
    bool ReadSection(const QString& pSection, QStringList& pStrings);
};
