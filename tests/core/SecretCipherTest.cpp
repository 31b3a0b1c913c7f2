/*
 * Checks how ScrambleText and UnscrambleText encrypt stored secrets, and how TSecretCipher
 * creates, finds and reads the key file behind them. The key stays in memory once read, so a
 * SysConfScope both redirects the machine settings folder and drops that key; without the second
 * step a test would go on with a key from another folder. The stored text is hexadecimal and holds
 * a nonce, the ciphertext and a tag, which is how a changed value is noticed. The key file tests
 * work in temporary folders and look at file modes, simultaneous creation and the choice of
 * folder.
 */
#include "SecretCipher.h"
#include "AppPaths.h"
#include "StringUtils.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Points the machine settings folder at a folder of the test's own and
// forgets the key read before.
class SysConfScope {
public:
    explicit SysConfScope(const QString& dir) : saved(qgetenv("HARROWMERE_SYSCONFDIR"))
    {
        // The folder is switched before the key is dropped, so the next use can only read from the
        // new folder. The destructor keeps the same order.
        qputenv("HARROWMERE_SYSCONFDIR", QFile::encodeName(dir));
        TSecretCipher::ForgetKey();
    }
    ~SysConfScope()
    {
        qputenv("HARROWMERE_SYSCONFDIR", saved);
        TSecretCipher::ForgetKey();
    }

private:
    QByteArray saved;
};

mode_t fileMode(const QString& path)
{
    // The struct starts zeroed, so a missing file gives mode 0, which matches none of the modes
    // expected here.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    // The mask drops the file type and keeps the permission bits.
    return st.st_mode & 07777;
}

QString flipDigit(const QString& hex, int index)
{
    QString t = hex;
    // The digit is sure to change: A becomes B and anything else becomes A. The result is still
    // valid hexadecimal, so the error has to come from decryption and not from parsing.
    t[index] = t[index] == 'A' ? QChar('B') : QChar('A');
    return t;
}

} // namespace

TEST(SecretCipher, RoundTripOfAnyText)
{
    SysConfScope scope(TestEnv::makeTempDir("cipher-roundtrip"));
    const QString texts[] = {
        QString::fromUtf8("Pässwörd Ωμέγα пароль 密码 🔑"),
        QString::fromUtf8("ü").repeated(300),
        "plain ascii",
    };
    for (const QString& text : texts) {
        const QString stored = ScrambleText(text, 0x4B21);
        EXPECT_TRUE(QRegularExpression("^[0-9A-F]+$").match(stored).hasMatch());
        // 12 bytes of nonce and 16 of tag surround the ciphertext, and each byte takes two digits.
        // The length counts UTF-8 bytes, not characters: "plain ascii" has 11, giving 2 * 39 = 78
        // digits, while 300 times ü has 600, giving 1256.
        EXPECT_EQ(stored.size(), 2 * (12 + text.toUtf8().size() + 16));
        EXPECT_EQ(UnscrambleText(stored, 0x4B21), text);
        EXPECT_EQ(UnscrambleText(stored.toLower(), 0x4B21), text);
        // A fresh nonce each time: equal passwords do not look equal when stored.
        EXPECT_NE(ScrambleText(text, 0x4B21), stored);
    }
    // An empty text stays empty in both directions, without nonce or tag.
    EXPECT_EQ(ScrambleText("", 1), QString());
    EXPECT_EQ(UnscrambleText("", 1), QString());
}

TEST(SecretCipher, DamagedOrForeignValuesRaise)
{
    SysConfScope scope(TestEnv::makeTempDir("cipher-tamper"));
    const QString stored = ScrambleText("secret", 7);
    // "secret" has 6 bytes, so stored has 68 digits: 0 to 23 are the nonce, 24 to 35 the
    // ciphertext and 36 to 67 the tag. The changed positions 0, 30 and 67 hit one part each.
    const QString bad[] = {
        flipDigit(stored, 0),                   // nonce
        flipDigit(stored, 30),                  // ciphertext
        flipDigit(stored, stored.size() - 1),   // tag
        stored.left(stored.size() - 2),         // cut short
        stored + "00",                          // lengthened
        stored.left(20) + "G" + stored.mid(21), // not hexadecimal
        "ABC",
        "Pässwort",
    };
    for (const QString& value : bad)
        EXPECT_THROW(UnscrambleText(value, 7), ESecretDecryptError) << value.toStdString();
    // Another key number (another kind of secret) does not decrypt it either.
    EXPECT_THROW(UnscrambleText(stored, 8), ESecretDecryptError);
    // Nor does another installation's key.
    const QByteArray otherKey(32, 'k');
    // The foreign key has the full 32 bytes, so it is refused for its content and not for its
    // length.
    EXPECT_THROW(TSecretCipher::Decrypt(stored, otherKey, QByteArray()), ESecretDecryptError);
    try {
        UnscrambleText(stored, 8);
    } catch (const ESecretDecryptError& e) {
        EXPECT_TRUE(e.Message().contains("cannot be decrypted")) << e.Message().toStdString();
        // The message may end up in a log or on screen, so it must not repeat the stored value.
        EXPECT_FALSE(e.Message().contains(stored));
    }
}

TEST(SecretCipher, KeyFileIsMadeOnceWithOwnerOnlyAccess)
{
    const QString dir = TestEnv::makeTempDir("cipher-keyfile");
    // The folder sub does not exist yet, so LoadOrCreateKey has to make it as well.
    const QString path = dir + "/sub/secret.key";
    const QByteArray key = TSecretCipher::LoadOrCreateKey(path);
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(fileMode(path), 0600u);
    // A second call must read the file and not replace it: with a new key, values stored earlier
    // could no longer be decrypted.
    EXPECT_EQ(TSecretCipher::LoadOrCreateKey(path), key);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), key);

    // Many starting at once agree on one key and leave no temporary files.
    const QString racePath = dir + "/race/secret.key";
    // The vector gets its full size before the threads start, because each thread holds a
    // reference to its own element. Growing it later would move the elements away.
    std::vector<QByteArray> keys(8);
    std::vector<std::thread> threads;
    for (auto& k : keys)
        threads.emplace_back([&k, &racePath] { k = TSecretCipher::LoadOrCreateKey(racePath); });
    // The keys may be compared only after every thread has finished writing.
    for (auto& t : threads)
        t.join();
    for (const QByteArray& k : keys)
        EXPECT_EQ(k, keys[0]);
    EXPECT_EQ(QDir(dir + "/race").entryList(QDir::Files), QStringList{"secret.key"});
}

TEST(SecretCipher, DamagedKeyFileIsReported)
{
    // The file holds 5 bytes instead of 32. It must be reported with its path and not quietly
    // replaced by a new key.
    const QString path = TestEnv::writeFile(TestEnv::makeTempDir("cipher-badkey") + "/secret.key", "short");
    try {
        TSecretCipher::LoadOrCreateKey(path);
        ADD_FAILURE() << "no error";
    } catch (const EKovException& e) {
        EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
    }
}

TEST(SecretCipher, KeyFileLocation)
{
    // The first two cases share this folder: the key made in the first is the one found in the
    // second.
    const QString sysDir = TestEnv::makeTempDir("cipher-sysconf");
    {
        // A writable machine folder gets the key.
        SysConfScope scope(sysDir);
        EXPECT_EQ(TSecretCipher::KeyFilePath(), sysDir + "/secret.key");
        // The result is not needed; the first encryption is what creates the key file.
        ScrambleText("x", 1);
        EXPECT_TRUE(QFile::exists(sysDir + "/secret.key"));
        EXPECT_EQ(fileMode(sysDir + "/secret.key"), 0600u);
    }
    {
        // A read-only machine folder with a readable key: that key is used.
        ::chmod(QFile::encodeName(sysDir).constData(), 0555);
        SysConfScope scope(sysDir);
        // The folder cannot be written, but the key in it can still be read, so the path must not
        // move to the user's folder.
        EXPECT_EQ(TSecretCipher::KeyFilePath(), sysDir + "/secret.key");
        ::chmod(QFile::encodeName(sysDir).constData(), 0755);
    }
    // Permission bits do not hold root back, so the last case cannot be set up for that user.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write every folder";
    {
        // A read-only machine folder without a key: the per-user folder.
        const QString emptyDir = TestEnv::makeTempDir("cipher-sysconf-ro");
        ::chmod(QFile::encodeName(emptyDir).constData(), 0555);
        SysConfScope scope(emptyDir);
        EXPECT_EQ(TSecretCipher::KeyFilePath(), AppPaths::UserConfigDir() + "/secret.key");
        const QString stored = ScrambleText("x", 1);
        // The round trip shows that the key in the per-user folder is really used, not just named
        // by KeyFilePath.
        EXPECT_EQ(UnscrambleText(stored, 1), QString("x"));
        EXPECT_EQ(fileMode(AppPaths::UserConfigDir() + "/secret.key"), 0600u);
        ::chmod(QFile::encodeName(emptyDir).constData(), 0755);
    }
}
