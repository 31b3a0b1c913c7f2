#pragma once

#include <QByteArray>
#include <QString>

// File names are bytes on Linux, and not every byte string is UTF-8. These
// functions turn a name or path into a QString and back without losing a
// byte, so that two names that differ on disk stay two names in the database
// and a stored name leads back to its file.
//
// Decoding keeps every well-formed UTF-8 sequence as its character. A byte
// that is not part of one (0x80..0xFF) becomes the private-use character
// U+F700 + byte (U+F780..U+F7FF). So that no real name collides with an
// escaped one, a real character of that same range is decoded as the three
// escapes of its own three UTF-8 bytes. Encoding maps each of U+F780..U+F7FF
// back to its byte and every other character to UTF-8, so
// Encode(Decode(bytes)) == bytes for every byte string. The decoded text is
// valid Unicode (no lone surrogates), so every database stores it as it is,
// and it never holds more UTF-16 units than the name has bytes.
//
// Every place that hands a file name or path between QString and a system
// call uses these two functions instead of QFile::encodeName/decodeName.
namespace FileNames {

// The first and last character that stand for a single byte.
constexpr char16_t FirstEscape = 0xF780;
constexpr char16_t LastEscape = 0xF7FF;

QString Decode(const QByteArray& bytes);
QString Decode(const char* bytes);
QByteArray Encode(const QString& name);

// True when the text holds a character that stands for a single byte.
bool HasEscapes(const QString& name);

// The name as it leaves the program (lists, reports, messages): text that
// every reader and every XML 1.0 document can carry, and that FromDisplay
// turns back into the same name. Written as "\xHH" (two upper-case hex
// digits):
// - each byte that is not part of UTF-8 (an escaped byte),
// - each byte of a control character U+0000..U+001F, U+FFFE and U+FFFF
//   (which XML cannot hold and which would break a report's lines),
// - a backslash that is followed by "x" and two hex digits (as "\x5C"), so
//   that a name that really holds such text reads back as itself.
// Everything else is unchanged, so ordinary names look as they are.
QString ForDisplay(const QString& name);

// A message that may quote names (errors, logs): each escaped byte as "\xHH",
// everything else unchanged, so that its own line breaks stay line breaks.
QString ForMessage(const QString& text);

// The name that ForDisplay wrote: each "\xHH" is the byte HH again, and a
// run of them that is UTF-8 is the character it spells.
QString FromDisplay(const QString& text);

} // namespace FileNames
