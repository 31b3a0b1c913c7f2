// Applying the marked settings of Configure Scans to the selected roots, and
// the commands of the expert settings.
#include "ConfigScansSettings.h"

#include "BusyCursor.h"
#include "CustomRootData.h"
#include "DBServerUtils.h"
#include "Dialog.h"
#include "Format.h"
#include "GUIDataBase.h"
#include "GlobalOptionsHM.h"
#include "InputQuery.h"
#include "PatternManager.h"
#include "PatternManagerEdit.h"
#include "Privileges.h"
#include "RootList.h"
#include "ScheduleTrigger.h"
#include "ScheduleTriggerFrame.h"
#include "SpinEdit.h"
#include "StringUtils.h"
#include "SysErrors.h"
#include "UserAccounts.h"
#include "WindowsEventLog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>

#include <limits>

namespace {

TGlobalOptionsHM* ScanApplyOptions()
{
    return TGlobalOptionsHM::Instance();
}

// The option is addressed by its property name at run time, so a misspelt name is not caught when
// compiling. Without an options object the value is dropped and the caller carries on.
void SetScanSettingOption(const char* pName, const QVariant& pValue)
{
    if (TGlobalOptionsHM* o = ScanApplyOptions())
        o->setProperty(pName, pValue);
}

const QString UserAccessTitle = QStringLiteral("Expert Settings - User Access");

// Shows a question under a title of its own, which the plain TDialog::Show calls here do not take.
// The task dialog also reports a flag through its last argument; it is received and ignored.
TKovDialogResult AskWithTitle(const QString& pText, const QString& pTitle, TKovDialogButtons pButtons,
                              TKovDialogResult pDefault)
{
    bool unused = false;
    return TDialog::ShowTaskDialog(pText, QString(), pTitle, diQuestion, pButtons, pDefault, QString(),
                                   unused);
}

// The same folder for the change journal: the text compared exactly (local
// and Unix paths tell case apart), a trailing delimiter ignored.
bool SameRootPath(const QString& pLeft, const QString& pRight)
{
    const auto trimmed = [](QString p) {
        // Several trailing delimiters go as well, so "/data//" and "/data" match, while "/data"
        // and "/Data" stay different. The size test stops at one character, which keeps the Unix
        // root "/" from becoming an empty text.
        while (p.size() > 1 && (p.endsWith(u'/') || p.endsWith(u'\\')))
            p.chop(1);
        return p;
    };
    return trimmed(pLeft) == trimmed(pRight);
}

} // namespace

// Runs one step for each setting whose bit is set in the change-flag word. Simple check boxes go
// through boxSetting, the others through their Apply methods, of which some ask a question per
// container. The word is cleared at the end even if a step showed an error, so a refused value is
// written only after the user edits its control again.
void TConfigScansSettings::ApplySettings()
{
    // Later steps dereference fSelectedRoots without a test of their own, so this return has to
    // stay ahead of them. Pending marks are dropped here, not kept for a later selection.
    if (fRestricted || !fSelectedRoots) {
        ResetConfigChangedFlags();
        return;
    }
    // Works on a copy of the word: the steps write texts back into edits and open dialogs, and a
    // change to the member meanwhile must not alter which settings this run applies.
    const quint32 flags = fConfigChangedFlags;
    const QList<TCustomRootData*> roots = Selection();
    // Writes one check box to the selected roots and stores it as an option too. A grayed box
    // means the roots differ and the user chose no common value, so nothing is written. Returns
    // true only when the value was written, which lets the caller add a follow-up.
    const auto boxSetting = [&](quint32 pFlag, QCheckBox* pBox, const char* pOption,
                                void (TCustomRootData::*pSet)(bool)) {
        if (!(flags & pFlag) || pBox->checkState() == Qt::PartiallyChecked)
            return false;
        const bool on = pBox->checkState() == Qt::Checked;
        SetScanSettingOption(pOption, on);
        for (TCustomRootData* root : roots)
            (root->*pSet)(on);
        return true;
    };
    // Each setting on its own: a refused value leaves the others to be written.
    const auto step = [](const std::function<void()>& pWrite) {
        // Only exceptions derived from std::exception are shown and swallowed; anything else
        // leaves ApplySettings before the change-flag word is reset. Roots written before the
        // throw keep their new value, as nothing is rolled back.
        try {
            pWrite();
        } catch (const std::exception& e) {
            TDialog::ShowError(e, QString());
        }
    };
    step([&] {
        boxSetting(cfFollowLinks, ReparsePointsCheckBox, "FollowReparsePoints",
                   &TCustomRootData::SetFollowLinks);
    });
    step([&] {
        boxSetting(cfTrackHardLinksAndADS, ADSIncludeCheckBox, "ScanADS",
                   &TCustomRootData::SetTrackHardLinksAndADS);
    });
    step([&] {
        // The duplicates criteria follow only when checksums are switched on. Switching them off
        // leaves that option as it was.
        if (boxSetting(cfMD5CheckSums, Md5CheckSumCheckBox, "ScanMD5CheckSum",
                       &TCustomRootData::SetCalcMD5CheckSums) &&
            Md5CheckSumCheckBox->checkState() == Qt::Checked)
            SetScanSettingOption("DuplicatesCriteria", 2048);
    });
    step([&] {
        if (!(flags & cfArchiveInterval) || ArchiveIntervalCheckbox->checkState() == Qt::PartiallyChecked)
            return;
        // One number carries both the check box and the spin edit: checked with 30 in the edit
        // stores 30, unchecked stores -1 whatever the edit holds.
        const qint32 value = ArchiveIntervalCheckbox->checkState() == Qt::Checked
                                 ? qint32(ArchiveIntervalSpinEdit->Value())
                                 : -1;
        SetScanSettingOption("ScanArchiveDistanceDefault", value);
        for (TCustomRootData* root : roots)
            root->SetArchiveInterval(value);
    });
    step([&] {
        if (flags & cfCostPerGB)
            ApplyCost();
    });
    step([&] {
        if (flags & cfCostUnit)
            ApplyCostUnit();
    });
    step([&] {
        boxSetting(cfDirTreeSim, SimFolderCheckBox, "CalcDirTreeSim", &TCustomRootData::SetCalcDirTreeSim);
    });
    step([&] {
        if (!(flags & cfSchedule))
            return;
        TScheduleTriggerFrame* frame = ScheduleTriggerFrame1;
        // The trigger belongs to this step and is destroyed when the step ends; the list gets a
        // plain pointer to it. The pointer may be null, and it is passed on even then, so the list
        // must accept that.
        const std::unique_ptr<TCustomScheduleTrigger> trigger = TCustomScheduleTrigger::CreateScheduleTrigger(
            frame->ScheduleType(), frame->StartDateTime(), frame->Interval(), frame->DaysOfWeek(),
            frame->DaysOfMonth());
        fSelectedRoots->ApplyScheduleTrigger(trigger.get());
        if (OnScheduleApplied)
            OnScheduleApplied();
        if (trigger) {
            // Shows the scan time the trigger holds after it was applied, which can differ from
            // the start the user typed. The update bracket encloses this write because it comes
            // from the program, not from a user edit.
            frame->BeginUpdate();
            frame->SetStartDateTime(trigger->ScanTime());
            frame->EndUpdate();
        }
    });
    step([&] {
        if (flags & cfChangeJournal)
            ApplyChangeJournal();
    });
    step([&] {
        if (flags & cfExcludePatterns)
            ApplyExcludePatterns();
    });
    step([&] {
        if (flags & cfObservingServer)
            ApplyObservingServer(ObservingServerEdit->text().trimmed());
    });
    step([&] {
        if (flags & cfDatabase)
            ApplyDatabase(DatabaseComboBox->currentText().trimmed());
    });
    step([&] {
        if (flags & cfScanLocation)
            ApplyScanLocation();
    });
    step([&] {
        if (flags & cfUserAccess)
            ApplyUserAccess();
    });
    step([&] {
        if (flags & cfCredentials)
            ApplyCredentials();
    });
    // Clears marks set while the steps ran as well, for example by texts written back into the
    // edits.
    ResetConfigChangedFlags();
}

TKovDialogResult TConfigScansSettings::AskToApplyModifications(bool pWithCancel)
{
    if (fConfigChangedFlags == 0)
        return drNo;
    TKovDialogButtons buttons{dbYes, dbNo};
    if (pWithCancel)
        buttons.Include(dbCancel);
    const TKovDialogResult answer = AskWithTitle(
        tr("There are modifications on the currently selected scan settings which have not been saved.") +
            "\n" + tr("Do you want to apply these settings now?") + "\n" +
            tr("Press \"No\" to discard the modifications."),
        tr("Save Settings"), buttons, drYes);
    if (answer == drYes)
        ApplySettings();
    // Cancel keeps the word, so the edits stay pending and the caller can stay on the current
    // selection. No discards the marks without reloading the controls here.
    if (answer != drCancel)
        ResetConfigChangedFlags();
    return answer;
}

// --- the container question -------------------------------------------------------------------------

void TConfigScansSettings::ApplyToSelection(const QString& pSettingName,
                                            const std::function<void(TCustomRootData*)>& pWrite,
                                            const std::function<void(TCustomRootData*)>& pRestore)
{
    // The write goes to the members of a container, not to the container itself. Each container is
    // asked about separately: declining one restores its value in the control and goes on with the
    // next root, and roots already written keep the new value.
    for (TCustomRootData* root : Selection()) {
        if (!IsContainer(root)) {
            pWrite(root);
            continue;
        }
        const TKovDialogResult answer =
            TDialog::Show(Format(tr("Do you want to change the %s for all scans in Container \"%s\"?"),
                                 {pSettingName, root->GetPlainPath()}),
                          TKovDialogType::dtConfirmation, {dbYes, dbCancel}, drYes);
        if (answer == drYes) {
            // Iterates over a copy of the member list, so a write that changes the list cannot
            // invalidate the loop. A container without a member list is passed over silently.
            if (const TCustomRootDataList* members = root->MemberRoots())
                for (TCustomRootData* member : QList<TCustomRootData*>(members->begin(), members->end()))
                    pWrite(member);
        } else
            pRestore(root);
    }
}

// Parses the cost once, before any root is touched, so an invalid text changes no root and no
// option. The text is read in the user's locale: one and a half is "1.5" in English and "1,5" in
// German.
void TConfigScansSettings::ApplyCost()
{
    QString text = CostPerGBEdit->text().trimmed();
    // An emptied edit counts as a cost of 0, which passes the range test below; -0.5 would not.
    if (text.isEmpty())
        text = QStringLiteral("0");
    bool ok = false;
    const double value = QLocale().toDouble(text, &ok);
    if (!ok || value < 0 || value > std::numeric_limits<double>::max()) {
        TDialog::ShowError(tr("The cost value you entered is not valid."));
        const QList<TCustomRootData*> roots = Selection();
        const TCustomRootData* first = roots.value(0);
        // Puts the stored cost of the first selected root back in place of the bad text. A
        // container reporting -1 has no single cost to show, so the edit becomes empty. Fifteen
        // significant digits keep binary rounding out of sight: 0.1 appears as 0.1, not as
        // 0.10000000000000001.
        CostPerGBEdit->setText(!first || (IsContainer(first) && first->GetCostPerGB() == -1)
                                   ? QString()
                                   : QLocale().toString(first->GetCostPerGB(), 'g', 15));
        return;
    }
    ApplyToSelection(
        tr("cost"),
        [&](TCustomRootData* pRoot) {
            pRoot->SetCostPerGB(value);
            SetScanSettingOption("DefaultCostPerGB", value);
        },
        [&](TCustomRootData* pContainer) {
            const double own = pContainer->GetCostPerGB();
            CostPerGBEdit->setText(own == -1 ? QString() : QLocale().toString(own, 'g', 15));
        });
    // Runs once after the loop, also when each container question was declined and nothing was
    // written.
    if (OnCostApplied)
        OnCostApplied();
}

void TConfigScansSettings::ApplyCostUnit()
{
    // Taken before the loop because a declined container overwrites the edit with its own unit.
    // Reading the edit inside the write would hand that unit to the roots that follow.
    const QString unit = CostUnitEdit->text();
    ApplyToSelection(
        tr("currency"),
        [&](TCustomRootData* pRoot) {
            pRoot->SetCostUnit(unit);
            CostUnitEdit->setText(unit);
            SetScanSettingOption("DefaultCostUnit", unit);
        },
        [&](TCustomRootData* pContainer) { CostUnitEdit->setText(pContainer->GetCostUnit()); });
    if (OnCostApplied)
        OnCostApplied();
}

void TConfigScansSettings::ApplyObservingServer(const QString& pServer)
{
    ApplyToSelection(
        tr("observing server"),
        [&](TCustomRootData* pRoot) {
            pRoot->UpdateServerName(pServer);
            // An earlier container in the loop may have put its own server into the edit, so each
            // write shows the new one again.
            ObservingServerEdit->setText(pServer);
        },
        [&](TCustomRootData* pContainer) { ObservingServerEdit->setText(pContainer->GetServerNames()); });
}

// Shared by the marked setting in ApplySettings and the SetDatabase command. It writes the name as
// given; trimming is up to the callers, and an empty name is passed on too.
void TConfigScansSettings::ApplyDatabase(const QString& pDatabase)
{
    ApplyToSelection(
        tr("database"),
        [&](TCustomRootData* pRoot) {
            pRoot->UpdateDatabase(pDatabase);
            DatabaseComboBox->setEditText(pDatabase);
        },
        [&](TCustomRootData* pContainer) { DatabaseComboBox->setEditText(pContainer->GetRemoteDatabase()); });
}

// --- change journal, filter, user access, credentials ---------------------------------------------------

void TConfigScansSettings::ApplyChangeJournal()
{
    // Without write access to the machine-wide options the journal state is left alone. A grayed
    // box means the roots differ and no common state was chosen.
    if (!TGlobalOptionsHM::MachineScopeWritable() || ChgJrlCheckBox->checkState() == Qt::PartiallyChecked)
        return;
    const bool on = ChgJrlCheckBox->checkState() == Qt::Checked;
    // Every root of the list on the same folder follows, so that one folder
    // never has the journal both on and off.
    const QList<TCustomRootData*> all =
        fRootList ? QList<TCustomRootData*>(fRootList->begin(), fRootList->end()) : Selection();
    for (TCustomRootData* selected : Selection()) {
        // Also skips a selected root that was already switched as a companion of an earlier one.
        // With A and B both on "/data" and both selected, handling A switches B too, and B's own
        // turn ends here.
        if (selected->GetChangeJournalActive() == on)
            continue;
        QList<TCustomRootData*> same;
        for (TCustomRootData* root : all)
            if (SameRootPath(root->FullPath(), selected->FullPath()) && root->GetChangeJournalActive() != on)
                same << root;
        // The loop above looks only through the dialog's list, so a selected root that is not
        // found there is added by hand; otherwise it would never be switched.
        if (!same.contains(selected))
            same << selected;
        for (TCustomRootData* root : same) {
            // The question comes up only when switching on a root that has no usable scan yet: no
            // last scan time or no folders table. A running scan or a Scan Now over the selection
            // already provides one, so neither asks. The answer decides only about the scan; the
            // journal is switched on either way.
            if (on && !fUpdatingScanNow && (root->LastScanTime() == 0 || !root->FoldersTableExists()) &&
                !root->InScanProgress()) {
                const TKovDialogResult answer = TDialog::Show(
                    Format(tr("The directory \"%s\" has not been scanned yet."), {root->GetPlainPath()}) +
                        "\n" +
                        tr("At least the initial scan has to be executed to use NTFS Change Journals for a "
                           "directory.") +
                        "\n\n" + tr("Do you want to execute the initial scan now?"),
                    TKovDialogType::dtConfirmation, {dbYes, dbNo}, drYes);
                if (answer == drYes && OnScanRootNow)
                    OnScanRootNow(root);
            }
            root->SetChangeJournalActive(on);
            // Only a root with a finished scan and none in progress has its last error cleared;
            // for the others the error text stays.
            if (on && root->HasBeenScanned() && !root->InScanProgress())
                root->ClearLastError();
        }
    }
}

void TConfigScansSettings::ApplyExcludePatterns()
{
    const QStringList patterns = ExcludePatternManager->GetStrings(true, false);
    // The limit applies to the joined text, not to the number of patterns: 500 characters pass,
    // 501 are refused. The test comes before the loop so that either every selected root gets the
    // filter or none does.
    if (TCustomRootData::JoinExcludePatterns(patterns).size() > MaxExcludeFilterLength) {
        TDialog::ShowError(
            Format(tr("\"Scan Filter\" is too long. Max. %d characters allowed"), {MaxExcludeFilterLength}));
        return;
    }
    for (TCustomRootData* root : Selection())
        root->ApplyExcludePatterns(patterns);
}

// Cleans up the list in two questions before writing it. Domain prefixes come first, because the
// test whether the current user is included then sees the bare names. Answering No to either
// question still writes the list, just without that correction.
void TConfigScansSettings::ApplyUserAccess()
{
    QString text = UserAccessPatternManagerEdit->GetPatternNoUncheckedAsText();
    bool changed = false;
    if (text.contains(u'\\') &&
        AskWithTitle(
            tr("Please note that domains are not allowed here.") + "\n" +
                tr("Do you want to remove domain prefixes from the used names (\"<domain>\\<user>\" -> "
                   "\"<user>\")?"),
            UserAccessTitle, {dbYes, dbNo}, drYes) == drYes) {
        QStringList names;
        SplitDelimitedQuoted(text, names, u';', true, false);
        // Each name keeps what follows its first backslash, so "LAB\ann" becomes "ann"; a name
        // without a backslash passes unchanged.
        for (QString& name : names)
            if (const qsizetype slash = name.indexOf(u'\\'); slash >= 0)
                name = name.mid(slash + 1);
        text = names.join(u',');
        changed = true;
    }
    const QString user = TUser::GetLoggedOnUser();
    // An empty list is exempt from the question and is written as it is.
    if (!text.isEmpty() && !TRootList::IsUserIncluded(user, text) &&
        AskWithTitle(
            Format(tr("You are not included in the new user access list. Do you want to add your user "
                      "name (\"%s\") to this list?"),
                   {user}) +
                "\n\n" +
                Format(tr("Please Note: Otherwise you will no longer be able to see or configure this "
                          "scan in %s."),
                       {QCoreApplication::applicationName()}),
            UserAccessTitle, {dbYes, dbNo}, drYes) == drYes) {
        text += u';' + user;
        changed = true;
    }
    for (TCustomRootData* root : Selection())
        root->UpdateAuthorizedUsers(text);
    // The edit is rewritten only if a question altered the text, so that it shows what the roots
    // received.
    if (changed)
        UserAccessPatternManagerEdit->SetText(text);
}

void TConfigScansSettings::ApplyCredentials()
{
    if (CredentialsCheckBox->checkState() == Qt::PartiallyChecked)
        return;
    const bool on = CredentialsCheckBox->checkState() == Qt::Checked;
    // An unchecked box writes an empty user and password to the roots, whatever the edits still
    // contain. The user name is trimmed but the password is not, since spaces can belong to it.
    const QString user = on ? UserNameEdit->text().trimmed() : QString();
    const QString password = on ? PasswordEdit->text() : QString();
    for (TCustomRootData* root : Selection())
        root->UpdateScanCredentials(user, password);
    if (user.isEmpty() || !fSelectedRoots->AnyWindowsScansIncluded())
        return;
    // The scan service runs under the account it is given.
    const qsizetype slash = user.indexOf(u'\\');
    // Splits at the first backslash: "LAB\ann" gives the user "ann" and the domain "LAB", while
    // "ann" alone gives an empty domain. The credentials are already written at this point, so a
    // failure to grant the right is only logged and undoes nothing.
    const quint32 code = TPrivilege::AddLogOnAsServicePrivilege(slash < 0 ? user : user.mid(slash + 1),
                                                                slash < 0 ? QString() : user.left(slash));
    if (code != 0)
        TWindowsEventLog::LogError(
            Format(QStringLiteral("Failed to add \"Service LogOn Permission\": %s (Error code %d)"),
                   {SysErrorMessage(code), code}),
            2);
}

// --- commands ------------------------------------------------------------------------------------------

void TConfigScansSettings::CheckDataConsistency()
{
    if (!fSelectedRoots || fSelectedRoots->IsEmpty())
        return;
    const TKovDialogResult answer = TDialog::ShowDoNotAskAgainDialog(
        tr("Executing this cleanup will take some time and may extend the duration of the next update "
           "scan.") +
            "\n\n" + tr("Are you sure you want to continue?"),
        diQuestion, {dbYes, dbNo}, drYes, QStringLiteral("{66847C16-763E-4e44-9153-5E9F39C5303F}"));
    if (answer == drNo)
        return;
    {
        // The block ends the busy cursor before the callback below runs, and also if a check
        // throws.
        TBusyCursor busy;
        for (TCustomRootData* root : Selection()) {
            root->SetCleanCollect(true);
            root->CheckDataConsistency();
        }
    }
    if (OnConsistencyCheckStarted)
        OnConsistencyCheckStarted();
}

void TConfigScansSettings::SetObservingServer()
{
    const QList<TCustomRootData*> roots = Selection();
    if (roots.isEmpty())
        return;
    // The prompt starts with the server of the first selected root, even when the others have
    // different ones. This command skips the change-flag word and applies at once, so it needs its
    // own catch in place of the step wrapper in ApplySettings.
    QString server = roots.first()->GetServerNames();
    if (!TInputQuery::QueryString(QCoreApplication::applicationName(),
                                  tr("Enter the name of the observing machine"), server))
        return;
    server = server.trimmed();
    ObservingServerEdit->setText(server);
    try {
        ApplyObservingServer(server);
    } catch (const std::exception& e) {
        TDialog::ShowError(e, QString());
    }
}

void TConfigScansSettings::SetDatabase()
{
    const QList<TCustomRootData*> roots = Selection();
    if (roots.isEmpty())
        return;
    QString database = roots.first()->GetRemoteDatabase();
    if (!TInputQuery::QueryString(QCoreApplication::applicationName(),
                                  tr("Enter the name of the database for the selected directory"), database))
        return;
    database = database.trimmed();
    const QString connection = fDataBase ? fDataBase->GetConnectionString() : QString();
    // An empty name needs no existing database and goes straight through. Any other name must
    // exist on the connected server, or the user is asked about creating it; without a gateway
    // existence cannot be tested, so the question comes up too. If that call returns false, no
    // root is changed.
    if (!database.isEmpty() && !(fDataBase && fDataBase->DatabaseExistsOnConnectedServer(database)) &&
        !AskToCreateServerDatabase(connection, database, false))
        return;
    try {
        ApplyDatabase(database);
    } catch (const std::exception& e) {
        TDialog::ShowError(e, QString());
    }
}
