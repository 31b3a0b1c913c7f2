/*
 * Encrypts and decrypts stored values with AES-256-GCM through OpenSSL and manages the key file
 * they depend on. InstallationKey asks KeyFilePath for the place, has LoadOrCreateKey read or make
 * the file, and caches the result in globals guarded by a mutex. Encrypt and Decrypt use none of
 * that state: the caller passes the key, and must pass the same associated data both times. System
 * errors on the key file surface as EOSError.
 */
#include "SecretCipher.h"

#include "AppPaths.h"
#include "FileNames.h"
#include "SysErrors.h"

#include <QDir>
#include <QFileInfo>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const KeyFileName = "secret.key";

[[noreturn]] void raiseErrno(int err, const QString& path)
{
    throw EOSError::CreateWithPath(WinErrorFromErrno(err), path);
}

QByteArray encodePath(const QString& path)
{
    return FileNames::Encode(path);
}

// Whether we may create files in the folder, or could create the folder.
bool mayWriteFolder(const QString& dir)
{
    QString d = QDir::cleanPath(dir);
    // Climbs to the nearest existing folder, since creating would start there: for /etc/a/b with
    // just /etc present, /etc is tested. The loop ends when a path is its own parent.
    while (!d.isEmpty()) {
        if (QFileInfo(d).isDir())
            return ::access(encodePath(d).constData(), W_OK | X_OK) == 0;
        const QString parent = QFileInfo(d).path();
        if (parent == d)
            break;
        d = parent;
    }
    return false;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    // Failure raises instead of returning the zero-filled buffer, which would otherwise serve as a
    // key or nonce.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
        throw EKovException("The system's random number source failed.");
    return bytes;
}

// Reads the key file; answers an empty array when it is missing.
QByteArray readKeyFile(const QString& path)
{
    const QByteArray name = encodePath(path);
    // A file made by the exclusive-create fallback may be seen before its
    // bytes are written; give the writer a moment.
    for (int attempt = 0;; ++attempt) {
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT)
                return QByteArray();
            raiseErrno(errno, path);
        }
        // One byte more than a key, so that a file that is too long shows up as 33 bytes read
        // instead of passing as 32.
        QByteArray key(TSecretCipher::KeySize + 1, '\0');
        ssize_t total = 0;
        for (;;) {
            const ssize_t n = ::read(fd, key.data() + total, key.size() - total);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                const int err = errno;
                ::close(fd);
                raiseErrno(err, path);
            }
            if (n == 0 || (total += n) == key.size())
                break;
        }
        ::close(fd);
        if (total == TSecretCipher::KeySize) {
            key.truncate(TSecretCipher::KeySize);
            return key;
        }
        // A short file is read again up to ten times, 5 ms apart, so for about 50 ms; one that is
        // too long raises at once.
        if (total < TSecretCipher::KeySize && attempt < 10) {
            ::usleep(5000);
            continue;
        }
        throw EKovException("The key file " + path + " is damaged: it must hold " +
                            QString::number(TSecretCipher::KeySize) + " bytes.");
    }
}

// Makes the key file with a fresh key unless another process made it first.
void createKeyFile(const QString& path)
{
    // This key may not be the one that ends up in the file: if another process wins, it is
    // dropped. The caller therefore reads the file again.
    const QByteArray key = randomBytes(TSecretCipher::KeySize);
    const QByteArray name = encodePath(path);

    // Write the key to a private temporary file and link it into place: the
    // link fails when the file exists, so the first process wins and no one
    // ever sees a half-written key.
    QByteArray tmpl = encodePath(path + ".XXXXXX");
    const int tmp = ::mkstemp(tmpl.data());
    if (tmp >= 0) {
        const bool written =
            ::fchmod(tmp, 0600) == 0 && writeAll(tmp, key.constData(), key.size()) && ::fsync(tmp) == 0;
        const int writeErr = errno;
        ::close(tmp);
        if (!written) {
            ::unlink(tmpl.constData());
            raiseErrno(writeErr, path);
        }
        const int linked = ::link(tmpl.constData(), name.constData());
        const int linkErr = errno;
        ::unlink(tmpl.constData());
        if (linked == 0 || linkErr == EEXIST)
            return;
        if (linkErr != EPERM && linkErr != ENOTSUP && linkErr != EOPNOTSUPP && linkErr != EMLINK)
            raiseErrno(linkErr, path);
        // A file system without hard links: fall through to exclusive create.
    } else if (errno != EACCES && errno != EPERM && errno != EROFS && errno != ENOTSUP) {
        raiseErrno(errno, path);
    }

    // O_EXCL keeps the rule that the first process wins: EEXIST means a key file is already there,
    // and it is left alone.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return;
        raiseErrno(errno, path);
    }
    const bool written = writeAll(fd, key.constData(), key.size()) && ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!written) {
        ::unlink(name.constData());
        raiseErrno(err, path);
    }
}

// Guards the two variables below. gKey holds the key read from gKeyPath; an empty gKey means none
// is loaded.
std::mutex gKeyMutex;
QString gKeyPath;
QByteArray gKey;

// Frees the OpenSSL context on every way out of a function, exceptions included. ctx is null when
// the allocation fails, so it is tested before use. Do not copy one: both would free the same
// context.
struct CipherCtx {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

unsigned char* bytes(QByteArray& a)
{
    return reinterpret_cast<unsigned char*>(a.data());
}
const unsigned char* bytes(const QByteArray& a)
{
    return reinterpret_cast<const unsigned char*>(a.constData());
}

void checkKey(const QByteArray& key)
{
    if (key.size() != TSecretCipher::KeySize)
        throw EInvalidArgumentValue("key", QString(), "The key must hold 32 bytes");
}

// Bad text, a wrong key and changed data give the same message, so a caller cannot tell them
// apart.
[[noreturn]] void cannotDecrypt()
{
    throw ESecretDecryptError("The stored encrypted value cannot be decrypted: it is damaged or was "
                              "encrypted with another key.");
}

} // namespace

QString TSecretCipher::KeyFilePath()
{
    const QString sysDir = AppPaths::SysConfDir();
    const QString sysPath = sysDir + "/" + KeyFileName;
    const QFileInfo sysInfo(sysPath);
    if (sysInfo.exists()) {
        if (::access(encodePath(sysPath).constData(), R_OK) == 0)
            return sysPath;
    } else if (mayWriteFolder(sysDir)) {
        return sysPath;
    }
    return AppPaths::UserConfigDir() + "/" + KeyFileName;
}

QByteArray TSecretCipher::LoadOrCreateKey(const QString& path)
{
    // The answer is empty only for a missing file. An unreadable or damaged key raises and is not
    // replaced by a new one, which would leave the existing secrets undecryptable.
    QByteArray key = readKeyFile(path);
    if (!key.isEmpty())
        return key;
    const QString dir = QFileInfo(path).path();
    if (!QDir().mkpath(dir))
        raiseErrno(errno ? errno : EACCES, dir);
    createKeyFile(path);
    key = readKeyFile(path);
    if (key.isEmpty())
        raiseErrno(ENOENT, path);
    return key;
}

QByteArray TSecretCipher::InstallationKey()
{
    const QString path = KeyFilePath();
    std::lock_guard<std::mutex> lock(gKeyMutex);
    // The path is worked out on each call, so a change of place leads to a fresh read. gKeyPath is
    // set last: when loading raises, the old pair stays and the next call tries again.
    if (gKey.isEmpty() || gKeyPath != path) {
        if (path.startsWith(AppPaths::UserConfigDir() + "/"))
            AppPaths::Ensure(AppPaths::UserConfigDir());
        gKey = LoadOrCreateKey(path);
        gKeyPath = path;
    }
    return gKey;
}

void TSecretCipher::ForgetKey()
{
    std::lock_guard<std::mutex> lock(gKeyMutex);
    gKey.fill('\0');
    gKey.clear();
    gKeyPath.clear();
}

QString TSecretCipher::Encrypt(const QByteArray& plain, const QByteArray& key,
                               const QByteArray& associatedData)
{
    checkKey(key);
    // A fresh nonce for each call, because GCM loses its protection when a nonce repeats under one
    // key. It also makes equal plain values give different texts.
    const QByteArray nonce = randomBytes(NonceSize);
    QByteArray cipher(plain.size() + 16, '\0');
    QByteArray tag(TagSize, '\0');
    CipherCtx c;
    int len = 0, total = 0;
    // The cipher comes first, then the nonce length, then key and nonce, as the length must be set
    // before the nonce is read.
    bool ok = c.ctx && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1 &&
              EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, bytes(key), bytes(nonce)) == 1;
    if (ok && !associatedData.isEmpty())
        ok = EVP_EncryptUpdate(c.ctx, nullptr, &len, bytes(associatedData), associatedData.size()) == 1;
    if (ok && !plain.isEmpty()) {
        ok = EVP_EncryptUpdate(c.ctx, bytes(cipher), &len, bytes(plain), plain.size()) == 1;
        total = len;
    }
    if (ok) {
        ok = EVP_EncryptFinal_ex(c.ctx, bytes(cipher) + total, &len) == 1;
        total += len;
    }
    ok = ok && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, TagSize, tag.data()) == 1;
    if (!ok)
        throw EKovException("Encrypting a value failed.");
    cipher.truncate(total);
    // Five plain bytes make 12 + 5 + 16 = 33 bytes and so 66 characters; an empty value still
    // takes 56.
    return QString::fromLatin1((nonce + cipher + tag).toHex().toUpper());
}

QByteArray TSecretCipher::Decrypt(const QString& encrypted, const QByteArray& key,
                                  const QByteArray& associatedData)
{
    checkKey(key);
    // 56 digits is the size of an empty value; the check also keeps the ciphertext length below
    // from going negative.
    if (encrypted.size() % 2 != 0 || encrypted.size() < 2 * (NonceSize + TagSize))
        cannotDecrypt();
    // fromHex skips characters that are not hex digits, so they must be refused before it runs.
    // Lower-case digits pass. Codes above 127 are stopped ahead of isxdigit, which is not defined
    // for large values.
    for (QChar ch : encrypted)
        if (ch.unicode() > 127 || !std::isxdigit(ch.unicode()))
            cannotDecrypt();
    const QByteArray raw = QByteArray::fromHex(encrypted.toLatin1());
    const QByteArray nonce = raw.left(NonceSize);
    QByteArray tag = raw.right(TagSize);
    const QByteArray cipher = raw.mid(NonceSize, raw.size() - NonceSize - TagSize);
    QByteArray plain(cipher.size() + 16, '\0');
    CipherCtx c;
    int len = 0, total = 0;
    bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1 &&
              EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, bytes(key), bytes(nonce)) == 1;
    if (ok && !associatedData.isEmpty())
        ok = EVP_DecryptUpdate(c.ctx, nullptr, &len, bytes(associatedData), associatedData.size()) == 1;
    if (ok && !cipher.isEmpty()) {
        ok = EVP_DecryptUpdate(c.ctx, bytes(plain), &len, bytes(cipher), cipher.size()) == 1;
        total = len;
    }
    ok = ok && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) == 1;
    // The final step checks the tag: nothing decrypted is handed out unless it passes.
    if (ok) {
        ok = EVP_DecryptFinal_ex(c.ctx, bytes(plain) + total, &len) == 1;
        total += len;
    }
    if (!ok) {
        plain.fill('\0');
        cannotDecrypt();
    }
    plain.truncate(total);
    return plain;
}
