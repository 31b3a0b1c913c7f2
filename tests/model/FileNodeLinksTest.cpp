// File nodes below paths. (The launcher a moved file leaves is tested in
// the file-system and post-scan action tests.)
#include "FileDataHM.h"
#include "FolderDataHM.h"

#include <gtest/gtest.h>

TEST(FileNodeLinks, PathIsSubPathOfComparesWholeSegments)
{
    TFolderDataHM folder;
    folder.SetName("/data/ab/x");
    TFileDataHM file;
    file.SetParentFolder(&folder);
    file.SetName("f.txt");
    const struct {
        const char* super;
        bool below;
    } cases[] = {{"/data/ab/x", true}, {"/data/ab", true},  {"/data/ab/", true},     {"/", true},
                 {"/data/a", false},   {"/data/AB", false}, {"/data/ab/x/y", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(file.PathIsSubPathOf(c.super), c.below) << c.super;
}
