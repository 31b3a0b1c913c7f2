/*
 * Static helpers that keep no state between calls and lean on the application, the clipboard and
 * the registry store. File data goes through TShellVerbs, which turns it into paths; a drag then
 * gets a picture painted from the icons of those paths. The settings queries funnel through
 * GetRegistryValue, where a failed read becomes an invalid variant, so a missing setting reads as
 * off and no exception reaches the control. AssociateIconWithExtension is the one function here
 * that writes to the store, and it then looks up the icon index of the extension.
 */
#include "ShellControlHelper.h"

#include "RegistryStore.h"
#include "ShellAutoCompleter.h"
#include "ShellVerbs.h"
#include "SystemIconPainter.h"
#include "SystemImageList.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QTreeView>

// False means only that there was no edit. Switching completion off also answers true, because
// setting a null completer is a valid request.
bool TShellControlHelper::EnableAutoComplete(QLineEdit* edit, bool fileSystem, bool url)
{
    if (!edit)
        return false;
    // The edit deletes a completer of its own that another one replaces.
    edit->setCompleter(fileSystem || url ? new TShellAutoCompleter(edit, fileSystem, url) : nullptr);
    return true;
}

QPixmap TShellControlHelper::DragImage(const QMimeData* data)
{
    QStringList paths = TShellVerbs::PathsFromClipboardData(data);
    if (paths.isEmpty())
        return QPixmap();
    // The canvas is a quarter larger than one icon, which is exactly the room the fan needs. Were
    // size 48, the canvas would be 60 pixels square.
    const int size = TSystemIconPainter::PixelSize(TKovImageListSize::si_extralarge);
    QImage image(size + size / 4, size + size / 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Up to three icons fanned out behind each other, the first on top.
    const int shown = int(qMin<qsizetype>(paths.size(), 3));
    // Painted from the back to the front, so that the first path ends up uncovered. With size 48
    // the third icon lands at (12, 0), the second at (6, 6) and the first at (0, 12), so each
    // stays inside the 60 pixel canvas.
    for (int i = shown - 1; i >= 0; --i) {
        const int index = TKovSystemImageList::GetIndexFromPath(paths[i], TKovImageListSize::si_extralarge);
        painter.drawImage(i * size / 8, size / 4 - i * size / 8, TSystemIconPainter::Image(index, size));
    }
    // The badge counts all paths, not just the three drawn: ten files show three icons and "10".
    // It is painted after the icons, otherwise they would cover it.
    if (paths.size() > 1) {
        // The number of items in a badge at the top right.
        const QRect badge(image.width() - size / 2, 0, size / 2, size / 2);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QApplication::palette().color(QPalette::Highlight));
        painter.drawEllipse(badge);
        painter.setPen(QApplication::palette().color(QPalette::HighlightedText));
        QFont font = QApplication::font();
        font.setBold(true);
        font.setPixelSize(size / 4);
        painter.setFont(font);
        painter.drawText(badge, Qt::AlignCenter, QString::number(paths.size()));
    }
    // Painting has to be finished before the image is converted, since the painter still works on
    // it until then.
    painter.end();
    return QPixmap::fromImage(image);
}

QDrag* TShellControlHelper::CreateDragHelper(QMimeData* forDataObject, QObject* dragSource)
{
    if (!forDataObject)
        return nullptr;
    auto* drag = new QDrag(dragSource);
    // From here on the drag owns the data, so the caller must not delete it. A drag without file
    // paths is still returned, merely without a picture of its own.
    drag->setMimeData(forDataObject);
    const QPixmap image = DragImage(forDataObject);
    if (!image.isNull()) {
        drag->setPixmap(image);
        drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
    }
    return drag;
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
    // Asks for the font registered for item views, which may differ from the general application
    // font; Qt falls back to the latter when none is registered.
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
        // Lets the tree measure one row and reuse its height, which keeps long folders quick. It
        // holds only as long as all rows really are equally high, so a delegate with varying
        // heights must not be combined with it.
        tree->setUniformRowHeights(true);
    }
}

bool TShellControlHelper::ShellSingleClickActivate()
{
    return QApplication::style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick) != 0;
}

bool TShellControlHelper::ShellShowLibraries()
{
    // VarNotNull rather than a mere validity check, so that a stored 0 counts as off just like a
    // missing value.
    return VarNotNull(GetRegistryValue(QStringLiteral("Software\\Classes\\CLSID\\{031E4825-7B94-4dc3-B131-"
                                                      "E946B44C8DD5}\\System.IsPinnedToNameSpaceTree"),
                                       HKEY_CURRENT_USER));
}

bool TShellControlHelper::ShellShowAllFolders()
{
    // An absent or unreadable value arrives as an invalid variant, whose toInt() is 0, and so
    // answers false. The two queries below that end in toInt() rely on the same rule.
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
        // Hive also fills the prefix that must precede every key read through this hive, so it has
        // to run before the key is put together.
        const auto hive = TRegUtils::Hive(rootKey, &prefix);
        if (!hive)
            return QVariant();
        QString path = registryPath;
        if (path.startsWith(u'\\'))
            path.remove(0, 1);
        // The last backslash parts key and value name: "Software\Classes\Name" reads the value
        // "Name" of "Software\Classes". Without any backslash the whole text is the name and the
        // key is the bare prefix. A path ending in a backslash gives an empty name.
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
        // Errors of the store end here, because callers use the result directly, without a handler
        // of their own.
        return QVariant();
    }
}

// Texts are judged by being empty, not by their number, so the text "0" is true while the integer
// 0 is false. Types that do not convert to a number count as set.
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
    // A negative index leaves the index out: "app.ico" with -1 stays "app.ico", with 2 it becomes
    // "app.ico,2".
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
        // The user's own entry wins; the machine-wide one is consulted only when the user has
        // none.
        if (progId.isEmpty()) {
            if (const auto machine = TRegUtils::Hive(HKEY_LOCAL_MACHINE))
                if (const auto v = machine->ReadValue(QStringLiteral("Software\\Classes\\") + ext, QString());
                    v && v->IsText())
                    progId = v->Text;
        }
        QString iconKey = extKey;
        if (!progId.isEmpty()) {
            // Repeats the type name in the user's key, so that a name found only machine-wide is
            // now named there too. The icon then goes under that type instead of the extension,
            // and so applies to other extensions that share it.
            user->WriteValue(extKey, QString(), RegValue::String(progId));
            iconKey = prefix + QStringLiteral("Software\\Classes\\") + progId;
        }
        user->WriteValue(iconKey + QStringLiteral("\\DefaultIcon"), QString(), RegValue::String(iconText));
    } catch (...) {
        return -1;
    }
    return TKovSystemImageList::GetIndexFromExtension(ext);
}
