/*
 * Runs Qt's file dialog for opening or saving, with up to two check boxes and extra action buttons
 * below its own controls. Callers set the kinds of file, the texts and the check states, directly
 * or through a properties record; RunDialog turns the kinds into name filters, shows the dialog
 * and stores the names, the states and the chosen mask. Execute then derives the file type from
 * that mask, and the save variant also completes the extension and repeats the dialog while the
 * target is refused. The static helpers and the prompt functions wrap this sequence and hand back
 * results when the user accepts.
 */
#include "CheckBoxFileDialog.h"

#include "Dialog.h"
#include "Path.h"
#include "PatternMatching.h"
#include "ReportTargets.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>

// Set by RunDialog just before its modal loop and cleared when that ends, so outside a running
// dialog it is null.
TKOVCheckBoxOpenDialog* TKOVCheckBoxOpenDialog::ExecutingCheckBoxDialog = nullptr;

namespace {

// "Caption (*.a *.b)" as Qt's dialog lists it.
QString nameFilter(const TFileTypeItem& item)
{
    // Masks are stored with semicolons, while Qt separates them with blanks: "*.a;*.b" becomes
    // "*.a *.b". "*.*" becomes "*" because Qt would otherwise demand a dot in the name.
    QString mask = item.FileMask;
    mask.replace(u';', u' ');
    if (mask.trimmed() == QStringLiteral("*.*"))
        mask = QStringLiteral("*");
    return item.DisplayName + QStringLiteral(" (") + mask + u')';
}

bool isAllFilesMask(const QString& mask)
{
    // An empty mask counts as all files, which also covers the case where no filter was selected.
    return mask.isEmpty() || mask == QStringLiteral("*.*") || mask == QStringLiteral("*");
}

// The file types of a set of kinds (all files and the combined entry by the
// set's rules), pFirst first, each with its kind.
void fillTypes(const TFileFilters& kinds, TFileFilter pFirst, QList<QPair<TFileFilter, TFileTypeItem>>& types)
{
    // The items carry no kind, so it is found again by comparing each item's mask with the mask
    // every single kind yields; the first match wins. An entry that equals no single kind stays
    // ffUndefined, and the callers then fall back to the type set before.
    TFileTypeItems items;
    if (pFirst == TFileFilter::ffUndefined)
        TFileFilterUtils::FillFileTypeItems(kinds, items);
    else
        TFileFilterUtils::FillFileTypeItemsDefaultFirst(kinds, items, pFirst);
    for (const TFileTypeItem& item : items) {
        TFileFilter kind = TFileFilter::ffUndefined;
        for (int k = 0; k < FileFilterCount; ++k) {
            TFileTypeItems one;
            TFileFilterUtils::FillFileTypeItems(TFileFilters{TFileFilter(k)}, one);
            if (!one.isEmpty() && one.first().FileMask == item.FileMask) {
                kind = TFileFilter(k);
                break;
            }
        }
        // Overrides the search, so that an all-files mask is ffAllFiles whichever kind matched
        // first.
        if (isAllFilesMask(item.FileMask))
            kind = TFileFilter::ffAllFiles;
        types.append({kind, item});
    }
}

} // namespace

TKOVCheckBoxOpenDialog::TKOVCheckBoxOpenDialog(QWidget* pOwner) : QObject(pOwner), fOwner(pOwner) {}

TKOVCheckBoxOpenDialog::~TKOVCheckBoxOpenDialog()
{
    // Another dialog's entry is left alone.
    if (ExecutingCheckBoxDialog == this)
        ExecutingCheckBoxDialog = nullptr;
}

// Drops the current file type if the new set lacks it. Callers that set both must therefore set
// the filters first and the type second.
void TKOVCheckBoxOpenDialog::SetFileFilters(const TFileFilters& pValue)
{
    fFileFilters = pValue;
    if (!fFileFilters.Contains(fFileType))
        fFileType = TFileFilter::ffUndefined;
}

// Keeps the rule that a chosen type belongs to the filter set by adding it when needed;
// ffUndefined leaves the set as it is.
void TKOVCheckBoxOpenDialog::SetFileType(TFileFilter pValue)
{
    fFileType = pValue;
    if (pValue != TFileFilter::ffUndefined)
        fFileFilters.Include(pValue);
}

void TKOVCheckBoxOpenDialog::Initialize(const QString& pDefaultExt, const TFileFilters& pFilters,
                                        const QString& pCaption1, bool pChecked1, const QString& pCaption2,
                                        bool pChecked2)
{
    // A remembered name lasts only while the default extension stays the same: from "txt" to "csv"
    // it is cleared, from "txt" to "txt" it is kept.
    if (pDefaultExt != DefaultExtension) {
        DefaultExtension = pDefaultExt;
        FileName.clear();
    }
    SetFileFilters(pFilters);
    InitCheckBoxes(pCaption1, pChecked1, pCaption2, pChecked2);
}

// Lists the kinds in the order of their enum values, with the first item of each. RunDialog keeps
// this list only while the filter set is empty; otherwise it builds its own.
void TKOVCheckBoxOpenDialog::InitFileTypes(const TFileFilters& pFilters)
{
    fTypes.clear();
    for (int k = 0; k < FileFilterCount; ++k) {
        if (!pFilters.Contains(TFileFilter(k)))
            continue;
        TFileTypeItems one;
        TFileFilterUtils::FillFileTypeItems(TFileFilters{TFileFilter(k)}, one);
        if (!one.isEmpty())
            fTypes.append({TFileFilter(k), one.first()});
    }
}

QString TKOVCheckBoxOpenDialog::DelimitedFileNames(const QStringList& pNames)
{
    QStringList parts;
    for (QString name : pNames) {
        // Names with blanks, control characters, semicolons or quotes are put in quotes and inner
        // quotes are doubled, so the list can be split again: a b.txt and c.txt become "a
        // b.txt";c.txt.
        const bool quote = std::any_of(name.cbegin(), name.cend(),
                                       [](QChar c) { return c <= u' ' || c == u';' || c == u'"'; });
        if (quote)
            name = u'"' + name.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
        parts << name;
    }
    return parts.join(u';');
}

bool TKOVCheckBoxOpenDialog::ShowCheckBoxDialog(QWidget* pOwner, TKovSaveDialogProperties& pProperties,
                                                QAction* pCustomAction)
{
    TKOVCheckBoxOpenDialog d(pOwner);
    pProperties.AssignTo(d);
    // AssignTo does not carry this setting over, so it is copied here.
    d.AllowMultiSelect = pProperties.AllowMultiSelect;
    if (pCustomAction)
        d.AdditionalActions.append(pCustomAction);
    if (!d.Execute())
        return false;
    // Reached only after the user accepted; on cancel the properties keep their values. With
    // multiple selection the names come back as one delimited string.
    pProperties.FileName = d.AllowMultiSelect ? DelimitedFileNames(d.Files) : d.FileName;
    pProperties.FileFilterSelected = d.FileType();
    pProperties.CheckState1 = d.Checked1;
    pProperties.CheckState2 = d.Checked2;
    return true;
}

void TKOVCheckBoxOpenDialog::InitCheckBoxes(const QString& pCaption1, bool pChecked1, const QString& pCaption2,
                                            bool pChecked2)
{
    // An empty caption means that RunDialog makes no box, and the state given here then comes back
    // unchanged.
    CheckBoxCaption1 = pCaption1;
    Checked1 = pChecked1;
    CheckBoxCaption2 = pCaption2;
    Checked2 = pChecked2;
}

TFileFilter TKOVCheckBoxOpenDialog::KindOfMask(const QString& pMask) const
{
    for (const auto& [kind, item] : fTypes)
        if (item.FileMask == pMask)
            return kind;
    return TFileFilter::ffUndefined;
}

// The type for the mask chosen in the last accepted dialog. All files and entries without a single
// kind say nothing definite, so the type set before is returned.
TFileFilter TKOVCheckBoxOpenDialog::GetSeletedFileType() const
{
    const TFileFilter kind = KindOfMask(fSelectedMask);
    return kind == TFileFilter::ffAllFiles || kind == TFileFilter::ffUndefined ? fFileType : kind;
}

// Answers while the dialog is still open, from the filter selected at this moment; before and
// after that it uses the stored mask.
TFileFilter TKOVCheckBoxOpenDialog::RunningFileType() const
{
    if (!fDialog)
        return GetSeletedFileType();
    // The position in the name filters is also the position in fTypes, because RunDialog makes one
    // filter per type in the same order.
    const qsizetype chosen = fDialog->nameFilters().indexOf(fDialog->selectedNameFilter());
    const TFileFilter kind = chosen >= 0 && chosen < fTypes.size() ? fTypes[chosen].first : TFileFilter::ffUndefined;
    return kind == TFileFilter::ffAllFiles || kind == TFileFilter::ffUndefined ? fFileType : kind;
}

bool TKOVCheckBoxOpenDialog::RunDialog()
{
    // The file types: every kind of the set (all files and the combined
    // entry come with the set's rules), the chosen kind first.
    if (fFileFilters.IsEmpty()) {
        // Types listed beforehand through InitFileTypes are kept; with none, all files is the only
        // entry.
        if (fTypes.isEmpty())
            InitFileTypes(TFileFilters{TFileFilter::ffAllFiles});
    } else {
        // fillTypes appends, so the types of an earlier run have to go first.
        fTypes.clear();
        fillTypes(fFileFilters, fFileType, fTypes);
    }
    if (DefaultExtension.isEmpty() && fFileType != TFileFilter::ffAllFiles && fFileType != TFileFilter::ffUndefined)
        DefaultExtension = TFileFilterUtils::GetDefaultExt(fFileType);

    QFileDialog dialog(fOwner ? fOwner->window() : QApplication::activeWindow(), Title);
    dialog.setObjectName(Mode() == QFileDialog::AcceptSave ? QStringLiteral("CheckBoxSaveDialog")
                                                           : QStringLiteral("CheckBoxOpenDialog"));
    // The code below reaches into the dialog's tree view and grid layout, which exist only in Qt's
    // own dialog, not in the platform's.
    dialog.setOptions(Options | QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(Mode());
    // A save target need not exist yet; files to open must.
    dialog.setFileMode(Mode() == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                       : AllowMultiSelect                ? QFileDialog::ExistingFiles
                                                         : QFileDialog::ExistingFile);
    QStringList filters;
    for (const auto& t : fTypes)
        filters << nameFilter(t.second);
    dialog.setNameFilters(filters);
    // fillTypes has put the chosen kind first, so the first filter is the one to preselect.
    if (!filters.isEmpty())
        dialog.selectNameFilter(filters.first());
    // The folder comes before the name: a relative name is then selected inside it, while a name
    // with an absolute path still moves the dialog to its own folder.
    if (!DefaultFolder.isEmpty())
        dialog.setDirectory(DefaultFolder);
    if (!FileName.trimmed().isEmpty())
        dialog.selectFile(FileName.trimmed());

    // The detail view's size, type and date columns as wide as what they
    // show, whatever the locale's date format.
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        if (auto* model = qobject_cast<QFileSystemModel*>(view->model()))
            QObject::connect(model, &QFileSystemModel::directoryLoaded, view, [view] {
                // Starts at 1 to leave the name column's width alone.
                for (int c = 1; c < view->header()->count(); ++c)
                    view->resizeColumnToContents(c);
            });

    // The extra controls go below the dialog's own.
    QCheckBox* box1 = nullptr;
    // Both pointers stay null when a box is not made, and the stored check states are then left
    // untouched after the dialog.
    QCheckBox* box2 = nullptr;
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        auto* row = new QHBoxLayout;
        if (!CheckBoxCaption1.isEmpty()) {
            box1 = new QCheckBox(CheckBoxCaption1, &dialog);
            box1->setObjectName(QStringLiteral("CheckBox1"));
            box1->setChecked(Checked1);
            row->addWidget(box1);
        }
        if (!CheckBoxCaption2.isEmpty()) {
            box2 = new QCheckBox(CheckBoxCaption2, &dialog);
            box2->setObjectName(QStringLiteral("CheckBox2"));
            box2->setChecked(Checked2);
            row->addWidget(box2);
        }
        row->addStretch();
        for (QAction* action : AdditionalActions) {
            auto* button = new QPushButton(action->text(), &dialog);
            // Text and enabled state are taken once, as the button is made; later changes of the
            // action do not reach it.
            button->setEnabled(action->isEnabled());
            connect(button, &QPushButton::clicked, action, &QAction::trigger);
            row->addWidget(button);
        }
        // The stretch is always in the row, so a count of 1 means no control was added. One check
        // box gives 2, and the row goes in below the last grid row across all columns.
        if (row->count() > 1)
            grid->addLayout(row, grid->rowCount(), 0, 1, grid->columnCount());
        else
            delete row;
    }
    fDialog = &dialog;
    ExecutingCheckBoxDialog = this;
    // Clears both pointers on every way out, including an exception. It is declared after the
    // dialog and so destroyed before it, which keeps fDialog from outliving the local object it
    // points to.
    struct Reset {
        TKOVCheckBoxOpenDialog* d;
        ~Reset()
        {
            TKOVCheckBoxOpenDialog::ExecutingCheckBoxDialog = nullptr;
            d->fDialog = nullptr;
        }
    } reset{this};
    TModalBracket bracket;
    // On cancel the names, check states and selected mask of the last accepted run stay in place.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Files = dialog.selectedFiles();
    // An empty selection gives an empty name.
    FileName = Files.value(0);
    if (box1)
        Checked1 = box1->isChecked();
    if (box2)
        Checked2 = box2->isChecked();
    // Looked up in the list the filters were made from, so the index fits fTypes. If the filter is
    // not found, the mask is empty and counts as all files.
    const int chosen = int(filters.indexOf(dialog.selectedNameFilter()));
    fSelectedMask = chosen >= 0 ? fTypes[chosen].second.FileMask : QString();
    return true;
}

bool TKOVCheckBoxOpenDialog::Execute()
{
    // With nobody to answer, the request is logged and ends like a cancelled dialog instead of
    // blocking.
    if (TDialog::IsUnattended()) {
        TDialog::LogUnattended(Title);
        return false;
    }
    if (!RunDialog())
        return false;
    // All files or an entry without a single kind leaves the type as it was before the dialog.
    const TFileFilter chosen = KindOfMask(fSelectedMask);
    if (chosen != TFileFilter::ffAllFiles && chosen != TFileFilter::ffUndefined)
        fFileType = chosen;
    return true;
}

// Returns the first chosen path, or an empty string when the dialog was cancelled.
QString TKOVCheckBoxOpenDialog::ShowDialog(const QString& pTitle, const TFileFilters& pFilters,
                                           const QString& pInitialDir, const QString& pCheckBox1, bool* pChecked1,
                                           const QString& pCheckBox2, bool* pChecked2)
{
    QStringList paths;
    return ShowDialog(pTitle, pFilters, pInitialDir, paths, pCheckBox1, pChecked1, pCheckBox2, pChecked2)
               ? paths.value(0)
               : QString();
}

bool TKOVCheckBoxOpenDialog::ShowDialog(const QString& pTitle, const TFileFilters& pFilters,
                                        const QString& pInitialDir, QStringList& pPaths, const QString& pCheckBox1,
                                        bool* pChecked1, const QString& pCheckBox2, bool* pChecked2)
{
    TKOVCheckBoxOpenDialog d(QApplication::activeWindow());
    d.Title = pTitle;
    d.SetFileFilters(pFilters);
    d.DefaultFolder = pInitialDir;
    d.AllowMultiSelect = true;
    // Either pointer may be null: the box then starts unchecked and its final state is not
    // reported. The targets are written only after the user accepted.
    d.InitCheckBoxes(pCheckBox1, pChecked1 && *pChecked1, pCheckBox2, pChecked2 && *pChecked2);
    if (!d.Execute())
        return false;
    pPaths = d.Files;
    if (pChecked1)
        *pChecked1 = d.Checked1;
    if (pChecked2)
        *pChecked2 = d.Checked2;
    return true;
}

// ---------------------------------------------------------------------------

TKOVCheckBoxSaveDialog::TKOVCheckBoxSaveDialog(QWidget* pOwner) : TKOVCheckBoxOpenDialog(pOwner)
{
    // Execute can still change the extension after the dialog has closed, so a question asked by
    // Qt could concern another name than the final one.
    Options |= QFileDialog::DontConfirmOverwrite;
}

// Repeats the dialog until the user cancels or picks an acceptable target. The type comes from the
// chosen mask or, under all files, from the name itself.
bool TKOVCheckBoxSaveDialog::Execute()
{
    if (TDialog::IsUnattended()) {
        TDialog::LogUnattended(Title);
        return false;
    }
    for (;;) {
        if (!RunDialog())
            return false;
        const QString mask = SelectedMask();
        if (!isAllFilesMask(mask)) {
            fFileType = KindOfMask(mask);
            // A name that already fits the mask is kept as typed; another one gets the default
            // extension of the chosen kind.
            if (!TPathPatterns::MatchesGivenPattern(QFileInfo(FileName).fileName(), mask)) {
                FileName = TPath::EnsureFileExtension(FileName, TFileFilterUtils::GetDefaultExt(fFileType));
                // Files and FileName must name the same file, since callers may read either.
                if (!Files.isEmpty())
                    Files[0] = FileName;
            }
        } else {
            // Under all files the name decides, but only for a kind in the filter set; otherwise
            // the first listed type is used.
            const TFileFilter byName = TFileFilterUtils::GetFileType(FileName);
            fFileType = fFileFilters.Contains(byName) ? byName : (fTypes.isEmpty() ? TFileFilter::ffUndefined : fTypes.first().first);
        }
        // The program's own files (its database, options, event log) are
        // never a target: the user is told and chooses again.
        const QString refusal = TReportTargets::Refusal(FileName);
        if (refusal.isEmpty())
            return true;
        // The next round starts with the refused name filled in and, when a filter set is given,
        // with the type just found listed first.
        TDialog::Show(refusal, TKovDialogType::dtError, {dbOk}, drOk);
    }
}

TKOVCheckBoxSaveDialog::TKOVCheckBoxSaveDialog(QWidget* pOwner, const TKovSaveDialogProperties& pProperties,
                                               QAction* pCustomAction)
    : TKOVCheckBoxSaveDialog(pOwner)
{
    // The delegated constructor has already set the save options, and AssignTo only adds to them,
    // so they are kept.
    pProperties.AssignTo(*this);
    if (pCustomAction)
        AdditionalActions.append(pCustomAction);
}

bool TKOVCheckBoxSaveDialog::ShowCheckBoxDialog(QWidget* pOwner, TKOVCheckBoxSaveDialogResult& pResult,
                                                const TFileFilters& pFileFilters, TFileFilter pDefaultFilter,
                                                const QString& pCaption1, bool pChecked1, const QString& pCaption2,
                                                bool pChecked2, bool pShowFileTypeExtension,
                                                QFileDialog::Options pOptions, QAction* pCustomAction)
{
    TKovSaveDialogProperties p = TKovSaveDialogProperties::Create(QString());
    // Create suggests a name built from the program's name; here the dialog is to open without
    // one.
    p.FileName.clear();
    p.FileFilters = pFileFilters;
    p.FileFilterSelected = pDefaultFilter;
    p.CheckBoxCaption1 = pCaption1;
    p.CheckState1 = pChecked1;
    p.CheckBoxCaption2 = pCaption2;
    p.CheckState2 = pChecked2;
    p.ShowFileTypeExtensions = pShowFileTypeExtension;
    p.Options = pOptions;
    // Goes through the overload for properties, and pResult is filled only when that reports
    // acceptance.
    if (!ShowCheckBoxDialog(pOwner, p, pCustomAction))
        return false;
    pResult.FileName = p.FileName;
    pResult.FileType = p.FileFilterSelected;
    pResult.Checked1 = p.CheckState1;
    pResult.Checked2 = p.CheckState2;
    return true;
}

bool TKOVCheckBoxSaveDialog::ShowCheckBoxDialog(QWidget* pOwner, TKovSaveDialogProperties& pProperties,
                                                QAction* pCustomAction)
{
    // Uses the save class, so its Execute with the extension and target checks runs. The
    // properties change only on success.
    TKOVCheckBoxSaveDialog d(pOwner, pProperties, pCustomAction);
    if (!d.Execute())
        return false;
    pProperties.FileName = d.FileName;
    pProperties.FileFilterSelected = d.FileType();
    pProperties.CheckState1 = d.Checked1;
    pProperties.CheckState2 = d.Checked2;
    return true;
}

TKovSaveDialogProperties TKovSaveDialogProperties::Create(const QString& pTitle)
{
    TKovSaveDialogProperties p;
    p.Title = pTitle;
    p.FileName = QApplication::applicationName() + QStringLiteral(" Export");
    return p;
}

TKovSaveDialogProperties TKovSaveDialogProperties::GraphicExport(const QString& pFileName, bool pOpenAfterSavingChecked)
{
    TKovSaveDialogProperties p = Create(QApplication::applicationName() + QStringLiteral(" Graphic Export"));
    // Replaces the name suggested by Create.
    p.FileName = pFileName;
    p.FileFilters = TFileFilters{TFileFilter::ffAllFiles, TFileFilter::ffPng, TFileFilter::ffJpeg, TFileFilter::ffBmp,
                                 TFileFilter::ffGif};
    // BMP is the preselected kind and so heads the type list, although the set names others before
    // it.
    p.FileFilterSelected = TFileFilter::ffBmp;
    p.CheckBoxCaption1 = QStringLiteral("O&pen file after saving");
    p.CheckState1 = pOpenAfterSavingChecked;
    p.ShowFileTypeExtensions = true;
    return p;
}

void TKovSaveDialogProperties::AssignTo(TKOVCheckBoxOpenDialog& pDialog) const
{
    // The order matters for two calls: SetFileFilters clears a type that is not in the new set, so
    // SetFileType has to follow it. Options are added to the dialog's own instead of replacing
    // them.
    pDialog.InitCheckBoxes(CheckBoxCaption1, CheckState1, CheckBoxCaption2, CheckState2);
    pDialog.Options |= Options;
    pDialog.SetFileFilters(FileFilters);
    pDialog.SetFileType(FileFilterSelected);
    pDialog.Title = Title;
    // An extension given explicitly wins; otherwise the one of the selected kind is taken.
    pDialog.DefaultExtension =
        DefaultExtension.isEmpty() ? TFileFilterUtils::GetDefaultExt(FileFilterSelected) : DefaultExtension;
    pDialog.FileName = FileName.trimmed();
    pDialog.DefaultFolder = DefaultFolder;
}

// ---------------------------------------------------------------------------

namespace {

// Shared by both prompt functions. pExt is set before the dialog is shown, so it holds the default
// extension even when the user cancels and the list comes back empty.
QStringList promptForFiles(const TFileFilters& pExtensions, TFileFilter pDefaultExt, const QString& pCaption,
                           QFileDialog::Options pAdditionalOptions, bool pSaveFileDialog, const QString& pInitialDir,
                           QString& pExt)
{
    std::unique_ptr<TKOVCheckBoxOpenDialog> d(pSaveFileDialog ? new TKOVCheckBoxSaveDialog(QApplication::activeWindow())
                                                              : new TKOVCheckBoxOpenDialog(QApplication::activeWindow()));
    d->Title = pCaption;
    d->Options |= pAdditionalOptions;
    d->AllowMultiSelect = !pSaveFileDialog;
    // The default kind and all files are added to a copy, so the user can choose them even if the
    // caller left them out.
    TFileFilters all = pExtensions;
    all.Include(pDefaultExt).Include(TFileFilter::ffAllFiles);
    d->SetFileFilters(all);
    d->SetFileType(pDefaultExt);
    d->DefaultFolder = pInitialDir;
    pExt = TFileFilterUtils::GetDefaultExt(pDefaultExt);
    d->DefaultExtension = pExt;
    // The plain dialog: the names as typed; the default extension is added by the callers.
    if (!d->TKOVCheckBoxOpenDialog::Execute())
        return QStringList();
    return d->Files;
}

// Adds the extension only to a name without a suffix: "report" with "csv" becomes "report.csv",
// while "report.v2" stays. An empty extension or "*" adds nothing.
QString withExtension(const QString& name, const QString& ext)
{
    if (QFileInfo(name).suffix().isEmpty() && !ext.isEmpty() && ext != QStringLiteral("*"))
        return name + u'.' + ext;
    return name;
}

} // namespace

QString PromptForFileNames(const TFileFilters& pExtensions, TFileFilter pDefaultExt, const QString& pCaption,
                           QFileDialog::Options pAdditionalOptions, bool pSaveFileDialog, const QString& pInitialDir)
{
    QString ext;
    QStringList names =
        promptForFiles(pExtensions, pDefaultExt, pCaption, pAdditionalOptions, pSaveFileDialog, pInitialDir, ext);
    // Only a single name is completed; several are returned as chosen, joined by semicolons.
    // Cancelling gives an empty string.
    if (names.size() == 1)
        names[0] = withExtension(names[0], ext);
    return names.join(u';');
}

// Like PromptForFileNames but returns just the first name, and passes no initial folder, so the
// dialog starts where Qt puts it.
QString PromptForFileName(const TFileFilters& pExtensions, TFileFilter pDefaultExt, const QString& pCaption,
                          QFileDialog::Options pAdditionalOptions, bool pSaveFileDialog)
{
    QString ext;
    const QStringList names =
        promptForFiles(pExtensions, pDefaultExt, pCaption, pAdditionalOptions, pSaveFileDialog, QString(), ext);
    return names.isEmpty() ? QString() : withExtension(names.first(), ext);
}
