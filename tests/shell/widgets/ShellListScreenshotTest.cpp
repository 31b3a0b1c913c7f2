/*
 * Renders a shell list over a made-up folder in the details, icon and list styles and stores each
 * picture as a PNG. Each test builds the folder, shows the list, lets the icon work settle, grabs
 * the widget and removes the folder. The list lives in an inner block so that it is destroyed
 * before its folder goes. What is checked is that a picture could be saved, not what it shows.
 */
#include "PoolTestSupport.h"
#include "ShellList.h"
#include "ShellListModel.h"
#include "TestEnv.h"
#include "WorkerThreadPool.h"

#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <gtest/gtest.h>

namespace shelllistshots {

QString shotPath(const QString& name)
{
    const QString folder = QStringLiteral(HM_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    return folder + u'/' + name + qEnvironmentVariable("HM_SCREENSHOT_SUFFIX") + QStringLiteral(".png");
}

// A folder as a person would have one: folders, documents, pictures, a
// hidden file, names that sort by number.
QString makeSampleFolder()
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("shelllistshot"));
    for (const char* folder : {"Documents", "Music", "Projects"})
        QDir().mkpath(dir + "/" + folder);
    TestEnv::writeFile(dir + "/report 2.txt", QByteArray(1200, 'x'));
    TestEnv::writeFile(dir + "/report 10.txt", QByteArray(52000, 'x'));
    TestEnv::writeFile(dir + "/budget.ods", QByteArray(8000, 'x'));
    TestEnv::writeFile(dir + "/notes.md", "# notes");
    TestEnv::writeFile(dir + "/script.sh", "#!/bin/sh\n");
    TestEnv::writeFile(dir + "/.hidden", "x");
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    picture.save(dir + "/holiday.png");
    return dir;
}

// Asking the model for every decoration stands in for painting and gets the icon work going early.
// Once the pool is idle, the event rounds deliver results still queued for the list, so that the
// grab shows them.
void settle(TKovShellList& list)
{
    for (int i = 0; i < list.ItemCount(); ++i)
        list.Model()->data(list.ModelIndex(list.Items(i)), Qt::DecorationRole);
    WaitUntil([] { return !GlobalThreadPool().WorkActive(); });
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

TEST(Screenshot, ShellListDetailsView)
{
    const QString dir = makeSampleFolder();
    {
        TKovShellList list;
        list.SetShowErrorMessages(false);
        list.SetShowParentFolder(true);
        list.resize(760, 320);
        list.SetPath(dir);
        list.show();
        // Index 4 is the first file: the parent entry takes 0 and the three folders take 1 to 3.
        list.SetSelected(list.Items(4));
        settle(list);
        EXPECT_TRUE(list.grab().save(shotPath("shell-list-details")));
    }
    QDir(dir).removeRecursively();
}

TEST(Screenshot, ShellListIconView)
{
    const QString dir = makeSampleFolder();
    {
        TKovShellList list;
        list.SetShowErrorMessages(false);
        list.resize(560, 300);
        list.SetPath(dir);
        list.SetViewStyle(TViewStyle::vsIcon);
        list.show();
        settle(list);
        EXPECT_TRUE(list.grab().save(shotPath("shell-list-icons")));
        list.SetViewStyle(TViewStyle::vsList);
        settle(list);
        EXPECT_TRUE(list.grab().save(shotPath("shell-list-list")));
    }
    QDir(dir).removeRecursively();
}

} // namespace shelllistshots
