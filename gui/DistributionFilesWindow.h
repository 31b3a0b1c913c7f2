#pragma once

#include "ViewTypes.h"

#include <QDialog>
#include <QStringList>

#include <memory>
#include <vector>

class QLabel;
class QTreeWidget;
class TFileDataHM;

// The files of one class of a distribution chart: name, folder, size and
// the date the class is counted by. It owns the file rows it shows.
class TDistributionFilesWindow : public QDialog {
    Q_OBJECT
public:
    explicit TDistributionFilesWindow(QWidget* pParent = nullptr);
    ~TDistributionFilesWindow() override;

    // Shows the files under the caption; pDateColumn is the date shown.
    void SetFiles(const QString& pCaption, std::vector<std::unique_ptr<TFileDataHM>> pFiles,
                  TViewType pDateColumn);
    // The full paths listed, in their order.
    QStringList Paths() const;
    QTreeWidget* List() const { return fList; }

private:
    QLabel* fCaption;
    QTreeWidget* fList;
    std::vector<std::unique_ptr<TFileDataHM>> fFiles;
};
