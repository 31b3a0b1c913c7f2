// The settings pages of Configure Scans on roots of the real root list, on
// both engines: what a selection shows, what an apply writes to ROOTS (and
// only what the user touched), the refusals, the container question, the
// journal box, user access and the location edit.
#include "GatewayFixture.h"

#include "ConfigScansSettings.h"
#include "CustomRootData.h"
#include "MountTable.h"
#include "PageControl.h"
#include "PatternManager.h"
#include "PatternManagerEdit.h"
#include "ProgramOptionsGuard.h"
#include "RootList.h"
#include "ScriptedDialogPresenter.h"
#include "UserAccounts.h"
#include "VirtualRootData.h"
#include "WidgetTestUtils.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

// Types into an edit as the user does (the edit's own change event).
void TypeInto(QLineEdit* pEdit, const QString& pText)
{
    // setText() would not do: it emits no textEdited, and it does not pass the text through the
    // edit's key handling. Backspace removes the selection, so the edit is emptied even when pText
    // is empty.
    pEdit->selectAll();
    QTest::keyClick(pEdit, Qt::Key_Backspace);
    QTest::keyClicks(pEdit, pText);
}

void AddPattern(TKovPatternManager* pManager, const QString& pPattern)
{
    // The text is set directly here, because the change that counts is the pattern added by the
    // click, not the typing.
    pManager->Edit()->setText(pPattern);
    pManager->AddClicked();
}

} // namespace

// Fixture with two roots in ROOTS and the pages on a root list of their own. A test usually
// prepares the roots through "roots", calls Reload() so that the pages start from stored values,
// then Select(), changes controls and applies. Results are checked with Column(), which reads the
// raw column, or Stored(), which reads through a new list, so a value that was changed in memory
// but not written is noticed.
class ConfigScansSettingsTest : public TGatewayFixture {
protected:
    void SetUp() override
    {
        TGatewayFixture::SetUp();
        // A skip in the base SetUp() ends only that function, so this one has to stop by itself
        // before it uses the database.
        if (IsSkipped())
            return;
        ASSERT_TRUE(db->CreateDatebaseStructure());
        // Locations are stored in their canonical form.
        folder = QDir(TestEnv::makeTempDir("cfg-settings")).canonicalPath();
        QDir().mkpath(folder + "/first");
        QDir().mkpath(folder + "/second");
        first = db->InsertNewRoot(folder + "/first/", false, nullptr);
        second = db->InsertNewRoot(folder + "/second/", false, nullptr);
        // Read back instead of built from "folder", so that later comparisons use the path exactly
        // as it was stored.
        firstPath = Column("PATH", first);
        secondPath = Column("PATH", second);
        Reload();
    }
    void TearDown() override
    {
        // The pages hold a plain pointer to the root list and the list uses the database, so they
        // go in this order, before the base class tears down. The mount table's fixture is static
        // and would otherwise reach later tests.
        pages.reset();
        roots.reset();
        TMountTable::ClearFixture();
        TGatewayFixture::TearDown();
    }
    // A fresh root list and pages on it, the roots of the ids selected.
    void Reload()
    {
        // The old pages go before the list they point to. The selection is not refilled here: what
        // it holds comes from the previous list, so Select() has to follow before the pages are
        // used again.
        pages.reset();
        roots = std::make_unique<TRootList>(db->GetDBConnection(), nullptr, db.get());
        pages = std::make_unique<TConfigScansSettings>();
        pages->SetRootList(roots.get());
        pages->SetDataBase(db.get());
        pages->SetSelectedRoots(&selected);
    }
    void Select(const QList<int>& pIds)
    {
        selected.Clear();
        // An id that the list does not return, such as a root hidden from the user, is left out
        // without a failure, so the selection can be smaller than pIds.
        for (int id : pIds)
            if (TCustomRootData* root = roots->GetRootByID(id))
                selected.Add(root);
        pages->LoadSettingsOfSelectedRoots();
    }
    // The root as a new list reads it from ROOTS.
    TCustomRootData* Stored(int pId)
    {
        // Each call replaces the list of the previous one, so a returned pointer holds only until
        // the next Stored(). The result is null when the new list does not show the root to this
        // user.
        fStored = std::make_unique<TRootList>(db->GetDBConnection(), nullptr, db.get());
        return fStored->GetRootByID(pId);
    }
    QString Column(const QString& pColumn, int pId)
    {
        // The column name can't be a bound parameter, so it is joined into the text. NULL comes
        // back as an empty string and can't be told from one here.
        return Value("SELECT " + pColumn + " FROM ROOTS WHERE ROOT_ID=?", {pId}).toString();
    }

    TProgramOptionsGuard options;
    QString folder;
    int first = -1, second = -1;
    QString firstPath, secondPath;
    std::unique_ptr<TRootList> roots;
    TCustomRootDataList selected{false};
    // Declared after "roots" and "selected", so it is destroyed before the two objects it points
    // to.
    std::unique_ptr<TConfigScansSettings> pages;

private:
    std::unique_ptr<TRootList> fStored;
};

TEST_P(ConfigScansSettingsTest, DifferingPatternsShowEmptyAndApplyingSetsBoth)
{
    roots->GetRootByID(first)->ApplyExcludePatterns({"*.a"});
    roots->GetRootByID(second)->ApplyExcludePatterns({"*.b"});
    Reload();
    Select({first, second});
    // The roots hold "*.a" and "*.b", so there is no common value to show. The flags must still be
    // 0, or an apply without any input would write the empty filter over both.
    EXPECT_EQ(pages->ExcludePatternManager->Count(), 0);
    EXPECT_EQ(pages->ConfigChangedFlags(), 0u);
    AddPattern(pages->ExcludePatternManager, "*.tmp");
    EXPECT_EQ(pages->ConfigChangedFlags(), quint32(TConfigScansSettings::cfExcludePatterns));
    pages->ApplySettings();
    EXPECT_EQ(pages->ConfigChangedFlags(), 0u);
    for (int id : {first, second}) {
        EXPECT_EQ(Column("EXCLUDE_PATTERN", id), "*.tmp");
        EXPECT_EQ(Stored(id)->ExcludePatternsText(), "*.tmp");
    }
    // Shared now: shown, and no change marked by loading.
    Reload();
    Select({first, second});
    EXPECT_EQ(pages->ExcludePatternManager->GetStrings(false, false), QStringList{"*.tmp"});
    EXPECT_EQ(pages->ConfigChangedFlags(), 0u);
}

TEST_P(ConfigScansSettingsTest, AJoinedFilterOfMoreThan500CharactersIsRefused)
{
    struct TCase {
        int Length;
        bool Taken;
    };
    // For 501 the parts are 250 and 501 - 250 - 1 = 250 characters, for 500 they are 250 and 249;
    // the ":" adds the last one. The refused length comes first, while no filter is stored yet.
    for (const TCase c : {TCase{501, false}, TCase{500, true}}) {
        SCOPED_TRACE(c.Length);
        TScriptedDialogs dialogs({mrClose});
        Select({first, second});
        // Two patterns joined by ":" make the length.
        const QString a = QString(c.Length / 2, u'a'), b = QString(c.Length - a.size() - 1, u'b');
        pages->ExcludePatternManager->Clear();
        AddPattern(pages->ExcludePatternManager, a);
        AddPattern(pages->ExcludePatternManager, b);
        pages->ApplySettings();
        const QString stored = Column("EXCLUDE_PATTERN", first);
        if (c.Taken) {
            EXPECT_EQ(stored.size(), c.Length);
            EXPECT_EQ(Column("EXCLUDE_PATTERN", second), stored);
            EXPECT_TRUE(dialogs.Presenter->Texts.isEmpty());
        } else {
            EXPECT_NE(stored.size(), c.Length);
            ASSERT_EQ(dialogs.Presenter->Texts.size(), 1);
            EXPECT_EQ(dialogs.Presenter->Texts[0],
                      "\"Scan Filter\" is too long. Max. 500 characters allowed");
        }
    }
}

TEST_P(ConfigScansSettingsTest, DifferingMd5IsGrayedAndAnUntouchedApplyChangesNothing)
{
    roots->GetRootByID(first)->SetCalcMD5CheckSums(true);
    Reload();
    Select({first, second});
    // One root has MD5 on and the other off. The half state stands for "leave as they are": only a
    // box that was touched sets its flag, and only flagged settings are written.
    EXPECT_EQ(pages->Md5CheckSumCheckBox->checkState(), Qt::PartiallyChecked);
    // Another setting is applied; the checksum settings stay as they were.
    pages->ReparsePointsCheckBox->click();
    EXPECT_EQ(pages->ConfigChangedFlags(), quint32(TConfigScansSettings::cfFollowLinks));
    pages->ApplySettings();
    EXPECT_TRUE(Stored(first)->GetCalcMD5CheckSums());
    EXPECT_FALSE(Stored(second)->GetCalcMD5CheckSums());
    EXPECT_EQ(Stored(first)->GetFollowLinks(), pages->ReparsePointsCheckBox->isChecked());
    EXPECT_EQ(Stored(second)->GetFollowLinks(), pages->ReparsePointsCheckBox->isChecked());
}

TEST_P(ConfigScansSettingsTest, Md5OnSetsTheDuplicateCriteriaTo2048)
{
    // A start value other than 2048, so that the value found after the apply must have come from
    // it.
    options.Get()->SetDuplicatesCriteria(517);
    Select({first, second});
    pages->Md5CheckSumCheckBox->click();
    ASSERT_EQ(pages->Md5CheckSumCheckBox->checkState(), Qt::Checked);
    pages->ApplySettings();
    EXPECT_EQ(options.Get()->DuplicatesCriteria(), 2048);
    EXPECT_TRUE(Stored(first)->GetCalcMD5CheckSums());
    EXPECT_TRUE(Stored(second)->GetCalcMD5CheckSums());
    // Similar folders need checksums: switching those on checked MD5 before.
    pages->Md5CheckSumCheckBox->click();
    // The click before has just switched MD5 off, so the checked state seen next can only come
    // from the similar folders box.
    pages->SimFolderCheckBox->click();
    EXPECT_EQ(pages->Md5CheckSumCheckBox->checkState(), Qt::Checked);
}

TEST_P(ConfigScansSettingsTest, AnInvalidCostIsRefusedAndTheStoredCostShownAgain)
{
    roots->GetRootByID(first)->SetCostPerGB(3);
    Reload();
    Select({first});
    // Letters never reach the edit.
    TypeInto(pages->CostPerGBEdit, "1x2.5");
    EXPECT_EQ(pages->CostPerGBEdit->text(), "12.5");
    // Both texts consist of characters that the edit accepts, but neither is a usable number: the
    // first has two points, the second is 1 followed by 400 zeros and beyond the range of a
    // double.
    for (const QString& text : {QString("1.2.3"), QString("1") + QString(400, u'0')}) {
        SCOPED_TRACE(text.left(20).toStdString());
        TScriptedDialogs dialogs({mrClose});
        pages->CostPerGBEdit->setText(text);
        // setText() does not emit textEdited, so the signal is sent by hand; without it the page
        // would not take the text for a change by the user.
        emit pages->CostPerGBEdit->textEdited(text);
        EXPECT_FALSE(pages->CostTextValid());
        pages->ApplySettings();
        ASSERT_EQ(dialogs.Presenter->Texts.size(), 1);
        EXPECT_TRUE(dialogs.Presenter->Texts[0].contains("The cost value you entered is not valid."));
        // The refusal puts the stored 3 back, so the next text starts from the same state.
        EXPECT_EQ(pages->CostPerGBEdit->text(), "3");
        EXPECT_EQ(Stored(first)->GetCostPerGB(), 3);
    }
    TypeInto(pages->CostPerGBEdit, "7.5");
    pages->ApplySettings();
    EXPECT_EQ(Stored(first)->GetCostPerGB(), 7.5);
    EXPECT_EQ(options.Get()->property("DefaultCostPerGB").toDouble(), 7.5);
}

TEST_P(ConfigScansSettingsTest, ADeclinedContainerQuestionRestoresItsEditOnly)
{
    TVirtualRootData* container = roots->GetVirtualRoot("Group", false);
    ASSERT_NE(container, nullptr);
    container->AddRoot(roots->GetRootByID(first), true, false);
    container->AddRoot(roots->GetRootByID(second), true, false);
    // A container's unit is the one its members share.
    for (int id : {first, second})
        roots->GetRootByID(id)->SetCostUnit("EUR");
    // Taken before Reload(), which destroys the list that the container belongs to; afterwards it
    // is found again by its id.
    const int containerId = container->RootID();
    Reload();
    Select({containerId});
    TypeInto(pages->CostPerGBEdit, "5");
    TypeInto(pages->CostUnitEdit, "USD");
    // Yes for the cost, Cancel for the currency.
    TScriptedDialogs dialogs({mrYes, mrCancel});
    pages->ApplySettings();
    ASSERT_EQ(dialogs.Presenter->Texts.size(), 2);
    EXPECT_EQ(dialogs.Presenter->Texts[0],
              "Do you want to change the cost for all scans in Container \"Group\"?");
    EXPECT_EQ(dialogs.Presenter->Texts[1],
              "Do you want to change the currency for all scans in Container \"Group\"?");
    EXPECT_EQ(pages->CostUnitEdit->text(), "EUR");
    EXPECT_EQ(pages->CostPerGBEdit->text(), "5");
    for (int id : {first, second}) {
        EXPECT_EQ(Stored(id)->GetCostPerGB(), 5);
        EXPECT_NE(Stored(id)->GetCostUnit(), "USD");
    }
}

TEST_P(ConfigScansSettingsTest, TheJournalBoxIsOnForALocalFolderAndOffForACifsMount)
{
    // Two mounts: "/" on ext4 and "/mnt/office" on cifs. The test's own folder falls under the
    // first, "/mnt/office/projects/" under the second, so the outcome does not depend on the
    // mounts of the computer running the test.
    TMountTable::SetFixture("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                            "100 1 0:50 / /mnt/office rw - cifs //FileSrv/Office rw\n");
    const int share = db->InsertNewRoot("/mnt/office/projects/", false, nullptr);
    Reload();
    Select({first});
    EXPECT_TRUE(pages->ChgJrlCheckBox->isEnabled());
    Select({share});
    EXPECT_FALSE(pages->ChgJrlCheckBox->isEnabled());
    // One root on the share is enough to close the box for the whole selection.
    Select({first, share});
    EXPECT_FALSE(pages->ChgJrlCheckBox->isEnabled());

    // Switched on for a root never scanned: the initial scan is offered.
    Select({first});
    QList<int> scanned;
    // Set after Reload(), since that makes new pages. The callback only notes the id, so a Yes is
    // seen without a scan being run.
    pages->OnScanRootNow = [&](TCustomRootData* pRoot) { scanned << pRoot->RootID(); };
    TScriptedDialogs dialogs({mrYes});
    pages->ChgJrlCheckBox->click();
    pages->ApplySettings();
    ASSERT_EQ(dialogs.Presenter->Texts.size(), 1);
    EXPECT_TRUE(dialogs.Presenter->Texts[0].contains("has not been scanned yet"));
    EXPECT_EQ(scanned, QList<int>{first});
    EXPECT_TRUE(Stored(first)->GetChangeJournalActive());
    EXPECT_FALSE(Stored(second)->GetChangeJournalActive());
}

TEST_P(ConfigScansSettingsTest, UserAccessWithoutOneselfHidesTheRoot)
{
    // With no replacement test in force, the list itself decides by the stored names whether the
    // logged-on user sees a root.
    TRootList::SetUserIncludedTest(nullptr);
    const QString me = TUser::GetLoggedOnUser();
    Select({first, second});
    // Domain prefixes dropped (Yes), oneself not added (No).
    TypeInto(pages->UserAccessPatternManagerEdit->Edit(), "DOM\\alice;DOM\\bob");
    TScriptedDialogs dialogs({mrYes, mrNo});
    pages->ApplySettings();
    ASSERT_EQ(dialogs.Presenter->Texts.size(), 2);
    EXPECT_TRUE(dialogs.Presenter->Texts[1].contains("(\"" + me + "\")"));
    EXPECT_EQ(dialogs.Presenter->Titles[0], "Expert Settings - User Access");
    EXPECT_EQ(Column("ROLE_READ_DATA", first), "alice,bob");
    EXPECT_EQ(Column("ROLE_READ_DATA", second), "alice,bob");
    // Neither alice nor bob is the logged-on user, so a new list no longer returns the root.
    EXPECT_EQ(Stored(first), nullptr);

    // Added (Yes): the roots are seen again.
    Reload();
    selected.Clear();
    // Select() can't be used here: it looks roots up by id and would pass over the hidden ones, so
    // they are taken from the list of excluded roots.
    for (TCustomRootData* root : roots->ExcludedRoots())
        selected.Add(root);
    ASSERT_EQ(selected.Count(), 2);
    pages->LoadSettingsOfSelectedRoots();
    TypeInto(pages->UserAccessPatternManagerEdit->Edit(), "carol");
    // One answer is enough this time: "carol" has no domain prefix, so only the question about
    // adding oneself comes up.
    TScriptedDialogs again({mrYes});
    pages->ApplySettings();
    EXPECT_EQ(Column("ROLE_READ_DATA", first), "carol;" + me);
    EXPECT_NE(Stored(first), nullptr);
}

TEST_P(ConfigScansSettingsTest, TheLocationEditMovesOneRootThroughTheLocationChecks)
{
    // Two roots: the edit is closed, and a forced apply moves neither.
    Select({first, second});
    EXPECT_FALSE(pages->ScanLocationEdit->isEnabled());
    {
        TScriptedDialogs dialogs({mrClose});
        pages->ScanLocationEdit->setText(folder + "/elsewhere");
        // The edit is disabled and can't be typed into, so the change is reported by hand. That
        // way the apply itself has to refuse, not just the closed edit.
        pages->ControlChange(pages->ScanLocationEdit);
        pages->ApplySettings();
        EXPECT_EQ(dialogs.Presenter->Texts.size(), 1);
        EXPECT_EQ(Column("PATH", first), firstPath);
        EXPECT_EQ(Column("PATH", second), secondPath);
    }

    Select({first});
    ASSERT_TRUE(pages->ScanLocationEdit->isEnabled());
    // A folder of 254 characters is taken with its "/" (255), one of 255 is refused.
    QString deep = folder;
    while (deep.size() < 254) {
        // Name lengths of at most 100, none left over too short for a "/" and a name.
        qsizetype length = std::min<qsizetype>(100, 254 - deep.size() - 1);
        // Without this, one character could be left over, which is just a "/" with no name. At 152
        // characters, 101 remain after the "/": a name of 100 would leave 1, so it becomes 99. The
        // path is then 252 long, and a last "/d" makes 254.
        if (254 - deep.size() - 1 - length == 1)
            --length;
        deep += "/" + QString(length, u'd');
    }
    // Also fails when the temp folder is itself longer than 254 characters, as the loop does not
    // run then.
    ASSERT_EQ(deep.size(), 254);
    const QString tooDeep = deep + "x";
    ASSERT_TRUE(QDir().mkpath(deep) && QDir().mkpath(tooDeep));
    struct TCase {
        QString Typed;
        QString Message; // empty: moved
    };
    // The one accepted path comes last, because each refused case expects the root still at its
    // first location. That path goes up from the deep folder and back into it, so storing it as
    // plain deep + "/" shows that the detour is resolved first.
    const QList<TCase> cases = {
        {folder + "/missing", "Path \"" + folder + "/missing\":"},
        {"relative/path", "Path \"relative/path\":"},
        {folder + "/second", "Directory \"" + folder + "/second/\" is already scanned."},
        {tooDeep, "Could not add path \"" + tooDeep + "/\" to database."},
        {deep + "/../" + deep.section('/', -1), QString()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        TScriptedDialogs dialogs({mrOk});
        TypeInto(pages->ScanLocationEdit, c.Typed);
        EXPECT_EQ(pages->ConfigChangedFlags(), quint32(TConfigScansSettings::cfScanLocation));
        pages->ApplySettings();
        if (c.Message.isEmpty()) {
            EXPECT_TRUE(dialogs.Presenter->Texts.isEmpty())
                << dialogs.Presenter->Texts.join("\n").toStdString();
            EXPECT_EQ(Column("PATH", first), deep + "/");
            EXPECT_EQ(pages->ScanLocationEdit->text(), deep + "/");
        } else {
            ASSERT_EQ(dialogs.Presenter->Texts.size(), 1);
            EXPECT_TRUE(dialogs.Presenter->Texts[0].contains(c.Message))
                << dialogs.Presenter->Texts[0].toStdString();
            EXPECT_EQ(Column("PATH", first), firstPath);
        }
    }
    EXPECT_EQ(Column("PATH", second), secondPath);
}

TEST_P(ConfigScansSettingsTest, AskingToApplyWritesOnYesAndDropsTheMarksOnNo)
{
    Select({first});
    // With nothing changed the answer is No straight away; no scripted answer is in place for a
    // question.
    EXPECT_EQ(pages->AskToApplyModifications(true), drNo);
    // Cancel keeps the change marked, No drops the mark, and both leave the column empty. Yes has
    // to be last, since it stores "elsewhere" and the other two expect nothing stored.
    const struct {
        TModalResult Answer;
        TKovDialogResult Result;
        QString Stored;
        quint32 Left;
    } cases[] = {
        {mrCancel, drCancel, "", TConfigScansSettings::cfObservingServer},
        {mrNo, drNo, "", 0},
        {mrYes, drYes, "elsewhere", 0},
    };
    for (const auto& c : cases) {
        TScriptedDialogs dialogs({c.Answer});
        TypeInto(pages->ObservingServerEdit, "elsewhere");
        EXPECT_EQ(pages->AskToApplyModifications(true), c.Result);
        EXPECT_EQ(Column("SERVER_NAME", first), c.Stored);
        EXPECT_EQ(pages->ConfigChangedFlags(), c.Left);
        // value(0) gives an empty title when no dialog was shown, so the check fails instead of
        // reading past the end of the list.
        EXPECT_EQ(dialogs.Presenter->Titles.value(0), "Save Settings");
    }
}

// The five pages as a person sees them for two roots that differ (grayed
// boxes, empty filter), written under Xvfb.
TEST_P(ConfigScansSettingsTest, Pictures)
{
    if (WidgetTest::ScreenshotDir().isEmpty())
        GTEST_SKIP() << "no screenshot folder";
    // Set before Reload(), so that the pages in the pictures are created with the option already
    // on.
    options.Get()->setProperty("PostScanActions", true);
    roots->GetRootByID(first)->SetCalcMD5CheckSums(true);
    roots->GetRootByID(first)->ApplyExcludePatterns({"*.tmp", "~snapshot"});
    roots->GetRootByID(second)->SetCostUnit("EUR");
    Reload();
    Select({first, second});
    pages->resize(760, 430);
    pages->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pages.get()));
    // The names go by page index, so they must follow the order of the pages in the control;
    // otherwise a picture is saved under another page's name.
    const char* names[] = {"ScanOptions", "UpdateOptions", "ScanFilter", "ExpertSettings", "PostScanActions"};
    for (int page = 0; page < 5; ++page) {
        pages->PageControl->SetActivePageIndex(page);
        // Lets the event loop run, so that the newly chosen page is painted before the shot is
        // taken.
        QTest::qWait(100);
        WidgetTest::SaveShot(pages.get(), QString("ConfigScans_Settings_%1_TwoRoots").arg(names[page]));
    }
}

// TEST_P only describes the tests; this line makes them run, once with each of the two engines.
INSTANTIATE_TEST_SUITE_P(Engines, ConfigScansSettingsTest, ::testing::Values(FIREBIRD, MY_SQL), EngineName);
