#pragma once

#include "FileAge.h"
#include "FileHelpers.h"
#include "OptionTypes.h"
#include "Serializer.h"
#include "SizeFormat.h"
#include "ViewTypes.h"

#include <QObject>

#include <map>

// The object-valued options of the product. Most of them are filled in by
// the views and dialogs that use them; here they carry what the options file
// needs: their own section, their defaults, and reading and writing.

// A saved search: its name and its criteria (as their XML text).
class TSearchQueryHM : public TKovCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER fName)
    Q_PROPERTY(QString SearchOptions MEMBER fSearchOptions)
public:
    Q_INVOKABLE explicit TSearchQueryHM(QObject* pParent = nullptr) : TKovCollectionItem(pParent) {}
    QString fName;
    QString fSearchOptions;
};

class TSearchQueryCollectionHM : public TKovCollection {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSearchQueryCollectionHM(QObject* pParent = nullptr)
        : TKovCollection(&TSearchQueryHM::staticMetaObject, pParent)
    {
    }
    TSearchQueryHM* GetItem(int pIndex) const { return ItemAs<TSearchQueryHM>(pIndex); }
};

// Export settings of one medium, kept by older program versions.
class TExportOption : public TKovCollectionItem {
    Q_OBJECT
    Q_PROPERTY(bool IncludeHeader MEMBER fIncludeHeader)
    Q_PROPERTY(bool IncludeUnit MEMBER fIncludeUnit)
    Q_PROPERTY(bool ExportFullBranch MEMBER fExportFullBranch)
    Q_PROPERTY(bool UseByteValues MEMBER fUseByteValues)
    Q_PROPERTY(bool ExportSingleFiles MEMBER fExportSingleFiles)
public:
    Q_INVOKABLE explicit TExportOption(QObject* pParent = nullptr) : TKovCollectionItem(pParent) {}
    bool fIncludeHeader = true;
    bool fIncludeUnit = true;
    bool fExportFullBranch = false;
    bool fUseByteValues = false;
    bool fExportSingleFiles = false;
};

// The settings of one output medium.
class TMediaSettings : public TKovCollectionItem {
    Q_OBJECT
    Q_PROPERTY(bool IncludeHeader MEMBER fIncludeHeader)
    Q_PROPERTY(bool IncludeUnits MEMBER fIncludeUnits)
    Q_PROPERTY(bool ExportFullBranch MEMBER fExportFullBranch)
    Q_PROPERTY(TSizeUnit SizeUnit MEMBER fSizeUnit)
    Q_PROPERTY(bool IncludeFiles MEMBER fIncludeFiles)
    Q_PROPERTY(bool AppendToExisting MEMBER fAppendToExisting)
    Q_PROPERTY(bool ExpandableReport MEMBER fExpandableReport)
    Q_PROPERTY(QString ExportPath MEMBER fExportPath)
public:
    Q_INVOKABLE explicit TMediaSettings(QObject* pParent = nullptr) : TKovCollectionItem(pParent) {}
    bool fIncludeHeader = true;
    bool fIncludeUnits = true;
    bool fExportFullBranch = false;
    TSizeUnit fSizeUnit = suDefault;
    bool fIncludeFiles = false;
    bool fAppendToExisting = false;
    bool fExpandableReport = false;
    QString fExportPath;
};

// One TMediaSettings per TMediaType, in the order of the media.
class TMediaOptions : public TKovCollection {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TMediaOptions(QObject* pParent = nullptr);
    // Raises EInvalidArgumentValue for a medium outside TMediaType.
    TMediaSettings& Settings(TMediaType pMedium) const;
    void Reset();
};

// One TExportOption per media type 0 to 7.
class TExportOptionCollection : public TKovCollection {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TExportOptionCollection(QObject* pParent = nullptr);
    static constexpr int ExportOptionCount = 8;
    TExportOption* GetItem(int pIndex) const { return ItemAs<TExportOption>(pIndex); }
    // Copies every item into the media settings of the same type.
    void ApplyToMediaOptions(TMediaOptions& pMedia) const;
};

class TDeduplicationOptions : public QObject {
    Q_OBJECT
    Q_PROPERTY(TLinkType LinkType MEMBER fLinkType)
    Q_PROPERTY(bool HoldPermissions MEMBER fHoldPermissions)
public:
    Q_INVOKABLE explicit TDeduplicationOptions(QObject* pParent = nullptr) : QObject(pParent) {}
    TLinkType fLinkType = ltHardLink;
    bool fHoldPermissions = true;
};

// The login of an SSH host. The password is stored encrypted (never in
// the clear) under "EncryptedPwd".
class TSSHLoginInformation : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString ServerName MEMBER ServerName)
    Q_PROPERTY(int Port MEMBER Port)
    Q_PROPERTY(QString UserName MEMBER UserName)
    Q_PROPERTY(QString EncryptedPwd MEMBER Password)
    Q_CLASSINFO("encrypt:EncryptedPwd", "29741")
public:
    Q_INVOKABLE explicit TSSHLoginInformation(QObject* pParent = nullptr) : QObject(pParent) {}
    bool IsEmpty() const
    {
        return ServerName.isEmpty() && UserName.isEmpty() && Password.isEmpty() && Port == 22;
    }
    QString ServerName;
    int Port = 22;
    QString UserName;
    QString Password;
};

// The mail server settings of the mail transports. The password is stored
// encrypted.
class TCdoTransportSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString SmtpServer MEMBER SmtpServer)
    Q_PROPERTY(int SmtpServerPort MEMBER SmtpServerPort)
    Q_PROPERTY(bool UseSSL MEMBER UseSSL)
    Q_PROPERTY(QString UserName MEMBER UserName)
    Q_PROPERTY(QString Password MEMBER Password)
    Q_CLASSINFO("encrypt:Password", "29742")
public:
    Q_INVOKABLE explicit TCdoTransportSettings(QObject* pParent = nullptr) : QObject(pParent) {}
    QString SmtpServer;
    int SmtpServerPort = 25;
    bool UseSSL = false;
    QString UserName;
    QString Password;
};

// The mail message the reports are sent with.
class TMailMessageOptions : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString From MEMBER From)
    Q_PROPERTY(QString Recipients MEMBER Recipients)
    Q_PROPERTY(QString Subject MEMBER Subject)
    Q_PROPERTY(bool HtmlFormat MEMBER HtmlFormat)
public:
    Q_INVOKABLE explicit TMailMessageOptions(QObject* pParent = nullptr) : QObject(pParent) {}
    QString From;
    QString Recipients;
    QString Subject;
    bool HtmlFormat = true;
};

// The column set: one TColumn per view type with its settings per medium.
// Stored as one section per view type ("vt_Size") holding "Alignment" and a
// section per medium ("Medium" + ordinal) with "Visible", "Width" and "Order".
class TViewTypeColumns : public QObject, public IKOVSerializable {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TViewTypeColumns(QObject* pParent = nullptr);
    void Initialize();
    TColumn& Column(TViewType pViewType);
    void Assign(const TViewTypeColumns& pOther);

    void WriteProperties(IOptionsReaderWriter& pWriter, const QString& pPrefix) override;
    void ReadProperties(IOptionsReaderWriter& pReader, const QString& pPrefix) override;

private:
    std::map<TViewType, TColumn> fColumns;
};
