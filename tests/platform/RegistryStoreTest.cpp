/*
 * Checks a store of registry-style keys and typed values kept in one hive file. Many tests write
 * through one RegistryHive and read through another on the same file, so the answer has to come
 * from the disk and not from the writer's memory. Two tests start this same program again through
 * startHelper, whose environment variables turn RegistryStoreHelper.Child into a second process
 * that either waits for a value or writes without end. The remaining tests cover access modes,
 * damaged files and folders that cannot be written.
 */
#include "RegistryStore.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The doubled backslashes are C++ escapes: the path has three levels separated by single
// backslashes.
const QString kKey = QStringLiteral("Software\\Kov Software\\Harrowmere");

// Gives only a path; the hive file itself is left for the test to create by its first write.
QString hiveIn(const QString& testName)
{
    return TestEnv::makeTempDir(testName) + "/registry.hive";
}

// A file that cannot be opened gives the same empty array as an empty file, so a comparison proves
// something only when the expected bytes are not empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs this test program again as a second process acting on the same hive.
QProcess* startHelper(const QString& mode, const QString& file, QObject* parent = nullptr)
{
    // Without a parent the caller owns the process. Both callers hold it in a unique_ptr, whose
    // end also kills a helper still running when an assertion leaves the test early.
    auto* p = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the child's copy of the environment gets the two variables, so the parent's own run of
    // Child finds no mode and skips.
    env.insert("HM_REG_HELPER", mode);
    env.insert("HM_REG_FILE", file);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::SeparateChannels);
    // The filter keeps the second process to the one helper test; without it the child would run
    // the whole suite, including the tests that start helpers.
    p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RegistryStoreHelper.Child"});
    return p;
}

} // namespace

// The second process of the cross-process tests; does nothing in a normal run.
TEST(RegistryStoreHelper, Child)
{
    const QString mode = qEnvironmentVariable("HM_REG_HELPER");
    if (mode.isEmpty())
        GTEST_SKIP() << "only run as a helper process";
    RegistryHive hive(qEnvironmentVariable("HM_REG_FILE"), RegScope::Machine);
    if (mode == "watch") {
        // Waits for the parent's write; the parent gives up long before 20 s.
        EXPECT_FALSE(hive.ReadValue(kKey, "Shared").has_value());
        // Printed only after the first read found nothing, so the parent's write cannot come
        // before that read.
        printf("ready\n");
        // Output to a pipe is buffered, so without the flush the line would stay in this process
        // while the parent waits for it.
        fflush(stdout);
        for (int i = 0; i < 2000; ++i) {
            // The same hive object is asked in each round, so it has to notice a change made after
            // it had already read the file.
            if (const auto v = hive.ReadValue(kKey, "Shared")) {
                EXPECT_EQ(v->Text, "from the parent");
                return;
            }
            QThread::msleep(10);
        }
        FAIL() << "the parent's write was not seen";
    } else if (mode == "write-loop") {
        // A value of 4 MiB lengthens each write and with it the time in which the parent can find
        // the temporary file.
        QByteArray big(4 * 1024 * 1024, 'x');
        // The loop has no end of its own: the parent kills this process.
        for (int i = 0;; ++i) {
            // Successive writes differ in their first byte: round 25 writes 'z', and round 26
            // starts again at 'a'.
            big[0] = char('a' + i % 26);
            hive.WriteValue(kKey, "Big", RegValue::Binary(big));
        }
    }
}

TEST(RegistryStore, TypedValuesRoundTripThroughTheFile)
{
    const QString file = hiveIn("roundtrip");
    // The cases are the edges of a text format: integer limits, text full of separators and
    // control characters, a lone surrogate that valid UTF-8 cannot hold, and names that are empty
    // or contain separators. An empty list must stay different from a list of one empty string.
    // The element "t\\0wo" holds a backslash and the digit 0, not a null character, while the
    // binary value starts with a real null byte and so needs its length of 4 given.
    const struct {
        const char* name;
        RegValue value;
    } cases[] = {
        {"Int32Min", RegValue::Int32(INT_MIN)},
        {"Int32Max", RegValue::Int32(INT_MAX)},
        {"Int64", RegValue::Int64(Q_INT64_C(-9223372036854775807) - 1)},
        {"Text",
         RegValue::String(QString::fromUtf8("a=b\\c\nd\re\tf \x01 %25 [x] \u00e9\u4e2d \U0001F600 "))},
        {"LoneSurrogate", RegValue::String(QString(QChar(0xD800)) + "x")},
        {"Empty", RegValue::String(QString())},
        {"Expand", RegValue::ExpandString("%HOME%/x")},
        {"Multi", RegValue::MultiString({"one", "", "t\\0wo", "=3"})},
        {"MultiEmpty", RegValue::MultiString({})},
        {"MultiOneEmpty", RegValue::MultiString({""})},
        {"Binary", RegValue::Binary(QByteArray("\0\x01\xff\n", 4))},
        {"a=b\\c\n", RegValue::Int32(7)},
        {"", RegValue::String("the key's unnamed value")},
    };
    {
        // The block ends the writer before the reader is made.
        RegistryHive writer(file, RegScope::Machine);
        for (const auto& c : cases)
            writer.WriteValue(kKey, c.name, c.value);
    }
    RegistryHive reader(file, RegScope::Machine);
    for (const auto& c : cases) {
        const std::optional<RegValue> v = reader.ReadValue(kKey, c.name);
        // Has to stop the test, because the next check reads through the optional.
        ASSERT_TRUE(v.has_value()) << c.name;
        EXPECT_TRUE(*v == c.value) << c.name;
    }
}

TEST(RegistryStore, NamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    RegistryHive hive(hiveIn("case"), RegScope::User);
    hive.WriteValue("Software\\Kov Software", "DatabaseType", RegValue::Int32(1));
    // Differs from the first write only in case, so it replaces the 1 by 2 and leaves the name
    // spelled DatabaseType.
    hive.WriteValue("SOFTWARE\\kov software", "DATABASETYPE", RegValue::Int32(2));
    hive.WriteValue("Software\\Kov Software", "Zeta", RegValue::Int32(3));
    hive.WriteValue("Software\\Kov Software", "alpha", RegValue::Int32(4));
    hive.CreateKey("Software\\Kov Software\\b");
    hive.CreateKey("Software\\Kov Software\\A");

    RegistryHive again(hive.FileName(), RegScope::User);
    EXPECT_EQ(again.ReadValue("software\\KOV SOFTWARE", "databasetype")->Number, 2);
    // The empty path stands for the root of the hive.
    EXPECT_EQ(again.SubKeyNames(""), QStringList{"Software"});
    // Values keep the order of their first writing, so Zeta stays before alpha and the second
    // write of DatabaseType does not move it. Subkeys come sorted instead: A is listed before b
    // although it was created later.
    EXPECT_EQ(again.ValueNames("Software\\Kov Software"), (QStringList{"DatabaseType", "Zeta", "alpha"}));
    EXPECT_EQ(again.SubKeyNames("Software\\Kov Software"), (QStringList{"A", "b"}));
    // A backslash at either end of the path makes no difference.
    EXPECT_TRUE(again.KeyExists("\\Software\\Kov Software\\b\\"));
}

TEST(RegistryStore, DeletesKeysWithEverythingBelowThem)
{
    RegistryHive hive(hiveIn("delete"), RegScope::Machine);
    // Writing a value creates the missing keys on its path, here kKey, Roots and One.
    hive.WriteValue(kKey + "\\Roots\\One", "Path", RegValue::String("/srv"));
    hive.WriteValue(kKey, "Keep", RegValue::Int32(1));
    // Finds Roots despite the small letter and takes One with it; the second call then has nothing
    // left to delete and returns false.
    EXPECT_TRUE(hive.DeleteKey(kKey + "\\roots"));
    EXPECT_FALSE(hive.DeleteKey(kKey + "\\roots"));
    // The root itself cannot be deleted.
    EXPECT_FALSE(hive.DeleteKey(""));
    EXPECT_TRUE(hive.DeleteValue(kKey, "keep"));
    EXPECT_FALSE(hive.DeleteValue(kKey, "keep"));

    RegistryHive again(hive.FileName(), RegScope::Machine);
    // A key outlives its last value: Keep is gone, kKey stays.
    EXPECT_TRUE(again.KeyExists(kKey));
    EXPECT_FALSE(again.KeyExists(kKey + "\\Roots"));
    EXPECT_TRUE(again.ValueNames(kKey).isEmpty());
}

TEST(RegistryStore, KeyNamesWithControlCharactersAreRefused)
{
    RegistryHive hive(hiveIn("badname"), RegScope::Machine);
    // Caught by hand because the kind of the error is checked too, not just its type.
    try {
        hive.CreateKey("Software\\bad\nname");
        FAIL() << "no error";
    } catch (const RegistryStoreError& e) {
        EXPECT_EQ(e.ErrorKind(), RegistryStoreError::InvalidName);
    }
    // The name is refused before anything reaches the disk, so not even an empty hive appears.
    EXPECT_FALSE(QFile::exists(hive.FileName()));
}

TEST(RegistryStore, HiveFilesGetOwnerAndGroupOrOwnerOnlyModes)
{
    RegistryHive machine(hiveIn("mode-m"), RegScope::Machine);
    RegistryHive user(hiveIn("mode-u"), RegScope::User);
    machine.WriteValue(kKey, "ConnectionString", RegValue::String("Password=secret"));
    user.WriteValue(kKey, "X", RegValue::Int32(1));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(machine.FileName()).constData(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_EQ(::stat(QFile::encodeName(user.FileName()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(RegistryStore, AWorldReadableMachineFileIsNarrowedAndTakesTheFolderGroup)
{
    // An older machine file readable by everyone loses that on the next write;
    // a new one belongs to the group of the settings folder (the administrators).
    const QString file = hiveIn("narrow");
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    // With group 0 a different number is taken, so that a file which merely got the group of the
    // process would be noticed. Otherwise the test uses its own group, the one an ordinary owner
    // may surely assign.
    const gid_t adminGroup = ::getegid() == 0 ? 4242 : ::getegid();
    // An owner of -1 leaves the owner as it is and changes the group alone.
    ASSERT_EQ(::chown(folder.constData(), uid_t(-1), adminGroup), 0);
    {
        RegistryHive machine(file, RegScope::Machine);
        machine.WriteValue(kKey, "ConnectionString", RegValue::String("Password=secret"));
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_gid, adminGroup);
    // Opens the file to everyone, as in the older installation; the write below must bring 0644
    // back to 0640 and keep the group.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    RegistryHive machine(file, RegScope::Machine);
    machine.WriteValue(kKey, "timeout", RegValue::Int32(120));
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_gid, adminGroup);
}

TEST(RegistryStore, ParallelWritersLoseNoValue)
{
    // Two objects on one file stand for two processes: each has its own cache,
    // so a writer that did not re-read under the lock would drop the other's values.
    const QString file = hiveIn("parallel");
    // The hive is made inside the lambda, so each thread works with an object of its own.
    auto writeMany = [&](const QString& prefix) {
        RegistryHive hive(file, RegScope::Machine);
        for (int i = 0; i < 40; ++i)
            hive.WriteValue(kKey, prefix + QString::number(i), RegValue::Int32(i));
    };
    std::thread a(writeMany, "A"), b(writeMany, "B");
    a.join();
    b.join();
    RegistryHive reader(file, RegScope::Machine);
    // Two writers with 40 values each, A0 to A39 and B0 to B39, make 80 different names.
    EXPECT_EQ(reader.ValueNames(kKey).size(), 80);
}

TEST(RegistryStore, AnotherProcessSeesAWrite)
{
    const QString file = hiveIn("twoprocs");
    RegistryHive hive(file, RegScope::Machine);
    // Creates the file and the key but not the value, so the child's first read finds nothing.
    hive.CreateKey(kKey);
    std::unique_ptr<QProcess> child(startHelper("watch", file));
    QByteArray out;
    // The line can arrive in pieces and after other output of the child, so the text is collected
    // until it holds the whole line. The wait returns false after 20 s or when the child ends.
    while (!out.contains("ready\n") && child->waitForReadyRead(20000))
        out += child->readAllStandardOutput();
    ASSERT_TRUE(out.contains("ready\n")) << out.constData() << child->readAllStandardError().constData();
    hive.WriteValue(kKey, "Shared", RegValue::String("from the parent"));
    ASSERT_TRUE(child->waitForFinished(30000));
    // The child's own checks reach this test through its exit code, which is not 0 when one of
    // them failed.
    EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardOutput().constData();
}

TEST(RegistryStore, AWriterKilledMidWriteLeavesTheOldFileWhole)
{
    const QString file = hiveIn("crash");
    {
        RegistryHive hive(file, RegScope::Machine);
        // Gives the file a complete first state that must survive the kill.
        hive.WriteValue(kKey, "Before", RegValue::Int32(1));
    }
    const QString dir = QFileInfo(file).absolutePath();
    std::unique_ptr<QProcess> child(startHelper("write-loop", file));
    ASSERT_TRUE(child->waitForStarted());
    // Kill the writer while its temporary file exists, that is, mid-write.
    bool midWrite = false;
    for (int i = 0; i < 20000 && !midWrite; ++i) {
        midWrite = !QDir(dir).entryList({"registry.hive.tmp-*"}, QDir::Files).isEmpty();
        if (!midWrite)
            QThread::usleep(500);
    }
    // Sends SIGKILL, which the child cannot catch, so none of its own cleanup runs and the
    // temporary file can stay behind.
    child->kill();
    child->waitForFinished();
    ASSERT_TRUE(midWrite);

    RegistryHive reader(file, RegScope::Machine);
    EXPECT_EQ(reader.ReadValue(kKey, "Before")->Number, 1); // parses: whole old or whole new file
    // The next write both succeeds and clears away what the killed writer left.
    reader.WriteValue(kKey, "After", RegValue::Int32(2));
    EXPECT_TRUE(QDir(dir).entryList({"registry.hive.tmp-*"}, QDir::Files).isEmpty())
        << "stale temporary kept";
}

TEST(RegistryStore, ADamagedFileRaisesAndIsSetAsideByTheNextWrite)
{
    // Each text breaks one rule. For example, the truncated one lacks the closing line, "abc" has
    // three hex digits and so ends in half a byte, and X and x are one name given twice because
    // names ignore case.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"no header", "garbage\n"},
        {"truncated", "Harrowmere registry 1\n[Software]\nX=dword:1\n"},
        {"bad number", "Harrowmere registry 1\n[Software]\nX=dword:1x\n# end of registry\n"},
        {"bad type", "Harrowmere registry 1\n[Software]\nX=float:1\n# end of registry\n"},
        {"odd hex", "Harrowmere registry 1\n[Software]\nX=hex:abc\n# end of registry\n"},
        {"bad escape", "Harrowmere registry 1\n[Software]\nX=sz:a\\q\n# end of registry\n"},
        {"twice", "Harrowmere registry 1\n[Software]\nX=sz:a\nx=sz:b\n# end of registry\n"},
        {"not UTF-8", "Harrowmere registry 1\n[Software]\nX=sz:\xff\xfe\n# end of registry\n"},
    };
    for (const auto& c : cases) {
        const QString file = TestEnv::writeFile(hiveIn("corrupt"), c.bytes);
        RegistryHive hive(file, RegScope::Machine);
        try {
            hive.ReadValue("Software", "X");
            ADD_FAILURE() << c.what << ": no error";
        } catch (const RegistryStoreError& e) {
            EXPECT_EQ(e.ErrorKind(), RegistryStoreError::Corrupt) << c.what;
            EXPECT_TRUE(e.Message().contains(file)) << c.what << ": " << e.Message().toStdString();
        }
        // The error is not reported once and then forgotten: a second access through the same
        // object raises it again.
        EXPECT_THROW(hive.KeyExists("Software"), RegistryStoreError) << c.what;
        // Reading must leave the damaged bytes as they were.
        EXPECT_EQ(readAll(file), c.bytes) << c.what;

        // Unlike a read, a write does not raise here: it moves the damaged file aside, where its
        // bytes are kept, and starts a new hive.
        hive.WriteValue("Software", "Y", RegValue::Int32(5));
        const QString aside = hive.SetAsideFileName();
        EXPECT_TRUE(aside.startsWith(file + ".corrupt-")) << c.what;
        EXPECT_EQ(readAll(aside), c.bytes) << c.what;
        RegistryHive fresh(file, RegScope::Machine);
        EXPECT_EQ(fresh.ReadValue("Software", "Y")->Number, 5) << c.what;
    }
}

TEST(RegistryStore, NotWritableWhereAFileStandsInPlaceOfTheFolder)
{
    // "etc" is an ordinary file, so no folder can be made below it.
    const QString blocker = TestEnv::writeFile(TestEnv::makeTempDir("blocked") + "/etc", "a file");
    RegistryHive hive(blocker + "/harrowmere/registry.hive", RegScope::Machine);
    EXPECT_FALSE(hive.IsWritable());
    EXPECT_THROW(hive.WriteValue(kKey, "X", RegValue::Int32(1)), RegistryStoreError);
    // Reading is milder than writing: a hive that is not there counts as empty and raises nothing.
    EXPECT_FALSE(hive.KeyExists(kKey));
}

TEST(RegistryStore, WritableOnlyWhenTheFolderCanBeWritten)
{
    // Permission bits do not stop root, so the checks after chmod would fail.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    const QString dir = TestEnv::makeTempDir("readonly");
    RegistryHive hive(dir + "/registry.hive", RegScope::Machine);
    // Neither sub nor folder exists yet; the answer follows the existing folder above them, so it
    // changes with the chmod below.
    RegistryHive notYet(dir + "/sub/folder/registry.hive", RegScope::Machine);
    EXPECT_TRUE(hive.IsWritable());
    EXPECT_TRUE(notYet.IsWritable());
    hive.WriteValue(kKey, "X", RegValue::Int32(1));

    ::chmod(QFile::encodeName(dir).constData(), 0500);
    EXPECT_FALSE(hive.IsWritable());
    EXPECT_FALSE(notYet.IsWritable());
    EXPECT_THROW(hive.WriteValue(kKey, "X", RegValue::Int32(2)), RegistryStoreError);
    // Mode 0500 still allows reading, and the refused write of 2 must not show in the value.
    EXPECT_EQ(hive.ReadValue(kKey, "X")->Number, 1);
    ::chmod(QFile::encodeName(dir).constData(), 0700);
}
