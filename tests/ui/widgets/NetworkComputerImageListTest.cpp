/*
 * Checks that the shared image list is a single object and that its three images match the icon
 * theme's files, pixel by pixel and in enum order.
 */
#include "NetworkComputerImageList.h"

#include <QImage>

#include <gtest/gtest.h>

// One list for every computer enumerator, with the icon theme's computer
// images in the order of TNetworkComputerImages.
TEST(NetworkComputerImageList, OneSharedListWithTheThreeComputerImagesInOrder)
{
    TNetworkComputerImageList& list = TNetworkComputerImageList::Instance();
    // Compares addresses, so an equal copy would not pass.
    EXPECT_EQ(&TNetworkComputerImageList::Instance(), &list);
    ASSERT_EQ(list.Images().size(), 3);
    const struct {
        TNetworkComputerImages Index;
        const char* ThemeFile;
    } cases[] = {
        {imgCustomServer, "places/network-workgroup.png"},
        {imgComputer, "devices/computer.png"},
        {imgServer, "places/network-server.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ThemeFile);
        const QImage expected =
            QImage(QStringLiteral("/usr/share/icons/Adwaita/16x16/") + QLatin1String(c.ThemeFile))
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // A missing theme file gives a null image, and comparing with that would tell nothing
        // about the list. Both sides are converted to the same format because images in different
        // formats can compare unequal.
        ASSERT_FALSE(expected.isNull());
        const QImage shown = list.Images().at(c.Index).pixmap(16, 16).toImage().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(shown, expected);
    }
}
