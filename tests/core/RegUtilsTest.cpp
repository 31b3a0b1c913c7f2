/*
 * Checks TRegUtils and TKovRegIniFile, which read and write registry-style keys and values kept in
 * one store file for the machine and one for the user. Many tests write through one interface and
 * check through another, for example with TRegUtils on one side and the RegistryHive from
 * Machine() on the other. SetUp derives Key from the running test's name, and TearDown deletes it
 * from both stores, so no test sees another's data. In a path given as a single text the last part
 * names the value and the parts before it name the key.
 */
#include "RegUtils.h"
#include "AppPaths.h"
#include "RegistryStore.h"
#include "TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Each test works below a key of its own in the test program's private stores.
class RegUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Key = QStringLiteral("Software\\Kov Software\\Test\\") + info->name();
    }
    void TearDown() override
    {
        // Both stores are cleared whether or not the test wrote to them, so deleting a key that
        // does not exist must not raise.
        TRegUtils::DeleteHive(Key, HKEY_LOCAL_MACHINE);
        TRegUtils::DeleteHive(Key, HKEY_CURRENT_USER);
    }
    RegistryHive& Machine() { return *TRegUtils::Hive(HKEY_LOCAL_MACHINE); }
    QString Key;
};

} // namespace

TEST_F(RegUtilsTest, GetKeyValueReadsIntegersTextsAndBinaryData)
{
    // The values are written straight to the hive because each one needs a type of its own.
    Machine().WriteValue(Key, "Dword", RegValue::Int32(-7));
    Machine().WriteValue(Key, "Five", RegValue::String("5"));
    Machine().WriteValue(Key, "Hex", RegValue::String("$1F"));
    Machine().WriteValue(Key, "Word", RegValue::String("five"));
    Machine().WriteValue(Key, "Empty", RegValue::String(""));
    Machine().WriteValue(Key, "Bytes", RegValue::Binary(QByteArray("\x02\x01", 2)));
    Machine().WriteValue(Key, "Qword", RegValue::Int64(Q_INT64_C(0x100000003)));
    // 42 is the default passed in, used for a missing value and for an empty text, while a text
    // that is no number gives 0. "$1F" is read as hexadecimal, 31. The bytes 02 01 count from the
    // lowest, so they give 0x0102 = 258. The 64-bit value 0x100000003 keeps only its low 32 bits,
    // which leaves 3.
    const struct {
        const char* name;
        int expected;
    } cases[] = {
        {"Dword", -7}, {"Five", 5},    {"Hex", 31},  {"Word", 0},
        {"Empty", 42}, {"Bytes", 258}, {"Qword", 3}, {"Missing", 42},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TRegUtils::GetKeyValue(Key + "\\" + c.name, 42), c.expected) << c.name;
    EXPECT_EQ(TRegUtils::GetKeyValue(Key + "\\NoSuchKey\\Dword", 42), 42);
}

TEST_F(RegUtilsTest, BooleansAreExactlyOne)
{
    TRegUtils::SetKeyBool(Key + "\\On", true);
    // 2 shows that a number other than 0 is not enough: only 1 reads as true.
    TRegUtils::SetKeyValue(Key + "\\Two", 2);
    EXPECT_TRUE(TRegUtils::GetKeyBool(Key + "\\On"));
    EXPECT_FALSE(TRegUtils::GetKeyBool(Key + "\\Two"));
    EXPECT_FALSE(TRegUtils::GetKeyBool(Key + "\\Missing"));
    TRegUtils::SetKeyBool(Key + "\\On", false);
    // False is stored as 0 and does not remove the value; the arrow relies on the value being
    // there.
    EXPECT_EQ(Machine().ReadValue(Key, "On")->Number, 0);
}

TEST_F(RegUtilsTest, SetKeyStringCreatesTheKeysAlongThePath)
{
    // A backslash at the start of the path is accepted, and the missing keys A and B are made on
    // the way.
    TRegUtils::SetKeyString("\\" + Key + "\\A\\B\\Name", "value");
    // This form takes the key, the value name and the text separately.
    TRegUtils::SetKeyString(Key + "\\A", "Ident", "other");
    EXPECT_TRUE(Machine().KeyExists(Key + "\\A\\B"));
    // Key and value names are found regardless of case.
    EXPECT_EQ(TRegUtils::GetKeyString(Key + "\\a\\b\\NAME"), "value");
    EXPECT_EQ(TRegUtils::GetKeyString(Key + "\\A", "ident", "default"), "other");
    EXPECT_EQ(TRegUtils::GetKeyString(Key + "\\Missing", "Ident", "default"), "default");
    EXPECT_EQ(TRegUtils::GetKeyString(Key + "\\A", "Missing", "default"), "default");
    // The form with a single path has no default to fall back on, so a missing value gives an
    // empty text.
    EXPECT_EQ(TRegUtils::GetKeyString(Key + "\\Missing\\Name"), "");
}

TEST_F(RegUtilsTest, GetKeyStringOfANumberRaises)
{
    TRegUtils::SetKeyValue(Key + "\\Number", 5);
    // A number is not turned into text: asking for it as a string is an error.
    EXPECT_THROW(TRegUtils::GetKeyString(Key + "\\Number"), ERegistryError);
    Machine().WriteValue(Key, "Expand", RegValue::ExpandString("%HOME%"));
    // An expandable text comes back as stored, with %HOME% not replaced.
    EXPECT_EQ(TRegUtils::GetKeyString(Key + "\\Expand"), "%HOME%");
}

TEST_F(RegUtilsTest, GetKeyExistsFindsValuesAndSubKeys)
{
    TRegUtils::SetKeyString(Key + "\\Sub\\Value", "x");
    EXPECT_TRUE(TRegUtils::GetKeyExists(Key + "\\Sub"));
    // The last part of the path may name a sub key or a value; the answer is false only if it is
    // neither.
    EXPECT_TRUE(TRegUtils::GetKeyExists(Key + "\\Sub\\Value"));
    EXPECT_FALSE(TRegUtils::GetKeyExists(Key + "\\Sub\\Other"));
    EXPECT_FALSE(TRegUtils::GetKeyExists(Key + "\\Missing\\Value"));
}

TEST_F(RegUtilsTest, DeleteKeyDeletesTheValueElseTheWholeSubKey)
{
    // Name is now both a value in Key and a sub key of Key. The first DeleteKey takes the value
    // and leaves the sub key alone; the second finds no value and removes the sub key with
    // everything below it.
    TRegUtils::SetKeyString(Key + "\\Name", "value");
    TRegUtils::SetKeyString(Key + "\\Name\\Deep\\Value", "x");
    TRegUtils::DeleteKey(Key + "\\Name");
    EXPECT_FALSE(Machine().ReadValue(Key, "Name").has_value());
    EXPECT_TRUE(Machine().KeyExists(Key + "\\Name\\Deep"));
    TRegUtils::DeleteKey(Key + "\\Name");
    EXPECT_FALSE(Machine().KeyExists(Key + "\\Name"));
    TRegUtils::DeleteKey(Key + "\\Missing\\Name"); // nothing to do, no error
}

TEST_F(RegUtilsTest, DeleteHiveAndDeleteHiveIfEmpty)
{
    TRegUtils::SetKeyString(Key + "\\Full\\Value", "x");
    Machine().CreateKey(Key + "\\Empty");
    // Full holds a value and must stay, while the bare key Empty goes. DeleteHive further down
    // removes Full despite its contents.
    TRegUtils::DeleteHiveIfEmpty(Key + "\\Full");
    TRegUtils::DeleteHiveIfEmpty(Key + "\\Empty");
    EXPECT_TRUE(Machine().KeyExists(Key + "\\Full"));
    EXPECT_FALSE(Machine().KeyExists(Key + "\\Empty"));
    TRegUtils::DeleteHive(Key + "\\Full");
    EXPECT_FALSE(Machine().KeyExists(Key + "\\Full"));
}

TEST_F(RegUtilsTest, RootsMapToTheMachineAndUserStores)
{
    // The same path gets a different number under each root, so a mix-up of the two stores would
    // show.
    TRegUtils::SetKeyValue(Key + "\\Scope", 1, HKEY_LOCAL_MACHINE);
    TRegUtils::SetKeyValue(Key + "\\Scope", 2, HKEY_CURRENT_USER);
    TRegUtils::SetKeyString("Test\\" + Key + "\\Class", "c", HKEY_CLASSES_ROOT);
    EXPECT_EQ(TRegUtils::GetKeyValue(Key + "\\Scope", 0, HKEY_LOCAL_MACHINE), 1);
    EXPECT_EQ(TRegUtils::GetKeyValue(Key + "\\Scope", 0, HKEY_CURRENT_USER), 2);
    EXPECT_EQ(TRegUtils::HiveFileName(HKEY_LOCAL_MACHINE), AppPaths::SysConfDir() + "/registry.hive");
    EXPECT_EQ(TRegUtils::HiveFileName(HKEY_CURRENT_USER), AppPaths::UserConfigDir() + "/registry.hive");
    // The classes root has no store of its own: its keys lie below Software\Classes in the machine
    // store.
    EXPECT_EQ(Machine().ReadValue("Software\\Classes\\Test\\" + Key, "Class")->Text, "c");
    // This key lies outside Key, so TearDown would not remove it.
    TRegUtils::DeleteHive("Software\\Classes\\Test");

    // HKEY_USERS has no store behind it: reading falls back to the default, while writing raises
    // so that no data is lost unnoticed.
    EXPECT_EQ(TRegUtils::GetKeyValue(Key + "\\Scope", 9, HKEY_USERS), 9);
    EXPECT_THROW(TRegUtils::SetKeyValue(Key + "\\Scope", 1, HKEY_USERS), ERegistryError);
}

TEST_F(RegUtilsTest, RemoteRegistriesAreRefusedLocalNamesAreNot)
{
    TRegUtils::SetKeyString(Key + "\\Name", "v");
    // "localhost" and "." both mean this machine and lead to the same store as no name at all.
    EXPECT_EQ(TRegUtils::GetKeyString(Key + "\\Name", HKEY_LOCAL_MACHINE, "localhost"), "v");
    EXPECT_EQ(TRegUtils::GetKeyString(Key + "\\Name", HKEY_LOCAL_MACHINE, "."), "v");
    EXPECT_THROW(TRegUtils::GetKeyString(Key + "\\Name", HKEY_LOCAL_MACHINE, "fileserver.example"),
                 ERegistryError);
    EXPECT_THROW(TRegUtils::HasAccess(Key, KEY_READ, "\\\\fileserver"), ERegistryError);
}

TEST_F(RegUtilsTest, HasAccessNeedsTheKeyAndForWritingAWritableStore)
{
    TRegUtils::SetKeyString(Key + "\\Name", "v");
    EXPECT_TRUE(TRegUtils::HasAccess(Key, KEY_READ));
    EXPECT_TRUE(TRegUtils::HasAccess(Key, KEY_ALL_ACCESS));
    EXPECT_FALSE(TRegUtils::HasAccess(Key + "\\Missing", KEY_READ));
    // The checks below expect a refusal, which permission bits do not bring about for root.
    if (::geteuid() == 0)
        return; // root may write anywhere
    const QByteArray dir = QFile::encodeName(AppPaths::SysConfDir());
    ::chmod(dir.constData(), 0500);
    EXPECT_TRUE(TRegUtils::HasAccess(Key, KEY_READ));
    // Only the folder has lost its write permission, not the store file, and that alone must be
    // enough to refuse writing.
    EXPECT_FALSE(TRegUtils::HasAccess(Key, KEY_WRITE));
    // The checks here do not stop the test on failure, so the mode is restored either way.
    // TearDown needs that to delete Key from this store.
    EXPECT_THROW(TRegUtils::SetKeyValue(Key + "\\X", 1), ERegistryError);
    ::chmod(dir.constData(), 0700);
}

TEST_F(RegUtilsTest, ADamagedStoreIsAClearError)
{
    const QString dir = TestEnv::makeTempDir("damaged");
    const QByteArray saved = qgetenv("HARROWMERE_SYSCONFDIR");
    // The variable moves the machine store to the damaged folder. It is put back at the end,
    // before TearDown opens the machine store again.
    qputenv("HARROWMERE_SYSCONFDIR", QFile::encodeName(dir));
    TestEnv::writeFile(dir + "/registry.hive", "not a settings file");
    try {
        TRegUtils::GetKeyValue(Key + "\\X", 1);
        ADD_FAILURE() << "no error";
    } catch (const ERegistryError& e) {
        // The message must name the file, so that a user knows which one to repair.
        EXPECT_TRUE(e.Message().contains(dir + "/registry.hive")) << e.Message().toStdString();
    }
    qputenv("HARROWMERE_SYSCONFDIR", saved);
}

TEST_F(RegUtilsTest, IniFloatsAndSections)
{
    TKovRegIniFile ini(Key, HKEY_CURRENT_USER);
    RegistryHive& user = *TRegUtils::Hive(HKEY_CURRENT_USER);
    // Reading a missing value returns the default and must not create the section, as the next
    // line checks.
    EXPECT_EQ(ini.ReadFloat("Chart", "Ratio", 2.5), 2.5);
    EXPECT_FALSE(user.KeyExists(Key + "\\Chart"));
    // The old entry shows that ReadSection leaves the list alone when the section is missing; a
    // later call that succeeds replaces it.
    QStringList names{"stale"};
    EXPECT_FALSE(ini.ReadSection("Chart", names));
    EXPECT_EQ(names, QStringList{"stale"});

    ini.WriteFloat("Chart", "Ratio", -0.1);
    ini.WriteString("Chart", "Title", "t");
    // An empty section name means Key itself.
    ini.WriteFloat("", "Top", 1e300);
    EXPECT_EQ(ini.ReadFloat("chart", "ratio", 0), -0.1);
    EXPECT_EQ(ini.ReadFloat("", "Top", 0), 1e300);
    // The number is stored as the eight bytes of a double, not as text, which is why -0.1 and
    // 1e300 compare exactly above.
    EXPECT_EQ(user.ReadValue(Key + "\\Chart", "Ratio")->Data.size(), 8);
    EXPECT_TRUE(ini.ReadSection("Chart", names));
    EXPECT_EQ(names, (QStringList{"Ratio", "Title"}));

    // Title holds text, so reading it as a float raises. The reads that follow depend on the
    // object being back at Key afterwards.
    EXPECT_THROW(ini.ReadFloat("Chart", "Title", 0), ERegistryError);
    EXPECT_EQ(ini.CurrentPath(), Key); // restored after the error
    EXPECT_EQ(ini.ReadString("Chart", "Title", "d"), "t");
    EXPECT_EQ(ini.ReadInteger("Chart", "Missing", 3), 3);
}
