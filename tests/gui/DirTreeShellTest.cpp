// The tree's shell verbs on paths: copy and cut put the paths on the
// clipboard as the desktop reads them; nothing runs without paths.
#include "DirTreeShell.h"
#include "TestEnv.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

TEST(DirTreeShell, CopyAndCutPutThePathsOnTheClipboard)
{
    const QString folder = TestEnv::makeTempDir("treeshell");
    QDir().mkpath(folder + "/sub");
    QFile file(folder + "/one.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const QString verb : {"copy", "cut"}) {
        QGuiApplication::clipboard()->clear();
        ASSERT_TRUE(TDirTreeShell::InvokeVerb({folder + "/one.txt", folder + "/sub"}, verb, false, nullptr))
            << verb.toStdString();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_TRUE(data);
        EXPECT_EQ(data->urls(), QList<QUrl>({QUrl::fromLocalFile(folder + "/one.txt"),
                                             QUrl::fromLocalFile(folder + "/sub")}))
            << verb.toStdString();
    }
    EXPECT_FALSE(TDirTreeShell::InvokeVerb({}, "copy", false, nullptr));
    EXPECT_FALSE(TDirTreeShell::ShowContextMenu({}, QPoint(), nullptr));
}
