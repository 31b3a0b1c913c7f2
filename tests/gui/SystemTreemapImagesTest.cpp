// The treemap's pictures are the system image list's icons at one height;
// an index without an icon gives none.
#include "SystemImageList.h"
#include "SystemTreemapImages.h"

#include <gtest/gtest.h>

TEST(SystemTreemapImages, IconsOfTheSystemImageListAtOneHeight)
{
    const TSystemTreemapImages images(16);
    EXPECT_EQ(images.Height(), 16);
    const QPixmap folder = images.Pixmap(TKovSystemImageList::GetFolderIconNumber());
    ASSERT_FALSE(folder.isNull());
    EXPECT_EQ(folder.height(), 16);
    EXPECT_TRUE(images.Pixmap(-1).isNull());
    EXPECT_TRUE(images.Pixmap(999999).isNull());
}
