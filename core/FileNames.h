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

// The name for people to read (lists, reports, messages): each escaped byte
// as "\xFF", everything else unchanged. Not meant to be decoded back.
QString ForDisplay(const QString& name);

} // namespace FileNames
