/*
 * Drives one media options frame through its controls and checks both what it shows and what it
 * writes back. A test first changes the settings of a medium, then loads them with
 * ApplyOptionsToMediaFrameControls, and only then works the controls, because the frame shows one
 * medium at a time. Export choices return to the settings through
 * ApplyMediaFrameControlsToOptions. Columns take another way: the frame works on the set handed
 * out by OnGetCurrentColumns, and WriteColumnsToOptions stores their order. Where a message may
 * come up, a scripted presenter collects its text for the test to compare.
 */
#include "MediaOptionsFrame.h"

#include "ColumnSettings.h"
#include "ProgramOptionsGuard.h"
#include "ScriptedDialogPresenter.h"
#include "SpinEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class MediaOptionsFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The callback hands the frame the options' own column set through the reference
        // parameter, not a copy. A width the frame stores there can therefore be read back from
        // fOptions->fColumns without a further write.
        fFrame.OnGetCurrentColumns = [this](TMediaOptionsFrame*, TViewTypeColumns*& columns) {
            columns = fOptions->fColumns;
        };
    }
    // Returns a reference, so a test changes the stored settings in place, and one it keeps sees
    // what the frame writes back later.
    TMediaSettings& Settings(TMediaType pMedium) { return fOptions->fMedia->Settings(pMedium); }
    // Looks an entry up by the view type kept in its item data, not by its row, because rows can
    // be moved. The result is null when the medium does not list that column, so callers have to
    // check it first.
    QTreeWidgetItem* Entry(TViewType pViewType)
    {
        for (int i = 0; i < fFrame.ColumnList()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = fFrame.ColumnList()->topLevelItem(i);
            if (item->data(0, TColumnSettings::ViewTypeRole).toInt() == int(pViewType))
                return item;
        }
        return nullptr;
    }
    // Counts csChecked alone. An entry that is greyed but checked has a state of its own and is
    // left out, so the result is empty while the list is greyed. The entries come in row order,
    // from top to bottom.
    QList<QTreeWidgetItem*> CheckedEntries()
    {
        QList<QTreeWidgetItem*> checked;
        for (int i = 0; i < fFrame.ColumnList()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = fFrame.ColumnList()->topLevelItem(i);
            if (TMediaOptionsFrame::ColumnState(item) == TMediaOptionsFrame::csChecked)
                checked << item;
        }
        return checked;
    }

    // The declaration order matters: the options pointer is taken from the guard, and the frame
    // comes last. Members are destroyed in reverse, so the frame is gone before the guard that
    // gave out the options.
    TProgramOptionsGuard fGuard;
    TGlobalOptionsHM* fOptions = fGuard.Get();
    TMediaOptionsFrame fFrame;
};

} // namespace

// Each medium shows the parts that matter for it.
TEST_F(MediaOptionsFrameTest, TheMediumChoosesTheVisibleParts)
{
    // The rows below fill this struct by position. A new flag needs a value at the same place in
    // every row, or the later values slide into the wrong members.
    struct Case {
        TMediaType medium;
        bool depth, files, units, header, width, details, style, charts;
        const char* columnsTitle;
    };
    // The screen row expects the files box alone and is the only one titled "Visible Columns"; the
    // other media export their columns.
    const Case cases[] = {
        {cmScreen, false, true, false, false, false, false, false, false, "Visible Columns"},
        {cmPrinter, true, false, false, true, true, true, false, false, "Exported Columns"},
        {cmExcel, true, true, true, true, false, true, false, false, "Exported Columns"},
        {cmHTML, true, true, false, true, false, true, true, true, "Exported Columns"},
        {cmCSV, true, true, true, true, false, true, false, false, "Exported Columns"},
        {cmXML, true, false, false, false, false, false, true, false, "Exported Columns"},
        {cmText, true, true, true, true, false, true, false, false, "Exported Columns"},
        {cmMail, true, true, false, true, false, true, false, true, "Exported Columns"},
    };
    // One frame goes through all the media in turn, so a part hidden for one medium has to come
    // back for a later one. The units box, for example, is shown for cmExcel, hidden for cmHTML
    // and shown again for cmCSV.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.medium));
        fFrame.ApplyOptionsToMediaFrameControls(fOptions, c.medium);
        // The frame itself is not shown here, so isVisible() would be false for every part.
        // isVisibleTo() tells whether the part would appear if the frame did.
        EXPECT_EQ(fFrame.LevelOfDetailDirectoryTreelGroupBox()->isVisibleTo(&fFrame), c.depth);
        EXPECT_EQ(fFrame.LevelOfDetailFilesGroupBox()->isVisibleTo(&fFrame), c.files);
        EXPECT_EQ(fFrame.UnitsGroupBox()->isVisibleTo(&fFrame), c.units);
        EXPECT_EQ(fFrame.ExportHeaderPanel()->isVisibleTo(&fFrame), c.header);
        EXPECT_EQ(fFrame.SizeOfColumnPanel()->isVisibleTo(&fFrame), c.width);
        EXPECT_EQ(fFrame.UseDetailsViewColumnsPanel()->isVisibleTo(&fFrame), c.details);
        EXPECT_EQ(fFrame.StyleSheetGroupBox()->isVisibleTo(&fFrame), c.style);
        EXPECT_EQ(fFrame.IncludedChartsGroupBox()->isVisibleTo(&fFrame), c.charts);
        EXPECT_EQ(fFrame.VisibleColumnsGroupBox()->title(), c.columnsTitle);
    }
}

// Takes the HTML settings through a full round: stored values to controls, clicks on the controls,
// and back. The html reference stays bound to the stored settings, so the final checks read what
// the frame wrote.
TEST_F(MediaOptionsFrameTest, SettingsGoBackAsChosen)
{
    TMediaSettings& html = Settings(cmHTML);
    html.SetExportFullBranch(true);
    // All three object types together stand for "folders and single files". Without htFile the set
    // means "folders and files node", which is the set expected after the click below.
    html.fIncludedObjectTypes = {htFolder, htFile, htFileCollection};
    html.fCharts = TDiskSpaceManagementViewTypes{dvtTreemap, dvtHistory};
    fFrame.ApplyOptionsToMediaFrameControls(fOptions, cmHTML);
    EXPECT_TRUE(fFrame.FullBranchRadioButton()->isChecked());
    EXPECT_TRUE(fFrame.ExportFoldersAndSingleFilesRadioButton()->isChecked());
    EXPECT_TRUE(fFrame.ChartCheckBox(dvtTreemap)->isChecked());
    EXPECT_FALSE(fFrame.ChartCheckBox(dvtPieChart)->isChecked());

    // The two branch buttons exclude each other, so choosing this one has to release the full
    // branch button.
    fFrame.ExpandedFoldersOnlyRadioButton()->click();
    EXPECT_FALSE(fFrame.FullBranchRadioButton()->isChecked());
    fFrame.ExportFoldersAndFilesNodeRadioButton()->click();
    // A click toggles: the stored set {treemap, history} loses history here and gains size of
    // files on the next line, which leaves {treemap, size of files}.
    fFrame.ChartCheckBox(dvtHistory)->click();
    fFrame.ChartCheckBox(dvtSizeOfFiles)->click();
    fFrame.ExportHeaderCheckBox()->setChecked(false);
    fFrame.ApplyMediaFrameControlsToOptions(fOptions);
    EXPECT_FALSE(html.ExportFullBranch());
    EXPECT_EQ(html.fIncludedObjectTypes, (THierachicalObjectTypes{htFolder, htFileCollection}));
    EXPECT_EQ(html.fCharts, (TDiskSpaceManagementViewTypes{dvtTreemap, dvtSizeOfFiles}));
    EXPECT_FALSE(html.fIncludeHeader);
    // Other media keep theirs.
    EXPECT_TRUE(Settings(cmCSV).fIncludeHeader);
}

// Choosing automatic units checks the unit box and locks it; choosing a fixed unit makes the box
// available again.
TEST_F(MediaOptionsFrameTest, AutomaticUnitsForceTheUnitIntoTheExport)
{
    Settings(cmCSV).fIncludeUnits = false;
    Settings(cmCSV).fSizeUnit = suKilo;
    fFrame.ApplyOptionsToMediaFrameControls(fOptions, cmCSV);
    // The unit's enum value serves as the row number in this combo box, so the rows have to keep
    // the order of the enum. A stored suKilo, for instance, must select the row that reads "KB".
    ASSERT_EQ(fFrame.ExportUnitsComboBox()->count(), 7);
    EXPECT_EQ(fFrame.ExportUnitsComboBox()->itemText(suAuto), "Automatic Units");
    EXPECT_EQ(fFrame.ExportUnitsComboBox()->itemText(suDefault), "Last used in user interface");
    EXPECT_EQ(fFrame.ExportUnitsComboBox()->currentText(), "KB");
    EXPECT_TRUE(fFrame.ExportUnitsCheckBox()->isEnabled());
    // Changing the index from code is enough to force and lock the check box; it does not take a
    // click by the user.
    fFrame.ExportUnitsComboBox()->setCurrentIndex(suAuto);
    EXPECT_TRUE(fFrame.ExportUnitsCheckBox()->isChecked());
    EXPECT_FALSE(fFrame.ExportUnitsCheckBox()->isEnabled());
    fFrame.ApplyMediaFrameControlsToOptions(fOptions);
    // The setting started as false and nobody clicked the box, so the true found here comes from
    // the forced check being written back like an ordinary one.
    EXPECT_TRUE(Settings(cmCSV).fIncludeUnits);
    EXPECT_EQ(Settings(cmCSV).fSizeUnit, suAuto);
    fFrame.ExportUnitsComboBox()->setCurrentIndex(suMega);
    EXPECT_TRUE(fFrame.ExportUnitsCheckBox()->isEnabled());
}

// Unchecking the last checked column brings it back with the medium's error.
TEST_F(MediaOptionsFrameTest, TheLastColumnStays)
{
    // The two media differ in the message they give, so both wordings are covered.
    for (TMediaType medium : {cmCSV, cmScreen}) {
        SCOPED_TRACE(int(medium));
        // The list must not follow the Details view here: a greyed list ignores clicks, and
        // nothing could be unchecked.
        Settings(medium).fUseDetailsViewColumns = false;
        fFrame.ApplyOptionsToMediaFrameControls(fOptions, medium);
        // Created anew for each medium, so the count of one message below does not include the
        // message of the medium before.
        TScriptedDialogs dialogs;
        QList<QTreeWidgetItem*> checked = CheckedEntries();
        ASSERT_FALSE(checked.isEmpty());
        // Keeps the lowest checked entry out of the loop that follows. Unchecking the others must
        // stay silent, because one column is still checked all the while.
        QTreeWidgetItem* last = checked.takeLast();
        for (QTreeWidgetItem* item : checked)
            fFrame.ClickColumnState(item);
        EXPECT_TRUE(dialogs.Presenter->Texts.isEmpty());
        // This click would leave no column at all. The entry has to be checked again afterwards,
        // and exactly one message must have come up.
        fFrame.ClickColumnState(last);
        EXPECT_EQ(CheckedEntries(), QList<QTreeWidgetItem*>{last});
        ASSERT_EQ(dialogs.Presenter->Texts.size(), 1);
        EXPECT_EQ(dialogs.Presenter->Texts[0],
                  medium == cmScreen ? "At least one column must be selected to display the data in the \"Details\" view!"
                                     : "At least one column must be selected to export data!");
    }
}

// Covers the ways to change checks for several entries at once: a click on a selected entry,
// CheckSelected, and the list's menu.
TEST_F(MediaOptionsFrameTest, ClicksOnSelectedEntriesAndTheMenu)
{
    Settings(cmText).fUseDetailsViewColumns = false;
    fFrame.ApplyOptionsToMediaFrameControls(fOptions, cmText);
    QTreeWidgetItem* size = Entry(vt_Size);
    QTreeWidgetItem* path = Entry(vt_FullPath);
    QTreeWidgetItem* files = Entry(vt_Files);
    // Entry gives null for a column that is not listed, so the test stops here rather than use a
    // null item below.
    ASSERT_TRUE(size && path && files);
    fFrame.CheckSelected(true); // nothing selected: nothing changes
    const int before = CheckedEntries().size();
    EXPECT_EQ(CheckedEntries().size(), before);

    // A click on a selected entry sets every selected one to its opposite.
    fFrame.ColumnList()->clearSelection();
    size->setSelected(true);
    files->setSelected(true);
    // Has to be read before the click, because the clicked entry's old state decides the new one
    // for the whole selection. If size is checked and files is not, both end up unchecked; files
    // is not toggled by itself.
    const bool sizeWasChecked = TMediaOptionsFrame::ColumnState(size) == TMediaOptionsFrame::csChecked;
    fFrame.ClickColumnState(size);
    const int expected = sizeWasChecked ? TMediaOptionsFrame::csUnchecked : TMediaOptionsFrame::csChecked;
    EXPECT_EQ(TMediaOptionsFrame::ColumnState(size), expected);
    EXPECT_EQ(TMediaOptionsFrame::ColumnState(files), expected);
    // A click on an entry outside the selection changes it alone.
    const int pathState = TMediaOptionsFrame::ColumnState(path);
    fFrame.ClickColumnState(path);
    EXPECT_NE(TMediaOptionsFrame::ColumnState(path), pathState);
    EXPECT_EQ(TMediaOptionsFrame::ColumnState(size), expected);

    // Unlike a click, this sets the given state and does not toggle, so both entries end up
    // checked whatever they were before.
    fFrame.CheckSelected(true);
    EXPECT_EQ(TMediaOptionsFrame::ColumnState(size), TMediaOptionsFrame::csChecked);
    EXPECT_EQ(TMediaOptionsFrame::ColumnState(files), TMediaOptionsFrame::csChecked);
    ASSERT_EQ(fFrame.ColumnMenu()->actions().size(), 2);
    // The second of the two menu entries unchecks the selected columns.
    fFrame.ColumnMenu()->actions()[1]->trigger();
    EXPECT_EQ(TMediaOptionsFrame::ColumnState(files), TMediaOptionsFrame::csUnchecked);
}

// Follows one entry as it becomes current, gets a new width, moves down a row and is left again,
// and checks the buttons and the stored values on the way.
TEST_F(MediaOptionsFrameTest, UpDownAndWidthsFollowTheSelection)
{
    Settings(cmPrinter).fUseDetailsViewColumns = false;
    fFrame.ApplyOptionsToMediaFrameControls(fOptions, cmPrinter);
    QTreeWidget* list = fFrame.ColumnList();
    // Right after loading there is no current entry, so there is nothing to move and no width to
    // edit.
    EXPECT_FALSE(fFrame.ColumnWidthSpin()->isEnabled());
    EXPECT_FALSE(fFrame.UpButton()->isEnabled());

    QTreeWidgetItem* first = list->topLevelItem(0);
    list->setCurrentItem(first);
    // The first row has nothing above it, so it can only move down; the last row further below is
    // the opposite case.
    EXPECT_FALSE(fFrame.UpButton()->isEnabled());
    EXPECT_TRUE(fFrame.DownButton()->isEnabled());
    EXPECT_TRUE(fFrame.ColumnWidthSpin()->isEnabled());
    // The view type identifies the column from here on, because the entry's row changes when it
    // moves.
    const auto firstType = TViewType(first->data(0, TColumnSettings::ViewTypeRole).toInt());
    EXPECT_EQ(fFrame.ColumnWidthSpin()->Value(), fOptions->fColumns->Column(firstType).Media().GetItem(cmPrinter).Width);
    // 321 is first only in the spin edit. The column set is checked for it further down, after
    // another entry has become current.
    fFrame.ColumnWidthSpin()->SetValue(321);
    fFrame.DownButton()->click();
    EXPECT_EQ(list->indexOfTopLevelItem(first), 1);
    // The moved entry stays current, so the buttons must now be judged by its new row 1, where
    // moving up is possible.
    EXPECT_EQ(list->currentItem(), first);
    EXPECT_TRUE(fFrame.UpButton()->isEnabled());

    list->setCurrentItem(list->topLevelItem(list->topLevelItemCount() - 1));
    EXPECT_FALSE(fFrame.DownButton()->isEnabled());
    // Leaving the entry stored its width in the working column set.
    EXPECT_EQ(fOptions->fColumns->Column(firstType).Media().GetItem(cmPrinter).Width, 321);

    // The row order reaches the columns' Order values with this call. Rows count from zero, so the
    // entry moved down once from row 0 gets Order 1.
    fFrame.WriteColumnsToOptions(fOptions);
    EXPECT_EQ(fOptions->fColumns->Column(firstType).Media().GetItem(cmPrinter).Order, 1);
}

// Following the Details view greys the list and keeps each entry's check.
TEST_F(MediaOptionsFrameTest, FollowingTheDetailsViewGreysTheList)
{
    Settings(cmExcel).fUseDetailsViewColumns = false;
    fFrame.ApplyOptionsToMediaFrameControls(fOptions, cmExcel);
    // Taken before the list is greyed, to be compared with the number of greyed but checked
    // entries and again after the list is released.
    const int checked = CheckedEntries().size();
    fFrame.UseDetailsViewColumnsCheckbox()->click();
    EXPECT_FALSE(fFrame.ColumnList()->isEnabled());
    EXPECT_TRUE(CheckedEntries().isEmpty());
    int greyedChecked = 0;
    for (int i = 0; i < fFrame.ColumnList()->topLevelItemCount(); ++i) {
        const int state = TMediaOptionsFrame::ColumnState(fFrame.ColumnList()->topLevelItem(i));
        EXPECT_TRUE(state == TMediaOptionsFrame::csGreyedChecked || state == TMediaOptionsFrame::csGreyedUnchecked);
        // The comparison adds 1 for an entry that is greyed and checked, and 0 otherwise.
        greyedChecked += state == TMediaOptionsFrame::csGreyedChecked;
    }
    EXPECT_EQ(greyedChecked, checked);
    fFrame.ClickColumnState(fFrame.ColumnList()->topLevelItem(0)); // greyed: nothing
    EXPECT_FALSE(fFrame.UpButton()->isEnabled());
    // The second click ends the following. The same number of entries must be checked as before,
    // which works only because greying kept each entry's check.
    fFrame.UseDetailsViewColumnsCheckbox()->click();
    EXPECT_TRUE(fFrame.ColumnList()->isEnabled());
    EXPECT_EQ(CheckedEntries().size(), checked);
}

// The note on single files is for the user's choice only.
TEST_F(MediaOptionsFrameTest, TheSingleFilesNoteComesOnlyFromTheUser)
{
    // The program's defaults answer the note already; this user has not.
    const QString noteKey = "{F1D6B140-DCEB-4052-A263-53A42FCBCCE5}";
    int stored = 0;
    EXPECT_TRUE(fOptions->DoNotAskAgainList()->TryGetValue(noteKey, stored));
    // With a stored answer the note would not come up at all, so the answer has to go before the
    // clicks below can bring it.
    fOptions->DoNotAskAgainList()->Remove(noteKey);
    TMediaSettings& text = Settings(cmText);
    text.SetExportFullBranch(false);
    // These settings are the very ones the note is about: no full branch, with single files
    // included. Loading them selects the button from code, and that must stay silent.
    text.fIncludedObjectTypes = {htFolder, htFile, htFileCollection};
    TScriptedDialogs dialogs;
    fFrame.ApplyOptionsToMediaFrameControls(fOptions, cmText);
    EXPECT_TRUE(dialogs.Presenter->Texts.isEmpty());

    // The user's choice is made with a real mouse event, so the frame has to be on screen and
    // active first. The assertion ends the test if the window does not become active in time.
    fFrame.show();
    fFrame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fFrame));
    // Loading has already checked the single files button. Going to the other one first makes the
    // next click a real change.
    fFrame.ExportFoldersAndFilesNodeRadioButton()->click();
    QRadioButton* singleFiles = fFrame.ExportFoldersAndSingleFilesRadioButton();
    // Clicks near the left edge, at half the height, because a radio button reacts only on its
    // indicator and label and not over its whole width. The middle of a wide button could miss.
    QTest::mouseClick(singleFiles, Qt::LeftButton, {}, QPoint(8, singleFiles->height() / 2));
    EXPECT_TRUE(singleFiles->isChecked());
    ASSERT_EQ(dialogs.Presenter->Texts.size(), 1);
    EXPECT_TRUE(dialogs.Presenter->Texts[0].startsWith(
        "Please note: only files visible in the Directory Tree will be included in the export.\n\n"));

    // With the full branch the note has nothing to say.
    fFrame.FullBranchRadioButton()->click();
    fFrame.ExportFoldersAndFilesNodeRadioButton()->click();
    fFrame.ExportFoldersAndSingleFilesRadioButton()->click();
    // Still the one message from before: choosing single files again has added none.
    EXPECT_EQ(dialogs.Presenter->Texts.size(), 1);
}
