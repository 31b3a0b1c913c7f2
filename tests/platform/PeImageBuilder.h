/*
 * Data is put together from the inside out: versionBlock nests the results of block into a version
 * tree, and image lays a resource directory in front of it, pads the section and sets the PE
 * headers before that. The numbers are written little-endian at fixed offsets, so a change in the
 * size of one part means changing the offsets that point past it. A test varies the result through
 * Options alone.
 */
#pragma once

// Builds small Windows PE images with a version resource, so that the
// version reader can be tested without any outside binary.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>

namespace PeImageBuilder {

struct Options {
    bool is64Bit = false;
    // Each half holds two 16-bit parts, the higher first: 8 and 1 here, 3 and 1234 below, the same
    // version as the FileVersion text.
    uint32_t fileVersionMS = 0x00080001;
    uint32_t fileVersionLS = 0x00030000 | 1234;
    uint32_t flagsMask = 0x3F;
    uint32_t flags = 0;
    uint32_t fileType = 1;
    uint32_t fileSubtype = 0;
    // Language and code page in hex, as the key of the string table. The two numbers below say the
    // same for the translation entry and do not follow a change made here.
    QString table = "040904b0";
    uint16_t language = 0x0409;
    uint16_t codePage = 0x04b0;
    QList<QPair<QString, QString>> texts = {{"CompanyName", "Example Tools"},
                                            {"FileVersion", "8, 1, 3, 1234"},
                                            {"ProductName", "Example Product"},
                                            {"ProductVersion", "8.1"},
                                            {"InternalName", "example"}};
};

// Overwrites two bytes in place, low byte first; the array must already reach past at + 1.
inline void put16(QByteArray& b, qsizetype at, uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

inline void put32(QByteArray& b, qsizetype at, uint32_t v)
{
    put16(b, at, uint16_t(v & 0xFFFF));
    put16(b, at + 2, uint16_t(v >> 16));
}

// Counts from the start of b, which fits only because every block itself starts on a four-byte
// border within its parent.
inline void pad4(QByteArray& b)
{
    while (b.size() % 4)
        b.append('\0');
}

inline QByteArray utf16z(const QString& s)
{
    QByteArray b;
    for (QChar c : s) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    b.append(2, '\0');
    return b;
}

// Lays out one node: total length, value length, type, key, value, children. The value length is
// the caller's, since texts count in characters and binary values in bytes. Key "ProductVersion"
// with text "8.1" takes 6 + 30 + 8 = 44 bytes and needs no padding.
inline QByteArray block(const QString& key, const QByteArray& value, uint16_t valueLength, uint16_t type,
                        const QList<QByteArray>& children = {})
{
    QByteArray b(6, '\0');
    put16(b, 2, valueLength);
    put16(b, 4, type);
    b += utf16z(key);
    pad4(b);
    b += value;
    for (const QByteArray& c : children) {
        pad4(b);
        b += c;
    }
    // The length is known only now. Padding after this block is added by the parent and not
    // counted.
    put16(b, 0, uint16_t(b.size()));
    return b;
}

inline QByteArray versionBlock(const Options& o)
{
    // The fixed part is 13 numbers of 32 bits. The product version repeats the file version, and
    // the last two numbers, the date, stay zero.
    QByteArray fixed(52, '\0');
    put32(fixed, 0, 0xFEEF04BD);
    put32(fixed, 4, 0x00010000);
    put32(fixed, 8, o.fileVersionMS);
    put32(fixed, 12, o.fileVersionLS);
    put32(fixed, 16, o.fileVersionMS);
    put32(fixed, 20, o.fileVersionLS);
    put32(fixed, 24, o.flagsMask);
    put32(fixed, 28, o.flags);
    put32(fixed, 32, 0x00040004);
    put32(fixed, 36, o.fileType);
    put32(fixed, 40, o.fileSubtype);

    QList<QByteArray> strings;
    for (const auto& [name, text] : o.texts) {
        const QByteArray v = utf16z(text);
        // Counted in UTF-16 units with the closing zero, so "8.1" gives 4.
        strings.append(block(name, v, uint16_t(v.size() / 2), 1));
    }
    QByteArray translation(4, '\0');
    put16(translation, 0, o.language);
    put16(translation, 2, o.codePage);
    const QByteArray stringInfo = block("StringFileInfo", {}, 0, 1, {block(o.table, {}, 0, 1, strings)});
    const QByteArray varInfo = block("VarFileInfo", {}, 0, 1, {block("Translation", translation, 4, 0)});
    return block("VS_VERSION_INFO", fixed, 52, 0, {stringInfo, varInfo});
}

// A PE image of one ".rsrc" section holding the version resource.
inline QByteArray image(const Options& o = Options())
{
    const uint32_t sectionRva = 0x1000;
    const uint32_t sectionOffset = 0x200;
    const QByteArray version = versionBlock(o);

    // Resource tree: type 16 -> id 1 -> language -> data entry -> block.
    QByteArray rsrc(0x58, '\0');
    // Each directory is a 16-byte header and one 8-byte entry, so the three start at 0, 0x18 and
    // 0x30. The data entry follows at 0x48 and the version block at 0x58.
    put16(rsrc, 0x0E, 1);
    put32(rsrc, 0x10, 16);
    // The high bit marks an offset to a further directory; the language entry lacks it, as it
    // points to the data entry.
    put32(rsrc, 0x14, 0x80000000u | 0x18);
    put16(rsrc, 0x18 + 0x0E, 1);
    put32(rsrc, 0x28, 1);
    put32(rsrc, 0x2C, 0x80000000u | 0x30);
    put16(rsrc, 0x30 + 0x0E, 1);
    put32(rsrc, 0x40, o.language);
    put32(rsrc, 0x44, 0x48);
    // Unlike the offsets within the tree, which count from the section start, this is an address
    // in the loaded image.
    put32(rsrc, 0x48, sectionRva + 0x58);
    put32(rsrc, 0x4C, uint32_t(version.size()));
    rsrc += version;
    // Taken before the padding: the headers give this as the size in memory and the padded one as
    // the size in the file.
    const uint32_t rsrcSize = uint32_t(rsrc.size());
    while (rsrc.size() % 0x200)
        rsrc.append('\0');

    // 16 directory entries of 8 bytes follow 96 bytes of fields, or 112 in the 64-bit form.
    const uint16_t optionalSize = o.is64Bit ? 240 : 224;
    QByteArray img(sectionOffset, '\0');
    img[0] = 'M';
    img[1] = 'Z';
    put32(img, 0x3C, 0x40);
    img.replace(0x40, 4, QByteArray("PE\0\0", 4));
    const qsizetype coff = 0x44;
    put16(img, coff, o.is64Bit ? 0x8664 : 0x14C);
    put16(img, coff + 2, 1);
    put16(img, coff + 16, optionalSize);
    put16(img, coff + 18, 0x0102);
    const qsizetype opt = coff + 20;
    put16(img, opt, o.is64Bit ? 0x20B : 0x10B);
    const qsizetype countAt = opt + (o.is64Bit ? 108 : 92);
    put32(img, countAt, 16);
    // The resource directory is the third entry, hence two entries of 8 bytes are skipped after
    // the count.
    put32(img, countAt + 4 + 2 * 8, sectionRva);
    put32(img, countAt + 4 + 2 * 8 + 4, rsrcSize);
    const qsizetype section = opt + optionalSize;
    img.replace(section, 8, QByteArray(".rsrc\0\0\0", 8));
    put32(img, section + 8, rsrcSize);
    put32(img, section + 12, sectionRva);
    put32(img, section + 16, uint32_t(rsrc.size()));
    put32(img, section + 20, sectionOffset);
    return img + rsrc;
}

} // namespace PeImageBuilder
