#include "OptionObjects.h"

#include "Exceptions.h"
#include "OptionsReaderWriter.h"

// ---- media ----

TMediaOptions::TMediaOptions(QObject* pParent) : TKovCollection(&TMediaSettings::staticMetaObject, pParent)
{
    Reset();
}

void TMediaOptions::Reset()
{
    Clear();
    for (int i = 0; i < MediaTypeCount; ++i)
        Add();
}

TMediaSettings& TMediaOptions::Settings(TMediaType pMedium) const
{
    auto* settings = ItemAs<TMediaSettings>(int(pMedium));
    if (!settings)
        throw EInvalidArgumentValue(QStringLiteral("pMedium"), QString::number(int(pMedium)),
                                    QStringLiteral("There are no settings for this medium."));
    return *settings;
}

TExportOptionCollection::TExportOptionCollection(QObject* pParent)
    : TKovCollection(&TExportOption::staticMetaObject, pParent)
{
    for (int i = 0; i < ExportOptionCount; ++i)
        Add();
}

void TExportOptionCollection::ApplyToMediaOptions(TMediaOptions& pMedia) const
{
    for (int i = 0; i < Count() && i < pMedia.Count(); ++i) {
        const TExportOption& o = *GetItem(i);
        TMediaSettings& m = pMedia.Settings(TMediaType(i));
        m.fIncludeHeader = o.fIncludeHeader;
        m.fIncludeUnits = o.fIncludeUnit;
        m.fExportFullBranch = o.fExportFullBranch;
        m.fSizeUnit = o.fUseByteValues ? suByte : suDefault;
        m.fIncludeFiles = o.fExportSingleFiles;
    }
}

// ---- columns ----

TViewTypeColumns::TViewTypeColumns(QObject* pParent) : QObject(pParent)
{
    Initialize();
}

void TViewTypeColumns::Initialize()
{
    fColumns.clear();
    for (int i = 0; i < ViewTypeCount; ++i)
        fColumns.emplace(TViewType(i), TColumn(TViewType(i)));
}

TColumn& TViewTypeColumns::Column(TViewType pViewType)
{
    auto it = fColumns.find(pViewType);
    if (it == fColumns.end())
        it = fColumns.emplace(pViewType, TColumn(pViewType)).first;
    return it->second;
}

void TViewTypeColumns::Assign(const TViewTypeColumns& pOther)
{
    if (&pOther != this)
        fColumns = pOther.fColumns;
}

void TViewTypeColumns::WriteProperties(IOptionsReaderWriter& pWriter, const QString& pPrefix)
{
    TSectionGuard prefix(pWriter, pPrefix, true);
    pWriter.EraseCurrentSection();
    pWriter.WriteObjectType(QString::fromLatin1(metaObject()->className()));
    for (const auto& [viewType, column] : fColumns) {
        TSectionGuard section(pWriter, ViewTypeName(viewType), true);
        pWriter.WriteInteger(QStringLiteral("Alignment"), int(column.Alignment()));
        for (int m = 0; m < MediaTypeCount; ++m) {
            const TColumnInfo& info = column.Media().GetItem(TMediaType(m));
            TSectionGuard medium(pWriter, "Medium" + QString::number(m), true);
            pWriter.WriteBool(QStringLiteral("Visible"), info.Visible);
            pWriter.WriteInteger(QStringLiteral("Width"), info.Width);
            pWriter.WriteInteger(QStringLiteral("Order"), info.Order);
        }
    }
}

void TViewTypeColumns::ReadProperties(IOptionsReaderWriter& pReader, const QString& pPrefix)
{
    TSectionGuard prefix(pReader, pPrefix, false);
    if (!prefix.Ok())
        return;
    for (auto& [viewType, column] : fColumns) {
        TSectionGuard section(pReader, ViewTypeName(viewType), false);
        if (!section.Ok())
            continue;
        int alignment = 0;
        if (pReader.ReadInteger(QStringLiteral("Alignment"), alignment) && alignment >= 0 && alignment <= 2)
            column.SetAlignment(TColumnAlignment(alignment));
        for (int m = 0; m < MediaTypeCount; ++m) {
            TSectionGuard medium(pReader, "Medium" + QString::number(m), false);
            if (!medium.Ok())
                continue;
            TColumnInfo& info = column.Media().GetItem(TMediaType(m));
            pReader.ReadBool(QStringLiteral("Visible"), info.Visible);
            pReader.ReadInteger(QStringLiteral("Width"), info.Width);
            pReader.ReadInteger(QStringLiteral("Order"), info.Order);
        }
    }
}
