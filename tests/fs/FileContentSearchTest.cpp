/*
 * Checks that a text search in files answers the byte offset of a hit, or -1, in the modes
 * omStream and omMMFile alike. One test rewrites the same small file with different encodings and
 * byte order marks; the other plants a pattern across the 32 MiB border of a sparse file. Offsets
 * count from the start of the file, so a mark is part of them.
 */
#include "FileContentSearch.h"
#include "Exceptions.h"
#include "SysErrors.h"
#include "TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray utf16le(const QString& s)
{
    // size() counts 16-bit units, so the byte length is twice that.
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

} // namespace

TEST(TFileContentSearch, SearchFindsTextsInEveryEncoding)
{
    const QString dir = TestEnv::makeTempDir("search");
    const QString pattern = QString::fromUtf8("Größe");
    const struct {
        const char* what;
        QByteArray contents;
        // For the UTF-8 mark the answer is 5: three bytes of mark plus "xx".
        qint64 expected;
    } cases[] = {
        {"8-bit, no mark", "0123" + pattern.toUtf8() + "tail", 4},
        {"UTF-16 without mark (second pass)", "ab" + utf16le(pattern), 2},
        {"UTF-8 mark", "\xEF\xBB\xBFxx" + pattern.toUtf8(), 5},
        {"UTF-16LE mark", "\xFF\xFE" + utf16le("x" + pattern), 4},
        {"absent", "nothing to see here", -1},
        {"shorter than a mark", "ab", -1},
        {"empty file", "", -1},
    };
    for (const auto& c : cases) {
        const QString file = TestEnv::writeFile(dir + "/f.txt", c.contents);
        EXPECT_EQ(TFileContentSearch::Search(pattern, file, TFileContentSearch::omStream), c.expected)
            << c.what;
        EXPECT_EQ(TFileContentSearch::Search(pattern, file, TFileContentSearch::omMMFile), c.expected)
            << c.what;
        // An empty pattern is found at 0, even in the empty file.
        EXPECT_EQ(TFileContentSearch::Search("", file), 0) << c.what;
    }
    EXPECT_THROW(TFileContentSearch::Search("x", dir + "/missing.txt"), EOSError);
}

TEST(TFileContentSearch, SearchFindsAPatternAcrossTheBlockBorder)
{
    // A sparse file of 40 MiB with the pattern over the 32 MiB mark.
    const QString file = TestEnv::makeTempDir("search-border") + "/big.bin";
    const qint64 border = 32 * 1024 * 1024;
    const QByteArray pattern = "BORDERPATTERN";
    const int fd = ::open(QFile::encodeName(file).constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 40 * 1024 * 1024), 0);
    // Five bytes, BORDE, lie before the border and eight after it, so a search looking at single
    // blocks would miss the hit.
    ASSERT_EQ(::pwrite(fd, pattern.constData(), pattern.size(), border - 5), pattern.size());
    ::close(fd);
    EXPECT_EQ(TFileContentSearch::Search("BORDERPATTERN", file, TFileContentSearch::omStream), border - 5);
    EXPECT_EQ(TFileContentSearch::Search("BORDERPATTERN", file, TFileContentSearch::omMMFile), border - 5);
}
