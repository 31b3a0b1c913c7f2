/*
 * Runs the options store against real files in temporary folders. A typical test opens a store,
 * changes properties, registered objects or single values, calls WriteOptions, and then inspects
 * the XML or opens a second store over the same file. The command line, program folder, printer
 * services and automated-start flag are process-wide, so the fixture replaces them before a test
 * and resets them after it. The store refers to registered objects by pointer, so these must
 * outlive it or be dropped with DiscardRegisteredObjects.
 */
#include "GlobalOptions.h"
#include "ClassRegistry.h"
#include "CommonGlobalOptions.h"
#include "OptionsSamples.h"
#include "SystemUtils.h"
#include "XMLUtils.h"

#include "DateSettingsFixture.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Every test runs with a command line, program folder and printing system
// of its own, and gets the process-wide settings back afterwards.
class OptionsStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        fExeDir = TestEnv::makeTempDir("exe");
        // Captures a copy of the folder, not the fixture, so the function doesn't depend on the
        // fixture's lifetime.
        TKovGlobalOptions::ExecutableFolder = [d = fExeDir] { return d; };
        SetArgs({});
        TKovGlobalOptions::ApplicationShowMainForm = true;
        TKOVCommonGlobalOptions::ResetAutomatedStartFlag();
        TKOVCommonGlobalOptions::Printers = TPrinterServices();
        fDir = TestEnv::makeTempDir("options");
        fFile = fDir + "/GlobalOptions.config";
    }
    void TearDown() override
    {
        TKovGlobalOptions::ExecutableFolder = [] { return TSystem::GetExecutableDir(); };
        TKovGlobalOptions::CommandLineArguments = [] { return QCoreApplication::arguments(); };
        TKovGlobalOptions::ApplicationShowMainForm = true;
        TKOVCommonGlobalOptions::ResetAutomatedStartFlag();
        TKOVCommonGlobalOptions::Printers = TPrinterServices();
    }
    // Puts a program name in front, because QCoreApplication::arguments, which this replaces, also
    // has the program as its first entry.
    static void SetArgs(const QStringList& args)
    {
        TKovGlobalOptions::CommandLineArguments = [args] { return QStringList{"program"} + args; };
    }
    // Opens over fFile unless another file is named. The default mode sbdNever keeps the
    // destructor from saving properties, so what a test finds in the file comes from its own
    // WriteOptions call.
    TKovGlobalOptionsPtr<TSampleOptions> Open(TSaveBeforeDestroy mode = sbdNever,
                                              const QString& file = QString())
    {
        return TKovGlobalOptions::Create<TSampleOptions>(nullptr, mode, true, file.isEmpty() ? fFile : file,
                                                         0, true);
    }

    QString fExeDir, fDir, fFile;
};

} // namespace

TEST_F(OptionsStore, RoundTripOfASampleHierarchy)
{
    // A function-local static registers the class once per process, even if the test is repeated.
    // The second collection item is of this class and must come back as such.
    static const bool registered = TKovClassRegistry::RegisterClass<TSampleSpecialItem>();
    ASSERT_TRUE(registered);
    // Declared outside the block, so that they outlive the store they are registered with and can
    // be filled again by the second one.
    TSampleSub panel;
    panel.setObjectName("Panel");
    TSampleSub colors;
    {
        auto o = Open();
        TSampleSettings& s = *o->fSettings;
        s.fText = "007";
        s.fPassword = "mail secret";
        s.fFolder = "/srv/data";
        // Set here but expected empty after reading: this option does not make the round trip.
        s.fOldOption = "gone";
        s.fNames = {"one", "two"};
        s.fDict->Add("k", 1);
        qobject_cast<TSampleItem*>(s.fItems->Add())->fName = "first";
        auto* special =
            qobject_cast<TSampleSpecialItem*>(s.fItems->Add(&TSampleSpecialItem::staticMetaObject));
        special->fFactor = 0.25;
        // Quotes and semicolons in each name test the separators of the stored form. A list this
        // long isn't written as one String element per entry, which the check for a missing
        // String0 below confirms.
        for (int i = 0; i < 1500; ++i)
            o->fBigNames << QString("name %1;\"x\"").arg(i);
        o->fSmtpPassword = "smtp";
        o->SetMessageLevel(mlDetail);
        o->DoNotAskAgainList()->Add("AskDelete", 6);
        o->CheckForUpdateOptions()->fLatestOnlineVersion = 3.1;
        colors.fWidth = 77;
        o->RegisterObject(&colors, "TreeMap.Colors2D");
        panel.fWidth = 250;
        o->RegisterProperty(&panel, "Width", "SimilarFoldersBottomPanelHeight");
        o->WriteString("LastRoot", "/home");
        o->WritePoint("MainForm.Pos", QPoint(3, 4));
        ASSERT_TRUE(o->WriteOptions());
        EXPECT_FALSE(o->XMLIsDirty());
    }
    // Looks at the file itself before a second store reads it; a value written and read back with
    // the same mistake would otherwise go unnoticed.
    const auto doc = TXMLUtils::ReadXMLDocumentFromFile(fFile);
    ASSERT_TRUE(doc.has_value());
    const QDomElement root = doc->documentElement();
    EXPECT_EQ(root.tagName(), "GlobalOptions");
    EXPECT_EQ(root.attribute("Version"), "2");
    EXPECT_EQ(root.attribute("AppVersion"),
              TKOVXMLDomElement::FloatToXMLStr(TVersion::ProgramVersion().AsDoubleDetailed()));
    EXPECT_EQ(root.attribute("Type"), "TSampleOptions");
    EXPECT_EQ(root.firstChildElement("Tag").text(), "0");
    EXPECT_EQ(root.firstChildElement("MessageLevel").text(), "4");
    EXPECT_FALSE(TestEnv::readFile(fFile).contains("mail secret"));
    // The angle brackets limit the search to an element's whole text, so the same letters
    // elsewhere in the file don't matter.
    EXPECT_FALSE(TestEnv::readFile(fFile).contains(">smtp<"));
    EXPECT_TRUE(root.firstChildElement("BigNames").firstChildElement("String0").isNull());
    EXPECT_EQ(root.firstChildElement("SimilarFoldersBottomPanelHeight").text(), "250");
    EXPECT_EQ(root.firstChildElement("TreeMap.Colors2D").firstChildElement("Width").text(), "77");

    // Clears both widths, so the 77 and 250 expected below can come from the file alone.
    panel.fWidth = 0;
    colors.fWidth = 0;
    auto o = Open();
    // Registering reads the stored value at once; no separate read call follows before the checks.
    o->RegisterObject(&colors, "TreeMap.Colors2D");
    o->RegisterProperty(&panel, "Width", "SimilarFoldersBottomPanelHeight");
    EXPECT_EQ(colors.fWidth, 77);
    EXPECT_EQ(panel.fWidth, 250);
    const TSampleSettings& s = *o->fSettings;
    EXPECT_EQ(s.fText, "007");
    EXPECT_EQ(s.fPassword, "mail secret");
    EXPECT_EQ(s.fFolder, "/srv/data");
    EXPECT_EQ(s.fOldOption, "");
    EXPECT_EQ(s.fNames, QStringList({"one", "two"}));
    ASSERT_EQ(s.fItems->Count(), 2);
    EXPECT_EQ(s.fItems->ItemAs<TSampleSpecialItem>(1)->fFactor, 0.25);
    EXPECT_EQ(o->fBigNames.size(), 1500);
    EXPECT_EQ(o->fBigNames.last(), "name 1499;\"x\"");
    EXPECT_EQ(o->fSmtpPassword, "smtp");
    EXPECT_EQ(o->MessageLevel(), mlDetail);
    int answer = 0;
    EXPECT_TRUE(o->DoNotAskAgainList()->TryGetValue("AskDelete", answer));
    EXPECT_EQ(answer, 6);
    EXPECT_DOUBLE_EQ(o->CheckForUpdateOptions()->fLatestOnlineVersion, 3.1);
    EXPECT_EQ(o->ReadString("LastRoot", ""), "/home");
    EXPECT_EQ(o->ReadPoint("MainForm.Pos", QPoint()), QPoint(3, 4));
    EXPECT_EQ(o->LastReadVersion(), TVersion(2, 0));
    o->DiscardRegisteredObjects();
}

TEST_F(OptionsStore, FileLocationRule)
{
    // Three steps of precedence: the user's application data folder by default, a file beside the
    // program if one exists when the store is constructed, and a name set explicitly above both.
    TKovGlobalOptions o(nullptr);
    EXPECT_EQ(o.XMLFileName(), TKovGlobalOptions::GetAppDataPath() + "/GlobalOptions.config");
    EXPECT_TRUE(o.XMLFileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Kov Software/"));

    TestEnv::writeFile(fExeDir + "/GlobalOptions.config", "<GlobalOptions/>");
    TKovGlobalOptions beside(nullptr);
    EXPECT_EQ(beside.XMLFileName(), fExeDir + "/GlobalOptions.config");
    beside.SetXMLFileName(fDir + "/full.config");
    EXPECT_EQ(beside.XMLFileName(), fDir + "/full.config");
}

TEST_F(OptionsStore, SwitchesDecideTheSaveAtExit)
{
    // Any of the switches /NOGUI, -forgetsettings and /INSTALL, or the automated-start flag,
    // suppresses the save at exit. /SaveSettings outweighs them: the last row has both /NOGUI and
    // the flag and is still written.
    const struct {
        QStringList args;
        bool automated;
        bool written;
    } cases[] = {
        {{}, false, true},
        {{"/NOGUI"}, false, false},
        {{"-forgetsettings"}, false, false},
        {{"/INSTALL"}, false, false},
        {{}, true, false},
        {{"/SaveSettings", "/NOGUI"}, true, true},
    };
    for (const auto& c : cases) {
        SetArgs(c.args);
        TKovGlobalOptions::ApplicationShowMainForm = true;
        // The flag is process-wide, so a value left by the previous row would decide this one.
        TKOVCommonGlobalOptions::ResetAutomatedStartFlag();
        if (c.automated)
            TKOVCommonGlobalOptions::SetAutomatedStartFlag(true);
        const QString file = TestEnv::makeTempDir("exit") + "/GlobalOptions.config";
        // Destroying the store stands for the program's exit; with sbdIntelligent it is the
        // destructor that decides whether to write.
        Open(sbdIntelligent, file).reset();
        EXPECT_EQ(QFileInfo::exists(file), c.written) << c.args.join(' ').toStdString() << c.automated;
    }
    // Switches are recognised in lower case too. /nogui alone implies an automated start, but an
    // explicit flag of false overrides it.
    SetArgs({"/nogui"});
    TKOVCommonGlobalOptions::ResetAutomatedStartFlag();
    EXPECT_TRUE(TKOVCommonGlobalOptions::AutomatedStart());
    EXPECT_FALSE(TKovGlobalOptions::MainFormVisible());
    TKOVCommonGlobalOptions::SetAutomatedStartFlag(false);
    EXPECT_FALSE(TKOVCommonGlobalOptions::AutomatedStart());
}

TEST_F(OptionsStore, DirtyStoreWithoutIntelligentSaveKeepsTheDocument)
{
    {
        auto o = Open(sbdNever);
        o->fNumber = 5; // properties are not written by sbdNever
        // Changes the XML document directly and makes it dirty. The destructor at the end of the
        // block still saves such a document, so Single reaches the file while Number does not.
        o->WriteInteger("Single", 9);
    }
    const auto doc = TXMLUtils::ReadXMLDocumentFromFile(fFile);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->documentElement().firstChildElement("Single").text(), "9");
    EXPECT_TRUE(doc->documentElement().firstChildElement("Number").isNull());
}

TEST_F(OptionsStore, CorruptedFileIsNeitherFatalNorLost)
{
    // The file breaks off inside a tag. Nothing is salvaged from it, not even the complete Number
    // element, so the store starts from defaults and reports its own version as the one read.
    const QByteArray garbage = "<GlobalOptions><Number>12</Number><Broken";
    TestEnv::writeFile(fFile, garbage);
    auto o = Open();
    EXPECT_EQ(o->fNumber, 0);
    EXPECT_EQ(o->LastReadVersion(), o->CurrentVersion());
    o->fNumber = 3;
    ASSERT_TRUE(o->WriteOptions());
    // The first save sets the unreadable content aside, byte for byte, before a valid file takes
    // its place.
    EXPECT_EQ(TestEnv::readFile(fFile + ".damaged"), garbage);
    EXPECT_TRUE(TXMLUtils::IsValidXMLFile(fFile));

    // A bad value in an otherwise good file keeps its default and the rest reads.
    TestEnv::writeFile(fFile, "<GlobalOptions><Number>twelve</Number><Code>xyz</Code></GlobalOptions>");
    auto again = Open();
    EXPECT_EQ(again->fNumber, 0);
    EXPECT_EQ(again->fCode, "xyz");
}

TEST_F(OptionsStore, FailedSaveIsReportedAndKeepsTheDirtyFlag)
{
    // A regular file is used as a folder in the path, so the save must fail.
    TestEnv::writeFile(fDir + "/file", "x");
    auto o = Open(sbdNever, fDir + "/file/GlobalOptions.config");
    o->WriteInteger("Value", 1);
    EXPECT_TRUE(o->XMLIsDirty());
    // By default a failed save returns false and the store stays dirty, so the values can still be
    // written later. With SetRaiseFileWriteError the same failure raises instead.
    EXPECT_FALSE(o->WriteOptions());
    EXPECT_TRUE(o->XMLIsDirty());
    o->SetRaiseFileWriteError(true);
    o->WriteInteger("Value", 1);
    EXPECT_THROW(o->WriteOptions(), EOSError);
}

TEST_F(OptionsStore, UnknownOptionsOfNewerProgramsSurvive)
{
    // Both version numbers are ahead of this program's, and one element has no matching property.
    // AppVersion 9.93 is read with its decimals split into single digits, giving 9.9.3.
    TestEnv::writeFile(fFile,
                       "<GlobalOptions Version=\"2.1\" AppVersion=\"9.93\"><FromTheFuture>yes</FromTheFuture>"
                       "<Number>4</Number></GlobalOptions>");
    auto o = Open();
    EXPECT_EQ(o->fNumber, 4);
    EXPECT_EQ(o->LastReadVersion(), TVersion(2, 1));
    EXPECT_EQ(o->LastReadAppVersion(), TVersion(9, 9, 3));
    ASSERT_TRUE(o->WriteOptions());
    // Saving must carry over an element the program doesn't know, or running an older program once
    // would lose a newer one's options.
    EXPECT_TRUE(TestEnv::readFile(fFile).contains("<FromTheFuture>yes</FromTheFuture>"));
}

TEST_F(OptionsStore, FactoryResetWritesDefaultsAndKeepsRegisteredEntries)
{
    TSampleSub colors;
    {
        auto o = Open();
        o->RegisterObject(&colors, "Colors");
        // Leaves a width of 6 in the file, which must differ from the default of 5 used below to
        // tell the two sources apart.
        colors.fWidth = 6;
        o->SetMessageLevel(mlDebug);
        ASSERT_TRUE(o->WriteOptions());
        o->DiscardRegisteredObjects();
    }
    auto o = Open();
    colors.fWidth = 5;
    o->RegisterObject(&colors, "Colors"); // default 5, then read from the file
    EXPECT_EQ(colors.fWidth, 6);
    colors.fWidth = 7;
    // The width goes 5 (default), 6 (file), 7 (changed), and back to 5 by the reset. The file
    // afterwards still says 6, because a reset leaves the stored entries of registered objects
    // alone, whereas MessageLevel is written with its default of 0.
    o->ResetToFactorySettings();
    EXPECT_TRUE(o->SettingsReseted());
    EXPECT_EQ(colors.fWidth, 5); // the default captured at registration
    EXPECT_EQ(o->MessageLevel(), mlSilent);
    ASSERT_TRUE(o->WriteOptions());
    const auto doc = TXMLUtils::ReadXMLDocumentFromFile(fFile);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->documentElement().firstChildElement("MessageLevel").text(), "0");
    EXPECT_EQ(doc->documentElement().firstChildElement("Colors").firstChildElement("Width").text(), "6");
    o->DiscardRegisteredObjects();
}

TEST_F(OptionsStore, RegistrationsAndSingleValues)
{
    auto o = Open();
    TSampleSub first, second;
    second.fWidth = 2;
    o->RegisterObject(&first, "Same");
    // Names are compared without regard to case, and a second registration replaces the first: one
    // entry remains, and it points to second.
    o->RegisterObject(&second, "same");
    ASSERT_EQ(o->RegisteredObjects().Count(), 1);
    EXPECT_EQ(o->RegisteredObjects().begin()->ObjectRef, &second);
    EXPECT_THROW(o->RegisterProperty(&first, "NoSuchProperty"), EInvalidArgumentValue);

    o->WriteInteger("R", 0); // make the root
    // Moves the writer into a new Rect section, so Left and Top become its children; without the
    // move back, ReadRect would look for Rect inside Rect.
    ASSERT_TRUE(o->OptionsReaderWriter().MoveToChildSection("Rect", true));
    o->WriteInteger("Left", 10);
    o->WriteInteger("Top", 20);
    o->OptionsReaderWriter().MoveToFirstLevelSection();
    // Right and bottom are missing in the file and come from the default, whose edges are 1 + 100
    // = 101 and 2 + 200 = 202. The result therefore changes its size, to 91 by 182. Left plus
    // width is compared because QRect::right() is one less than that sum.
    const QRect r = o->ReadRect("Rect", QRect(QPoint(1, 2), QSize(100, 200)));
    EXPECT_EQ(r.left(), 10);
    EXPECT_EQ(r.top(), 20);
    EXPECT_EQ(r.left() + r.width(), 101);
    EXPECT_EQ(r.top() + r.height(), 202);

    TSampleSub untouched;
    untouched.fWidth = 42;
    // A missing file returns false and leaves the object's values as they were.
    EXPECT_FALSE(TKovGlobalOptions::ReadObjectFromXML(&untouched, fDir + "/missing.xml"));
    EXPECT_EQ(untouched.fWidth, 42);
    TKovGlobalOptions::WriteObjectToXML(&untouched, fDir + "/object.xml");
    TSampleSub back;
    EXPECT_TRUE(TKovGlobalOptions::ReadObjectFromXML(&back, fDir + "/object.xml"));
    EXPECT_EQ(back.fWidth, 42);
    // first and second are declared after the store and so are destroyed before it; the store has
    // to let go of its pointers first.
    o->DiscardRegisteredObjects();
}

TEST_F(OptionsStore, SetValueConvertsByTheTargetType)
{
    // The format settings are process-wide, so they are saved here and restored at the end.
    const TFormatSettings saved = FormatSettings();
    SetFormatSettings(GermanSettings());
    auto o = Open();
    // The property's type decides the conversion: 007 keeps its zeros as text, while 0042 becomes
    // the number 42.
    o->SetValue("Code", "007");
    EXPECT_EQ(o->fCode, "007");
    o->SetValue("Number", "0042");
    EXPECT_EQ(o->fNumber, 42);
    // Backslashes lead through nested objects, here from Settings to its Sub and on to Width.
    o->SetValue("Settings\\Sub\\Width", "17");
    EXPECT_EQ(o->fSettings->fSub->fWidth, 17);
    // Read in the German order of day, month, year. The date is stored as a count of days from 30
    // December 1899, which makes 45284.
    o->SetValue("When", "24.12.2023");
    EXPECT_DOUBLE_EQ(o->fWhen, 45284.0);
    o->SetProperty("MessageLevel", 3);
    EXPECT_EQ(o->MessageLevel(), mlInformation);
    o->SetValue("Settings\\Mode", "mdSecond");
    EXPECT_EQ(o->fSettings->fMode, TSampleSettings::mdSecond);

    // Each kind of failure has its own exception: text that is no number, a number or name outside
    // the target's range, and an unknown property. A failed call leaves the old value, as the
    // check for 42 shows.
    EXPECT_THROW(o->SetValue("Number", "forty"), EConvertError);
    EXPECT_THROW(o->SetValue("Small", "70000"), ERangeError);
    EXPECT_THROW(o->SetValue("Settings\\Mode", "mdNone"), ERangeError);
    EXPECT_THROW(o->SetValue("NoSuchOption", "1"), EPropertyError);
    EXPECT_EQ(o->fNumber, 42);
    EXPECT_EQ(o->GetProperty("Code").toString(), "007");
    SetFormatSettings(saved);
}

TEST_F(OptionsStore, CommonOptionsThreadsAndPrinters)
{
    auto o = Open();
    // The thread count is held between 1 and 32, so 0 and 100 end up at the limits.
    o->SetMaximumThreads(0);
    EXPECT_EQ(o->GetMaximumThreads(), 1);
    o->SetMaximumThreads(100);
    EXPECT_EQ(o->GetMaximumThreads(), 32);
    EXPECT_EQ(o->ApplicationPath(), fExeDir + "/");
    EXPECT_FALSE(o->ShowPageSetupDialog()); // no printer: a normal state

    QString selected = "Office";
    TPrinterServices p;
    p.PrinterReady = [] { return true; };
    p.DefaultPrinterName = [] { return QString("Office"); };
    p.PrinterNames = [] { return QStringList{"Office", "Plotter"}; };
    // Captures the local variable by reference, so the test can see which printer the store
    // selects.
    p.SelectedPrinterName = [&] { return selected; };
    p.SelectPrinter = [&](const QString& n) { selected = n; };
    TKOVCommonGlobalOptions::Printers = p;

    ASSERT_TRUE(o->WriteOptions());
    // The selected printer is the default one, and that isn't written: the file names a printer
    // when it differs from the default.
    EXPECT_FALSE(TestEnv::readFile(fFile).contains("<PrinterName>"));
    // A name that isn't in the printer list leaves the selection alone.
    o->SetPrinterName("Missing");
    EXPECT_EQ(selected, "Office");
    o->SetPrinterName("Plotter");
    ASSERT_TRUE(o->WriteOptions());
    EXPECT_TRUE(TestEnv::readFile(fFile).contains("<PrinterName>Plotter</PrinterName>"));
}

// A printer kept in the file leaves it only when the user chose the default
// printer again; a printer that is away for now stays chosen.
TEST_F(OptionsStore, AKeptPrinterLeavesTheFileOnlyForTheDefaultChosenAgain)
{
    // Describes the second session of a row: the printers present when the store opens and when it
    // is saved, whether the user picks the default, and whether Plotter must still be in the file.
    struct Case {
        const char* Name;
        bool Ready;
        QStringList NamesAtStart;
        QStringList NamesAtClose;
        bool ChooseDefault;
        bool Kept;
    };
    const QStringList both{"Office", "Plotter"};
    const QList<Case> cases{
        {"print server down", false, {}, {}, false, true},
        {"queue removed", true, {"Office"}, {"Office"}, false, true},
        {"queue back after the start", true, {"Office"}, both, false, true},
        {"default chosen again", true, both, both, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        bool ready = true;
        QStringList names = both;
        QString selected = "Plotter";
        TPrinterServices p;
        p.PrinterReady = [&] { return ready; };
        p.DefaultPrinterName = [&] { return ready ? QString("Office") : QString(); };
        p.PrinterNames = [&] { return names; };
        p.SelectedPrinterName = [&] { return ready ? selected : QString(); };
        p.SelectPrinter = [&](const QString& n) { selected = n; };
        TKOVCommonGlobalOptions::Printers = p;
        // First session, with both printers present: Plotter is selected and differs from the
        // default, so it goes into the file.
        ASSERT_TRUE(Open()->WriteOptions());
        ASSERT_TRUE(TestEnv::readFile(fFile).contains("<PrinterName>Plotter</PrinterName>"));

        ready = c.Ready;
        names = c.NamesAtStart;
        // A new session starts with the default printer selected. Opening the store then tries to
        // select the stored Plotter, which works in the last row, where it is listed at that
        // moment.
        selected = "Office";
        auto o = Open();
        // In the third row Plotter is listed again by now while Office is still selected. That
        // looks like a choice of the default, but nobody made one, so the entry must stay.
        names = c.NamesAtClose;
        if (c.ChooseDefault) {
            // Makes sure Plotter really was reselected; otherwise choosing Office would change
            // nothing and the row would prove nothing.
            ASSERT_EQ(selected, "Plotter");
            o->SetPrinterName("Office");
        }
        ASSERT_TRUE(o->WriteOptions());
        EXPECT_EQ(TestEnv::readFile(fFile).contains("<PrinterName>Plotter</PrinterName>"), c.Kept);
        // The functions refer to this round's local variables, so they are taken out before those
        // variables go.
        TKOVCommonGlobalOptions::Printers = TPrinterServices();
    }
}
