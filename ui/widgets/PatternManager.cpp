/*
 * Edits a list of text patterns, optionally with check boxes, beside a text field and buttons to
 * add and remove entries. The list widget is the only store of the patterns and their check
 * states; the string, delimited and file forms are built from it and read back into it. Single and
 * bulk additions meet in AddString, which normalises the text and looks for duplicates. Bulk
 * loading goes through AddStrings, which holds back sorting and the Changed signal, so a caller
 * that wants listeners told has to emit Changed itself, as ImportFromFile does.
 */
#include "PatternManager.h"

#include "ButtonEx.h"
#include "CheckBoxFileDialog.h"
#include "Dialog.h"
#include "Exceptions.h"
#include "FileHelpers.h"
#include "FormatSettings.h"
#include "GlobalOptions.h"
#include "InputQuery.h"
#include "ListViewEx.h"
#include "Path.h"
#include "Serializer.h"
#include "StringUtils.h"

#include "Translation.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStringDecoder>
#include <QVBoxLayout>

// Marks an unchecked entry where patterns are held as plain strings. GetStrings writes it and
// AddStrings strips it, so both must agree on it.
const QString TKovPatternManager::UncheckedPrefix = QStringLiteral("<||");

namespace {

QString describe(const std::exception& e)
{
    if (const auto* k = dynamic_cast<const Exception*>(&e))
        return k->Message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

TKovPatternManager::TKovPatternManager(QWidget* pParent)
    : QWidget(pParent), fEdit(new QLineEdit), fAddButton(new TButtonEx(TTranslation::Text("Add &Pattern"))),
      fRemoveButton(new TButtonEx(TTranslation::Text("Re&move"))), fListBox(new TListViewEx),
      fPanel(new QWidget)
{
    resize(250, 150);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fListBox, 1);
    layout->addWidget(fPanel);
    fPanel->setFixedWidth(145);
    auto* pane = new QVBoxLayout(fPanel);
    pane->setContentsMargins(5, 0, 5, 0);
    pane->addWidget(fEdit);
    pane->addSpacing(10);
    pane->addWidget(fAddButton);
    pane->addWidget(fRemoveButton);
    pane->addStretch(1);
    fAddButton->SetTextAlign(Qt::AlignLeft);
    fRemoveButton->SetTextAlign(Qt::AlignLeft);
    fAddButton->setIcon(QIcon::fromTheme(QStringLiteral("list-add")));
    fRemoveButton->setIcon(QIcon::fromTheme(QStringLiteral("list-remove")));
    fRemoveButton->setEnabled(false);
    fAddButton->setEnabled(false);

    fListBox->setHeaderHidden(true);
    fListBox->setColumnCount(1);
    fListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fListBox->setDragEnabled(false);
    fListBox->header()->setStretchLastSection(true);
    fListBox->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(fEdit, &QLineEdit::textChanged, this, [this] { UpdateButtons(fEdit); });
    connect(fAddButton, &QPushButton::clicked, this, &TKovPatternManager::AddClicked);
    connect(fRemoveButton, &QPushButton::clicked, this, [this] {
        RemoveSelected();
        UpdateButtons(fRemoveButton);
    });
    connect(fListBox, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(fListBox); });
    // The list reports inline edits and check box clicks here, but also the item changes made
    // while AddStrings fills it. The flag keeps a bulk load from sending a signal for its entries.
    connect(fListBox, &QTreeWidget::itemChanged, this, [this] {
        if (!fUpdateInProcess)
            emit Changed();
    });
    connect(fListBox, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ListMenu()->popup(fListBox->viewport()->mapToGlobal(pos)); });
    fEdit->installEventFilter(this);
    fListBox->installEventFilter(this);
}

bool TKovPatternManager::AllowDuplicates() const
{
    return fListBox->AllowDuplicates;
}

void TKovPatternManager::SetAllowDuplicates(bool pValue)
{
    fListBox->AllowDuplicates = pValue;
}

bool TKovPatternManager::Sorted() const
{
    return fListBox->SortColumn() == 0;
}

void TKovPatternManager::SetSorted(bool pValue)
{
    if (pValue)
        fListBox->SetSortDirection(TSortDirection::sdAscending);
    fListBox->SetSortColumn(pValue ? 0 : -1);
}

// Turning the boxes on checks every entry, whatever its state was before they were hidden. Turning
// them off removes the check state data altogether, because an item that still holds a state is
// drawn with a box.
void TKovPatternManager::SetShowCheckBoxes(bool pValue)
{
    if (fShowCheckBoxes == pValue)
        return;
    fShowCheckBoxes = pValue;
    for (int i = 0; i < fListBox->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = fListBox->topLevelItem(i);
        if (pValue)
            item->setCheckState(0, Qt::Checked);
        else
            item->setData(0, Qt::CheckStateRole, QVariant());
    }
    // The menu has Check and Uncheck entries only if it was built while boxes were shown. Dropping
    // it makes ListMenu build a fitting one on the next request.
    delete fMenu;
    fMenu = nullptr;
}

int TKovPatternManager::RightPaneWidth() const
{
    return fPanel->width();
}

void TKovPatternManager::SetRightPaneWidth(int pValue)
{
    fPanel->setFixedWidth(pValue);
}

void TKovPatternManager::Clear()
{
    fListBox->clear();
}

// Turns a typed path into a pattern; text without a path separator passes unchanged. With
// AutoFormatForPaths on, a path without wildcards gets a trailing star, and one that counts as
// relative also a leading star, so that it can match below any folder: foo\bar becomes *foo\bar*,
// while *\bar?.txt stays as it is.
QString TKovPatternManager::FormatForPaths(const QString& pString) const
{
    QString s = pString;
    // Stored patterns use "\"; typed POSIX paths are paths all the same.
    if (!AutoFormatForPaths || !(s.contains(u'\\') || s.contains(u'/')))
        return s;
    if (!s.contains(u'*') && !s.contains(u'?'))
        s += u'*';
    if (TPath::IsRelative(s) && !s.startsWith(u'*') && !s.startsWith(u'?'))
        s.prepend(u'*');
    return s;
}

// Returns the entry's index, which is that of the existing entry if the text is already there. The
// lookup uses the formatted text, since that is what the list holds, and ignores case, so
// upper-casing afterwards cannot create a duplicate it missed. A repeated pattern can check the
// existing entry but does not uncheck it.
int TKovPatternManager::AddString(const QString& pString, bool pAutoCheck)
{
    QString s = FormatForPaths(pString);
    if (!AllowDuplicates()) {
        const int existing = IndexOf(s);
        if (existing >= 0) {
            if (pAutoCheck && fShowCheckBoxes)
                fListBox->topLevelItem(existing)->setCheckState(0, Qt::Checked);
            return existing;
        }
    }
    if (UpperCaseOnly)
        s = s.toUpper();
    QTreeWidgetItem* item = fListBox->Add(s, pAutoCheck);
    if (!fShowCheckBoxes)
        item->setData(0, Qt::CheckStateRole, QVariant());
    // Tree items are not editable by default; without this flag F2 and the menu's Edit Pattern
    // could not open the inline editor.
    item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
    if (!fUpdateInProcess && Sorted())
        fListBox->Resort();
    // Looked up only now because the sort above may have moved the new entry.
    return fListBox->indexOfTopLevelItem(item);
}

void TKovPatternManager::AddStrings(const QStringList& pStrings, bool pCheckForDuplicates)
{
    fUpdateInProcess = true;
    const bool allowedBefore = AllowDuplicates();
    // Allowing duplicates for the time of the load makes AddString skip its search through the
    // whole list for each string.
    if (!pCheckForDuplicates && !allowedBefore)
        SetAllowDuplicates(true);
    // Restores the state in a destructor, so that it also happens when an addition throws;
    // otherwise Changed would stay muted for good. The list is sorted once here instead of after
    // each entry.
    struct Done {
        TKovPatternManager* m;
        bool allowed;
        ~Done()
        {
            m->SetAllowDuplicates(allowed);
            m->fUpdateInProcess = false;
            if (m->Sorted())
                m->fListBox->Resort();
            m->UpdateButtons();
        }
    } done{this, allowedBefore};
    for (const QString& s : pStrings) {
        // The prefix is cut off before AddString sees the text: <||*.bak becomes an unchecked
        // *.bak.
        if (s.startsWith(UncheckedPrefix, Qt::CaseInsensitive))
            AddString(s.mid(UncheckedPrefix.size()), false);
        else
            AddString(s, true);
    }
}

void TKovPatternManager::Assign(const QStringList& pStrings, bool pCheckForDuplicates)
{
    Clear();
    AddStrings(pStrings, pCheckForDuplicates);
}

// With check boxes hidden, each entry counts as checked and neither flag has an effect. Otherwise,
// for a checked *.tmp and an unchecked *.bak, pCheckedOnly gives just *.tmp; without it both come
// back, the second as <||*.bak if the prefix is wanted. That last form is the one AddStrings
// restores with its check states.
QStringList TKovPatternManager::GetStrings(bool pCheckedOnly, bool pAddUncheckedPrefix) const
{
    QStringList out;
    for (int i = 0; i < fListBox->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = fListBox->topLevelItem(i);
        const QString caption = item->text(0);
        if (fShowCheckBoxes && item->checkState(0) != Qt::Checked) {
            if (pCheckedOnly)
                continue;
            out << (pAddUncheckedPrefix ? UncheckedPrefix + caption : caption);
        } else {
            out << caption;
        }
    }
    return out;
}

int TKovPatternManager::IndexOf(const QString& pPattern) const
{
    for (int i = 0; i < fListBox->topLevelItemCount(); ++i)
        if (fListBox->topLevelItem(i)->text(0).compare(pPattern, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TKovPatternManager::Count() const
{
    return fListBox->topLevelItemCount();
}

int TKovPatternManager::CheckedCount() const
{
    int count = 0;
    for (int i = 0; i < Count(); ++i)
        count += Checked(i);
    return count;
}

// An index outside the list gives false, because the tree returns no item for it. Without check
// boxes every existing entry counts as checked, in line with GetStrings.
bool TKovPatternManager::Checked(int pIndex) const
{
    const QTreeWidgetItem* item = fListBox->topLevelItem(pIndex);
    return item && (!fShowCheckBoxes || item->checkState(0) == Qt::Checked);
}

QString TKovPatternManager::Items(int pIndex) const
{
    const QTreeWidgetItem* item = fListBox->topLevelItem(pIndex);
    return item ? item->text(0) : QString();
}

QString TKovPatternManager::SelectedText() const
{
    const QList<QTreeWidgetItem*> selected = fListBox->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

// Setting a state would make a box appear on an entry that has none; the menu entries that call
// this exist only while boxes are shown.
void TKovPatternManager::CheckSelected(bool pCheckState)
{
    for (QTreeWidgetItem* item : fListBox->selectedItems())
        item->setCheckState(0, pCheckState ? Qt::Checked : Qt::Unchecked);
}

void TKovPatternManager::CheckAll(bool pCheckState)
{
    pCheckState ? fListBox->CheckAll() : fListBox->UncheckAll();
}

QString TKovPatternManager::DelimitedText() const
{
    return TStringList::MakeDelimitedText(GetStrings(false, true), Delimiter, u'"');
}

// Reads what DelimitedText writes, including the unchecked prefix, so the same Delimiter must be
// set for both. Listeners get no Changed signal for the load as such.
void TKovPatternManager::SetDelimitedText(const QString& pValue)
{
    QStringList parts;
    SplitDelimitedQuoted(pValue, parts, Delimiter, false, false, u'"');
    Clear();
    AddStrings(parts, true);
}

// Besides enabling the buttons, this copies the selected pattern into the text field. A selection
// change or a removal does so even over existing text; other callers only fill an empty field. A
// call from the field itself never does, or the text would come back as soon as the user had
// cleared it.
void TKovPatternManager::UpdateButtons(QObject* pSender)
{
    const bool hasText = !fEdit->text().isEmpty();
    fAddButton->setEnabled(hasText);
    fAddButton->setDefault(hasText && fEdit->hasFocus());
    const QString selected = SelectedText();
    fRemoveButton->setEnabled(!fListBox->selectedItems().isEmpty());
    if (!fListBox->selectedItems().isEmpty() &&
        ((!hasText && pSender != fEdit) || pSender == fListBox || pSender == fRemoveButton)) {
        // Setting the text would otherwise call this method again through textChanged. As that
        // signal is blocked, the add button has to be updated by hand below.
        const QSignalBlocker block(fEdit);
        fEdit->setText(selected);
        fAddButton->setEnabled(!selected.isEmpty());
    }
}

void TKovPatternManager::AddClicked()
{
    if (fEdit->text().isEmpty()) {
        fEdit->setFocus();
        return;
    }
    QString insert = fEdit->text();
    bool reject = false;
    // The hook may change the text or refuse it. On refusal the field keeps what was typed and no
    // signal is sent.
    if (OnBeforeInsertNewPattern)
        OnBeforeInsertNewPattern(insert, reject);
    if (reject)
        return;
    AddString(insert, true);
    fEdit->selectAll();
    fEdit->setFocus();
    UpdateButtons();
    emit Changed();
    if (OnAfterInsertNewPattern)
        OnAfterInsertNewPattern(insert);
}

void TKovPatternManager::RemoveSelected()
{
    const QList<QTreeWidgetItem*> selected = fListBox->selectedItems();
    if (selected.isEmpty())
        return;
    // The position must be taken before the items are deleted. The entry that moves up into it
    // becomes current, or the last one if the end was removed: deleting index 4 of five entries
    // selects index 3, so Delete can be pressed repeatedly.
    const int index = fListBox->indexOfTopLevelItem(selected.first());
    qDeleteAll(selected);
    if (Count() > 0)
        fListBox->setCurrentItem(fListBox->topLevelItem(std::min(index, Count() - 1)));
    emit Changed();
    UpdateButtons();
}

bool TKovPatternManager::eventFilter(QObject* pObject, QEvent* pEvent)
{
    if (pEvent->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(pEvent);
    if (pObject == fEdit && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        UpdateButtons(fEdit);
        AddClicked();
        // Enter is consumed even when nothing was added; passed on, it could reach the surrounding
        // dialog and press its default button.
        return true;
    }
    if (pObject == fListBox) {
        if (key->key() == Qt::Key_Delete) {
            RemoveSelected();
            return true;
        }
        if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier && fListBox->currentItem()) {
            fListBox->editItem(fListBox->currentItem(), 0);
            return true;
        }
    }
    return false;
}

QMenu* TKovPatternManager::ListMenu()
{
    if (!fMenu) {
        fMenu = new QMenu(this);
        QAction* edit = fMenu->addAction(TTranslation::Text("Edit Pattern"), this, [this] {
            if (fListBox->currentItem())
                fListBox->editItem(fListBox->currentItem(), 0);
        });
        edit->setStatusTip(TTranslation::Text("Edit the selected pattern"));
        fMenu->addAction(TTranslation::Text("Re&move"), this, &TKovPatternManager::RemoveSelected)
            ->setStatusTip(TTranslation::Text("Delete the selected pattern"));
        fMenu->addSeparator();
        if (fShowCheckBoxes) {
            fMenu->addAction(TTranslation::Text("Check"), this, [this] { CheckSelected(true); })
                ->setStatusTip(TTranslation::Text("Check the selected pattern"));
            fMenu->addAction(TTranslation::Text("Uncheck"), this, [this] { CheckSelected(false); })
                ->setStatusTip(TTranslation::Text("Uncheck the selected pattern"));
            fMenu->addSeparator();
        }
        fMenu->addAction(TTranslation::Text("&Import"), this, &TKovPatternManager::Import)
            ->setStatusTip(TTranslation::Text("Import patterns from an XML file that was exported before"));
        fMenu->addAction(TTranslation::Text("&Export"), this, &TKovPatternManager::Export)
            ->setStatusTip(TTranslation::Text("Export the patterns as XML file to restore it later"));
    }
    // The menu is kept between requests, so the enabled states are set anew each time. Import and
    // Export work without a selection and are recognised by their captions, which must therefore
    // stay the same here and where the actions are added.
    const bool selected = !fListBox->selectedItems().isEmpty();
    const QList<QAction*> actions = fMenu->actions();
    for (int i = 0; i < actions.size(); ++i)
        if (!actions[i]->isSeparator() && actions[i]->text() != TTranslation::Text("&Import") &&
            actions[i]->text() != TTranslation::Text("&Export"))
            actions[i]->setEnabled(selected);
    return fMenu;
}

// ---- import and export ----

void TKovPatternManager::ExportToFile(const QString& pFileName, bool pCheckedOnly) const
{
    // The prefix is left out, so the file carries no check states and an import brings its
    // patterns back checked.
    const QStringList patterns = GetStrings(pCheckedOnly, false);
    const QString ext = QFileInfo(pFileName).suffix().toUpper();
    if (ext == u"TXT") {
        // One pattern a line, UTF-8 where the other system used its code page.
        IOWriteTextToFileUTF8(pFileName, patterns.join(QStringLiteral("\r\n")), false);
    } else if (ext == u"CSV") {
        // The separator comes from the format settings, and ImportFromFile splits by the same
        // setting; a file written under a different one will not split into the same patterns.
        IOWriteTextToFileUTF8(
            pFileName, TStringList::MakeDelimitedText(patterns, FormatSettings().ListSeparator, u'"'), false);
    } else {
        TStringList list;
        list.Strings = patterns;
        TKovGlobalOptions::WriteObjectToXML(&list, pFileName);
    }
}

// Parses the file completely before touching the list, so a failure at any step leaves the
// patterns alone and returns false. The extension picks the format, as in ExportToFile: TXT, CSV,
// and XML for anything else. Errors are thrown and caught within the method, which gives them one
// place to be shown.
bool TKovPatternManager::ImportFromFile(const QString& pFileName)
{
    QStringList patterns;
    const QString ext = QFileInfo(pFileName).suffix().toUpper();
    try {
        if (ext == u"TXT" || ext == u"CSV") {
            QFile f(pFileName);
            if (!f.open(QIODevice::ReadOnly))
                throw EConvertError(f.errorString() + QStringLiteral(": ") + pFileName);
            const QByteArray bytes = f.readAll();
            // A byte-order mark names the encoding; else UTF-8.
            auto encoding = QStringConverter::encodingForData(bytes);
            QStringDecoder decode(encoding.value_or(QStringConverter::Utf8));
            QString content = decode(bytes);
            if (decode.hasError())
                throw EConvertError(QStringLiteral("The file is no UTF-8 text: ") + pFileName);
            // A mark left in the text would become an invisible part of the first pattern, which
            // then would match nothing.
            if (content.startsWith(QChar(0xFEFF)))
                content.remove(0, 1);
            if (ext == u"TXT") {
                // Files with either kind of line end are accepted, and blank lines are dropped
                // instead of becoming empty patterns.
                content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                patterns = content.split(u'\n', Qt::SkipEmptyParts);
            } else {
                // Keeps a final line break from sticking to the last pattern. A file with nothing
                // but white space yields no patterns and counts as a successful import, which
                // empties the list.
                content = content.trimmed();
                if (!content.isEmpty())
                    SplitDelimitedQuoted(content, patterns, FormatSettings().ListSeparator, false, false,
                                         u'"');
            }
        } else {
            QFile f(pFileName);
            if (!f.open(QIODevice::ReadOnly))
                throw EConvertError(f.errorString() + QStringLiteral(": ") + pFileName);
            TStringList list;
            if (!TKovGlobalOptions::ReadObjectFromXMLString(&list, QString::fromUtf8(f.readAll())))
                throw EConvertError(QStringLiteral("The file holds no patterns that can be read: ") +
                                    pFileName);
            patterns = list.Strings;
        }
    } catch (const std::exception& e) {
        // The list stays as it was; the user learns which file failed.
        const QString message = describe(e);
        TDialog::Show(message.contains(pFileName) ? message : message + u'\n' + pFileName,
                      TKovDialogType::dtError, {dbOk}, drOk);
        return false;
    }
    Clear();
    AddStrings(patterns, true);
    emit Changed();
    return true;
}

void TKovPatternManager::Export()
{
    TKovSaveDialogProperties p =
        TKovSaveDialogProperties::Create(TTranslation::Text("Save patterns as XML file"));
    p.DefaultExtension = QStringLiteral("xml");
    p.FileFilters =
        TFileFilters{TFileFilter::ffAllFiles, TFileFilter::ffText, TFileFilter::ffCsv, TFileFilter::ffXml};
    p.FileFilterSelected = TFileFilter::ffXml;
    p.CheckBoxCaption1 = TTranslation::Text("&Export checked patterns only");
    // The format follows from the extension of the chosen file name, not from the selected filter.
    if (TKOVCheckBoxSaveDialog::ShowCheckBoxDialog(this, p))
        ExportToFile(p.FileName, p.CheckState1);
}

void TKovPatternManager::Import()
{
    const QString file = TKOVCheckBoxOpenDialog::ShowDialog(
        TTranslation::Text("Load patterns from XML file"),
        TFileFilters{TFileFilter::ffAllFiles, TFileFilter::ffText, TFileFilter::ffCsv, TFileFilter::ffXml},
        QString());
    if (!file.isEmpty())
        ImportFromFile(file);
}

// Returns false and leaves pPatterns untouched unless the dialog is accepted. With the flag set,
// the checked patterns come back as plain text; without it all of them do, the unchecked ones with
// their prefix, so the result can be passed in again with its check states intact.
bool TKovPatternManager::ShowPatternDialog(QStringList& pPatterns, const QString& pMessageText,
                                           bool pReturnUncheckedPatternsOnly)
{
    auto* manager = new TKovPatternManager;
    manager->Assign(pPatterns, true);
    TSingleControlDialog dialog(manager);
    dialog.MessageText = pMessageText;
    if (dialog.Show() != QDialog::Accepted)
        return false;
    pPatterns = manager->GetStrings(pReturnUncheckedPatternsOnly, !pReturnUncheckedPatternsOnly);
    return true;
}
