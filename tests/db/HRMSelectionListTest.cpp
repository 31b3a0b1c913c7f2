#include "HRMSelectionList.h"

#include "TestEnv.h"

#include <QDir>

#include <gtest/gtest.h>

// Entries of elements that exist only in the database are masks all the
// same, in the style of their path; existing ones keep the shell's form.
TEST(HRMSelectionList, PathsKnownOnlyToTheDatabaseBecomeMasks)
{
    const QString dir = TestEnv::makeTempDir("hrm-selection");
    QDir().mkpath(dir + "/folder.d");
    TestEnv::writeFile(dir + "/file", "x");
    const struct {
        QString Path;
        bool Result;
        QString Mask;
    } cases[] = {
        // On disk: as the shell's list makes them.
        {dir + "/folder.d", true, dir + "/folder.d/*"},
        {dir + "/file", true, dir + "/file"},
        // Only in the database.
        {dir + "/gone/", true, dir + "/gone/*"},
        {dir + "/gone", true, dir + "/gone/*"},
        {dir + "/gone/*", true, dir + "/gone/*"},
        {dir + "/gone.txt", true, dir + "/gone.txt"},
        {"C:\\Data\\", true, "C:\\Data\\*"},
        {"C:\\Data\\Old", true, "C:\\Data\\Old\\*"},
        {"C:\\Data\\a.doc", true, "C:\\Data\\a.doc"},
        {"\\\\server\\share\\dir.v2\\x", true, "\\\\server\\share\\dir.v2\\x\\*"},
        // Nothing to name.
        {"", false, ""},
        {"..", false, ".."},
    };
    THRMSelectionList list;
    for (const auto& c : cases) {
        QString path = c.Path;
        EXPECT_EQ(list.MakeSearchMask(path), c.Result) << c.Path.toStdString();
        EXPECT_EQ(path, c.Mask) << c.Path.toStdString();
    }
    QDir(dir).removeRecursively();
}
