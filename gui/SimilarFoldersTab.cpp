/*
 * Lists the pairs of similar folders below the selected folder and compares the chosen pair in two
 * trees, with a treemap beside them. FillSimilarFolders loads the pairs for a folder,
 * RefilterPairs applies the score and size limits, and selecting a row builds the trees and reads
 * files as folders open. Rows and nodes are plain pointers into the loaded data, the tree data and
 * the placeholders, so the views are emptied before these go. fFilling and fSyncing keep handlers
 * from answering changes the tab makes itself.
 */
#include "SimilarFoldersTab.h"

#include "BusyCursor.h"
#include "CustomRootData.h"
#include "Dialog.h"
#include "DirTreeShell.h"
#include "Exceptions.h"
#include "FileCollectionHM.h"
#include "FolderDataHM.h"
#include "GlobalOptionsHM.h"
#include "ListHeaderClickFilter.h"
#include "Int64Edit.h"
#include "MainForm.h"
#include "SearchOptions.h"
#include "SystemIconPainter.h"
#include "SystemImageList.h"
#include "WindowsEventLog.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

// The list's columns: header, alignment, width and the key each passes to
// the pair's formatting and comparison.
struct TPairColumn {
    const char* Caption;
    Qt::Alignment Alignment;
    int Width;
    TViewType Key;
};
// The keys serve to tell the columns apart, not to name their contents: vt_Alloc stands for the
// size of folder 2 and vt_Folders for its files. They must match what the pair's formatting and
// comparison expect, and each may occur only once, because ColumnOfViewType returns the first
// match.
const TPairColumn PairColumns[] = {
    {"Similarity", Qt::AlignHCenter, 90, vt_Percent},
    {"Name (folder 1)", Qt::AlignLeft, 300, vt_FullPath},
    {"Size (folder 1)", Qt::AlignRight, 100, vt_Size},
    {"Files (folder 1)", Qt::AlignRight, 100, vt_Files},
    {"Name (folder 2)", Qt::AlignLeft, 300, vt_PathWithoutName},
    {"Size (folder 2)", Qt::AlignRight, 100, vt_Alloc},
    {"Files (folder 2)", Qt::AlignRight, 100, vt_Folders},
};

TViewType ColumnKey(int pColumn)
{
    // A column out of range, such as -1 for no column, is treated as the similarity.
    return pColumn >= 0 && pColumn < int(std::size(PairColumns)) ? PairColumns[pColumn].Key : vt_Percent;
}

QColor FromBgr(quint32 pColor)
{
    // Red sits in the lowest byte: 0xFF8000 gives red 0, green 128 and blue 255. The highest byte
    // is ignored.
    return QColor(int(pColor & 0xFF), int((pColor >> 8) & 0xFF), int((pColor >> 16) & 0xFF));
}

// A checksum that can match: neither missing (all zero) nor the failed mark.
bool HasChecksum(const TMD5Hash& pHash)
{
    return !pHash.IsInvalid() && !(pHash == TMD5::Int64ToMD5Hash(0, 0));
}

bool IsRealFolder(const TSimFolderBaseData* pEntry)
{
    // Null is accepted, so the result of EntryOf can be passed without a check. Placeholders do
    // not count, because they stand for a folder that exists on the other side only.
    return pEntry && !pEntry->IsFile() && !pEntry->IsStub();
}

bool IsRealFile(const TSimFolderBaseData* pEntry)
{
    return pEntry && pEntry->IsFile() && !pEntry->IsStub();
}

QIcon Ghosted(const QIcon& pIcon)
{
    // The size matches the 16 pixels at which TreeData asks for its icons. A null icon has no
    // pixmap to grey and is returned as it is.
    return pIcon.isNull() ? pIcon : QIcon(pIcon.pixmap(16, QIcon::Disabled));
}

// Identifies the hint about search filters in RefilterPairs. The question in AskActivation does
// not use it; that one depends on an option.
const char* const ActivationKey = "{AA931C89-9BB3-469B-81C0-B59603C9CEFD}";

} // namespace

// Creates the data object for a root. Tests or other callers can replace it, but it must not
// return null, because the result is used at once.
std::function<std::unique_ptr<TSimilarFolders>(TCustomRootData*)> TSimilarFoldersTab::CreateData =
    [](TCustomRootData* pRoot) { return std::make_unique<TSimilarFolders>(pRoot); };

// ---- the list's message ----------------------------------------------------------------------

void TMessageVirtualTree::SetEmptyListMessage(const QString& pMessage)
{
    // An unchanged message causes no repaint.
    if (pMessage == fEmptyListMessage)
        return;
    fEmptyListMessage = pMessage;
    viewport()->update();
}

void TMessageVirtualTree::paintEvent(QPaintEvent* pEvent)
{
    TVirtualStringTreeEx::paintEvent(pEvent);
    // The message is painted over the empty viewport only, so a text that is still set stays
    // hidden as soon as there is a row.
    if (fEmptyListMessage.isEmpty() || Model()->Root()->FirstChild())
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     fEmptyListMessage);
}

// ---- construction ----------------------------------------------------------------------------

TSimilarFoldersTab::TSimilarFoldersTab(TMainForm& pForm) : QObject(&pForm), fForm(pForm)
{
    setObjectName(QStringLiteral("SimilarFolders"));
    // The order matters: the controls put the actions into the toolbar and the menu, and the
    // layout and the label need the controls.
    CreateActions();
    CreateControls();
    LayoutViews();
    UpdateFilterLabel();
    // The pair list sorts, searches and takes keys as the window's lists do.
    TListHeaderClickFilter::Install(SimFoldersList, [this](int pColumn) {
        fForm.ListHeaderClick(SimFoldersList, pColumn);
        return false;
    });
    fForm.InstallListHandling(SimFoldersList);
}

TSimilarFoldersTab::~TSimilarFoldersTab()
{
    // The rows point into the data: they go first.
    ClearTrees();
    SimFoldersList->Model()->Clear();
}

void TSimilarFoldersTab::CreateActions()
{
    const auto toggle = [this](const QString& pName, const QString& pHint, TSimFolderView pView) {
        auto* action = new QAction(pHint, this);
        action->setObjectName(pName);
        action->setToolTip(pHint);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, pView] {
            // Flips the view's bit in the options, so that a view numbered 1 switches the bit of
            // value 2. The options decide, not the click: LayoutViews sets the check marks from
            // them again, and without options the views stay as they were.
            if (TGlobalOptionsHM* options = fForm.Options())
                options->fSimFolderViewsActive ^= 1 << pView;
            LayoutViews();
            // While the details are hidden no files are read for the chosen pair, so showing them
            // catches up on that. If the click has hidden them, LoadDetails returns at once.
            if (pView == sfv_Details)
                LoadDetails();
        });
        return action;
    };
    ShowSimFoldersDetailsAction =
        toggle(QStringLiteral("ShowSimFoldersDetailsAction"), tr("Show Folder Pair Details"), sfv_Details);
    ShowSimFolderTreeMapAction =
        toggle(QStringLiteral("ShowSimFolderTreeMapAction"), tr("Show TreeMap"), sfv_TreeMap);
    SimFolderDetailsOpenFolderAction = new QAction(tr("Open containing folder"), this);
    SimFolderDetailsOpenFolderAction->setObjectName(QStringLiteral("SimFolderDetailsOpenFolderAction"));
    connect(SimFolderDetailsOpenFolderAction, &QAction::triggered, this, [this] { OpenContainingFolder(); });
}

void TSimilarFoldersTab::CreateControls()
{
    // The page already exists in the main window. Its layout must be a box layout, since the cast
    // is used without a check.
    Page = fForm.MainPageControl->widget(TMainForm::SimilarFoldersTab);
    auto* layout = qobject_cast<QBoxLayout*>(Page->layout());
    // Stretches in the page's layout would take room from the splitter. The loop runs backwards
    // because takeAt shifts the later items, and an item taken out belongs to the caller, hence
    // the delete.
    for (int i = layout->count() - 1; i >= 0; --i)
        if (layout->itemAt(i)->spacerItem())
            delete layout->takeAt(i);

    ToolBar = new QToolBar(Page);
    ToolBar->setObjectName(QStringLiteral("SimilarFoldersToolBar"));
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->addWidget(new QLabel(tr(" Min Size: ")));
    MinFolderSizeEdit = new TSizeValueEdit;
    MinFolderSizeEdit->setObjectName(QStringLiteral("MinFolderSizeEdit"));
    MinFolderSizeEdit->setToolTip(tr("Filter similar folders by size "));
    if (TGlobalOptionsHM* options = fForm.Options())
        MinFolderSizeEdit->SetValue(options->fSimFolderMinSize);
    ToolBar->addWidget(MinFolderSizeEdit);
    SimScoreFilter = new QSlider(Qt::Horizontal);
    SimScoreFilter->setObjectName(QStringLiteral("SimScoreFilter"));
    SimScoreFilter->setRange(0, 100);
    SimScoreFilter->setMaximumWidth(150);
    if (TGlobalOptionsHM* options = fForm.Options())
        SimScoreFilter->setValue(options->fSimFolderScore);
    ToolBar->addWidget(SimScoreFilter);
    SimFilterValueLabel = new QLabel;
    SimFilterValueLabel->setObjectName(QStringLiteral("SimFilterValueLabel"));
    SimFilterValueLabel->setToolTip(tr("Similarity"));
    ToolBar->addWidget(SimFilterValueLabel);
    ToolBar->addSeparator();
    ToolBar->addActions({ShowSimFoldersDetailsAction, ShowSimFolderTreeMapAction});
    ZoomInButton = new QToolButton;
    ZoomInButton->setObjectName(QStringLiteral("ZoomInButton"));
    ZoomInButton->setText(tr("Zoom In"));
    ZoomInButton->setToolTip(tr("Zoom into the TreeMap"));
    ZoomOutButton = new QToolButton;
    ZoomOutButton->setObjectName(QStringLiteral("ZoomOutButton"));
    ZoomOutButton->setText(tr("Zoom Out"));
    ZoomOutButton->setToolTip(tr("Zoom out of TreeMap"));
    ZoomOutButton->setEnabled(false);
    ToolBar->addWidget(ZoomInButton);
    ToolBar->addWidget(ZoomOutButton);
    connect(ZoomInButton, &QToolButton::clicked, this, &TSimilarFoldersTab::ZoomInButtonClick);
    connect(ZoomOutButton, &QToolButton::clicked, this, &TSimilarFoldersTab::ZoomOutButtonClick);
    layout->addWidget(ToolBar);

    // Connected after the start values are set, so that setting them does not reach the handlers.
    connect(MinFolderSizeEdit, &TCustomInt64Edit::Changed, this, &TSimilarFoldersTab::MinFolderSizeChanged);
    connect(SimScoreFilter, &QSlider::valueChanged, this, [this](int pValue) {
        if (TGlobalOptionsHM* options = fForm.Options())
            options->fSimFolderScore = pValue;
        UpdateFilterLabel();
        // Keys and clicks on the groove end at once; a drag ends on release.
        if (!SimScoreFilter->isSliderDown())
            SimScoreReleased();
    });
    // The handler compares the wanted score with the one in use: a drag from 80 to 60 and back to
    // 80 refills nothing.
    connect(SimScoreFilter, &QSlider::sliderReleased, this, &TSimilarFoldersTab::SimScoreReleased);

    Splitter = new QSplitter(Qt::Vertical, Page);
    Splitter->setObjectName(QStringLiteral("SimilarFoldersSplitter"));
    SimFoldersList = new TMessageVirtualTree(Splitter);
    SimFoldersList->setObjectName(QStringLiteral("SimFoldersList"));
    TVirtualTreeModel* model = SimFoldersList->Model();
    model->CheckBoxes = false;
    for (const TPairColumn& column : PairColumns) {
        model->Columns << tr(column.Caption);
        model->ColumnAlignments << column.Alignment;
    }
    model->HeaderChanged();
    model->EnsureColumnCount(int(std::size(PairColumns)));
    // Each column at least as wide as its header says in the window's
    // language ("Dateien (Ordner 1)" is longer than "Files (folder 1)").
    for (int i = 0; i < int(std::size(PairColumns)); ++i)
        SimFoldersList->setColumnWidth(i, std::max(PairColumns[i].Width, SimFoldersList->header()->sectionSizeHint(i)));
    SimFoldersList->setRootIsDecorated(false);
    SimFoldersList->setSelectionMode(QAbstractItemView::SingleSelection);
    SimFoldersList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Texts are made on demand from the pair and the current options, so a changed size format
    // needs no refill.
    model->OnGetText = [this](const TVirtualNode* pNode, int pColumn) {
        const TSimFolderPair* pair = PairOf(pNode);
        TGlobalOptionsHM* options = fForm.Options();
        return pair ? pair->GetFormattedString(ColumnKey(pColumn),
                                               options ? options->SizeFormat() : TSizeFormat::Default)
                    : QString();
    };
    model->OnGetData = [this](const TVirtualNode* pNode, int pColumn, int pRole) {
        return ListData(pNode, pColumn, pRole);
    };
    SimFoldersList->OnCompareNodes = [this](const TVirtualNode* pLeft, const TVirtualNode* pRight, int pColumn) {
        const TSimFolderPair* left = PairOf(pLeft);
        const TSimFolderPair* right = PairOf(pRight);
        return left && right ? left->Compare(*right, ColumnKey(pColumn)) : 0;
    };
    // Choosing a row is what starts a comparison. Code that refills the list blocks the selection
    // model's signals, so that rows coming and going do not start one.
    connect(SimFoldersList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { SimFoldersListChange(); });
    SimFoldersList->installEventFilter(this);

    SimilarFoldersBottomPanel = new QWidget(Splitter);
    SimilarFoldersBottomPanel->setObjectName(QStringLiteral("SimilarFoldersBottomPanel"));
    auto* bottom = new QHBoxLayout(SimilarFoldersBottomPanel);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(2);
    // Both trees are set up alike. Each lambda captures its own tree by value and passes it on,
    // which is how the shared handlers know the side they work on.
    for (int side = 1; side <= 2; ++side) {
        auto* tree = new TVirtualStringTreeEx(SimilarFoldersBottomPanel);
        tree->setObjectName(QStringLiteral("SimFolderDetailsTree%1").arg(side));
        TVirtualTreeModel* treeModel = tree->Model();
        treeModel->CheckBoxes = false;
        treeModel->EnsureColumnCount(1);
        tree->setHeaderHidden(true);
        tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
        tree->AlwaysSelectNode = false;
        treeModel->OnGetText = [this, tree](const TVirtualNode* pNode, int) {
            return TreeData(tree, pNode, Qt::DisplayRole).toString();
        };
        treeModel->OnGetData = [this, tree](const TVirtualNode* pNode, int, int pRole) {
            return TreeData(tree, pNode, pRole);
        };
        // Files are read late, so a folder may have content before it has nodes. Its size decides
        // whether it can be opened: a folder of size 0, a file and a placeholder offer nothing to
        // fetch.
        treeModel->OnHasChildren = [](const TVirtualNode* pNode) {
            const TSimFolderBaseData* entry = EntryOf(pNode);
            return IsRealFolder(entry) && entry->Size != 0;
        };
        // Fetching, expanding and double-clicking all lead to LoadFilesOf, which reads a folder's
        // files once, so it does not matter which comes first.
        treeModel->OnFetchChildren = [this, tree](TVirtualNode* pNode) { LoadFilesOf(tree, pNode); };
        connect(tree, &QTreeView::expanded, this,
                [this, tree](const QModelIndex& pIndex) { TreeExpanding(tree, tree->Model()->NodeOf(pIndex)); });
        connect(tree, &QTreeView::collapsed, this,
                [this, tree](const QModelIndex& pIndex) { TreeCollapsed(tree, tree->Model()->NodeOf(pIndex)); });
        connect(tree, &QTreeView::doubleClicked, this, [this, tree](const QModelIndex& pIndex) {
            TVirtualNode* node = tree->Model()->NodeOf(pIndex);
            if (IsRealFolder(EntryOf(node)))
                LoadFilesOf(tree, node);
        });
        // Each tree reports its selection to TreeChange, which copies it to the other side.
        connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this, tree] { TreeChange(tree); });
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tree, &QWidget::customContextMenuRequested, this,
                [this, tree](const QPoint& pPosition) { TreeContextPopup(tree, pPosition); });
        bottom->addWidget(tree);
        (side == 1 ? SimFolderDetailsTree1 : SimFolderDetailsTree2) = tree;
    }
    // Only a place for the treemap. The tab shows and hides it here, but steers the map itself
    // through the callbacks at the end.
    SimFolderTreeMapPlace = new QWidget(SimilarFoldersBottomPanel);
    SimFolderTreeMapPlace->setObjectName(QStringLiteral("SimFolderTreeMapPlace"));
    auto* place = new QVBoxLayout(SimFolderTreeMapPlace);
    place->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(SimFolderTreeMapPlace, 1);
    // The comparison gets the larger part: the list shows a few pairs.
    Splitter->setStretchFactor(0, 2);
    Splitter->setStretchFactor(1, 3);
    layout->addWidget(Splitter, 1);

    SimFolderDetailsPopUp = new QMenu(&fForm);
    SimFolderDetailsPopUp->setObjectName(QStringLiteral("SimFolderDetailsPopUp"));
    SimFolderDetailsPopUp->addAction(SimFolderDetailsOpenFolderAction);
}

// ---- list ------------------------------------------------------------------------------------

const TSimFolderPair* TSimilarFoldersTab::PairOf(const TVirtualNode* pNode) const
{
    // Node data is untyped. This cast holds for nodes of the pair list, and the one in EntryOf for
    // nodes of the two trees; mixing them up would go unnoticed by the compiler.
    return pNode ? static_cast<const TSimFolderPair*>(pNode->Data) : nullptr;
}

TSimFolderBaseData* TSimilarFoldersTab::EntryOf(const TVirtualNode* pNode)
{
    return pNode ? static_cast<TSimFolderBaseData*>(pNode->Data) : nullptr;
}

QVariant TSimilarFoldersTab::ListData(const TVirtualNode* pNode, int, int pRole) const
{
    const TSimFolderPair* pair = PairOf(pNode);
    if (!pair || pRole != Qt::ToolTipRole)
        return QVariant();
    const QString line = QStringLiteral("%1 (%2): %3");
    const QString caption = ShownViewTypeCaption(vt_FullPath, false);
    // All three texts are filled in by one call, so a percent sign followed by a digit in a path
    // is not taken for another place marker. The column is ignored: each cell of a row names both
    // folders.
    return line.arg(caption, tr("folder 1"), pair->Folder1Path) + u'\n' +
           line.arg(caption, tr("folder 2"), pair->Folder2Path);
}

void TSimilarFoldersTab::UpdateFilterLabel()
{
    TGlobalOptionsHM* options = fForm.Options();
    // The option is the value that filters, so it is shown. The slider's position stands in when
    // there are no options.
    const int score = options ? options->fSimFolderScore : SimScoreFilter->value();
    SimFilterValueLabel->setText(u' ' + QString::number(score) + tr("% Similarity") + u' ');
}

void TSimilarFoldersTab::MinFolderSizeChanged()
{
    TGlobalOptionsHM* options = fForm.Options();
    if (!options || fFilling)
        return;
    // The new limit is stored even when no pairs are loaded, and then takes effect with the next
    // fill. With pairs loaded, the list is refilled only if the limit differs from the one last
    // applied.
    options->fSimFolderMinSize = MinFolderSizeEdit->GetValue();
    if (fSimFolderData && fSimFolderData->SizeFilterValue != options->fSimFolderMinSize)
        FillSimilarFolders();
}

void TSimilarFoldersTab::SimScoreReleased()
{
    TGlobalOptionsHM* options = fForm.Options();
    if (options && !fFilling && fSimFolderData && fSimFolderData->SimFilterValue != options->fSimFolderScore)
        FillSimilarFolders();
}

bool TSimilarFoldersTab::AskActivation(TCustomRootData* pRoot)
{
    TGlobalOptionsHM* options = fForm.Options();
    // Restricted mode changes no scan's settings: the page only says why it
    // is empty.
    if (!options || fForm.RestrictedMode())
        return false;
    // The question is skipped without a user interface, after it has been answered once, and while
    // another modal dialog is open. The result is then simply the root's present setting.
    if (!options->NOGUI() && options->fShowSimFoldersDisplayWarning && !QApplication::activeModalWidget()) {
        const QString title = QCoreApplication::applicationName();
        TTaskDialogProperties dialog = TTaskDialogProperties::Create(tr("Question"));
        dialog.DialogCaption = tr("Question");
        dialog.IconType = diQuestion;
        dialog.MessageTitle =
            tr("The option to create this statistics is currently not activated for scan \"%1\".")
                .arg(pRoot->FullPath());
        dialog.MessageText = tr("%1 does not provide similar folders statistics for this scan at the moment.")
                                 .arg(title);
        // Without common buttons the two custom ones, 100 to activate and 101 to leave things as
        // they are, are the answers offered.
        dialog.CommonButtons = {};
        IKovDialogCustomButtons buttons = dialog.CustomButtons();
        buttons->Add(tr("Activate similar folders statistics."),
                     tr("Activate similar folders option and MD5 checksum calculation in the \"Configure "
                        "Scans\" dialog."),
                     100);
        buttons->Add(tr("Do not activate similar folders statistics."),
                     tr("%1 will not show the statistics until it is activated in the \"Configure Scans\" "
                        "dialog.")
                         .arg(title),
                     101);
        dialog.DefaultButton = TModalResult(100);
        const TModalResult answer = TDialog::ShowTaskDialog(dialog);
        // Cleared whatever the answer was, so the question does not return at each selection. The
        // note about a calculation in progress in FillSimilarFolders uses the same flag, so either
        // of them silences both.
        options->fShowSimFoldersDisplayWarning = false;
        if (answer == mrOk || answer == TModalResult(100)) {
            // The checksums are switched on together with the similarity, as the button says. The
            // tab also needs them itself: TreeChange finds a file's match by its checksum.
            pRoot->SetCalcMD5CheckSums(true);
            pRoot->SetCalcDirTreeSim(true);
        }
    }
    // Read back from the root, so one line covers an activation just made, a refusal and a
    // question not asked.
    return pRoot->GetCalcDirTreeSim();
}

void TSimilarFoldersTab::FillSimilarFolders()
{
    // The dialogs below run their own event loop, in which a selection or filter change could call
    // this again. Such a nested call does nothing.
    if (fFilling)
        return;
    fFilling = true;
    // The guard resets the flag on each of the many ways out, exceptions included. A flag left set
    // would stop every later fill.
    const auto done = qScopeGuard([this] { fFilling = false; });
    UpdateFilterLabel();
    TBaseDataHM* element = fForm.SelectedTreeNodeData();
    if (!element)
        return;
    // A collection of files has no folder pairs, so the page is emptied without a message.
    if (dynamic_cast<TFileCollectionHM*>(element)) {
        ClearSimilarFolders();
        return;
    }
    auto* folder = dynamic_cast<TFolderDataHM*>(element);
    // Another selection reads its own pairs.
    if (fSimFolderData && folder != fLoadedFolder)
        ClearSimilarFolders();
    TCustomRootData* root = element->GetRoot();
    if (!root || !root->IsWindowsScan()) {
        // The old pairs go before the message is set, because the message is painted only while
        // the list has no rows.
        ClearSimilarFolders();
        SimFoldersList->SetEmptyListMessage(tr("This statistics is only available for Windows file system scans."));
        return;
    }
    if (!root->GetCalcDirTreeSim() && !AskActivation(root)) {
        ClearSimilarFolders();
        SimFoldersList->SetEmptyListMessage(
            tr("The option to create this statistics is currently not activated for the selected scan."));
        return;
    }
    // From here on an empty list is a valid result, so the text of an earlier refusal must go.
    SimFoldersList->SetEmptyListMessage(QString());
    // An element that is neither a folder nor a file collection has nothing to load. Pairs of an
    // earlier folder were already dropped above, since no folder differs from the loaded one.
    if (!folder)
        return;
    TGlobalOptionsHM* options = fForm.Options();
    if (!fSimFolderData) {
        // Loaded into a local object and handed over only after success, so that the member does
        // not hold half-read pairs.
        std::unique_ptr<TSimilarFolders> data;
        bool loaded = false;
        try {
            // The busy cursor ends with the try block, before a message or a dialog appears.
            TBusyCursor busy;
            ++fLoadCount;
            data = CreateData(root);
            loaded = data->LoadSimilarFolders(folder);
        } catch (const std::exception& e) {
            // A failed read is no calculation in progress: it says what failed.
            const QString message = ExceptionMessage(e);
            TWindowsEventLog::LogError(message, 1);
            ClearSimilarFolders();
            SimFoldersList->SetEmptyListMessage(message);
            return;
        }
        // False without an exception means that the calculation has not finished. The list then
        // says so each time, while the dialog comes only as long as the shared warning flag is
        // set.
        if (!loaded) {
            const QString instruction = tr("Calculation of \"Similar Folders\" data still in progress.");
            if (options && !options->NOGUI() && options->fShowSimFoldersDisplayWarning) {
                TTaskDialogProperties dialog = TTaskDialogProperties::Create(instruction);
                dialog.MessageTitle = instruction;
                dialog.MessageText = tr("Please note that \"Similar Folders\" cannot provide any information "
                                        "until the calculation is completed.");
                dialog.DialogCaption = QCoreApplication::applicationName();
                dialog.IconType = diInformation;
                TDialog::ShowTaskDialog(dialog);
                options->fShowSimFoldersDisplayWarning = false;
            }
            ClearSimilarFolders();
            SimFoldersList->SetEmptyListMessage(instruction);
            return;
        }
        // No filter applied yet: the first fill sorts the pairs in.
        data->SimFilterValue = -1;
        data->SizeFilterValue = -1;
        fSimFolderData = std::move(data);
        fLoadedFolder = folder;
    }
    // If both limits are those last applied, the list already fits, as when the page is shown
    // again for the same folder. Rebuilding it would lose the chosen pair and the opened folders.
    // Right after loading, the -1 values make this test fail, so the first fill goes through.
    if (options && fSimFolderData->SimFilterValue == options->fSimFolderScore &&
        fSimFolderData->SizeFilterValue == options->fSimFolderMinSize)
        return;
    RefilterPairs();
    ShowSimilarFolderTreemap();
}

// Needs loaded data, which FillSimilarFolders has checked. It narrows the pairs already in memory,
// so moving a limit reads no pairs again.
void TSimilarFoldersTab::RefilterPairs()
{
    TGlobalOptionsHM* options = fForm.Options();
    TBusyCursor busy;
    if (options) {
        // The limits go into the data first, because the filter call below is given nothing but
        // the list to fill. They also record what is shown, for the comparisons in the change
        // handlers.
        fSimFolderData->SimFilterValue = options->fSimFolderScore;
        fSimFolderData->SizeFilterValue = options->fSimFolderMinSize;
    }
    fShownPairs.clear();
    fSimFolderData->FilterChildFolderPairs(fShownPairs);
    // The trees belong to the pair chosen before, which may not be among the new rows.
    ClearTrees();
    {
        // Otherwise removing the selected row could start a comparison in the middle of the
        // refill.
        const QSignalBlocker block(SimFoldersList->selectionModel());
        SimFoldersList->BeginUpdate();
        SimFoldersList->Model()->Clear();
        // The rows borrow the pairs from the loaded data. The cast only satisfies the untyped
        // pointer; PairOf gives them back as const.
        for (const TSimFolderPair* pair : std::as_const(fShownPairs))
            SimFoldersList->Model()->AddChild(SimFoldersList->Model()->Root())->Data =
                const_cast<TSimFolderPair*>(pair);
        SimFoldersList->EndUpdate();
    }
    // Sorted before the selection, so that row 0 is the first pair in the order the user sees.
    if (SimFoldersList->header()->isSortIndicatorShown())
        SimFoldersList->SortTree();
    if (!fShownPairs.isEmpty())
        SelectPair(0);
    // Search filters do not narrow the pairs. The user is told so only when there are pairs to
    // misread and a filter is set.
    const TSearchOptionCollectionHM* filter = fForm.SearchFilterSource ? fForm.SearchFilterSource() : nullptr;
    if (!fShownPairs.isEmpty() && filter && !filter->IsEmpty())
        TDialog::ShowDoNotAskAgainDialog(
            tr("Filters are not factored into the \"Similar Folders\" data.") + u'\n' +
                tr("Please note that filters configured in the user interface (menu \"Search / Filter\") are "
                   "not considered when calculating \"Similar Folders\" data, the results are always based on "
                   "the complete scan results."),
            QString::fromLatin1(ActivationKey), diInformation);
}

void TSimilarFoldersTab::SelectPair(int pRow)
{
    // A row that does not exist gives an invalid index, and the selection stays as it is.
    const QModelIndex index = SimFoldersList->Model()->index(pRow, 0);
    if (!index.isValid())
        return;
    {
        // A row the list chose by itself is chosen again: its pair is shown.
        const QSignalBlocker block(SimFoldersList->selectionModel());
        SimFoldersList->selectionModel()->clearSelection();
    }
    SimFoldersList->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TSimilarFoldersTab::ClearSimilarFolders()
{
    // Views first, data last: the tree nodes and list rows point into what is released below.
    ClearTrees();
    {
        const QSignalBlocker block(SimFoldersList->selectionModel());
        SimFoldersList->Model()->Clear();
    }
    fShownPairs.clear();
    fSimFolderData.reset();
    fLoadedFolder = nullptr;
    // The selection signals were blocked, so the handler is called by hand. Finding no row, it
    // tells the map that no pair is chosen. The treemap call after it passes no folder, because
    // the data is gone by then.
    SimFoldersListChange();
    ShowSimilarFolderTreemap();
}

void TSimilarFoldersTab::SimFoldersListChange()
{
    const QModelIndexList rows = SimFoldersList->selectionModel()->selectedRows();
    const TSimFolderPair* pair =
        rows.isEmpty() ? nullptr : PairOf(SimFoldersList->Model()->NodeOf(rows.first()));
    // Comes first because it sets the map back to scale 1 for a new pair, and the treemap drawn
    // below should already use that. No pair is reported as well, so that the map can drop its
    // colouring.
    SelectedPairChanged(pair);
    if (!pair) {
        fComparedPair = nullptr;
        return;
    }
    // A new pair starts at the plain scale, from which there is nothing to zoom out of.
    ZoomOutButton->setEnabled(false);
    SimFoldersList->scrollTo(rows.first());
    ShowSimilarFolderTreemap();
    TBusyCursor busy;
    // The folder trees are built even while the details are hidden. Only the files wait, and
    // switching the details on needs no more than LoadDetails.
    BuildComparisonTrees(*pair);
    LoadDetails();
}

void TSimilarFoldersTab::LayoutViews()
{
    TGlobalOptionsHM* options = fForm.Options();
    // One bit per view. Without options only the details are shown.
    const int views = options ? options->fSimFolderViewsActive : 1 << sfv_Details;
    const bool details = views & (1 << sfv_Details);
    const bool treemap = views & (1 << sfv_TreeMap);
    ShowSimFoldersDetailsAction->setChecked(details);
    ShowSimFolderTreeMapAction->setChecked(treemap);
    SimilarFoldersBottomPanel->setVisible(details || treemap);
    SimFolderDetailsTree1->setVisible(details);
    SimFolderDetailsTree2->setVisible(details);
    SimFolderTreeMapPlace->setVisible(treemap);
    auto* layout = static_cast<QBoxLayout*>(SimilarFoldersBottomPanel->layout());
    // With the treemap, both trees and the map get about a third each; without it, the trees share
    // the width. A list 900 pixels wide gives trees of 300 or a first tree of 450. The list may
    // still have no width, hence the minimum of 1 below.
    const int width = SimFoldersList->width() / (treemap ? 3 : 2);
    SimFolderDetailsTree1->setFixedWidth(std::max(width, 1));
    if (treemap) {
        SimFolderDetailsTree2->setFixedWidth(std::max(width, 1));
        // The second tree keeps its fixed width, and the treemap's place takes what is left.
        layout->setStretchFactor(SimFolderDetailsTree2, 0);
    } else {
        // Takes back an earlier setFixedWidth, which had set minimum and maximum alike. Without
        // this the second tree could not grow into the space of the hidden treemap.
        SimFolderDetailsTree2->setMinimumWidth(0);
        SimFolderDetailsTree2->setMaximumWidth(QWIDGETSIZE_MAX);
        layout->setStretchFactor(SimFolderDetailsTree2, 1);
    }
}

bool TSimilarFoldersTab::eventFilter(QObject* pObject, QEvent* pEvent)
{
    // The tree widths are computed from the list's width, so they follow its resizing while this
    // page is shown. The event is only watched and still reaches the list.
    if (pObject == SimFoldersList && pEvent->type() == QEvent::Resize &&
        fForm.ActivePage() == TMainForm::SimilarFoldersTab)
        LayoutViews();
    return QObject::eventFilter(pObject, pEvent);
}

// ---- comparison trees ------------------------------------------------------------------------

TVirtualStringTreeEx* TSimilarFoldersTab::OtherTree(TVirtualStringTreeEx* pTree) const
{
    // Any tree other than the first is taken for the second, so only these two may be passed.
    return pTree == SimFolderDetailsTree1 ? SimFolderDetailsTree2 : SimFolderDetailsTree1;
}

TVirtualNode* TSimilarFoldersTab::TopNode(TVirtualStringTreeEx* pTree) const
{
    // The folder of the pair itself, or null while the tree is empty. The callers rely on a single
    // top node per tree.
    return pTree->Model()->Root()->FirstChild();
}

TSimFolderTreeData& TSimilarFoldersTab::DataOf(TVirtualStringTreeEx* pTree)
{
    // Created on first use and afterwards emptied rather than replaced. The entries are keyed by
    // the left end of their range, which is what BuildChildren walks by.
    auto& data = pTree == SimFolderDetailsTree1 ? fSimFolderDetailsTree1Data : fSimFolderDetailsTree2Data;
    if (!data)
        data = std::make_unique<TSimFolderTreeData>();
    return *data;
}

void TSimilarFoldersTab::ClearTrees()
{
    // The nodes go before the placeholders and the entries they point to. Blocked signals keep
    // TreeChange from running on a tree that is half gone.
    for (TVirtualStringTreeEx* tree : {SimFolderDetailsTree1, SimFolderDetailsTree2}) {
        const QSignalBlocker block(tree->selectionModel());
        tree->Model()->Clear();
    }
    fStubs.clear();
    if (fSimFolderDetailsTree1Data)
        fSimFolderDetailsTree1Data->clear();
    if (fSimFolderDetailsTree2Data)
        fSimFolderDetailsTree2Data->clear();
    // The duplicates belong to one pair, so they have to be loaded again for the next.
    fComparedPair = nullptr;
    fDuplicatesLoaded = false;
}

// Adds the entries whose keys lie from pFrom to pTo below pNode. Take a range of 2 to 9 with entry
// 2 reaching to 5, entry 3 to 3 and entry 6 to 6: entry 2 becomes a child, the recursion over 3 to
// 5 puts entry 3 below it, and upperBound(5) goes on with entry 6 as the next sibling. An entry
// whose right end equals its key has no folders below it.
void TSimilarFoldersTab::BuildChildren(TVirtualStringTreeEx* pTree, TVirtualNode* pNode,
                                       const TSimFolderTreeData& pData, qint32 pFrom, qint32 pTo)
{
    // Nested sets: a child's range is skipped as a whole once it is built.
    for (auto it = pData.lowerBound(pFrom); it != pData.end() && it.key() <= pTo;) {
        TSimFolderBaseData* entry = it.value().get();
        TVirtualNode* child = pTree->Model()->AddChild(pNode);
        child->Data = entry;
        if (entry->NSRight > it.key()) {
            BuildChildren(pTree, child, pData, it.key() + 1, entry->NSRight);
            it = pData.upperBound(entry->NSRight);
        } else {
            ++it;
        }
    }
}

// Gives pTo a placeholder for each folder that only pFrom has. Folders found on both sides by
// exact name are followed down; a missing one gets a single placeholder, without its subfolders.
// The caller runs this once in each direction, and the second run passes over the placeholders of
// the first because they are not real folders.
void TSimilarFoldersTab::AddStubFolders(TVirtualStringTreeEx* pFrom, TVirtualNode* pFromNode,
                                        TVirtualStringTreeEx* pTo, TVirtualNode* pToNode)
{
    for (const auto& child : pFromNode->Children) {
        const TSimFolderBaseData* entry = EntryOf(child.get());
        if (!IsRealFolder(entry))
            continue;
        TVirtualNode* counterpart = nullptr;
        for (const auto& candidate : pToNode->Children)
            if (IsRealFolder(EntryOf(candidate.get())) && EntryOf(candidate.get())->Name == entry->Name) {
                counterpart = candidate.get();
                break;
            }
        if (counterpart) {
            AddStubFolders(pFrom, child.get(), pTo, counterpart);
            continue;
        }
        // fStubs owns the placeholder and the node only points to it, so the list may be cleared
        // only after the nodes. The placeholder keeps the path of the side where the folder
        // exists, which RelativePath depends on.
        fStubs.push_back(TSimFolderBaseData::CreateStubFolder(entry->NSRight, entry->Name, entry->Size,
                                                              entry->MD5Hash, entry->FullPath, false));
        pTo->Model()->AddChild(pToNode)->Data = fStubs.back().get();
    }
}

void TSimilarFoldersTab::AddStubFiles(TVirtualStringTreeEx* pFrom, TVirtualNode* pFromNode,
                                      TVirtualStringTreeEx* pTo, TVirtualNode* pToNode)
{
    // Either top is null when its folder could not be found in the loaded data.
    if (!pFromNode || !pToNode)
        return;
    (void)pFrom;
    bool added = false;
    for (const auto& child : pFromNode->Children) {
        const TSimFolderBaseData* file = EntryOf(child.get());
        if (!IsRealFile(file))
            continue;
        // A placeholder of the same name counts as present too, so repeated calls for the same
        // folders add no second one.
        bool present = false;
        for (const auto& other : pToNode->Children)
            if (EntryOf(other.get())->IsFile() && EntryOf(other.get())->Name == file->Name) {
                present = true;
                break;
            }
        if (present)
            continue;
        fStubs.push_back(
            TSimFolderBaseData::CreateStubFile(file->Name, file->Size, file->MD5Hash, file->FullPath, false));
        pTo->Model()->AddChild(pToNode)->Data = fStubs.back().get();
        added = true;
    }
    // New nodes are appended at the end, so the tree is sorted again, but only if something was
    // added.
    if (added)
        SortTree(pTo);
}

void TSimilarFoldersTab::SortTree(TVirtualStringTreeEx* pTree)
{
    pTree->Model()->SortChildren(
        pTree->Model()->Root(),
        [](const TVirtualNode* pLeft, const TVirtualNode* pRight) {
            // The entries define their own order. LoadFilesOf sorts by the same comparison, so
            // both sides line up however their nodes came in.
            return EntryOf(pLeft)->Compare(*EntryOf(pRight)) < 0;
        },
        true);
}

void TSimilarFoldersTab::BuildComparisonTrees(const TSimFolderPair& pPair)
{
    ClearTrees();
    // Set after ClearTrees, which resets it. The pointer leads into the loaded pairs and is valid
    // as long as these are.
    fComparedPair = &pPair;
    fSimFolderData->LoadFolders(pPair.Folder1NSLeft, pPair.Folder1NSRight, DataOf(SimFolderDetailsTree1));
    fSimFolderData->LoadFolders(pPair.Folder2NSLeft, pPair.Folder2NSRight, DataOf(SimFolderDetailsTree2));
    for (TVirtualStringTreeEx* tree : {SimFolderDetailsTree1, SimFolderDetailsTree2}) {
        const qint32 left = tree == SimFolderDetailsTree1 ? pPair.Folder1NSLeft : pPair.Folder2NSLeft;
        const TSimFolderTreeData& data = DataOf(tree);
        // The folder of the pair is the entry at the left end of its own range. If it was not
        // loaded, this tree stays empty and the other is still built.
        const auto top = data.find(left);
        if (top == data.end())
            continue;
        const QSignalBlocker block(tree->selectionModel());
        tree->BeginUpdate();
        TVirtualNode* node = tree->Model()->AddChild(tree->Model()->Root());
        node->Data = top.value().get();
        BuildChildren(tree, node, data, left + 1, top.value()->NSRight);
        tree->EndUpdate();
    }
    TVirtualNode* top1 = TopNode(SimFolderDetailsTree1);
    TVirtualNode* top2 = TopNode(SimFolderDetailsTree2);
    // Without both tops there is nothing to compare, and a whole side would turn into
    // placeholders.
    if (top1 && top2) {
        AddStubFolders(SimFolderDetailsTree1, top1, SimFolderDetailsTree2, top2);
        AddStubFolders(SimFolderDetailsTree2, top2, SimFolderDetailsTree1, top1);
    }
    // Sorted after the placeholders are in, so that they stand among the real folders at the place
    // of their counterparts.
    SortTree(SimFolderDetailsTree1);
    SortTree(SimFolderDetailsTree2);
}

void TSimilarFoldersTab::EnsureDuplicates()
{
    // The duplicates are read once per pair, and only when files are about to be shown.
    if (fDuplicatesLoaded || !fComparedPair || !fSimFolderData)
        return;
    // Both ranges from left to right: the files of folder 1 against those
    // of folder 2.
    fSimFolderData->LoadDuplicates(fComparedPair->Folder1NSLeft, fComparedPair->Folder1NSRight,
                                   fComparedPair->Folder2NSLeft, fComparedPair->Folder2NSRight);
    // Set after the reading, so that a read that throws is tried again.
    fDuplicatesLoaded = true;
}

void TSimilarFoldersTab::LoadDetails()
{
    TGlobalOptionsHM* options = fForm.Options();
    if (!fComparedPair || !options || !(options->fSimFolderViewsActive & (1 << sfv_Details)))
        return;
    EnsureDuplicates();
    TVirtualNode* top1 = TopNode(SimFolderDetailsTree1);
    TVirtualNode* top2 = TopNode(SimFolderDetailsTree2);
    // Expanding below would otherwise make TreeExpanding mirror each step into the other tree.
    fSyncing = true;
    for (TVirtualStringTreeEx* tree : {SimFolderDetailsTree1, SimFolderDetailsTree2}) {
        LoadFilesOf(tree, TopNode(tree));
        ExpandToFirstChild(tree, TopNode(tree));
    }
    fSyncing = false;
    // Only now do both tops have their files. Done any earlier, each file of one side would look
    // missing on the other and get a placeholder.
    AddStubFiles(SimFolderDetailsTree1, top1, SimFolderDetailsTree2, top2);
    AddStubFiles(SimFolderDetailsTree2, top2, SimFolderDetailsTree1, top1);
}

void TSimilarFoldersTab::LoadFilesOf(TVirtualStringTreeEx* pTree, TVirtualNode* pNode)
{
    TSimFolderBaseData* entry = EntryOf(pNode);
    // IsExpanded says that the files have been read, not that the node is open. Files,
    // placeholders and null end here as well.
    if (!IsRealFolder(entry) || entry->IsExpanded || !fSimFolderData)
        return;
    // The duplicates are loaded ahead of the files here and in LoadDetails; keep that order when
    // adding another way to read files.
    EnsureDuplicates();
    fSimFolderData->LoadFiles(entry->ID, DataOf(pTree));
    // From here on another call for this folder returns at once, even one set off by the rows
    // being added.
    entry->IsExpanded = true;
    for (const auto& file : entry->Files)
        pTree->Model()->AddChild(pNode)->Data = file.get();
    // Subfolders and their placeholders are already among the children, so the files have to be
    // sorted in with them.
    pTree->Model()->SortChildren(
        pNode, [](const TVirtualNode* pLeft, const TVirtualNode* pRight) {
            return EntryOf(pLeft)->Compare(*EntryOf(pRight)) < 0;
        },
        false);
}

// Reads the files of each folder not read so far. True means that at least one folder was read, so
// a search that failed before is worth repeating; it does not promise that files were found.
bool TSimilarFoldersTab::LoadAllFiles(TVirtualStringTreeEx* pTree)
{
    // Collected first, because LoadFilesOf adds nodes to the tree that the loop walks.
    QList<TVirtualNode*> missing;
    for (TVirtualNode* node = TopNode(pTree); node; node = node->NextInTree())
        if (IsRealFolder(EntryOf(node)) && !EntryOf(node)->IsExpanded)
            missing << node;
    for (TVirtualNode* node : std::as_const(missing))
        LoadFilesOf(pTree, node);
    return !missing.isEmpty();
}

void TSimilarFoldersTab::ExpandToFirstChild(TVirtualStringTreeEx* pTree, TVirtualNode* pNode)
{
    if (!pNode)
        return;
    // Aiming at the first child brings the opened content into view, not just the folder's own
    // row. A folder without children is its own target.
    TVirtualNode* target = pNode->FirstChild() ? pNode->FirstChild() : pNode;
    pTree->ExpandTo(target);
    pTree->expand(pTree->Model()->IndexOf(pNode));
    pTree->scrollTo(pTree->Model()->IndexOf(target));
}

// The path of an entry below the pair's folder, as a common key for both sides. With the top C:/A,
// the entry C:/A/B/c.txt gives /B/c.txt, the top itself gives a single slash, and C:/AB matches
// nothing, because the prefix ends with a slash. The tree's own top is tried first. The result is
// empty if the entry lies below neither top.
QString TSimilarFoldersTab::RelativePath(TVirtualStringTreeEx* pTree, const TSimFolderBaseData& pEntry) const
{
    // A placeholder carries the other side's path.
    for (TVirtualStringTreeEx* tree : {pTree, OtherTree(pTree)}) {
        const TSimFolderBaseData* top = EntryOf(TopNode(tree));
        if (!top)
            continue;
        if (pEntry.FullPath == top->FullPath)
            return QStringLiteral("/");
        const QString prefix = top->FullPath.endsWith(u'/') ? top->FullPath : top->FullPath + u'/';
        if (pEntry.FullPath.startsWith(prefix))
            return pEntry.FullPath.mid(prefix.size() - 1);
    }
    return QString();
}

// Finds the folder at the same relative path on the other side. Placeholders are found too, since
// their path resolves against the side they were made from; callers that need a real folder check
// for that. Null if there is none.
TVirtualNode* TSimilarFoldersTab::CorrespondingFolder(TVirtualStringTreeEx* pTree, const TVirtualNode* pNode) const
{
    const TSimFolderBaseData* entry = EntryOf(pNode);
    TVirtualStringTreeEx* other = OtherTree(pTree);
    if (!entry)
        return nullptr;
    const QString relative = RelativePath(pTree, *entry);
    if (relative.isEmpty())
        return nullptr;
    // Exactly that path below the other top: a same-named folder deeper
    // down is another folder.
    for (TVirtualNode* node = TopNode(other); node; node = node->NextInTree()) {
        const TSimFolderBaseData* candidate = EntryOf(node);
        if (!candidate->IsFile() && RelativePath(other, *candidate) == relative)
            return node;
    }
    return nullptr;
}

void TSimilarFoldersTab::TreeExpanding(TVirtualStringTreeEx* pTree, TVirtualNode* pNode)
{
    TSimFolderBaseData* entry = EntryOf(pNode);
    if (!IsRealFolder(entry))
        return;
    // Comes before the fSyncing check, so that a folder opened by code gets its files as well.
    LoadFilesOf(pTree, pNode);
    if (fSyncing)
        return;
    // LoadDetails already reads and opens both tops together.
    if (RelativePath(pTree, *entry) == QStringLiteral("/"))
        return;
    TVirtualStringTreeEx* other = OtherTree(pTree);
    TVirtualNode* counterpart = CorrespondingFolder(pTree, pNode);
    if (!counterpart || !IsRealFolder(EntryOf(counterpart)))
        return;
    fSyncing = true;
    LoadFilesOf(other, counterpart);
    // Both sides have their files by now, so the placeholders go in, once in each direction.
    AddStubFiles(pTree, pNode, other, counterpart);
    AddStubFiles(other, counterpart, pTree, pNode);
    ExpandToFirstChild(other, counterpart);
    fSyncing = false;
}

void TSimilarFoldersTab::TreeCollapsed(TVirtualStringTreeEx* pTree, TVirtualNode* pNode)
{
    if (fSyncing)
        return;
    TVirtualNode* counterpart = CorrespondingFolder(pTree, pNode);
    if (!counterpart)
        return;
    fSyncing = true;
    TVirtualStringTreeEx* other = OtherTree(pTree);
    other->collapse(other->Model()->IndexOf(counterpart));
    // The folders below are closed too, so that opening the folder again does not show old open
    // branches on this side. The walk ends at the first node after the subtree, or at null when
    // the subtree is the last in the tree.
    for (TVirtualNode* node = counterpart->FirstChild(); node && node != counterpart->NextAfterSubtree();
         node = node->NextInTree())
        other->collapse(other->Model()->IndexOf(node));
    fSyncing = false;
}

void TSimilarFoldersTab::TreeChange(TVirtualStringTreeEx* pTree)
{
    // The other tree's selection follows; its own changes are not followed back.
    if (fSyncing)
        return;
    // The menu's action works on the tree in which the user last selected something.
    fFocusedTree = pTree;
    TVirtualStringTreeEx* other = OtherTree(pTree);
    fSyncing = true;
    // Selecting and expanding in the other tree raises the same signals there. The guard ends that
    // state on every way out.
    const auto done = qScopeGuard([this] { fSyncing = false; });
    other->clearSelection();
    if (pTree->currentIndex().isValid())
        pTree->scrollTo(pTree->currentIndex());
    // Adds to the selection instead of replacing it, so that several selected rows each mark their
    // match. The old selection was cleared above.
    const auto select = [other](TVirtualNode* pNode) {
        other->ExpandTo(pNode);
        const QModelIndex index = other->Model()->IndexOf(pNode);
        other->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        other->scrollTo(index);
    };
    // Compares contents by checksum, not by name, and takes the first match from the top. Further
    // copies of the same file are not marked.
    const auto sameFile = [this, other](const TMD5Hash& pHash) -> TVirtualNode* {
        for (TVirtualNode* node = TopNode(other); node; node = node->NextInTree())
            if (IsRealFile(EntryOf(node)) && EntryOf(node)->MD5Hash == pHash)
                return node;
        return nullptr;
    };
    for (const QModelIndex& index : pTree->selectionModel()->selectedRows()) {
        TVirtualNode* node = pTree->Model()->NodeOf(index);
        const TSimFolderBaseData* entry = EntryOf(node);
        if (!entry)
            continue;
        if (entry->IsFile()) {
            // A file without a checksum is like no other file.
            if (!HasChecksum(entry->MD5Hash))
                continue;
            TVirtualNode* match = sameFile(entry->MD5Hash);
            // The files already read are searched first. Only if none fits are the rest of the
            // other tree's files read, which can take a while for large folders, and the search is
            // repeated only if that read anything.
            if (!match && LoadAllFiles(other))
                match = sameFile(entry->MD5Hash);
            if (match)
                select(match);
        } else if (TVirtualNode* match = CorrespondingFolder(pTree, node)) {
            select(match);
        }
    }
    UpdateOpenFolderAction();
}

void TSimilarFoldersTab::UpdateOpenFolderAction()
{
    const TVirtualStringTreeEx* tree = fFocusedTree;
    const QModelIndexList rows = tree ? tree->selectionModel()->selectedRows() : QModelIndexList();
    const TSimFolderBaseData* entry = rows.isEmpty() ? nullptr : EntryOf(tree->Model()->NodeOf(rows.first()));
    // The first selected row decides. An entry with a negative ID leaves the action disabled, and
    // OpenContainingFolder applies the same test.
    SimFolderDetailsOpenFolderAction->setEnabled(entry && entry->ID >= 0);
}

void TSimilarFoldersTab::TreeContextPopup(TVirtualStringTreeEx* pTree, const QPoint& pPosition)
{
    // An empty tree shows no menu.
    if (!TopNode(pTree))
        return;
    const QModelIndex at = pTree->indexAt(pPosition);
    // A right click on a row outside the selection selects that row first. On a selected row, or
    // on the blank area, the present selection stays.
    if (at.isValid() && !pTree->selectionModel()->isRowSelected(at.row(), at.parent()))
        pTree->setCurrentIndex(at);
    // Needed because a click that changes no selection does not run TreeChange, and the action
    // would still refer to the other tree.
    fFocusedTree = pTree;
    UpdateOpenFolderAction();
    const QModelIndexList rows = pTree->selectionModel()->selectedRows();
    const TSimFolderBaseData* entry = rows.isEmpty() ? nullptr : EntryOf(pTree->Model()->NodeOf(rows.first()));
    if (!entry)
        return;
    // The shell's commands for the entry's path, behind the tab's own.
    const QPoint global = pTree->viewport()->mapToGlobal(pPosition);
    // The shell shows its own errors; the tab's items stay offered.
    if (!TDirTreeShell::ShowContextMenu({entry->FullPath}, global, pTree, SimFolderDetailsPopUp))
        SimFolderDetailsPopUp->popup(global);
}

void TSimilarFoldersTab::OpenContainingFolder()
{
    const TVirtualStringTreeEx* tree = fFocusedTree;
    const QModelIndexList rows = tree ? tree->selectionModel()->selectedRows() : QModelIndexList();
    const TSimFolderBaseData* entry = rows.isEmpty() ? nullptr : EntryOf(tree->Model()->NodeOf(rows.first()));
    // Repeats the test of the action's state, so that triggering it in any other way opens nothing
    // for such an entry.
    if (!entry || entry->ID < 0)
        return;
    // The parent of the entry, for files and folders alike: C:/A/b.txt and C:/A/B both lead to
    // C:/A.
    const QString folder = QFileInfo(entry->FullPath).absolutePath();
    // The shell shows why it could not open the folder.
    TDirTreeShell::InvokeVerb({folder}, QStringLiteral("open"), true, &fForm);
}

// A folder counts as a duplicate only if it is marked as one and so is each folder below it. Files
// are passed over. A placeholder among the subfolders means that the other side has a folder
// missing here, so the folders above it do not count. The subtree is walked anew at each call,
// which TreeData makes for the colour of a folder's row.
bool TSimilarFoldersTab::IsDuplicateFolder(const TVirtualNode* pNode) const
{
    const TSimFolderBaseData* entry = EntryOf(pNode);
    if (!entry || !entry->IsDuplicate)
        return false;
    for (const auto& child : pNode->Children) {
        const TSimFolderBaseData* sub = EntryOf(child.get());
        if (sub->IsFile())
            continue;
        if (sub->IsStub() || !IsDuplicateFolder(child.get()))
            return false;
    }
    return true;
}

QVariant TSimilarFoldersTab::TreeData(TVirtualStringTreeEx* pTree, const TVirtualNode* pNode, int pRole) const
{
    const TSimFolderBaseData* entry = EntryOf(pNode);
    if (!entry)
        return QVariant();
    const bool top = pNode == TopNode(pTree);
    const TGlobalOptionsHM* options = fForm.Options();
    const TSizeFormat& format = options ? options->SizeFormat() : TSizeFormat::Default;
    const TColorScheme scheme = fSimFolderData ? fSimFolderData->ColorScheme : TColorScheme();
    switch (pRole) {
    case Qt::DisplayRole:
        // The top shows its full path, shortened in the middle to the viewport's width less 100
        // pixels: 300 pixels leave 200 for the text, and a very narrow tree still gets 40.
        if (top)
            return pTree->fontMetrics().elidedText(entry->FullPath, Qt::ElideMiddle,
                                                   std::max(pTree->viewport()->width() - 100, 40));
        // A placeholder shows no size, since the folder does not exist on this side.
        if (entry->IsFile() || entry->IsStub())
            return entry->Name;
        return entry->Name + QStringLiteral(" (") + format.Format(entry->Size) + u')';
    case Qt::BackgroundRole:
        if (top)
            return FromBgr(pTree == SimFolderDetailsTree1 ? scheme.DetailsRoot1CellColor
                                                          : scheme.DetailsRoot2CellColor);
        return QVariant();
    case Qt::ForegroundRole:
        // Tested first, so a placeholder keeps its own colour whatever its duplicate mark says.
        if (entry->IsStub())
            return FromBgr(scheme.DetailsStubFontColor);
        // The top takes the duplicate colour without a test; for a file its own mark counts, and
        // for a folder also those of its subfolders.
        if (top || (entry->IsFile() ? entry->IsDuplicate : IsDuplicateFolder(pNode)))
            return FromBgr(scheme.DetailsDuplicateFontColor);
        return FromBgr(scheme.DetailsNonDuplicateFontColor);
    case Qt::FontRole:
        if (top) {
            QFont font = pTree->font();
            font.setBold(true);
            return font;
        }
        return QVariant();
    case Qt::DecorationRole: {
        int index = -1;
        // Files get the icon of their extension, the top gets the image of the current root if
        // there is one, and other folders get the common folder icon.
        if (entry->IsFile())
            index = TKovSystemImageList::GetIndexFromPathByExt(entry->FullPath);
        else if (top && fForm.CurrentRoot())
            index = fForm.CurrentRoot()->GetImageIndex();
        else
            index = TKovSystemImageList::GetFolderIconNumber();
        const QIcon icon = TSystemIconPainter::Icon(index, 16);
        return entry->IsStub() ? Ghosted(icon) : icon;
    }
    case Qt::ToolTipRole: {
        const bool duplicate = entry->IsDuplicate && entry->ID >= -1 && entry->NSRight >= -1;
        return QString((duplicate ? tr("Duplicate") : tr("Non-Duplicate")) + u'\n' + tr("Name: ") + entry->Name +
                       u'\n' + tr("Size: ") + format.Format(entry->Size) + u'\n' + entry->FullPath)
            .trimmed();
    }
    default:
        return QVariant();
    }
}

// ---- treemap ---------------------------------------------------------------------------------

void TSimilarFoldersTab::ShowSimilarFolderTreemap()
{
    // Without loaded pairs the map is given no folder, even if one is selected in the main tree.
    if (ShowFolder)
        ShowFolder(fSimFolderData ? fForm.SelectedFolder() : nullptr);
}

void TSimilarFoldersTab::SelectedPairChanged(const TSimFolderPair* pPair)
{
    if (ColorizePair)
        ColorizePair(pPair);
    // Only a chosen pair resets the scale. Clearing the selection leaves it alone.
    if (pPair && SetScaleFactor)
        SetScaleFactor(1);
}

void TSimilarFoldersTab::ZoomInButtonClick()
{
    if (!ScaleFactor || !SetScaleFactor)
        return;
    // The map is laid out once at the plain scale so that the zoom starts
    // from the pair's own place.
    const int factor = ScaleFactor();
    // The present factor was read before this reset, so the steps add up: 1 becomes 11, then 21.
    SetScaleFactor(1);
    ShowSimilarFolderTreemap();
    SetScaleFactor(factor + 10);
    ZoomOutButton->setEnabled(true);
    ShowSimilarFolderTreemap();
}

void TSimilarFoldersTab::ZoomOutButtonClick()
{
    if (!ScaleFactor || !SetScaleFactor)
        return;
    const int factor = ScaleFactor();
    // Above 11 the map goes through the plain scale as it does when zooming in, so 31 becomes 1
    // for one layout and then 21.
    if (factor > 11) {
        SetScaleFactor(1);
        ShowSimilarFolderTreemap();
        SetScaleFactor(factor - 10);
    } else {
        SetScaleFactor(11);
        ZoomOutButton->setEnabled(false);
    }
    ShowSimilarFolderTreemap();
}

TViewType TSimilarFoldersTab::ViewTypeOfColumn(int pColumn) const
{
    return ColumnKey(pColumn);
}

int TSimilarFoldersTab::ColumnOfViewType(TViewType pViewType) const
{
    // The reverse of ViewTypeOfColumn for the table's keys: vt_Alloc gives column 5. A key that is
    // not in the table gives -1, whereas an unknown column there falls back to the similarity.
    for (int i = 0; i < int(std::size(PairColumns)); ++i)
        if (PairColumns[i].Key == pViewType)
            return i;
    return -1;
}
