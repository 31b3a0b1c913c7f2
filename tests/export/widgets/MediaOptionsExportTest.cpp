// The export-format frame's choices as the exports read them.
#include "MediaOptionsFrame.h"

#include "ReportTreeFixture.h"

#include "ColumnSettings.h"
#include "HierarchicalExport.h"
#include "TextExport.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QTreeWidget>

#include <gtest/gtest.h>

using MediaOptionsExport = TReportTreeFixture;

// Columns ticked, moved and a unit chosen in the CSV frame make the CSV
// export's header and its size format, in the exporter and in the file a
// real export writes.
TEST_F(MediaOptionsExport, TheCsvFrameShapesTheExportHeader)
{
    TGlobalOptionsHM* options = &Options();
    options->fMedia->Settings(cmCSV).fUseDetailsViewColumns = false;

    TMediaOptionsFrame frame;
    frame.ApplyOptionsToMediaFrameControls(options, cmCSV);
    QTreeWidget* list = frame.ColumnList();
    // Only the size and the full path, the path first.
    QTreeWidgetItem* size = nullptr;
    QTreeWidgetItem* path = nullptr;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        const auto vt = TViewType(item->data(0, TColumnSettings::ViewTypeRole).toInt());
        if (vt == vt_Size)
            size = item;
        else if (vt == vt_FullPath)
            path = item;
    }
    ASSERT_TRUE(size && path);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        const bool wanted = item == size || item == path;
        if ((TMediaOptionsFrame::ColumnState(item) == TMediaOptionsFrame::csChecked) != wanted)
            frame.ClickColumnState(item);
    }
    list->setCurrentItem(path);
    while (list->indexOfTopLevelItem(path) > list->indexOfTopLevelItem(size))
        frame.MoveSelected(-1);
    frame.ExportUnitsComboBox()->setCurrentIndex(suKilo);
    frame.ApplyMediaFrameControlsToOptions(options);

    TCSVExport exporter;
    ExportColumns::Prepare(exporter.MediaSettings());
    EXPECT_EQ(exporter.ExportViewTypes(), QList<TViewType>({vt_FullPath, vt_Size}));
    const QString expected = options->fColumns->Column(vt_FullPath).Header().leftJustified(15, u' ') + "," +
                             options->fColumns->Column(vt_Size).Header().leftJustified(15, u' ');
    EXPECT_EQ(exporter.GetColumnHeaders(","), expected);
    EXPECT_EQ(exporter.MediaSettings().GetSizeFormat().SizeUnit, suKilo);
    ExportColumns::Free();

    // A real export of a root of 3 MiB with the frame's choices, read back.
    Media(cmCSV).fIncludedObjectTypes = {htFolder};
    Folder(Top(), "docs", 3 * 1024 * 1024);
    const QString file = fDir + "/export.csv";
    TCSVExport real;
    ASSERT_TRUE(real.Export(Top(), file, TRecursionLevel::Full(), nullptr, nullptr));
    const QStringList lines = QString::fromUtf8(TestEnv::readFile(file)).split(QRegularExpression("\\r?\\n"));
    // The title block, then the column header, then the rows.
    qsizetype first = 0;
    while (first < lines.size() && !lines[first].startsWith("\"/srv/data\""))
        ++first;
    ASSERT_TRUE(first > 0 && first < lines.size()) << lines.join('|').toStdString();
    const QString separator = real.MediaSettings().GetListSeparator();
    QStringList header = lines[first - 1].split(separator);
    for (QString& name : header)
        name = name.trimmed();
    EXPECT_EQ(header, QStringList({options->fColumns->Column(vt_FullPath).Header(),
                                   options->fColumns->Column(vt_Size).Header()}))
        << lines.join('|').toStdString();
    EXPECT_EQ(lines[first].split(separator), QStringList({"\"/srv/data\"", "3072.0 KB"}));
}
