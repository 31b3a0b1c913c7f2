#include "Hashes.h"

#include "Exceptions.h"
#include "MemoryMappedFile.h"
#include "Streams.h"

#include "TestEnv.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class HashesTest : public ::testing::Test {
protected:
    void SetUp() override { dir = TestEnv::makeTempDir("hashes"); }
    void TearDown() override { QDir(dir).removeRecursively(); }
    QString dir;
};

QString Tool(const char* tool, const QString& file)
{
    QProcess p;
    p.start(QString::fromLatin1(tool), {QStringLiteral("--"), file});
    p.waitForFinished(-1);
    return QString::fromLatin1(p.readAllStandardOutput().split(' ').value(0));
}

QByteArray Bytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 131) ^ (i >> 9));
    return bytes;
}

TEST_F(HashesTest, FileDigestsAgreeWithTheSystemTools)
{
    constexpr qint64 mib32 = 32 * 1024 * 1024;
    const QByteArray big = Bytes(mib32 + 1);
    for (qint64 size : {qint64(0), qint64(1), qint64(4095), mib32, mib32 + 1}) {
        const QString file = TestEnv::writeFile(dir + "/f", big.left(size));
        EXPECT_EQ(TMD5::Calculate(file, false), Tool("md5sum", file)) << size;
        EXPECT_EQ(TSHA256::Calculate(file, true), Tool("sha256sum", file)) << size;
    }
    EXPECT_EQ(TMD5::Calculate(dir + "/missing", false), "");
    TMD5Hash hash;
    EXPECT_FALSE(TMD5::Calculate(QString(), false, hash));
    EXPECT_TRUE(hash.IsInvalid());
}

TEST_F(HashesTest, TextsAndConstants)
{
    EXPECT_EQ(TMD5::Calculate(QByteArray()), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(TSHA256::Calculate(QByteArray("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(THashUtils::GetEmptyHashString(ht_sha256),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_THROW(THashUtils::GetEmptyHashString(ht_unknown), EUnknownEnumException);
    EXPECT_EQ(THashUtils::HashTypeToAlgorithmID(ht_sha256), 0x800Cu);

    TMD5Hash empty;
    THashUtils::GetEmptyHash(ht_md5, empty.Bytes());
    quint64 low = 0, high = 0;
    TMD5::ToUInt64(empty, low, high);
    EXPECT_EQ(high, 0x04B2008FD98C1DD4ull);
    EXPECT_EQ(low, 0x7E42F8EC980980E9ull);
    EXPECT_TRUE(TMD5::UInt64ToMD5Hash(low, high).Equals(empty));
    qint64 slow = 0, shigh = 0;
    TMD5::ToInt64(empty, slow, shigh);
    EXPECT_TRUE(TMD5::Int64ToMD5Hash(slow, shigh).Equals(empty));

    const TMD5Hash invalid;
    EXPECT_EQ(THashUtils::ToString(invalid.HashByteArray), "");
    EXPECT_EQ(invalid.ToString(), QString(32, 'f'));
    TMD5Hash parsed;
    EXPECT_THROW(THashUtils::StrToHash("d41d", parsed.Bytes()), EConvertError);
    EXPECT_THROW(THashUtils::StrToHash(QString(32, 'z'), parsed.Bytes()), EConvertError);

    EXPECT_EQ(THashUtils::FNV1a(""), -3750763034362895579);
    EXPECT_EQ(quint64(THashUtils::FNV1a("abc")), 0xE71FA2190541574Bull);
}

TEST_F(HashesTest, WordOrderAndByteOrderCompareDifferently)
{
    // Byte 0 is the low byte of the high word; byte 7 its high byte.
    TMD5Hash a = TMD5::UInt64ToMD5Hash(0, 0x0100000000000000ull); // byte 7 = 1
    TMD5Hash b = TMD5::UInt64ToMD5Hash(0, 0x0000000000000002ull); // byte 0 = 2
    EXPECT_EQ(a.Compare(b), 1);
    EXPECT_EQ(THashUtils::Compare(a.HashByteArray, b.HashByteArray), -1);
    const uchar shorter[2] = {9, 9};
    EXPECT_EQ(THashUtils::Compare(shorter, a.HashByteArray), -1);
}

TEST_F(HashesTest, StreamAndWindowDigestsFromThePosition)
{
    const QByteArray bytes = Bytes(20000);
    const QString file = TestEnv::writeFile(dir + "/s", bytes);
    const QString expected = TMD5::Calculate(bytes.mid(5000, 7000));

    TKovFileStream stream(file, TFileMode::fmOpenRead);
    stream.Seek(5000);
    EXPECT_EQ(TMD5::Calculate(&stream, 7000).ToString(), expected);
    stream.Seek(0);
    EXPECT_EQ(TMD5::Calculate(&stream, 0).ToString(), TMD5::Calculate(bytes));
    stream.Seek(15000);
    EXPECT_TRUE(TMD5::Calculate(&stream, 7000).IsInvalid()); // fewer bytes than asked for
    stream.Seek(0);
    stream.TerminateOperations();
    EXPECT_TRUE(TMD5::Calculate(&stream, 0).IsInvalid());

    // An unaligned start: the window is aligned down, the digest is not.
    TReadOnlyMemoryMappedFile window(file, false, 4096, false);
    window.SetWindowPosition(5000);
    EXPECT_EQ(TMD5::Calculate(&window, 7000).ToString(), expected);
    TReadOnlyMemoryMappedFile whole(file, false, 4096, false);
    EXPECT_EQ(TMD5::Calculate(&whole, 0).ToString(), TMD5::Calculate(bytes));
}

TEST_F(HashesTest, FileShortenedWhileHashedHasNoDigest)
{
    const QString file = TestEnv::writeFile(dir + "/t", Bytes(40000));
    TReadOnlyMemoryMappedFile window(file, false, 4096, false);
    ASSERT_EQ(::truncate(QFile::encodeName(file).constData(), 10000), 0);
    EXPECT_TRUE(TMD5::Calculate(&window, 0).IsInvalid());
    TReadOnlyMemoryMappedFile stopped(file, false, 4096, false);
    stopped.TerminateOperations();
    EXPECT_TRUE(TMD5::Calculate(&stopped, 0).IsInvalid());
}

} // namespace
