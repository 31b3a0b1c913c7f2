/*
 * Exercises the program options against a private options file and against settings kept in a
 * machine and a user scope. The fixture replaces static hooks for the program folder, command
 * line, machine access and service state before a test and sets them back afterwards. The usual
 * path is to open an options object, change it, save it with WriteOptions and open another one on
 * the same file, which acts as a restart. Machine settings take another way: their setters write
 * them at once, and they count only while that scope is writable. Tests without the fixture check
 * free routines.
 */
#include "GlobalOptionsHM.h"

#include "ConnectionString.h"
#include "DateTime.h"
#include "Fernwicket.h"
#include "RegUtils.h"
#include "SystemUtils.h"
#include "XMLUtils.h"

#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Every test has its own options file, command line and machine scope; the
// machine scope counts as writable unless a test says otherwise.
class ProductOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        fExeDir = TestEnv::makeTempDir("exe");
        TKovGlobalOptions::ExecutableFolder = [d = fExeDir] { return d; };
        SetArgs({});
        TKovGlobalOptions::ApplicationShowMainForm = true;
        TKOVCommonGlobalOptions::ResetAutomatedStartFlag();
        // Both hooks read the fixture's fields when they are called, so a test can change rights
        // or service state halfway through. They hold a pointer to the fixture, which is why
        // TearDown has to replace them.
        TGlobalOptionsHM::MachineScopeWritable = [this] { return fWritable; };
        TGlobalOptionsHM::ScanServiceState = [this] { return fServiceState; };
        // Both scopes are emptied, since what an earlier test stored there would otherwise be read
        // as this test's settings.
        TRegUtils::DeleteHive(TGlobalOptionsHM::SettingsKey, HKEY_LOCAL_MACHINE);
        TRegUtils::DeleteHive(TGlobalOptionsHM::SettingsKey, HKEY_CURRENT_USER);
        fFile = TestEnv::makeTempDir("options") + "/GlobalOptions.config";
    }
    void TearDown() override
    {
        // The hooks are static and outlive the fixture, so they are given values again that do not
        // refer to it. The start state is reset as well, for the test that starts as an automation
        // server.
        TKovGlobalOptions::ExecutableFolder = [] { return TSystem::GetExecutableDir(); };
        TKovGlobalOptions::CommandLineArguments = [] { return QCoreApplication::arguments(); };
        TKovGlobalOptions::ApplicationShowMainForm = true;
        TKOVCommonGlobalOptions::ResetAutomatedStartFlag();
        TGlobalOptionsHM::MachineScopeWritable = [] { return true; };
        TGlobalOptionsHM::ScanServiceState = [] { return 1060; };
        TRegUtils::DeleteHive(TGlobalOptionsHM::SettingsKey, HKEY_LOCAL_MACHINE);
        TRegUtils::DeleteHive(TGlobalOptionsHM::SettingsKey, HKEY_CURRENT_USER);
    }
    static void SetArgs(const QStringList& args)
    {
        // The first argument is the program's own name, as in a real command line, so the
        // arguments given come after it.
        TKovGlobalOptions::CommandLineArguments = [args] { return QStringList{"program"} + args; };
    }
    static void SetMachineValue(const QString& name, int value)
    {
        TRegUtils::SetKeyValue(TGlobalOptionsHM::SettingsKey + "\\" + name, value, HKEY_LOCAL_MACHINE);
    }
    // The default of -1 tells a value that was not written from a stored 0.
    static int MachineValue(const QString& name, int def = -1)
    {
        return TRegUtils::GetKeyValue(TGlobalOptionsHM::SettingsKey + "\\" + name, def, HKEY_LOCAL_MACHINE);
    }
    // Each call builds a new object on the same file, so opening again after WriteOptions is a
    // restart. With the default mode sbdNever, a test saves explicitly through WriteOptions.
    TKovGlobalOptionsPtr<TGlobalOptionsHM> Open(TSaveBeforeDestroy mode = sbdNever)
    {
        return TKovGlobalOptions::Create<TGlobalOptionsHM>(nullptr, mode, true, fFile, 0, true);
    }

    // The CSV export's columns in their order.
    static QList<TViewType> CsvColumns(TGlobalOptionsHM& o)
    {
        QList<TViewType> result;
        for (TColumn* column : o.fColumns->Columns(cmCSV, true))
            result << column->ViewType();
        return result;
    }

    QString fExeDir, fFile;
    bool fWritable = true;
    // With 4 the service counts as present. Tests set 1060 to put the options into client mode.
    int fServiceState = 4;
};

} // namespace

TEST_F(ProductOptions, DefaultsOfANewOptionsObject)
{
    auto o = Open();
    EXPECT_TRUE(o->fAutoStartService);
    EXPECT_TRUE(o->property("ShowScansList").toBool());
    EXPECT_TRUE(o->property("Chart3D").toBool());
    EXPECT_FALSE(o->property("ChartShowZeroInHistory").toBool());
    EXPECT_FALSE(o->property("ScanMD5CheckSum").toBool());
    EXPECT_EQ(o->ViewType(), vt_Alloc);
    EXPECT_EQ(o->ChartType(), dvtPieChart);
    EXPECT_EQ(o->fScansListHeight, 138);
    EXPECT_EQ(o->fDuplicatesCriteria, 517);
    EXPECT_EQ(o->fDuplicatesMinValue, 10240);
    EXPECT_EQ(o->fSimFolderMinSize, 1048576);
    EXPECT_EQ(o->fHistoryShowTypes, HistoryShowTypeBit(THistoryShowType::st_alloc));
    EXPECT_EQ(o->fEmailTransportType, ettSmtp);
    EXPECT_EQ(o->fLastSelectedScanType, TScanType::st_Windows);
    EXPECT_EQ(o->SizeUnit(), suMega);
    EXPECT_EQ(o->DBCommandTimeout(), 120);
    EXPECT_EQ(o->ProcessChangeJournalInterval(), 300000);
    EXPECT_TRUE(o->EnumeratorFlags().Contains(heoUseBackupPrivilege));
    EXPECT_TRUE(o->LogFile().endsWith("/Harrowmere_Log.txt"));
    EXPECT_TRUE(o->fDefaultCostUnit.endsWith("/year"));
    // No options file exists yet, so the lists hold what the program itself fills in.
    EXPECT_EQ(o->fFileTypes->Count(), TStandardFileTypes::StandardGroupCount);
    EXPECT_EQ(o->fExportOptions->Count(), 8);
    EXPECT_EQ(o->fFileAges->Items.size(), 7);
    EXPECT_EQ(o->CheckStateStrings()->Strings,
              QStringList({"GUI default", "Web Client", "Custom 1", "Custom 2", "Custom 3"}));
    int answer = 0;
    // The caption of a suppressed question is not kept, only its key and the answer, which is 1
    // here.
    EXPECT_TRUE(o->DoNotAskAgainList()->TryGetValue("{F1D6B140-DCEB-4052-A263-53A42FCBCCE5}", answer));
    EXPECT_EQ(answer, 1);
    // The report save dialog offers text first, also after a factory reset.
    EXPECT_EQ(o->fLastReportFileType, TFileFilter::ffText);
    // Another value goes in first, so that the factory reset has something to undo.
    o->fLastReportFileType = TFileFilter::ffHtml;
    o->ResetToFactorySettings();
    EXPECT_EQ(o->fLastReportFileType, TFileFilter::ffText);
    // A list export offers a workbook first, also after a factory reset.
    EXPECT_EQ(o->fLastListExportFileType, TFileFilter::ffExcelSave);
    o->fLastListExportFileType = TFileFilter::ffCsv;
    o->ResetToFactorySettings();
    EXPECT_EQ(o->fLastListExportFileType, TFileFilter::ffExcelSave);
}

TEST_F(ProductOptions, OptionsRoundTripThroughTheOptionsFile)
{
    {
        auto o = Open();
        // Set by property name, not by field, as the names are what the file stores. The checks on
        // the XML below show that ChartOtherSliceValue is also written under its older name
        // OtherSliceValue.
        o->SetProperty("Chart3D", false);
        o->SetProperty("ChartOtherSliceValue", 7);
        o->SetViewType(vt_Files);
        o->SetChartType(dvtTreemap);
        // More than 32 bits can hold, so a narrowing on the way to the file or back would show.
        o->fSimFolderMinSize = 5000000000LL;
        o->fDefaultCostPerGB = 2.5;
        o->fLastSelectedScanType = TScanType::st_Linux;
        // The placeholder is stored as it is and filled in only by GenerateReportTitle, which
        // turns it into "Report of /srv" for the path /srv.
        o->fReportTitle = "Report of %PATH%";
        o->SetSizeUnit(suGiga);
        o->fFileAges->Items = {2, 2147483647};
        o->fDefaultSSHLogin->ServerName = "host";
        o->fDefaultSSHLogin->SetPassword("ssh secret");
        o->fExportOptions->GetItem(2)->fUseByteValues = true;
        o->fColumns->Column(vt_Size).Media().GetItem(cmExcel).Width = 321;
        o->fFileTypes->AddNewGroup(TStandardFileTypes::CreateGroup("Mine", "", "", "*.mine"));
        EXPECT_EQ(o->fPredefinedSearchOptions->Count(), 0);
        o->fPredefinedSearchOptions->Add("Old", std::make_shared<TSearchOptionCollectionHM>(
                                                    TSearchOptionCollectionHM::Predefined(psOldestFiles)));
        ASSERT_TRUE(o->WriteOptions());
    }
    // Read after the first object is gone and before the second is opened, so this is exactly what
    // the restart will find. The SSH password must not be readable in it, although GetPassword
    // gives it back after the restart.
    const QByteArray xml = TestEnv::readFile(fFile);
    EXPECT_FALSE(xml.contains("ssh secret"));
    const auto doc = TXMLUtils::ReadXMLDocumentFromFile(fFile);
    ASSERT_TRUE(doc.has_value());
    const QDomElement root = doc->documentElement();
    EXPECT_EQ(root.attribute("Type"), "TGlobalOptionsHM");
    // Both names of an aliased option are stored.
    EXPECT_EQ(root.firstChildElement("Chart3D").text(), "False");
    EXPECT_EQ(root.firstChildElement("Show3D").text(), "False");
    EXPECT_EQ(root.firstChildElement("OtherSliceValue").text(), "7");
    EXPECT_FALSE(root.firstChildElement("ColumnsV4").isNull());

    auto o = Open();
    EXPECT_FALSE(o->fChart3D);
    EXPECT_EQ(o->fChartOtherSliceValue, 7);
    EXPECT_EQ(o->ViewType(), vt_Files);
    EXPECT_FALSE(o->fHistoryShowTotalDiskSpace);
    EXPECT_EQ(o->ChartType(), dvtTreemap);
    EXPECT_EQ(o->fSimFolderMinSize, 5000000000LL);
    EXPECT_DOUBLE_EQ(o->fDefaultCostPerGB, 2.5);
    EXPECT_EQ(o->fLastSelectedScanType, TScanType::st_Linux);
    EXPECT_EQ(o->GenerateReportTitle("/srv"), "Report of /srv");
    EXPECT_EQ(o->SizeUnit(), suGiga);
    EXPECT_EQ(o->fFileAges->Items, QList<qint64>({2, 2147483647}));
    EXPECT_EQ(o->fDefaultSSHLogin->ServerName, "host");
    EXPECT_EQ(o->fDefaultSSHLogin->GetPassword(), "ssh secret");
    EXPECT_TRUE(o->fExportOptions->GetItem(2)->fUseByteValues);
    EXPECT_EQ(o->fColumns->Column(vt_Size).Media().GetItem(cmExcel).Width, 321);
    // The new group goes in before the fallback group, which has to stay last: of 19 groups "Mine"
    // has index 17 and the fallback index 18.
    ASSERT_EQ(o->fFileTypes->Count(), 19);
    EXPECT_EQ(o->fFileTypes->GetItem(17).Caption(), "Mine");
    EXPECT_TRUE(o->fFileTypes->GetItem(18).IsFallBackGroup());
    // A saved search comes back with its criteria, not only its name.
    ASSERT_EQ(o->fPredefinedSearchOptions->Count(), 1);
    // Stored as "Old" and asked for as "old", so the lookup ignores letter case.
    const auto old = o->fPredefinedSearchOptions->GetSearchOptionsByName("old");
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->GetSearchOption(vt_LastChange, soLower));
}

TEST_F(ProductOptions, TheAclFormatOptionIsTheFormatOfTheAccessControlTexts)
{
    auto o = Open();
    // The format is one setting for the program: the property and the setter both have to change
    // what the free function AclStringFormat answers, not only the member of the options object.
    o->SetProperty("AclStringFormat", int(TAclStringFormat::BitVector));
    EXPECT_EQ(AclStringFormat(), TAclStringFormat::BitVector);
    o->SetAclStringFormat(TAclStringFormat::UnixEnhanced);
    EXPECT_EQ(AclStringFormat(), TAclStringFormat::UnixEnhanced);
    EXPECT_EQ(o->AclStringFormat(), TAclStringFormat::UnixEnhanced);
}

TEST_F(ProductOptions, AnOlderNameOfAnOptionIsStillRead)
{
    // The stored values are the opposite of the defaults, for instance of Chart3D, which starts as
    // true, and ChartShowZeroInHistory, which starts as false. An old name that is not read would
    // therefore show.
    TestEnv::writeFile(fFile, "<GlobalOptions Version=\"2\" Type=\"TGlobalOptionsHM\">"
                              "<Show3D>False</Show3D><ShowLegend>False</ShowLegend>"
                              "<ShowZeroInHistoryChart>True</ShowZeroInHistoryChart>"
                              "<ShowDrivesPanel>False</ShowDrivesPanel></GlobalOptions>");
    auto o = Open();
    EXPECT_FALSE(o->fChart3D);
    EXPECT_FALSE(o->fChartShowLegend);
    EXPECT_TRUE(o->fChartShowZeroInHistory);
    EXPECT_FALSE(o->property("ShowScansList").toBool());
    // A store without a saved group list keeps the standard groups.
    EXPECT_EQ(o->fFileTypes->Count(), TStandardFileTypes::StandardGroupCount);
}

TEST_F(ProductOptions, ReadingNormalisesStoredValues)
{
    struct Case {
        const char* appVersion;
        int tab;
        int chartType;
        int viewType;
        int fileAgesDateType;
        TDiskSpaceManagementViewType expectedChart;
        TViewType expectedView;
        TViewType expectedAges;
    };
    // In the rows of 5.2 the tab index decides the chart, whatever the stored chart type: tab 0
    // turns a history chart into a pie chart, and tab 7 turns a bar chart into the age of files.
    // In 5.3 the stored type stands. A view by name becomes one by size, and an owner as the date
    // type becomes the last change.
    const Case cases[] = {
        {"5.2", 0, dvtHistory, vt_Alloc, vt_LastAccess, dvtPieChart, vt_Alloc, vt_LastAccess},
        {"5.2", 7, dvtBarChart, vt_Name, vt_Owner, dvtAgeOfFiles, vt_Size, vt_LastChange},
        {"5.2", 3, dvtPieChart, vt_Files, vt_CreationDate, dvtExtensionsBarChart, vt_Files, vt_CreationDate},
        {"5.3", 0, dvtHistory, vt_Size, vt_LastChange, dvtHistory, vt_Size, vt_LastChange},
    };
    for (const Case& c : cases) {
        // The file is overwritten for each case, and the options object lives only for one round,
        // so nothing is carried over from the case before.
        TestEnv::writeFile(fFile,
                           QString("<GlobalOptions Version=\"2\" AppVersion=\"%1\"><TabIndex>%2</TabIndex>"
                                   "<ChartType>%3</ChartType><ViewType>%4</ViewType>"
                                   "<FileAgesDateType>%5</FileAgesDateType></GlobalOptions>")
                               .arg(c.appVersion)
                               .arg(c.tab)
                               .arg(c.chartType)
                               .arg(c.viewType)
                               .arg(c.fileAgesDateType)
                               .toUtf8());
        auto o = Open();
        EXPECT_EQ(o->ChartType(), c.expectedChart) << c.appVersion << " tab " << c.tab;
        EXPECT_EQ(o->ViewType(), c.expectedView) << c.appVersion << " tab " << c.tab;
        EXPECT_EQ(o->FileAgesDateType(), c.expectedAges) << c.appVersion << " tab " << c.tab;
    }
}

TEST_F(ProductOptions, PerMediumExportSettingsSurviveEveryRestart)
{
    auto choose = [](TGlobalOptionsHM& o) {
        TMediaSettings& csv = o.fMedia->Settings(cmCSV);
        csv.fIncludeHeader = false;
        csv.fIncludeUnits = false;
        csv.fExportFullBranch = true;
        csv.fSizeUnit = suKilo;
        csv.fIncludedObjectTypes.Include(htFile);
        // One column hidden, the first two shown swapped.
        o.fColumns->Column(vt_Size).Media().GetItem(cmCSV).Visible = false;
        // Orders are made regular before the first two shown columns are taken, so that swapping
        // their numbers swaps their places.
        o.fColumns->NormalizeOrders();
        const QList<TColumn*> shown = o.fColumns->Columns(cmCSV, true);
        std::swap(shown[0]->Media().GetItem(cmCSV).Order, shown[1]->Media().GetItem(cmCSV).Order);
        // Order was written straight into the columns, past the collection, so the collection is
        // told before the columns are listed again.
        o.fColumns->InvalidateColumnOrder();
        // Tab 0 with a history chart is the pair that a file of version 5.2 turns into a pie
        // chart. If the program took its own file for an old one, the chart type would give it
        // away.
        o.fTabIndex = 0;
        o.SetChartType(dvtHistory);
        // The column list as it stands now is what the later restarts are compared with.
        return CsvColumns(o);
    };
    // Declared before the lambda that compares with it, which holds it by reference; it is filled
    // by the call of choose below.
    QList<TViewType> chosenColumns;
    auto expectChosen = [&](TGlobalOptionsHM& o, int restart) {
        const TMediaSettings& csv = o.fMedia->Settings(cmCSV);
        EXPECT_FALSE(csv.fIncludeHeader) << restart;
        EXPECT_FALSE(csv.fIncludeUnits) << restart;
        EXPECT_TRUE(csv.fExportFullBranch) << restart;
        EXPECT_EQ(csv.fSizeUnit, suKilo) << restart;
        EXPECT_TRUE(csv.fIncludedObjectTypes.Contains(htFile)) << restart;
        EXPECT_EQ(CsvColumns(o), chosenColumns) << restart;
        EXPECT_EQ(o.ChartType(), dvtHistory) << restart;
    };
    {
        auto o = Open();
        chosenColumns = choose(*o);
        // Makes sure that hiding the size column took effect, since two lists with no change in
        // them would also compare as equal.
        ASSERT_FALSE(chosenColumns.contains(vt_Size));
        ASSERT_TRUE(o->WriteOptions());
    }
    // The program's own AppVersion is lower than the old format's last one:
    // reading and saving again, twice, changes nothing.
    for (int restart = 1; restart <= 2; ++restart) {
        auto o = Open();
        expectChosen(*o, restart);
        // Saving what was just read makes the second round check the rewritten file, not the one
        // the first object left.
        ASSERT_TRUE(o->WriteOptions());
    }

    // A file of the old format (one export list for all media, no per-medium
    // section) still has its export list carried over to every medium.
    {
        auto o = Open();
        for (int m = 0; m < TExportOptionCollection::ExportOptionCount; ++m)
            o->fExportOptions->GetItem(m)->fIncludeHeader = m != cmCSV;
        // Only the CSV entry differs from the others: no header, but byte values. After the
        // conversion these two must turn up as CSV settings, while HTML keeps its header.
        o->fExportOptions->GetItem(cmCSV)->fUseByteValues = true;
        ASSERT_TRUE(o->WriteOptions());
    }
    auto doc = TXMLUtils::ReadXMLDocumentFromFile(fFile);
    ASSERT_TRUE(doc.has_value());
    QDomElement root = doc->documentElement();
    // An old file is made from a current one by lowering the version and taking out the section
    // for the media, which leaves the export list as the only source.
    root.setAttribute("AppVersion", "5.2");
    // Without this check the test would prove nothing if the section had another name, because
    // removing a null element changes nothing.
    ASSERT_FALSE(root.firstChildElement("Media").isNull());
    root.removeChild(root.firstChildElement("Media"));
    ASSERT_TRUE(TXMLUtils::WriteXMLDocumentToFile(*doc, fFile));
    auto o = Open();
    EXPECT_FALSE(o->fMedia->Settings(cmCSV).fIncludeHeader);
    // The old list had only a flag for byte values; in the settings per medium it becomes the size
    // unit suByte.
    EXPECT_EQ(o->fMedia->Settings(cmCSV).fSizeUnit, suByte);
    EXPECT_TRUE(o->fMedia->Settings(cmHTML).fIncludeHeader);
    // The file still holds tab 0 and the history chart, and read as version 5.2 the tab wins.
    EXPECT_EQ(o->ChartType(), dvtPieChart);
}

TEST_F(ProductOptions, DerivedValuesAndTheirRules)
{
    auto o = Open();
    // An empty set of criteria is not accepted and gives the default 517, while a single criterion
    // such as 1 << 11 stays as it is.
    o->SetDuplicatesCriteria(0);
    EXPECT_EQ(o->DuplicatesCriteria(), 517);
    o->SetDuplicatesCriteria(1 << 11);
    EXPECT_EQ(o->DuplicatesCriteria(), 1 << 11);
    // The flag is the bit at the index of the list: index 3 gives 1 << 3, which is 8.
    o->fDefaultCheckStateListIndex = 3;
    EXPECT_EQ(o->DefaultCheckStateFlag(), 8u);
    // The older yes-or-no setters still work by setting the newer options behind them, here the
    // collision behaviour and, further down, the kind of link that is left.
    o->SetMoveRenameExistingFiles(true);
    EXPECT_EQ(o->fMoveFileCollisionBehavior, fcbRenameExisting);
    o->SetStubFileType(TStubFileType::sfShellShortCut);
    EXPECT_EQ(o->fMoveLeaveLinkType, ltSymbolicLink);
    o->SetStubFileType(TStubFileType::sfNone);
    EXPECT_EQ(o->fMoveLeaveLinkType, ltNone);
    // Bytes are shown without decimals. Going back restores the unit used before, mega, and with
    // it one decimal.
    o->SetSizeUnit(suByte);
    EXPECT_EQ(o->Decimals(), 0);
    o->RestoreLastSizeUnit();
    EXPECT_EQ(o->SizeUnit(), suMega);
    EXPECT_EQ(o->Decimals(), 1);
    // A limit pulls the current zoom along: a maximum of 250 takes 400 down to 250, and a minimum
    // of 300 then takes it up to 300, although that lies above the maximum set before.
    o->SetChartZoom(400);
    o->SetChartZoomMax(250);
    EXPECT_EQ(o->ChartZoom(), 250);
    o->SetChartZoomMin(300);
    EXPECT_EQ(o->ChartZoom(), 300);
    // Numbers outside the enumeration are refused with an exception instead of getting an empty
    // caption.
    EXPECT_THROW(GetDiskSpaceViewTypeCaption(TDiskSpaceManagementViewType(99)), EUnknownEnumException);
    EXPECT_EQ(GetDiskSpaceViewTypeCaption(dvtUsersPieChart), "Users pie chart");
    EXPECT_THROW(o->GetLastSuccessfullConnectionString(TDBType(42)), EUnknownEnumException);
}

TEST_F(ProductOptions, EmptySetsAndWastedViewAreStoredAsTheirDefaults)
{
    {
        auto o = Open();
        // The fields are written directly, to bring values into the file that reading has to
        // replace. The wasted view comes back as the view by size, not as vt_Alloc, which a new
        // options object would show.
        o->fHistoryShowTypes = 0;
        o->fViewType = vt_Wasted;
        ASSERT_TRUE(o->WriteOptions());
    }
    auto o = Open();
    EXPECT_EQ(o->fHistoryShowTypes, HistoryShowTypeBit(THistoryShowType::st_alloc));
    EXPECT_EQ(o->ViewType(), vt_Size);
}

TEST_F(ProductOptions, MachineWideValuesAreReadOnlyByAdministrators)
{
    SetMachineValue("MaxSubThreads", 3);
    SetMachineValue("ServicePriority", tpLowest);
    // The stored name ends in a double l, unlike the name of the setter. Both sides have to keep
    // this spelling, or values already stored would no longer be found.
    SetMachineValue("ProcessChangeJournalIntervall", 60000);
    SetMachineValue("HideUsersList", 1);
    SetMachineValue("timeout", 77);
    SetMachineValue("DisableRightsElevation", 1);
    {
        auto o = Open();
        EXPECT_EQ(o->GetMaximumThreads(), 3);
        EXPECT_EQ(o->GetThreadPriority(), tpLowest);
        EXPECT_EQ(o->ProcessChangeJournalInterval(), 60000);
        EXPECT_TRUE(o->HideUsersList());
        EXPECT_EQ(o->DBCommandTimeout(), 77);
        // No elevation; new roots still count hard-linked files once.
        EXPECT_EQ(o->EnumeratorFlags(), THierarchicalEnumeratorFlags{heoTrackHardLinksAndADS});
        // The setters write to the machine scope at once: the checks that follow read the new
        // values there, and WriteOptions is not called.
        o->SetProcessChangeJournalInterval(120000);
        o->SetMaximumThreads(5);
        o->SetThreadPriority(tpIdle);
        EXPECT_EQ(MachineValue("ProcessChangeJournalIntervall"), 120000);
        EXPECT_EQ(MachineValue("MaxSubThreads"), 5);
        EXPECT_EQ(MachineValue("ServicePriority"), int(tpIdle));
    }
    // The stored values are still there, 5 threads and 120000 among them, but without
    // administrator rights the new object answers the defaults 8 and 300000.
    fWritable = false;
    auto o = Open();
    EXPECT_FALSE(o->IsUserAnAdmin());
    EXPECT_EQ(o->GetMaximumThreads(), 8);
    EXPECT_EQ(o->ProcessChangeJournalInterval(), 300000);
    EXPECT_FALSE(o->HideUsersList());
    EXPECT_EQ(o->DBCommandTimeout(), 120);
    // Without the rights the setter changes neither the answer nor the store, which still holds
    // the 120000 written by the first block.
    o->SetProcessChangeJournalInterval(1000);
    EXPECT_EQ(o->ProcessChangeJournalInterval(), 300000);
    EXPECT_EQ(MachineValue("ProcessChangeJournalIntervall"), 120000);
}

TEST_F(ProductOptions, ConnectionStringsGoWhereTheSetupSays)
{
    // The first password ends at its semicolon, so the word after it is a piece of its own and
    // stays in the history. The quoted value at the end has a semicolon inside and has to go as a
    // whole. The braces of the driver are kept.
    const QString secret = "Provider=MSDASQL.1;Password=top;secret;Driver={MySQL ODBC};Server=db;PWD=\"a;b\"";
    // With the service here and administrator rights: the machine scope.
    {
        auto o = Open();
        ASSERT_FALSE(o->ClientMode());
        o->SetDBOptions(secret);
        o->WriteConnectionString(secret);
        // Stored encrypted, as the options file keeps it: no password in the clear.
        const QString stored = TRegUtils::GetKeyString(TGlobalOptionsHM::SettingsKey, "ConnectionString", "",
                                                       HKEY_LOCAL_MACHINE);
        // The text must be there before its content is judged, because an empty one would pass the
        // two checks that follow. Decoding it has to give the full string back, passwords
        // included.
        EXPECT_FALSE(stored.isEmpty());
        EXPECT_FALSE(stored.contains("top")) << stored.toStdString();
        EXPECT_FALSE(stored.contains("a;b")) << stored.toStdString();
        EXPECT_EQ(ConnectionStringFromStored(stored), secret);
        EXPECT_EQ(MachineValue("InitialDatabaseConnectionDone"), 1);
        // The date is stored as a whole number of days, ten days after today.
        EXPECT_EQ(MachineValue("NextMDBCompact"), int(Today()) + 10);
        EXPECT_EQ(o->ReadConnectionString(), secret);
        // The history keeps the string without its passwords, while ReadConnectionString still
        // answers it complete.
        ASSERT_EQ(o->ConnectionStrings()->Strings.size(), 1);
        EXPECT_EQ(o->ConnectionStrings()->Strings[0],
                  "Provider=MSDASQL.1;secret;Driver={MySQL ODBC};Server=db");
        ASSERT_TRUE(o->WriteOptions());
    }
    const QByteArray xml = TestEnv::readFile(fFile);
    EXPECT_FALSE(xml.contains("top")) << xml.constData();
    EXPECT_FALSE(xml.contains("a;b"));
    {
        auto o = Open();
        EXPECT_EQ(o->GetLastSuccessfullConnectionString(UNDEF), QString());
        const TDBType kind = ConnectionStringToDBType(secret);
        // With UNDEF the next check would ask for a kind that has no stored string, as the line
        // above shows, so the test stops here.
        ASSERT_NE(kind, UNDEF);
        EXPECT_EQ(o->GetLastSuccessfullConnectionString(kind), secret);
        // The string is offered twice more, by both methods that can add to the history, and the
        // list must stay at one entry.
        o->SetDBOptions(secret);
        o->AddConnectionString(secret);
        EXPECT_EQ(o->ConnectionStrings()->Strings.size(), 1) << "a known string is not added again";
    }
    // Without the service (client mode): the options file, encrypted.
    fServiceState = 1060;
    {
        auto o = Open(sbdNever);
        ASSERT_TRUE(o->ClientMode());
        o->WriteConnectionString("Data Source=/srv/x.fdb;Password=pw1");
        EXPECT_EQ(o->ReadConnectionString(), "Data Source=/srv/x.fdb;Password=pw1");
        ASSERT_TRUE(o->WriteOptions());
    }
    // In client mode the string goes into the options file, and its password must not be readable
    // there.
    EXPECT_FALSE(TestEnv::readFile(fFile).contains("pw1"));
    auto o = Open();
    EXPECT_EQ(o->ReadConnectionString(), "Data Source=/srv/x.fdb;Password=pw1");
    // With true as the argument the machine scope is asked, which still holds the string of the
    // first block: writing in client mode left it alone.
    EXPECT_EQ(o->ReadConnectionString(true), secret);
}

TEST_F(ProductOptions, WithoutMachineAccessTheUsersConnectionStringCounts)
{
    // Stored as plain text on purpose: a string that was not encrypted is read back as it is.
    TRegUtils::SetKeyString(TGlobalOptionsHM::SettingsKey, "ConnectionString", "machine", HKEY_LOCAL_MACHINE);
    fWritable = false;
    auto o = Open();
    // There is no string of the user yet, so the one of the machine counts, even without the right
    // to write there. As soon as the user has one, that one comes first.
    EXPECT_EQ(o->ReadConnectionString(true), "machine");
    TRegUtils::SetKeyString(TGlobalOptionsHM::SettingsKey, "ConnectionString", "user", HKEY_CURRENT_USER);
    EXPECT_EQ(o->ReadConnectionString(true), "user");
}

TEST_F(ProductOptions, AsAutomationServerTheOptionsAreReadButNeverWritten)
{
    {
        auto o = Open();
        // Saved by a normal start first, so that there is a value to read and to protect.
        o->fTopFilesCount = 42;
        ASSERT_TRUE(o->WriteOptions());
    }
    SetArgs({"-EMBEDDING"});
    {
        // The mode would allow saving on destruction, so the test covers that way of writing as
        // well as the explicit call.
        auto o = Open(sbdIntelligent);
        EXPECT_EQ(o->fTopFilesCount, 42);
        EXPECT_TRUE(o->StartedAsAutomationServer());
        EXPECT_TRUE(o->NOGUI());
        EXPECT_FALSE(TKovGlobalOptions::ApplicationShowMainForm);
        EXPECT_FALSE(o->property("ShowScansList").toBool());
        o->fTopFilesCount = 7;
        // The call answers success although nothing is written; a caller cannot tell from the
        // result that the file stayed as it was.
        EXPECT_TRUE(o->WriteOptions());
    }
    // The start state is static and would mark the next object as an automation server too, which
    // is why the arguments, the main form and the flag are all set back before the file is read
    // again.
    SetArgs({});
    TKovGlobalOptions::ApplicationShowMainForm = true;
    TKOVCommonGlobalOptions::ResetAutomatedStartFlag();
    auto o = Open();
    EXPECT_EQ(o->fTopFilesCount, 42);
}

TEST_F(ProductOptions, AsynchronousLoadingIsOffBetweenTheOutermostBeginAndEnd)
{
    // One switch is turned off beforehand, to show that the outermost end restores the values
    // found at the start instead of turning everything on.
    TKOVDiskSpaceGlobalOptions::AsyncGrowthLoading = false;
    // The calls nest and are counted: two begins need two ends, and the switches stay off after
    // the first end.
    TKOVDiskSpaceGlobalOptions::BeginNoAsync();
    TKOVDiskSpaceGlobalOptions::BeginNoAsync();
    EXPECT_FALSE(TKOVDiskSpaceGlobalOptions::AsyncAllowed());
    EXPECT_FALSE(TKOVDiskSpaceGlobalOptions::AsyncSizeLoading);
    TKOVDiskSpaceGlobalOptions::EndNoAsync();
    EXPECT_FALSE(TKOVDiskSpaceGlobalOptions::AsyncSizeLoading) << "restored only at the outermost end";
    TKOVDiskSpaceGlobalOptions::EndNoAsync();
    EXPECT_TRUE(TKOVDiskSpaceGlobalOptions::AsyncAllowed());
    EXPECT_TRUE(TKOVDiskSpaceGlobalOptions::AsyncSizeLoading);
    EXPECT_TRUE(TKOVDiskSpaceGlobalOptions::AsyncScanStateLoading);
    EXPECT_FALSE(TKOVDiskSpaceGlobalOptions::AsyncGrowthLoading);
    // One end too many is refused, and the count stays where it was, so asynchronous loading
    // remains allowed.
    EXPECT_THROW(TKOVDiskSpaceGlobalOptions::EndNoAsync(), ERangeError);
    EXPECT_TRUE(TKOVDiskSpaceGlobalOptions::AsyncAllowed());
    // The switch is static, so it is turned on again for the tests that follow.
    TKOVDiskSpaceGlobalOptions::AsyncGrowthLoading = true;
}

TEST_F(ProductOptions, TheFileManagerEntryIsWrittenAndRemoved)
{
    const QString file = TKOVDiskSpaceGlobalOptions::ContextMenuEntryFileName("HM Test");
    EXPECT_TRUE(file.startsWith(qEnvironmentVariable("XDG_DATA_HOME") + "/file-manager/actions/"));
    // Removing an entry that may not exist has to work, and it gives the test a known start.
    TKOVDiskSpaceGlobalOptions::SetExplorerContextMenuEntry(false, "HM Test");
    EXPECT_FALSE(TKOVDiskSpaceGlobalOptions::HasExplorerContextMenuEntry("HM Test"));

    // The texts come in the form of a Windows menu and have to be converted. The ampersand marking
    // the shortcut key is dropped, the quoted %1 becomes %f, and the line break becomes a space;
    // otherwise X=1 would stand in the entry file as a key of its own.
    TKOVDiskSpaceGlobalOptions::SetExplorerContextMenuEntry(true, "HM Test", true, "/opt/hm/icon.png",
                                                            "Scan with &Harrowmere",
                                                            "\"/opt/hm/Harrowmere\" \"%1\"\nX=1");
    EXPECT_TRUE(TKOVDiskSpaceGlobalOptions::HasExplorerContextMenuEntry("HM Test"));
    const QString text = QString::fromUtf8(TestEnv::readFile(file));
    EXPECT_TRUE(text.contains("\nName=Scan with Harrowmere\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nExec=\"/opt/hm/Harrowmere\" %f X=1\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nIcon=/opt/hm/icon.png\n"));
    // The first equals sign ends the key and the second belongs to the value, so the entry is
    // offered for exactly one selected item.
    EXPECT_TRUE(text.contains("\nSelectionCount==1\n"));
    EXPECT_TRUE(text.contains("MimeTypes=inode/directory;"));

    TKOVDiskSpaceGlobalOptions::SetExplorerContextMenuEntry(false, "HM Test");
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(TKOVDiskSpaceGlobalOptions::HasExplorerContextMenuEntry("HM Test"));
}

TEST(ConnectionStringHistory, PasswordKeysAreDropped)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // The cases differ in how the password is written: plain, quoted with spaces around key and
    // value and a semicolon inside, under a longer key that ends in Password, and in capitals. A
    // string that holds nothing else becomes empty, and semicolons within braces do not split a
    // piece.
    const Case cases[] = {
        {"Provider=SQLOLEDB.1;Password=x;User ID=sa", "Provider=SQLOLEDB.1;User ID=sa"},
        {"Driver={A;B};pwd = 'x;y' ;Server=s", "Driver={A;B};Server=s"},
        {"Jet OLEDB:Database Password=p;Data Source=a.mdb", "Data Source=a.mdb"},
        {"Data Source=/x.fdb", "Data Source=/x.fdb"},
        {"PASSWORD=only", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConnectionStringWithoutPassword(c.in), c.out) << c.in;
}

TEST_F(ProductOptions, ReadingTheOptionsFileDoesNotWriteTheMachineScope)
{
    // The machine scope and the file disagree on the priority. SetThreadPriority writes to the
    // machine scope, so reading the file must not pass its value on through that way.
    SetMachineValue("ServicePriority", tpNormal);
    TestEnv::writeFile(fFile,
                       "<GlobalOptions Version=\"2\"><ThreadPriority>0</ThreadPriority></GlobalOptions>");
    auto o = Open();
    EXPECT_EQ(MachineValue("ServicePriority"), int(tpNormal));
    EXPECT_EQ(o->GetThreadPriority(), tpNormal);
}

TEST(OptionsRoutines, AFolderIsReachableWhenItIsThereEvenIfNotOursToList)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/closed";
    ASSERT_TRUE(QDir().mkpath(folder));
    TestEnv::writeFile(dir.path() + "/file", "x");
    // A start value that the routine does not answer in this test, so that the 0 below must have
    // been written by the call.
    quint32 code = 99;
    EXPECT_TRUE(FolderIsReachable(dir.path(), code));
    EXPECT_EQ(code, 0u);
    // A missing path, a file in the place of a folder and a null path all get the same code 3.
    struct {
        QString path;
        quint32 code;
    } const missing[] = {{dir.path() + "/none", 3}, {dir.path() + "/file", 3}, {QString(), 3}};
    for (const auto& c : missing) {
        EXPECT_FALSE(FolderIsReachable(c.path, code)) << c.path.toStdString();
        EXPECT_EQ(code, c.code) << c.path.toStdString();
    }
    // A folder the program may not list still is there.
    QFile::setPermissions(folder, QFileDevice::Permissions());
    EXPECT_TRUE(FolderIsReachable(folder, code));
    // Which code comes back depends on the user running the test: one who may still list the
    // folder, such as root, gets 0, another one gets 5. Both count as reachable.
    EXPECT_TRUE(code == 0 || code == 5) << code;
    // The rights are given back so that the temporary folder can be removed when dir is destroyed.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(OptionsRoutines, APathWithoutAShareKeepsItsOwnForm)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A local path comes back unchanged whether it exists or not; only a share would give it
    // another form.
    EXPECT_EQ(ToUNCIfReachable(dir.path()), dir.path());
    EXPECT_EQ(ToUNCIfReachable(dir.path() + "/none"), dir.path() + "/none");
}

TEST(OptionsRoutines, TheSharedShellFolderIsOneAndRunsItsMenusSynchronously)
{
    // The routine answers a reference to one object, so a setting changed on it would be seen by
    // each caller. The addresses are compared for that reason.
    TFernwicket& shared = SharedFernwicket();
    EXPECT_EQ(&shared, &SharedFernwicket());
    EXPECT_FALSE(shared.AsyncContextMenuOperations);
}

// The print margins and the recently used paths are kept in the options
// file: a path that is gone when it is used is not added, and a bad margin
// is never negative.
TEST_F(ProductOptions, PrintMarginsAndRecentlyUsedPathsSurviveARestart)
{
    const QString report = TestEnv::makeTempDir("recent") + "/report.xml";
    TestEnv::writeFile(report, "<Report/>");
    {
        auto o = Open();
        o->PrintMarginLeft = 500;
        o->PrintMarginTop = 1500;
        o->PrintMarginRight = 2000;
        o->PrintMarginBottom = 250;
        o->RecentlyUsedFilePaths().Add(report);
        // This path does not exist, so the list still has one entry after both calls.
        o->RecentlyUsedFilePaths().Add(report + ".missing");
        EXPECT_EQ(o->RecentlyUsedFilePaths().Texts(), QStringList{report});
        ASSERT_TRUE(o->WriteOptions());
    }
    auto o = Open();
    EXPECT_EQ((QList<int>{o->PrintMarginLeft, o->PrintMarginTop, o->PrintMarginRight, o->PrintMarginBottom}),
              (QList<int>{500, 1500, 2000, 250}));
    EXPECT_EQ(o->RecentlyUsedFilePaths().Texts(), QStringList{report});

    // Changes the saved file by hand, since the wrong value is meant to arrive through reading.
    // The negative left margin is read as 0.
    TestEnv::writeFile(fFile, TestEnv::readFile(fFile).replace("<Left>500</Left>", "<Left>-7</Left>"));
    EXPECT_EQ(Open()->PrintMarginLeft, 0);
}

// Switching the greying of deleted files gives the checked paths the other
// kind, with every entry. While deleted files are greyed out the list takes
// only paths that exist; otherwise it keeps the database's paths too.
TEST_F(ProductOptions, ChangingTheGreyingOfDeletedFilesKeepsTheCheckedPathsInTheMatchingKind)
{
    auto o = Open();
    ASSERT_TRUE(o->GreyOutDeletedFiles());
    EXPECT_FALSE(o->CheckedPaths().KeepsInvalidPaths());
    const QString existing = TestEnv::makeTempDir("checked");
    // Of the three, /data/a does not exist and is left out. The temporary folder is kept, and so
    // is the path on a share, which leaves two entries.
    o->CheckedPaths().AddStrings({"/data/a", existing, "//server/share/x"});
    EXPECT_EQ(o->CheckedPaths().Count(), 2);
    EXPECT_EQ(o->CheckedPaths().IndexOfPath("/data/a"), -1);
    EXPECT_GE(o->CheckedPaths().IndexOfPath(existing), 0);
    EXPECT_GE(o->CheckedPaths().IndexOfPath("//server/share/x"), 0);
    o->ClearCheckedPaths();
    // The switch is made through the property here and through the setter below; both have to
    // exchange the list.
    ASSERT_TRUE(o->setProperty("GreyOutDeletedFiles", false));
    EXPECT_TRUE(o->CheckedPaths().KeepsInvalidPaths());
    o->CheckedPaths().AddStrings({"/data/a", "/data/b/c.txt"});
    EXPECT_EQ(o->CheckedPaths().Strings(), (QStringList{"/data/a", "/data/b/c.txt"}));
    o->SetGreyOutDeletedFiles(true);
    EXPECT_FALSE(o->CheckedPaths().KeepsInvalidPaths());
    // Neither path exists, yet both are still there: the check for existing paths applies to
    // adding, not to taking entries over from the other kind. Otherwise switching the option would
    // lose what the user had checked.
    EXPECT_EQ(o->CheckedPaths().Strings(), (QStringList{"/data/a", "/data/b/c.txt"}));
    EXPECT_EQ(o->GetCheckStateByPath("/data/b/c.txt"), TCheckState::csCheckedNormal);
    // A web client greys nothing out: its list is the other kind too.
    o->SetIsWebClient(true);
    // The option itself was last set to true; the web client overrides what the getter answers.
    EXPECT_FALSE(o->GreyOutDeletedFiles());
    EXPECT_TRUE(o->CheckedPaths().KeepsInvalidPaths());
    EXPECT_EQ(o->CheckedPaths().Strings(), (QStringList{"/data/a", "/data/b/c.txt"}));
    o->ClearCheckedPaths();
    QDir(existing).removeRecursively();
}
