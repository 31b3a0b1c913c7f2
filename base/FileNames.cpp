#include "FileNames.h"

#include <cstring>

namespace FileNames {

namespace {

// The length of the well-formed UTF-8 sequence at s (at most n bytes left),
// 0 when the bytes there are not one; cp receives its code point.
int SequenceAt(const unsigned char* s, qsizetype n, char32_t& cp)
{
    const unsigned char b = s[0];
    auto cont = [&](int i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return i < n && s[i] >= lo && s[i] <= hi;
    };
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF) {
        if (!cont(1))
            return 0;
        cp = (char32_t(b & 0x1F) << 6) | (s[1] & 0x3F);
        return 2;
    }
    if (b >= 0xE0 && b <= 0xEF) {
        // No overlong forms (E0 A0..) and no surrogates (ED ..9F).
        const unsigned char lo = b == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = b == 0xED ? 0x9F : 0xBF;
        if (!cont(1, lo, hi) || !cont(2))
            return 0;
        cp = (char32_t(b & 0x0F) << 12) | (char32_t(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        // No overlong forms (F0 90..) and nothing above U+10FFFF (F4 ..8F).
        const unsigned char lo = b == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b == 0xF4 ? 0x8F : 0xBF;
        if (!cont(1, lo, hi) || !cont(2) || !cont(3))
            return 0;
        cp = (char32_t(b & 0x07) << 18) | (char32_t(s[1] & 0x3F) << 12) | (char32_t(s[2] & 0x3F) << 6) |
             (s[3] & 0x3F);
        return 4;
    }
    return 0;
}

bool IsEscape(char16_t c)
{
    return c >= FirstEscape && c <= LastEscape;
}

QString DecodeBytes(const char* data, qsizetype n)
{
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    qsizetype ascii = 0;
    while (ascii < n && s[ascii] < 0x80)
        ++ascii;
    if (ascii == n)
        return QString::fromLatin1(data, n);

    QString out;
    out.reserve(n);
    out.append(QLatin1StringView(data, ascii));
    for (qsizetype i = ascii; i < n;) {
        char32_t cp = 0;
        const int len = SequenceAt(s + i, n - i, cp);
        if (len == 0) {
            out.append(QChar(char16_t(0xF700 + s[i])));
            ++i;
            continue;
        }
        if (cp >= FirstEscape && cp <= LastEscape) {
            // A real character of the escape range: its bytes one by one, so
            // that it cannot be mistaken for the byte it would stand for.
            for (int k = 0; k < len; ++k)
                out.append(QChar(char16_t(0xF700 + s[i + k])));
        } else if (cp < 0x10000) {
            out.append(QChar(char16_t(cp)));
        } else {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        }
        i += len;
    }
    return out;
}

} // namespace

QString Decode(const QByteArray& bytes)
{
    return DecodeBytes(bytes.constData(), bytes.size());
}

QString Decode(const char* bytes)
{
    return bytes ? DecodeBytes(bytes, static_cast<qsizetype>(std::strlen(bytes))) : QString();
}

bool HasEscapes(const QString& name)
{
    for (const QChar c : name)
        if (IsEscape(c.unicode()))
            return true;
    return false;
}

QByteArray Encode(const QString& name)
{
    if (!HasEscapes(name))
        return name.toUtf8(); // a lone surrogate, which Decode never makes, becomes "?"
    QByteArray out;
    out.reserve(name.size() * 3);
    qsizetype from = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (!IsEscape(c))
            continue;
        out += QStringView(name).mid(from, i - from).toUtf8();
        out += char(c - 0xF700);
        from = i + 1;
    }
    out += QStringView(name).mid(from).toUtf8();
    return out;
}

namespace {

bool IsHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// True when the text at i reads as an escape: a backslash, "x" and two hex digits.
bool EscapeTextAt(QStringView text, qsizetype i)
{
    return i + 3 < text.size() && text[i] == u'\\' && text[i + 1] == u'x' && IsHexDigit(text[i + 2]) &&
           IsHexDigit(text[i + 3]);
}

bool NeedsDisplayEscape(QStringView text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    return IsEscape(c) || c < 0x20 || c == 0xFFFE || c == 0xFFFF || (c == u'\\' && EscapeTextAt(text, i));
}

void AppendByte(QString& out, unsigned byte)
{
    static const char digits[] = "0123456789ABCDEF";
    out += u'\\';
    out += u'x';
    out += QLatin1Char(digits[(byte >> 4) & 0xF]);
    out += QLatin1Char(digits[byte & 0xF]);
}

} // namespace

QString ForDisplay(const QString& name)
{
    qsizetype first = 0;
    while (first < name.size() && !NeedsDisplayEscape(name, first))
        ++first;
    if (first == name.size())
        return name;
    QString out;
    out.reserve(name.size() + 16);
    out += QStringView(name).left(first);
    for (qsizetype i = first; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (!NeedsDisplayEscape(name, i)) {
            out += QChar(c);
        } else if (IsEscape(c)) {
            AppendByte(out, c - 0xF700);
        } else if (c >= 0xFFFE) {
            for (const char b : QString(QChar(c)).toUtf8())
                AppendByte(out, static_cast<unsigned char>(b));
        } else {
            AppendByte(out, c); // a control character or the backslash
        }
    }
    return out;
}

QString ForMessage(const QString& text)
{
    if (!HasEscapes(text))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (IsEscape(c.unicode()))
            AppendByte(out, c.unicode() - 0xF700);
        else
            out += c;
    }
    return out;
}

QString FromDisplay(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && !EscapeTextAt(text, i))
        ++i;
    if (i == text.size())
        return text;
    // Each written byte becomes the character Decode makes of it alone; the
    // round trip through bytes then joins the runs that spell a character.
    QString bytewise;
    bytewise.reserve(text.size());
    bytewise += QStringView(text).left(i);
    while (i < text.size()) {
        if (EscapeTextAt(text, i)) {
            const unsigned byte = QStringView(text).mid(i + 2, 2).toUInt(nullptr, 16);
            bytewise += QChar(char16_t(byte < 0x80 ? byte : 0xF700 + byte));
            i += 4;
        } else {
            bytewise += text.at(i++);
        }
    }
    return Decode(Encode(bytewise));
}

} // namespace FileNames
