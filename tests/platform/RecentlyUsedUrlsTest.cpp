/*
 * Checks that the desktop's history and bookmark files are read into plain lists of URLs. The test
 * writes both files itself at the paths the class names, and removes them before and after, so it
 * starts from missing files, which must give empty lists.
 */
#include "RecentlyUsedUrls.h"
#include "TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(RecentlyUsedUrlsTest, HistoryNewestFirstAndBookmarksInOrder)
{
    QFile::remove(TRecentlyUsedUrls::HistoryFile());
    QFile::remove(TRecentlyUsedUrls::BookmarksFile());
    EXPECT_TRUE(TRecentlyUsedUrls::History().isEmpty());
    EXPECT_TRUE(TRecentlyUsedUrls::Bookmarks().isEmpty());
    // The latest of an entry's dates decides: example.org was added first but visited in March
    // 2024, so it leads. The last element is cut off and must not cost the ones before it.
    TestEnv::writeFile(TRecentlyUsedUrls::HistoryFile(),
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n"
                       "<bookmark href=\"file:///old%20one.txt\" added=\"2024-01-01T10:00:00Z\" "
                       "modified=\"2024-01-01T10:00:00Z\"/>\n"
                       "<bookmark href=\"https://example.org/\" added=\"2023-01-01T10:00:00Z\" "
                       "visited=\"2024-03-01T10:00:00.5Z\"/>\n"
                       "<bookmark href=\"file:///mid.txt\" added=\"2024-02-01T10:00:00Z\"/>\n"
                       "<bookmark href=\"file:///cut");
    EXPECT_EQ(TRecentlyUsedUrls::History(),
              QStringList({"https://example.org/", "file:///mid.txt", "file:///old%20one.txt"}));
    // The label after the space is dropped, as are the empty line and the one without a scheme,
    // and the repeated folder is listed once.
    TestEnv::writeFile(
        TRecentlyUsedUrls::BookmarksFile(),
        "file:///home/u/My%20Music Music\nsftp://server/x\n\nnot-a-uri\nfile:///home/u/My%20Music\n");
    EXPECT_EQ(TRecentlyUsedUrls::Bookmarks(), QStringList({"file:///home/u/My%20Music", "sftp://server/x"}));
    QFile::remove(TRecentlyUsedUrls::HistoryFile());
    QFile::remove(TRecentlyUsedUrls::BookmarksFile());
}

} // namespace
