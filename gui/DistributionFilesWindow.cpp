/*
 * Builds a dialog with a caption above a sortable list of files and fills it from file objects
 * handed over by the caller. SetFiles takes the objects, makes a row from each and stores the full
 * path in the row, and Paths later reads those stored paths back.
 */
#include "DistributionFilesWindow.h"

#include "FileDataHM.h"
#include "SortArrowHeader.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

TDistributionFilesWindow::TDistributionFilesWindow(QWidget* pParent) : QDialog(pParent)
{
    setObjectName(QStringLiteral("DistributionFilesWindow"));
    // Closing the window deletes it, so it must be created with new and not used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    fCaption = new QLabel(this);
    fCaption->setWordWrap(true);
    fList = new QTreeWidget(this);
    fList->setObjectName(QStringLiteral("DistributionFilesList"));
    TSortArrowHeader::Install(fList);
    fList->setRootIsDecorated(false);
    fList->setUniformRowHeights(true);
    fList->setSortingEnabled(true);
    layout->addWidget(fCaption);
    layout->addWidget(fList, 1);
    resize(720, 420);
}

// Defined here because destroying fFiles needs the complete TFileDataHM, which the header only
// forward-declares.
TDistributionFilesWindow::~TDistributionFilesWindow() = default;

void TDistributionFilesWindow::SetFiles(const QString& pCaption,
                                        std::vector<std::unique_ptr<TFileDataHM>> pFiles,
                                        TViewType pDateColumn)
{
    setWindowTitle(pCaption.section(u'\n', 0, 0));
    fCaption->setText(pCaption);
    fList->clear();
    // Sorting stays off while the rows are filled, or a row could move as its cells are set.
    fList->setSortingEnabled(false);
    fList->setHeaderLabels({ShownViewTypeCaption(vt_Name, false), ShownViewTypeCaption(vt_PathWithoutName, false),
                            ShownViewTypeCaption(vt_Size, false), ShownViewTypeCaption(pDateColumn, false)});
    fFiles = std::move(pFiles);
    for (const std::unique_ptr<TFileDataHM>& file : fFiles) {
        auto* row = new QTreeWidgetItem(fList);
        row->setText(0, file->DisplayName());
        row->setText(1, file->GetParentPath());
        row->setText(2, file->GetFormattedString(vt_Size));
        row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        row->setText(3, file->GetFormattedString(pDateColumn));
        row->setData(0, Qt::UserRole, file->GetFullPath());
    }
    fList->setSortingEnabled(true);
    fList->sortByColumn(2, Qt::DescendingOrder);
    fList->header()->resizeSections(QHeaderView::ResizeToContents);
}

// The rows are read in their current sort order, not in the order SetFiles received the files.
QStringList TDistributionFilesWindow::Paths() const
{
    QStringList paths;
    for (int i = 0; i < fList->topLevelItemCount(); ++i)
        paths << fList->topLevelItem(i)->data(0, Qt::UserRole).toString();
    return paths;
}
