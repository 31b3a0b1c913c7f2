#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// The settings store that both programs share: a tree of keys holding typed
// values, kept in one file per scope. The machine scope lives in the system
// settings folder and is shared by every user and by the service; the user
// scope lives in the user's own settings folder.
//
// Key paths use backslashes ("Software\Kov Software\Harrowmere"). Key and
// value names are looked up ignoring case and stored with the case they were
// first written with.
enum class RegScope { Machine, User };

// The numbers match the value kinds of the settings that older installations
// exported, so a type can be written down as a number.
enum class RegValueType {
    String = 1,
    ExpandString = 2,
    Binary = 3,
    Integer = 4,
    MultiString = 7,
    Int64 = 11
};

struct RegValue {
    RegValueType Type = RegValueType::String;
    qint64 Number = 0; // Integer, Int64
    QString Text;      // String, ExpandString
    QStringList Texts; // MultiString
    QByteArray Data;   // Binary

    static RegValue Int32(qint32 value);
    static RegValue Int64(qint64 value);
    static RegValue String(const QString& value);
    static RegValue ExpandString(const QString& value);
    static RegValue MultiString(const QStringList& value);
    static RegValue Binary(const QByteArray& value);

    bool IsText() const { return Type == RegValueType::String || Type == RegValueType::ExpandString; }
    // The value's bytes in the exchange form: little-endian numbers, texts as
    // UTF-16LE with a terminating zero, multi-texts each terminated plus a
    // final zero.
    QByteArray RawData() const;

    bool operator==(const RegValue& other) const;
};

class RegistryStoreError : public std::runtime_error {
public:
    enum Kind { Corrupt, Io, InvalidName };
    RegistryStoreError(Kind kind, const QString& message, int sysErrno = 0);
    Kind ErrorKind() const { return FKind; }
    const QString& Message() const { return FMessage; }
    // errno of the failed call, 0 when none.
    int SysErrno() const { return FErrno; }

private:
    Kind FKind;
    QString FMessage;
    int FErrno;
};

// One hive file. Every read checks whether the file was replaced or changed
// since it was last read (one fstat), so a write of another process is seen
// by the next read. Writes lock "<file>.lock" (flock), re-read the file, and
// replace it through a temporary file that is synced before it is renamed over
// the old one, so a crash leaves either the old or the new file, never a part.
// A file that cannot be parsed raises a Corrupt error on every read; the next
// write moves it aside under a new name (never overwrites it) and starts anew.
class RegistryHive {
public:
    RegistryHive(const QString& fileName, RegScope scope);
    ~RegistryHive();
    RegistryHive(const RegistryHive&) = delete;
    RegistryHive& operator=(const RegistryHive&) = delete;

    // The one object of this process for a hive file, so that all threads
    // share its cache and its lock.
    static std::shared_ptr<RegistryHive> Shared(const QString& fileName, RegScope scope);

    const QString& FileName() const;
    RegScope Scope() const;

    bool KeyExists(const QString& keyPath);
    std::optional<RegValue> ReadValue(const QString& keyPath, const QString& name);
    // Names as stored; sub-keys sorted ignoring case, values in the order they
    // were first written. Empty when the key is missing.
    QStringList SubKeyNames(const QString& keyPath);
    QStringList ValueNames(const QString& keyPath);

    // The write operations create missing keys along the path.
    void CreateKey(const QString& keyPath);
    void WriteValue(const QString& keyPath, const QString& name, const RegValue& value);
    // False when there was nothing to delete.
    bool DeleteValue(const QString& keyPath, const QString& name);
    // Deletes the key with everything below it; the hive's root cannot be deleted.
    bool DeleteKey(const QString& keyPath);

    // True when this process may replace the file: the folder (or the nearest
    // folder that exists, when it is still to be made) is writable and an
    // existing file is readable. For the machine scope this is the test for
    // administrators (root or members of the group owning the folder).
    bool IsWritable() const;
    // Where the last corrupt file was moved by a write of this process; empty
    // when none was.
    QString SetAsideFileName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
