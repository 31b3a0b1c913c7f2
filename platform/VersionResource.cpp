/*
 * Finds the version resource in a PE image and decodes its nested blocks into fixed numbers,
 * translations and text tables. ReadFromFile goes from the DOS header to the PE headers and
 * section table, walks the resource directory down to one data entry, and hands those bytes to
 * Parse. Parse descends from the root block with readBlock and forEachChild, each block confined
 * to its parent's range. File reads go through readAt, whose empty result means failure, and
 * addresses become file offsets through rvaToOffset. Both entry points reset the result first, so
 * a failed call leaves it empty.
 */
#include "VersionResource.h"

#include <QFile>

namespace {

constexpr uint32_t kResourceTypeVersion = 16;
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
// A version block's length is a 16-bit count; anything larger is corrupt.
constexpr uint32_t kMaxBlockSize = 0x10000;
constexpr int kMaxSections = 96;

// Does no bounds check, so callers must have checked the range. The uint8_t casts stop bytes from
// 0x80 up being sign-extended where char is signed.
uint16_t u16(const QByteArray& b, qsizetype at)
{
    return uint16_t(uint8_t(b[at])) | uint16_t(uint8_t(b[at + 1])) << 8;
}

// Little-endian, low word first: the bytes BD 04 EF FE give 0x04BD and 0xFEEF, together
// 0xFEEF04BD.
uint32_t u32(const QByteArray& b, qsizetype at)
{
    return uint32_t(u16(b, at)) | uint32_t(u16(b, at + 2)) << 16;
}

bool fits(const QByteArray& b, qint64 at, qint64 len)
{
    return at >= 0 && len >= 0 && at + len <= b.size();
}

// Reads len bytes at offset; an empty array when the file is shorter.
QByteArray readAt(QFile& f, qint64 offset, qint64 len)
{
    // The size is checked before reading, so a huge length from a damaged header fails here. A
    // length of zero also counts as failure.
    if (offset < 0 || len <= 0 || offset + len > f.size() || !f.seek(offset))
        return QByteArray();
    QByteArray data = f.read(len);
    return data.size() == len ? data : QByteArray();
}

struct Section {
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawSize;
    uint32_t rawOffset;
};

// The file offset of a relative virtual address, -1 when no section holds it.
qint64 rvaToOffset(const QList<Section>& sections, uint32_t rva)
{
    for (const Section& s : sections) {
        const uint32_t extent = qMax(s.virtualSize, s.rawSize);
        if (rva >= s.virtualAddress && qint64(rva) < qint64(s.virtualAddress) + extent) {
            const uint32_t delta = rva - s.virtualAddress;
            // The address lies in the section but past its bytes in the file. With virtualAddress
            // 0x1000, virtualSize 0x300, rawSize 0x200 and rawOffset 0x400, address 0x1010 maps to
            // 0x410, while 0x1250 gives -1.
            if (delta >= s.rawSize)
                return -1;
            return qint64(s.rawOffset) + delta;
        }
    }
    return -1;
}

// A block of the version resource: length, value length, type, key, value
// and children, each part aligned to four bytes from the block's start.
struct Block {
    qsizetype start = 0;
    qsizetype end = 0;
    uint16_t valueLength = 0;
    uint16_t type = 0;
    QString key;
    qsizetype valueStart = 0;
    qsizetype childrenStart = 0;
};

qsizetype align4(qsizetype at)
{
    // Rounds up to a multiple of four: 6 becomes 8, and 8 stays 8. Aligning buffer offsets equals
    // aligning from a block's start, because the root starts at 0 and children start at aligned
    // offsets.
    return (at + 3) & ~qsizetype(3);
}

// Reads a zero-ended UTF-16 text from at up to limit; sets at behind it.
QString readText(const QByteArray& b, qsizetype& at, qsizetype limit)
{
    QString text;
    while (at + 2 <= limit) {
        const uint16_t c = u16(b, at);
        at += 2;
        if (c == 0)
            return text;
        text += QChar(c);
    }
    return text;
}

bool readBlock(const QByteArray& b, qsizetype at, qsizetype parentEnd, Block& block)
{
    if (!fits(b, at, 6) || at + 6 > parentEnd)
        return false;
    const uint16_t length = u16(b, at);
    // A length below the six header bytes is refused, which also guarantees that forEachChild
    // moves forward. The second test keeps a child inside its parent.
    if (length < 6 || at + length > parentEnd)
        return false;
    block.start = at;
    block.end = at + length;
    block.valueLength = u16(b, at + 2);
    block.type = u16(b, at + 4);
    qsizetype p = at + 6;
    block.key = readText(b, p, block.end);
    block.valueStart = align4(p);
    // Text values count characters, binary values bytes.
    const qsizetype valueBytes = block.type == 1 ? qsizetype(block.valueLength) * 2 : block.valueLength;
    // Clamped to the end, so a value length that overshoots the block leaves it without children
    // instead of reaching into the next one.
    block.childrenStart = qMin<qsizetype>(align4(block.valueStart + valueBytes), block.end);
    return true;
}

// Calls f for each child block of parent.
template <typename F> void forEachChild(const QByteArray& b, const Block& parent, F f)
{
    qsizetype at = parent.childrenStart;
    Block child;
    while (at < parent.end && readBlock(b, at, parent.end, child)) {
        f(child);
        at = align4(child.end);
    }
}

} // namespace

QString TVersionResource::Text(uint16_t language, uint16_t codePage, const QString& name) const
{
    // Builds the lower-case key that Parse stores: language 0x409 and code page 0x4B0 give "0409"
    // and "04b0".
    const QString table =
        QStringLiteral("%1%2").arg(language, 4, 16, QChar(u'0')).arg(codePage, 4, 16, QChar(u'0'));
    const auto t = StringTables.constFind(table);
    if (t == StringTables.constEnd())
        return QString();
    return t->value(name);
}

namespace VersionResource {

bool Parse(const QByteArray& b, TVersionResource& result)
{
    result = TVersionResource();
    Block root;
    if (!readBlock(b, 0, b.size(), root) || root.key != QLatin1StringView("VS_VERSION_INFO"))
        return false;
    // The fixed part is optional: without it HasFixedInfo stays false, but the texts and
    // translations are still read and Parse succeeds.
    if (root.valueLength >= 52 && fits(b, root.valueStart, 52) &&
        u32(b, root.valueStart) == kFixedInfoSignature) {
        const qsizetype v = root.valueStart;
        result.FileVersionMS = u32(b, v + 8);
        result.FileVersionLS = u32(b, v + 12);
        result.ProductVersionMS = u32(b, v + 16);
        result.ProductVersionLS = u32(b, v + 20);
        result.FileFlagsMask = u32(b, v + 24);
        result.FileFlags = u32(b, v + 28);
        result.FileOS = u32(b, v + 32);
        result.FileType = u32(b, v + 36);
        result.FileSubtype = u32(b, v + 40);
        result.HasFixedInfo = true;
    }
    forEachChild(b, root, [&](const Block& info) {
        if (info.key == QLatin1StringView("StringFileInfo")) {
            forEachChild(b, info, [&](const Block& table) {
                // Lower case here must match the key built in Text. Tables with the same key
                // merge, and a repeated value name keeps the last text.
                auto& texts = result.StringTables[table.key.toLower()];
                forEachChild(b, table, [&](const Block& entry) {
                    qsizetype p = entry.valueStart;
                    const qsizetype limit =
                        qMin<qsizetype>(entry.end, entry.valueStart + qsizetype(entry.valueLength) * 2);
                    texts.insert(entry.key, entry.valueLength ? readText(b, p, limit) : QString());
                });
            });
        } else if (info.key == QLatin1StringView("VarFileInfo")) {
            forEachChild(b, info, [&](const Block& var) {
                if (var.key != QLatin1StringView("Translation"))
                    return;
                // This value is binary, so its length counts bytes: 8 bytes hold two pairs, and a
                // remainder under four bytes is dropped.
                const qsizetype end = qMin<qsizetype>(var.end, var.valueStart + var.valueLength);
                for (qsizetype p = var.valueStart; p + 4 <= end; p += 4)
                    result.Translations.append({u16(b, p), u16(b, p + 2)});
            });
        }
    });
    return true;
}

bool ReadFromFile(const QString& path, TVersionResource& result)
{
    result = TVersionResource();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;

    const QByteArray dos = readAt(f, 0, 64);
    if (dos.isEmpty() || dos[0] != 'M' || dos[1] != 'Z')
        return false;
    const uint32_t peOffset = u32(dos, 0x3C);
    // Four signature bytes plus the 20-byte COFF header, which holds the section count and the
    // size of the optional header.
    const QByteArray pe = readAt(f, peOffset, 24);
    if (pe.isEmpty() || !pe.startsWith(QByteArrayLiteral("PE\0\0")))
        return false;
    const uint16_t sectionCount = u16(pe, 6);
    const uint16_t optionalSize = u16(pe, 20);
    if (sectionCount == 0 || sectionCount > kMaxSections)
        return false;

    const qint64 optionalStart = qint64(peOffset) + 24;
    const QByteArray opt = readAt(f, optionalStart, optionalSize);
    if (opt.size() < 2)
        return false;
    const uint16_t magic = u16(opt, 0);
    qsizetype countAt;
    if (magic == 0x10B)
        countAt = 92; // 32-bit image
    else if (magic == 0x20B)
        countAt = 108; // 64-bit image
    else
        return false;
    // The resource directory has index 2, so the image must declare at least three data
    // directories.
    if (!fits(opt, countAt, 4) || u32(opt, countAt) <= 2)
        return false;
    // Skips the four-byte count and two eight-byte directories: 92 + 4 + 16 = 112 for 32-bit
    // images, 128 for 64-bit ones.
    const qsizetype resourceDirAt = countAt + 4 + 2 * 8;
    if (!fits(opt, resourceDirAt, 8))
        return false;
    const uint32_t resourceRva = u32(opt, resourceDirAt);
    const uint32_t resourceSize = u32(opt, resourceDirAt + 4);
    if (resourceRva == 0 || resourceSize == 0)
        return false;

    const QByteArray table = readAt(f, optionalStart + optionalSize, qint64(sectionCount) * 40);
    if (table.isEmpty())
        return false;
    QList<Section> sections;
    for (int i = 0; i < sectionCount; ++i) {
        const qsizetype s = qsizetype(i) * 40;
        // The section header stores the virtual size before the address, so offsets 12 and 8 are
        // swapped to fit the field order of Section.
        sections.append({u32(table, s + 12), u32(table, s + 8), u32(table, s + 16), u32(table, s + 20)});
    }

    const qint64 resourceStart = rvaToOffset(sections, resourceRva);
    if (resourceStart < 0)
        return false;
    // Walk type -> name -> language, taking the version type and then the
    // first entry of each further level.
    uint32_t dirOffset = 0;
    for (int level = 0; level < 3; ++level) {
        const QByteArray dir = readAt(f, resourceStart + dirOffset, 16);
        if (dir.isEmpty())
            return false;
        // Named entries and numbered entries are counted separately but stored in one list.
        const int entries = u16(dir, 12) + u16(dir, 14);
        if (entries <= 0 || entries > 4096)
            return false;
        const QByteArray list = readAt(f, resourceStart + dirOffset + 16, qint64(entries) * 8);
        if (list.isEmpty())
            return false;
        int chosen = -1;
        for (int e = 0; e < entries && chosen < 0; ++e) {
            const uint32_t id = u32(list, e * 8);
            if (level > 0 || id == kResourceTypeVersion)
                chosen = e;
        }
        if (chosen < 0)
            return false;
        // The high bit marks a subdirectory and the rest is an offset from the resource start:
        // 0x80000030 means a directory at 0x30. The first two levels must lead to directories and
        // the third to a data entry, so the walk ends after three steps even if offsets point
        // back.
        const uint32_t target = u32(list, chosen * 8 + 4);
        const bool isDirectory = target & 0x80000000u;
        if (level < 2 && !isDirectory)
            return false;
        if (level == 2 && isDirectory)
            return false;
        dirOffset = target & 0x7FFFFFFFu;
        if (dirOffset >= resourceSize)
            return false;
    }
    const QByteArray leaf = readAt(f, resourceStart + dirOffset, 16);
    if (leaf.isEmpty())
        return false;
    const uint32_t dataRva = u32(leaf, 0);
    const uint32_t dataSize = u32(leaf, 4);
    if (dataSize == 0 || dataSize > kMaxBlockSize)
        return false;
    // Unlike the directory offsets, the data address is relative to the image, so it needs the
    // section lookup. A result of -1 makes readAt return an empty array, which the next check
    // catches.
    const qint64 dataOffset = rvaToOffset(sections, dataRva);
    const QByteArray block = readAt(f, dataOffset, dataSize);
    if (block.isEmpty())
        return false;
    return Parse(block, result);
}

} // namespace VersionResource
