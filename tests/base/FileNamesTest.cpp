/*
 * Tests that file name bytes turn into text and back without loss. Valid UTF-8 becomes its
 * characters, while a byte that cannot be read as UTF-8 becomes one character of its own, U+F700
 * plus the byte. Encode undoes this, ForDisplay writes such bytes as \xNN, and FromDisplay turns
 * that form back into the name. A table of chosen cases comes first, then a bulk check that these
 * steps undo each other.
 */
#include "FileNames.h"
#include "Exceptions.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Code points above U+FFFF become a surrogate pair, so the text can have more units than the list
// has entries.
QString Chars(std::initializer_list<char32_t> cps)
{
    QString s;
    for (char32_t cp : cps)
        s += QString::fromUcs4(&cp, 1);
    return s;
}

struct DecodeCase {
    const char* what;
    QByteArray bytes;
    QString text;
};

} // namespace

TEST(FileNames, DecodesEachFormAndEncodesItBack)
{
    // Byte 0xFF gives 0xF700 + 0xFF = U+F7FF. The real character U+F7FF has the valid UTF-8 form
    // EF 9F BF, yet its three bytes are escaped one by one; otherwise it would read the same as a
    // lone 0xFF and could not be encoded back to its own bytes. The neighbours of the range,
    // U+F77F and U+F800, stay as they are.
    const DecodeCase cases[] = {
        {"ASCII", "plain.txt", "plain.txt"},
        {"UTF-8", "caf\xC3\xA9", Chars({'c', 'a', 'f', 0xE9})},
        {"four bytes", "\xF0\x9F\x98\x80", Chars({0x1F600})},
        {"invalid byte", "coll\xFF.txt", Chars({'c', 'o', 'l', 'l', 0xF7FF, '.', 't', 'x', 't'})},
        {"other invalid byte", "coll\xFE", Chars({'c', 'o', 'l', 'l', 0xF7FE})},
        {"real replacement character", "\xEF\xBF\xBD", Chars({0xFFFD})},
        {"real character of the escape range", "\xEF\x9F\xBF", Chars({0xF7EF, 0xF79F, 0xF7BF})},
        {"first of the escape range", "\xEF\x9E\x80", Chars({0xF7EF, 0xF79E, 0xF780})},
        {"neighbours of the range stay", "\xEF\x9D\xBF\xEF\xA0\x80", Chars({0xF77F, 0xF800})},
        {"overlong slash", "\xC0\xAF", Chars({0xF7C0, 0xF7AF})},
        {"encoded surrogate", "\xED\xA0\x80", Chars({0xF7ED, 0xF7A0, 0xF780})},
        {"above U+10FFFF", "\xF4\x90\x80\x80", Chars({0xF7F4, 0xF790, 0xF780, 0xF780})},
        {"cut sequence", "a\xE2\x82", Chars({'a', 0xF7E2, 0xF782})},
        {"Latin-1 text", "\xE9t\xE9", Chars({0xF7E9, 't', 0xF7E9})},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FileNames::Decode(c.bytes), c.text);
        EXPECT_EQ(FileNames::Decode(c.bytes.constData()), c.text);
        EXPECT_EQ(FileNames::Encode(c.text), c.bytes);
    }
}

TEST(FileNames, EveryByteStringComesBackAndDistinctNamesStayDistinct)
{
    // Every string of one and two bytes, then random strings rich in the
    // bytes that start and continue sequences.
    QHash<QString, QByteArray> seen;
    // The ASSERT macros leave only the lambda, so the loops go on after a failing string.
    auto check = [&](const QByteArray& bytes) {
        const QString text = FileNames::Decode(bytes);
        ASSERT_EQ(FileNames::Encode(text), bytes) << bytes.toHex().constData();
        // A byte may yield one unit at most: four bytes of an emoji give two units, a lone invalid
        // byte gives one.
        ASSERT_LE(text.size(), bytes.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            // Surrogates must come in pairs, high before low, so the text stays valid UTF-16.
            ASSERT_FALSE(c.isHighSurrogate() && (i + 1 == text.size() || !text.at(i + 1).isLowSurrogate()));
            ASSERT_FALSE(c.isLowSurrogate() && (i == 0 || !text.at(i - 1).isHighSurrogate()));
        }
        // The display form carries no escape, control or non-character and reads back as the name.
        const QString shown = FileNames::ForDisplay(text);
        ASSERT_EQ(FileNames::FromDisplay(shown), text) << bytes.toHex().constData();
        for (const QChar c : shown)
            ASSERT_TRUE(c.unicode() >= 0x20 && c.unicode() < 0xFFFE && !FileNames::HasEscapes(QString(c)))
                << bytes.toHex().constData();
    };
    // Starts at 1 because a file name cannot hold a zero byte; that gives 255 single bytes and 255
    // * 255 pairs.
    for (int a = 1; a < 256; ++a) {
        check(QByteArray(1, char(a)));
        for (int b = 1; b < 256; ++b) {
            const QByteArray two = QByteArray(1, char(a)) + char(b);
            check(two);
            const QString text = FileNames::Decode(two);
            ASSERT_FALSE(seen.contains(text)) << two.toHex().constData();
            seen.insert(text, two);
        }
    }
    // The fixed seed gives the same 20000 strings in each run, so a failure can be repeated.
    std::mt19937 random(15);
    const unsigned char pool[] = {'a',  0x7F, 0x80, 0x9E, 0x9F, 0xBF, 0xC2, 0xDF, 0xE0, 0xED, 0xEF,
                                  0xF0, 0xF4, 0xF5, 0xFE, 0xFF, 0xA0, 0x90, '\\', 'x', '4', 'F', 0x01, 0x0A};
    for (int n = 0; n < 20000; ++n) {
        QByteArray bytes;
        const int len = 1 + int(random() % 12);
        for (int k = 0; k < len; ++k)
            bytes += char(pool[random() % sizeof pool]);
        check(bytes);
    }
}

TEST(FileNames, ShowsEscapedBytesReadably)
{
    EXPECT_EQ(FileNames::ForDisplay(FileNames::Decode(QByteArray("coll\xFF.txt"))),
              QStringLiteral("coll\\xFF.txt"));
    EXPECT_EQ(FileNames::ForDisplay(FileNames::Decode(QByteArray("\xEF\x9F\xBF\x80"))),
              QStringLiteral("\\xEF\\x9F\\xBF\\x80"));
    // Characters no report can carry, and text that would read as an escape.
    const struct {
        QString name;
        QString shown;
    } cases[] = {
        {Chars({'a', 0x01, 'b', 0x0A}), QStringLiteral("a\\x01b\\x0A")},
        {Chars({0xFFFE, 0xFFFF}), QStringLiteral("\\xEF\\xBF\\xBE\\xEF\\xBF\\xBF")},
        {QStringLiteral("_x0041_ \\x41 \\xZZ \\"), QStringLiteral("_x0041_ \\x5Cx41 \\xZZ \\")},
        {Chars({0xFEFF, 'n'}), Chars({0xFEFF, 'n'})},
    };
    // A backslash is written as \x5C where x and two hex digits follow it, since \x41 would
    // otherwise read back as the letter A; \xZZ and a final backslash stay. U+FFFE is shown by its
    // UTF-8 bytes EF BF BE.
    for (const auto& c : cases) {
        EXPECT_EQ(FileNames::ForDisplay(c.name), c.shown);
        EXPECT_EQ(FileNames::FromDisplay(c.shown), c.name);
    }
    // A message keeps its line breaks and shows only the bytes.
    EXPECT_EQ(FileNames::ForMessage(FileNames::Decode(QByteArray("failed:\r\n/t/a\xFF"))),
              QStringLiteral("failed:\r\n/t/a\\xFF"));
    // Rows stored before the encoding existed hold U+FFFD: they read and
    // show as that character and encode as its UTF-8 bytes.
    const QString stored = Chars({'c', 'o', 'l', 'l', 0xFFFD});
    EXPECT_EQ(FileNames::ForDisplay(stored), stored);
    EXPECT_EQ(FileNames::Encode(stored), QByteArray("coll\xEF\xBF\xBD"));
    EXPECT_FALSE(FileNames::HasEscapes(stored));
    EXPECT_TRUE(FileNames::HasEscapes(FileNames::Decode(QByteArray("\x80"))));
    // A null pointer must give a null string, not merely an empty one.
    EXPECT_TRUE(FileNames::Decode(nullptr).isNull());
    // Errors name such a path readably.
    const EOSError error = EOSError::CreateWithPath(2, FileNames::Decode(QByteArray("/t/a\xFF")));
    EXPECT_TRUE(error.Message().endsWith(QStringLiteral("Path: /t/a\\xFF"))) << error.Message().toStdString();
}
