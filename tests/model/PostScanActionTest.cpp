// The post-scan action model: the destination rule and the XML round trip.
#include "PostScanAction.h"

#include <gtest/gtest.h>

TEST(PostScanActionModel, DestinationGetsDelimiterAndLogPath)
{
    TFileMoveAction a;
    EXPECT_EQ(a.CreateStubFiles(), TStubFileType::sfNone);
    EXPECT_FALSE(a.HoldFilePermissions());
    a.SetDestination("/archive");
    EXPECT_EQ(a.Destination(), "/archive/");
    // No log path was set on this action, so SetDestination derives one from the completed folder:
    // "/archive" becomes "/archive/", then "/archive/Log.txt".
    EXPECT_EQ(a.LogFilePath(), "/archive/Log.txt");
    TFileMoveAction b;
    b.SetLogFilePath("/var/log/move.txt");
    // An explicit log path set earlier must survive this call. The destination already ends in its
    // delimiter, so no second one is added.
    b.SetDestination("/archive/");
    EXPECT_EQ(b.Destination(), "/archive/");
    EXPECT_EQ(b.LogFilePath(), "/var/log/move.txt");
}

TEST(PostScanActionModel, TwoActionsSurviveTheirXMLInOrder)
{
    TActionCollectionHM actions;
    auto* first = qobject_cast<TFileMoveAction*>(actions.Add(&TFileMoveAction::staticMetaObject));
    auto* second = qobject_cast<TFileMoveAction*>(actions.Add(&TFileMoveAction::staticMetaObject));
    ASSERT_TRUE(first && second);
    first->SetDestination("/a");
    // Each action gets a different non-default property, so a mix-up of the two items while
    // reading would show.
    first->SetCreateStubFiles(TStubFileType::sfShellShortCut);
    second->SetDestination("/b");
    second->SetHoldFilePermissions(true);
    const QString xml = actions.ToXMLString();
    EXPECT_TRUE(xml.contains("CollectionItem1")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("sfShellShortCut")) << xml.toStdString();

    // The writing collection was given no root, so the 7 expected from the item below has to come
    // from this constructor.
    TActionCollectionHM read(7, "T_7_", 4096);
    ASSERT_TRUE(read.FromXMLString(xml));
    ASSERT_EQ(read.Count(), 2) << xml.toStdString();
    auto* r1 = qobject_cast<TFileMoveAction*>(read.GetItem(0));
    auto* r2 = qobject_cast<TFileMoveAction*>(read.GetItem(1));
    ASSERT_TRUE(r1 && r2);
    EXPECT_EQ(r1->Destination(), "/a/");
    EXPECT_EQ(r1->CreateStubFiles(), TStubFileType::sfShellShortCut);
    EXPECT_EQ(r2->Destination(), "/b/");
    EXPECT_TRUE(r2->HoldFilePermissions());
    EXPECT_EQ(r2->RootID(), 7);

    QList<QString> ran;
    // The runner replaces the real file move and only notes destinations, which makes the
    // execution order visible without touching a disk.
    read.SetRunner([&](TBasicActionHM& a) { ran << qobject_cast<TFileMoveAction*>(&a)->Destination(); });
    read.Execute(nullptr);
    EXPECT_EQ(ran, (QList<QString>{"/a/", "/b/"}));
}
