#include "ShellControlHelper.h"

#include "RegistryStore.h"
#include "ShellVerbs.h"
#include "SystemImageList.h"

#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QTreeView>

bool TShellControlHelper::EnableAutoComplete(QLineEdit* edit, bool fileSystem, bool)
{
    if (!edit)
        return false;
    if (!fileSystem) {
        edit->setCompleter(nullptr);
        return true;
    }
    auto* model = new QFileSystemModel(edit);
    model->setRootPath(QString());
    auto* completer = new QCompleter(model, edit);
    completer->setCaseSensitivity(Qt::CaseSensitive);
    edit->setCompleter(completer);
    return true;
}

QStringList TShellControlHelper::GetFilenamesFromClipboard()
{
    return TShellVerbs::PathsFromClipboardData(QApplication::clipboard()->mimeData());
}

QWidget* TShellControlHelper::GetOwningWindow()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    const QWidgetList tops = QApplication::topLevelWidgets();
    return tops.isEmpty() ? nullptr : tops.first();
}

QMimeData* TShellControlHelper::GetDataObjectForMultiFiles(const QStringList& files)
{
    return TShellVerbs::CreateClipboardData(files, false);
}

void TShellControlHelper::ApplyExplorerFont(QFont& font)
{
    font = QApplication::font("QAbstractItemView");
}

void TShellControlHelper::ApplyExplorerStyle(QAbstractItemView* view)
{
    if (!view)
        return;
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    if (auto* tree = qobject_cast<QTreeView*>(view)) {
        tree->setRootIsDecorated(true);
        tree->setAnimated(true);
        tree->setUniformRowHeights(true);
    }
}

bool TShellControlHelper::ShellSingleClickActivate()
{
    return QApplication::style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick) != 0;
}

bool TShellControlHelper::ShellShowLibraries()
{
    return VarNotNull(GetRegistryValue(QStringLiteral("Software\\Classes\\CLSID\\{031E4825-7B94-4dc3-B131-"
                                                      "E946B44C8DD5}\\System.IsPinnedToNameSpaceTree"),
                                       HKEY_CURRENT_USER));
}

bool TShellControlHelper::ShellShowAllFolders()
{
    return GetRegistryValue(
               QStringLiteral(
                   "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced\\NavPaneShowAllFolders"),
               HKEY_CURRENT_USER)
               .toInt() != 0;
}

bool TShellControlHelper::ShellExpandToCurrentFolder()
{
    return GetRegistryValue(
               QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced\\"
                              "NavPaneExpandToCurrentFolder"),
               HKEY_CURRENT_USER)
               .toInt() != 0;
}

bool TShellControlHelper::ShellShowFavorites()
{
    return GetRegistryValue(
               QStringLiteral(
                   "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced\\NavPaneShowFavorites"),
               HKEY_CURRENT_USER)
               .toInt() != 0;
}

QVariant TShellControlHelper::GetRegistryValue(const QString& registryPath, HKEY rootKey)
{
    try {
        QString prefix;
        const auto hive = TRegUtils::Hive(rootKey, &prefix);
        if (!hive)
            return QVariant();
        QString path = registryPath;
        if (path.startsWith(u'\\'))
            path.remove(0, 1);
        const int slash = path.lastIndexOf(u'\\');
        const QString key = prefix + (slash < 0 ? QString() : path.left(slash));
        const QString name = slash < 0 ? path : path.mid(slash + 1);
        const auto value = hive->ReadValue(key, name);
        if (!value)
            return QVariant();
        if (value->IsText())
            return value->Text;
        if (value->Type == RegValueType::Integer || value->Type == RegValueType::Int64)
            return value->Number;
        return QVariant();
    } catch (...) {
        return QVariant();
    }
}

bool TShellControlHelper::VarNotNull(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    if (value.typeId() == QMetaType::QString)
        return !value.toString().isEmpty();
    bool numeric = false;
    const double number = value.toDouble(&numeric);
    return !numeric || number != 0;
}

int TShellControlHelper::GetTextWidth(const QString& text, const QWidget* control)
{
    if (!control)
        return 0;
    return control->fontMetrics().horizontalAdvance(text);
}

int TShellControlHelper::AssociateIconWithExtension(const QString& extension, const QString& iconFile,
                                                    int iconIndex)
{
    QString ext = extension;
    if (!ext.startsWith(u'.'))
        ext.prepend(u'.');
    const QString iconText = iconIndex < 0 ? iconFile : QStringLiteral("%1,%2").arg(iconFile).arg(iconIndex);
    try {
        QString prefix;
        const auto user = TRegUtils::Hive(HKEY_CURRENT_USER, &prefix);
        if (!user)
            return -1;
        const QString extKey = prefix + QStringLiteral("Software\\Classes\\") + ext;
        QString progId;
        if (const auto v = user->ReadValue(extKey, QString()); v && v->IsText())
            progId = v->Text;
        if (progId.isEmpty()) {
            if (const auto machine = TRegUtils::Hive(HKEY_LOCAL_MACHINE))
                if (const auto v = machine->ReadValue(QStringLiteral("Software\\Classes\\") + ext, QString());
                    v && v->IsText())
                    progId = v->Text;
        }
        QString iconKey = extKey;
        if (!progId.isEmpty()) {
            user->WriteValue(extKey, QString(), RegValue::String(progId));
            iconKey = prefix + QStringLiteral("Software\\Classes\\") + progId;
        }
        user->WriteValue(iconKey + QStringLiteral("\\DefaultIcon"), QString(), RegValue::String(iconText));
    } catch (...) {
        return -1;
    }
    return TKovSystemImageList::GetIndexFromExtension(ext);
}
