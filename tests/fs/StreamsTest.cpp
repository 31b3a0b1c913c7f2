/*
 * Checks the file streams: creating and opening files, writing lines with the UTF-8 mark, reading
 * lines in several encodings, comparing contents and counting logged operations. Each test works
 * in a temporary folder that the fixture makes before it and removes after it. What was written is
 * compared as raw bytes, read past the stream class, so that marks and line breaks are seen as
 * they are on disk.
 */
#include "Streams.h"

#include "Exceptions.h"

#include "TestEnv.h"

#include <QDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

class StreamsTest : public ::testing::Test {
protected:
    void SetUp() override { dir = TestEnv::makeTempDir("streams"); }
    void TearDown() override { QDir(dir).removeRecursively(); }
    // Only builds the name; the file or its parent folders need not exist.
    QString path(const char* name) const { return dir + "/" + name; }
    QString dir;
};

TEST_F(StreamsTest, WideLinesWriteTheMarkOnce)
{
    {
        // The two parent folders do not exist yet and have to be made by opening the file for
        // writing.
        TKovFileStream s(path("sub/deeper/a.txt"), TFileMode::fmOpenWrite);
        // The result counts the text and its line break but not the mark: one byte for h, two for
        // é and two for the break make 5.
        EXPECT_EQ(s.WriteWideStringLine(QStringLiteral("hé"), true), 5);
        EXPECT_EQ(s.WriteWideStringLine(QStringLiteral("x"), true), 3);
    }
    EXPECT_EQ(TestEnv::readFile(path("sub/deeper/a.txt")), QByteArray("\xEF\xBB\xBFh\xC3\xA9\r\nx\r\n"));
    {
        TKovFileStream s(path("b.txt"), TFileMode::fmCreate);
        s.WriteWideStringLine(QString(), false);
    }
    // The line break is written with the mark option on.
    EXPECT_EQ(TestEnv::readFile(path("b.txt")), QByteArray("\xEF\xBB\xBF\r\n"));
    {
        // This overload continues an existing file: the new line lands behind the old content and
        // no second mark is written.
        TKovFileStream s(path("b.txt"), true);
        s.WriteAnsiStringLine("z");
    }
    EXPECT_EQ(TestEnv::readFile(path("b.txt")), QByteArray("\xEF\xBB\xBF\r\nz\r\n"));
}

TEST_F(StreamsTest, ReadingLines)
{
    const struct {
        QByteArray bytes;
        // The expected result of each ReadLine call: the length without the line break, 0 for an
        // empty line and -1 at the end, where the text is emptied too. A carriage return without a
        // line feed is part of the text, so "end\r" has length 4. The mark at the start is not
        // counted.
        QList<int> counts;
        QStringList texts;
    } cases[] = {
        {QByteArray("a\rb\n"), {3, -1}, {"a\rb", ""}},
        {QByteArray(), {-1}, {""}},
        {QByteArray("\r\n"), {0, -1}, {"", ""}},
        {QByteArray("\xEF\xBB\xBFone\r\ntwo"), {3, 3, -1}, {"one", "two", ""}},
        {QByteArray("end\r"), {4, -1}, {"end\r", ""}},
    };
    for (const auto& c : cases) {
        TestEnv::writeFile(path("l.txt"), c.bytes);
        TKovFileStream s(path("l.txt"), TFileMode::fmOpenRead);
        for (int i = 0; i < c.counts.size(); ++i) {
            QString line;
            EXPECT_EQ(s.ReadLine(line), c.counts[i]) << c.bytes.toHex().constData() << " line " << i;
            EXPECT_EQ(line, c.texts[i]);
        }
    }
    // The length is passed because the bytes contain zeros, at which a plain literal would end.
    TestEnv::writeFile(path("w.txt"), QByteArray("a\0\r\0\n\0b\0", 8));
    TKovFileStream s(path("w.txt"), TFileMode::fmOpenRead);
    s.Encoding = TStreamEncoding::UTF16LE();
    QString line;
    // One character, although it takes two bytes in this encoding.
    EXPECT_EQ(s.ReadLine(line), 1);
    EXPECT_EQ(line, "a");
    EXPECT_EQ(s.ReadLine(line), 1);
    EXPECT_EQ(line, "b");
    s.Encoding = {QStringConverter::Utf32, true};
    // Goes back to the start, so that the exception comes from the encoding and not from the end
    // of the file.
    s.Seek(0);
    EXPECT_THROW(s.ReadLine(line), Exception);
}

TEST_F(StreamsTest, ContentEquals)
{
    TestEnv::writeFile(path("a"), QByteArray(3 * 1024 * 1024, 'x'));
    TestEnv::writeFile(path("b"), QByteArray(3 * 1024 * 1024, 'x'));
    // Same length as the others and different only in the last byte, so an answer based on the
    // size or on the first part would be wrong.
    TestEnv::writeFile(path("c"), QByteArray(3 * 1024 * 1024 - 1, 'x') + "y");
    TKovFileStream a(path("a"), TFileMode::fmOpenRead);
    TKovFileStream b(path("b"), TFileMode::fmOpenRead);
    TKovFileStream c(path("c"), TFileMode::fmOpenRead);
    EXPECT_TRUE(a.ContentEquals(b));
    EXPECT_FALSE(a.ContentEquals(c));
    TestEnv::writeFile(path("d"), "short");
    TKovFileStream d(path("d"), TFileMode::fmOpenRead);
    EXPECT_FALSE(a.ContentEquals(d));
}

TEST_F(StreamsTest, OpenErrorsAndHandles)
{
    EXPECT_THROW(TKovFileStream(path("missing"), TFileMode::fmOpenRead), EOSError);
    EXPECT_FALSE(QFileInfo::exists(path("missing")));
    // -1 is what a failed open() returns; it is rejected at once and not at the first read.
    EXPECT_THROW(TKovFileStream(-1), EOSError);
    TestEnv::writeFile(path("h"), "abc");
    TKovFileStream s(::open(QFile::encodeName(path("h")).constData(), O_RDONLY));
    QByteArray all;
    EXPECT_EQ(s.ReadAnsiString(all, false), 3);
    EXPECT_EQ(all, "abc");
}

TEST_F(StreamsTest, OperationLogCounts)
{
    TKOVFileOperationLogFileStream log(path("op.log"), TFileMode::fmCreate);
    log.LogZippedFileEvent("a b");
    // This name already has its quotes and must not get a second pair.
    log.LogZippedFileEvent("\"c\"");
    log.LogBuringFile("d", 5);
    log.LogSkippedFileEvent("e");
    // The two zipped files count as affected, the failed burn and the skipped file as failed.
    EXPECT_EQ(log.AffectedFiles(), 2);
    EXPECT_EQ(log.FailedFiles(), 2);
    // The log is still open here, so its lines must have reached the file without waiting for the
    // destructor.
    const QByteArray text = TestEnv::readFile(path("op.log"));
    // The description of error 5 follows this part and is not compared; only the start and the end
    // of the log are fixed.
    EXPECT_TRUE(text.startsWith("\xEF\xBB\xBF\"a b\"\r\n\"c\"\r\nFailed to burn file \"d\". Error: "))
        << text.constData();
    EXPECT_TRUE(text.endsWith("Operation canceled by user!\r\n"));
}

} // namespace
