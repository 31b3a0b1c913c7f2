// The export-format frame's choices as the exports read them.
#include "MediaOptionsFrame.h"

#include "ColumnSettings.h"
#include "HierarchicalExport.h"
#include "ProgramOptionsGuard.h"
#include "TextExport.h"

#include <QComboBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

// Columns ticked, moved and a unit chosen in the CSV frame make the CSV
// export's header and its size format.
TEST(MediaOptionsExport, TheCsvFrameShapesTheExportHeader)
{
    TProgramOptionsGuard guard;
    TGlobalOptionsHM* options = guard.Get();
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
}
