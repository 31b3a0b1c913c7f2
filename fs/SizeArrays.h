#pragma once

#include "AssocSizeArray.h"
#include "SizeFormat.h"
#include "ViewTypes.h"

#include <QString>

#include <functional>
#include <memory>

// Size totals of the list views whose entries carry growth values.
class TAssocSizeArray : public TCustomAssocSizeArray {
public:
    explicit TAssocSizeArray(bool caseSensitive = true) : TCustomAssocSizeArray(caseSensitive) {}

    using TCustomAssocSizeArray::GetFormattedString;
    using TCustomAssocSizeArray::GetFormattedValue;
    // The growth view types from the key's record; the others as the base
    // formats them, empty text where the base has no rule.
    QString GetFormattedString(const QString& key, TViewType viewType, const TSizeFormat& format,
                               TViewType defaultPercentViewType,
                               const TCustomAssocSizeArray* baseSizeArray) override;
    // In the size display settings' percent view type.
    QString GetFormattedString(const QString& key, TViewType viewType, const TSizeFormat& format);
    // The base's number; 0 where the base has no rule.
    double GetFormattedValue(const QString& key, TViewType viewType, const TSizeFormat& format);
    // Resets the growth value of every key.
    void ResetAllSizeGrowth();

protected:
    std::unique_ptr<TBasicSizeData> CreateNewValue(const QString& key) const override;
};

// Size totals per file extension: keys are the lower-case extension with its
// "." ("." for a file without one).
class TExtensionSizeArray : public TAssocSizeArray {
public:
    TExtensionSizeArray() : TAssocSizeArray(true) {}

    static QString ExtensionKey(const QString& filePath);
    void AddByFilename(const QString& filePath, const TBasicSizeData& size) override;
    // The key without its leading ".".
    QString GetPattern(const QString& key) const override;
    using TAssocSizeArray::GetFormattedString;
    // vt_Name: the key ("(none)" for "." and empty keys); vt_FileType: the
    // type name of the extension; others as TAssocSizeArray.
    QString GetFormattedString(const QString& key, TViewType viewType, const TSizeFormat& format,
                               TViewType defaultPercentViewType,
                               const TCustomAssocSizeArray* baseSizeArray) override;
    // The small icon of files with the key's extension; -1 for none (also
    // while the program has installed no icon table).
    int GetImageIndex(const QString& key) const;
    // The icon table's index of an extension without its "." (empty: files
    // without one). The GUI installs its icon table here; the file-system
    // layer has none of its own.
    static std::function<int(const QString& pExtension)> ExtensionImageIndex;

protected:
    QString XMLElementName() const override { return QStringLiteral("TExtensionSizeArray"); }
};

// Size totals per owner.
class TUserSizeArray : public TAssocSizeArray {
public:
    // The owner account of a file; empty when none is found.
    using TOwnerLookup = std::function<QString(const QString& filePath)>;
    // The full name and the comment of an account.
    using TAccountInfoLookup =
        std::function<void(const QString& account, QString& fullName, QString& comment)>;

    TUserSizeArray() : TAssocSizeArray(true) {}

    // The key is the file's owner, "(None)" when none is found.
    void AddByFilename(const QString& filePath, const TBasicSizeData& size) override;
    using TAssocSizeArray::GetFormattedString;
    // vt_Owner: the key; vt_UserFullName, vt_UserComment: the account's full
    // name and comment; others as TAssocSizeArray.
    QString GetFormattedString(const QString& key, TViewType viewType, const TSizeFormat& format,
                               TViewType defaultPercentViewType,
                               const TCustomAssocSizeArray* baseSizeArray) override;

    // Replace the defaults: the file's owner name, and the account's full
    // name and comment from the user accounts.
    static void SetOwnerLookup(TOwnerLookup lookup);
    static void SetAccountInfoLookup(TAccountInfoLookup lookup);

protected:
    QString XMLElementName() const override { return QStringLiteral("TUserSizeArray"); }
};
