/*
 * Exercises the context menu, thumbnail, icon, auto-completion and drag helpers of the shell
 * controls against real files in a temporary folder. Menu tests put a TShellContextMenu over a
 * TFernwicket and then read the built QMenu, invoke verbs by name or drive a popup with a queued
 * key press. The selection comes from the object name or, when it is filled, from MultiObjects.
 * Clipboard, environment, thumbnail cache and history file belong to the whole process, so a test
 * that relies on one of them first puts it into the state it needs. The last test composes a
 * picture to look at and checks little more than that it could be saved.
 */
#include "Fernwicket.h"
#include "PoolTestSupport.h"
#include "RecentlyUsedUrls.h"
#include "SelectionStateImageList.h"
#include "ShellAutoCompleter.h"
#include "ShellContextMenu.h"
#include "ShellControlHelper.h"
#include "ShellThumbnails.h"
#include "SystemIconPainter.h"
#include "SystemImageList.h"
#include "TestEnv.h"
#include "ThumbnailCache.h"
#include "ThumbnailWorkItem.h"
#include "WorkerThreadPool.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileSystemModel>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QtEndian>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

namespace {

// The folder is made on each call, since saving an image does not create missing folders and
// mkpath accepts one that exists. HM_SCREENSHOT_DIR has to be a string literal at compile time. An
// unset suffix variable adds nothing, so "x" becomes "x.png"; a set one keeps the pictures of
// several runs apart.
QString screenshotPath(const QString& name)
{
    const QString dir = QStringLiteral(HM_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    return dir + u'/' + name + qEnvironmentVariable("HM_SCREENSHOT_SUFFIX") + QStringLiteral(".png");
}

// Each test gets a new folder with one text file and one empty subfolder. Google Test calls
// TearDown after a failed ASSERT too, so the folder goes away in that case as well.
class ShellWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TestEnv::makeTempDir(QStringLiteral("widgets"));
        TestEnv::writeFile(dir + "/a.txt", "text");
        QDir().mkpath(dir + "/folder");
    }
    void TearDown() override { QDir(dir).removeRecursively(); }
    QString dir;
};

// Flattens a menu into a list that one comparison can check. A separator becomes "-" to keep its
// place visible. Texts keep their mnemonic marks, hence "&Open" in the expectations, and a submenu
// shows up as its title only.
QStringList texts(const QMenu* menu)
{
    QStringList result;
    for (const QAction* a : menu->actions())
        result << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return result;
}

TEST_F(ShellWidgetsTest, VerbsMergeBehindTheAnchorOrOnTop)
{
    QMenu own;
    own.addAction("First");
    QAction* anchor = own.addAction("Anchor");
    own.addAction("Last");
    TFernwicket f;
    f.SetObjectName(dir + "/a.txt");
    TShellContextMenu menu(f);
    // The caller owns the built menu, while the own menu and the anchor stay with the test.
    std::unique_ptr<QMenu> built(menu.BuildMenu(&own, anchor));
    const QStringList items = texts(built.get());
    // Six is the least that holds what is checked below: First, Anchor, the separator, &Open,
    // &Delete and Last. It is an ASSERT because last() must not be called on an empty list.
    ASSERT_GE(items.size(), 6);
    EXPECT_EQ(items.mid(0, 4), QStringList({"First", "Anchor", "-", "&Open"}));
    EXPECT_EQ(items.last(), "Last");
    EXPECT_TRUE(items.contains("&Delete"));
    // The flag is read when a menu is built, so the same TShellContextMenu follows it on the next
    // BuildMenu. The verbs then come before the own items, even though an anchor is given.
    f.ShowContextMenuOnTop = true;
    built.reset(menu.BuildMenu(&own, anchor));
    EXPECT_EQ(texts(built.get()).first(), "&Open");
    EXPECT_EQ(texts(built.get()).last(), "Last");
}

// With a submenu at the anchor the top level keeps its three entries and gains no separator; the
// verbs replace the submenu's content in the built menu only.
TEST_F(ShellWidgetsTest, AnAnchorWithASubmenuTakesTheVerbs)
{
    QMenu own;
    own.addAction("First");
    QMenu sub("Files");
    sub.addAction("Placeholder");
    QAction* anchor = own.addMenu(&sub);
    own.addAction("Last");
    TFernwicket f;
    f.SetObjectName(dir + "/a.txt");
    TShellContextMenu menu(f);
    std::unique_ptr<QMenu> built(menu.BuildMenu(&own, anchor));
    EXPECT_EQ(texts(built.get()), QStringList({"First", "Files", "Last"}));
    // Index 1 is "Files", the counterpart of the anchor; the list comparison above has already
    // checked the order.
    QMenu* verbs = built->actions().at(1)->menu();
    ASSERT_NE(verbs, nullptr);
    EXPECT_EQ(texts(verbs).first(), "&Open");
    EXPECT_TRUE(texts(verbs).contains("&Delete"));
    EXPECT_FALSE(texts(verbs).contains("Placeholder"));
    // The own submenu keeps its items.
    EXPECT_EQ(texts(&sub), QStringList{"Placeholder"});
}

TEST_F(ShellWidgetsTest, VerbsRunOrAreRefused)
{
    TFernwicket f;
    f.SetObjectName(dir + "/a.txt");
    TShellContextMenu menu(f);
    // A filled MultiObjects wins over the object name: both paths reach the clipboard, one per
    // line.
    f.MultiObjects = QStringList{dir + "/a.txt", dir + "/folder"};
    EXPECT_TRUE(menu.InvokeContextMenuCommand("copypath"));
    EXPECT_EQ(QApplication::clipboard()->text(), dir + "/a.txt\n" + dir + "/folder");
    // Invoking a verb uses the multiple selection up. The commands below therefore act on the
    // object name, a.txt, again.
    EXPECT_TRUE(f.MultiObjects.isEmpty());
    // ReadOnly refuses the verb before the file is touched, and the refusal shows in the return
    // value.
    f.ReadOnly = true;
    EXPECT_FALSE(menu.InvokeContextMenuCommand("delete"));
    EXPECT_TRUE(QFile::exists(dir + "/a.txt"));
    f.ReadOnly = false;
    QString vetoed;
    // The hook sees the verb before it runs and can cancel it through the reference. It captures a
    // local variable and would also veto the copy below, so it is taken out again after the check.
    f.OnContextMenuSelect = [&](const QString& verb, bool& execute) {
        vetoed = verb;
        execute = false;
    };
    EXPECT_FALSE(menu.InvokeContextMenuCommand("delete"));
    EXPECT_EQ(vetoed, "delete");
    f.OnContextMenuSelect = nullptr;
    EXPECT_TRUE(menu.InvokeContextMenuCommand("copy"));
    // The object name is the source for "copy" and the target folder for "paste", so it has to
    // change between the two. Done then lists the path of the new file, not that of the source.
    f.SetObjectName(dir + "/folder");
    EXPECT_TRUE(menu.InvokeContextMenuCommand("paste"));
    EXPECT_EQ(TestEnv::readFile(dir + "/folder/a.txt"), "text");
    EXPECT_EQ(menu.LastResult().Done, QStringList({dir + "/folder/a.txt"}));
}

// The only installed application, for text files, while it lives: the stand-in
// program "bin/record" writes its arguments to "args", one per line.
class TextApplication {
public:
    // Replaces the system's data folders, so that the applications installed there do not turn up
    // in the menus and the expected lists can be exact. The object has to exist before a menu is
    // built or application verbs are asked for.
    explicit TextApplication(const QString& dir) : fOldDirs(qgetenv("XDG_DATA_DIRS"))
    {
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir + "/system"));
        QDir().mkpath(dir + "/system");
        // The MIME database is looked up below the same data folders, so it is linked into the
        // replacement.
        QFile::link("/usr/share/mime", dir + "/system/mime");
        // The script writes to args.tmp and renames it at the end. A rename within one folder is
        // atomic, so whoever finds "args" can read it in full at once.
        const QString recorder = TestEnv::writeFile(
            dir + "/bin/record", ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + dir +
                                  "/args.tmp'\nmv '" + dir + "/args.tmp' '" + dir + "/args'\n")
                                     .toUtf8());
        QFile::setPermissions(recorder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The entry covers three cases: %F in the main command takes files, the action "print"
        // takes one through %f, and the action "bare" has no place for a file and must not be
        // offered. The "&" in the name checks the escaping in menu texts.
        TestEnv::writeFile(
            dir + "/system/applications/text.desktop",
            ("[Desktop Entry]\nType=Application\nName=Text & More\nMimeType=text/plain;\nExec=" + recorder +
             " %F\nActions=bare;print;\n[Desktop Action bare]\nName=Bare\nExec=" + recorder +
             "\n[Desktop Action print]\nName=Print\nExec=" + recorder + " --print %f\n")
                .toUtf8());
    }
    ~TextApplication()
    {
        // An empty old value stands for a variable that was unset or empty. The XDG rules treat
        // both alike, so unsetting it is right for either.
        if (fOldDirs.isEmpty())
            qunsetenv("XDG_DATA_DIRS");
        else
            qputenv("XDG_DATA_DIRS", fOldDirs);
    }

private:
    QByteArray fOldDirs;
};

TEST_F(ShellWidgetsTest, ApplicationsThatOpenEveryTypeOfTheSelectionAreOffered)
{
    const TextApplication application(dir);
    // The content is plain text, but the file must not count as text/plain, or the mixed selection
    // below would be offered the text application.
    TestEnv::writeFile(dir + "/b.png", "not really");
    TFernwicket f;
    f.SetObjectName(dir + "/a.txt");
    TShellContextMenu menu(f);
    // Without an own menu and an anchor the result holds the verbs alone.
    std::unique_ptr<QMenu> built(menu.BuildMenu(nullptr, nullptr));
    QMenu* openWith = nullptr;
    for (QAction* a : built->actions())
        if (a->menu() && a->text() == "Open &With")
            openWith = a->menu();
    ASSERT_NE(openWith, nullptr);
    QStringList offered;
    // Joins the visible text and the verb so that one comparison checks both. "&" is doubled in
    // the text, as a single one would mark a mnemonic. The verb names the desktop file and, behind
    // "#", the action.
    for (QAction* a : openWith->actions())
        offered << a->text() + "=" + TShellContextMenu::VerbOf(a);
    EXPECT_EQ(offered, QStringList({"Text && More=openwith:text.desktop",
                                    "Text && More: Print=openwith:text.desktop#print"}));
    // Running it hands the selection as arguments.
    EXPECT_TRUE(menu.InvokeContextMenuCommand("openwith:text.desktop#print"));
    // The program runs as a process of its own, so its output is polled for, at most 500 times 10
    // ms, which is 5 seconds.
    for (int i = 0; i < 500 && !QFile::exists(dir + "/args"); ++i)
        QThread::msleep(10);
    // "--print" comes from the command itself, and %f became the path of the selected file.
    EXPECT_EQ(TestEnv::readFile(dir + "/args"), ("--print\n" + dir + "/a.txt\n").toUtf8());
    // A selection with a type it does not open gets no such entry.
    f.MultiObjects = QStringList{dir + "/a.txt", dir + "/b.png"};
    // An application has to open every selected type. The only one here handles text, so the PNG
    // file empties the list, as does a path that does not exist in the next line.
    EXPECT_TRUE(TShellVerbs::ApplicationVerbs(f.GetSelectedPaths().Strings()).isEmpty());
    EXPECT_TRUE(TShellVerbs::ApplicationVerbs({dir + "/a.txt", dir + "/gone.txt"}).isEmpty());
    f.MultiObjects.clear();
    EXPECT_FALSE(menu.InvokeContextMenuCommand("openwith:missing.desktop"));
}

// Chooses the entry of the menu about to open whose text or verb is given.
void chooseInNextMenu(const QString& wanted)
{
    // Showing a menu blocks in an event loop of its own, so the choice has to be queued
    // beforehand; the timer fires once that loop runs and the popup is active. The wanted text is
    // captured by value because this function has returned by then.
    QTimer::singleShot(0, [wanted] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        for (QAction* a : popup->actions())
            if (a->text() == wanted || TShellContextMenu::VerbOf(a) == wanted) {
                // Return triggers the active action, so the menu closes and reports the choice
                // just as it does for a user at the keyboard.
                popup->setActiveAction(a);
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(popup, &press);
                return;
            }
        // With no matching entry the menu has to be closed here, or the call that shows it would
        // never return and the test would hang.
        popup->close();
    });
}

TEST_F(ShellWidgetsTest, ShownMenusRunTheChosenVerbOrTheOwnItem)
{
    QMenu own;
    int shown = 0;
    int ownClicks = 0;
    // The own menu must still announce that it opens, since programs update their items in that
    // signal.
    QObject::connect(&own, &QMenu::aboutToShow, [&] { ++shown; });
    QAction* anchor = own.addAction("Own");
    QObject::connect(anchor, &QAction::triggered, [&] { ++ownClicks; });
    TFernwicket f;
    f.SetObjectName(dir + "/a.txt");
    TShellContextMenu menu(f);
    f.MultiObjects = QStringList{dir + "/a.txt", dir + "/folder"};
    chooseInNextMenu("copypath");
    // The result is the verb that was run. Choosing an own item gives an empty string instead, and
    // that item's triggered signal does the work.
    EXPECT_EQ(menu.ShowContextMenu(QPoint(10, 10), &own, anchor), "copypath");
    EXPECT_EQ(QApplication::clipboard()->text(), dir + "/a.txt\n" + dir + "/folder");
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(f.MultiObjects.isEmpty());
    chooseInNextMenu("Own");
    EXPECT_EQ(menu.ShowContextMenu(QPoint(10, 10), &own, anchor), QString());
    EXPECT_EQ(ownClicks, 1);
    chooseInNextMenu("refresh");
    EXPECT_EQ(menu.ShowBackgroundMenu(QPoint(10, 10), nullptr), "refresh");
    // The verbs were never added to the own menu itself, which still holds its single item after
    // being shown twice.
    EXPECT_EQ(own.actions().size(), 1);
}

TEST_F(ShellWidgetsTest, CheckBoxImagesFollowTheStates)
{
    TKovSelectionStateImageList images;
    ASSERT_EQ(images.Count(), 5);
    const QImage& none = images.Image(TKovSelectionState::ssUnused);
    // The image for ssUnused must be transparent in each pixel. ASSERT stops at the first failure
    // instead of reporting hundreds of them.
    for (int y = 0; y < none.height(); ++y)
        for (int x = 0; x < none.width(); ++x)
            ASSERT_EQ(qAlpha(none.pixel(x, y)), 0);
    // Comparing pairs catches two states that are drawn alike, without tying the test to the look
    // of a style.
    EXPECT_NE(images.Image(TKovSelectionState::ssChecked), images.Image(TKovSelectionState::ssUnChecked));
    EXPECT_NE(images.Image(TKovSelectionState::ssChecked), images.Image(TKovSelectionState::ssGrayed));
    EXPECT_NE(images.Image(TKovSelectionState::ssUnChecked), images.Image(TKovSelectionState::ssDisabled));
}

// The tEXt chunks of a PNG file, as any reader of the cache sees them.
QMap<QByteArray, QByteArray> pngTexts(const QString& file)
{
    QMap<QByteArray, QByteArray> texts;
    const QByteArray d = TestEnv::readFile(file);
    // After the 8 byte signature a PNG is a row of chunks: 4 bytes of length, 4 of type, the data
    // and 4 of checksum. A chunk thus takes 12 bytes more than its data: "Software", a zero byte
    // and "Qt" are 11 bytes, so the next chunk starts 23 bytes on. The condition ends the loop
    // when no complete empty chunk would fit.
    for (qsizetype i = 8; i + 12 <= d.size();) {
        const quint32 length = qFromBigEndian<quint32>(d.constData() + i);
        const QByteArray type = d.mid(i + 4, 4);
        if (type == "tEXt") {
            const QByteArray data = d.mid(i + 8, length);
            // The data is a keyword, a zero byte and the text.
            texts.insert(data.left(data.indexOf('\0')), data.mid(data.indexOf('\0') + 1));
        }
        i += 12 + length;
    }
    return texts;
}

// The upper left quarter is yellow and the rest dark cyan, so a single pixel tells which part of
// the picture a result shows. The temporary painter ends with its statement, before the image is
// returned.
QImage testPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QPainter(&image).fillRect(0, 0, w / 2, h / 2, Qt::yellow);
    return image;
}

TEST_F(ShellWidgetsTest, ImagesGetCacheEntriesOthersTheirIcon)
{
    // Both names need escaping in a URI: the space becomes "%20" and "%2" becomes "%252". The name
    // of a cache entry is a hash of the encoded URI, so a different escaping would lead to another
    // file.
    const QString png = dir + "/pic one.png";
    const QString jpeg = dir + "/pic%2.jpg";
    ASSERT_TRUE(testPicture(640, 480).save(png));
    ASSERT_TRUE(testPicture(300, 600).save(jpeg));
    for (const QString& file : {png, jpeg}) {
        SCOPED_TRACE(file.toStdString());
        const QImage thumb = TShellThumbnails::ThumbnailOnly(file, 128, 128);
        ASSERT_FALSE(thumb.isNull());
        EXPECT_LE(qMax(thumb.width(), thumb.height()), 128);
        // What other readers look for: normal/<md5 of the URI>.png, 0600,
        // with the URI and modification time of the source.
        const QByteArray uri = QUrl::fromLocalFile(file).toEncoded();
        const QString cached = TThumbnailCache::CacheFolder() + "/normal/" +
                               QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
        ASSERT_TRUE(QFile::exists(cached));
        EXPECT_EQ(QFile::permissions(cached) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        EXPECT_FALSE(QImage(cached).isNull());
        const auto texts = pngTexts(cached);
        EXPECT_EQ(texts.value("Thumb::URI"), uri);
        EXPECT_EQ(texts.value("Thumb::MTime"),
                  QByteArray::number(QFileInfo(file).lastModified().toSecsSinceEpoch()));
        EXPECT_TRUE(texts.value("Thumb::Mimetype").startsWith("image/"));
        // Touching the source renews the entry.
        struct utimbuf times {
            // This time lies well before the entry was written. The entry is only renewed if the
            // stored time is compared for equality; asking whether the source is newer than the
            // entry would miss the change.
            1000000000, 1000000000
        };
        ASSERT_EQ(::utime(QFile::encodeName(file).constData(), &times), 0);
        // Called for its effect on the cache; the image itself is not needed.
        TShellThumbnails::ThumbnailOnly(file, 128, 128);
        EXPECT_EQ(pngTexts(cached).value("Thumb::MTime"), "1000000000");
    }
    QLabel label;
    // 64 by 48 has the proportions of the 640 by 480 source, so the thumbnail fills the label
    // exactly.
    label.resize(64, 48);
    EXPECT_TRUE(TShellThumbnails::GetThumbnailImage(png, &label));
    EXPECT_EQ(label.pixmap().size(), QSize(64, 48));
    EXPECT_FALSE(TShellThumbnails::GetThumbnailImage(dir + "/a.txt", &label));
    // Files in the cache never get one.
    EXPECT_TRUE(TThumbnailCache::Thumbnail(TThumbnailCache::CacheFileFor(png, 128), 128).isNull());
    // Other files: their icon in a silver border on the background.
    EXPECT_TRUE(TShellThumbnails::ThumbnailOnly(dir + "/a.txt", 0, 0).isNull());
    const QImage icon = TShellThumbnails::GetThumbnailBitmap(dir + "/a.txt", 96, 96, true, Qt::white);
    ASSERT_EQ(icon.size(), QSize(96, 96));
    // The border runs one pixel inside the edge: (1, 1) is silver while (0, 0) still shows the
    // background.
    EXPECT_EQ(QColor(icon.pixel(1, 1)), QColor(192, 192, 192));
    EXPECT_EQ(QColor(icon.pixel(0, 0)), QColor(Qt::white));
}

// Keeps what the last call delivered. The counter is raised after image and index are stored, so a
// test that waits for it finds both in place.
class TViewer : public IThumbnailViewer {
public:
    void ThumbnailLoaded(const QImage& image, int index, qintptr) override
    {
        last = image;
        lastIndex = index;
        ++calls;
    }
    QImage last;
    int lastIndex = -1;
    int calls = 0;
};

TEST_F(ShellWidgetsTest, ThumbnailItemsReachTheViewerUnlessTerminated)
{
    // The work items get a plain pointer to the viewer, so it has to outlive them. The wait for an
    // idle pool at the end of the test sees to that.
    TViewer viewer;
    auto item = std::make_shared<TThumbnailWorkItem>(TKovItemIdList::CreateFromPath(dir + "/a.txt"), 64, 64,
                                                     &viewer, 7, 0, 99, true, QColor(Qt::white));
    GlobalThreadPool().AddWorkItem(item);
    ASSERT_TRUE(WaitUntil([&] { return viewer.calls == 1; }));
    EXPECT_EQ(viewer.lastIndex, 7);
    EXPECT_EQ(viewer.last.size(), QSize(64, 64));
    auto stopped = std::make_shared<TThumbnailWorkItem>(TKovItemIdList::CreateFromPath(dir + "/a.txt"), 64,
                                                        64, &viewer, 8, 0, 99, true, QColor(Qt::white));
    // Terminated before it is queued, so the result does not depend on how fast a worker picks it
    // up.
    stopped->Terminate();
    GlobalThreadPool().AddWorkItem(stopped);
    // A terminated item reports nothing that could be waited for, so the test waits until the pool
    // has no work left and then checks that the count is unchanged.
    ASSERT_TRUE(WaitUntil([] { return !GlobalThreadPool().WorkActive(); }));
    EXPECT_EQ(viewer.calls, 1);
}

TEST_F(ShellWidgetsTest, HelperReadsSettingsAndSetsIcons)
{
    EXPECT_FALSE(
        TShellControlHelper::GetRegistryValue("Software\\Nothing\\Here", HKEY_CURRENT_USER).isValid());
    // Zero and an empty string count as null here, not only an invalid value.
    EXPECT_FALSE(TShellControlHelper::VarNotNull(QVariant(0)));
    EXPECT_FALSE(TShellControlHelper::VarNotNull(QString()));
    EXPECT_TRUE(TShellControlHelper::VarNotNull(QString("x")));
    // The extension is accepted without its dot, as here, and with it, as for ".hmpic" below; the
    // setting is stored under the dotted form.
    const int index = TShellControlHelper::AssociateIconWithExtension("hmtest", "my-own-icon", -1);
    EXPECT_EQ(TKovSystemImageList::IconName(index), "my-own-icon");
    EXPECT_EQ(
        TShellControlHelper::GetRegistryValue("Software\\Classes\\.hmtest\\DefaultIcon\\", HKEY_CURRENT_USER),
        QVariant(QString("my-own-icon")));
    // A picture file as the icon is drawn from that file.
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir + "/icon.png"));
    const int fileIcon = TShellControlHelper::AssociateIconWithExtension(".hmpic", dir + "/icon.png", 0);
    EXPECT_EQ(QColor(TSystemIconPainter::Image(fileIcon, 32).pixel(16, 16)), QColor(Qt::red));
}

TEST_F(ShellWidgetsTest, SystemIconsCopyIntoOtherImageLists)
{
    // The list starts with one entry, so the returned index 1 shows that the icon was appended.
    QList<QIcon> list{QIcon()};
    const int folder = TKovSystemImageList::GetFolderIconNumber();
    EXPECT_EQ(TSystemIconPainter::CopySystemImageTo(list, QSize(24, 24), folder), 1);
    ASSERT_EQ(list.size(), 2);
    const QImage copied = list[1].pixmap(24, 24).toImage();
    EXPECT_EQ(copied.size(), QSize(24, 24));
    // Comparing QImages takes their format into account, so the expected image is converted first.
    // The alpha check below rules out that both are merely blank.
    EXPECT_EQ(copied, TSystemIconPainter::Image(folder, 24).convertToFormat(copied.format()));
    EXPECT_GT(qAlpha(copied.pixel(12, 12)), 0);
    // 1 << 20 is 1048576, far beyond the icons in the list: the call returns -1 and adds nothing.
    EXPECT_EQ(TSystemIconPainter::CopySystemImageTo(list, QSize(24, 24), 1 << 20), -1);
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(TSystemIconPainter::PixelSize(TKovImageListSize::si_jumbo), 256);

    // Small sizes: the source cut to the size on the background; large ones the source itself.
    const QImage source = testPicture(64, 64);
    const QImage cut = TSystemIconPainter::BitmapFromImage(source, 16, 16, Qt::white);
    EXPECT_EQ(cut.size(), QSize(16, 16));
    // The yellow quarter of the 64 by 64 picture measures 32 by 32, so a cut of 16 by 16 from the
    // upper left corner lies wholly within it.
    EXPECT_EQ(QColor(cut.pixel(0, 0)), QColor(Qt::yellow));
    EXPECT_EQ(TSystemIconPainter::BitmapFromImage(source, 256, 16, Qt::white), source);
}

TEST_F(ShellWidgetsTest, CompletionFromPathsOrAddressesAndDragImages)
{
    // This history entry is the only address to complete from. The file lies outside the test's
    // folder, which is why it is removed separately further down.
    TestEnv::writeFile(TRecentlyUsedUrls::HistoryFile(),
                       "<xbel version=\"1.0\"><bookmark href=\"https://example.org/page\" "
                       "added=\"2024-01-01T10:00:00Z\"/></xbel>");
    QLineEdit edit;
    ASSERT_TRUE(TShellControlHelper::EnableAutoComplete(&edit, true, true));
    auto* completer = qobject_cast<TShellAutoCompleter*>(edit.completer());
    ASSERT_NE(completer, nullptr);
    EXPECT_TRUE(completer->UsesFileSystemFor("/ho"));
    EXPECT_TRUE(completer->UsesFileSystemFor("~/x"));
    EXPECT_FALSE(completer->UsesFileSystemFor("https://ex"));
    // Setting text from code does not emit textEdited, so the signal is sent by hand; the
    // completer picks its source, files or addresses, from it. The capitals show that addresses
    // match regardless of case.
    emit edit.textEdited("HTTPS://EX");
    completer->setCompletionPrefix("HTTPS://EX");
    EXPECT_EQ(completer->currentCompletion(), "https://example.org/page");
    emit edit.textEdited("/");
    EXPECT_NE(qobject_cast<QFileSystemModel*>(completer->model()), nullptr);
    // Switching back and forth keeps both sources.
    emit edit.textEdited("h");
    EXPECT_EQ(completer->model()->rowCount(), 1);
    ASSERT_TRUE(TShellControlHelper::EnableAutoComplete(&edit, false, true));
    // The completer is fetched again, as the call before may have replaced it.
    EXPECT_FALSE(qobject_cast<TShellAutoCompleter*>(edit.completer())->UsesFileSystemFor("/"));
    ASSERT_TRUE(TShellControlHelper::EnableAutoComplete(&edit, false, false));
    EXPECT_EQ(edit.completer(), nullptr);
    QFile::remove(TRecentlyUsedUrls::HistoryFile());

    EXPECT_EQ(TShellControlHelper::CreateDragHelper(nullptr, &edit), nullptr);
    // Qt's QDrag takes ownership of its data, so nothing here deletes it.
    QMimeData* data = TShellVerbs::CreateClipboardData({dir + "/a.txt", dir + "/folder"}, false);
    std::unique_ptr<QDrag> drag(TShellControlHelper::CreateDragHelper(data, &edit));
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->mimeData(), data);
    const QImage image = drag->pixmap().toImage();
    const int size = TSystemIconPainter::PixelSize(TKovImageListSize::si_extralarge);
    // The picture is a quarter larger than the icon in both directions. For an icon size of 48
    // that makes 60 by 60, and the pixel checked below is (39, 12); it has to hit the fill of the
    // badge and not its number.
    ASSERT_EQ(image.size(), QSize(size + size / 4, size + size / 4));
    // The number of items in a badge at the top right.
    EXPECT_EQ(QColor(image.pixel(image.width() - size / 4 - 9, size / 4)),
              QApplication::palette().color(QPalette::Highlight));
}

// A verb menu merged behind an own anchor item, and the five check-box images.
TEST(Screenshot, ContextMenuAndCheckBoxes)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("shot"));
    TestEnv::writeFile(dir + "/report.txt", "x");
    const TextApplication application(dir);
    QMenu own;
    own.addAction("Show in tree");
    QAction* anchor = own.addAction("Scan this folder");
    own.addSeparator();
    own.addAction("Own item after the verbs");
    TFernwicket f;
    f.SetObjectName(dir + "/report.txt");
    TShellContextMenu menu(f);
    std::unique_ptr<QMenu> built(menu.BuildMenu(&own, anchor));
    // The menu is never shown, so its style and size have to be settled by hand before it is
    // grabbed.
    built->ensurePolished();
    built->adjustSize();
    const QImage menuImage = built->grab().toImage();
    ASSERT_FALSE(menuImage.isNull());

    TKovSelectionStateImageList boxes(nullptr, 16);
    const int scale = 3;
    // The 40 are margins: 10 at the left, 20 between menu and boxes, 10 at the right. Five boxes
    // of 48 and four gaps of 8 add 272, so the picture is 312 wider than the menu.
    QImage shot(menuImage.width() + 40 + 5 * 16 * scale + 4 * 8, qMax(menuImage.height(), 16 * scale) + 20,
                QImage::Format_ARGB32);
    shot.fill(QApplication::palette().color(QPalette::Window));
    QPainter painter(&shot);
    painter.drawImage(10, 10, menuImage);
    int x = menuImage.width() + 30;
    for (int i = 0; i < boxes.Count(); ++i, x += 16 * scale + 8)
        painter.drawImage(QRect(x, 10, 16 * scale, 16 * scale), boxes.Image(i));
    // The painter has to be finished with the image before it is saved.
    painter.end();
    EXPECT_TRUE(shot.save(screenshotPath("shell-context-menu-and-check-boxes")));
    QDir(dir).removeRecursively();
}

} // namespace
