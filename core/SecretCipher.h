#pragma once

#include "Exceptions.h"

#include <QByteArray>
#include <QString>

// A stored secret that cannot be decrypted: damaged, altered, or made with
// another installation key or key number.
class ESecretDecryptError : public EKovException {
public:
    using EKovException::EKovException;
};

// Encryption of stored secrets (passwords, encrypted option values) with
// AES-256-GCM under a per-installation key. The key is 32 random bytes in the
// file "secret.key", readable by its owner only. An encrypted value is
// upper-case hexadecimal text of nonce (12 bytes), ciphertext and tag (16 bytes).
class TSecretCipher {
public:
    static constexpr int KeySize = 32;
    static constexpr int NonceSize = 12;
    static constexpr int TagSize = 16;

    // Where the installation key lives: the machine settings folder when its
    // key file exists and is readable, or when there is none yet and we may
    // write the folder; else the per-user settings folder.
    static QString KeyFilePath();
    // Reads the key file, creating it (mode 0600) when missing. Two processes
    // that start together end up with the same key. Raises EOSError when the
    // file cannot be read or made, EKovException when it is damaged.
    static QByteArray LoadOrCreateKey(const QString& path);
    // The installation key (read once per key file).
    static QByteArray InstallationKey();
    // Forgets the key read before (after the key file moved or changed).
    static void ForgetKey();

    // The length of the encrypted text of that many plain bytes.
    static constexpr qsizetype EncryptedLength(qsizetype plainBytes)
    {
        return 2 * (NonceSize + plainBytes + TagSize);
    }

    // Encrypts the bytes; associatedData is authenticated but not stored.
    static QString Encrypt(const QByteArray& plain, const QByteArray& key, const QByteArray& associatedData);
    // Raises ESecretDecryptError for a value that is not one of ours or does
    // not authenticate under the key and associated data.
    static QByteArray Decrypt(const QString& encrypted, const QByteArray& key,
                              const QByteArray& associatedData);
};
