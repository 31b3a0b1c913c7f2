// The File Search dialog's criteria, saved searches and XML files, and the
// main window's file filter over a scanned folder.
#include "ScannedWindowFixture.h"

#include "AttributesListbox.h"
#include "DatabaseConnection.h"
#include "DateTime.h"
#include "DirTreeModel.h"
#include "FileSearchDLG.h"
#include "GUIDataBase.h"
#include "PatternManager.h"
#include "SchemaSQL.h"
#include "SearchOptions.h"
#include "SpinEdit.h"
#include "StandardFileTypes.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QTabWidget>

namespace {

using TCollectionPtr = std::unique_ptr<TSearchOptionCollectionHM>;

// Taking the vector by value lets a temporary from One be moved in. The items then move on into
// the collection, which owns them. pAnd is true for an "and" join; the "or join" row passes false.
TCollectionPtr Collection(std::vector<std::unique_ptr<TSearchOptionHM>> pItems, bool pAnd = true)
{
    auto c = std::make_unique<TSearchOptionCollectionHM>(pAnd);
    for (auto& item : pItems)
        c->Add(std::move(item));
    return c;
}

// T has to be named by the caller, while the arguments are forwarded to its constructor. The
// vector is filled with push_back because a braced list copies its elements, and a unique_ptr
// cannot be copied.
template <class T, class... A> std::vector<std::unique_ptr<TSearchOptionHM>> One(A&&... pArgs)
{
    std::vector<std::unique_ptr<TSearchOptionHM>> items;
    items.push_back(std::make_unique<T>(std::forward<A>(pArgs)...));
    return items;
}

TDateTime Day(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

// The file sizes find reports below the folder for a name pattern.
qint64 FindSizes(const QString& pFolder, const QString& pPattern, int* pCount = nullptr)
{
    QProcess find;
    // The arguments go to find without a shell, so a pattern such as *.txt arrives unexpanded and
    // find matches it itself. The doubled backslash leaves the newline escape for find to
    // interpret. Directories are left out by -type f, so the sum holds file sizes only.
    find.start("find", {pFolder, "-type", "f", "-name", pPattern, "-printf", "%s\\n"});
    find.waitForFinished(30000);
    qint64 sum = 0;
    int count = 0;
    // The output ends in a newline, so the split gives an empty last piece that must not count as
    // a file. In the FileFilterWindow tree, *.txt gives 100 + 250 + 40 = 390 bytes in 3 files.
    for (const QByteArray& line : find.readAllStandardOutput().split('\n'))
        if (!line.isEmpty()) {
            sum += line.toLongLong();
            ++count;
        }
    if (pCount)
        *pCount = count;
    return sum;
}

} // namespace

class FileSearchDLG : public ::testing::Test, protected TMainWindowTestState {
protected:
    void SetUp() override
    {
        SetUpWindowState("file-search");
        // The dialog works on fOptions through a plain pointer, so the window state has to be set
        // up first.
        dialog = std::make_unique<TFileSearchDLG>(fOptions.get());
    }
    void TearDown() override
    {
        // The dialog has to go before TearDownWindowState, because it was given a plain pointer to
        // the options.
        dialog.reset();
        // This hook is static and outlives the test. The XML test puts a lambda there that refers
        // to one of its locals, so leaving it set would give the next test a dangling reference.
        TFileSearchDLG::ChooseXMLFile = nullptr;
        TearDownWindowState();
    }
    std::unique_ptr<TFileSearchDLG> dialog;
};

// Each row sets controls of a fresh dialog; the criteria built are the
// expected ones, and loading them into another dialog shows the same.
TEST_F(FileSearchDLG, ControlsBuildCriteriaAndLoadBack)
{
    // The shape of a pattern decides the kind of criterion. *.doc and *.t?t become bare extensions
    // tested against vt_FileType, but *.tx* and the 13-character *.abcdefghijk stay whole and are
    // matched with soLike against vt_Name. Rows own their expected collection through a
    // unique_ptr, so the loop has to take them by reference.
    const struct {
        const char* Name;
        std::function<void(TFileSearchDLG&)> Set;
        TCollectionPtr Expected;
    } cases[] = {
        {"extensions", [](TFileSearchDLG& d) { d.IncludePatternManager->AddStrings({"*.doc", "*.TXT"}, true); },
         Collection(One<TSearchOptionTStringsHM>(QStringList{"doc", "TXT"}, false, soIn, vt_FileType))},
        {"wildcard inside the extension",
         [](TFileSearchDLG& d) { d.IncludePatternManager->AddString("*.t?t"); },
         Collection(One<TSearchOptionTStringsHM>(QStringList{"t?t"}, false, soIn, vt_FileType))},
        {"trailing wildcard",
         [](TFileSearchDLG& d) {
             // One pattern that cannot be an extension test moves the whole list to name matching:
             // *.log alone would fit an extension list, but beside *.tx* both keep their "*." and
             // become a single soLike criterion.
             d.IncludePatternManager->AddString("*.tx*");
             d.IncludePatternManager->AddString("*.log");
         },
         Collection(One<TSearchOptionTStringsHM>(QStringList{"*.log", "*.tx*"}, false, soLike, vt_Name))},
        {"13 characters", [](TFileSearchDLG& d) { d.IncludePatternManager->AddString("*.abcdefghijk"); },
         Collection(One<TSearchOptionTStringsHM>(QStringList{"*.abcdefghijk"}, false, soLike, vt_Name))},
        {"exclude names, full paths",
         [](TFileSearchDLG& d) {
             // An exclude pattern that is not a plain extension gives soNotLike on the name, where
             // *.bak in the next row gives soNotIn on the extension. The full path box shows up as
             // the true in the expected constructor call.
             d.ExcludePatternManager->AddString("tmp*");
             d.ExcludeFullPathCheckBox->setChecked(true);
         },
         Collection(One<TSearchOptionTStringsHM>(QStringList{"tmp*"}, true, soNotLike, vt_Name))},
        {"exclude extension", [](TFileSearchDLG& d) { d.ExcludePatternManager->AddString("*.bak"); },
         Collection(One<TSearchOptionTStringsHM>(QStringList{"bak"}, false, soNotIn, vt_FileType))},
        {"size",
         [](TFileSearchDLG& d) {
             // The criterion carries bytes together with the unit chosen: 5 in suGiga is 5 *
             // 1073741824 = 5368709120. Type index 1 stands for vt_Alloc and operator index 3 for
             // soLowerEqual, so reordering either combo box breaks this row.
             d.SizeCheckBox->setChecked(true);
             d.SizeTypeComboBox->setCurrentIndex(1);
             d.SizeOperatorComboBox->setCurrentIndex(3);
             d.SizeSpinEdit->SetValue(5);
             d.SizeUnitComboBox->setCurrentIndex(suGiga);
         },
         Collection(One<TSearchOptionIntHM>(5 * 1073741824LL, suGiga, soLowerEqual, vt_Alloc))},
        {"owners ignored",
         [](TFileSearchDLG& d) {
             // The ignore box does not change the list of owners; it turns the criterion's
             // operator to soNotIn.
             d.UserPatternManager->AddString("alice");
             d.IgnoreCheckedUsersCheckBox->setChecked(true);
         },
         Collection(One<TSearchOptionTStringsHM>(QStringList{"alice"}, false, soNotIn, vt_Owner))},
        {"attributes not set",
         [](TFileSearchDLG& d) {
             // The list box takes a bit mask while the criterion lists bit positions: 0x2 is bit 1
             // and 0x20 is bit 5, hence {1, 5}. Negation travels as a flag beside the list and the
             // operator stays soBitWiseAnd.
             d.AttributesListbox->SetAttributes(0x2 | 0x20);
             d.AttributesListbox->SetNegateAttributes(true);
         },
         Collection(One<TSearchOptionAttributesHM>(QList<int>{1, 5}, true, soBitWiseAnd, vt_Attributes))},
        {"path length",
         [](TFileSearchDLG& d) {
             d.PathLengthCheckBox->setChecked(true);
             d.PathLengthSpinEdit->SetValue(300);
         },
         Collection(One<TSearchOptionFullPathHM>(300u, soHigherEqual))},
        {"within days, changed",
         [](TFileSearchDLG& d) {
             // Date type index 1 gives vt_LastChange. A "within" criterion stores the number of
             // days, 7, and not a calendar day worked out from it.
             d.DateCheckBox->setChecked(true);
             d.DateTypeComboBox->setCurrentIndex(1);
             d.WithinRadio->setChecked(true);
             d.DaysSpinEdit->SetValue(7);
         },
         Collection(One<TSearchOptionSinceDateHM>(7, soHigherEqual, vt_LastChange))},
        {"not since, accessed",
         [](TFileSearchDLG& d) {
             // The "not" box is expressed through the operator: not since 2 January 2026 becomes
             // soLower with that same day. Date type index 2 gives vt_LastAccess.
             d.DateCheckBox->setChecked(true);
             d.DateNotCheckBox->setChecked(true);
             d.DateTypeComboBox->setCurrentIndex(2);
             d.SinceRadio->setChecked(true);
             d.SinceDateEdit->setDate(QDate(2026, 1, 2));
         },
         Collection(One<TSearchOptionDateHM>(Day(2026, 1, 2), soLower, vt_LastAccess))},
        {"between, earlier day first",
         [](TFileSearchDLG& d) {
             // The expected criterion names the later day first, 30 June before 1 March, although
             // the first edit holds the earlier one. The date type is left untouched, which gives
             // vt_CreationDate.
             d.DateCheckBox->setChecked(true);
             d.BetweenRadio->setChecked(true);
             d.BetweenDateEdit1->setDate(QDate(2025, 3, 1));
             d.BetweenDateEdit2->setDate(QDate(2025, 6, 30));
         },
         Collection(One<TSearchOptionTwoDatesHM>(Day(2025, 6, 30), Day(2025, 3, 1), soBetween, vt_CreationDate))},
        {"or join",
         [](TFileSearchDLG& d) {
             // The join is no criterion by itself, so the path length box is ticked to have one.
             // Its spin box is left alone, which is where the expected 255 comes from.
             d.PathLengthCheckBox->setChecked(true);
             d.MatchOneRadio->setChecked(true);
         },
         Collection(One<TSearchOptionFullPathHM>(255u, soHigherEqual), false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each row gets its own dialog, so controls set by one row cannot add criteria to the
        // next.
        TFileSearchDLG built(fOptions.get());
        c.Set(built);
        const TCollectionPtr criteria = built.BuildSearchOptions();
        EXPECT_TRUE(criteria->Equals(c.Expected.get()))
            << criteria->ToLabelString().toStdString() << " / " << c.Expected->ToLabelString().toStdString();
        // The join is compared separately, so that a row fails on a wrong join even when the
        // criteria themselves match.
        EXPECT_EQ(criteria->KonjunktiveJoin, c.Expected->KonjunktiveJoin);
        EXPECT_FALSE(built.NoCriterionSelected());

        TFileSearchDLG loaded(fOptions.get());
        // Loading starts from the expected collection and not from the one just built, so a
        // mistake in building cannot hide one in loading.
        loaded.LoadSearchOptions(c.Expected.get());
        const TCollectionPtr again = loaded.BuildSearchOptions();
        EXPECT_TRUE(again->Equals(c.Expected.get())) << again->ToLabelString().toStdString();
        EXPECT_EQ(again->KonjunktiveJoin, c.Expected->KonjunktiveJoin);
    }
}

TEST_F(FileSearchDLG, SizesLoadInTheirUnitWithinTheSpinRange)
{
    // The byte value is shown divided by its unit: 5368709120 / 1073741824 = 5.
    dialog->LoadSearchOptions(Collection(One<TSearchOptionIntHM>(5 * 1073741824LL, suGiga, soHigher, vt_Size)).get());
    EXPECT_TRUE(dialog->SizeCheckBox->isChecked());
    EXPECT_EQ(dialog->SizeSpinEdit->Value(), 5);
    EXPECT_EQ(dialog->SizeUnitComboBox->currentIndex(), suGiga);
    // 40000 in suMega is more than the spin box takes, so it shows 32000, the end of its range.
    // The same dialog is loaded a second time, so the new criterion also has to replace the 5
    // shown before.
    dialog->LoadSearchOptions(Collection(One<TSearchOptionIntHM>(40000 * 1048576LL, suMega, soHigher, vt_Size)).get());
    EXPECT_EQ(dialog->SizeSpinEdit->Value(), 32000);
}

// Criteria the controls cannot show survive OK while nothing was changed;
// a change replaces them.
TEST_F(FileSearchDLG, OkKeepsWhatTheControlsCannotShowUnlessChanged)
{
    // Two size criteria, from 1 GiB to 2 GiB, cannot be shown by the one row of size controls. The
    // box therefore stays unchecked rather than showing half of the range.
    auto between = std::make_unique<TSearchOptionCollectionHM>(true);
    between->Add(std::make_unique<TSearchOptionIntHM>(1073741824LL, suGiga, soHigherEqual, vt_Size));
    between->Add(std::make_unique<TSearchOptionIntHM>(2 * 1073741824LL, suGiga, soLowerEqual, vt_Size));
    dialog->SetSearchOptionCollection(between.get());
    EXPECT_FALSE(dialog->SizeCheckBox->isChecked());
    dialog->OKButtonClick();
    EXPECT_FALSE(dialog->SettingsChanged());
    EXPECT_TRUE(dialog->SearchOptionCollection()->Equals(between.get()));
    EXPECT_EQ(dialog->SearchOptionCollection()->Count(), 2);

    // After a change OK builds the collection from the controls alone. The size range was never
    // shown in them, so it drops out and only the iso criterion is left.
    dialog->IncludePatternManager->AddString("*.iso");
    dialog->OKButtonClick();
    EXPECT_TRUE(dialog->SettingsChanged());
    EXPECT_TRUE(dialog->SearchOptionCollection()->Equals(
        Collection(One<TSearchOptionTStringsHM>(QStringList{"iso"}, false, soIn, vt_FileType)).get()));
}

TEST_F(FileSearchDLG, SavedSearchesOverwriteAndDeleteIgnoringCase)
{
    // This points at the list inside the options, so whatever the dialog saves or deletes can be
    // seen here without fetching it again.
    TSearchQueryCollectionHM* saved = fOptions->fPredefinedSearchOptions;
    dialog->PathLengthCheckBox->setChecked(true);
    EXPECT_TRUE(dialog->SaveSearchAs("Long Paths"));
    ASSERT_EQ(saved->Count(), 1);
    EXPECT_EQ(fOptions->fLastSelectedSavedFileSearchIndex, 0);

    // Another letter case asks before it overwrites: No keeps, Yes replaces.
    dialog->PathLengthSpinEdit->SetValue(400);
    // The question is asked while SaveSearchAs runs, so the answer has to be queued before the
    // call. After No the stored path length is still 255, although the spin box already shows 400.
    presenter->answers = {mrNo};
    EXPECT_FALSE(dialog->SaveSearchAs("LONG PATHS"));
    EXPECT_EQ(dynamic_cast<TSearchOptionFullPathHM*>(saved->GetItem(0)->SearchOptions->GetItem(0))->OperationValue,
              255u);
    presenter->answers = {mrYes};
    // Overwriting replaces the criteria but keeps the entry and its first spelling, so the count
    // stays 1 and the name stays "Long Paths".
    EXPECT_TRUE(dialog->SaveSearchAs("LONG PATHS"));
    ASSERT_EQ(saved->Count(), 1);
    EXPECT_EQ(saved->GetItem(0)->Name, "Long Paths");
    EXPECT_EQ(dynamic_cast<TSearchOptionFullPathHM*>(saved->GetItem(0)->SearchOptions->GetItem(0))->OperationValue,
              400u);
    EXPECT_TRUE(
        TScriptedPresenter::Texts(presenter->requests.last()).contains("overwrite the file search \"Long Paths\""));

    // Nothing selected: nothing saved.
    dialog->ResetControls();
    EXPECT_FALSE(dialog->SaveSearchAs("Empty"));
    EXPECT_EQ(saved->Count(), 1);

    // Choosing it shows it; deleting it empties the list.
    dialog->RefillSavedSearches();
    // The controls were reset above, so the 400 checked below can only come from the saved search.
    dialog->SavedSearchChosen(0);
    EXPECT_TRUE(dialog->PathLengthCheckBox->isChecked());
    EXPECT_EQ(dialog->PathLengthSpinEdit->Value(), 400);
    // Deleting asks as well and takes this answer. Afterwards the remembered index is -1, for no
    // selection, and the controls are empty again.
    presenter->answers = {mrYes};
    dialog->DeleteSearchClick();
    EXPECT_EQ(saved->Count(), 0);
    EXPECT_EQ(fOptions->fLastSelectedSavedFileSearchIndex, -1);
    EXPECT_TRUE(dialog->NoCriterionSelected());
    // The collection's own lookup ignores case too.
    saved->Add("Alpha", std::make_shared<TSearchOptionCollectionHM>(true));
    EXPECT_TRUE(saved->Delete("ALPHA"));
}

TEST_F(FileSearchDLG, XmlFilesRoundTripAndHostileOnesLoadNothing)
{
    const QString file = base + "/criteria.xml";
    // The hook takes the place of the file chooser and gives the same path to export and import,
    // so the second dialog reads what the first one wrote.
    TFileSearchDLG::ChooseXMLFile = [&](QWidget*, bool) { return file; };
    dialog->ExcludePatternManager->AddString("*.o");
    dialog->UserPatternManager->AddString("bob");
    dialog->DateCheckBox->setChecked(true);
    dialog->DaysSpinEdit->SetValue(30);
    // The "or" join is chosen so that the file has to carry the join too, which the
    // KonjunktiveJoin check below confirms.
    dialog->MatchOneRadio->setChecked(true);
    dialog->ExportClick();
    ASSERT_TRUE(QFileInfo::exists(file));

    TFileSearchDLG other(fOptions.get());
    other.ImportClick();
    const TCollectionPtr read = other.BuildSearchOptions();
    EXPECT_TRUE(read->Equals(dialog->BuildSearchOptions().get())) << read->ToLabelString().toStdString();
    EXPECT_FALSE(read->KonjunktiveJoin);
    // Import waits for OK.
    EXPECT_EQ(other.SearchOptionCollection(), nullptr);

    // The inputs are nested entities (y is ten times x, or 100 characters, and is used four
    // times), 100000 opening brackets, bytes that are not XML, and an empty file. The third needs
    // its length of 10 given, because its zero byte would otherwise end the string early.
    for (const QByteArray& hostile :
         {QByteArray("<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x \"xxxxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;&x;"
                     "&x;&x;&x;&x;&x;\">]><a>&y;&y;&y;&y;</a>"),
          QByteArray(100000, '<'), QByteArray("\xff\xfe\x00garbage", 10), QByteArray()}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(hostile);
        f.close();
        TFileSearchDLG victim(fOptions.get());
        // A criterion is set before the import, so an empty dialog afterwards shows that the
        // failed import cleared the controls, and not merely that it added nothing.
        victim.PathLengthCheckBox->setChecked(true);
        victim.ImportFrom(file);
        EXPECT_TRUE(victim.NoCriterionSelected());
    }
}

TEST_F(FileSearchDLG, OwnersArriveUncheckedOnTheirPageAndInvalidOnesCheck)
{
    dialog->LoadSearchOptions(
        Collection(One<TSearchOptionTStringsHM>(QStringList{"carol"}, false, soIn, vt_Owner)).get());
    // The names are only held until the owner page is opened, which is what OwnersPending reports.
    // The loaded criterion already names carol, and the count of 3 shows that she is not listed
    // twice.
    dialog->OwnersArrived({"carol", "dave", "S-1-22-1-4242"});
    EXPECT_TRUE(dialog->OwnersPending());
    dialog->Pages->setCurrentIndex(TFileSearchDLG::OwnerAttributesPage);
    EXPECT_FALSE(dialog->OwnersPending());
    EXPECT_EQ(dialog->UserPatternManager->Count(), 3);
    EXPECT_EQ(dialog->UserPatternManager->CheckedCount(), 0);
    // Of the three entries only the one in SID form gets checked; the two plain names stay
    // unchecked.
    dialog->CheckInvalidOwners();
    EXPECT_EQ(dialog->UserPatternManager->GetStrings(true, false), QStringList{"S-1-22-1-4242"});
}

TEST_F(FileSearchDLG, FilterKeptInTheOptionsFile)
{
    fOptions->SearchOptions()->Add(
        std::make_unique<TSearchOptionTStringsHM>(QStringList{"txt"}, false, soIn, vt_FileType));
    fOptions->fLastSelectedSavedFileSearchIndex = 2;
    fOptions->fPostScanFilePattern = "*.log";
    EXPECT_TRUE(fOptions->InSearchMode());
    EXPECT_TRUE(fOptions->SearchInformation(true).startsWith("Filter active:  "));
    ASSERT_TRUE(fOptions->WriteOptions());
    // The path is fetched now because fOptions is destroyed before the file is read again.
    const QString file = fOptions->XMLFileName();
    // The dialog goes before the options it points to. With both gone, the values checked below
    // can only come from the file.
    dialog.reset();
    fOptions.reset();
    auto reread = TKovGlobalOptions::Create<TGlobalOptionsHM>(nullptr, sbdNever, true, file, 0, true);
    EXPECT_TRUE(reread->InSearchMode());
    EXPECT_TRUE(reread->SearchOptions()->Equals(
        Collection(One<TSearchOptionTStringsHM>(QStringList{"txt"}, false, soIn, vt_FileType)).get()));
    EXPECT_EQ(reread->fLastSelectedSavedFileSearchIndex, 2);
    EXPECT_EQ(reread->fPostScanFilePattern, "*.log");
    // Text that is no criteria list leaves no filter.
    reread->SetSearchOptionsXML("<not criteria");
    EXPECT_FALSE(reread->InSearchMode());
}

TEST_F(FileSearchDLG, PatternListsInTheUserSettingsLoseTheirSurplus)
{
    TKovRegIniFile* key = fOptions->CurrentUserRegIniFile();
    ASSERT_NE(key, nullptr);
    TMainForm::WriteFileSearchPatterns(*key, "name", {"*.a", "*.b", "*.c"});
    key->WriteString("FileSearch", "name4", "*.beyond-the-gap");
    // Writing a shorter list removes the entries the longer one left behind, name2 among them. The
    // entry name4 was not part of either written list: it stays in the settings, but reading does
    // not return it.
    TMainForm::WriteFileSearchPatterns(*key, "name", {"*.z"});
    EXPECT_EQ(TMainForm::ReadFileSearchPatterns(*key, "name"), QStringList{"*.z"});
    EXPECT_FALSE(key->ValueExists("FileSearch", "name2"));
    EXPECT_TRUE(key->ValueExists("FileSearch", "name4"));
    EXPECT_TRUE(TMainForm::ReadFileSearchPatterns(*key, "exclude").isEmpty());
}

TEST_F(FileSearchDLG, PictureOfTheDialog)
{
    // Shown, the dialog loads the filter; the user's choices come after.
    dialog->Pages->setCurrentIndex(TFileSearchDLG::OverviewPage);
    dialog->resize(620, 480);
    dialog->show();
    dialog->IncludePatternManager->AddStrings({"*.txt", "*.log"}, true);
    dialog->SizeCheckBox->setChecked(true);
    dialog->DateCheckBox->setChecked(true);
    dialog->RefreshOverview();
    // Pending layout and paint events are handled first, so that the picture shows the controls as
    // they were just set.
    QApplication::processEvents();
    WidgetTest::SaveScreenShot(dialog.get(), "file_search_dialog");
    dialog->Pages->setCurrentIndex(TFileSearchDLG::SizeDatePage);
    QApplication::processEvents();
    WidgetTest::SaveScreenShot(dialog.get(), "file_search_dialog_size_date");
    EXPECT_FALSE(dialog->OverviewMemo->toPlainText().isEmpty());
    dialog->hide();
}

// ---- the window's filter over a scanned folder ----

class FileFilterWindow : public TScannedWindowFixture {
protected:
    void SetUp() override
    {
        TScannedWindowFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be
        // checked here before the window and folder are used.
        if (HasFatalFailure())
            return;
        folder = base + "/tree";
        // The sizes keep the sums apart: *.txt adds up to 390, *.bin to 4900 and everything to
        // 5290, so a wrong filter cannot give the right total by chance.
        WriteFile(folder + "/a.txt", 100);
        WriteFile(folder + "/b.txt", 250);
        WriteFile(folder + "/data.bin", 4000);
        WriteFile(folder + "/sub/c.txt", 40);
        WriteFile(folder + "/sub/d.bin", 900);
        ScanWithBench(folder, cs);
        Open(folder);
    }
    void TearDown() override
    {
        TFileSearchDLG::ChooseXMLFile = nullptr;
        TScannedWindowFixture::TearDown();
    }
    qint64 TopSize()
    {
        // The top folder is selected anew on each call, so the size is that of the tree after the
        // latest filter change. Without a top folder the result is -1, which no sum from find can
        // equal.
        SelectTop();
        return top ? top->GetRealSize() : -1;
    }
    QString folder;
};

TEST_F(FileFilterWindow, TxtFilterSizesTheTreeAsFindDoesAndClears)
{
    int txtFiles = 0;
    // The expected values come from find on the same folder, independent of the scan and of the
    // filter.
    const qint64 txt = FindSizes(folder, "*.txt", &txtFiles);
    const qint64 all = FindSizes(folder, "*");
    ASSERT_EQ(TopSize(), all);
    EXPECT_FALSE(form->CurrentRoot()->IsFiltered());

    // The dialog opens on the filter, with the root's owners on their page.
    bool ownersCame = false;
    // The hook runs in place of the modal dialog and does what a user would do before returning
    // its result code. The owners come from a query in the background, so it waits for them; they
    // stay pending because the owner page is not opened.
    form->ExecFileSearchDialog = [&](TFileSearchDLG& d) {
        ownersCame = WidgetTest::WaitFor([&] { return d.OwnersPending(); }, 30000);
        d.IncludePatternManager->AddString("*.txt");
        d.OKButtonClick();
        return int(QDialog::Accepted);
    };
    form->FileSearchActionExecute();
    EXPECT_TRUE(ownersCame);
    EXPECT_TRUE(fOptions->InSearchMode());
    EXPECT_EQ(TopSize(), txt);
    EXPECT_EQ(top->GetFileCount(), txtFiles);
    EXPECT_TRUE(form->CurrentRoot()->IsFiltered());
    EXPECT_TRUE(form->SearchInformation().contains("*.txt") || form->SearchInformation().contains("txt"));
    // The include list went to the user's settings.
    EXPECT_EQ(TMainForm::ReadFileSearchPatterns(*fOptions->CurrentUserRegIniFile(), "name"),
              QStringList{"*.txt"});

    // Looking at the dialog without a change leaves the filter alone.
    form->ExecFileSearchDialog = [](TFileSearchDLG& d) {
        d.OKButtonClick();
        return int(QDialog::Accepted);
    };
    form->FileSearchActionExecute();
    EXPECT_EQ(TopSize(), txt);

    form->ClearFileSearchActionExecute();
    EXPECT_FALSE(fOptions->InSearchMode());
    EXPECT_EQ(TopSize(), all);
}

// A filter set through the dialog shows its tree at once: the root with the
// folders and files it lets through, no collapse and expand needed; the
// tool bar's "Deactivate Filter" is there while a filter is, and only then.
TEST_F(FileFilterWindow, AFilterShowsItsTreeAtOnceAndCanBeDeactivated)
{
    EXPECT_FALSE(form->ClearFileSearchAction->isEnabled());
    form->ExecFileSearchDialog = [&](TFileSearchDLG& d) {
        d.IncludePatternManager->AddString("*.bin");
        d.OKButtonClick();
        return int(QDialog::Accepted);
    };
    form->FileSearchActionExecute();
    ASSERT_TRUE(fOptions->InSearchMode());
    EXPECT_TRUE(form->ClearFileSearchAction->isEnabled());
    TDirTreeModel& model = *form->DirectoryTree()->Model();
    const QModelIndex root = model.index(0, 0);
    // The rows below the root may not be there right after the action returns, so the test waits
    // for them. It does not expand the root itself, since that would hide a tree that stays
    // closed.
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return model.rowCount(root) > 0; }))
        << "the filtered root shows no children";
    QStringList names;
    for (int i = 0; i < model.rowCount(root); ++i)
        names << model.DataOf(model.index(i, 0, root))->GetName();
    EXPECT_TRUE(names.contains("sub")) << names.join(',').toStdString();
    EXPECT_TRUE(form->DirectoryTree()->isExpanded(root));
    EXPECT_EQ(TopSize(), FindSizes(folder, "*.bin"));

    form->ClearFileSearchActionExecute();
    EXPECT_FALSE(form->ClearFileSearchAction->isEnabled());
}

TEST_F(FileFilterWindow, SavedSearchesInTheMenuApplyAndAMissingOneErrs)
{
    fOptions->fPredefinedSearchOptions->Add(
        "A&B", std::shared_ptr<TSearchOptionCollectionHM>(
                   Collection(One<TSearchOptionTStringsHM>(QStringList{"bin"}, false, soIn, vt_FileType))));
    // The search was added directly to the options, so the menu has to be filled again before it
    // has an entry for it.
    form->InitPredefinedSearchesInMenu();
    QAction* entry = nullptr;
    // The entry is found by its data, which holds the plain name. Its text doubles the ampersand,
    // because a single one in a menu text marks a shortcut letter.
    for (QAction* action : form->SearchMenu->actions())
        if (action->data().toString() == "A&B")
            entry = action;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), "A&&B");
    entry->trigger();
    EXPECT_EQ(TopSize(), FindSizes(folder, "*.bin"));

    // Earlier requests are dropped, so the one counted below has to come from the missing name.
    // The size check after it shows that the failed choice left the bin filter in place.
    presenter->requests.clear();
    EXPECT_FALSE(form->PredefinedSearchSelected("Missing"));
    ASSERT_EQ(presenter->requests.size(), 1);
    EXPECT_TRUE(TScriptedPresenter::Texts(presenter->requests.first())
                    .contains("There is no saved search with the name \"Missing\"."));
    EXPECT_EQ(TopSize(), FindSizes(folder, "*.bin"));
}

TEST_F(FileFilterWindow, FileTypeGroupLimitsSetAndRemove)
{
    fOptions->fGroupExtensionsByFileType = true;
    const int group = fOptions->fFileTypes->IndexOfFile("x.txt");
    ASSERT_GE(group, 0);
    const QString caption = fOptions->fFileTypes->GetItem(group).Caption();
    // The caption is passed in capitals to show that groups are found whatever the letter case.
    // The repeat below uses the normal spelling and must be recognized as the same limit, leaving
    // one criterion.
    form->LimitTreeByExtensionGroup(caption.toUpper());
    EXPECT_TRUE(fOptions->SearchOptions()->StringsOptionExists(vt_FileType, nullptr));
    EXPECT_EQ(TopSize(), FindSizes(folder, "*.txt"));
    // The same limit again adds nothing.
    form->LimitTreeByExtensionGroup(caption);
    EXPECT_EQ(fOptions->SearchOptions()->Count(), 1);
    EXPECT_EQ(TopSize(), FindSizes(folder, "*.txt"));

    // An unknown caption throws. Without the ADD_FAILURE a call that returned normally would let
    // the test pass.
    try {
        form->LimitTreeByExtensionGroup("No Such Group");
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "No file group with matching name \"No Such Group\" found.");
    }
    // An empty caption takes the group limit away. It was the only criterion, so search mode ends
    // with it.
    form->LimitTreeByExtensionGroup(QString());
    EXPECT_FALSE(fOptions->InSearchMode());

    // A list's rows limit by their key; removing the key's limit reloads once.
    form->LimitTreeByGroupedData(vt_FileType, {"bin"}, false);
    EXPECT_EQ(TopSize(), FindSizes(folder, "*.bin"));
    // The return value tells whether there was a limit to remove, so the second call for the same
    // key gives false.
    EXPECT_TRUE(form->UnLimitTreeByKey(vt_FileType));
    EXPECT_FALSE(form->UnLimitTreeByKey(vt_FileType));
    EXPECT_EQ(TopSize(), FindSizes(folder, "*"));
}

// Closing the dialog stops its owner query only: a statement another part
// queued on the same pool (a deletion mark) still lands, and the owners
// that come late find no dialog.
TEST_F(FileFilterWindow, ClosingTheDialogCancelsOnlyItsOwnQuery)
{
    TGUIDataBase* db = form->Database()->DBRootAccess();
    ASSERT_NE(db, nullptr);
    {
        // The inner block destroys the dialog right after both statements were handed to the
        // database, when its owner query may still be waiting or running.
        TFileSearchDLG dialog(fOptions.get(), form.get());
        dialog.StartOwnerQuery(db, GetOwnersQuery(form->CurrentRoot()->GetDataTablePrefix()));
        db->ExecuteFireAndForgetQuery("UPDATE ROOTS SET SCANHOUR=7", false, nullptr);
    }
    // This waits for the queued update. The events handled next are where a late answer for the
    // dialog would be delivered, with the dialog already gone.
    db->WaitForFireAndForgetQueries();
    QApplication::processEvents();
    // The minimum over the table is 7 only if no row kept a smaller hour, so this one value shows
    // that the update was carried out.
    ASSERT_TRUE(db->ExecuteQuery("SELECT MIN(SCANHOUR) FROM ROOTS", {}, true, false, 0));
    EXPECT_EQ(db->GetIntReturnValue(0), 7);
}
