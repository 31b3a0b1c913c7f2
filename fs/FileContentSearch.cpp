/*
 * Finds a text in a file and returns the byte offset of the match, or -1. Search opens the file,
 * chooses the byte encoding of the text from the byte-order mark and runs the stream or the mapped
 * search, both of which pass blocks to horspool. Blocks normally overlap by at least the pattern's
 * length, so a match across a border is not lost. Bytes are compared as they are, so upper and
 * lower case differ.
 */
#include "FileContentSearch.h"

#include "FileNames.h"
#include "MemoryMappedFile.h"
#include "SysErrors.h"

#include <QByteArray>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

void raiseForPath(const QString& path)
{
    RaiseLastOSError(path);
}

qint64 horspool(const uchar* hay, qint64 n, const QByteArray& pattern)
{
    const qint64 m = pattern.size();
    if (m == 0 || m > n)
        return -1;
    const auto* pat = reinterpret_cast<const uchar*>(pattern.constData());
    qint64 skip[256];
    for (qint64& s : skip)
        s = m;
    // The table tells how far to move for the byte under the pattern's last position. The last
    // pattern byte is left out, or its skip would be 0 and the search would stand still. For
    // "abcab", a moves by 1, c by 2, b by 3 and other bytes by 5.
    for (qint64 j = 0; j < m - 1; ++j)
        skip[pat[j]] = m - j - 1;
    qint64 pos = 0;
    while (pos <= n - m) {
        qint64 j = m - 1;
        while (j >= 0 && hay[pos + j] == pat[j])
            --j;
        if (j < 0)
            return pos;
        pos += skip[hay[pos + m - 1]];
    }
    return -1;
}

qint64 searchStream(int fd, const QString& path, const QByteArray& pattern)
{
    const qint64 kSearchBlock = TFileContentSearch::SearchBlockSize;
    QByteArray buffer(int(kSearchBlock), Qt::Uninitialized);
    qint64 pos = 0;
    for (;;) {
        qint64 got = 0;
        // pread may deliver less than asked, so the block is filled in a loop; a block that stays
        // short then means the end of the file.
        while (got < kSearchBlock) {
            const ssize_t n = ::pread(fd, buffer.data() + got, size_t(kSearchBlock - got), pos + got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                raiseForPath(path);
            if (n == 0)
                break;
            got += n;
        }
        const qint64 found = horspool(reinterpret_cast<const uchar*>(buffer.constData()), got, pattern);
        if (found >= 0)
            return pos + found;
        // With no more bytes than the pattern has, the step back would cancel the advance and the
        // loop would not end.
        if (got < kSearchBlock || got <= pattern.size())
            return -1;
        // Step back so that a match across the block border is found.
        pos += got - pattern.size();
    }
}

// The mapped mode reads through the sliding window, which fills its views
// with pread: a file shortened meanwhile ends the search instead of the process.
qint64 searchMapped(int fd, const QByteArray& pattern)
{
    TReadOnlyMemoryMappedFile file(fd, false, quint32(TFileContentSearch::SearchBlockSize), false);
    while (!file.IsEOF()) {
        const qint64 offset = file.WindowPosition();
        const qint64 len = file.ActualWindowSize();
        const qint64 found = horspool(file.WindowPointer(), len, pattern);
        if (found >= 0)
            return offset + found;
        const qint64 next = offset + len - pattern.size();
        // Compares the next position rounded down to the granularity: if it is not past the
        // current offset, stepping back would only repeat the same view.
        if (next / file.AllocationGranularity() * file.AllocationGranularity() <= offset) {
            if (offset + len < file.Size())
                file.SetWindowPosition(offset + len); // a pattern longer than a view
            else
                break;
            continue;
        }
        file.SetWindowPosition(next);
    }
    return -1;
}

QByteArray utf16(const QString& s, bool bigEndian)
{
    QByteArray out;
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (bigEndian) {
            out.append(char(u >> 8));
            out.append(char(u & 0xff));
        } else {
            out.append(char(u & 0xff));
            out.append(char(u >> 8));
        }
    }
    return out;
}

} // namespace

qint64 TFileContentSearch::SearchBlockSize = 32 * 1024 * 1024;

qint64 TFileContentSearch::Search(const QString& pPattern, const QString& pFileName, TOpenMode pOpenMode)
{
    if (pPattern.isEmpty())
        return 0;
    const int fd = ::open(FileNames::Encode(pFileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        raiseForPath(pFileName);
    // Closes the descriptor on every way out, also when a search raises.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    // A buffer pre-filled with 'A' so that a file shorter than 4 bytes never
    // looks like it starts with a byte-order mark.
    uchar head[4] = {65, 65, 65, 65};
    if (::pread(fd, head, 4, 0) < 0)
        raiseForPath(pFileName);
    QByteArray pattern;
    bool hasMark = true;
    if (head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF)
        pattern = pPattern.toUtf8();
    else if (head[0] == 0xFF && head[1] == 0xFE)
        pattern = utf16(pPattern, false);
    else if (head[0] == 0xFE && head[1] == 0xFF)
        pattern = utf16(pPattern, true);
    else {
        hasMark = false;
        pattern = pPattern.toLocal8Bit(); // the system's 8-bit encoding
    }
    auto search = [&](const QByteArray& p) {
        return pOpenMode == omMMFile ? searchMapped(fd, p) : searchStream(fd, pFileName, p);
    };
    qint64 found = search(pattern);
    // A file without a mark may still hold UTF-16, so little-endian is tried from the start once
    // the 8-bit search has found nothing.
    if (found < 0 && !hasMark)
        found = search(utf16(pPattern, false));
    return found;
}
