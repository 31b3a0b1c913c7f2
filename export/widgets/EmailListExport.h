#pragma once

#include "EmailExport.h"

#include <QPointer>
#include <QStringList>

class QSystemTrayIcon;
class QTreeView;

// Which rows of a list a mail takes.
enum TVSTTextSourceType { tstAll, tstInitialized, tstSelected, tstCutCopySet, tstVisible, tstChecked };

// The content of a list view sent as a report: by the options' mail format
// its tab-separated text with the header line, or its HTML table; the chart
// images are attached.
class TEmailListExport : public TEmailExportBase {
    Q_OBJECT
public:
    TEmailListExport(QTreeView* pList, TVSTTextSourceType pFilter, IMailNotificationIconPtr pTrayIcon,
                     bool pShowDialogs, IKovProgressControl* pProgress, const QStringList& pChartFileNames,
                     const QString& pScanTitle, const QString& pScanPath, QObject* pParent = nullptr);

protected:
    bool PrepareMail(QString& pReason) override;

private:
    QPointer<QTreeView> fList;
    QString fScanPath;
    QString fScanTitle;
    QStringList fChartFileNames;
    TVSTTextSourceType fFilter;
};

// The main window's notification-area icon as a report mail uses it.
class TTrayIconNotification : public IMailNotificationIcon {
public:
    explicit TTrayIconNotification(QSystemTrayIcon* pIcon);
    void ShowBalloon(const QString& pTitle, const QString& pText) override;
    void Hide() override;

private:
    QPointer<QSystemTrayIcon> fIcon;
};
