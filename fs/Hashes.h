#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <span>

class TKovFileStream;
class IReadOnlyMemoryMappedFile;

enum THashType { ht_unknown, ht_md5, ht_sha256 };

// An MD5 digest in its standard byte order, also read as two 64-bit words
// (little-endian): High from bytes 0-7, Low from bytes 8-15 (the database's
// two checksum columns). All bytes 0xFF is the invalid digest.
struct TMD5Hash {
    std::array<uchar, 16> HashByteArray;

    TMD5Hash() { HashByteArray.fill(0xFF); }
    quint64 HashValueHigh() const;
    quint64 HashValueLow() const;
    qint64 HashValueHighInt64() const { return qint64(HashValueHigh()); }
    qint64 HashValueLowInt64() const { return qint64(HashValueLow()); }
    bool Equals(const TMD5Hash& pHash) const { return HashByteArray == pHash.HashByteArray; }
    // High word first, then low, each unsigned.
    int Compare(const TMD5Hash& pHash) const;
    bool IsInvalid() const;
    // 32 lower-case hex digits, also for the invalid digest.
    QString ToString() const;
    void AssignTo(TMD5Hash& pHash) const { pHash = *this; }
    std::span<uchar> Bytes() { return HashByteArray; }
    bool operator==(const TMD5Hash& pHash) const { return Equals(pHash); }
    bool operator<(const TMD5Hash& pHash) const { return Compare(pHash) < 0; }
};
// For hash sets of digests.
size_t qHash(const TMD5Hash& pHash, size_t pSeed = 0);

struct TSHA256Hash {
    std::array<uchar, 32> HashByteArray;

    TSHA256Hash() { HashByteArray.fill(0xFF); }
    quint64 HashValueHigh1() const;
    quint64 HashValueLow1() const;
    quint64 HashValueHigh2() const;
    quint64 HashValueLow2() const;
    bool Equals(const TSHA256Hash& pHash) const { return HashByteArray == pHash.HashByteArray; }
    int Compare(const TSHA256Hash& pHash) const;
    bool IsInvalid() const;
    QString ToString() const;
    void AssignTo(TSHA256Hash& pHash) const { pHash = *this; }
    std::span<uchar> Bytes() { return HashByteArray; }
};

// Digests of bytes, streams, windows and files. Every calculation first
// fills its output with the invalid digest, which is what a failure leaves:
// a stopped calculation and a file that changed while it was read (a short
// read, another size or modification time at the end) fail.
class THashUtils {
public:
    THashUtils() = delete;

    static bool Calculate(const QByteArray& pValue, THashType pHashType, std::span<uchar> pHash);
    // From the stream's position: its remaining bytes, or exactly
    // pReadLength (> 0) of them.
    static bool Calculate(TKovFileStream* pStream, THashType pHashType, qint64 pReadLength,
                          std::span<uchar> pHash, qint64 pMaxBufferSize = 4 * 1024 * 1024);
    // From the window's requested position: to the end, or exactly
    // pReadLength (> 0) bytes.
    static bool Calculate(IReadOnlyMemoryMappedFile* pMMFile, THashType pHashType, qint64 pReadLength,
                          std::span<uchar> pHash);
    static bool Calculate(const QString& pFilePath, THashType pHashType, bool pKeepLastAccessTime,
                          std::span<uchar> pHash);
    // The whole of an open file, from its start; the descriptor stays the
    // caller's (and stays open).
    static bool CalculateHandle(int pFileHandle, THashType pHashType, std::span<uchar> pHash);
    // Lower-case hex; empty when it failed or for ht_unknown.
    static QString Calculate(const QString& pFilePath, THashType pHashType, bool pKeepLastAccessTime);

    // Byte-wise: a shorter digest orders first, else the first differing byte.
    static bool Equal(std::span<const uchar> pHash1, std::span<const uchar> pHash2);
    static int Compare(std::span<const uchar> pHash1, std::span<const uchar> pHash2);
    static void InitializeHash(std::span<uchar> pHash);
    static bool InvalidHash(std::span<const uchar> pHash);
    // Empty text for the invalid digest.
    static QString ToString(std::span<const uchar> pHash);
    // Raises EConvertError for text that is too short or not hexadecimal.
    static void StrToHash(const QString& pString, std::span<uchar> pHash);
    // Raises EUnknownEnumException for ht_unknown.
    static QString GetEmptyHashString(THashType pHashType);
    static void GetEmptyHash(THashType pHashType, std::span<uchar> pHash);
    // 0x8003 and 0x800C, the identifiers stored with digests; 0 for ht_unknown.
    static quint32 HashTypeToAlgorithmID(THashType pHashType);
    // 64-bit FNV-1a over the UTF-16 code units.
    static qint64 FNV1a(const QString& pString);

private:
    static bool CalculateOpenFile(TKovFileStream* pStream, THashType pHashType, std::span<uchar> pHash);
};

template <typename THash, THashType Type> class TDigest {
public:
    static QString Calculate(const QByteArray& pValue)
    {
        THash hash;
        return THashUtils::Calculate(pValue, Type, hash.Bytes()) ? hash.ToString() : QString();
    }
    static THash Calculate(TKovFileStream* pStream, qint64 pReadLength)
    {
        THash hash;
        THashUtils::Calculate(pStream, Type, pReadLength, hash.Bytes());
        return hash;
    }
    static THash Calculate(IReadOnlyMemoryMappedFile* pMMFile, qint64 pReadLength)
    {
        THash hash;
        THashUtils::Calculate(pMMFile, Type, pReadLength, hash.Bytes());
        return hash;
    }
    static bool Calculate(const QString& pFilePath, bool pKeepLastAccessTime, THash& pHash)
    {
        return THashUtils::Calculate(pFilePath, Type, pKeepLastAccessTime, pHash.Bytes());
    }
    static QString Calculate(const QString& pFilePath, bool pKeepLastAccessTime)
    {
        return THashUtils::Calculate(pFilePath, Type, pKeepLastAccessTime);
    }
    static bool Equal(const THash& pHash1, const THash& pHash2) { return pHash1.Equals(pHash2); }
    static int Compare(const THash& pHash1, const THash& pHash2) { return pHash1.Compare(pHash2); }
    static QString ToString(const THash& pHash) { return pHash.ToString(); }
};

using TSHA256 = TDigest<TSHA256Hash, ht_sha256>;

class TMD5 : public TDigest<TMD5Hash, ht_md5> {
public:
    static void ToUInt64(const TMD5Hash& pHash, quint64& pLow, quint64& pHigh);
    static TMD5Hash UInt64ToMD5Hash(quint64 pLow, quint64 pHigh);
    static void ToInt64(const TMD5Hash& pHash, qint64& pLow, qint64& pHigh);
    static TMD5Hash Int64ToMD5Hash(qint64 pLow, qint64 pHigh);
};
