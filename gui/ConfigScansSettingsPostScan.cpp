// The post-scan action page of Configure Scans: moving the files a condition
// selects after each scan of a root.
#include "ConfigScansSettings.h"

#include "CustomRootData.h"
#include "Dialog.h"
#include "FileSearchDLG.h"
#include "Format.h"
#include "GUIDataBase.h"
#include "GlobalOptionsHM.h"
#include "KovPathEdit.h"
#include "PostScanAction.h"
#include "RootList.h"
#include "SearchOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {

// The values are the item positions in StubKindComboBox, filled as "normal" and then "copy
// delete", so they go straight to setCurrentIndex and are compared with currentIndex. Reordering
// the combo entries means reordering these too, or a copy-delete action would be shown and saved
// as the other kind.
enum TStubKindIndex { skNormal, skCopyDelete };

} // namespace

// Keeps the controls in members, since loading, clearing and applying read and write them
// directly. The widgets are children of the page and the page is a child of this window, so Qt
// deletes them and no destructor code is needed.
QWidget* TConfigScansSettings::CreatePostScanActionsPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("PostScanActionsSheet"));
    PostScanActionsPage = page;
    auto* grid = new QGridLayout(page);
    // Holds the next free grid row. A line with two cells uses row for the first and row++ for the
    // second, so the increment has to stay on the last addWidget of a line.
    int row = 0;
    MoveFilesCheckBox = new QCheckBox(tr("Move Files after Scan"), page);
    MoveFilesCheckBox->setObjectName(QStringLiteral("MoveFilesCheckBox"));
    grid->addWidget(MoveFilesCheckBox, row++, 0, 1, 3);
    DestinationPathEdit = new TKovPathEdit(page);
    DestinationPathEdit->setObjectName(QStringLiteral("DestinationPathEdit"));
    DestinationPathEdit->FolderMode = true;
    DestinationLabel = new QLabel(tr("Destination:"), page);
    DestinationLabel->setBuddy(DestinationPathEdit->Edit());
    grid->addWidget(DestinationLabel, row, 0);
    grid->addWidget(DestinationPathEdit, row++, 1, 1, 2);
    LogFilePathEdit = new TKovPathEdit(page);
    LogFilePathEdit->setObjectName(QStringLiteral("LogFilePathEdit"));
    LogFilePathEdit->FileFilter = QStringLiteral("*.*|*.*");
    LogFilePathEdit->DefaultExt = QStringLiteral(".txt");
    LogFileLabel = new QLabel(tr("Log File:"), page);
    LogFileLabel->setBuddy(LogFilePathEdit->Edit());
    grid->addWidget(LogFileLabel, row, 0);
    grid->addWidget(LogFilePathEdit, row++, 1, 1, 2);
    CreateStubFilesCheckBox = new QCheckBox(tr("Create Stub Files"), page);
    CreateStubFilesCheckBox->setObjectName(QStringLiteral("CreateStubFilesCheckBox"));
    StubKindComboBox = new QComboBox(page);
    StubKindComboBox->setObjectName(QStringLiteral("StubKindComboBox"));
    StubKindComboBox->addItems({QStringLiteral("normal"), QStringLiteral("copy delete")});
    grid->addWidget(CreateStubFilesCheckBox, row, 0);
    grid->addWidget(StubKindComboBox, row++, 1, Qt::AlignLeft);
    KeepFilePermissionsCheckBox = new QCheckBox(tr("Keep File Permissions (slow)"), page);
    KeepFilePermissionsCheckBox->setObjectName(QStringLiteral("KeepFilePermissionsCheckBox"));
    grid->addWidget(KeepFilePermissionsCheckBox, row++, 0, 1, 3);
    PostScanConditionalsButton = new QPushButton(tr("Conditionals"), page);
    PostScanConditionalsButton->setObjectName(QStringLiteral("PostScanConditionalsButton"));
    PostScanApplyButton = new QPushButton(tr("Apply"), page);
    PostScanApplyButton->setObjectName(QStringLiteral("PostScanApplyButton"));
    grid->addWidget(PostScanConditionalsButton, row, 0);
    grid->addWidget(PostScanApplyButton, row++, 1, Qt::AlignLeft);
    PostScanConditionsOverview = new QTextEdit(page);
    PostScanConditionsOverview->setObjectName(QStringLiteral("PostScanConditionsOverview"));
    PostScanConditionsOverview->setReadOnly(true);
    grid->addWidget(PostScanConditionsOverview, row++, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    // After the condition text is added at row 6, row is 7, so row - 1 gives the spare height to
    // that text and the controls above keep their natural height.
    grid->setRowStretch(row - 1, 1);

    connect(MoveFilesCheckBox, &QCheckBox::toggled, this, [this] { UpdatePostScanControls(); });
    connect(CreateStubFilesCheckBox, &QCheckBox::toggled, this, [this] { UpdatePostScanControls(); });
    DestinationPathEdit->OnChange = [this](QObject*) { DestinationChanged(); };
    connect(PostScanConditionalsButton, &QPushButton::clicked, this, [this] { PostScanConditionals(); });
    connect(PostScanApplyButton, &QPushButton::clicked, this, [this] { PostScanApply(); });
    return page;
}

// Derives the enabled states from the two check boxes alone. The Apply button is not in the list:
// it has to work with the move box cleared, because that is how PostScanApply deletes a stored
// action.
void TConfigScansSettings::UpdatePostScanControls()
{
    const bool move = MoveFilesCheckBox->isChecked();
    for (QWidget* w :
         {static_cast<QWidget*>(DestinationPathEdit), static_cast<QWidget*>(DestinationLabel),
          static_cast<QWidget*>(LogFilePathEdit), static_cast<QWidget*>(LogFileLabel),
          static_cast<QWidget*>(CreateStubFilesCheckBox), static_cast<QWidget*>(KeepFilePermissionsCheckBox),
          static_cast<QWidget*>(PostScanConditionalsButton)})
        w->setEnabled(move);
    // The kind needs both boxes. With stubs ticked but the move switched off it is disabled, yet
    // keeps its chosen index.
    StubKindComboBox->setEnabled(move && CreateStubFilesCheckBox->isChecked());
}

// Proposes a log file while none is entered, so a log path that is already there survives a later
// change of the destination.
void TConfigScansSettings::DestinationChanged()
{
    const QString destination = DestinationPathEdit->Path();
    // The slash is added just where it is missing: "/data/old" and "/data/old/" both give
    // "/data/old/Log.txt".
    if (!destination.isEmpty() && LogFilePathEdit->Path().isEmpty())
        LogFilePathEdit->SetPath(destination + (destination.endsWith(u'/') ? "" : "/") + "Log.txt");
}

// Resets the controls and, through ShowCondition(nullptr), fConditionalsXML as well. fActionsXML
// is left alone, so a caller that drops the action has to clear that string itself, as
// PostScanApply does.
void TConfigScansSettings::ClearPostScanPage()
{
    MoveFilesCheckBox->setChecked(false);
    CreateStubFilesCheckBox->setChecked(false);
    StubKindComboBox->setCurrentIndex(skNormal);
    KeepFilePermissionsCheckBox->setChecked(false);
    DestinationPathEdit->SetPath(QString());
    LogFilePathEdit->SetPath(QString());
    ShowCondition(nullptr);
    // Qt emits toggled only when a box really changes, so boxes that were already clear would not
    // bring the enabled states up to date without this call.
    UpdatePostScanControls();
}

// Rebuilds the action from fActionsXML and does not ask the database, so the string has to be
// filled before the call. With several roots selected, the first one supplies the ID, table prefix
// and cluster size.
void TConfigScansSettings::LoadPostScanPage()
{
    const QList<TCustomRootData*> roots = Selection();
    // Both strings are required: an action without a condition, or a condition without an action,
    // gives an empty page.
    if (fActionsXML.isEmpty() || fConditionalsXML.isEmpty() || roots.isEmpty()) {
        ClearPostScanPage();
        return;
    }
    TCustomRootData* first = roots.first();
    TActionCollectionHM actions(first->RootID(), first->GetDataTablePrefix(),
                                qint32(first->GetClusterSize()));
    // The pointer stays null when the XML does not parse, holds no action or starts with an action
    // of another class, and the page then shows the move as off. Later entries of the collection
    // are not looked at.
    auto* move = actions.FromXMLString(fActionsXML) && actions.Count() > 0
                     ? qobject_cast<TFileMoveAction*>(actions.GetItem(0))
                     : nullptr;
    ClearPostScanPage();
    if (move) {
        MoveFilesCheckBox->setChecked(true);
        const TStubFileType stub = move->CreateStubFiles();
        // Just these two stub types tick the box; another value shows as no stubs, with the kind
        // at normal. PostScanApply maps the controls back the same way, so the two places must
        // change together.
        CreateStubFilesCheckBox->setChecked(stub == TStubFileType::sfShellShortCut ||
                                            stub == TStubFileType::sfCopyDeleteShortCut);
        StubKindComboBox->setCurrentIndex(stub == TStubFileType::sfCopyDeleteShortCut ? skCopyDelete
                                                                                      : skNormal);
        KeepFilePermissionsCheckBox->setChecked(move->HoldFilePermissions());
        DestinationPathEdit->SetPath(move->Destination());
        // Set after the destination so that the stored log path has the last word. If setting the
        // destination runs DestinationChanged while the log field is empty, its Log.txt proposal
        // is overwritten here.
        LogFilePathEdit->SetPath(move->LogFilePath());
    }
    TSearchOptionCollectionHM condition;
    if (condition.FromXMLString(fConditionalsXML))
        ShowCondition(&condition);
    UpdatePostScanControls();
}

// Keeps fConditionalsXML and the displayed text in step. PostScanApply tests the string for
// emptiness to learn whether a condition exists, so an empty collection is kept as an empty string
// and not as the XML of a collection without entries.
void TConfigScansSettings::ShowCondition(const TSearchOptionCollectionHM* pCondition)
{
    if (!pCondition || pCondition->IsEmpty()) {
        fConditionalsXML.clear();
        PostScanConditionsOverview->clear();
        return;
    }
    fConditionalsXML = pCondition->ToXMLString();
    PostScanConditionsOverview->setHtml(pCondition->ToHTMLString(QStringLiteral("<br>"), true));
}

void TConfigScansSettings::PostScanConditionals()
{
    TFileSearchDLG dialog(TGlobalOptionsHM::Instance(), this);
    TSearchOptionCollectionHM stored;
    // An empty or unreadable string leaves the dialog in its own starting state. The collection is
    // passed by pointer and lives until this function returns, so it is still valid while exec()
    // runs.
    if (!fConditionalsXML.isEmpty() && stored.FromXMLString(fConditionalsXML))
        dialog.SetSearchOptionCollection(&stored);
    if (dialog.exec() == QDialog::Accepted)
        ShowCondition(dialog.SearchOptionCollection());
    else
        ShowCondition(nullptr);
}

// Works from the controls as they stand, one selected root at a time. The checks come before the
// insert, so an action is written only with a condition and a destination folder that exists.
void TConfigScansSettings::PostScanApply()
{
    if (!fDataBase)
        return;
    for (TCustomRootData* root : Selection()) {
        const QString path = root->FullPath();
        if (!MoveFilesCheckBox->isChecked()) {
            fDataBase->DeletePostScanActions(root->RootID());
            fActionsXML.clear();
            ClearPostScanPage();
            TDialog::Show(tr("Post Scan Action for Root '") + path + tr("' removed!"),
                          TKovDialogType::dtInformation, {dbOk}, drOk);
            emit PostScanActionChanged(root);
            return;
        }
        if (fConditionalsXML.isEmpty()) {
            TDialog::ShowError(tr("You have to select Conditionals for the action first!"));
            return;
        }
        const QString destination = DestinationPathEdit->Path().trimmed();
        if (destination.isEmpty()) {
            TDialog::ShowError(
                tr("You have to select a \"Destination\" where the files should be moved to!"));
            return;
        }
        // isDir is false for a missing path and also for a plain file; for a file mkpath then
        // fails and the error ends the call. mkpath creates missing parent folders too, and once
        // it has succeeded the next selected root passes without the question.
        if (!QFileInfo(destination).isDir()) {
            if (TDialog::Show(tr("The chosen destination ") + '"' + destination + '"' +
                                  tr(" does not exist.") + "\n" + tr("Do you want to create this folder?"),
                              TKovDialogType::dtConfirmation, {dbYes, dbNo}, drYes) != drYes)
                return;
            if (!QDir().mkpath(destination)) {
                TDialog::ShowError(Format(tr("The folder \"%s\" could not be created."), {destination}));
                return;
            }
        }
        // Built anew for each root, because the collection takes that root's ID, table prefix and
        // cluster size.
        TActionCollectionHM actions(root->RootID(), root->GetDataTablePrefix(),
                                    qint32(root->GetClusterSize()));
        auto* move = qobject_cast<TFileMoveAction*>(actions.Add(&TFileMoveAction::staticMetaObject));
        // Unlike the destination, the log path may be blank and is then stored empty.
        move->SetLogFilePath(LogFilePathEdit->Path().trimmed());
        move->SetDestination(destination);
        move->SetHoldFilePermissions(KeepFilePermissionsCheckBox->isChecked());
        // The combo index counts only while the box is ticked, since a disabled combo keeps its
        // old choice. Ticked with index 1 gives sfCopyDeleteShortCut; unticked with index 1 gives
        // sfNone.
        move->SetCreateStubFiles(!CreateStubFilesCheckBox->isChecked() ? TStubFileType::sfNone
                                 : StubKindComboBox->currentIndex() == skCopyDelete
                                     ? TStubFileType::sfCopyDeleteShortCut
                                     : TStubFileType::sfShellShortCut);
        fActionsXML = actions.ToXMLString();
        fDataBase->InsertIntoPostScanActions(root->RootID(), fActionsXML, fConditionalsXML, true);
        TDialog::Show(tr("Post Scan Action for Root '") + path + tr("' Set!"), TKovDialogType::dtInformation,
                      {dbOk}, drOk);
        // Emitted after the insert, so a receiver that reads the stored action finds the new one.
        emit PostScanActionChanged(root);
    }
}
