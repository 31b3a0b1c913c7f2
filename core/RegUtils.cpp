/*
 * Gives access to settings kept in hive files, either by single static calls or through an object
 * bound to one key. The static getters, setters and deleters all end in RegKeyOperation, which
 * checks the host, finds the hive for the root, splits the path and runs one operation. The
 * INI-style classes take their hive once, in the constructor, and build each key path from the
 * root's prefix, the current path and the section. Errors raised while a hive is read or written
 * leave as ERegistryError by way of translated, except in HasAccess, which answers false.
 */
#include "RegUtils.h"

#include "AppPaths.h"
#include "RegistryStore.h"
#include "SystemUtils.h"

#include <QScopeGuard>
#include <QtEndian>

#include <cstring>

namespace {

// Delphi-style integer text: optional sign, decimal or "$"/"0x" hexadecimal.
int textToInt(const QString& text, int fallback)
{
    QString t = text;
    bool negative = false;
    if (t.startsWith('-') || t.startsWith('+')) {
        negative = t.startsWith('-');
        t = t.mid(1);
    }
    bool ok = false;
    qint64 v;
    if (t.startsWith('$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // The first character is checked because toLongLong accepts more than this format: after the
    // first sign of "--5" is cut, it would still parse "-5", and it skips leading blanks.
    if (!ok || t.isEmpty() || !(t[0].isDigit() || t[0] == '$' || t[0] == '0'))
        return fallback;
    if (negative)
        v = -v;
    // The range spans signed and unsigned 32 bits, so "$FFFFFFFF" (4294967295) is accepted and
    // becomes -1 in the cast below, while 4294967296 gives the fallback.
    if (v < INT_MIN || v > UINT_MAX)
        return fallback;
    return int(qint32(quint32(v)));
}

// An empty host counts as local, which is what calls without a host pass. Leading slashes of
// either kind are dropped before comparing.
bool isLocalHost(const QString& host)
{
    QString h = host.trimmed();
    while (h.startsWith('\\') || h.startsWith('/'))
        h = h.mid(1);
    return h.isEmpty() || h == "." || h.compare("localhost", Qt::CaseInsensitive) == 0 || h == "127.0.0.1" ||
           h == "::1" || h.compare(TSystem::GetComputerName(), Qt::CaseInsensitive) == 0;
}

// An empty part adds no separator, so an empty prefix, current path or section leaves no stray
// backslash in the result.
QString joinKey(const QString& a, const QString& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a + '\\' + b;
}

// Runs f and hands back its result, turning a RegistryStoreError into ERegistryError so callers
// have one type to catch. An ERegistryError thrown inside f passes through unchanged.
template <typename F> auto translated(F f) -> decltype(f())
{
    try {
        return f();
    } catch (const RegistryStoreError& e) {
        throw ERegistryError(e.Message());
    }
}

} // namespace

// The classes root shares the machine file; Hive tells the two apart by key prefix. An empty name
// marks a root without a store.
QString TRegUtils::HiveFileName(HKEY pRootKey)
{
    switch (pRootKey) {
    case HKEY_LOCAL_MACHINE:
    case HKEY_CLASSES_ROOT:
        return AppPaths::SysConfDir() + "/registry.hive";
    case HKEY_CURRENT_USER:
        return AppPaths::UserConfigDir() + "/registry.hive";
    default:
        return QString();
    }
}

// The prefix is set before the file is looked up, so it is defined even when the result is null.
std::shared_ptr<RegistryHive> TRegUtils::Hive(HKEY pRootKey, QString* pKeyPrefix)
{
    if (pKeyPrefix)
        *pKeyPrefix = pRootKey == HKEY_CLASSES_ROOT ? QStringLiteral("Software\\Classes") : QString();
    const QString file = HiveFileName(pRootKey);
    if (file.isEmpty())
        return nullptr;
    return RegistryHive::Shared(file, pRootKey == HKEY_CURRENT_USER ? RegScope::User : RegScope::Machine);
}

// pValue has two roles: the value to store for the set operations and the default to return for
// the reads. Without pValueName the last part of the path is the name of a value or a subkey,
// depending on the operation.
QVariant TRegUtils::RegKeyOperation(const QString& pPath, HKEY pRootKey, const QString& pRemoteHost,
                                    const std::optional<QString>& pValueName, const QVariant& pValue,
                                    TRegKeyOperation pOperation)
{
    bool reading;
    switch (pOperation) {
    case rkKeyExists:
    case rkGetValue:
    case rkGetString:
        reading = true;
        break;
    case rkSetValue:
    case rkSetString:
    case rkDeleteKey:
    case rkDeleteHive:
    case rkDeleteHiveIfEmpty:
        reading = false;
        break;
    default:
        throw EUnknownEnumException("TRegKeyOperation", pOperation);
    }
    if (!isLocalHost(pRemoteHost))
        throw ERegistryError(QStringLiteral("Cannot connect to the registry of the computer \"%1\": remote "
                                            "registries are not available on this platform.")
                                 .arg(pRemoteHost));

    QString prefix;
    const std::shared_ptr<RegistryHive> hive = Hive(pRootKey, &prefix);

    // Split the path into key path and value name.
    QString path = pPath;
    while (path.startsWith('\\'))
        path = path.mid(1);
    QString keyPath, name;
    if (pValueName) {
        keyPath = path;
        name = *pValueName;
    } else {
        // For "Software\App\Port" the key is "Software\App" and the name "Port". With no backslash
        // slash is -1, so mid(0) takes the whole text as the name. A trailing backslash gives an
        // empty name, and subKey below is then the key itself.
        const int slash = path.lastIndexOf('\\');
        keyPath = slash < 0 ? QString() : path.left(slash);
        name = path.mid(slash + 1);
    }
    keyPath = joinKey(prefix, keyPath);

    // The answer when there is nothing to look in. The deleters pass no value and ignore the
    // result.
    const QVariant defaultResult = pOperation == rkKeyExists ? QVariant(false) : pValue;
    // On a root without a store, reads and deletes act as if nothing was found; only a set raises,
    // since its value would be lost.
    if (!hive) {
        if (reading || pOperation == rkDeleteKey || pOperation == rkDeleteHive ||
            pOperation == rkDeleteHiveIfEmpty)
            return defaultResult;
        throw ERegistryError(QStringLiteral("The registry root %1 is not available on this platform.")
                                 .arg(quint32(pRootKey), 0, 16));
    }

    return translated([&]() -> QVariant {
        // A missing parent key ends reads and deletes here. The set operations must go on, or a
        // first value could not be written under a new key.
        if (pOperation != rkSetValue && pOperation != rkSetString && !hive->KeyExists(keyPath))
            return defaultResult;
        const QString subKey = joinKey(keyPath, name);
        switch (pOperation) {
        case rkKeyExists:
            return hive->ReadValue(keyPath, name).has_value() || hive->KeyExists(subKey);
        case rkGetValue: {
            const std::optional<RegValue> v = hive->ReadValue(keyPath, name);
            if (!v)
                return pValue;
            if (v->Type == RegValueType::Integer)
                return int(v->Number);
            // Empty text counts as no value and gives the default, but text that is not a number
            // gives 0.
            if (v->IsText())
                return v->Text.isEmpty() ? pValue : QVariant(textToInt(v->Text, 0));
            // Other types are read as up to four little-endian bytes: 01 02 gives 513. The zero
            // padding keeps qFromLittleEndian from reading past the end of a short value.
            QByteArray raw = v->RawData().left(4);
            raw.append(4 - raw.size(), '\0');
            return qFromLittleEndian<qint32>(raw.constData());
        }
        case rkGetString: {
            const std::optional<RegValue> v = hive->ReadValue(keyPath, name);
            if (!v)
                return pValue;
            if (!v->IsText())
                throw ERegistryError(
                    QStringLiteral("The registry value \"%1\" of the key \"%2\" is not a text.")
                        .arg(name, keyPath));
            return v->Text;
        }
        case rkSetValue:
            hive->WriteValue(keyPath, name, RegValue::Int32(pValue.toInt()));
            return true;
        case rkSetString:
            hive->WriteValue(keyPath, name, RegValue::String(pValue.toString()));
            return true;
        case rkDeleteKey:
            // The subkey is deleted only if DeleteValue returns false. Where both share the name,
            // a call that removes the value leaves the subkey in place.
            if (!hive->DeleteValue(keyPath, name))
                hive->DeleteKey(subKey);
            return true;
        case rkDeleteHive:
            hive->DeleteKey(subKey);
            return true;
        case rkDeleteHiveIfEmpty:
            if (hive->KeyExists(subKey) && hive->SubKeyNames(subKey).isEmpty() &&
                hive->ValueNames(subKey).isEmpty())
                hive->DeleteKey(subKey);
            return true;
        }
        return defaultResult;
    });
}

bool TRegUtils::GetKeyExists(const QString& pPath, HKEY pRootKey)
{
    return RegKeyOperation(pPath, pRootKey, QString(), std::nullopt, false, rkKeyExists).toBool();
}

int TRegUtils::GetKeyValue(const QString& pPath, int pDefaultValue, HKEY pRootKey)
{
    return RegKeyOperation(pPath, pRootKey, QString(), std::nullopt, pDefaultValue, rkGetValue).toInt();
}

// Only a stored 1 is true: a missing value, 0 and 2 all give false, unlike
// TRegistryIniBase::ReadBool, where any nonzero number is true.
bool TRegUtils::GetKeyBool(const QString& pPath, HKEY pRootKey)
{
    return GetKeyValue(pPath, 0, pRootKey) == 1;
}

QString TRegUtils::GetKeyString(const QString& pPath, const QString& pIdent, const QString& pDefaultValue,
                                HKEY pRootKey, const QString& pRemoteHost)
{
    return RegKeyOperation(pPath, pRootKey, pRemoteHost, pIdent, pDefaultValue, rkGetString).toString();
}

QString TRegUtils::GetKeyString(const QString& pPath, HKEY pRootKey, const QString& pRemoteHost)
{
    return RegKeyOperation(pPath, pRootKey, pRemoteHost, std::nullopt, QString(), rkGetString).toString();
}

void TRegUtils::SetKeyValue(const QString& pPath, int pValue, HKEY pRootKey)
{
    RegKeyOperation(pPath, pRootKey, QString(), std::nullopt, pValue, rkSetValue);
}

void TRegUtils::SetKeyBool(const QString& pPath, bool pValue, HKEY pRootKey)
{
    SetKeyValue(pPath, pValue ? 1 : 0, pRootKey);
}

void TRegUtils::SetKeyString(const QString& pPath, const QString& pIdent, const QString& pValue,
                             HKEY pRootKey)
{
    RegKeyOperation(pPath, pRootKey, QString(), pIdent, pValue, rkSetString);
}

void TRegUtils::SetKeyString(const QString& pPath, const QString& pValue, HKEY pRootKey)
{
    RegKeyOperation(pPath, pRootKey, QString(), std::nullopt, pValue, rkSetString);
}

void TRegUtils::DeleteKey(const QString& pPath, HKEY pRootKey)
{
    RegKeyOperation(pPath, pRootKey, QString(), std::nullopt, QVariant(), rkDeleteKey);
}

void TRegUtils::DeleteHive(const QString& pPath, HKEY pRootKey)
{
    RegKeyOperation(pPath, pRootKey, QString(), std::nullopt, QVariant(), rkDeleteHive);
}

void TRegUtils::DeleteHiveIfEmpty(const QString& pPath, HKEY pRootKey)
{
    RegKeyOperation(pPath, pRootKey, QString(), std::nullopt, QVariant(), rkDeleteHiveIfEmpty);
}

// Path names a key as a whole; no value name is split off. Another computer raises, whereas a root
// without a store, a missing key or a store error gives false.
bool TRegUtils::HasAccess(const QString& Path, REGSAM pRegAccess, const QString& pRemoteHost, HKEY RootKey)
{
    if (!isLocalHost(pRemoteHost))
        throw ERegistryError(QStringLiteral("Cannot connect to the registry of the computer \"%1\": remote "
                                            "registries are not available on this platform.")
                                 .arg(pRemoteHost));
    QString prefix;
    const std::shared_ptr<RegistryHive> hive = Hive(RootKey, &prefix);
    if (!hive)
        return false;
    QString path = Path;
    while (path.startsWith('\\'))
        path = path.mid(1);
    constexpr REGSAM writeRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK |
                                   0x10000 /* delete */ | 0x40000 /* change permissions */ |
                                   0x80000 /* change owner */;
    try {
        if (!hive->KeyExists(joinKey(prefix, path)))
            return false;
    } catch (const RegistryStoreError&) {
        return false; // unreadable or damaged: the key cannot be opened
    }
    // Reading needs no more than an existing key: KEY_READ (0x20019) shares no bit with
    // writeRights, while KEY_WRITE (0x20006) shares 0x6 and so needs a writable hive.
    return (pRegAccess & writeRights) == 0 || hive->IsWritable();
}

// ---------------------------------------------------------------------------

TRegistryIniBase::TRegistryIniBase(const QString& FileName, HKEY RootKey)
    : FFileName(FileName), FRootKey(RootKey)
{
    QString path = FileName;
    while (path.startsWith('\\'))
        path = path.mid(1);
    FCurrentPath = path;
    FHive = TRegUtils::Hive(RootKey, &FPrefix);
    // Refusing to construct without a hive is what lets Store dereference FHive unchecked.
    if (!FHive)
        throw ERegistryError(QStringLiteral("The registry root %1 is not available on this platform.")
                                 .arg(quint32(RootKey), 0, 16));
}

TRegistryIniBase::~TRegistryIniBase() = default;

RegistryHive& TRegistryIniBase::Store() const
{
    return *FHive;
}

QString TRegistryIniBase::SectionPath(const QString& Section) const
{
    // With HKEY_CLASSES_ROOT, current path "App" and section "View", this gives
    // "Software\Classes\App\View".
    return joinKey(joinKey(FPrefix, FCurrentPath), Section);
}

QString TRegistryIniBase::ReadString(const QString& Section, const QString& Ident, const QString& Default)
{
    return translated([&] {
        const std::optional<RegValue> v = Store().ReadValue(SectionPath(Section), Ident);
        if (!v)
            return Default;
        if (!v->IsText())
            throw ERegistryError(QStringLiteral("The registry value \"%1\" is not a text.").arg(Ident));
        return v->Text;
    });
}

void TRegistryIniBase::WriteString(const QString& Section, const QString& Ident, const QString& Value)
{
    translated([&] { Store().WriteValue(SectionPath(Section), Ident, RegValue::String(Value)); });
}

// The default serves only a missing value. Empty text gives 0 here, while TRegUtils::GetKeyValue
// returns its default, and a value that is neither integer nor text raises instead of being read
// as raw bytes.
int TRegistryIniBase::ReadInteger(const QString& Section, const QString& Ident, int Default)
{
    return translated([&] {
        const std::optional<RegValue> v = Store().ReadValue(SectionPath(Section), Ident);
        if (!v)
            return Default;
        if (v->Type == RegValueType::Integer)
            return int(v->Number);
        if (v->IsText())
            return textToInt(v->Text, 0);
        throw ERegistryError(QStringLiteral("The registry value \"%1\" is not an integer.").arg(Ident));
    });
}

void TRegistryIniBase::WriteInteger(const QString& Section, const QString& Ident, int Value)
{
    translated([&] { Store().WriteValue(SectionPath(Section), Ident, RegValue::Int32(Value)); });
}

bool TRegistryIniBase::ReadBool(const QString& Section, const QString& Ident, bool Default)
{
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TRegistryIniBase::WriteBool(const QString& Section, const QString& Ident, bool Value)
{
    WriteInteger(Section, Ident, Value ? 1 : 0);
}

bool TRegistryIniBase::SectionExists(const QString& Section)
{
    return translated([&] { return Store().KeyExists(SectionPath(Section)); });
}

bool TRegistryIniBase::ValueExists(const QString& Section, const QString& Ident)
{
    return translated([&] { return Store().ReadValue(SectionPath(Section), Ident).has_value(); });
}

void TRegistryIniBase::ReadSections(QStringList& Strings)
{
    Strings = translated([&] { return Store().SubKeyNames(SectionPath(QString())); });
}

void TRegistryIniBase::EraseSection(const QString& Section)
{
    translated([&] {
        // An empty section would resolve to the current key itself, so this guard keeps
        // EraseSection from deleting it.
        if (!Section.isEmpty())
            Store().DeleteKey(SectionPath(Section));
    });
}

// Removes a value only, despite the name; TRegUtils::DeleteKey goes on to a subkey when no value
// was deleted.
void TRegistryIniBase::DeleteKey(const QString& Section, const QString& Ident)
{
    translated([&] { Store().DeleteValue(SectionPath(Section), Ident); });
}

// ---------------------------------------------------------------------------

namespace {
// Makes a section the current key for one call and restores the previous
// current key afterwards, also when the call raises.
struct SectionScope {
    // Refers to FCurrentPath itself, so SectionPath sees the change while the scope lives.
    QString& current;
    QString saved;
    SectionScope(QString& cur, const QString& section) : current(cur), saved(cur)
    {
        current = joinKey(cur, section);
    }
    ~SectionScope() { current = saved; }
};
} // namespace

double TKovRegIniFile::ReadFloat(const QString& Section, const QString& Ident, double Default)
{
    // From here on the section is part of FCurrentPath, so SectionPath gets an empty section;
    // passing Section again would append it twice.
    SectionScope scope(FCurrentPath, Section);
    return translated([&] {
        const std::optional<RegValue> v = Store().ReadValue(SectionPath(QString()), Ident);
        if (!v)
            return Default;
        if (v->Type != RegValueType::Binary || v->Data.size() != int(sizeof(double)))
            throw ERegistryError(
                QStringLiteral("The registry value \"%1\" is not a floating-point number.").arg(Ident));
        const quint64 bits = qFromLittleEndian<quint64>(v->Data.constData());
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    });
}

void TKovRegIniFile::WriteFloat(const QString& Section, const QString& Ident, double Value)
{
    SectionScope scope(FCurrentPath, Section);
    quint64 bits;
    // Copies the bit pattern rather than converting the number, so ReadFloat gets back the same
    // bits. 1.0 is 0x3FF0000000000000 and is stored as 00 00 00 00 00 00 F0 3F.
    std::memcpy(&bits, &Value, sizeof bits);
    QByteArray data(8, '\0');
    qToLittleEndian<quint64>(bits, data.data());
    translated([&] { Store().WriteValue(SectionPath(QString()), Ident, RegValue::Binary(data)); });
}

bool TKovRegIniFile::ReadSection(const QString& pSection, QStringList& pStrings)
{
    SectionScope scope(FCurrentPath, pSection);
    return translated([&] {
        const QString path = SectionPath(QString());
        // Tells a missing section, which leaves pStrings alone, from one without values, which
        // returns true with an empty list.
        if (!Store().KeyExists(path))
            return false;
        pStrings = Store().ValueNames(path);
        return true;
    });
}
