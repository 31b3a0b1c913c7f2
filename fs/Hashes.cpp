/*
 * Computes MD5 and SHA-256 digests through OpenSSL and compares, converts and prints them. The
 * file path and descriptor entries lead to CalculateOpenFile, which reads the whole file through
 * the stream overload; that one, the byte array and the mapped-window overload each feed a
 * TDigestContext. The output is first filled with 0xFF and gets a digest only on success. Its span
 * must have exactly the digest's length, 16 or 32 bytes.
 */
#include "Hashes.h"

#include "Exceptions.h"
#include "MemoryMappedFile.h"
#include "Streams.h"

#include <QtEndian>

#include <openssl/evp.h>

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace {

// Blocks of a whole file's digest.
constexpr qint64 HashBlockSize = 128 * 1024;

// The algorithms are looked up once per process.
const EVP_MD* Algorithm(THashType pHashType)
{
    // Both digests are fetched on the first call, whichever type is asked for, and stay for the
    // life of the process. A fetch that fails leaves nullptr, which callers treat like an unknown
    // type.
    static const EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    static const EVP_MD* sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    switch (pHashType) {
    case ht_md5:
        return md5;
    case ht_sha256:
        return sha256;
    default:
        return nullptr;
    }
}

// One running digest; Finish writes it into the output only when its size fits.
class TDigestContext {
public:
    explicit TDigestContext(THashType pHashType) : fContext(EVP_MD_CTX_new(), EVP_MD_CTX_free)
    {
        // A null algorithm, a failed allocation and a failed init all leave fOk false; callers
        // learn of it from Ok, Update or Finish.
        const EVP_MD* md = Algorithm(pHashType);
        fOk = md && fContext && EVP_DigestInit_ex(fContext.get(), md, nullptr) == 1;
    }
    bool Ok() const { return fOk; }
    bool Update(const void* pData, size_t pLength)
    {
        fOk = fOk && EVP_DigestUpdate(fContext.get(), pData, pLength) == 1;
        return fOk;
    }
    bool Finish(std::span<uchar> pHash)
    {
        // The digest goes to a local buffer first because its length is known only afterwards. An
        // MD5 digest offered a 32-byte output has length 16, so nothing is copied.
        uchar value[EVP_MAX_MD_SIZE];
        unsigned length = 0;
        if (!fOk || EVP_DigestFinal_ex(fContext.get(), value, &length) != 1 || length != pHash.size())
            return false;
        std::copy_n(value, length, pHash.begin());
        return true;
    }

private:
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> fContext;
    bool fOk = false;
};

const char* EmptyText(THashType pHashType)
{
    switch (pHashType) {
    case ht_md5:
        return "d41d8cd98f00b204e9800998ecf8427e";
    case ht_sha256:
        return "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    default:
        throw EUnknownEnumException(QStringLiteral("THashType"), pHashType);
    }
}

// Reads eight bytes, lowest first, on any processor: 01 00 00 00 00 00 00 00 gives 1.
quint64 Word(const uchar* pBytes)
{
    return qFromLittleEndian<quint64>(pBytes);
}

// The first unequal pair decides, so pairs must be passed most significant first. This order isn't
// the byte order of THashUtils::Compare: digests starting 00 01 and 01 00, with zeros up to byte
// 7, read as 256 and 1, so the first is greater here but smaller there.
int CompareWords(std::initializer_list<std::pair<quint64, quint64>> pWords)
{
    for (const auto& [a, b] : pWords)
        if (a != b)
            return a < b ? -1 : 1;
    return 0;
}

QString Hex(std::span<const uchar> pBytes)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(pBytes.data()), qsizetype(pBytes.size())).toHex());
}

struct TFileState {
    qint64 Size = -1;
    timespec Modified{};
    bool operator==(const TFileState& o) const
    {
        return Size == o.Size && Modified.tv_sec == o.Modified.tv_sec &&
               Modified.tv_nsec == o.Modified.tv_nsec;
    }
};

TFileState StateOf(int pHandle)
{
    struct stat st {};
    if (::fstat(pHandle, &st) != 0)
        return {};
    return {st.st_size, st.st_mtim};
}

} // namespace

// ---------------------------------------------------------------------------

quint64 TMD5Hash::HashValueHigh() const
{
    return Word(HashByteArray.data());
}

quint64 TMD5Hash::HashValueLow() const
{
    return Word(HashByteArray.data() + 8);
}

size_t qHash(const TMD5Hash& pHash, size_t pSeed)
{
    // The digest's words are already evenly spread.
    return size_t(pHash.HashValueLow() ^ pHash.HashValueHigh()) ^ pSeed;
}

int TMD5Hash::Compare(const TMD5Hash& pHash) const
{
    return CompareWords({{HashValueHigh(), pHash.HashValueHigh()}, {HashValueLow(), pHash.HashValueLow()}});
}

bool TMD5Hash::IsInvalid() const
{
    return THashUtils::InvalidHash(HashByteArray);
}

QString TMD5Hash::ToString() const
{
    return Hex(HashByteArray);
}

quint64 TSHA256Hash::HashValueHigh1() const
{
    return Word(HashByteArray.data());
}

quint64 TSHA256Hash::HashValueLow1() const
{
    return Word(HashByteArray.data() + 8);
}

quint64 TSHA256Hash::HashValueHigh2() const
{
    return Word(HashByteArray.data() + 16);
}

quint64 TSHA256Hash::HashValueLow2() const
{
    return Word(HashByteArray.data() + 24);
}

int TSHA256Hash::Compare(const TSHA256Hash& pHash) const
{
    return CompareWords({{HashValueHigh1(), pHash.HashValueHigh1()},
                         {HashValueLow1(), pHash.HashValueLow1()},
                         {HashValueHigh2(), pHash.HashValueHigh2()},
                         {HashValueLow2(), pHash.HashValueLow2()}});
}

bool TSHA256Hash::IsInvalid() const
{
    return THashUtils::InvalidHash(HashByteArray);
}

QString TSHA256Hash::ToString() const
{
    return Hex(HashByteArray);
}

// ---------------------------------------------------------------------------

bool THashUtils::Calculate(const QByteArray& pValue, THashType pHashType, std::span<uchar> pHash)
{
    InitializeHash(pHash);
    TDigestContext digest(pHashType);
    return digest.Update(pValue.constData(), size_t(pValue.size())) && digest.Finish(pHash);
}

bool THashUtils::Calculate(TKovFileStream* pStream, THashType pHashType, qint64 pReadLength,
                           std::span<uchar> pHash, qint64 pMaxBufferSize)
{
    InitializeHash(pHash);
    if (!pStream || pMaxBufferSize <= 0)
        return false;
    TDigestContext digest(pHashType);
    if (!digest.Ok())
        return false;
    try {
        qint64 remaining = qMax<qint64>(0, pStream->Size() - pStream->Position());
        if (pReadLength > 0)
            remaining = pReadLength; // exactly that many: fewer is a changed file
        // At least one byte is allocated even when nothing remains; the loop is then skipped and
        // the result is the digest of zero bytes.
        QByteArray buffer(qMin(pMaxBufferSize, qMax<qint64>(remaining, 1)), Qt::Uninitialized);
        while (remaining > 0) {
            if (pStream->OperationsTerminated())
                return false;
            const qint64 want = qMin<qint64>(buffer.size(), remaining);
            if (pStream->Read(buffer.data(), want) != want)
                return false;
            if (!digest.Update(buffer.constData(), size_t(want)))
                return false;
            remaining -= want;
        }
    } catch (const std::exception&) {
        return false;
    }
    return digest.Finish(pHash);
}

bool THashUtils::Calculate(IReadOnlyMemoryMappedFile* pMMFile, THashType pHashType, qint64 pReadLength,
                           std::span<uchar> pHash)
{
    InitializeHash(pHash);
    if (!pMMFile)
        return false;
    TDigestContext digest(pHashType);
    if (!digest.Ok())
        return false;
    try {
        // The window starts at a view boundary; the digest at the position asked for.
        const qint64 start = pMMFile->RequestedPosition();
        // A start beyond the end makes this negative, so the loop is skipped and the check after
        // it fails; a start exactly at the end gives 0 and the digest of zero bytes.
        const qint64 expected = pReadLength > 0 ? pReadLength : pMMFile->Size() - start;
        qint64 hashed = 0;
        while (!pMMFile->IsEOF() && hashed < expected) {
            if (pMMFile->OperationsTerminated())
                return false;
            const qint64 offset = pMMFile->WindowPosition();
            const qint64 viewEnd = offset + pMMFile->ActualWindowSize();
            // Skips the bytes of the view before the start and those already hashed. With start
            // 5000 and a view from 4096 to 69632, the first pass begins 904 bytes into the view
            // and takes up to 64632 bytes; the next continues at 69632.
            const qint64 from = qMax(start + hashed, offset);
            const qint64 length = qMin(viewEnd - from, expected - hashed);
            if (length > 0) {
                if (!digest.Update(pMMFile->WindowPointer() + (from - offset), size_t(length)))
                    return false;
                hashed += length;
            }
            pMMFile->SetWindowPosition(viewEnd);
        }
        // A stop requested during the last view is caught here, as the loop may have ended without
        // testing for it again.
        if (hashed != expected || pMMFile->OperationsTerminated())
            return false;
    } catch (const std::exception&) {
        return false;
    }
    return digest.Finish(pHash);
}

bool THashUtils::Calculate(const QString& pFilePath, THashType pHashType, bool pKeepLastAccessTime,
                           std::span<uchar> pHash)
{
    InitializeHash(pHash);
    if (pFilePath.isEmpty() || !Algorithm(pHashType))
        return false;
    try {
        // The window keeps the last-access time; its views are not hashed:
        // reading in blocks that stay in the processor's cache keeps pace
        // with the system's own digest tools, a 32 MiB view does not.
        TReadOnlyMemoryMappedFile file(pFilePath, pKeepLastAccessTime, 0, false);
        return CalculateOpenFile(file.FileStream(), pHashType, pHash);
    } catch (const std::exception&) {
        return false;
    }
}

bool THashUtils::CalculateHandle(int pFileHandle, THashType pHashType, std::span<uchar> pHash)
{
    InitializeHash(pHash);
    if (pFileHandle < 0 || !Algorithm(pHashType))
        return false;
    try {
        TKovFileStream stream(pFileHandle);
        // The guard is declared after the stream and so destroyed before it, on return and on
        // exception alike. It takes the descriptor out of the stream, so that the stream's end
        // doesn't close the caller's file.
        struct Release {
            TKovFileStream& s;
            ~Release() { s.ReleaseHandle(); }
        } release{stream};
        return CalculateOpenFile(&stream, pHashType, pHash);
    } catch (const std::exception&) {
        return false;
    }
}

bool THashUtils::CalculateOpenFile(TKovFileStream* pStream, THashType pHashType, std::span<uchar> pHash)
{
    const TFileState before = StateOf(pStream->Handle());
    if (before.Size == 0) {
        GetEmptyHash(pHashType, pHash);
        return true;
    }
    ::posix_fadvise(pStream->Handle(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // The digest is built in a local buffer because Calculate fills it before the second state
    // check; pHash must stay invalid if that check fails.
    uchar value[EVP_MAX_MD_SIZE];
    const std::span<uchar> result(value, pHash.size());
    pStream->Seek(0);
    // Passing the size seen at the start demands exactly that many bytes, so a file that shrinks
    // meanwhile gives a short read and fails.
    if (!Calculate(pStream, pHashType, before.Size, result, HashBlockSize))
        return false;
    // A file written to while it was read has no digest.
    if (!(StateOf(pStream->Handle()) == before))
        return false;
    std::copy(result.begin(), result.end(), pHash.begin());
    return true;
}

QString THashUtils::Calculate(const QString& pFilePath, THashType pHashType, bool pKeepLastAccessTime)
{
    std::array<uchar, 32> buffer;
    std::span<uchar> hash;
    switch (pHashType) {
    case ht_md5:
        hash = std::span<uchar>(buffer.data(), 16);
        break;
    case ht_sha256:
        hash = buffer;
        break;
    default:
        return QString();
    }
    return Calculate(pFilePath, pHashType, pKeepLastAccessTime, hash) ? Hex(hash) : QString();
}

bool THashUtils::Equal(std::span<const uchar> pHash1, std::span<const uchar> pHash2)
{
    return Compare(pHash1, pHash2) == 0;
}

int THashUtils::Compare(std::span<const uchar> pHash1, std::span<const uchar> pHash2)
{
    if (pHash1.size() != pHash2.size())
        return pHash1.size() < pHash2.size() ? -1 : 1;
    for (size_t i = 0; i < pHash1.size(); ++i)
        if (pHash1[i] != pHash2[i])
            return pHash1[i] < pHash2[i] ? -1 : 1;
    return 0;
}

void THashUtils::InitializeHash(std::span<uchar> pHash)
{
    std::fill(pHash.begin(), pHash.end(), uchar(0xFF));
}

bool THashUtils::InvalidHash(std::span<const uchar> pHash)
{
    // An empty span also counts as invalid, as all_of is true for no elements.
    return std::all_of(pHash.begin(), pHash.end(), [](uchar b) { return b == 0xFF; });
}

QString THashUtils::ToString(std::span<const uchar> pHash)
{
    return InvalidHash(pHash) ? QString() : Hex(pHash);
}

// Reads two digits per output byte, so "0aff" gives 0x0A and 0xFF. Text beyond the needed length
// is ignored. Bytes converted before an error stay in pHash, which is not reset here.
void THashUtils::StrToHash(const QString& pString, std::span<uchar> pHash)
{
    for (size_t i = 0; i < pHash.size(); ++i) {
        bool ok = false;
        const uint value = pString.mid(qsizetype(i) * 2, 2).toUInt(&ok, 16);
        // The size test catches an odd digit at the end: "abc" leaves "c" for the second byte,
        // which parses as 12 but is only half a byte.
        if (!ok || pString.size() < qsizetype(i) * 2 + 2)
            throw EConvertError(QStringLiteral("'%1' is not a valid hash value").arg(pString));
        pHash[i] = uchar(value);
    }
}

QString THashUtils::GetEmptyHashString(THashType pHashType)
{
    return QString::fromLatin1(EmptyText(pHashType));
}

void THashUtils::GetEmptyHash(THashType pHashType, std::span<uchar> pHash)
{
    StrToHash(GetEmptyHashString(pHashType), pHash);
}

quint32 THashUtils::HashTypeToAlgorithmID(THashType pHashType)
{
    switch (pHashType) {
    case ht_md5:
        return 0x8003;
    case ht_sha256:
        return 0x800C;
    default:
        return 0;
    }
}

// Each step mixes in a whole 16-bit code unit, not its two bytes separately, so the result differs
// from FNV-1a over the UTF-16 bytes. The product wraps modulo 2^64, and the final cast keeps the
// bits, so results can be negative.
qint64 THashUtils::FNV1a(const QString& pString)
{
    quint64 hash = 0xCBF29CE484222325ull;
    for (QChar unit : pString) {
        hash ^= unit.unicode();
        hash *= 0x100000001B3ull;
    }
    return qint64(hash);
}

// ---------------------------------------------------------------------------

void TMD5::ToUInt64(const TMD5Hash& pHash, quint64& pLow, quint64& pHigh)
{
    pLow = pHash.HashValueLow();
    pHigh = pHash.HashValueHigh();
}

// The inverse of ToUInt64: High goes to bytes 0-7 and Low to bytes 8-15, though Low comes first in
// the parameters. Swapping the arguments gives a different digest without an error.
TMD5Hash TMD5::UInt64ToMD5Hash(quint64 pLow, quint64 pHigh)
{
    TMD5Hash hash;
    qToLittleEndian(pHigh, hash.HashByteArray.data());
    qToLittleEndian(pLow, hash.HashByteArray.data() + 8);
    return hash;
}

// The signed forms keep the same 64 bits, so a word of 2^63 or more becomes negative and
// Int64ToMD5Hash restores it exactly; the invalid digest gives -1 for both.
void TMD5::ToInt64(const TMD5Hash& pHash, qint64& pLow, qint64& pHigh)
{
    pLow = pHash.HashValueLowInt64();
    pHigh = pHash.HashValueHighInt64();
}

TMD5Hash TMD5::Int64ToMD5Hash(qint64 pLow, qint64 pHigh)
{
    return UInt64ToMD5Hash(quint64(pLow), quint64(pHigh));
}
