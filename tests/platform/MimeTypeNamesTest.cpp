#include "MimeTypeNames.h"

#include <QMimeDatabase>

#include <gtest/gtest.h>

// Names whose extension the system's database gives to several types take
// the text type; plain names keep their one type.
TEST(MimeTypeNames, AmbiguousExtensionsTakeTheTextType)
{
    const QMimeDatabase database;
    if (database.mimeTypesForFileName(QStringLiteral("module.pm")).size() < 2)
        GTEST_SKIP() << "this system's MIME database gives \".pm\" one type";
    EXPECT_EQ(MimeTypeOfFileName(QStringLiteral("module.pm")).name(), QStringLiteral("application/x-perl"));
    EXPECT_EQ(FileTypeDescriptionOfName(QStringLiteral("module.pm")),
              database.mimeTypeForName(QStringLiteral("application/x-perl")).comment());
}

TEST(MimeTypeNames, SingleTypesAndUnknownNames)
{
    EXPECT_EQ(MimeTypeOfFileName(QStringLiteral("picture.png")).name(), QStringLiteral("image/png"));
    EXPECT_FALSE(FileTypeDescriptionOfName(QStringLiteral("picture.png")).isEmpty());
    EXPECT_TRUE(FileTypeDescriptionOfName(QStringLiteral("file.no-such-extension-here")).isEmpty());
}
