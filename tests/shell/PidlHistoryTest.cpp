/*
 * Walks a single history of visited folders through adding, moving and branching, with each step
 * building on the position left by the one before.
 */
#include "PidlHistory.h"
#include "TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(PidlHistoryTest, BranchesAndMoves)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("hist"));
    for (const char* n : {"A", "B", "C", "D"})
        QDir().mkpath(dir + "/" + n);
    // Each call makes a new list, so the repeated "C" below can be recognised only by its value,
    // not by its pointer.
    auto at = [&](const char* n) { return TKovItemIdList::CreateFromPath(dir + "/" + n); };
    TPidlHistory history;
    EXPECT_EQ(history.Position(), -1);
    EXPECT_EQ(history.CurrentItemIDList(), nullptr);
    EXPECT_FALSE(history.IsMovePossible(-1));
    history.Add(at("A"));
    EXPECT_FALSE(history.IsMovePossible(-1));
    history.Add(at("B"));
    history.Add(at("C"));
    history.Add(at("C"));
    EXPECT_EQ(history.Count(), 3);
    EXPECT_FALSE(history.IsMovePossible(1));
    history.MoveBack(2);
    EXPECT_EQ(history.Position(), 0);
    // Already at the first entry, so the move has no effect.
    history.MoveBack(1);
    EXPECT_EQ(history.Position(), 0);
    history.MoveForward(1);
    // The position is 1, at B. Adding D there drops C, which leaves A, B, D.
    history.Add(at("D"));
    EXPECT_EQ(history.Count(), 3);
    EXPECT_EQ(history.GetPaths(2), dir + "/D");
    history.SetPosition(7);
    // A position outside the entries is accepted and simply has no current item.
    EXPECT_EQ(history.CurrentItemIDList(), nullptr);
    QDir(dir).removeRecursively();
}

} // namespace
