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

QString ForDisplay(const QString& name)
{
    if (!HasEscapes(name))
        return name;
    QString out;
    out.reserve(name.size() + 16);
    for (const QChar c : name) {
        if (IsEscape(c.unicode()))
            out += QStringLiteral("\\x") + QString::number(c.unicode() - 0xF700, 16).toUpper();
        else
            out += c;
    }
    return out;
}

} // namespace FileNames
