/*
 * Exercises a read-only file mapping that shows one window of the file at a time. The tests move
 * and resize that window, run it off the end, shorten the file underneath it, and check what is
 * left behind once the mapping is destroyed. Reading a whole file follows one pattern: use the
 * bytes at WindowPointer, move on by ActualWindowSize, and stop when IsEOF is true.
 */
#include "MemoryMappedFile.h"

#include "Exceptions.h"
#include "Streams.h"

#include "TestEnv.h"

#include <QDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class MemoryMappedFileTest : public ::testing::Test {
protected:
    void SetUp() override { dir = TestEnv::makeTempDir("mmfile"); }
    void TearDown() override { QDir(dir).removeRecursively(); }
    // The default name gives the same path on each call within a test, so a test that needs two
    // files at once has to pass names.
    QString file(const QByteArray& bytes, const char* name = "f")
    {
        return TestEnv::writeFile(dir + "/" + name, bytes);
    }
    QString dir;
};

constexpr quint32 k32MiB = 32u * 1024 * 1024;

TEST_F(MemoryMappedFileTest, OneViewThenEnd)
{
    QByteArray bytes(100, 'a');
    // The window may be larger than the file; the view is then cut to the 100 bytes that exist.
    TReadOnlyMemoryMappedFile m(file(bytes), false, k32MiB, false);
    EXPECT_FALSE(m.IsEOF());
    ASSERT_EQ(m.ActualWindowSize(), 100u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(m.WindowPointer()), 100), bytes);
    m.SetWindowPosition(100);
    EXPECT_TRUE(m.IsEOF());
    EXPECT_EQ(m.ActualWindowSize(), 0u);
    m.SetWindowPosition(100); // the same position again does nothing
    EXPECT_TRUE(m.IsEOF());
    // A position beyond the end is pulled back to the file size, here from 5000 to 100.
    m.SetWindowPosition(5000);
    EXPECT_EQ(m.WindowPosition(), 100);
}

TEST_F(MemoryMappedFileTest, SlidingWindowCoversTheFileOnce)
{
    // This short-lived mapping is only asked for the granularity, because window positions must be
    // multiples of it.
    const quint32 page = TReadOnlyMemoryMappedFile(file("x"), false, 1, false).AllocationGranularity();
    QByteArray bytes;
    // Three full windows and 17 bytes more, so the loop below also meets a short last view.
    for (int i = 0; i < int(page) * 3 + 17; ++i)
        bytes.append(char(i * 7));
    TReadOnlyMemoryMappedFile m(file(bytes), false, page, false);
    QByteArray seen;
    while (!m.IsEOF()) {
        seen.append(reinterpret_cast<const char*>(m.WindowPointer()), m.ActualWindowSize());
        // Stepping by the actual size, not the requested one, lands exactly on the file size after
        // the short view and so ends the loop.
        m.SetWindowPosition(m.WindowPosition() + m.ActualWindowSize());
    }
    EXPECT_EQ(seen, bytes);
    // An unaligned position is aligned down, or refused when told so.
    m.SetWindowPosition(page + 5);
    EXPECT_EQ(m.WindowPosition(), qint64(page));
    m.SetAutoAlignOffset(false);
    try {
        m.SetWindowPosition(1);
        FAIL();
    } catch (const EInvalidArgumentValue& e) {
        EXPECT_TRUE(e.Message().contains("fOffset")) << e.Message().toStdString();
    }
    EXPECT_EQ(m.WindowPointer()[0], uchar(bytes[page])); // the previous view stays
}

TEST_F(MemoryMappedFileTest, PreambleWindowSizeAndEmptyFile)
{
    // Three preamble bytes and four of text: even with the last argument true the view starts at 0
    // and counts all 7.
    TReadOnlyMemoryMappedFile bom(file("\xEF\xBB\xBFtext"), false, k32MiB, true);
    EXPECT_EQ(bom.WindowPosition(), 0);
    EXPECT_EQ(bom.ActualWindowSize(), 7u);

    TReadOnlyMemoryMappedFile m(file("0123456789"), false, 4, false);
    m.SetWindowSize(10);
    EXPECT_EQ(m.ActualWindowSize(), 10u);
    // The size may grow from 4 up to the 10 bytes of the file. One more is refused, and the old
    // view stays in use.
    EXPECT_THROW(m.SetWindowSize(11), EInvalidArgumentValue);
    EXPECT_EQ(m.ActualWindowSize(), 10u);

    TReadOnlyMemoryMappedFile empty(file(""), false, k32MiB, false);
    EXPECT_TRUE(empty.IsEOF());
    EXPECT_EQ(empty.ActualWindowSize(), 0u);
    EXPECT_THROW(TReadOnlyMemoryMappedFile(dir + "/missing", false, k32MiB, false), EOSError);
}

TEST_F(MemoryMappedFileTest, ShortenedFileEndsTheReadInsteadOfTheProcess)
{
    const QString name = file(QByteArray(8192 * 4, 'q'));
    TReadOnlyMemoryMappedFile m(name, false, 8192, false);
    // The file shrinks while it is mapped. Touching a mapped page that lies wholly beyond the new
    // end would raise SIGBUS, so each move has to look at the current size: 100 bytes remain at
    // 8192, none at 16384.
    ASSERT_EQ(::truncate(QFile::encodeName(name).constData(), 8192 + 100), 0);
    m.SetWindowPosition(8192);
    EXPECT_EQ(m.ActualWindowSize(), 100u);
    m.SetWindowPosition(8192 * 2);
    EXPECT_TRUE(m.IsEOF());
}

TEST_F(MemoryMappedFileTest, CallersStreamAndHandleStayOpen)
{
    const QString name = file("abc");
    auto* stream = new TKovFileStream(name, TFileMode::fmOpenRead);
    {
        TReadOnlyMemoryMappedFile m(stream, k32MiB, 0, false);
        EXPECT_EQ(m.ActualWindowSize(), 3u);
    }
    QByteArray all;
    // The mapping is already destroyed here, so this read shows that the stream still works and
    // still stands at its start.
    EXPECT_EQ(stream->ReadAnsiString(all, false), 3);
    delete stream;

    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY);
    {
        TReadOnlyMemoryMappedFile m(fd, true, k32MiB, false);
    }
    char c;
    // pread succeeds only on an open descriptor, which proves the mapping did not close it.
    EXPECT_EQ(::pread(fd, &c, 1, 0), 1);
    ::close(fd);
}

TEST_F(MemoryMappedFileTest, KeepsLastAccessTime)
{
    const QString name = file(QByteArray(5000, 'k'));
    const QByteArray sys = QFile::encodeName(name);
    // UTIME_OMIT leaves the modification time as it is; only the access time is set back.
    const timespec old[2] = {{1000000, 0}, {UTIME_OMIT, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, sys.constData(), old, 0), 0);
    {
        TReadOnlyMemoryMappedFile m(name, true, k32MiB, false);
        EXPECT_EQ(m.ActualWindowSize(), 5000u);
    }
    struct stat st {};
    ::stat(sys.constData(), &st);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000);
}

} // namespace
