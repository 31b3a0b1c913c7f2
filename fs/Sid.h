#pragma once

#include "Generics.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/types.h>

// A security identifier as a value: an identifier authority and up to 15
// sub-authorities. Local accounts of this machine map to the authority 22:
// user uid is S-1-22-1-uid, group gid is S-1-22-2-gid. Domain accounts carry
// the identifiers their directory gives them.
class TSid {
public:
    static constexpr quint64 UnixAuthority = 22;
    static constexpr quint32 UnixUserClass = 1;
    static constexpr quint32 UnixGroupClass = 2;
    static constexpr int MaxSubAuthorities = 15;
    static constexpr quint64 MaxAuthority = 0xFFFFFFFFFFFFull; // six bytes

    TSid() = default; // the empty, invalid identifier
    TSid(quint64 authority, const QList<quint32>& subAuthorities);

    static TSid ForUid(uid_t uid);
    static TSid ForGid(gid_t gid);
    // "S-1-" form (the "S" in any case); false for anything else.
    static bool FromString(const QString& text, TSid& sid);
    // The binary form directories store (revision 1, count, six authority
    // bytes big-endian, sub-authorities little-endian).
    static bool FromBinary(const QByteArray& bytes, TSid& sid);

    bool IsValid() const { return fValid; }
    quint64 Authority() const { return fAuthority; }
    const QList<quint32>& SubAuthorities() const { return fSubAuthorities; }

    // "S-1-", the authority in decimal (hexadecimal "0x" and twelve digits from
    // 2^32 on) and each sub-authority as "-" and an unsigned decimal number.
    QString ToString() const;
    QByteArray ToBinary() const;

    // True (with the id) for the identifiers of this machine's users and groups.
    bool IsUnixUser(uid_t* uid = nullptr) const;
    bool IsUnixGroup(gid_t* gid = nullptr) const;

    bool operator==(const TSid& other) const
    {
        return fValid == other.fValid && fAuthority == other.fAuthority &&
               fSubAuthorities == other.fSubAuthorities;
    }
    bool operator!=(const TSid& other) const { return !(*this == other); }

private:
    bool fValid = false;
    quint64 fAuthority = 0;
    QList<quint32> fSubAuthorities;
};

size_t qHash(const TSid& sid, size_t seed = 0);

// Equality of identifiers, also against the identifier of an authority alone
// (that authority with the one sub-authority 0).
class TSidEqualityComparer : public IEqualityComparer<TSid> {
public:
    static IEqualityComparerPtr<TSid> GetInstance();
    bool Equals(const TSid& left, const TSid& right) const override { return left == right; }
    bool Equals(const TSid& sid, quint64 authority) const;
    int GetHashCode(const TSid& value) const override;
};
