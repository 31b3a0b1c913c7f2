/*
 * Hashes byte strings and compares text keys with the case of the 26 ASCII letters ignored.
 * HashLittle takes its input in blocks of 12 bytes through three 32-bit words, and the comparer
 * feeds it the folded UTF-16 bytes of a key. Equals and GetHashCode must keep treating the same
 * letters as one, or hash maps built on the comparer would miss keys.
 */
#include "Generics.h"

#include <QByteArray>

namespace {

// k must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined.
inline quint32 rot(quint32 x, int k)
{
    return (x << k) | (x >> (32 - k));
}

inline void mix(quint32& a, quint32& b, quint32& c)
{
    a -= c;
    a ^= rot(c, 4);
    c += b;
    b -= a;
    b ^= rot(a, 6);
    a += c;
    c -= b;
    c ^= rot(b, 8);
    b += a;
    a -= c;
    a ^= rot(c, 16);
    c += b;
    b -= a;
    b ^= rot(a, 19);
    a += c;
    c -= b;
    c ^= rot(b, 4);
    b += a;
}

inline void finalMix(quint32& a, quint32& b, quint32& c)
{
    c ^= b;
    c -= rot(b, 14);
    a ^= c;
    a -= rot(c, 11);
    b ^= a;
    b -= rot(a, 25);
    c ^= b;
    c -= rot(b, 16);
    a ^= c;
    a -= rot(c, 4);
    b ^= a;
    b -= rot(a, 14);
    c ^= b;
    c -= rot(b, 24);
}

// Builds the word byte by byte, lowest first, so neither alignment nor the machine's byte order
// affects the hash: the bytes 01 02 give 0x0201. n may be at most 4.
inline quint32 word(const quint8* k, size_t n)
{
    quint32 w = 0;
    for (size_t i = 0; i < n; ++i)
        w |= quint32(k[i]) << (8 * i);
    return w;
}

inline char16_t foldUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

} // namespace

quint32 HashLittle(const void* data, size_t length, quint32 initval)
{
    const auto* k = static_cast<const quint8*>(data);
    quint32 a, b, c;
    a = b = c = 0xdeadbeef + quint32(length) + initval;
    // Stops with 1 to 12 bytes left, so that a full last block still goes through finalMix: 24
    // bytes take one round here and leave 12.
    while (length > 12) {
        a += word(k, 4);
        b += word(k + 4, 4);
        c += word(k + 8, 4);
        mix(a, b, c);
        length -= 12;
        k += 12;
    }
    // Reached with zero only for empty input, which is answered without reading data.
    if (length == 0)
        return c;
    // The last block, zero-padded: bytes 0-3 into a, 4-7 into b, 8-11 into c.
    a += word(k, std::min<size_t>(length, 4));
    if (length > 4)
        b += word(k + 4, std::min<size_t>(length - 4, 4));
    if (length > 8)
        c += word(k + 8, length - 8);
    finalMix(a, b, c);
    return c;
}

IEqualityComparerPtr<QString> TCaseInSensitiveStringComparer::GetInstance()
{
    static const IEqualityComparerPtr<QString> instance = std::make_shared<TCaseInSensitiveStringComparer>();
    return instance;
}

int TCaseInSensitiveStringComparer::Compare(const QString& left, const QString& right) const
{
    const qsizetype n = std::min(left.size(), right.size());
    const char16_t* l = reinterpret_cast<const char16_t*>(left.constData());
    const char16_t* r = reinterpret_cast<const char16_t*>(right.constData());
    for (qsizetype i = 0; i < n; ++i) {
        // Folding upwards affects the order: "_" lies above "Z" but below "a", so it sorts after
        // all ASCII letters.
        const int d = int(foldUpper(l[i])) - int(foldUpper(r[i]));
        if (d != 0)
            return d;
    }
    return int(left.size() - right.size());
}

bool TCaseInSensitiveStringComparer::Equals(const QString& left, const QString& right) const
{
    // Null and empty strings are equal to each other and to nothing else.
    if (left.isEmpty() || right.isEmpty())
        return left.isEmpty() && right.isEmpty();
    return Compare(left, right) == 0;
}

int TCaseInSensitiveStringComparer::GetHashCode(const QString& value) const
{
    QByteArray bytes(value.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < value.size(); ++i) {
        char16_t c = value.at(i).unicode();
        // Folds down while Compare folds up; both join the same letter pairs, so equal keys still
        // get equal hashes.
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        // The low byte goes first on every machine: "A" is stored as 61 00 in hexadecimal.
        bytes[2 * i] = char(c & 0xFF);
        bytes[2 * i + 1] = char(c >> 8);
    }
    return int(HashLittle(bytes.constData(), size_t(bytes.size()), 0));
}
