#include "TextExport.h"

#include "DelimitedText.h"

#include "CustomRootData.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "NotSupportedException.h"
#include "OptionObjects.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The text columns, which CSV always quotes: the left-aligned ones.
const TViewTypes& csvQuotedColumns()
{
    return LeftAlignedViewTypes();
}

} // namespace

QString ListSeparatorCaption(int pListSeparatorType)
{
    switch (pListSeparatorType) {
    case lsDefault:
        return QStringLiteral("Default (System regional settings)");
    case lsSemicolon:
        return QStringLiteral("Semicolon");
    case lsComma:
        return QStringLiteral("Comma");
    case lsTab:
        return QStringLiteral("Tabulator");
    }
    throw EUnknownEnumException(QStringLiteral("TListSeparatorType"), pListSeparatorType);
}

QString TTextExport::Separator() const
{
    return MediaSettings().GetListSeparator();
}

QString TTextExport::GetElementLine(const IHierarchicalElement* pElement)
{
    const QString separator = Separator();
    const TFormatSettings& locale = FormatSettings();
    // Grouped numbers must not split a field: this export's own numbers go
    // without a thousands separator that equals the list or decimal one.
    const bool dropGrouping = IsCSV() && (separator == QString(locale.ThousandSeparator) ||
                                          locale.ThousandSeparator == locale.DecimalSeparator);
    QStringList values;
    for (TViewType viewType : ExportViewTypes()) {
        QString value = ColumnText(pElement, viewType);
        if (IsCSV() && csvQuotedColumns().Contains(viewType)) {
            value = Quoted(value);
        } else {
            if (dropGrouping && !DateViewTypes().Contains(viewType))
                value.remove(locale.ThousandSeparator);
            if (NeedsQuotes(value, separator))
                value = Quoted(value);
        }
        values.append(value);
    }
    return values.join(separator);
}

bool TTextExport::ExportElement(IHierarchicalElement* pElement)
{
    if (MediaSettings().fIncludedObjectTypes.Contains(pElement->GetHierarchicalObjectType()))
        fStream->WriteLine(GetElementLine(pElement));
    return TStreamExport::ExportElement(pElement);
}

void TTextExport::WriteTextReport(IHierarchicalElement* pRootNode)
{
    const TMediaSettings& settings = MediaSettings();
    if (settings.fIncludeHeader) {
        const TFormatSettings& locale = FormatSettings();
        const TDateTime now = Now();
        fStream->WriteLine(QString());
        fStream->WriteLine(QCoreApplication::applicationName() + " Report, " +
                           FormatDateTime(locale.ShortDateFormat, now) + "  " +
                           FormatDateTime(locale.ShortTimeFormat, now));
        TCustomRootData* root = RootOf(pRootNode);
        fStream->WriteLine("  " +
                           (root ? root->GetTitleString({itPath, itScanSettings, itLimitToUserExtension})
                                 : pRootNode->GetFullPath()));
        fStream->WriteLine(root ? root->GetTitleString({itDriveInfo}) : QString());
        fStream->WriteLine(QString());
        fStream->WriteLine(GetColumnHeaders(Separator()));
    }
    ExportElement(pRootNode);
}

bool TTextExport::Export(IHierarchicalElement* pRootFolder, const QString& pFilePath,
                         const TRecursionLevel& pRecursionLevel, const QStringList* pAdditionalFiles,
                         IKovProgressControl* pProgress)
{
    if (!IsCSV() && QFileInfo(pFilePath).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        throw ENotSupportedException("Use TCSVExport for .CSV-files instead of TTextExport. file name: " +
                                     pFilePath);
    if (!TStreamExport::Export(pRootFolder, pFilePath, pRecursionLevel, pAdditionalFiles, pProgress))
        return false;
    bool result = false;
    try {
        WriteTextReport(pRootFolder);
        CloseStream();
        // A cancelled walk left the file unfinished.
        result = !IsCancelled();
    } catch (const EOSError& e) {
        ShowExportError(QStringLiteral("An error occurred while saving file \"%1\".").arg(pFilePath) +
                        "\r\n" + e.Message());
    } catch (...) {
        EndExport(pRootFolder);
        throw;
    }
    EndExport(pRootFolder);
    return result;
}

QString TTextExport::GetTextReportAsString(IHierarchicalElement* pRootNode,
                                           const TRecursionLevel& pRecursionLevel)
{
    QByteArray bytes;
    TTextExport exporter;
    exporter.SetTarget(&bytes);
    exporter.fRecursionLevel = pRecursionLevel;
    exporter.fRecursionLevel.HierarchicalObjectTypes.Include(htFolder);
    if (exporter.fRecursionLevel.HierarchicalObjectTypes.Contains(htFile))
        exporter.fRecursionLevel.HierarchicalObjectTypes.Include(htFileCollection);
    ExportColumns::Prepare(exporter.MediaSettings());
    exporter.WriteTextReport(pRootNode);
    exporter.CloseStream();
    ExportColumns::Free();
    return QString::fromUtf8(bytes);
}
