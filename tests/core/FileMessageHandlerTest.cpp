/*
 * Exercises the log file handler by writing messages and comparing the file's exact bytes,
 * including the byte order mark, the header line and the CRLF line ends. A handler opens its file
 * on demand, and the append or overwrite mode decides what happens to content already there.
 * Further tests cover path changes, password masking, rotation into numbered backups and a file
 * that can't be opened.
 */
#include "FileMessageHandler.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Three bytes long; the offsets of 3 further down skip this mark.
const QByteArray kBom("\xEF\xBB\xBF");

// A file that can't be opened reads as empty, so a comparison with expected text fails instead of
// crashing.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Raises the level from the default mlSilent to mlDebug and uses a format without a time stamp, so
// the expected lines can be written out in full.
std::shared_ptr<TFileMessageHandler> makeHandler(const QString& path, TFileMessageHandlerModes mode,
                                                 bool header)
{
    auto h = std::make_shared<TFileMessageHandler>(path);
    h->SetMessageLevel(mlDebug);
    h->SetAppend(mode);
    h->SetPrintHeader(header);
    h->SetMessageFormat("%MESSAGELEVEL% %MESSAGE%");
    return h;
}

} // namespace

TEST(FileMessageHandler, DefaultsAndClampedSettings)
{
    TFileMessageHandler h;
    EXPECT_EQ(h.GetAppend(), fmhmOverwrite);
    EXPECT_TRUE(h.GetPrintHeader());
    EXPECT_EQ(h.GetMaxFileSize(), 50);
    EXPECT_EQ(h.GetMaxBakFileCount(), 0);
    EXPECT_EQ(h.GetMessageLevel(), mlSilent);
    EXPECT_TRUE(h.GetFilePath().endsWith("/KovSoftware.log"));
    // Out-of-range settings are corrected, not rejected: a size of 0 becomes 1 and a backup count
    // of -3 becomes 0.
    h.SetMaxFileSize(0);
    EXPECT_EQ(h.GetMaxFileSize(), 1);
    h.SetMaxBakFileCount(-3);
    EXPECT_EQ(h.GetMaxBakFileCount(), 0);
}

TEST(FileMessageHandler, NewFileGetsByteOrderMarkHeaderAndLines)
{
    const QString path = TestEnv::makeTempDir("fmh") + "/sub/app.log";
    auto h = makeHandler(path, fmhmOverwrite, true);
    h->Write("hello", "", mlError, "");
    // With an empty message the exception text is written as it stands, without the level prefix.
    // The header above is the format string itself.
    h->Write("", "EKovException: only", mlError, "");
    EXPECT_EQ(readAll(path), kBom + "%MESSAGELEVEL% %MESSAGE%\r\nERRR hello\r\nEKovException: only\r\n");
}

TEST(FileMessageHandler, AppendKeepsAnExistingFileWithoutHeaderOverwriteStartsAgain)
{
    const QString dir = TestEnv::makeTempDir("fmh-modes");
    TestEnv::writeFile(dir + "/a.log", "old\r\n");
    // The handler is a temporary and is destroyed at the end of this statement, before the file is
    // read.
    makeHandler(dir + "/a.log", fmhmAppend, true)->Write("new", "", mlWarning, "");
    EXPECT_EQ(readAll(dir + "/a.log"), "old\r\nWARN new\r\n");

    // Append mode treats a missing file as new, so it gets the mark and the header that the
    // existing file above did not.
    makeHandler(dir + "/b.log", fmhmAppend, true)->Write("new", "", mlWarning, "");
    EXPECT_EQ(readAll(dir + "/b.log"), kBom + "%MESSAGELEVEL% %MESSAGE%\r\nWARN new\r\n");

    TestEnv::writeFile(dir + "/c.log", "old\r\n");
    makeHandler(dir + "/c.log", fmhmOverwrite, false)->Write("new", "", mlWarning, "");
    EXPECT_EQ(readAll(dir + "/c.log"), kBom + "WARN new\r\n");
}

TEST(FileMessageHandler, SettingTheSamePathAgainDoesNotReopen)
{
    const QString dir = TestEnv::makeTempDir("fmh-path");
    auto h = makeHandler(dir + "/x.log", fmhmOverwrite, false);
    h->Write("a", "", mlError, "");
    // The path differs as text but names the same file. Reopening it in overwrite mode would lose
    // line a.
    h->SetFilePath(dir + "/sub/../x.log");
    h->Write("b", "", mlError, "");
    EXPECT_EQ(readAll(dir + "/x.log"), kBom + "ERRR a\r\nERRR b\r\n");

    // Going to another path and back does reopen x.log, and overwrite mode then drops the earlier
    // lines.
    h->SetFilePath(dir + "/y.log");
    h->SetFilePath(dir + "/x.log");
    h->Write("c", "", mlError, "");
    EXPECT_EQ(readAll(dir + "/x.log"), kBom + "ERRR c\r\n");
}

TEST(FileMessageHandler, DefaultFormatLineAndMaskedPasswords)
{
    const QString path = TestEnv::makeTempDir("fmh-default") + "/d.log";
    TFileMessageHandler h(path);
    h.SetMessageLevel(mlInformation);
    h.SetPrintHeader(false);
    h.Write("connect Password=top;Server=s", "", mlInformation, "Db");
    // Skips the mark before matching. The mask is eight asterisks although the password has three
    // letters, so its length isn't revealed.
    const QString text = QString::fromUtf8(readAll(path).mid(3));
    EXPECT_TRUE(QRegularExpression(
                    R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d -- INFO \[Db\] connect Password=\*{8};Server=s\r\n$)")
                    .match(text)
                    .hasMatch())
        << text.toStdString();
}

TEST(FileMessageHandler, RotationKeepsTheNewestBackupsOnly)
{
    const QString dir = TestEnv::makeTempDir("fmh-rotate");
    const QString path = dir + "/r.log";
    auto h = makeHandler(path, fmhmAppend, true);
    h->SetMessageFormat("%MESSAGE%");
    h->SetMaxFileSize(1);
    h->SetMaxBakFileCount(2);
    // Each text is 1,126,400 characters and passes the size limit by itself, so each write causes
    // a rotation. Three rotations with room for two backups push out the file of ones, leaving the
    // threes in bak0 and the twos in bak1.
    for (char c : {'1', '2', '3'})
        h->Write(QString(1100 * 1024, QChar(c)), "", mlError, "");
    EXPECT_FALSE(QFile::exists(path)); // the write that crossed the limit closed it
    h->Write("last", "", mlError, "");

    EXPECT_EQ(QDir(dir).entryList(QDir::Files, QDir::Name),
              (QStringList{"r.bak0.log", "r.bak1.log", "r.log"}));
    EXPECT_EQ(readAll(path), kBom + "%MESSAGE%\r\nlast\r\n");
    // Three bytes of mark plus eleven for the header, nine characters of %MESSAGE% and a CRLF, put
    // the first message byte at index 14.
    EXPECT_EQ(readAll(dir + "/r.bak0.log").at(3 + 11), '3');
    EXPECT_EQ(readAll(dir + "/r.bak1.log").at(3 + 11), '2');
}

TEST(FileMessageHandler, WithoutBackupsAFullFileIsDeleted)
{
    const QString dir = TestEnv::makeTempDir("fmh-nobak");
    auto h = makeHandler(dir + "/n.log", fmhmAppend, false);
    // The backup count stays at its default of 0, so the full file is removed and the next write
    // starts a new one.
    h->SetMaxFileSize(1);
    h->Write(QString(1100 * 1024, 'x'), "", mlError, "");
    h->Write("next", "", mlError, "");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"n.log"});
    EXPECT_EQ(readAll(dir + "/n.log"), kBom + "ERRR next\r\n");
}

TEST(FileMessageHandler, AnUnwritableFileLosesTheLineAndStaysUsable)
{
    const QString dir = TestEnv::makeTempDir("fmh-fail");
    // A regular file stands where a folder is needed, so the log path below it can't be created.
    TestEnv::writeFile(dir + "/blocker", "file, not folder");
    auto h = makeHandler(dir + "/blocker/x.log", fmhmOverwrite, true);
    EXPECT_NO_THROW(h->Write("lost", "", mlError, ""));
    h->SetFilePath(dir + "/ok.log");
    h->Write("kept", "", mlError, "");
    EXPECT_TRUE(readAll(dir + "/ok.log").endsWith("ERRR kept\r\n"));
}

TEST(FileMessageHandler, BackupNames)
{
    // The number goes in front of the extension, or at the end when the name has none.
    EXPECT_EQ(TFileMessageHandler::BackupFileName("/l/Options.xml", 2), "/l/Options.bak2.xml");
    EXPECT_EQ(TFileMessageHandler::BackupFileName("/l/log", 0), "/l/log.bak0");
}
