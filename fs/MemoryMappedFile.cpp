/*
 * Reads a file through a movable window held in an ordinary buffer. The constructors open or wrap
 * a stream and let Init read the first view; afterwards SetWindowPosition and SetWindowSize change
 * the offset or length and have MapWindow fill the same buffer again. A reader can move the
 * position on until IsEOF, taking ActualWindowSize bytes at WindowPointer each time. Size() keeps
 * the value from construction, while the window limits follow the file's present size.
 */
#include "MemoryMappedFile.h"

#include "Exceptions.h"
#include "Streams.h"
#include "SysErrors.h"
#include "SystemUtils.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Null until a first read was made, as for an empty file. A new view overwrites the buffer and may
// move it, so the pointer must be fetched again afterwards.
const uchar* TMemoryMappedFileBase::WindowPointer() const
{
    return fHasView ? reinterpret_cast<const uchar*>(fView.constData()) : nullptr;
}

TReadOnlyMemoryMappedFile::TReadOnlyMemoryMappedFile(const QString& pFileName, bool pKeepLastAccessTime,
                                                     quint32 pWindowSize, bool pIgnorePreamble)
{
    auto* stream = new TKovFileStream(pFileName, quint16(TFileMode::fmOpenRead | TFileMode::fmShareDenyNone));
    try {
        // Set ahead of Init because KeepLastAccessTime works on fStream and has to run before the
        // first read, which could already change the time.
        fStream = stream;
        if (pKeepLastAccessTime)
            KeepLastAccessTime();
        int preamble = 0;
        if (pIgnorePreamble) {
            // Pre-filled so that a file shorter than 4 bytes never shows a mark.
            uchar head[4] = {65, 65, 65, 65};
            stream->Read(head, 4);
            stream->Seek(0);
            preamble = DetectPreambleLength(head, 4);
        }
        Init(stream, pWindowSize, preamble, true);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the stream has to be freed here.
        delete stream;
        throw;
    }
}

TReadOnlyMemoryMappedFile::TReadOnlyMemoryMappedFile(int pFileHandle, bool pKeepLastAccessTime,
                                                     quint32 pWindowSize, bool pOwnsHandle)
{
    auto* stream = new TKovFileStream(pFileHandle);
    try {
        fStream = stream;
        if (pKeepLastAccessTime)
            KeepLastAccessTime();
        Init(stream, pWindowSize, 0, true);
    } catch (...) {
        // Ownership of the handle is taken only once the window is read.
        stream->ReleaseHandle();
        delete stream;
        throw;
    }
    if (!pOwnsHandle)
        fHandle = -2; // marks a descriptor that stays open
}

TReadOnlyMemoryMappedFile::TReadOnlyMemoryMappedFile(TKovFileStream* pFileStream, quint32 pWindowSize,
                                                     qint32 pPreambleLength, bool pOwnsStream)
{
    try {
        Init(pFileStream, pWindowSize, pPreambleLength, pOwnsStream);
    } catch (...) {
        if (pOwnsStream)
            delete pFileStream;
        throw;
    }
}

TReadOnlyMemoryMappedFile::~TReadOnlyMemoryMappedFile()
{
    // Needs the descriptor, so it comes before ReleaseHandle and the delete.
    if (fStream && fRestoreAccessTime) {
        const timespec times[2] = {{time_t(fAccessSeconds), fAccessNanoseconds}, {0, UTIME_OMIT}};
        ::futimens(fStream->Handle(), times); // best effort: never fails the reader
    }
    if (fStream && fHandle == -2)
        fStream->ReleaseHandle();
    if (fFreeFileStreamInDestructor)
        delete fStream;
}

void TReadOnlyMemoryMappedFile::Init(TKovFileStream* pFileStream, quint32 pWindowSize, qint32 pPreambleLength,
                                     bool pOwnsStream)
{
    fStream = pFileStream;
    fFreeFileStreamInDestructor = false;
    fWindowSize = pWindowSize;
    fOffset = pPreambleLength;
    // Keeps the unaligned start: with a preamble of 3, MapWindow moves fOffset to 0 while
    // RequestedPosition still answers 3.
    fRequested = pPreambleLength;
    fEOF = false;
    fAllocationGranularity = TSystem::GetMemoryAllocationGranularity();
    fAutoAlignOffset = true;
    // MapWindow divides by the granularity, so zero must not get through.
    if (fAllocationGranularity == 0 || fAllocationGranularity == quint32(-1))
        throw EOSError::CreateForCode(WinError::INVALID_PARAMETER);
    fSize = fStream ? fStream->Size() : 0;
    MapWindow();
    fFreeFileStreamInDestructor = pOwnsStream;
}

void TReadOnlyMemoryMappedFile::KeepLastAccessTime()
{
    const int fd = fStream->Handle();
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NOATIME) == 0)
        return;
    // Not the owner: the time the reads change is put back at the end.
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        fRestoreAccessTime = true;
        fAccessSeconds = st.st_atim.tv_sec;
        fAccessNanoseconds = st.st_atim.tv_nsec;
    }
}

qint64 TReadOnlyMemoryMappedFile::PresentSize() const
{
    return fStream->Size();
}

void TReadOnlyMemoryMappedFile::MapWindow()
{
    if (!fStream)
        throw EUnknownValueException(
            QStringLiteral("File Stream not set. Function not allowed if page file is used."));
    // Integer division rounds down: with a granularity of 4096, offset 10000 becomes 8192.
    const qint64 aligned = fOffset / fAllocationGranularity * fAllocationGranularity;
    if (fAutoAlignOffset)
        fOffset = aligned;
    else if (aligned != fOffset)
        throw EInvalidArgumentValue(
            QStringLiteral("fOffset"), QString::number(fOffset),
            QStringLiteral("The offset must be a multiple of the allocation granularity. "
                           "You maybe want to set AutoAlignOffset to true."));
    // The last view is shorter: in a file of 10000 bytes, offset 8192 and window 4096 give 1808.
    // The signed type lets the remainder go negative when the file has shrunk below the offset.
    const qint64 want = qMin<qint64>(fWindowSize, PresentSize() - fOffset);
    if (want <= 0) {
        // The buffer keeps its former bytes, so the zero size, not the pointer, says that there is
        // nothing to read.
        fActualWindowSize = 0;
        fEOF = true;
        return;
    }
    if (fView.size() != want)
        fView.resize(want);
    fStream->Seek(fOffset);
    const qint64 got = fStream->Read(fView.data(), want);
    fHasView = true;
    fActualWindowSize = quint32(got);
    // The file shrank since its size was asked: what is left is the view.
    fEOF = got == 0;
}

void TReadOnlyMemoryMappedFile::SetWindowPosition(qint64 pPosition)
{
    if (pPosition == fOffset)
        return;
    // At or past the end there is nothing to read: an aligned position would
    // fall back into the last view and a reader would never finish.
    if (pPosition >= PresentSize()) {
        // In a file of 10000 bytes with a granularity of 4096, position 10000 would align to 8192
        // and deliver the last 1808 bytes again.
        fOffset = fSize;
        fRequested = fSize;
        fEOF = true;
        fActualWindowSize = 0;
        return;
    }
    fOffset = pPosition;
    fRequested = pPosition;
    MapWindow();
}

void TReadOnlyMemoryMappedFile::SetWindowSize(quint32 pSize)
{
    // The limit is the whole file, not what remains behind the current offset; MapWindow cuts a
    // window that reaches past the end.
    if (qint64(pSize) > PresentSize())
        throw EInvalidArgumentValue(QStringLiteral("pNewWindowSize"), QString::number(pSize),
                                    QStringLiteral("Window size larger than file."));
    fWindowSize = pSize;
    MapWindow();
}
