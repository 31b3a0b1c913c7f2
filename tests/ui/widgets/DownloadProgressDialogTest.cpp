#include "DownloadProgressDialog.h"

#include "UrlDownload.h"

#include <QApplication>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

// A download blocks the main thread and only asks its display whether it was
// cancelled: the asking lets the user's queued click through. The hourglass
// shows from Show to Close.
TEST(DownloadProgressDialog, SeesACancelWhileTheDownloadBlocks)
{
    TDownloadProgressDialog dialog({"Harrowmere Download Progress", "Left Kb:", "Downloaded Kb:", 500});
    dialog.Show();
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ASSERT_TRUE(dialog.CancelButton());
    QTimer::singleShot(0, dialog.CancelButton(), &QPushButton::click);
    QThread::msleep(50);
    EXPECT_TRUE(dialog.IsCancelled());
    dialog.Close();
    EXPECT_FALSE(QApplication::overrideCursor());
}
