// The Options dialog on the program's options: every page written and read
// back, the General and Duplicates pages' rules, the agent's settings in
// the machine settings and the pages of the export kinds.
#include "GuiUnitsFixture.h"

#include "CdoMessage.h"
#include "CdoTransportSettings.h"
#include "ComboBoxes.h"
#include "ConnectionString.h"
#include "DatabaseConnectionPage.h"
#include "DistributionListEditor.h"
#include "EmailFrame.h"
#include "Exceptions.h"
#include "FileGroupsEditFrame.h"
#include "FirebirdEmbedded.h"
#include "GlobalOptionsHM.h"
#include "Int64Edit.h"
#include "KOVEdit.h"
#include "ListViewNavigation.h"
#include "PageControl.h"
#include "MediaOptionsFrame.h"
#include "OptionsDLG.h"
#include "PatternManager.h"
#include "ScriptedDialogPresenter.h"
#include "SpinEdit.h"
#include "StartedProgramFixture.h"
#include "MainStatusBar.h"
#include "StandardFileTypes.h"
#include "WidgetTestUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// The options are one object shared by the whole process. Tests write into it, dialogs load from
// it and save into it, so a value set here is what the next loaded dialog shows, and it stays set
// until something overwrites it.
TGlobalOptionsHM& OptionsUnderTest()
{
    return *TGlobalOptionsHM::Instance();
}

} // namespace

// Gives the tests dialogs that are filled but not shown, and a way to read the machine settings
// past the dialog. Options must be set before Loaded() is called, because the pages take their
// values at that moment.
class OptionsDialog : public TGuiUnitsFixture {
protected:
    void SetUp() override
    {
        TGuiUnitsFixture::SetUp();
        // Installed before the test body runs, since the body may open modal windows.
        WidgetTest::InstallModalGuard(30000);
        // The stored database stays: saving neither tests nor asks.
        OptionsUnderTest().WriteConnectionString(
            FirebirdFileConnectionString(TestEnv::makeTempDir("options-db") + "/scan.fdb"), false);
    }
    // A dialog loaded as a showing loads it.
    std::unique_ptr<TOptionsDLG> Loaded()
    {
        auto dialog = std::make_unique<TOptionsDLG>(nullptr);
        // Constructing the dialog is not enough here: ShowModal() is not involved, so the pages
        // have to be filled by an explicit call.
        dialog->LoadPages();
        return dialog;
    }
    int MachineValue(const char* name)
    {
        // The fallback of -1 keeps a value that was never written apart from the expected ones,
        // such as 3 or 420000.
        return OptionsUnderTest().RegistryWriterHKLM()->ReadInteger(QString(), name, -1);
    }
};

TEST_F(OptionsDialog, FourteenPagesInThreeGroupsAndTheHeaderNamesTheGroup)
{
    auto dialog = Loaded();
    // Fatal on purpose: the caption list and page constants below mean nothing if the number of
    // pages differs.
    ASSERT_EQ(dialog->PageCount(), TOptionsDLG::PageTotal);
    QStringList captions;
    for (const TMenuItem& item : dialog->ListViewNavigation->MenuItems)
        captions << item.Caption();
    // Each caption starts with a space, and its position is its page number: " Printer" is entry 5
    // and " Email" entry 11, the same numbers the export kinds are mapped to in the next test.
    EXPECT_EQ(captions, (QStringList{" General", " Details", " File Groups", " Duplicates", " Distributions",
                                     " Printer", " Excel", " HTML", " CSV", " XML", " Text", " Email",
                                     " Database", " Agent"}));
    EXPECT_TRUE(dialog->PageVisible(TOptionsDLG::pgGeneral));
    EXPECT_TRUE(dialog->PageVisible(TOptionsDLG::pgAgent)); // installed agent, writable machine scope
    dialog->SelectOptionsPage(TOptionsDLG::pgDatabase);
    EXPECT_TRUE(dialog->HeaderTitelLabel->text().endsWith(" - System Options"))
        << dialog->HeaderTitelLabel->text().toStdString();
    EXPECT_TRUE(dialog->HeaderDescriptionLabel->text().contains("infrastructural settings"));
    // Beyond the list: the last entry.
    dialog->SelectOptionsPage(99);
    // The database page was selected before, so landing on the agent page shows that 99 was
    // brought down to the last page rather than ignored.
    EXPECT_EQ(dialog->SelectedPageIndex(), TOptionsDLG::pgAgent);
    EXPECT_EQ(dialog->property("helpContext").toInt(), 136);
}

TEST_F(OptionsDialog, ExportKindsOpenTheirPages)
{
    // The page numbers are plain literals, so inserting or moving a page breaks this table and has
    // to be followed here. Printer and PDF share page 5, and the screen kind opens page 0.
    const struct {
        TMediaType medium;
        int page;
    } rows[] = {{cmScreen, 0}, {cmExcel, 6}, {cmText, 10}, {cmPrinter, 5}, {cmPDF, 5},
                {cmHTML, 7},   {cmCSV, 8},   {cmXML, 9},   {cmMail, 11}};
    for (const auto& r : rows)
        EXPECT_EQ(TOptionsDLG::MediaTypeToPageIndex(r.medium), r.page) << r.medium;
    try {
        // A kind without a page must raise an exception, not fall back to some page. The failure
        // on the next line is reached only if the call returns.
        TOptionsDLG::MediaTypeToPageIndex(cmTouchUI);
        ADD_FAILURE();
    } catch (const EInvalidArgumentValue& e) {
        EXPECT_TRUE(e.Message().startsWith("No option page defined for MediaType")) << e.Message().toStdString();
    }
}

// Every page edited and saved; a new dialog shows the edits, and the agent's
// settings are in the machine settings.
TEST_F(OptionsDialog, EveryPageIsSavedAndReadBackInANewDialog)
{
    // The first dialog stays alive to the end, because the second one is compared with its
    // controls.
    auto first = Loaded();
    TOptionsDLG& d = *first;
    // General
    d.LoadOpendDirectorysCheckBox->setChecked(!d.LoadOpendDirectorysCheckBox->isChecked());
    // The mode is chosen before the number: entry 0 is percent with a maximum of 100, and only
    // entry 1, megabytes, has room for 250.
    d.FilterFolderComboBox->setCurrentIndex(1);
    d.FilterFolderSpinEdit->SetValue(250);
    d.GreyOutDeletedFoldersCheckBox->setChecked(!d.GreyOutDeletedFoldersCheckBox->isChecked());
    d.DetermineIconsOnFileTypesCheckBox->setChecked(!d.DetermineIconsOnFileTypesCheckBox->isChecked());
    d.CompressedColorCheckBox->setChecked(!d.CompressedColorCheckBox->isChecked());
    d.BoldModeComboBox->setCurrentIndex(1);
    d.BoldValueSpinEdit->SetValue(40);
    d.PrintBoldCheckBox->setChecked(!d.PrintBoldCheckBox->isChecked());
    d.DateFormatComboBox->SetCurrentDateFormat(dfDateTimeLong);
    d.TreeGradientCheckBox->setChecked(!d.TreeGradientCheckBox->isChecked());
    d.ColorButton1->setProperty("color", 0x123456u);
    d.LongToolTipsCheckBox->setChecked(!d.LongToolTipsCheckBox->isChecked());
    // File groups: a pattern added to the first group.
    QTreeWidget* groups = d.FileGroupsFrame->Tree();
    ASSERT_GT(groups->topLevelItemCount(), 0);
    // The pattern goes to the current group, so the first one is selected before anything is
    // added. The lookup of "x.zzq" after saving must therefore give group 0.
    groups->setCurrentItem(groups->topLevelItem(0));
    d.FileGroupsFrame->Patterns()->Edit()->setText("*.zzq");
    d.FileGroupsFrame->Patterns()->AddClicked();
    EXPECT_TRUE(d.FileGroupChanged());
    // Duplicates
    d.DupLoadPerDirectoryCheckBox->setChecked(!d.DupLoadPerDirectoryCheckBox->isChecked());
    d.DupExcludeSystemFilesCheckBox->setChecked(!d.DupExcludeSystemFilesCheckBox->isChecked());
    d.ExcludeHardlinksCheckBox->setChecked(!d.ExcludeHardlinksCheckBox->isChecked());
    d.MinDuplicatesSizeSpinEdit->SetValue(4096);
    d.DuplicatesExcludePattern->SetDelimitedText("*.bak:/var/cache/*");
    // click() emits clicked() as a user's press does, whereas setChecked() emits only toggled().
    d.DupMD5CheckBox->click();
    // Distributions: the age editor made by showing its page.
    d.SelectOptionsPage(TOptionsDLG::pgDistributions);
    ASSERT_NE(d.FileAgesEditor(), nullptr);
    // Only the editor of the distribution being shown is made; the one for sizes is still null.
    EXPECT_EQ(d.SizeDistEditor(), nullptr);
    d.FileAgesTypeComboBox->setCurrentIndex(0);
    // The cast and the check after it cover two cases at once: no first row, and a first row of
    // another editor type.
    auto* row = dynamic_cast<TSpinComboIntervalEditor*>(d.FileAgesEditor()->Rows().value(0));
    ASSERT_NE(row, nullptr);
    // The unit is set before the number. With the first unit, a 3 is stored as plain 3, which the
    // check of fFileAges after saving relies on.
    row->UnitComboBox()->setCurrentIndex(0);
    row->SpinEdit()->SetValue(3);
    // Export kinds
    for (TMediaType m : {cmPrinter, cmExcel, cmHTML, cmCSV, cmText, cmMail})
        d.MediaFrame(m)->ExportHeaderCheckBox()->setChecked(!d.MediaFrame(m)->ExportHeaderCheckBox()->isChecked());
    // XML is left out of the header loop above and is tested through its branch choice instead.
    d.MediaFrame(cmXML)->FullBranchRadioButton()->click();
    QTreeWidgetItem* firstColumn = d.MediaFrame(cmScreen)->ColumnList()->topLevelItem(0);
    const int columnState = TMediaOptionsFrame::ColumnState(firstColumn);
    d.MediaFrame(cmScreen)->ClickColumnState(firstColumn);
    // The new state is kept for the comparison with the second dialog. The assertion after it
    // makes sure the click changed something, as otherwise that comparison would prove nothing.
    const int changedColumnState = TMediaOptionsFrame::ColumnState(firstColumn);
    ASSERT_NE(changedColumnState, columnState);
    d.MediaFrame(cmHTML)->StyleSheetPathEdit()->setText("/srv/style.css");
    d.MediaFrame(cmXML)->StyleSheetPathEdit()->setText("/srv/report.xslt");
    d.ExcelDefaultTargetPathEdit->setText("/srv/report.xlsx");
    d.CollapsableExcelReportCheckBox->setChecked(!d.CollapsableExcelReportCheckBox->isChecked());
    d.ExcelHyperlinksFormatComboBox->setCurrentIndex(0);
    d.ListSeperatorCsvComboBox->setCurrentIndex(2);
    // Agent
    d.ScanPriorityComboBox->setCurrentIndex(2);
    // The box counts minutes while the stored value is in milliseconds: 7 becomes 7 * 60000 =
    // 420000.
    d.ChgJrlIntervalEdit->SetValue(7);
    d.MaxThreadsSpinEdit->SetValue(3);
    d.AutoStartCheckBox->setChecked(!d.AutoStartCheckBox->isChecked());

    // Fatal, because the change flags, the options and the second dialog all depend on a completed
    // save.
    ASSERT_TRUE(d.Save());
    EXPECT_TRUE(d.SettingsChanged());
    EXPECT_TRUE(d.FilterFolderChanged());
    EXPECT_TRUE(d.DuplicatesChanged());
    EXPECT_TRUE(d.ScanPriorityChanged());
    // Saving must not ask anything. Calling first() in the message does not touch an empty list,
    // because the streamed part is evaluated only when the expectation fails.
    EXPECT_TRUE(presenter->requests.isEmpty()) << TScriptedPresenter::Texts(presenter->requests.first()).toStdString();
    EXPECT_EQ(OptionsUnderTest().fOptionsTabIndex, TOptionsDLG::pgDistributions);
    EXPECT_EQ(OptionsUnderTest().fFileTypes->IndexOfFile("x.zzq"), 0);
    EXPECT_EQ(OptionsUnderTest().fFileAges->GetItem(0), 3);

    // Loaded only after the first dialog was saved, so what it shows can come only from the stored
    // options.
    auto second = Loaded();
    const TOptionsDLG& n = *second;
    // The box's own text goes into the message, as the loop below would otherwise not tell which
    // pair differs.
    auto expectSame = [](const QCheckBox* a, const QCheckBox* b) { EXPECT_EQ(a->isChecked(), b->isChecked()) << a->text().toStdString(); };
    // Only the first pair names its type; the other braces take theirs from it.
    for (auto [a, b] : {std::pair{d.LoadOpendDirectorysCheckBox, n.LoadOpendDirectorysCheckBox},
                        {d.GreyOutDeletedFoldersCheckBox, n.GreyOutDeletedFoldersCheckBox},
                        {d.DetermineIconsOnFileTypesCheckBox, n.DetermineIconsOnFileTypesCheckBox},
                        {d.CompressedColorCheckBox, n.CompressedColorCheckBox},
                        {d.PrintBoldCheckBox, n.PrintBoldCheckBox},
                        {d.TreeGradientCheckBox, n.TreeGradientCheckBox},
                        {d.LongToolTipsCheckBox, n.LongToolTipsCheckBox},
                        {d.DupLoadPerDirectoryCheckBox, n.DupLoadPerDirectoryCheckBox},
                        {d.DupExcludeSystemFilesCheckBox, n.DupExcludeSystemFilesCheckBox},
                        {d.ExcludeHardlinksCheckBox, n.ExcludeHardlinksCheckBox},
                        {d.CollapsableExcelReportCheckBox, n.CollapsableExcelReportCheckBox},
                        {d.AutoStartCheckBox, n.AutoStartCheckBox}})
        expectSame(a, b);
    EXPECT_EQ(n.FilterFolderComboBox->currentIndex(), 1);
    EXPECT_EQ(n.FilterFolderSpinEdit->Value(), 250);
    EXPECT_EQ(n.BoldModeComboBox->currentIndex(), 1);
    EXPECT_EQ(n.BoldValueSpinEdit->Value(), 40);
    EXPECT_EQ(n.DateFormatComboBox->CurrentDateFormat(), dfDateTimeLong);
    EXPECT_EQ(n.ColorButton1->property("color").toUInt(), 0x123456u);
    EXPECT_EQ(n.MinDuplicatesSizeSpinEdit->GetValue(), 4096);
    EXPECT_EQ(n.DuplicatesExcludePattern->GetStrings(false, false),
              (QStringList{"*.bak", "/var/cache/*"}));
    EXPECT_EQ(n.DuplicatesCriteria(), int(TOptionsDLG::dcMD5));
    EXPECT_EQ(n.FileAgesTypeComboBox->currentIndex(), 0);
    for (TMediaType m : {cmPrinter, cmExcel, cmHTML, cmCSV, cmText, cmMail})
        EXPECT_EQ(n.MediaFrame(m)->ExportHeaderCheckBox()->isChecked(),
                  d.MediaFrame(m)->ExportHeaderCheckBox()->isChecked())
            << m;
    EXPECT_TRUE(n.MediaFrame(cmXML)->FullBranchRadioButton()->isChecked());
    // Compared with the state noted after the click, not with a fixed number, since the starting
    // state depends on the options.
    EXPECT_EQ(TMediaOptionsFrame::ColumnState(n.MediaFrame(cmScreen)->ColumnList()->topLevelItem(0)),
              changedColumnState);
    EXPECT_EQ(n.MediaFrame(cmHTML)->StyleSheetPathEdit()->text(), "/srv/style.css");
    EXPECT_EQ(n.MediaFrame(cmXML)->StyleSheetPathEdit()->text(), "/srv/report.xslt");
    EXPECT_EQ(n.ExcelDefaultTargetPathEdit->text(), "/srv/report.xlsx");
    EXPECT_EQ(n.ExcelHyperlinksFormatComboBox->currentIndex(), 0);
    EXPECT_EQ(n.ListSeperatorCsvComboBox->currentIndex(), 2);
    EXPECT_EQ(n.ScanPriority(), tpHigher);
    EXPECT_EQ(n.ChgJrlIntervalEdit->Value(), 7);
    EXPECT_EQ(n.MaxThreadsSpinEdit->Value(), 3);
    EXPECT_EQ(n.SelectedPageIndex(), TOptionsDLG::pgDistributions);
    // The agent reads its three settings from the machine settings.
    EXPECT_EQ(MachineValue("ServicePriority"), int(tpHigher));
    EXPECT_EQ(MachineValue("ProcessChangeJournalIntervall"), 7 * 60000);
    EXPECT_EQ(MachineValue("MaxSubThreads"), 3);
}

// The rules of the General and Duplicates pages and the journal interval, as
// one table of edits and what they leave.
TEST_F(OptionsDialog, FilterModesCriteriaClicksAndTheIntervalInMinutes)
{
    // One case in three steps around a dialog: "before" prepares the options while no dialog is
    // loaded, "edit" works on the loaded dialog, and "check" looks at dialog and options once
    // Save() has succeeded.
    struct Row {
        const char* name;
        std::function<void(TGlobalOptionsHM&)> before;
        std::function<void(TOptionsDLG&)> edit;
        std::function<void(TOptionsDLG&)> check; // after saving
    };
    const QList<Row> rows = {
        {"MB 250 to percent leaves 100", [](auto& o) { o.fPercentFilterFolderMode = false; o.fFilterFolderValue = 250; },
         [](auto& d) {
             EXPECT_EQ(d.FilterFolderSpinEdit->Value(), 250);
             d.FilterFolderComboBox->setCurrentIndex(0);
             // Switching to percent lowers the maximum to 100 at once, so 250 is cut to 100 in the
             // box already, before any saving.
             EXPECT_EQ(d.FilterFolderSpinEdit->Value(), 100);
             EXPECT_EQ(d.FilterFolderSpinEdit->MaxValue(), 100);
         },
         [](auto& d) {
             EXPECT_TRUE(d.FilterFolderChanged());
             EXPECT_EQ(OptionsUnderTest().fFilterFolderValue, 100);
             EXPECT_TRUE(OptionsUnderTest().fPercentFilterFolderMode);
         }},
        {"unchanged filter reloads nothing", [](auto& o) { o.fPercentFilterFolderMode = false; o.fFilterFolderValue = 30; },
         [](auto&) {}, [](auto& d) { EXPECT_FALSE(d.FilterFolderChanged()); }},
        {"0 % to 0 MB stores the mode only", [](auto& o) { o.fPercentFilterFolderMode = true; o.fFilterFolderValue = 0; },
         [](auto& d) { d.FilterFolderComboBox->setCurrentIndex(1); },
         [](auto& d) {
             // A value of 0 in either mode does not count as a changed filter, yet the new mode is
             // stored.
             EXPECT_FALSE(d.FilterFolderChanged());
             EXPECT_FALSE(OptionsUnderTest().fPercentFilterFolderMode);
         }},
        {"the last criterion stays", [](auto& o) { o.SetDuplicatesCriteria(TOptionsDLG::dcSize); },
         [](auto& d) { d.DupSizeCheckBox->click(); },
         [](auto& d) {
             // Clicking the only ticked criterion would leave none, so the choice falls back to
             // what it was and no change is reported.
             EXPECT_EQ(d.DuplicatesCriteria(), int(TOptionsDLG::dcSize));
             EXPECT_FALSE(d.DuplicatesChanged());
         }},
        {"MD5 clears the other three", [](auto& o) { o.SetDuplicatesCriteria(517); },
         [](auto& d) { d.DupMD5CheckBox->click(); },
         [](auto& d) {
             // 517 is 512 + 4 + 1, three criteria as separate bits. The click replaces them all
             // with the single bit 2048 instead of adding it to them, which would give 2565.
             EXPECT_EQ(OptionsUnderTest().DuplicatesCriteria(), 2048);
             EXPECT_TRUE(d.DuplicatesChanged());
         }},
        {"Name clears MD5", [](auto& o) { o.SetDuplicatesCriteria(2048); },
         [](auto& d) { d.DupNameCheckBox->click(); },
         [](auto&) { EXPECT_EQ(OptionsUnderTest().DuplicatesCriteria(), int(TOptionsDLG::dcName)); }},
        {"5 minutes are 300000 ms", [](auto& o) { o.SetProcessChangeJournalInterval(60000); },
         [](auto& d) {
             // 60000 ms are shown as 1 minute; the 5 entered next must come back as 5 * 60000 =
             // 300000.
             EXPECT_EQ(d.ChgJrlIntervalEdit->Value(), 1);
             d.ChgJrlIntervalEdit->SetValue(5);
         },
         [this](auto&) {
             // The value must arrive in two places, the options object and the machine settings.
             // The lambda captures this because MachineValue() belongs to the fixture.
             EXPECT_EQ(OptionsUnderTest().ProcessChangeJournalInterval(), 300000);
             EXPECT_EQ(MachineValue("ProcessChangeJournalIntervall"), 300000);
         }},
        {"a priority outside the list shows none and stores normal", [](auto& o) { o.SetThreadPriority(tpIdle); },
         [](auto& d) { EXPECT_EQ(d.ScanPriorityComboBox->currentIndex(), -1); },
         [](auto& d) {
             // With no entry selected, saving stores tpNormal in place of tpIdle but does not
             // report a changed priority.
             EXPECT_FALSE(d.ScanPriorityChanged());
             EXPECT_EQ(OptionsUnderTest().GetThreadPriority(), tpNormal);
         }},
    };
    // The rows share the one options object, so each row sets the options it depends on itself. A
    // failed ASSERT ends the whole test, leaving out the remaining rows.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Has to run before Loaded(), or the dialog would show the values left by the previous
        // row.
        r.before(OptionsUnderTest());
        auto dialog = Loaded();
        r.edit(*dialog);
        ASSERT_TRUE(dialog->Save());
        r.check(*dialog);
    }
}

// The General page offers the program in the file manager's menu of
// folders: the box shows whether the entry is there, and saving writes or
// removes it.
TEST_F(OptionsDialog, TheGeneralPageAddsAndRemovesTheFileManagersEntry)
{
    const QString entry = TKOVDiskSpaceGlobalOptions::ContextMenuEntryFileName();
    // Without an entry at the start, the first pass finds the box unticked and has something to
    // create.
    QFile::remove(entry);
    // The order matters: the first pass writes the entry, and the second finds it, removes it and
    // so leaves nothing behind.
    for (const bool offered : {true, false}) {
        auto dialog = Loaded();
        // The box must show the state before the edit: unticked when the entry is about to be
        // added, ticked when the previous pass has written it.
        EXPECT_EQ(dialog->ContextMenuEntryCheckBox->isChecked(), !offered);
        dialog->ContextMenuEntryCheckBox->setChecked(offered);
        ASSERT_TRUE(dialog->Save());
        EXPECT_EQ(QFile::exists(entry), offered);
        EXPECT_EQ(TKOVDiskSpaceGlobalOptions::HasExplorerContextMenuEntry(), offered);
    }
}

// A dialog already shown only changes its page; a stored page opens when
// none is asked for.
TEST_F(OptionsDialog, ShowingAgainOnlySwitchesThePageAndCancelLeavesTheOptions)
{
    // A page other than the first, so that opening on it can be told from merely opening on page
    // 0.
    OptionsUnderTest().fOptionsTabIndex = TOptionsDLG::pgCSV;
    OptionsUnderTest().fBoldValue = 15;
    // The pages are not loaded by hand here, because ShowModal() is what is being tested.
    TOptionsDLG dialog(nullptr);
    int inner = 0;
    // Registered before ShowModal(), which does not return until the dialog is closed. An ASSERT
    // inside the lambda leaves only the lambda, not the test.
    WidgetTest::OnNextModal([&](QWidget* w) {
        auto* shown = qobject_cast<TOptionsDLG*>(w);
        ASSERT_EQ(shown, &dialog);
        EXPECT_EQ(shown->SelectedPageIndex(), TOptionsDLG::pgCSV);
        // This call is made on a dialog that is already showing. It returns 1 straight away with
        // the page switched, and the same dialog is still there to be cancelled.
        inner = shown->ShowModal(TOptionsDLG::pgDuplicates);
        EXPECT_EQ(shown->SelectedPageIndex(), TOptionsDLG::pgDuplicates);
        shown->BoldValueSpinEdit->SetValue(77);
        shown->CancelBtn->click();
    });
    // -1 asks for no particular page, so the stored one opens; 2 is the result of Cancel.
    EXPECT_EQ(dialog.ShowModal(-1), 2);
    // inner starts at 0, so this also shows that the callback ran.
    EXPECT_EQ(inner, 1);
    // The 77 typed into the box was dropped by Cancel, and the options keep their 15.
    EXPECT_EQ(OptionsUnderTest().fBoldValue, 15);
    EXPECT_FALSE(dialog.SettingsChanged());
}

// The General page's number boxes show the largest number of megabytes
// they take whole.
TEST_F(OptionsDialog, TheGeneralPagesNumberBoxesShowEveryDigit)
{
    auto dialog = Loaded();
    dialog->SelectOptionsPage(TOptionsDLG::pgGeneral);
    // The widths are measured below, so the dialog has to be really shown and laid out.
    dialog->show();
    for (auto [combo, spin] : {std::pair{dialog->FilterFolderComboBox, dialog->FilterFolderSpinEdit},
                               std::pair{dialog->BoldModeComboBox, dialog->BoldValueSpinEdit}}) {
        // Entry 1 is chosen first because the maximum belongs to the mode; under percent the
        // filter box would end at 100.
        combo->setCurrentIndex(1);
        spin->SetValue(spin->MaxValue());
        // Lets pending layout and text updates finish before the width is read.
        QApplication::processEvents();
        const QLineEdit* edit = spin->Edit();
        // 2147483647 is 2^31 - 1, the largest signed 32-bit number, ten digits long.
        EXPECT_EQ(edit->text(), "2147483647");
        // The line edit keeps 2 pixels either side of its text.
        const QRect room = edit->contentsRect().marginsRemoved(edit->textMargins());
        // The 4 is the two pixels on the left plus the two on the right.
        EXPECT_GE(room.width() - 4, edit->fontMetrics().horizontalAdvance(edit->text()))
            << spin->width() << " wide";
    }
}

// The Email page edits the options' mail and transport settings. Settings
// never made to send do not keep the other pages from being saved; settings
// changed into ones that cannot send keep the dialog on the Email page.
TEST_F(OptionsDialog, EmailPageLoadsSavesAndRefusesChangedSettingsThatCannotSend)
{
    TGlobalOptionsHM& options = OptionsUnderTest();
    // Sender and server are emptied, so the mail settings cannot send. The first dialog leaves
    // them alone and must still be able to save another page.
    options.fMail->SetMailFrom("");
    options.fCdoTransportSettings->SetServerAddress("");
    {
        auto dialog = Loaded();
        EXPECT_FALSE(dialog->EmailFrame->SMTPRadioButton->isHidden());
        EXPECT_FALSE(dialog->EmailFrame->MAPIRadioButton->isHidden());
        dialog->ExcelDefaultTargetPathEdit->setText("/srv/unrelated.xlsx");
        EXPECT_TRUE(dialog->Save());
        EXPECT_EQ(options.fDefaultExcelExportFile, "/srv/unrelated.xlsx");
    }
    {
        // Each dialog lives in its own block and is gone before the next one loads, so values pass
        // between them only through the options.
        auto dialog = Loaded();
        TEmailFrame& frame = *dialog->EmailFrame;
        frame.MailFromEdit->setText("reports@example.com");
        frame.MailToEdit->setText("admin@example.com; O'Brien@example.com");
        frame.MailSubjectEdit->setText("%s of %DATE%");
        frame.MailFormatComboBox->setCurrentIndex(0);
        frame.ServerAddressEdit->setText("smtp.example.com");
        // The ticked box is stored as cdoBasic, and it makes the user name and password necessary,
        // which the refusal further down depends on.
        frame.ServerRequiresAuthCheckBox->setChecked(true);
        frame.UsernameKovEdit->setText("reporter");
        frame.PasswordKovEdit->setText("secret");
        EXPECT_TRUE(dialog->Save());
    }
    EXPECT_EQ(options.fMail->GetMailFrom(), "reports@example.com");
    EXPECT_EQ(options.fMail->GetMailTo(), "admin@example.com; O'Brien@example.com");
    EXPECT_EQ(options.fMail->GetSubject(), "%s of %DATE%");
    EXPECT_EQ(options.fMail->GetFormat(), mfHtml);
    EXPECT_EQ(options.fCdoTransportSettings->GetServerAddress(), "smtp.example.com");
    EXPECT_EQ(options.fCdoTransportSettings->GetAuthenticationType(), cdoBasic);
    EXPECT_EQ(options.fCdoTransportSettings->GetPassword(), "secret");
    {
        auto dialog = Loaded();
        EXPECT_EQ(dialog->EmailFrame->PasswordKovEdit->text(), "secret");
        // Emptying the password while authentication stays on is a change into settings that
        // cannot send, unlike the untouched empty ones in the first block.
        dialog->EmailFrame->PasswordKovEdit->setText("");
        // An edit on another page, made to show that a refused save does not store it either.
        dialog->ExcelDefaultTargetPathEdit->setText("/srv/not-saved.xlsx");
        // The scripted answer has to be in place before Save(), which reports the refusal in a
        // message.
        TScriptedDialogs dialogs({mrClose});
        EXPECT_FALSE(dialog->Save());
        EXPECT_EQ(dialogs.Presenter->Texts, QStringList{"Username and/or password not valid."});
        EXPECT_EQ(dialog->SelectedPageIndex(), TOptionsDLG::pgEmail);
    }
    // A refused save is all or nothing: the old password and the earlier Excel path are both still
    // there.
    EXPECT_EQ(options.fCdoTransportSettings->GetPassword(), "secret");
    EXPECT_EQ(options.fDefaultExcelExportFile, "/srv/unrelated.xlsx");
}

// The transport is chosen on the Email page: SMTP or the desktop's mail
// client, which needs no SMTP settings.
TEST_F(OptionsDialog, EmailPageChoosesTheTransport)
{
    TGlobalOptionsHM& options = OptionsUnderTest();
    options.fEmailTransportType = ettMapi;
    // With the server address empty, the first save can succeed only because the chosen mail
    // client does not need one.
    options.fCdoTransportSettings->SetServerAddress("");
    {
        auto dialog = Loaded();
        EXPECT_TRUE(dialog->EmailFrame->MAPIRadioButton->isChecked());
        EXPECT_TRUE(dialog->Save());
    }
    EXPECT_EQ(options.fEmailTransportType, ettMapi);
    {
        auto dialog = Loaded();
        // Radio buttons of one group exclude each other, so checking this one releases the other.
        dialog->EmailFrame->SMTPRadioButton->setChecked(true);
        EXPECT_TRUE(dialog->Save());
    }
    EXPECT_EQ(options.fEmailTransportType, ettSmtp);
    {
        auto dialog = Loaded();
        EXPECT_TRUE(dialog->EmailFrame->SMTPRadioButton->isChecked());
        dialog->EmailFrame->MAPIRadioButton->setChecked(true);
        EXPECT_TRUE(dialog->Save());
    }
    EXPECT_EQ(options.fEmailTransportType, ettMapi);
}

// One picture per page, as a user sees the dialog.
TEST_F(OptionsDialog, Pictures)
{
    if (WidgetTest::ScreenshotDir().isEmpty())
        GTEST_SKIP() << "no screenshot folder asked for";
    auto dialog = Loaded();
    dialog->show();
    // Indexed by page number, so the names must stay in page order, with one for each of the pages
    // up to PageTotal.
    const char* const names[] = {"general", "details", "file-groups", "duplicates", "distributions",
                                 "printer", "excel",   "html",        "csv",        "xml",
                                 "text",    "email",   "database",    "agent"};
    for (int page = 0; page < TOptionsDLG::PageTotal; ++page) {
        dialog->SelectOptionsPage(page);
        // The condition is never true, so this simply waits out the whole 200 ms and lets the page
        // be drawn before the picture is taken.
        WidgetTest::WaitFor([] { return false; }, 200);
        WidgetTest::SaveScreenShot(dialog.get(), QString("options-%1").arg(names[page]));
    }
}

// The options opened from the started window's tool bar: a box ticked on
// the General page and applied changes nothing of the database connection
// (no word about it, no reconnection), and after a look at the Duplicates
// and Database pages and Cancel the window still shows its folder. The
// agent page, with no scan service installed, says in its tool tip how to
// install it.
class StartedOptions : public TStartedProgramFixture {
protected:
    // The connection as a user typed it ("Harrowmere CONNECTIONSTRING ..."):
    // the same database, written otherwise than the Database page writes it.
    void Configure(TGlobalOptionsHM& pOptions) override
    {
        QString typed = cs;
        typed.replace(";Persist Security Info=True", "");
        // Guards the premise of the test: if the removed part were not in the text, the connection
        // would be written just as it was before and nothing would be tested.
        ASSERT_NE(typed, cs);
        pOptions.WriteConnectionString(typed, true);
    }
};

TEST_F(StartedOptions, ApplyOnTheGeneralPageKeepsTheConnectionAndTheShownFolder)
{
    const QString entry = TKOVDiskSpaceGlobalOptions::ContextMenuEntryFileName();
    // With no entry present, the box starts unticked and the single click further down ticks it.
    QFile::remove(entry);
    Run([&](TMainForm& form) {
        const QString title = form.windowTitle();
        ASSERT_TRUE(title.contains("scanned")) << title.toStdString();
        // Set up before the action is triggered, as the dialog opened by the action is modal and
        // is operated entirely from this callback.
        WidgetTest::OnNextModal([&](QWidget* pWindow) {
            auto* dialog = qobject_cast<TOptionsDLG*>(pWindow);
            ASSERT_TRUE(dialog);
            dialog->SelectOptionsPage(TOptionsDLG::pgGeneral);
            dialog->ContextMenuEntryCheckBox->click();
            // Apply saves but leaves the dialog open, so the steps after it work on the same
            // dialog.
            dialog->ApplyBtn->click();
            dialog->SelectOptionsPage(TOptionsDLG::pgDuplicates);
            dialog->SelectOptionsPage(TOptionsDLG::pgDatabase);
            // Cancel does not take back what was applied; the entry's file must still exist
            // afterwards.
            dialog->CancelBtn->click();
        });
        form.OptionsAction->trigger();
        EXPECT_TRUE(QFile::exists(entry));
        for (const QString& text : dialogs->Presenter->Texts)
            EXPECT_FALSE(text.contains("database connection")) << text.toStdString();
        // Gives a reconnection, if one had been started, time to show its effect on the tree and
        // the title before they are checked.
        WidgetTest::Idle(300);
        // A current root alone is not enough; the tree must also still have rows.
        EXPECT_TRUE(form.CurrentRoot() && form.DirectoryTree()->Model()->rowCount(QModelIndex()) > 0);
        EXPECT_EQ(form.windowTitle(), title);
        // The status bar's agent panel says how to install the service.
        const QString panelTip = form.MainStatusBar->Panel(5)->toolTip();
        EXPECT_TRUE(panelTip.contains("/service/HarrowmereAgent /INSTALL")) << panelTip.toStdString();
    });
    // Removes the entry that Apply wrote, so it does not outlast the test.
    QFile::remove(entry);
}
