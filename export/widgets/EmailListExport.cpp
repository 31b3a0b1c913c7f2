/*
 * Turns a list view into the body, subject and attachments of a report mail, and shows mail
 * notices on a tray icon. PrepareMail describes the view through StateOf, exports it as text or
 * HTML, then fills the subject placeholders.
 */
#include "EmailListExport.h"

#include "TreeViewExport.h"
#include "VirtualStringTreeActions.h"

#include <QSystemTrayIcon>
#include <QTreeView>

TEmailListExport::TEmailListExport(QTreeView* pList, TVSTTextSourceType pFilter, IMailNotificationIconPtr pTrayIcon,
                                   bool pShowDialogs, IKovProgressControl* pProgress,
                                   const QStringList& pChartFileNames, const QString& pScanTitle,
                                   const QString& pScanPath, QObject* pParent)
    : TEmailExportBase(pShowDialogs, std::move(pTrayIcon), pParent), fList(pList), fScanPath(pScanPath),
      fScanTitle(pScanTitle), fChartFileNames(pChartFileNames), fFilter(pFilter)
{
    fProgressControl = pProgress;
}

bool TEmailListExport::PrepareMail(QString& pReason)
{
    // The QPointer turns null when the view is destroyed, which can happen between building this
    // object and preparing the mail.
    if (!fList || !fList->model()) {
        pReason = QStringLiteral("The email was not sent: the list is gone.");
        return false;
    }
    const TTreeViewState state = TVirtualStringTreeExport::StateOf(fList);
    TTreeExportOptions options;
    options.IncludeHeader = true;
    options.SelectedOnly = fFilter == tstSelected;
    options.ExpandedOnly = fFilter != tstAll;
    options.CheckedOnly = false;
    if (GetFormat() == mfText) {
        options.Separator = QStringLiteral("\t");
        options.Quote.clear();
        SetBody(TTreeViewExport::ExportTreeToText(state, options));
    } else {
        SetBody(TTreeViewExport::ExportTreeToHtml(state, options));
    }
    ReplaceSubjectPlaceholder(QStringLiteral("%TITLE%"), fScanTitle);
    ReplaceSubjectPlaceholder(QStringLiteral("%SCANPATH%"), fScanPath);
    // Chart files replace attachments set earlier; without charts those stay.
    if (!fChartFileNames.isEmpty())
        *GetAttachments() = fChartFileNames;
    return true;
}

TTrayIconNotification::TTrayIconNotification(QSystemTrayIcon* pIcon) : fIcon(pIcon) {}

void TTrayIconNotification::ShowBalloon(const QString& pTitle, const QString& pText)
{
    if (!fIcon)
        return;
    // QSystemTrayIcon shows no message while it is hidden, so the icon is made visible first.
    fIcon->setVisible(true);
    fIcon->showMessage(pTitle, pText, QSystemTrayIcon::Information);
}

void TTrayIconNotification::Hide()
{
    if (fIcon)
        fIcon->hide();
}
