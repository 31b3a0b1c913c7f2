#include "DetailsList.h"

#include "BackgroundRead.h"
#include "ColumnSettings.h"
#include "DBConnection.h"
#include "DetailsListDelegate.h"
#include "ElementDataHM.h"
#include "FileCollectionHM.h"
#include "FileDataHM.h"
#include "FolderDataHM.h"
#include "FolderPaths.h"
#include "ListHeaderClickFilter.h"
#include "OptionObjects.h"
#include "ShownValueText.h"
#include "SizeDisplaySettings.h"
#include "SizeIncrease.h"
#include "SizeObject.h"
#include "TreeNodeHost.h"
#include "TreeViewExport.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace {

// Hints come sooner than the style's default over the list.
class THintPauseStyle : public QProxyStyle {
public:
    int styleHint(StyleHint pHint, const QStyleOption* pOption, const QWidget* pWidget,
                  QStyleHintReturn* pReturn) const override
    {
        if (pHint == SH_ToolTip_WakeUpDelay)
            return TDetailsList::HintPauseMs;
        return QProxyStyle::styleHint(pHint, pOption, pWidget, pReturn);
    }
};

} // namespace

TDetailsList::TDetailsList(QWidget* pParent) : TVirtualStringTreeEx(pParent)
{
    setObjectName(QStringLiteral("DetailsList"));
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Boxes show while the window asks for them (SetShowCheckBoxes).
    Model()->CheckBoxes = false;
    Model()->OnCanCheck = [this](const TVirtualNode* pNode) {
        const TBaseDataHM* element = ElementOf(pNode);
        return element && !(TreeNodeHost().GreyOutDeletedFiles() && !element->Exists());
    };
    connect(Model(), &TVirtualTreeModel::NodeChecked, this, &TDetailsList::NodeChecked);
    Model()->OnGetText = [this](const TVirtualNode* pNode, int pColumn) { return Text(pNode, pColumn); };
    Model()->OnGetData = [this](const TVirtualNode* pNode, int pColumn, int pRole) {
        return Data(pNode, pColumn, pRole);
    };
    setItemDelegate(new TDetailsListDelegate(this));
    auto* hintStyle = new THintPauseStyle;
    hintStyle->setParent(this);
    viewport()->setStyle(hintStyle);
    OnCompareNodes = [this](const TVirtualNode* pLeft, const TVirtualNode* pRight, int pColumn) {
        const TBaseDataHM* left = ElementOf(pLeft);
        const TBaseDataHM* right = ElementOf(pRight);
        if (!left || !right || pColumn < 0 || pColumn >= fColumns.size())
            return 0;
        return left->Compare(right, fColumns[pColumn]);
    };
    // Seen before the header, which sorts on the release.
    TListHeaderClickFilter::Install(this, [this](int pColumn) { return !OnHeaderClick || OnHeaderClick(pColumn); });
    connect(header(), &QHeaderView::sectionMoved, this, [this] {
        if (!fArrangingColumns && OnColumnsArranged)
            OnColumnsArranged(true);
    });
    connect(header(), &QHeaderView::sectionResized, this, [this] {
        if (!fArrangingColumns && OnColumnsArranged)
            OnColumnsArranged(false);
    });
}

TDetailsList::~TDetailsList()
{
    // The rows go before the files they refer to, unheard: the window that
    // follows the rows may be going as well.
    Model()->blockSignals(true);
    Model()->Clear();
}

void TDetailsList::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->key() == Qt::Key_Delete && OnDeleteKey) {
        OnDeleteKey(pEvent->modifiers().testFlag(Qt::ShiftModifier));
        return;
    }
    TVirtualStringTreeEx::keyPressEvent(pEvent);
}

bool TDetailsList::viewportEvent(QEvent* pEvent)
{
    if (pEvent->type() != QEvent::ToolTip)
        return TVirtualStringTreeEx::viewportEvent(pEvent);
    auto* help = static_cast<QHelpEvent*>(pEvent);
    const QModelIndex index = indexAt(help->pos());
    QString hint = index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
    if (hint.isEmpty()) {
        QToolTip::hideText();
        pEvent->ignore();
        return true;
    }
    // A name that looks like markup is shown as it is written.
    if (Qt::mightBeRichText(hint))
        hint = QStringLiteral("<p style='white-space:pre'>") +
               hint.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) + QStringLiteral("</p>");
    QToolTip::showText(help->globalPos(), hint, viewport(), visualRect(index), HintHidePauseMs);
    return true;
}

QString TDetailsList::HintOf(const QString& pText)
{
    static const QString run = QStringLiteral("   ");
    if (!pText.contains(run))
        return pText;
    QString hint = pText;
    hint.replace(run, QStringLiteral("\n"));
    // A part that began with blanks loses up to two of them.
    for (int i = 0; i < 2; ++i)
        hint.replace(QStringLiteral("\n "), QStringLiteral("\n"));
    return hint.trimmed();
}

int TDetailsList::FirstVisibleColumn() const
{
    for (int visual = 0; visual < header()->count(); ++visual) {
        const int logical = header()->logicalIndex(visual);
        if (!header()->isSectionHidden(logical))
            return logical;
    }
    return -1;
}

QVariant TDetailsList::Data(const TVirtualNode* pNode, int pColumn, int pRole) const
{
    const TBaseDataHM* element = ElementOf(pNode);
    if (!element || pColumn < 0 || pColumn >= fColumns.size())
        return QVariant();
    const TViewType type = fColumns[pColumn];
    ITreeNodeHost& host = TreeNodeHost();
    // A value the element cannot give leaves the cell plain.
    try {
        switch (pRole) {
        case Qt::ToolTipRole: {
            const QString hint = HintOf(Text(pNode, pColumn));
            return hint.isEmpty() ? QVariant() : QVariant(hint);
        }
        case Qt::FontRole:
        case Qt::ForegroundRole: {
            QFont shown = font();
            QColor color = host.WindowTextColor();
            element->ApplyFormattingToFont(shown, color, false);
            if (TSizeObject::IsSizeChangeViewType(type))
                color = host.ToColor(element->GetIncreaseColor(type));
            return pRole == Qt::FontRole ? QVariant(shown) : QVariant(QBrush(color));
        }
        case BarFractionRole:
            if (type != vt_Percent)
                return QVariant();
            return qBound(0.0, ShareOf(element), 1.0);
        case TTreeViewExport::LinkPathRole: {
            // A folder's or file's names open it from an HTML list.
            const auto kind = element->GetHierarchicalObjectType();
            const QString path = kind == htFolder || kind == htFile ? LinkPathOf(element, type) : QString();
            return path.isEmpty() ? QVariant() : QVariant(path);
        }
        default:
            break;
        }
        if (pRole < ImageIndexRole || pRole > GhostedRole || pColumn != FirstVisibleColumn())
            return QVariant();
        switch (pRole) {
        case ImageIndexRole:
            return element->GetImageIndex();
        case StateImageRole:
            return element->GetCustomImageIndex();
        case OverlayRole: {
            const auto* own = dynamic_cast<const TElementDataHM*>(element);
            return own && own->IsReparsePoint() ? 1 : -1;
        }
        case GhostedRole:
            return element->ShowGreyedOut();
        default:
            return QVariant();
        }
    } catch (...) {
        return QVariant();
    }
}

QString TDetailsList::ShownCaption(TViewType pType)
{
    return ShownViewTypeCaption(pType, false);
}

QString TDetailsList::ColumnCaption(TViewType pType) const
{
    const QString caption = ShownCaption(pType);
    return pType == vt_Percent && !fPercentBase.isEmpty() ? QStringLiteral("%1 (%2)").arg(caption, fPercentBase)
                                                          : caption;
}

void TDetailsList::SetPercentBase(const QString& pCaption)
{
    fPercentBase = pCaption;
    const int column = int(fColumns.indexOf(vt_Percent));
    if (column < 0 || column >= Model()->Columns.size())
        return;
    Model()->Columns[column] = ColumnCaption(vt_Percent);
    Model()->HeaderChanged();
}

void TDetailsList::SetColumns(const QList<TViewType>& pColumns)
{
    fColumns = pColumns;
    QStringList captions;
    QList<Qt::Alignment> alignments;
    for (TViewType type : pColumns) {
        captions << ColumnCaption(type);
        // Numbers right, texts left, as the column set says.
        const TColumnAlignment alignment = TColumn(type).Alignment();
        alignments << (alignment == TColumnAlignment::taRightJustify ? Qt::AlignRight | Qt::AlignVCenter
                       : alignment == TColumnAlignment::taCenter     ? Qt::AlignHCenter | Qt::AlignVCenter
                                                                     : Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The header learns of columns that come or go.
    Model()->SetColumnCount(int(pColumns.size()));
    Model()->Columns = captions;
    Model()->ColumnAlignments = alignments;
    Model()->HeaderChanged();
    viewport()->update();
}

int TDetailsList::ColumnOfSetEntry(int pViewType, int pOrder) const
{
    Q_UNUSED(pOrder);
    return int(fColumns.indexOf(TViewType(pViewType)));
}

void TDetailsList::ApplyColumnSet(TViewTypeColumns& pColumns)
{
    QList<TViewType> types;
    for (const TColumn* column : pColumns.AllColumns())
        types << column->ViewType();
    if (types != fColumns)
        SetColumns(types);
    fArrangingColumns = true;
    const auto arranged = qScopeGuard([this] { fArrangingColumns = false; });
    TColumnSettings::ApplyColumnSettings(pColumns, this, true);
    ShowOwnCaptions();
    FitNumberColumns();
}

void TDetailsList::ExtractColumnSet(TViewTypeColumns& pColumns)
{
    fArrangingColumns = true;
    const auto arranged = qScopeGuard([this] { fArrangingColumns = false; });
    TColumnSettings::ExtractColumnSettings(pColumns, this);
    ShowOwnCaptions();
}

void TDetailsList::FitNumberColumns()
{
    QHeaderView* h = header();
    const QFontMetrics metrics = h->fontMetrics();
    const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    // Room for the sort arrow beside the caption.
    const int arrow = h->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, h) + margin;
    fArrangingColumns = true;
    const auto arranged = qScopeGuard([this] { fArrangingColumns = false; });
    for (int column = 0; column < int(fColumns.size()) && column < h->count(); ++column) {
        if (h->isSectionHidden(column))
            continue;
        // The caption whole; numbers (right or centre aligned) whole as the
        // rows in view show them. A column only grows here; names and paths
        // keep the width they were given.
        int needed = metrics.horizontalAdvance(Model()->Columns.value(column)) + margin + arrow;
        if (!(TColumn(fColumns.at(column)).Alignment() == TColumnAlignment::taLeftJustify) && RowCount() > 0)
            needed = std::max(needed, sizeHintForColumn(column));
        if (h->sectionSize(column) < needed)
            h->resizeSection(column, needed);
    }
}

void TDetailsList::ShowOwnCaptions()
{
    // The headers in the program's language, the percentages' base named.
    for (int column = 0; column < int(fColumns.size()) && column < Model()->Columns.size(); ++column)
        Model()->Columns[column] = ColumnCaption(fColumns.at(column));
    Model()->HeaderChanged();
}

TBaseDataHM* TDetailsList::ElementOf(const TVirtualNode* pNode) const
{
    return pNode ? static_cast<TBaseDataHM*>(pNode->Data) : nullptr;
}

QList<TBaseDataHM*> TDetailsList::Elements() const
{
    QList<TBaseDataHM*> result;
    for (const auto& node : Model()->Root()->Children)
        result << ElementOf(node.get());
    return result;
}

QList<TBaseDataHM*> TDetailsList::SelectedElements() const
{
    QList<TBaseDataHM*> result;
    for (const auto& node : Model()->Root()->Children)
        if (node->Selected)
            result << ElementOf(node.get());
    return result;
}

bool TDetailsList::RowSizes(const TVirtualNode* pNode, TSizeData& pSizes) const
{
    const TBaseDataHM* element = ElementOf(pNode);
    if (!element)
        return false;
    pSizes = element->SizeRecord();
    return true;
}

int TDetailsList::RowCount() const
{
    return static_cast<int>(Model()->Root()->Children.size());
}

QString TDetailsList::CellText(int pRow, int pColumn) const
{
    const auto& rows = Model()->Root()->Children;
    if (pRow < 0 || pRow >= int(rows.size()))
        return QString();
    return Text(rows[pRow].get(), pColumn);
}

QString TDetailsList::Text(const TVirtualNode* pNode, int pColumn) const
{
    TBaseDataHM* element = ElementOf(pNode);
    if (!element || pColumn < 0 || pColumn >= fColumns.size())
        return QString();
    const TViewType type = fColumns[pColumn];
    if (TSizeObject::IsSizeChangeViewType(type) && OnSizeChangeNeeded) {
        const TSizeIncrease* growth = element->GetSizeIncrease(type);
        if (growth && growth->CalculationNeeded())
            OnSizeChangeNeeded(element, type);
    }
    // A file counts no files or folders of its own: its row leaves those
    // cells empty (a files node sums its files and keeps them).
    if ((type == vt_Files || type == vt_Folders) && dynamic_cast<const TFileDataHM*>(element))
        return QString();
    if (type == vt_Percent && fFlatBranch)
        return element->GetFormattedString(type, TreeNodeHost().ScreenSizeFormat(),
                                           fFlatBranch->GetPlainSizeValue(SizeDisplaySettings().PercentViewType));
    if (type == vt_Name || type == vt_FullPath || type == vt_PathWithoutName)
        return element->GetFormattedString(type, TreeNodeHost().ScreenSizeFormat());
    return ShownValueText(element->GetFormattedString(type, TreeNodeHost().ScreenSizeFormat()));
}

double TDetailsList::ShareOf(const TBaseDataHM* pElement) const
{
    if (!fFlatBranch)
        return pElement->GetFormattedValue(vt_Percent, TreeNodeHost().ScreenSizeFormat());
    const TViewType reference = SizeDisplaySettings().PercentViewType;
    const qint64 whole = fFlatBranch->GetPlainSizeValue(reference);
    return whole > 0 ? double(pElement->GetPlainSizeValue(reference)) / double(whole) : 0.0;
}

void TDetailsList::Clear()
{
    ++fFill;
    fFillCancelled = false;
    Model()->Clear();
    FreeInSlices(std::move(fOwnedFiles));
    fOwnedFiles.clear();
    fFlatBranch = nullptr;
}

void TDetailsList::FreeInSlices(std::vector<std::unique_ptr<TFileDataHM>> pFiles)
{
    // A file tells the window's caches that it goes, on the main thread: a
    // flat list's files go a slice at a time while the window answers.
    if (pFiles.size() <= RowsPerSlice)
        return;
    auto files = std::make_shared<std::vector<std::unique_ptr<TFileDataHM>>>(std::move(pFiles));
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [timer, files] {
        files->resize(files->size() - std::min(files->size(), RowsPerSlice));
        if (files->empty())
            timer->deleteLater();
    });
    timer->start(0);
}

void TDetailsList::AddRow(TBaseDataHM* pElement, std::unique_ptr<TFileDataHM> pOwnedFile)
{
    TVirtualNode* node = Model()->AddChild(Model()->Root());
    node->Data = pElement;
    if (Model()->CheckBoxes)
        ReadCheckState(node);
    if (pOwnedFile)
        fOwnedFiles.push_back(std::move(pOwnedFile));
}

// ---- check boxes ----

void TDetailsList::SetShowCheckBoxes(bool pShow)
{
    if (Model()->CheckBoxes == pShow)
        return;
    Model()->CheckBoxes = pShow;
    RefreshCheckStates();
    viewport()->update();
}

bool TDetailsList::ShowsCheckBoxes() const
{
    return Model()->CheckBoxes;
}

void TDetailsList::ReadCheckState(TVirtualNode* pNode)
{
    const TBaseDataHM* element = ElementOf(pNode);
    const Qt::CheckState state =
        ToQtCheckState(element ? element->GetCheckState() : TCheckState::csUncheckedNormal);
    if (pNode->CheckState != state)
        Model()->SetCheckState(pNode, state);
}

void TDetailsList::RefreshCheckStates()
{
    if (!Model()->CheckBoxes)
        return;
    for (TVirtualNode* node = Model()->Root()->FirstChild(); node; node = node->NextSibling())
        ReadCheckState(node);
}

bool TDetailsList::HasCheckedRows() const
{
    if (!Model()->CheckBoxes)
        return false;
    for (const TVirtualNode* node = Model()->Root()->FirstChild(); node; node = node->NextSibling())
        if (node->CheckState != Qt::Unchecked)
            return true;
    return false;
}

void TDetailsList::NodeChecked(TVirtualNode* pNode)
{
    TBaseDataHM* element = ElementOf(pNode);
    const bool checked = pNode->CheckState == Qt::Checked;
    // An accepted check comes back through RefreshCheckStates; a refused one shows the element's state again.
    if (!element || !OnCheckElement || !OnCheckElement(element, checked))
        ReadCheckState(pNode);
}

void TDetailsList::RemoveElements(const QList<TBaseDataHM*>& pElements)
{
    if (pElements.isEmpty())
        return;
    // Kept rows in their order; the model is filled again with them.
    QList<TBaseDataHM*> kept;
    for (TBaseDataHM* element : Elements())
        if (!pElements.contains(element))
            kept << element;
    Model()->Clear();
    std::vector<std::unique_ptr<TFileDataHM>> owned;
    for (auto& file : fOwnedFiles)
        if (!pElements.contains(file.get()))
            owned.push_back(std::move(file));
    fOwnedFiles = std::move(owned);
    // One insertion: the views hear of the kept rows once.
    Model()->AddChildren(Model()->Root(), std::vector<void*>(kept.begin(), kept.end()));
    if (Model()->CheckBoxes)
        for (const auto& node : Model()->Root()->Children)
            ReadCheckState(node.get());
}

bool TDetailsList::ReadFiles(TFolderDataHM* pFolder, const TFillRequest& pRequest, bool pFlat,
                             const TRowLess& pLess, std::vector<std::unique_ptr<TFileDataHM>>& pFiles)
{
    if (!pRequest.Connection)
        return true;
    const TDBConnectionPtr main = pRequest.Connection;
    const QString caption = QCoreApplication::applicationName() + " - " +
                            QCoreApplication::translate("TDetailsList", "Fill list");
    // The rows come from the database on a worker, through its own
    // connection, while the window answers; the list takes them after.
    return TBackgroundRead::Run(window(), caption, [&](TBackgroundRead::TTask& pTask) {
        const TDBConnectionPtr connection =
            TDBConnectionPool::ForThread(main->ConnectionString(), main->ConnectionTimeout(), main->CommandTimeout());
        pTask.SetMax(pFolder->SizeRecord().Files);
        // Flat: the folders' paths of the branch at once, not one statement
        // per row.
        const TFolderPaths paths = pFlat ? TFolderPaths::OfBranch(*pFolder, *connection) : TFolderPaths();
        TFileCollectionHM files(connection, pFolder, pRequest.Time, false, pFlat, pRequest.SearchOptions);
        // Flat: only what lies below the folder (a row outside is left out
        // here, never deleted while painting).
        const QString below = pFolder->IncludePathDelimiter(pFolder->GetFullPath());
        while (!pTask.Stopped()) {
            std::unique_ptr<TFileDataHM> file = files.GetNextFile();
            if (!file)
                break;
            pTask.StepBy(1);
            if (pFlat) {
                paths.GiveParentPath(*file);
                if (!file->GetFullPath().startsWith(below))
                    continue;
            }
            pFiles.push_back(std::move(file));
        }
        // In the list's order already: the window only inserts them. The
        // files are the worker's until the list takes them.
        if (pLess)
            std::stable_sort(pFiles.begin(), pFiles.end(),
                             [&](const auto& pLeft, const auto& pRight) { return pLess(pLeft.get(), pRight.get()); });
    });
}

TDetailsList::TRowLess TDetailsList::RowLess() const
{
    const int column = Header()->sortIndicatorSection();
    if (column < 0 || column >= int(fColumns.size()) || column >= Model()->columnCount())
        return nullptr;
    const TViewType type = fColumns[column];
    // A size change is computed for its row on demand: such a list sorts
    // once its rows are in.
    if (TSizeObject::IsSizeChangeViewType(type))
        return nullptr;
    const bool descending = Header()->sortIndicatorOrder() == Qt::DescendingOrder;
    // As the header sorts: see OnCompareNodes.
    return [type, descending](const TBaseDataHM* pLeft, const TBaseDataHM* pRight) {
        const int order = pLeft->Compare(pRight, type);
        return descending ? order > 0 : order < 0;
    };
}

bool TDetailsList::Fill(const TFillRequest& pRequest)
{
    if (RowCount() != 0 || !pRequest.Selection)
        return true;
    // The window answers while the rows are read: a fill or a clear that
    // comes meanwhile (the tree's delayed selection change, a reload) makes
    // this fill stale, and its rows would land beside the newer fill's.
    const quint64 fill = ++fFill;
    fFillCancelled = false;
    auto* folder = dynamic_cast<TFolderDataHM*>(pRequest.Selection);
    TFolderDataHM* filesOf = nullptr;
    bool flat = false;
    if (folder) {
        flat = pRequest.Flat;
        if (pRequest.ShowFiles)
            filesOf = folder;
    } else if (auto* files = dynamic_cast<TFileCollectionHM*>(pRequest.Selection)) {
        filesOf = files->Folder();
    }
    const TRowLess less = RowLess();
    const auto sortedBy = [this] {
        return std::make_pair(Header()->sortIndicatorSection(), Header()->sortIndicatorOrder());
    };
    const auto sortBefore = sortedBy();
    std::vector<std::unique_ptr<TFileDataHM>> files;
    const bool complete = !filesOf || ReadFiles(filesOf, pRequest, flat, less, files);
    if (Superseded(fill) || RowCount() != 0)
        return false;
    fFillCancelled = !complete;
    // A flat list read in part lacks files from anywhere in the branch,
    // the largest among them perhaps: none of it is listed.
    if (!complete && flat && pRequest.ShowFiles) {
        FreeInSlices(std::move(files));
        return false;
    }
    // The folders' rows (the tree's own, few) come first among equals, as
    // a stable sort of the whole list puts them.
    std::vector<TBaseDataHM*> folders;
    if (folder) {
        if (flat && pRequest.ShowFiles)
            fFlatBranch = folder;
        // Flat lists only files, unless the root shows none.
        if (!flat || !pRequest.ShowFiles)
            for (const std::unique_ptr<TBaseDataHM>& child : folder->LoadedChildren())
                if (child->IsFolder())
                    folders.push_back(child.get());
    }
    std::vector<TBaseDataHM*> listed;
    listed.reserve(files.size());
    for (const auto& file : files)
        listed.push_back(file.get());
    std::vector<void*> rows;
    rows.reserve(folders.size() + listed.size());
    if (less) {
        std::stable_sort(folders.begin(), folders.end(), less);
        std::merge(folders.begin(), folders.end(), listed.begin(), listed.end(), std::back_inserter(rows), less);
    } else {
        rows.insert(rows.end(), folders.begin(), folders.end());
        rows.insert(rows.end(), listed.begin(), listed.end());
    }
    // The list owns its files from now on, whatever happens to the rows.
    fOwnedFiles.reserve(fOwnedFiles.size() + files.size());
    for (auto& file : files)
        fOwnedFiles.push_back(std::move(file));
    files.clear();
    InsertRows(fill, rows);
    if (Superseded(fill))
        return false;
    // The user may have sorted by another column while the rows were read.
    if (!less || sortedBy() != sortBefore)
        SortTree();
    return complete;
}

void TDetailsList::InsertRows(quint64 pFill, const std::vector<void*>& pRows)
{
    // The views hear of a slice at a time, and the window answers between
    // slices: a list of a whole branch holds hundreds of thousands of rows.
    for (size_t first = 0; first < pRows.size() && !Superseded(pFill); first += RowsPerSlice) {
        if (first > 0)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (Superseded(pFill))
            return;
        const size_t end = std::min(pRows.size(), first + RowsPerSlice);
        const int before = RowCount();
        Model()->AddChildren(Model()->Root(), std::vector<void*>(pRows.begin() + first, pRows.begin() + end));
        if (Model()->CheckBoxes)
            for (int row = before; row < RowCount(); ++row)
                ReadCheckState(Model()->Root()->Children[size_t(row)].get());
    }
}
